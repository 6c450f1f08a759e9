#pragma once

#include <cstdint>
#include <string>

#include "image/IntelHex.h"

namespace image {

// Motorola S-record for the EEPROM image: a header (S0), data records with 16-, 24- or 32-bit
// addresses (S1, S2, S3), record counts (S5, S6, ignored) and a termination record (S9, S8,
// S7), with checksums. `base` is the address that image byte 0 has in the file.
namespace SRecord {

// Parses a file's text. It must give every byte of the image, each at most once with one value,
// and nothing outside it; otherwise false with the reason (and its line) in `error`.
bool Parse(const std::string& text, uint32_t base, ImageBytes& image, std::string& error);

// The same checks, but the file may give any part of the image: only the bytes it gives are
// written (and set in `given`); the others keep their values. Nothing is written on failure.
bool ParsePartial(const std::string& text, uint32_t base, ImageBytes& image, GivenBytes& given,
                  std::string& error);

// The image as a header, 16-byte data records of the shortest address size that holds every
// address, and the matching termination record, one per line.
std::string Format(const ImageBytes& image, uint32_t base);
// The first `count` bytes only (at most the image's size), for a partial image.
std::string Format(const ImageBytes& image, uint32_t base, size_t count);

}  // namespace SRecord

}  // namespace image
