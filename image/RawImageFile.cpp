#include "image/RawImageFile.h"

#include <algorithm>

#include <QFile>

#include "image/ImageFile.h"
#include "storage/SafeFile.h"

namespace image {

namespace {

// Far more than any record text of 512 bytes.
constexpr qint64 kMaxTextFileSize = 1 << 20;

FileFormat FormatOf(const QString& path) {
    return ImageFile::FormatFor(QFile::encodeName(path).toStdString());
}

// A complete image from record text, at image addresses or at the EEPROM's own.
int32_t LoadRecords(const QString& path, FileFormat format, EepromImage& image, QString* reason) {
    const storage::FileRead file = storage::ReadRegularFile(path, kMaxTextFileSize);
    if (file.outcome == storage::ReadOutcome::TooLarge) return LoadTooLong;
    if (file.outcome != storage::ReadOutcome::Ok) return LoadOpenFailed;
    ImageBytes bytes{};
    std::string error;
    if (!ImageFile::Parse(format, file.bytes, 0, bytes, error)) {
        std::string atTarget;
        if (!ImageFile::Parse(format, file.bytes, EepromImage::kBaseAddress, bytes, atTarget)) {
            // The reason for the addresses the file seems meant for.
            const bool outside = error.find("outside the image") != std::string::npos;
            if (reason) *reason = QString::fromStdString(outside ? atTarget : error);
            return LoadBadRecords;
        }
    }
    image.data = bytes;
    image.validLength = EepromImage::kSize;
    image.loaded = 1;
    return LoadOk;
}

}  // namespace

int32_t LoadImageFile(const QString& path, EepromImage& image, QString* reason) {
    image.loaded = 0;
    const FileFormat format = FormatOf(path);
    if (format != FileFormat::Raw) return LoadRecords(path, format, image, reason);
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
    image.validLength = static_cast<uint32_t>(file.size);
    std::copy(file.bytes.begin(), file.bytes.end(), image.data.begin());
    if (file.outcome == storage::ReadOutcome::ShortRead) return LoadShortRead;
    image.loaded = 1;
    return LoadOk;
}

bool SaveImageFile(const QString& path, const EepromImage& image, QString* reason,
                   uint32_t editedEnd) {
    const auto length = std::min(std::max(image.validLength, editedEnd), EepromImage::kSize);
    const FileFormat format = FormatOf(path);
    if (format != FileFormat::Raw) {
        if (length != EepromImage::kSize) {
            if (reason) {
                *reason = QStringLiteral(
                              "%1 files hold the whole image; only %2 of its 512 bytes "
                              "are loaded")
                              .arg(QString::fromLatin1(ImageFile::FormatTitle(format)))
                              .arg(length);
            }
            return false;
        }
        ImageBytes bytes{};
        std::copy(image.data.begin(), image.data.end(), bytes.begin());
        return storage::WriteFileAtomically(path, ImageFile::Format(format, bytes, 0), reason);
    }
    return storage::WriteFileAtomically(
        path, QByteArray(reinterpret_cast<const char*>(image.data.data()), length), reason);
}

}  // namespace image
