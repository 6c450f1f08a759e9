#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/SerialDevice.h"
#include "tests/support/VirtualClock.h"
#include "tools/adapter-sim/AdapterModel.h"

namespace adaptersim {

// The adapter and its cable in virtual time: an AdapterModel at the far end of a line that
// carries bytes at the current baud rate (10 bit times each, both directions). It sees every
// DTR, RTS and baud change. Time moves only through the VirtualClock: the worker's sleeps, and
// device reads that wait for a byte (up to 100 ms when none is due).
class SimLine {
  public:
    // One byte the host put on the line.
    struct Sent {
        uint8_t byte;
        uint32_t baud;
    };

    SimLine(platform::VirtualClock& clock, Faults faults = {}, Timing timing = {});

    AdapterModel& Model() { return model_; }
    platform::VirtualClock& Clock() { return clock_; }

    // Every byte the host sent, in order, with the baud rate it went out at.
    const std::vector<Sent>& Wire() const { return wire_; }
    // Modem-line and baud changes as text, in order ("baud 9600", "dtr 0", "rts 1").
    const std::vector<std::string>& LineLog() const { return lineLog_; }
    // Device reads that found nothing within their 100 ms.
    int EmptyReads() const { return emptyReads_; }
    bool IsOpen() const { return open_; }

    // Makes a device object for SerialPort's factory; all of them lead to this line.
    std::unique_ptr<devlink::SerialDevice> MakeDevice();

    // Device operations (used by the device objects).
    bool Open();
    int ReadByte(uint8_t& byte);
    int32_t Write(const uint8_t* data, int32_t count);
    bool SetBaud(uint32_t baud);
    void SetDtr(bool on);
    void SetRts(bool on);
    void Close();

  private:
    uint64_t NowUs() { return uint64_t{clock_.GetTickCount()} * 1000; }
    uint64_t CharUs() const { return 10'000'000 / baud_ + (10'000'000 % baud_ != 0); }
    // Moves the line and the adapter forward to untilUs, or only up to the moment the next
    // byte for the host goes out.
    void Pump(uint64_t untilUs, bool stopAtHostByte = false);

    struct InFlight {
        uint8_t byte;
        uint64_t arrivalUs;
    };

    platform::VirtualClock& clock_;
    AdapterModel model_;
    bool open_ = false;
    uint32_t baud_ = 9600;
    bool dtr_ = true;
    bool rts_ = true;
    std::deque<InFlight> toHost_;
    std::deque<InFlight> toAdapter_;
    uint64_t toHostFreeUs_ = 0;
    uint64_t toAdapterFreeUs_ = 0;
    uint64_t pumpedUs_ = 0;
    std::vector<Sent> wire_;
    std::vector<std::string> lineLog_;
    int emptyReads_ = 0;
};

}  // namespace adaptersim
