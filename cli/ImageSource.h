#pragma once

#include <string>

#include "cli/CliOptions.h"
#include "image/IntelHex.h"

namespace cli {

// What a command's image file gave: its bytes' count and the image.
struct LoadedImage {
    image::ImageBytes image{};
    size_t fileBytes = 0;  // the length of the file (or of standard input)
};

// Loads the command's FILE in its format (--format, else by extension), or standard input when
// FILE is "-". False with the reason in `error`.
bool LoadCommandImage(const CliOptions& options, LoadedImage& loaded, std::string& error);

// Saves a read's image to `path` in the command's format, or writes it to standard output when
// the command's FILE is "-". False with the reason in `error`.
bool SaveCommandImage(const CliOptions& options, const std::string& path,
                      const image::ImageBytes& image, std::string& error);

// The name a message gives the command's file ("standard input" for "-").
std::string FileLabel(const CliOptions& options);

}  // namespace cli
