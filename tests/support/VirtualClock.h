#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/Clock.h"

namespace platform {

// Test time: Sleep advances the counter at once and returns without blocking.
class VirtualClock : public Clock {
  public:
    explicit VirtualClock(uint32_t start = 0) : now_(start) {}
    uint32_t GetTickCount() override { return now_.load(std::memory_order_acquire); }
    void Sleep(uint32_t ms) override {
        if (ms == 0) {
            // Lets another thread (a test's mailbox server) run; virtual time stands still.
            std::this_thread::yield();
            return;
        }
        Advance(ms);
    }
    void Advance(uint32_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }

  private:
    std::atomic<uint32_t> now_;
};

}  // namespace platform
