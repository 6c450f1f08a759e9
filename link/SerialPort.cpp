/*
 * Parses line-settings text into a Dcb and drives one SerialDevice through opening, reading,
 * writing and line changes. Open takes "COMn" from the text, maps it through the resolver to a
 * device name, makes the device with the factory, opens it, then parses the text and applies the
 * record; a failure at any step drops the device again. handle owns the device, while openHandle
 * is set only once the settings took, and Read, Write, Close and IsOpen go by openHandle alone.
 * SetBaud, SetDtr and SetRts change one field of portDcb and apply the whole record again. The
 * injected clock gives Read its deadlines and pauses.
 */
#include "link/SerialPort.h"

#include <cctype>
#include <limits>

#include "link/PortMap.h"
#include "link/QtSerialDevice.h"

namespace devlink {

namespace {

// Digits from text[pos]; saturates instead of overflowing. False when there is no digit.
bool ParseNumber(const std::string& text, size_t& pos, uint64_t& value) {
    // One past the largest 32-bit value, so a saturated number is always above kMaxBaud and is
    // rejected rather than wrapping to a small rate; "99999999999" stops at 4294967296.
    constexpr uint64_t kCap = std::numeric_limits<uint32_t>::max() + uint64_t{1};
    size_t start = pos;
    value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
        // Clamping at every digit keeps value * 10 far inside 64 bits.
        if (value > kCap) value = kCap;
        ++pos;
    }
    // False when pos did not move, as at a comma or a letter; value is then 0.
    return pos > start;
}

void SkipBlanks(const std::string& text, size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

// Moves past the separating comma; true when there is a further field.
bool NextField(const std::string& text, size_t& pos, bool& ok) {
    SkipBlanks(text, pos);
    // At the end of the text this returns false with ok untouched; at a stray character it returns
    // false and clears ok, so callers must check ok after the whole chain.
    if (pos >= text.size()) return false;
    if (text[pos] != ',') {
        ok = false;
        return false;
    }
    ++pos;
    SkipBlanks(text, pos);
    return true;
}

// "COMn" with n from 1 to 4 exactly, from the text before the first ':' (or all of it).
std::string PortName(const char* configText) {
    std::string text(configText);
    // Without a ':' find gives npos and substr takes the whole text.
    std::string name = text.substr(0, text.find(':'));
    // "COM12:9600" gives "COM12", five characters, and is rejected; "com1" fails the
    // case-sensitive compare.
    if (name.size() != 4 || name.compare(0, 3, "COM") != 0 || name[3] < '1' || name[3] > '4') {
        return {};
    }
    return name;
}

}  // namespace

bool BuildDcb(const std::string& text, Dcb& dcb) {
    size_t colon = text.find(':');
    // Without a colon the settings start at position 0, so "9600,N,8,1" and "COM1:9600,N,8,1"
    // parse alike.
    size_t pos = colon == std::string::npos ? 0 : colon + 1;
    SkipBlanks(text, pos);

    uint64_t baud = 0;
    if (!ParseNumber(text, pos, baud)) return false;
    if (baud < kMinBaud || baud > kMaxBaud) return false;

    // The values an omitted field keeps: "9600" alone gives 8 data bits, no parity, one stop bit.
    uint8_t parity = NOPARITY;
    uint64_t data = 8;
    uint8_t stop = ONESTOPBIT;
    bool ok = true;
    if (NextField(text, pos, ok)) {
        // An empty field keeps its default: "9600,,7" skips parity and sets 7 data bits.
        if (pos < text.size() && text[pos] != ',') {
            switch (std::toupper(static_cast<unsigned char>(text[pos]))) {
                case 'N':
                    parity = NOPARITY;
                    break;
                case 'O':
                    parity = ODDPARITY;
                    break;
                case 'E':
                    parity = EVENPARITY;
                    break;
                case 'M':
                    parity = MARKPARITY;
                    break;
                case 'S':
                    parity = SPACEPARITY;
                    break;
                default:
                    return false;
            }
            // Only one letter is taken; in "9600,No" the 'o' makes the next NextField clear ok.
            ++pos;
        }
        if (NextField(text, pos, ok)) {
            if (pos < text.size() && text[pos] != ',') {
                if (!ParseNumber(text, pos, data) || data < 5 || data > 8) return false;
            }
            if (NextField(text, pos, ok)) {
                // "1.5" is tried before "1", which would otherwise leave ".5" behind and fail the
                // end check.
                if (text.compare(pos, 3, "1.5") == 0) {
                    stop = ONE5STOPBITS;
                    pos += 3;
                } else if (pos < text.size() && text[pos] == '1') {
                    stop = ONESTOPBIT;
                    ++pos;
                } else if (pos < text.size() && text[pos] == '2') {
                    stop = TWOSTOPBITS;
                    ++pos;
                } else {
                    return false;
                }
                SkipBlanks(text, pos);
                // Only the stop field checks for trailing text itself; after the earlier fields
                // NextField catches it.
                if (pos != text.size()) return false;
            }
        }
    }
    // A stray character after the baud, parity or data field only cleared ok, so "9600x" or
    // "9600,N,8x" fail here.
    if (!ok) return false;

    // dcb changes only on success; a rejected text leaves the record as it was passed in.
    dcb.BaudRate = static_cast<uint32_t>(baud);
    dcb.fParity = parity != NOPARITY ? 1 : 0;
    dcb.Parity = parity;
    dcb.ByteSize = static_cast<uint8_t>(data);
    dcb.StopBits = stop;
    return true;
}

SerialPort::SerialPort()
    : SerialPort(
          platform::SystemClock(), [] { return std::make_unique<QtSerialDevice>(); },
          [](const std::string& com) {
              return PortMap::DeviceFor(QString::fromStdString(com)).toStdString();
          }) {}

// The clock is held by reference and must outlive the port.
SerialPort::SerialPort(platform::Clock& clock, DeviceFactory factory, NameResolver resolver)
    : clock_(clock), factory_(std::move(factory)), resolver_(std::move(resolver)) {}

SerialPort::~SerialPort() {
    ReleaseDevice();
}

void SerialPort::ReleaseDevice() {
    // The result of Close is not looked at here; both pointers end null, so IsOpen is false
    // afterwards.
    if (handle) handle->Close();
    handle.reset();
    openHandle = nullptr;
}

int32_t SerialPort::Open(const char* configText) {
    if (configText == nullptr) return -3;
    // A held port (our own included) does not open a second time.
    if (openHandle != nullptr) return -3;
    // openHandle is null here, so any device still in handle is closed and dropped before a new
    // one is made.
    ReleaseDevice();

    // The device is named by the text before ':', and only COM1 to COM4 exist; "COM12" must
    // not become COM1 by cutting the text short.
    std::string com = PortName(configText);
    if (com.empty()) return -3;
    // Without a resolver the COM name itself is opened as the device.
    std::string device = resolver_ ? resolver_(com) : com;
    if (device.empty() || !factory_) return -3;
    handle = factory_();
    if (!handle) return -3;
    // The device's own error code is kept, and the object is dropped without a Close since it
    // never opened.
    if (!handle->Open(device)) {
        lastError = handle->LastError();
        handle.reset();
        return -3;
    }

    // Parsing into a copy keeps portDcb unchanged when the text is rejected.
    Dcb parsed = portDcb;
    if (!BuildDcb(configText, parsed)) {
        ReleaseDevice();
        return -2;
    }
    // Whatever the text says, flow control and XON/XOFF end up off and DTR and RTS on.
    portDcb = parsed;
    portDcb.DCBlength = kDcbLength;
    portDcb.fBinary = 1;
    portDcb.fOutxCtsFlow = 0;
    portDcb.fOutxDsrFlow = 0;
    portDcb.fDtrControl = DTR_CONTROL_ENABLE;
    portDcb.fDsrSensitivity = 0;
    portDcb.fTXContinueOnXoff = 0;
    portDcb.fOutX = 0;
    portDcb.fInX = 0;
    portDcb.fNull = 0;
    portDcb.fRtsControl = RTS_CONTROL_ENABLE;
    portDcb.fAbortOnError = 0;
    portDcb.fDummy2 = 0;
    portDcb.wReserved = 0;
    portDcb.XonLim = kXonLim;
    portDcb.XoffLim = kXoffLim;
    portDcb.XonChar = kXonChar;
    portDcb.XoffChar = kXoffChar;
    portDcb.EofChar = 0;
    portDcb.EvtChar = 0;
    portDcb.wReserved1 = 0;

    // A pseudo-terminal has no modem lines; that must not keep the port from opening.
    if (!ApplyDcb(false)) {
        ReleaseDevice();
        return -1;
    }
    // Set last, so Read, Write and IsOpen see the port only after its settings took.
    openHandle = handle.get();
    return 0;
}

bool SerialPort::ApplyDcb(bool modemLinesCount) {
    if (!handle) {
        lastError = kErrorInvalidHandle;
        return false;
    }
    // The devices underneath speak 8 data bits, no parity, one stop bit only.
    if (portDcb.ByteSize != 8 || portDcb.Parity != NOPARITY || portDcb.StopBits != ONESTOPBIT) {
        lastError = kErrorInvalidParameter;
        return false;
    }
    // A refused baud rate always counts; its error code is replaced only when the modem lines also
    // count and fail.
    bool ok = handle->SetBaud(portDcb.BaudRate);
    if (!ok) lastError = handle->LastError();
    // Both lines are set even after a failed baud change.
    bool dtr = handle->SetDtr(portDcb.fDtrControl == DTR_CONTROL_ENABLE);
    bool rts = handle->SetRts(portDcb.fRtsControl == RTS_CONTROL_ENABLE);
    if (modemLinesCount && !(dtr && rts)) {
        ok = false;
        lastError = handle->LastError();
    }
    return ok;
}

int32_t SerialPort::Close() {
    // The process priority is never raised here, so there is nothing to put back.
    if (openHandle == nullptr) return 0;
    // A refused close keeps handle and openHandle, so the port still counts as open and Close can
    // be tried again.
    if (!handle->Close()) {
        lastError = handle->LastError();
        return -1;
    }
    handle.reset();
    openHandle = nullptr;
    return 0;
}

int32_t SerialPort::Read(uint8_t* buffer, int32_t count, int32_t total, int32_t first) {
    // A count of 0 or below returns -1 before the buffer or the port is looked at.
    if (count < 1) return -1;
    if (buffer == nullptr || openHandle == nullptr) return -2;

    // Deadlines as elapsed time from the start, so that neither a wrapping tick counter nor
    // an extreme timeout makes one fire early or never.
    const uint32_t start = clock_.GetTickCount();
    int32_t received = 0;
    for (;;) {
        // Bytes are taken one ReadByte at a time; the deadlines are looked at only after a read
        // that found none, which may itself wait up to the device's read timeout.
        if (received >= count) return received;
        uint8_t byte = 0;
        int got = openHandle->ReadByte(byte);
        if (got < 0) return -2;
        if (got > 0) {
            buffer[received++] = byte;
            continue;
        }
        // Unsigned subtraction gives the right span across a wrap: start 0xFFFFFFF0 and now 0x10
        // give 32.
        const int64_t elapsed = static_cast<uint32_t>(clock_.GetTickCount() - start);
        // The first-byte deadline holds only while nothing has come; once a byte arrived only the
        // total deadline, still measured from the call, counts.
        if (first > 0 && received == 0 && elapsed > first) return -3;
        if (elapsed > total) return -4;
        clock_.Sleep(1);
    }
}

int32_t SerialPort::Write(const uint8_t* buffer, int32_t count) {
    if (openHandle == nullptr) {
        lastError = kErrorInvalidHandle;
        return -1;
    }
    if (count < 0 || (buffer == nullptr && count > 0)) {
        lastError = kErrorInvalidParameter;
        return -1;
    }
    // A zero count returns 0 without touching the device.
    if (count == 0) return 0;
    // Computed in 64 bits: 100 bytes give 20 * 100 + 1000 = 3000 ms.
    const uint64_t timeout = uint64_t{kWriteTotalTimeoutMultiplier} * static_cast<uint64_t>(count) +
                             kWriteTotalTimeoutConstant;
    int32_t written = openHandle->Write(buffer, count, static_cast<uint32_t>(timeout));
    if (written < 0) {
        lastError = openHandle->LastError();
        return -1;
    }
    return written;
}

bool SerialPort::SetBaud(uint32_t baud) {
    // The new rate stays in portDcb even when the device refuses it, and unlike Open, failing
    // modem lines count here.
    portDcb.BaudRate = baud;
    return ApplyDcb(true);
}

bool SerialPort::SetDtr(uint8_t on) {
    // Only 1 asserts: 2 de-asserts like 0.
    portDcb.fDtrControl = on == 1 ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    return ApplyDcb(true);
}

bool SerialPort::SetRts(uint8_t on) {
    portDcb.fRtsControl = on == 1 ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    return ApplyDcb(true);
}

}  // namespace devlink
