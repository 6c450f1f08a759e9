#pragma once

#include <cstdint>
#include <string>

namespace devlink {

// Decimal text to integer the way atoi reads it (leading blanks, an optional sign, the leading
// digits; 0 when there are none), but saturating where atoi would overflow. The settings hold
// the port number and the baud rate as such texts.
int32_t TextToInt(const std::string& text);

}  // namespace devlink
