/*
 * Counts SIGINT, SIGTERM and SIGHUP in lock-free atomics that the handler and the running code
 * share. The first signal records its number for ExitCode and only makes Requested true; the
 * second exits the process at once.
 */
#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "cli/ExitCode.h"

namespace cli::Interrupt {

namespace {

// The signals that end a run in order: Ctrl+C, `kill`/`timeout`, a closed terminal.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalExitBase = 128;

std::atomic<int> interrupts{0};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

void OnSignal(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
    // The count before this signal decides the outcome: 0 lets the run wind down, while 1 or more
    // calls _Exit with 128 plus the first signal, so SIGTERM (15) gives 143.
    if (interrupts.fetch_add(1) >= 1) std::_Exit(kSignalExitBase + firstSignal.load());
}

}  // namespace

void Install() {
    for (int signal : kSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Stays installed for the second signal.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

bool Requested() {
    return interrupts.load() > 0;
}

int ExitCode() {
    const int signal = firstSignal.load();
    return signal == 0 ? kExitInterrupted : kSignalExitBase + signal;
}

}  // namespace cli::Interrupt
