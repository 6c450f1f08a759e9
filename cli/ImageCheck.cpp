/*
 * Runs the offline `check` command. LoadCommandImage loads FILE, or standard input, in the format
 * FileFormatOf picks, and the outcome becomes one report: either a single compact JSON object on
 * standard output, or text with failures on standard error. The load alone decides the exit code,
 * kExitOk or kExitFile, and ResultWord turns that code into the JSON's result word.
 */
#include "cli/ImageCheck.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "cli/ExitCode.h"
#include "cli/ImageSource.h"
#include "cli/Outcome.h"
#include "cli/Version.h"
#include "image/ImageDigest.h"

namespace cli {

namespace {

// The word --format takes for a format, as the JSON gives it.
const char* FormatWord(image::FileFormat format) {
    // Raw leaves the switch and takes the fallback, so any value outside the three named formats
    // is also reported as "bin".
    switch (format) {
        case image::FileFormat::IntelHex:
            return "ihex";
        case image::FileFormat::SRecord:
            return "srec";
        case image::FileFormat::Raw:
            break;
    }
    return "bin";
}

QString Text(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

}  // namespace

int CheckImage(const CliOptions& options) {
    // Taken before loading so that even a failed check reports the format it tried.
    const image::FileFormat format = FileFormatOf(options);
    LoadedImage loaded;
    std::string error;
    const int exitCode = LoadCommandImage(options, loaded, error) ? kExitOk : kExitFile;
    const std::string label = FileLabel(options);
    if (options.json) {
        QJsonObject object{
            {"operation", "check"},
            {"file", Text(options.file)},
            {"format", FormatWord(format)},
            {"result", ResultWord(exitCode)},
            {"exit_code", exitCode},
            {"message", Text(error)},
            {"tool_version", QString::fromStdString(ToolVersion())},
        };
        // Size and digests exist only for a loaded image; size is the length of the file, not the
        // 512 image bytes.
        if (exitCode == kExitOk) {
            object.insert("size", static_cast<qint64>(loaded.fileBytes));
            object.insert("sha256", QString::fromStdString(image::Sha256Hex(loaded.image)));
            object.insert("crc32", QString::fromStdString(image::Crc32Hex(loaded.image)));
        }
        std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
        return exitCode;
    }
    if (exitCode != kExitOk) {
        std::fprintf(stderr, "zelkor-cli: %s\n", error.c_str());
        return exitCode;
    }
    if (!options.quiet) {
        std::printf(
            "%s: a valid %s image (%zu bytes of file, 512 bytes of EEPROM)\n"
            "  SHA-256  %s\n"
            "  CRC-32   %s\n",
            label.c_str(), image::ImageFile::FormatTitle(format), loaded.fileBytes,
            image::Sha256Hex(loaded.image).c_str(), image::Crc32Hex(loaded.image).c_str());
    }
    return exitCode;
}

}  // namespace cli
