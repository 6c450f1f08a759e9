/*
 * Runs one transfer on the worker thread: PortGuard opens the port, Connect resets the adapter,
 * waits for a quiet line and goes through the reply exchanges and the baud switch, then a read or
 * a write moves the image in 16-byte blocks. Everything the dialog shows goes through the mailbox
 * as posted messages; the trace and the failure record are written only when the context supplies
 * them. A cancel request in the shared flags is polled between steps, and the guard's destructor
 * closes the port and clears both flags on every return.
 */
#include "link/TransferWorker.h"

#include <array>
#include <cstdio>
#include <string>

#include "link/DecimalText.h"
#include "link/SerialPort.h"
#include "platform/MessageBoxFlags.h"
#include "res/ResourceIds.h"

namespace devlink {

namespace {

constexpr uint32_t kStatusControl = res::IDC_STATUS;
constexpr uint32_t kStopIcon = platform::MB_ICONSTOP;
constexpr uint32_t kPlainBox = platform::MB_OK;

constexpr uint32_t kHandshakeBaud = 9600;
constexpr int32_t kReplyTotalMs = 500;
constexpr int32_t kReplyFirstMs = 3000;
constexpr int32_t kSyncReadCount = 100;
constexpr int32_t kSyncTotalMs = 5;
constexpr int32_t kSyncFirstMs = 5;
constexpr int32_t kMaxSyncAttempts = 30;
constexpr int32_t kProgressTop = 31;

constexpr uint8_t kWpoCommand[] = {0xFF, 0xAA, 0x91, 0x08, 0xF7, 0x00, 0xFF};
constexpr uint8_t kWpoReply = 0xB1;
constexpr uint8_t kHelloCommand[] = {0xFF, 0xAA, 0x85};
constexpr uint8_t kHelloReply = 0xA5;
constexpr uint8_t kConfirmCommand[] = {'*', 'C'};
constexpr uint16_t kConfirmReply = 0x0F8E;  // little-endian: 8E first, then 0F
constexpr uint8_t kReadCommand[] = {'*', 'R'};
constexpr uint8_t kWriteCommand[] = {'*', 'W'};

constexpr int32_t kBlockSize = 16;
constexpr int32_t kBlockCount = static_cast<int32_t>(EepromImage::kSize) / kBlockSize;

// Opens the port for the transfer and, on every way out, closes it and lets the dialog go:
// the port first, then the cancel request, then the running flag.
class PortGuard {
  public:
    PortGuard(SerialPort& port, WorkerFlags& flags, int32_t portNumber, int32_t baud)
        : port_(port), flags_(flags) {
        char configText[48];
        // Port 2 at 19200 gives "COM2:19200,N,8,1"; a port number outside 1 to 4 makes Open return
        // -3.
        std::snprintf(configText, sizeof configText, "COM%d:%d,N,8,1", portNumber, baud);
        openResult = port_.Open(configText);
    }
    ~PortGuard() {
        port_.Close();
        flags_.cancelRequested.store(0, std::memory_order_release);
        // workerRunning goes to 0 only after the port is closed, so a dialog that sees it at 0
        // finds the port free for a new transfer.
        flags_.workerRunning.store(0, std::memory_order_release);
    }
    PortGuard(const PortGuard&) = delete;
    PortGuard& operator=(const PortGuard&) = delete;

    int32_t openResult = 0;

