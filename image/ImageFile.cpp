#include "image/ImageFile.h"

#include <QDir>
#include <QFileInfo>

#include "storage/SafeFile.h"

namespace image::ImageFile {

namespace {

// Far more than any Intel HEX text of 512 bytes; keeps a wrong file from being read whole.
constexpr qint64 kMaxHexFileSize = 1 << 20;

QString Native(const std::string& path) {
    return QString::fromLocal8Bit(path.c_str());
}

}  // namespace

FileFormat FormatFor(const std::string& path) {
    const QString suffix = QFileInfo(Native(path)).suffix().toLower();
    if (suffix == "hex" || suffix == "ihex" || suffix == "ihx") return FileFormat::IntelHex;
    return FileFormat::Raw;
}

bool Load(const std::string& path, uint32_t hexBase, ImageBytes& image, std::string& error) {
    const bool raw = FormatFor(path) == FileFormat::Raw;
    // The shared reader never opens a FIFO or a device, so a wrong path cannot hang the tool.
    const storage::FileRead read = storage::ReadRegularFile(
        Native(path), raw ? static_cast<qint64>(image.size()) : kMaxHexFileSize);
    const std::string reason = read.reason.toLocal8Bit().toStdString();
    switch (read.outcome) {
        case storage::ReadOutcome::Ok:
            break;
        case storage::ReadOutcome::NotRegular:
            error = path + (QFileInfo(Native(path)).isDir() ? " is a directory"
                                                            : " is not a regular file");
            return false;
        case storage::ReadOutcome::TooLarge:
            error = raw ? path + " holds more than 512 bytes; an EEPROM image is exactly 512"
                        : path + " is far too large for an Intel HEX image of 512 bytes";
            return false;
        case storage::ReadOutcome::Missing:
        case storage::ReadOutcome::OpenFailed:
            error = "cannot open " + path + ": " + reason;
            return false;
        case storage::ReadOutcome::ShortRead:
            error = "cannot read " + path + ": " + reason;
            return false;
    }
    const QByteArray& bytes = read.bytes;
    if (raw) {
        if (static_cast<size_t>(bytes.size()) != image.size()) {
            error = path + " holds " + std::to_string(bytes.size()) +
                    " bytes; an EEPROM image is exactly 512";
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), image.begin());
        return true;
    }
    std::string why;
    if (!IntelHex::Parse(bytes.toStdString(), hexBase, image, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

bool CanSaveTo(const std::string& path, std::string& error) {
    const QFileInfo info(Native(path));
    if (info.isDir()) {
        error = "cannot save to " + path + ": it is a directory";
        return false;
    }
    if (info.exists() && !info.isFile()) {
        error = "cannot save to " + path + ": it is not a regular file";
        return false;
    }
    if (!info.absoluteDir().exists()) {
        error = "cannot save to " + path + ": there is no folder " +
                info.absolutePath().toLocal8Bit().toStdString();
        return false;
    }
    return true;
}

bool Save(const std::string& path, uint32_t hexBase, const ImageBytes& image, std::string& error) {
    QByteArray bytes;
    if (FormatFor(path) == FileFormat::IntelHex) {
        bytes = QByteArray::fromStdString(IntelHex::Format(image, hexBase));
    } else {
        bytes = QByteArray(reinterpret_cast<const char*>(image.data()),
                           static_cast<qsizetype>(image.size()));
    }
    // The same atomic save as the window program: flushed and checked before it replaces
    // anything, and never onto a FIFO, a device or a link that leads nowhere.
    QString reason;
    if (!storage::WriteFileAtomically(Native(path), bytes, &reason)) {
        error = "cannot write " + path + ": " + reason.toLocal8Bit().toStdString();
        return false;
    }
    return true;
}

}  // namespace image::ImageFile
