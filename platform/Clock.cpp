#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace platform {

uint32_t SteadyClock::GetTickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::Sleep(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void VirtualClock::Sleep(uint32_t ms) {
    if (ms == 0) {
        // Lets another thread (a test's mailbox server) run; virtual time stands still.
        std::this_thread::yield();
        return;
    }
    Advance(ms);
}

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace platform
