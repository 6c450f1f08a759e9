#pragma once

#include <QString>
#include <cstdint>

#include "image/EepromImage.h"

namespace image {

// Load status codes of an image file load.
constexpr int32_t LoadOk = 0;
constexpr int32_t LoadOpenFailed = -15;
constexpr int32_t LoadShortRead = -16;
constexpr int32_t LoadTooLong = -31;

// Loads the raw image file at path into image.data from byte 0 and returns the load status.
// Clears image.loaded first and sets it only when the whole file was read. A file longer than
// the EEPROM is refused without reading; anything that is not a regular file (directory, FIFO,
// device) counts as unopenable and is refused at once, so a load never blocks.
int32_t LoadImageFile(const QString& path, image::EepromImage& image);

// Writes the first validLength bytes of the image to path, replacing the file atomically so that
// a failed or interrupted save never leaves a truncated image. Bytes the user edited beyond
// validLength (up to editedEnd) are written too, so that a save never drops what was typed. A
// target that is not a regular file (or a link that leads nowhere) is refused untouched. Returns
// false with a readable reason when the file cannot be written; true means every byte is on disk.
bool SaveImageFile(const QString& path, const image::EepromImage& image, QString* reason,
                   uint32_t editedEnd = 0);

}  // namespace image
