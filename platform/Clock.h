#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Millisecond tick counter and sleep. Everything time-dependent in the device link goes through
// this so that tests can run the protocol in virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps like a 32-bit tick counter.
    virtual uint32_t GetTickCount() = 0;
    // Blocks the calling thread for about ms milliseconds; 0 yields the processor.
    virtual void Sleep(uint32_t ms) = 0;
};

// Real time from std::chrono::steady_clock.
class SteadyClock : public Clock {
public:
    uint32_t GetTickCount() override;
    void Sleep(uint32_t ms) override;
};

// Test time: Sleep advances the counter at once and returns without blocking.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(uint32_t start = 0) : now_(start) {}
    uint32_t GetTickCount() override { return now_.load(std::memory_order_acquire); }
    void Sleep(uint32_t ms) override;
    void Advance(uint32_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<uint32_t> now_;
};

// The process-wide real clock.
Clock& SystemClock();

}  // namespace platform
