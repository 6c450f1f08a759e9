#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// One board as the traceability log keeps it.
struct TraceEntry {
    std::string port;
    std::string device;
    std::string usbSerial;  // the adapter's USB serial number; empty when unknown
    std::string operation;
    std::string file;
    std::string imageSha256;  // of the 512 bytes written, read or compared; empty when none
    std::optional<uint64_t> serial;
    std::string result;
    int exitCode = 0;
    std::string detail;
    uint32_t writtenBytes = 0;
    double durationMs = 0;
    uint32_t board = 0;  // the running count in loop mode; 0 otherwise
};

// The traceability log: one JSON line per board, appended. Opened with O_APPEND and each line
// given to a single write(), so that lines from several adapters and several processes never
// interleave.
class TraceLog {
  public:
    TraceLog() = default;
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // Opens (creating) the log for appending. False with `error` filled: the run must not start.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends the entry as one line, stamped with the time, tool version and host name.
    bool Append(const TraceEntry& entry, std::string& error);

    // The line for an entry, without its line end (for tests as well).
    static std::string Line(const TraceEntry& entry, const std::string& utcTime);
    // Now, as "2026-12-13T04:22:44.123Z".
    static std::string UtcNow();

  private:
    int fd_ = -1;
    std::string path_;
};

// The USB serial number the system reports for the device behind `device` (a path or a link
// to one); empty when it reports none (a pseudo-terminal, a built-in port).
std::string UsbSerialNumberOf(const std::string& device);

// SHA-256 of the bytes, in lower-case hex.
std::string Sha256Hex(const uint8_t* bytes, size_t size);

}  // namespace cli
