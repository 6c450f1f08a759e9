#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/SerialDevice.h"
#include "platform/Clock.h"

namespace devlink {

// Device control record: the line settings and modem-line modes of the open port, with the
// field names of the Windows serial API, where the device underneath is configured as a whole.
struct Dcb {
    uint32_t DCBlength = 0;
    uint32_t BaudRate = 0;
    uint8_t fBinary = 0;
    uint8_t fParity = 0;
    uint8_t fOutxCtsFlow = 0;
    uint8_t fOutxDsrFlow = 0;
    uint8_t fDtrControl = 0;
    uint8_t fDsrSensitivity = 0;
    uint8_t fTXContinueOnXoff = 0;
    uint8_t fOutX = 0;
    uint8_t fInX = 0;
    uint8_t fErrorChar = 0;
    uint8_t fNull = 0;
    uint8_t fRtsControl = 0;
    uint8_t fAbortOnError = 0;
    uint32_t fDummy2 = 0;
    uint16_t wReserved = 0;
    uint16_t XonLim = 0;
    uint16_t XoffLim = 0;
    uint8_t ByteSize = 0;
    uint8_t Parity = 0;
    uint8_t StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    uint16_t wReserved1 = 0;
};

constexpr uint8_t DTR_CONTROL_DISABLE = 0;
constexpr uint8_t DTR_CONTROL_ENABLE = 1;
constexpr uint8_t RTS_CONTROL_DISABLE = 0;
constexpr uint8_t RTS_CONTROL_ENABLE = 1;
constexpr uint8_t NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
constexpr uint8_t ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;

// Baud rates a serial driver takes: from the lowest standard rate to the highest one.
constexpr uint32_t kMinBaud = 50;
constexpr uint32_t kMaxBaud = 4000000;

// Parses a line-settings text the way the platform's DCB builder does: an optional device
// prefix ending in ':', then "baud,parity,data,stop" (parity N/E/O/M/S, data 5 to 8, stop 1,
// 1.5 or 2; everything after the baud is optional). Fills BaudRate, fParity, ByteSize, Parity
// and StopBits. False for a malformed text or a baud rate no driver takes (0, negative,
// overflowing, or outside kMinBaud..kMaxBaud).
bool BuildDcb(const std::string& text, Dcb& dcb);

// The port through which the transfer worker talks to the adapter. One object per process;
// only the worker thread of the running transfer uses it.
class SerialPort {
  public:
    // Makes a device object (not yet open).
    using DeviceFactory = std::function<std::unique_ptr<SerialDevice>()>;
    // Maps "COM1".."COM4" to the device to open; empty when there is none.
    using NameResolver = std::function<std::string(const std::string& comName)>;

    // Driver queues the port asks for.
    static constexpr uint32_t kInputQueue = 1024;
    static constexpr uint32_t kOutputQueue = 256;
    // Port timeouts: a one-byte device read waits at most 100 ms; a write of n bytes gives
    // up after 20 n + 1000 ms.
    static constexpr uint32_t kReadIntervalTimeout = 1;
    static constexpr uint32_t kReadTotalTimeoutMultiplier = 0;
    static constexpr uint32_t kReadTotalTimeoutConstant = SerialDevice::kReadTimeoutMs;
    static constexpr uint32_t kWriteTotalTimeoutMultiplier = 20;
    static constexpr uint32_t kWriteTotalTimeoutConstant = 1000;
    // Record values that Open sets on top of what the line-settings text gives.
    static constexpr uint32_t kDcbLength = 28;
    static constexpr uint16_t kXonLim = 512;
    static constexpr uint16_t kXoffLim = 128;
    static constexpr char kXonChar = 0x11;
    static constexpr char kXoffChar = 0x13;

    // Production port: real serial devices, named through the port map.
    SerialPort();
    SerialPort(platform::Clock& clock, DeviceFactory factory, NameResolver resolver = {});
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 0 open; -3 no such device or it did not open (held elsewhere); -2 the line settings
    // were rejected; -1 the device refused the settings.
    int32_t Open(const char* configText);
    // 0 closed (also when it was not open); -1 the device refused to close.
    int32_t Close();
    // count when all bytes came; -1 count below 1; -2 a device read failed; -3 nothing before
    // the first-byte deadline (first > 0); -4 the total deadline passed.
    int32_t Read(uint8_t* buffer, int32_t count, int32_t total, int32_t first);
    // Bytes written (fewer when the write timed out), or -1.
    int32_t Write(const uint8_t* buffer, int32_t count);
    bool SetBaud(uint32_t baud);
    // 1 asserts the line; any other value de-asserts it.
    bool SetDtr(uint8_t on);
    bool SetRts(uint8_t on);
    uint32_t LastError() const { return lastError; }

    bool IsOpen() const { return openHandle != nullptr; }
    const Dcb& PortDcb() const { return portDcb; }

  private:
    // Applies portDcb to the device; modemLinesCount: whether failing modem lines count.
    bool ApplyDcb(bool modemLinesCount);
    void ReleaseDevice();

    platform::Clock& clock_;
    DeviceFactory factory_;
    NameResolver resolver_;
    std::unique_ptr<SerialDevice> handle;
    SerialDevice* openHandle = nullptr;
    uint32_t lastError = 0;
    // Open fills it; SetBaud, SetDtr and SetRts change one field and apply all of it again.
    // One per port, so that ports driven side by side never carry each other's baud rate.
    Dcb portDcb;
};

// Error codes the port records when the device itself gives none.
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorInvalidParameter = 87;

}  // namespace devlink
