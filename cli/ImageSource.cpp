/*
 * Gives the image commands one way to load and save the image, whether FILE names a file or is "-"
 * for the standard streams. A named file goes to image::ImageFile's Load or Save. Standard input
 * is read whole with read(2), up to a limit, and parsed with image::ImageFile::Parse. A saved
 * image is formatted and written to standard output. Both paths fill LoadedImage's image and
 * fileBytes and report failures through `error`.
 */
#include "cli/ImageSource.h"

#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "storage/SafeFile.h"

namespace cli {

namespace {

// Far more than any image text of 512 bytes; a wrong stream is not read without end.
constexpr qsizetype kMaxStreamBytes = 1 << 20;
constexpr size_t kChunk = 4096;

bool IsStream(const CliOptions& options) {
    return options.file == kStandardStream;
}

// All of standard input, up to the limit; false with the reason.
bool ReadStandardInput(QByteArray& bytes, std::string& error) {
    char chunk[kChunk];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // A read cut short by a signal (EINTR) is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        bytes.append(chunk, static_cast<qsizetype>(n));
        // Checked after each chunk, so the stream stops once it passes 1 MiB, having read at most
        // one chunk beyond it.
        if (bytes.size() > kMaxStreamBytes) {
            error = "standard input is far too large for an image of 512 bytes";
            return false;
        }
    }
}

}  // namespace

std::string FileLabel(const CliOptions& options) {
    return IsStream(options) ? std::string("standard input") : options.file;
}

bool LoadCommandImage(const CliOptions& options, LoadedImage& loaded, std::string& error) {
    const image::FileFormat format = FileFormatOf(options);
    if (!IsStream(options)) {
        if (!image::ImageFile::Load(options.file, format, options.hexBase, loaded.image, error))
            return false;
        // The length reported as fileBytes comes from a second read of the file, bounded by the
        // same limit.
        const storage::FileRead read = storage::ReadRegularFileNative(
            QByteArray::fromStdString(options.file), kMaxStreamBytes);
        loaded.fileBytes = static_cast<size_t>(read.size);
        return true;
    }
    QByteArray bytes;
    if (!ReadStandardInput(bytes, error)) return false;
    loaded.fileBytes = static_cast<size_t>(bytes.size());
    std::string why;
    if (!image::ImageFile::Parse(format, bytes, options.hexBase, loaded.image, why)) {
        // For raw data the reason is joined with a space; for text formats it is joined with a
        // colon and a space.
        error = "standard input" + std::string(format == image::FileFormat::Raw ? " " : ": ") + why;
        return false;
    }
    return true;
}

bool SaveCommandImage(const CliOptions& options, const std::string& path,
                      const image::ImageBytes& image, std::string& error) {
    const image::FileFormat format = FileFormatOf(options);
    if (!IsStream(options))
        return image::ImageFile::Save(path, format, options.hexBase, image, error);
    const QByteArray bytes = image::ImageFile::Format(format, image, options.hexBase);
    // Checked again with the rest of standard output at exit.
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
            static_cast<size_t>(bytes.size()) ||
        std::fflush(stdout) != 0) {
        error = std::string("cannot write the image to standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace cli
