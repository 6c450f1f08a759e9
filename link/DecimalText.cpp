/*
 * Reads a leading signed decimal number the way atoi does, but clamps it to the int32_t range.
 */
#include "link/DecimalText.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace devlink {

int32_t TextToInt(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int64_t value = 0;
    // 2147483648 is the magnitude of INT32_MIN. Clamping the running value there keeps the int64
    // from overflowing however many digits follow.
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        if (value > kCap) value = kCap;
        ++pos;
    }
    // Any negative value beyond the range, such as "-99999999999", reaches -kCap, which is
    // INT32_MIN.
    if (negative) return static_cast<int32_t>(-value);
    // For example, "2147483648" comes out as 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace devlink
