#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Outcome.h"

namespace cli {

// What one adapter's run came to, as the text output, the summary table and --json give it.
struct AdapterReport {
    std::string port;       // "COM1" or the device as given
    std::string device;     // what was opened
    std::string operation;  // "read", "write", "verify", "probe"
    std::string file;       // the image file (for a read: the one written)
    uint32_t baud = 0;
    int exitCode = 0;
    std::string message;  // the worker's own text (its message box), if any
    std::string detail;   // one line for people: what happened
    double durationMs = 0;
    uint32_t mismatchCount = 0;
    std::vector<Mismatch> mismatches;      // the first kListedMismatches of them
    std::optional<uint32_t> writtenBytes;  // a write: the bytes the adapter echoed unchanged
    std::optional<uint64_t> serial;        // the serial number stamped into a write's image
    uint32_t board = 0;                    // the running count of boards in loop mode; 0 otherwise

    // One JSON object on one line. Its keys are an interface: change them only with a note in
    // the README.
    std::string ToJson() const;
};

// The report of a run that ended before its ports were opened (a file or usage error): one per
// port it would have used, so that --json gives an object for every outcome.
AdapterReport EarlyReport(const std::string& port, const std::string& operation, int exitCode,
                          const std::string& message);

// The table that ends a run on several adapters.
std::string SummaryTable(const std::vector<AdapterReport>& reports);

// "  0x1E05  file 12  eeprom 34" lines, then how many differ in all.
std::string MismatchListing(const AdapterReport& report);

}  // namespace cli
