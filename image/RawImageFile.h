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
constexpr int32_t LoadBadRecords = -32;  // an Intel HEX or S-record file that does not parse

// Loads the raw image file at path into image.data from byte 0 and returns the load status.
// Clears image.loaded first and sets it only when the whole file was read. A file longer than
// the EEPROM is refused without reading; anything that is not a regular file (directory, FIFO,
// device) counts as unopenable and is refused at once, so a load never blocks.
//
// A name ending in an Intel HEX or S-record extension (.hex .ihex .ihx, .s19 .s28 .s37 .srec
// .mot) is read as such records instead: they must give all 512 bytes, at the addresses
// 0x0000-0x01FF or at the EEPROM's own 0x1E00-0x1FFF; otherwise LoadBadRecords with the reason
// and its line in `reason`, and the image untouched.
int32_t LoadImageFile(const QString& path, image::EepromImage& image, QString* reason = nullptr);

// Writes the first validLength bytes of the image to path, replacing the file atomically so that
// a failed or interrupted save never leaves a truncated image. Bytes the user edited beyond
// validLength (up to editedEnd) are written too, so that a save never drops what was typed. A
// target that is not a regular file (or a link that leads nowhere) is refused untouched. Returns
// false with a readable reason when the file cannot be written; true means every byte is on disk.
// A name with an Intel HEX or S-record extension is saved as such records, at the addresses
// 0x0000-0x01FF (as zelkor-cli's default); they hold a complete image only.
bool SaveImageFile(const QString& path, const image::EepromImage& image, QString* reason,
                   uint32_t editedEnd = 0);

}  // namespace image