  private:
    SerialPort& port_;
    WorkerFlags& flags_;
};

bool Cancelled(const TransferContext& c) {
    return c.flags.cancelRequested.load(std::memory_order_acquire) != 0;
}

// Records which step of the connect sequence failed and ends the worker as a failed connect.
int32_t FailedAt(TransferContext& c, ConnectStep step, bool wrongAnswer) {
    // With no failure record in the context only the result code tells what happened.
    if (c.failure != nullptr) *c.failure = {step, wrongAnswer};
    return ResultFailed;
}

// "FF AA 85": bytes as a trace shows them.
std::string HexBytes(const uint8_t* bytes, size_t count) {
    std::string out;
    char text[4];
    for (size_t i = 0; i < count; ++i) {
        // No leading space before the first byte; text holds two hex digits, the space and the
        // terminator.
        std::snprintf(text, sizeof text, i == 0 ? "%02X" : " %02X",
                      static_cast<unsigned>(bytes[i]));
        out += text;
    }
    return out;
}

std::string Got(const uint8_t* bytes, int32_t count) {
    // A count of 0 or a negative Read code both read as nothing.
    return count > 0 ? "got " + HexBytes(bytes, static_cast<size_t>(count)) : "got nothing";
}

void Trace(const TransferContext& c, ConnectStep step, const std::string& what) {
    if (c.trace != nullptr) c.trace->Step(step, what);
}

enum class Answer { Right, Wrong, None };

// Sends a command and takes its one-byte reply, telling the trace both.
Answer ReplyTo(const TransferContext& c, ConnectStep step, const uint8_t* command, size_t size,
               uint8_t expected) {
    c.port.Write(command, static_cast<int32_t>(size));
    uint8_t reply = 0;
    const int32_t got = c.port.Read(&reply, 1, kReplyTotalMs, kReplyFirstMs);
    Trace(c, step, "sent " + HexBytes(command, size) + ", " + Got(&reply, got));
    // got is 1 with a reply; any Read error code maps to None, which is told apart from a reply
    // with another value.
    if (got != 1) return Answer::None;
    return reply == expected ? Answer::Right : Answer::Wrong;
}

int32_t ReadTransfer(TransferContext& c) {
    // The blocks gather here and reach the image only when all of them have arrived: a read
    // that fails or is cancelled leaves the image, its length and its file exactly as they were.
    std::array<uint8_t, EepromImage::kSize> received{};
    c.port.Write(kReadCommand, sizeof kReadCommand);
    c.clock.Sleep(50);
    for (int32_t m = 0; m < kBlockCount; ++m) {
        // Each block must arrive whole within Read's deadlines; a short count or any error code
        // ends the read.
        int32_t got =
            c.port.Read(received.data() + m * kBlockSize, kBlockSize, kReplyTotalMs, kReplyFirstMs);
        if (got != kBlockSize) {
            char text[32];
            if (got == -4) {
                std::snprintf(text, sizeof text, "Timeout !");
            } else {
                // Other codes show as their number, as "bytes cnt: -2" for a failed device read.
                std::snprintf(text, sizeof text, "bytes cnt: %d", got);
            }
            c.mailbox.PostMessageBox(text, "READ", kPlainBox);
            return ResultFailed;
        }
        // The progress position is the index of the block just received.
        c.mailbox.PostProgressPos(c.progress, m);
        c.clock.Sleep(1);
        // A cancel ends the worker as ended, not failed.
        if (Cancelled(c)) return ResultEnded;
    }
    c.image.data = received;  // copied in place: the hex editor keeps pointing at it
    c.image.validLength = kBlockCount * kBlockSize;
    c.mailbox.PostMessageBox("EEPROM read OK", "EE READ", kPlainBox);
    return ResultEnded;
}

int32_t WriteTransfer(TransferContext& c) {
    c.port.Write(kWriteCommand, sizeof kWriteCommand);
    c.clock.Sleep(50);
    // Only an image whose validLength equals kSize is written.
    if (c.image.validLength != EepromImage::kSize) {
        c.mailbox.PostMessageBox("EEPROM File Len != 512", "EE Write", kPlainBox);
        return ResultFailed;
    }
    for (int32_t k = 0; k < kBlockCount; ++k) {
        for (int32_t l = 0; l < kBlockSize; ++l) {
            // Block 3, byte 5 gives index 53.
            const uint32_t index = static_cast<uint32_t>(k * kBlockSize + l);
            const uint8_t b = c.image.data[index];
            c.port.Write(&b, 1);
            uint8_t e = 0;
            // Each byte is sent on its own and must be answered by the same byte before the next
            // goes out.
            if (c.port.Read(&e, 1, kReplyTotalMs, kReplyFirstMs) != 1) {
                c.mailbox.PostMessageBox("No ACK !", "EE Write", kPlainBox);
                return ResultFailed;
            }
            // Counts confirmed bytes: 53 once index 52 matched; on a mismatch it keeps the last
            // good count.
            if (e == b && c.writtenBytes != nullptr) *c.writtenBytes = index + 1;
            if (e != b) {
                // Long enough for any address and byte values.
                char text[64];
                // The address is kBaseAddress plus the index, printed with four hex digits.
                std::snprintf(text, sizeof text,
                              "Verify failed ! [addr: %04X, buff: %02X, eeprom: %02X]",
                              static_cast<unsigned>(EepromImage::kBaseAddress + index),
                              static_cast<unsigned>(b), static_cast<unsigned>(e));
                c.mailbox.PostMessageBox(text, "EE Write", kPlainBox);
                return ResultFailed;
            }
        }
        c.mailbox.PostProgressPos(c.progress, k);
        c.clock.Sleep(1);
        if (Cancelled(c)) return ResultEnded;
    }
    c.mailbox.PostMessageBox("EEPROM write OK", "EE WRITE", kPlainBox);
    return ResultEnded;
}

int32_t Connect(TransferContext& c, const PortGuard& guard, int32_t baud) {
    // The open code, such as -3 for an unknown port, goes into the failure record before the
    // message is posted.
    if (guard.openResult != 0) {
        if (c.failure != nullptr) c.failure->openResult = guard.openResult;
        c.mailbox.PostMessageBox("Can't open COM", "ERROR", kStopIcon);
        return ResultPortOpenFailed;
    }
    c.mailbox.PostStatusText(kStatusControl, "Waiting for Connect ...");
    // The bar runs from 0 to kProgressTop, and each sync attempt moves it one step.
    c.mailbox.PostProgressRange(c.progress, 0, kProgressTop);
    c.mailbox.PostProgressStep(c.progress, 1);
    c.mailbox.PostProgressPos(c.progress, 0);

    // Reset the adapter: DTR low for 100 ms.
    c.port.SetBaud(kHandshakeBaud);
    c.clock.Sleep(50);
    c.port.SetDtr(0);
    c.clock.Sleep(100);
    c.port.SetDtr(1);
    c.clock.Sleep(50);
    c.clock.Sleep(50);
    // RTS stays high through the sync loop and drops once the line is quiet.
    c.port.SetRts(1);
    c.clock.Sleep(200);
    Trace(c, ConnectStep::Reset, "DTR low for 100 ms at 9600 baud, then RTS high");

    // Wait until the line falls quiet: only an unbroken stream makes another attempt. What the
    // scratch buffer catches is never looked at; it belongs to this worker, since several may
    // run at once.
    uint8_t syncBuffer[kSyncReadCount];
    // The check comes before the next read, so after 30 busy reads the 31st pass posts position 30
    // and ends with ResultNoSync; a cancel is seen on every pass.
    for (int32_t attempt = 0;;) {
        c.clock.Sleep(10);
        if (Cancelled(c)) return ResultEnded;
        c.clock.Sleep(10);
        c.mailbox.PostProgressPos(c.progress, attempt);
        if (attempt >= kMaxSyncAttempts) {
            if (c.failure != nullptr) *c.failure = {ConnectStep::Sync, false};
            c.mailbox.PostMessageBox("Time Out -  No response", "ERROR", kStopIcon);
            return ResultNoSync;
        }
        ++attempt;
        // got is 100 only when all 100 bytes come without a read that finds none; a gap ends the
        // read with -3 or -4, which counts as quiet.
        const int32_t got = c.port.Read(syncBuffer, kSyncReadCount, kSyncTotalMs, kSyncFirstMs);
        Trace(
            c, ConnectStep::Sync,
            "attempt " + std::to_string(attempt) + ": " +
                (got > 0 ? std::to_string(got) + " bytes, the line is busy" : "the line is quiet"));
        if (got <= 0) break;
    }

    c.port.SetRts(0);
    c.clock.Sleep(500);

    uint8_t ready = 0;
    const int32_t readyGot = c.port.Read(&ready, 1, kReplyTotalMs, kReplyFirstMs);
    Trace(c, ConnectStep::ReadyByte, Got(&ready, readyGot));
    // Any byte value passes; only its arrival within the deadlines counts.
    if (readyGot != 1) {
        return FailedAt(c, ConnectStep::ReadyByte, false);
    }

    if (c.settings.wpo != 0) {
        const Answer wpo =
            ReplyTo(c, ConnectStep::WpoReply, kWpoCommand, sizeof kWpoCommand, kWpoReply);
        // wrongAnswer tells a reply with another value apart from silence.
        if (wpo != Answer::Right) return FailedAt(c, ConnectStep::WpoReply, wpo == Answer::Wrong);
    }
    const Answer hello =
        ReplyTo(c, ConnectStep::HandshakeReply, kHelloCommand, sizeof kHelloCommand, kHelloReply);
    if (hello != Answer::Right) {
        return FailedAt(c, ConnectStep::HandshakeReply, hello == Answer::Wrong);
    }

    c.clock.Sleep(100);
    c.clock.Sleep(50);
    // The port moves to the chosen baud only after the handshake reply was right.
    c.port.SetBaud(static_cast<uint32_t>(baud));
    c.clock.Sleep(200);
    Trace(c, ConnectStep::BaudSwitch, "to " + std::to_string(baud) + " baud");

    c.port.Write(kConfirmCommand, sizeof kConfirmCommand);
    uint8_t confirm[2] = {0, 0};
    const int32_t confirmGot = c.port.Read(confirm, 2, kReplyTotalMs, kReplyFirstMs);
    Trace(c, ConnectStep::Confirmation,
          "sent " + HexBytes(kConfirmCommand, sizeof kConfirmCommand) + ", " +
              Got(confirm, confirmGot));
    if (confirmGot != 2) {
        return FailedAt(c, ConnectStep::Confirmation, false);
    }
    // confirm[0] is the low byte, so 8E then 0F make 0x0F8E.
    if ((confirm[0] | (confirm[1] << 8)) != kConfirmReply) {
        return FailedAt(c, ConnectStep::Confirmation, true);
    }

    c.mailbox.PostStatusText(kStatusControl, "Connect");
    // A cancel during the connect sequence (after the sync loop's last look) must not let a
    // write start: it would change a block the user meant to keep.
    if (Cancelled(c)) return ResultEnded;
    // Any operation other than 'R' or 'W' ends after connecting without a transfer.
    switch (c.settings.operation) {
        case 'R':
            return ReadTransfer(c);
        case 'W':
            return WriteTransfer(c);
        default:
            return ResultEnded;
    }
}

}  // namespace

int32_t TransferWorker(TransferContext context) {
    // Set before the port opens; the guard clears it on every way out, an open failure included.
    context.flags.workerRunning.store(1, std::memory_order_release);
    const int32_t portNumber = TextToInt(context.settings.portNumber);
    const int32_t baud = TextToInt(context.settings.baudRate);
    PortGuard guard(context.port, context.flags, portNumber, baud);
    return Connect(context, guard, baud);
}

}  // namespace devlink
