/*
 * Moves an EEPROM image between a file and memory: loading reads at most the image size through
 * the platform's regular-file reader, and saving writes the used part of the image in one atomic
 * file write.
 */
#include "app/ImageFile.h"

#include <algorithm>

#include "platform/SafeFile.h"

namespace app {

using devlink::EepromImage;

int32_t LoadImageFile(const QString& path, EepromImage& image) {
    image.loaded = 0;
    const platform::FileRead file = platform::ReadRegularFile(path, EepromImage::kSize);
    switch (file.outcome) {
        case platform::ReadOutcome::TooLarge:
            return LoadTooLong;
        case platform::ReadOutcome::Ok:
        case platform::ReadOutcome::ShortRead:
            break;
        default:
            return LoadOpenFailed;
    }
    image.validLength = static_cast<uint32_t>(file.size);
    std::copy(file.bytes.begin(), file.bytes.end(), image.data.begin());
    // A short file keeps its bytes and length in the image but leaves loaded at 0.
    if (file.outcome == platform::ReadOutcome::ShortRead) return LoadShortRead;
    image.loaded = 1;
    return LoadOk;
}

bool SaveImageFile(const QString& path, const EepromImage& image, QString* reason,
                   uint32_t editedEnd) {
    // With validLength 100 and editedEnd 300, 300 bytes are written, unless kSize is smaller than
    // that.
    const auto length = std::min(std::max(image.validLength, editedEnd), EepromImage::kSize);
    return platform::WriteFileAtomically(
        path, QByteArray(reinterpret_cast<const char*>(image.data.data()), length), reason);
}

}  // namespace app
