#pragma once

#include <cstdint>
#include <string>

#include "cli/AdapterReport.h"
#include "cli/CliOptions.h"
#include "image/IntelHex.h"

namespace cli {

// Runs read, write, verify or probe on every chosen adapter at once, one worker each, and
// reports. Returns the exit code: the highest of the adapters' codes, 130 when interrupted.
int RunTransfer(const CliOptions& options);

class AdapterJob;

// The parts of a run that loop mode repeats board by board: the worker's operation for a
// command, one ended job's report (a read saves to `readPath`), and its printing.
char WorkerOperationFor(Command command);
AdapterReport ReportFor(const CliOptions& options, const AdapterJob& job, uint32_t baud,
                        const image::ImageBytes& fileImage, const std::string& readPath);
void PrintReportFor(const CliOptions& options, const AdapterReport& report);

}  // namespace cli
