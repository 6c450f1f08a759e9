#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "image/IntelHex.h"

namespace cli {

// One byte that differs between the file and the EEPROM.
struct Mismatch {
    uint32_t address = 0;  // target address (0x1E00 + image index)
    uint8_t file = 0;
    uint8_t eeprom = 0;
};

// How many differing bytes a report lists.
constexpr size_t kListedMismatches = 16;

// The exit code of one adapter's worker, from its result, whether the adapter had confirmed
// the link ("Connect"), the text of its last message box, and whether the run was interrupted.
int ClassifyWorkerEnd(Command command, int32_t workerResult, bool connected,
                      const std::string& message, bool interrupted);

// The short result word scripts see for an exit code ("ok", "no-answer", ...).
const char* ResultWord(int exitCode);

// Every differing byte is counted; the first `limit` are listed.
std::vector<Mismatch> CompareImages(const image::ImageBytes& file, const image::ImageBytes& eeprom,
                                    uint32_t& count, size_t limit = kListedMismatches);

// The address and both bytes of the worker's echo-mismatch text; false for any other text.
bool ParseEchoMismatch(const std::string& message, Mismatch& mismatch);

}  // namespace cli
