#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "cli/ExitCode.h"

namespace cli::Interrupt {

namespace {

std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

void OnInterrupt(int) {
    if (interrupts.fetch_add(1) >= 1) std::_Exit(kExitInterrupted);
    // Some platforms reset the handler on delivery.
    std::signal(SIGINT, OnInterrupt);
}

}  // namespace

void Install() {
    std::signal(SIGINT, OnInterrupt);
}

bool Requested() {
    return interrupts.load() > 0;
}

}  // namespace cli::Interrupt
