#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/PortChoice.h"
#include "image/IntelHex.h"

namespace cli {

class BoardExtras;

// --loop: every port on its own, board after board. A port waits for a board by running the
// operation itself and letting an attempt that gets no answer at all pass unreported; a board
// that answers is run, reported (one line or JSON object, with the running count) and logged;
// then the port runs connect-only probes until the board stops answering, and waits for the
// next. Ctrl+C or SIGTERM lets every board under way finish, then ends with a summary. Returns
// the worst exit code of the boards (0 when there were none).
int RunLoop(const CliOptions& options, const std::vector<PortChoice>& ports,
            const std::string& baudText, uint32_t baud, const image::ImageBytes& fileImage,
            BoardExtras& extras);

// The file a read in loop mode saves board number `board` to: image.bin -> image-7.bin.
std::string PathForBoard(const std::string& path, uint32_t board);

}  // namespace cli
