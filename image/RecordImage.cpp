/*
 * Holds the helpers both record readers share: digit decoding, address text for messages, and the
 * placement of bytes into a scratch image with a mask of which were given, later turned into a
 * whole or a partial image.
 */
#include "image/RecordImage.h"

#include <cstdio>

namespace image::RecordImage {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Hex(uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

bool Place(uint64_t address, uint8_t value, uint32_t base, ImageBytes& bytes, GivenBytes& given,
           std::string& why) {
    const size_t size = bytes.size();
    // Checking address < base first keeps address - base from wrapping; with base 0x1E00, 0x2000
    // is index 0x200, one past the end.
    if (address < base || address - base >= size) {
        why = "address " + Hex(address, 4) + " lies outside the image (" + Hex(base, 4) + "-" +
              Hex(uint64_t{base} + size - 1, 4) + "; see --hex-base)";
        return false;
    }
    const size_t index = static_cast<size_t>(address - base);
    // The same value given twice is accepted; only a conflicting value fails.
    if (given[index] && bytes[index] != value) {
        why = "address " + Hex(address, 4) + " is given twice";
        return false;
    }
    given[index] = true;
    bytes[index] = value;
    return true;
}

bool TakeWhole(const ImageBytes& bytes, const GivenBytes& given, uint32_t base, ImageBytes& image,
               std::string& error) {
    if (!given.all()) {
        size_t first = 0;
        while (given[first]) ++first;
        error = "gives " + std::to_string(given.count()) + " of the " +
                std::to_string(bytes.size()) + " bytes; the first missing address is " +
                Hex(uint64_t{base} + first, 4);
        return false;
    }
    image = bytes;
    return true;
}

void TakeGiven(const ImageBytes& bytes, const GivenBytes& found, ImageBytes& image,
               GivenBytes& given) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (found[i]) image[i] = bytes[i];
    }
    given = found;
}

}  // namespace image::RecordImage
