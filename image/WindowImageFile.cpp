#include "image/WindowImageFile.h"

#include <QFileInfo>
#include <algorithm>
#include <string>

#include "image/IntelHex.h"
#include "image/RawImageFile.h"
#include "image/SRecord.h"
#include "storage/SafeFile.h"

namespace image {

namespace {

// Far more than any text image of 512 bytes; keeps a wrong file from being read whole.
constexpr qint64 kMaxTextFileSize = 1 << 20;
// Intel HEX and S-record files hold either image offsets or the EEPROM's own addresses.
constexpr uint32_t kOffsetBase = 0;
constexpr uint32_t kTargetBase = EepromImage::kBaseAddress;

using PartialParser = bool (*)(const std::string& text, uint32_t base, ImageBytes& image,
                               GivenBytes& given, std::string& error);
using Formatter = std::string (*)(const ImageBytes& image, uint32_t base, size_t count);

struct TextFormat {
    ImageFileKind kind;
    const char* filterName;  // as the file dialogs show it
    PartialParser parse;     // null: this program cannot read the format yet
    Formatter format;        // null: nor write it
};

// The one place each text format's reader and writer are named (null while a format can be
// offered but not yet read or written).
const TextFormat kTextFormats[] = {
    {ImageFileKind::IntelHex, "Intel HEX", &IntelHex::ParsePartial,
     static_cast<Formatter>(&IntelHex::Format)},
    {ImageFileKind::SRecord, "S-record", &SRecord::ParsePartial,
     static_cast<Formatter>(&SRecord::Format)},
};
const char* const kRawFilter = "Bin Files (*.bin)|*.bin|";
const char* const kAllFilesFilter = "All Files (*.*)|*.*||";

const TextFormat* FormatOf(ImageFileKind kind) {
    for (const TextFormat& f : kTextFormats)
        if (f.kind == kind) return &f;
    return nullptr;
}

QString Suffix(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

QString Patterns(const TextFormat& f, const char* separator) {
    QStringList patterns;
    for (const std::string& e : ImageFile::ExtensionsOf(f.kind))
        patterns << QStringLiteral("*.%1").arg(QString::fromStdString(e));
    return patterns.join(QLatin1String(separator));
}

// Parses with image offsets first, then with the EEPROM's addresses: a file of either kind
// loads, and a file that fits neither reports what the offset reading found.
bool ParseEitherBase(const TextFormat& f, const std::string& text, ImageBytes& bytes,
                     GivenBytes& given, std::string& error) {
    if (f.parse(text, kOffsetBase, bytes, given, error)) return true;
    std::string ignored;
    return f.parse(text, kTargetBase, bytes, given, ignored);
}

int32_t LoadTextFile(const TextFormat& f, const QString& path, EepromImage& image, QString* error) {
    const storage::FileRead read = storage::ReadRegularFile(path, kMaxTextFileSize);
    switch (read.outcome) {
        case storage::ReadOutcome::Ok:
            break;
        case storage::ReadOutcome::TooLarge:
            if (error)
                *error = QStringLiteral("%1 is far too large for an image of 512 bytes").arg(path);
            return LoadTooLong;
        case storage::ReadOutcome::ShortRead:
            if (error) *error = QStringLiteral("Can't read %1: %2").arg(path, read.reason);
            return LoadShortRead;
        default:
            if (error) *error = QStringLiteral("Can't open %1: %2").arg(path, read.reason);
            return LoadOpenFailed;
    }
    if (f.parse == nullptr) {
        if (error)
            *error = QStringLiteral("%1: %2 files cannot be read yet").arg(path, f.filterName);
        return LoadMalformed;
    }
    ImageBytes bytes = image.data;
    GivenBytes given;
    std::string why;
    if (!ParseEitherBase(f, read.bytes.toStdString(), bytes, given, why)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromStdString(why));
        return LoadMalformed;
    }
    image.data = bytes;  // in place: the hex editor keeps pointing at it
    uint32_t end = 0;
    for (uint32_t i = 0; i < EepromImage::kSize; ++i)
        if (given[i]) end = i + 1;
    image.validLength = end;
    image.loaded = 1;
    return LoadOk;
}

}  // namespace

QString ImageFileFilter() {
    QString filter = QLatin1String(kRawFilter);
    for (const TextFormat& f : kTextFormats)
        filter += QStringLiteral("%1 (%2)|%3|")
                      .arg(QLatin1String(f.filterName), Patterns(f, " "), Patterns(f, ";"));
    return filter + QLatin1String(kAllFilesFilter);
}

ImageFileKind KindForPath(const QString& path) {
    return ImageFile::FormatForExtension(Suffix(path).toStdString());
}

bool HasKnownExtension(const QString& path) {
    return Suffix(path) == QLatin1String("bin") || KindForPath(path) != ImageFileKind::Raw;
}

ImageFileKind KindForFilter(const QString& nameFilter) {
    for (const TextFormat& f : kTextFormats)
        if (nameFilter.startsWith(QLatin1String(f.filterName) + QLatin1Char(' '))) return f.kind;
    return ImageFileKind::Raw;
}

int32_t LoadAnyImageFile(const QString& path, EepromImage& image, QString* error) {
    const TextFormat* f = FormatOf(KindForPath(path));
    if (f == nullptr) return LoadImageFile(path, image);
    image.loaded = 0;
    return LoadTextFile(*f, path, image, error);
}

bool SaveAnyImageFile(const QString& path, ImageFileKind kind, const EepromImage& image,
                      QString* reason, uint32_t editedEnd) {
    const TextFormat* f = FormatOf(kind);
    if (f == nullptr) return SaveImageFile(path, image, reason, editedEnd);
    if (f->format == nullptr) {
        if (reason) *reason = QStringLiteral("%1 files cannot be written yet").arg(f->filterName);
        return false;
    }
    const uint32_t length = std::min(std::max(image.validLength, editedEnd), EepromImage::kSize);
    const std::string text = f->format(image.data, kOffsetBase, length);
    return storage::WriteFileAtomically(path, QByteArray::fromStdString(text), reason);
}

}  // namespace image
