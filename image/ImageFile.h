#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/IntelHex.h"

namespace image {

// The file formats of a complete image.
enum class FileFormat { Raw, IntelHex, SRecord };

// Image files for the command line: raw bytes, Intel HEX or Motorola S-records. Unlike the
// window program's files, an image here is always complete (512 bytes). Paths are the system's
// bytes, kept as given.
namespace ImageFile {

// By the name's extension: .hex .ihex .ihx Intel HEX; .s19 .s28 .s37 .srec .mot S-record;
// anything else raw.
FileFormat FormatFor(const std::string& path);
// The same rule for an extension alone (lower case, no dot), for callers that split names
// themselves.
FileFormat FormatForExtension(const std::string& extension);
// The extensions that name a format (lower case, no dot), the first the usual one; none for raw.
const std::vector<std::string>& ExtensionsOf(FileFormat format);
// "bin", "ihex", "srec" (as --format takes them); empty for any other word.
std::optional<FileFormat> FormatNamed(const std::string& word);
// The format's name for people: "raw", "Intel HEX", "S-record".
const char* FormatTitle(FileFormat format);

// A complete image from a file's bytes in the given format (raw: exactly 512 bytes). False with
// the reason (and its line) in `error`.
bool Parse(FileFormat format, const QByteArray& bytes, uint32_t base, ImageBytes& image,
           std::string& error);
// The image as a file's bytes in the given format.
QByteArray Format(FileFormat format, const ImageBytes& image, uint32_t base);

// Loads a complete image. False with the reason in `error` when the file cannot be read, is not
// exactly 512 bytes (raw) or does not give each of the 512 bytes (Intel HEX, S-record).
bool Load(const std::string& path, FileFormat format, uint32_t base, ImageBytes& image,
          std::string& error);
// The same, in the format the name implies.
bool Load(const std::string& path, uint32_t base, ImageBytes& image, std::string& error);

// Whether a save to `path` can be made now, proven with the save's own temporary file, so that
// a read fails before it runs rather than after. False with the reason in `error`.
bool CanSaveTo(const std::string& path, std::string& error);

// Saves the image, replacing the file atomically: an interrupted save leaves the old file.
bool Save(const std::string& path, FileFormat format, uint32_t base, const ImageBytes& image,
          std::string& error);
// The same, in the format the name implies.
bool Save(const std::string& path, uint32_t base, const ImageBytes& image, std::string& error);

}  // namespace ImageFile

}  // namespace image
