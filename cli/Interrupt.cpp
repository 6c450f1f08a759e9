#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "cli/ExitCode.h"

namespace cli::Interrupt {

namespace {

std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

void OnInterrupt(int signal) {
    if (interrupts.fetch_add(1) >= 1) std::_Exit(kExitInterrupted);
    // Some platforms reset the handler on delivery.
    std::signal(signal, OnInterrupt);
}

}  // namespace

void Install() {
    std::signal(SIGINT, OnInterrupt);
    // A line's supervisor stops the tool with SIGTERM: the same orderly end as Ctrl+C.
    std::signal(SIGTERM, OnInterrupt);
}

bool Requested() {
    return interrupts.load() > 0;
}

}  // namespace cli::Interrupt
