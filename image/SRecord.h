#pragma once

#include <cstdint>
#include <string>

#include "image/IntelHex.h"

namespace image {

// Motorola S-records for the EEPROM image: an S0 header, S1/S2/S3 data records (16-, 24- and
// 32-bit addresses), S5/S6 record counts, and one S7/S8/S9 end record. `base` is the address
// that image byte 0 has in the file, as for Intel HEX.
namespace SRecord {

// Parses a file's text as strictly as the Intel HEX reader: every checksum right, every byte of
// the image given (each at most once with one value), nothing outside it, a count record that
// matches, an end record and nothing but blank lines after it. Otherwise false with the reason
// (and its line) in `error`, and `image` untouched.
bool Parse(const std::string& text, uint32_t base, ImageBytes& image, std::string& error);

// The image as an S0 header, 16-byte data records of the smallest type that holds the
// addresses (S1, else S2, else S3), an S5 count and the matching end record (S9, S8 or S7).
std::string Format(const ImageBytes& image, uint32_t base);
// The same checks, but the file may give any part of the image: only the bytes it gives are
// written (and set in `given`); the others keep their values. Nothing is written on failure.
bool ParsePartial(const std::string& text, uint32_t base, ImageBytes& image, GivenBytes& given,
                  std::string& error);
// The first `count` bytes only (at most the image's size), for a partial image.
std::string Format(const ImageBytes& image, uint32_t base, size_t count);

}  // namespace SRecord

}  // namespace image
