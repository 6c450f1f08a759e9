#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "image/EepromImage.h"

namespace image {

using ImageBytes = std::array<uint8_t, image::EepromImage::kSize>;
// Which bytes of an image a file gave.
using GivenBytes = std::bitset<image::EepromImage::kSize>;

// Intel HEX for the EEPROM image: data records with checksums, extended segment (02) and linear
// (04) address records, start address records (03, 05, ignored) and the end-of-file record.
// `base` is the address that image byte 0 has in the file (0x0000, or 0x1E00 for files that
// hold target addresses).
namespace IntelHex {

// Parses a file's text. It must give every byte of the image, each at most once with one
// value, and nothing outside it; otherwise false with the reason (and its line) in `error`.
bool Parse(const std::string& text, uint32_t base, ImageBytes& image, std::string& error);

// The same checks, but the file may give any part of the image: only the bytes it gives are
// written (and set in `given`); the others keep their values. Nothing is written on failure.
bool ParsePartial(const std::string& text, uint32_t base, ImageBytes& image, GivenBytes& given,
                  std::string& error);

// The image as 16-byte data records (an 04 record first where the addresses need one) and the
// end-of-file record, one per line.
std::string Format(const ImageBytes& image, uint32_t base);
// The first `count` bytes only (at most the image's size), for a partial image.
std::string Format(const ImageBytes& image, uint32_t base, size_t count);

}  // namespace IntelHex

}  // namespace image
