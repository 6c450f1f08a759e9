#pragma once

#include <functional>
#include <initializer_list>

namespace platform {

// Turns the given POSIX signals (SIGTERM, SIGHUP, ...) into a call of `handler` on the
// interface thread, from the event loop: the signal handler itself only writes a byte to a
// pipe, which a socket notifier reads. Call once, after the application object exists.
// Returns false (and changes nothing) when the pipe cannot be made.
bool CallOnSignals(std::initializer_list<int> numbers, std::function<void()> handler);

}  // namespace platform
