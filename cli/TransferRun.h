#pragma once

#include "cli/CliOptions.h"

namespace cli {

// Runs read, write, verify or probe on every chosen adapter at once, one worker each, and
// reports. Returns the exit code: the highest of the adapters' codes, 130 when interrupted.
int RunTransfer(const CliOptions& options);

}  // namespace cli
