#pragma once

#include <cstdint>
#include <string>

#include "image/IntelHex.h"

// What the two record readers (Intel HEX and S-record) share: reading hex digits, naming
// addresses in messages, and turning the bytes a file gave into a whole or a partial image.
namespace image::RecordImage {

// The value of one hexadecimal digit, or -1.
int HexDigit(char c);
// "0x1E00": an address (or value) as messages name it, at least `digits` digits.
std::string Hex(uint64_t value, int digits);
// Puts the byte a record gives for `address` into `bytes` (image byte 0 at `base`). False with
// the reason in `why` for an address outside the image or one given twice with two values.
bool Place(uint64_t address, uint8_t value, uint32_t base, ImageBytes& bytes, GivenBytes& given,
           std::string& why);
// The image when the file gave every byte; otherwise false, `error` naming how many bytes it
// gave and the first missing address, and `image` untouched.
bool TakeWhole(const ImageBytes& bytes, const GivenBytes& given, uint32_t base, ImageBytes& image,
               std::string& error);
// Writes the bytes the file gave into `image` (the others keep their values) and reports which.
void TakeGiven(const ImageBytes& bytes, const GivenBytes& found, ImageBytes& image,
               GivenBytes& given);

}  // namespace image::RecordImage
