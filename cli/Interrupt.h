#pragma once

namespace cli {

// Ctrl+C (SIGINT), SIGTERM and SIGHUP while adapters run: the first one asks every worker to
// stop (their ports close on the way out) and the run reports and ends with 128 + the signal's
// number; a second one ends the process at once, for a worker that cannot be reached. A signal
// the caller set to be ignored (nohup, a shell's background job) stays ignored.
namespace Interrupt {

// Installs the handlers.
void Install();
// True once one of the signals arrived.
bool Requested();
// 128 + the number of the first signal that arrived (130 for Ctrl+C).
int ExitCode();

}  // namespace Interrupt

}  // namespace cli
