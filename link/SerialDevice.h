#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace devlink {

// One serial device as the port wrapper needs it: blocking calls only, used by one thread.
// Implementations: QtSerialDevice for real ports, the simulated adapter for tests.
class SerialDevice {
  public:
    // How long ReadByte waits for a byte before it reports that none came.
    static constexpr uint32_t kReadTimeoutMs = 100;

    virtual ~SerialDevice() = default;

    // Opens the device exclusively (8 data bits, no parity, 1 stop bit, no flow control).
    virtual bool Open(const std::string& deviceName) = 0;
    // Reads one byte: 1 when a byte came, 0 when none came within kReadTimeoutMs, -1 when the
    // device failed (for example the adapter vanished).
    virtual int ReadByte(uint8_t& byte) = 0;
    // Writes count bytes, giving up after timeoutMs. Returns the number written, or -1.
    virtual int32_t Write(const uint8_t* data, int32_t count, uint32_t timeoutMs) = 0;
    virtual bool SetBaud(uint32_t baud) = 0;
    // Modem lines; a device without them (a pseudo-terminal) returns false.
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    virtual bool Close() = 0;
    // Platform error code of the last failed call.
    virtual uint32_t LastError() const = 0;
};

}  // namespace devlink
