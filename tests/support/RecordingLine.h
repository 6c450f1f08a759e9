#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/SerialDevice.h"
#include "tests/support/VirtualClock.h"

namespace testsupport {

// What the worker did, in order, each with the virtual time it happened at: sleeps, line
// settings, bytes written and read, and whatever else a test adds (e.g. mailbox requests).
class Timeline {
  public:
    struct Event {
        uint32_t ms;  // since the timeline was made
        std::string what;
        bool operator==(const Event&) const = default;
    };

    explicit Timeline(platform::Clock& clock) : clock_(clock), start_(clock.GetTickCount()) {}

    // Safe from any thread.
    void Add(const std::string& what);
    // Counts one byte read into a "read N" entry that began with the first of them.
    void AddByteRead();
    std::vector<Event> Events() const;

  private:
    platform::Clock& clock_;
    const uint32_t start_;
    mutable std::mutex lock_;
    std::vector<Event> events_;
    bool reading_ = false;
    int readCount_ = 0;
};

// A virtual clock that writes every sleep into a timeline.
class RecordingClock : public platform::Clock {
  public:
    explicit RecordingClock(platform::VirtualClock& inner) : inner_(inner) {}
    void Attach(Timeline* timeline) { timeline_ = timeline; }
    uint32_t GetTickCount() override { return inner_.GetTickCount(); }
    void Sleep(uint32_t ms) override;

  private:
    platform::VirtualClock& inner_;
    Timeline* timeline_ = nullptr;
};

// A serial device that writes every call into a timeline and passes it on. The port applies
// its whole record as baud, DTR, RTS in this order, so one entry per application, made when
// RTS comes, shows the line as the device was left: "line 9600 dtr 0 rts 1".
class RecordingDevice : public devlink::SerialDevice {
  public:
    RecordingDevice(std::unique_ptr<devlink::SerialDevice> inner, Timeline& timeline,
                    std::function<void()> onClose = {})
        : inner_(std::move(inner)), timeline_(timeline), onClose_(std::move(onClose)) {}

    bool Open(const std::string& deviceName) override;
    int ReadByte(uint8_t& byte) override;
    int32_t Write(const uint8_t* data, int32_t count, uint32_t timeoutMs) override;
    bool SetBaud(uint32_t baud) override;
    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;
    bool Close() override;
    uint32_t LastError() const override { return inner_->LastError(); }

  private:
    std::unique_ptr<devlink::SerialDevice> inner_;
    Timeline& timeline_;
    std::function<void()> onClose_;
    uint32_t baud_ = 0;
    bool dtr_ = false;
    bool closed_ = false;
};

}  // namespace testsupport
