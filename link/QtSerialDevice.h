#pragma once

#include <memory>

#include "link/SerialDevice.h"
#include "link/SerialLowLatency.h"

class QSerialPort;

namespace devlink {

// A real serial port through QSerialPort, used with blocking calls only: the object is made,
// used and destroyed on the worker thread, which runs no event loop.
class QtSerialDevice : public SerialDevice {
  public:
    // `control` is the device control call the low-latency request goes through.
    explicit QtSerialDevice(SerialLowLatency::Control control = SerialLowLatency::SystemControl());
    ~QtSerialDevice() override;

    bool Open(const std::string& deviceName) override;
    int ReadByte(uint8_t& byte) override;
    int32_t Write(const uint8_t* data, int32_t count, uint32_t timeoutMs) override;
    bool SetBaud(uint32_t baud) override;
    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;
    bool Close() override;
    uint32_t LastError() const override { return lastError_; }

  private:
    bool Fail();

    std::unique_ptr<QSerialPort> port_;
    // Low latency while open, the old mode back on close.
    SerialLowLatency lowLatency_;
    uint32_t lastError_ = 0;
};

}  // namespace devlink
