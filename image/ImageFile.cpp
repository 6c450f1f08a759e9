#include "image/ImageFile.h"

#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <cctype>

#include "image/SRecord.h"
#include "storage/SafeFile.h"

namespace image::ImageFile {

namespace {

// Far more than any text image of 512 bytes; keeps a wrong file from being read whole.
constexpr qint64 kMaxTextFileSize = 1 << 20;

// Names stay the bytes given: a name that is no valid text in the locale must not change.
QByteArray Native(const std::string& path) {
    return QByteArray::fromStdString(path);
}

std::string Text(const QString& reason) {
    return reason.toLocal8Bit().toStdString();
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The extension of the file name (not of a folder), in lower case; empty when there is none.
std::string Extension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= nameStart) return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

const std::vector<std::string>& ExtensionsOf(FileFormat format) {
    static const std::vector<std::string> kIntelHex{"hex", "ihex", "ihx"};
    static const std::vector<std::string> kSRecord{"s19", "s28", "s37", "srec", "mot"};
    static const std::vector<std::string> kNone;
    switch (format) {
        case FileFormat::IntelHex:
            return kIntelHex;
        case FileFormat::SRecord:
            return kSRecord;
        case FileFormat::Raw:
            break;
    }
    return kNone;
}

FileFormat FormatForExtension(const std::string& extension) {
    for (FileFormat format : {FileFormat::IntelHex, FileFormat::SRecord}) {
        const auto& names = ExtensionsOf(format);
        if (std::find(names.begin(), names.end(), extension) != names.end()) return format;
    }
    return FileFormat::Raw;
}

FileFormat FormatFor(const std::string& path) {
    return FormatForExtension(Extension(path));
}

std::optional<FileFormat> FormatNamed(const std::string& word) {
    if (word == "bin") return FileFormat::Raw;
    if (word == "ihex") return FileFormat::IntelHex;
    if (word == "srec") return FileFormat::SRecord;
    return std::nullopt;
}

const char* FormatTitle(FileFormat format) {
    switch (format) {
        case FileFormat::IntelHex:
            return "Intel HEX";
        case FileFormat::SRecord:
            return "S-record";
        case FileFormat::Raw:
            break;
    }
    return "raw";
}

bool Parse(FileFormat format, const QByteArray& bytes, uint32_t base, ImageBytes& image,
           std::string& error) {
    switch (format) {
        case FileFormat::IntelHex:
            return IntelHex::Parse(bytes.toStdString(), base, image, error);
        case FileFormat::SRecord:
            return SRecord::Parse(bytes.toStdString(), base, image, error);
        case FileFormat::Raw:
            break;
    }
    if (static_cast<size_t>(bytes.size()) != image.size()) {
        error = "holds " + std::to_string(bytes.size()) + " bytes; an EEPROM image is exactly 512";
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return true;
}

QByteArray Format(FileFormat format, const ImageBytes& image, uint32_t base) {
    switch (format) {
        case FileFormat::IntelHex:
            return QByteArray::fromStdString(IntelHex::Format(image, base));
        case FileFormat::SRecord:
            return QByteArray::fromStdString(SRecord::Format(image, base));
        case FileFormat::Raw:
            break;
    }
    return QByteArray(reinterpret_cast<const char*>(image.data()),
                      static_cast<qsizetype>(image.size()));
}

bool Load(const std::string& path, uint32_t base, ImageBytes& image, std::string& error) {
    return Load(path, FormatFor(path), base, image, error);
}

bool Load(const std::string& path, FileFormat format, uint32_t base, ImageBytes& image,
          std::string& error) {
    const bool raw = format == FileFormat::Raw;
    // The shared reader never opens a FIFO or a device, so a wrong path cannot hang the tool.
    const storage::FileRead read = storage::ReadRegularFileNative(
        Native(path), raw ? static_cast<qint64>(image.size()) : kMaxTextFileSize);
    const std::string reason = Text(read.reason);
    switch (read.outcome) {
        case storage::ReadOutcome::Ok:
            break;
        case storage::ReadOutcome::NotRegular:
            error = path + (IsFolder(path) ? " is a directory" : " is not a regular file");
            return false;
        case storage::ReadOutcome::TooLarge:
            error = raw ? path + " holds more than 512 bytes; an EEPROM image is exactly 512"
                        : path + " is far too large for an " + FormatTitle(format) +
                              " image of 512 bytes";
            return false;
        case storage::ReadOutcome::Missing:
        case storage::ReadOutcome::OpenFailed:
            error = "cannot open " + path + ": " + reason;
            return false;
        case storage::ReadOutcome::ShortRead:
            error = "cannot read " + path + ": " + reason;
            return false;
    }
    std::string why;
    if (!Parse(format, read.bytes, base, image, why)) {
        error = path + (raw ? " " : ": ") + why;
        return false;
    }
    return true;
}

bool CanSaveTo(const std::string& path, std::string& error) {
    if (IsFolder(path)) {
        error = "cannot save to " + path + ": it is a directory";
        return false;
    }
    // Proven by creating (and removing) the very temporary file a save makes, so that a read
    // never runs for minutes to end in a name too long or a folder that may not be written.
    QString reason;
    if (!storage::CanWriteAtomically(Native(path), &reason)) {
        std::string why = Text(reason);
        if (!why.empty())
            why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
        error = "cannot save to " + path + ": " + why;
        return false;
    }
    return true;
}

bool Save(const std::string& path, uint32_t base, const ImageBytes& image, std::string& error) {
    return Save(path, FormatFor(path), base, image, error);
}

bool Save(const std::string& path, FileFormat format, uint32_t base, const ImageBytes& image,
          std::string& error) {
    const QByteArray bytes = Format(format, image, base);
    // The same atomic save as the window program: flushed and checked before it replaces
    // anything, and never onto a FIFO, a device or a link that leads nowhere.
    QString reason;
    if (!storage::WriteFileAtomicallyNative(Native(path), bytes, &reason)) {
        error = "cannot write " + path + ": " + Text(reason);
        return false;
    }
    return true;
}

}  // namespace image::ImageFile
