#pragma once

#include <cstdint>
#include <string>

#include "image/IntelHex.h"

namespace image {

enum class FileFormat { Raw, IntelHex };

// Image files for the command line: raw bytes, or Intel HEX for names ending in .hex, .ihex or
// .ihx. Unlike the window program's files, an image here is always complete (512 bytes).
namespace ImageFile {

FileFormat FormatFor(const std::string& path);

// Loads a complete image. False with the reason in `error` when the file cannot be read, is not
// exactly 512 bytes (raw) or does not give each of the 512 bytes (Intel HEX).
bool Load(const std::string& path, uint32_t hexBase, ImageBytes& image, std::string& error);

// Whether a save to `path` can be attempted at all (its folder exists, it is no folder itself),
// so that a read fails before it runs rather than after. False with the reason in `error`.
bool CanSaveTo(const std::string& path, std::string& error);

// Saves the image, replacing the file atomically: an interrupted save leaves the old file.
bool Save(const std::string& path, uint32_t hexBase, const ImageBytes& image, std::string& error);

}  // namespace ImageFile

}  // namespace image
