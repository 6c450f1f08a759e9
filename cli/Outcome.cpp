/*
 * Turns a worker's end into the tool's exit code and report words. ClassifyWorkerEnd matches the
 * worker's result and its last message box text against the fixed texts below, and ResultWord
 * names an exit code for reports. CompareImages and ParseEchoMismatch give the differing bytes of
 * a verify or of a failed write echo.
 */
#include "cli/Outcome.h"

#include <cstdio>

#include "cli/ExitCode.h"
#include "image/EepromImage.h"
#include "link/TransferWorker.h"

namespace cli {

namespace {
// The worker's message box texts that decide a result.
constexpr const char* kReadOk = "EEPROM read OK";
constexpr const char* kWriteOk = "EEPROM write OK";
// This is a sscanf pattern as well as a message: its %X fields read hexadecimal numbers back out
// of the worker's text.
constexpr const char* kEchoMismatch = "Verify failed ! [addr: %X, buff: %X, eeprom: %X]";
constexpr const char* kEchoMismatchPrefix = "Verify failed !";
constexpr const char* kLengthRefused = "EEPROM File Len != 512";
}  // namespace

int ClassifyWorkerEnd(Command command, int32_t workerResult, bool connected,
                      const std::string& message, bool interrupted) {
    switch (workerResult) {
        case devlink::ResultPortOpenFailed:
            return kExitPortOpen;
        case devlink::ResultNoSync:
            return kExitNoAnswer;
        // An ended worker succeeded only if the message fits the command. Read and verify both
        // need the read text, and a probe needs just the confirmed link.
        case devlink::ResultEnded: {
            const bool reads = command == Command::Read || command == Command::Verify;
            if (reads && message == kReadOk) return kExitOk;
            if (command == Command::Write && message == kWriteOk) return kExitOk;
            if (command == Command::Probe && connected) return kExitOk;
            // The only other way to end is a cancel.
            return interrupted ? kExitInterrupted : kExitTransfer;
        }
        case devlink::ResultFailed:
            // A failure before the link was confirmed means the board did not answer, not that the
            // transfer failed.
            if (!connected) return kExitNoAnswer;
            if (message.rfind(kEchoMismatchPrefix, 0) == 0) return kExitMismatch;
            if (message == kLengthRefused) return kExitFile;
            return kExitTransfer;
        default:
            return kExitTransfer;
    }
}

const char* ResultWord(int exitCode) {
    switch (exitCode) {
        case kExitOk:
            return "ok";
        case kExitUsage:
            return "usage";
        case kExitPortOpen:
            return "port-open-failed";
        case kExitNoAnswer:
            return "no-answer";
        case kExitTransfer:
            return "transfer-failed";
        case kExitMismatch:
            return "mismatch";
        case kExitFile:
            return "file-error";
        case kExitHangup:
        case kExitInterrupted:
        case kExitTerminated:
            return "interrupted";
        default:
            return "failed";
    }
}

// Every differing byte is counted, but only the first `limit` are listed. With limit 2 and
// differences at three indexes, count is 3 and two entries come back, each at kBaseAddress plus
// its index.
std::vector<Mismatch> CompareImages(const image::ImageBytes& file, const image::ImageBytes& eeprom,
                                    uint32_t& count, size_t limit) {
    std::vector<Mismatch> listed;
    count = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == eeprom[i]) continue;
        ++count;
        if (listed.size() < limit)
            listed.push_back(
                {image::EepromImage::kBaseAddress + static_cast<uint32_t>(i), file[i], eeprom[i]});
    }
    return listed;
}

bool ParseEchoMismatch(const std::string& message, Mismatch& mismatch) {
    unsigned address = 0, file = 0, eeprom = 0;
    if (std::sscanf(message.c_str(), kEchoMismatch, &address, &file, &eeprom) != 3) return false;
    // The buffer and EEPROM values must fit in a byte; the address is taken as parsed.
    if (file > 0xFF || eeprom > 0xFF) return false;
    mismatch = {address, static_cast<uint8_t>(file), static_cast<uint8_t>(eeprom)};
    return true;
}

}  // namespace cli
