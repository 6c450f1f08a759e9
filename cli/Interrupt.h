#pragma once

namespace cli {

// Ctrl+C while adapters run: the first one asks every worker to stop (their ports close on the
// way out); a second one ends the process at once, for a worker that cannot be reached.
namespace Interrupt {

// Installs the handler for SIGINT.
void Install();
// True once Ctrl+C was pressed.
bool Requested();

}  // namespace Interrupt

}  // namespace cli
