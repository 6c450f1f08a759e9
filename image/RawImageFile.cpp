/*
 * Loads and saves the raw byte form of the EEPROM image for the window program, through the shared
 * regular-file reader and atomic writer.
 */
#include "image/RawImageFile.h"

#include <algorithm>

#include "storage/SafeFile.h"

namespace image {

int32_t LoadImageFile(const QString& path, EepromImage& image) {
    image.loaded = 0;
    const storage::FileRead file = storage::ReadRegularFile(path, EepromImage::kSize);
    switch (file.outcome) {
        case storage::ReadOutcome::TooLarge:
            return LoadTooLong;
        case storage::ReadOutcome::Ok:
        case storage::ReadOutcome::ShortRead:
            break;
        default:
            return LoadOpenFailed;
    }
    // A short read still copies what arrived and sets validLength, but leaves loaded at 0.
    image.validLength = static_cast<uint32_t>(file.size);
    std::copy(file.bytes.begin(), file.bytes.end(), image.data.begin());
    if (file.outcome == storage::ReadOutcome::ShortRead) return LoadShortRead;
    image.loaded = 1;
    return LoadOk;
}

bool SaveImageFile(const QString& path, const EepromImage& image, QString* reason,
                   uint32_t editedEnd) {
    // With validLength 100 and editedEnd 120, for example, 120 bytes are written; the length never
    // exceeds 512.
    const auto length = std::min(std::max(image.validLength, editedEnd), EepromImage::kSize);
    return storage::WriteFileAtomically(
        path, QByteArray(reinterpret_cast<const char*>(image.data.data()), length), reason);
}

}  // namespace image
