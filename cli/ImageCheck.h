#pragma once

#include "cli/CliOptions.h"

namespace cli {

// `check FILE`: validates an image file offline, with no adapter and no port, and prints its
// format, size and the SHA-256 and CRC-32 of the 512-byte image (or the reason it is no valid
// image, with its line). Returns the exit code: 0, or 6 for a file that is no valid image.
int CheckImage(const CliOptions& options);

}  // namespace cli
