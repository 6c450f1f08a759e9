/*
 * Loads and saves one 512-byte EEPROM image as a file, in raw bytes or Intel HEX text, with the
 * form chosen by the path's extension alone. Load reads a bounded amount, then copies the raw
 * bytes or hands the text to IntelHex::Parse with the target base address. Save builds the same
 * form with IntelHex::Format and commits it through QSaveFile. Each failure returns false with a
 * message that names the path.
 */
#include "cli/ImageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace cli::ImageFile {

namespace {

// Far more than any Intel HEX text of 512 bytes; keeps a wrong file from being read whole.
constexpr qint64 kMaxHexFileSize = 1 << 20;

QString Native(const std::string& path) {
    return QString::fromLocal8Bit(path.c_str());
}

std::string Reason(const QFileDevice& file) {
    return file.errorString().toLocal8Bit().toStdString();
}

}  // namespace

// Only hex, ihex and ihx, in any case, mean Intel HEX; every other extension, or none, is raw. For
// example, "Dump.HEX" gives IntelHex and "dump.srec" gives Raw.
FileFormat FormatFor(const std::string& path) {
    const QString suffix = QFileInfo(Native(path)).suffix().toLower();
    if (suffix == "hex" || suffix == "ihex" || suffix == "ihx") return FileFormat::IntelHex;
    return FileFormat::Raw;
}

bool Load(const std::string& path, uint32_t hexBase, ImageBytes& image, std::string& error) {
    const QFileInfo info(Native(path));
    if (info.isDir()) {
        error = path + " is a directory";
        return false;
    }
    QFile file(Native(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open " + path + ": " + Reason(file);
        return false;
    }
    if (FormatFor(path) == FileFormat::Raw) {
        // One byte more than an image, to tell "too long" from "exactly 512".
        QByteArray bytes = file.read(image.size() + 1);
        if (bytes.size() < 0 || file.error() != QFileDevice::NoError) {
            error = "cannot read " + path + ": " + Reason(file);
            return false;
        }
        // Reading at most 513 bytes means a 600-byte file gives 513 here and the "more than 512"
        // message, while a 100-byte file is reported with its exact length.
        if (static_cast<size_t>(bytes.size()) != image.size()) {
            error = path +
                    (static_cast<size_t>(bytes.size()) > image.size()
                         ? " holds more than 512 bytes"
                         : " holds " + std::to_string(bytes.size()) + " bytes") +
                    "; an EEPROM image is exactly 512";
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), image.begin());
        return true;
    }
    // The limit plus one byte: a text of exactly 1 MiB passes, and anything longer is refused
    // without being read further.
    QByteArray text = file.read(kMaxHexFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        error = "cannot read " + path + ": " + Reason(file);
        return false;
    }
    if (text.size() > kMaxHexFileSize) {
        error = path + " is far too large for an Intel HEX image of 512 bytes";
        return false;
    }
    std::string why;
    if (!IntelHex::Parse(text.toStdString(), hexBase, image, why)) {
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
    if (!info.absoluteDir().exists()) {
        error = "cannot save to " + path + ": there is no folder " +
                info.absolutePath().toLocal8Bit().toStdString();
        return false;
    }
    return true;
}

bool Save(const std::string& path, uint32_t hexBase, const ImageBytes& image, std::string& error) {
    QSaveFile file(Native(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = "cannot create " + path + ": " + Reason(file);
        return false;
    }
    QByteArray bytes;
    if (FormatFor(path) == FileFormat::IntelHex) {
        bytes = QByteArray::fromStdString(IntelHex::Format(image, hexBase));
    } else {
        bytes = QByteArray(reinterpret_cast<const char*>(image.data()),
                           static_cast<qsizetype>(image.size()));
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves any earlier file at `path` as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = "cannot write " + path + ": " + Reason(file);
        return false;
    }
    return true;
}

}  // namespace cli::ImageFile
