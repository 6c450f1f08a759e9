#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

// Header-only, so that the widget-free device link uses it without linking the window layer.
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
    uint32_t GetTickCount() override {
        using namespace std::chrono;
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void Sleep(uint32_t ms) override {
        if (ms == 0) {
            std::this_thread::yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

// The process-wide real clock.
inline Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace platform
