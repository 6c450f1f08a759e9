#include "app/ImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/AtomicFile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace app {

using devlink::EepromImage;

namespace {

#ifndef _WIN32
// Opens without blocking (a FIFO would otherwise wait for a writer) and accepts regular files only.
int32_t LoadRegularFile(const QString& path, EepromImage& image) {
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return LoadOpenFailed;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return LoadOpenFailed;
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > EepromImage::kSize)
        return LoadTooLong;

    const auto length = static_cast<uint32_t>(st.st_size);
    image.validLength = length;
    uint32_t got = 0;
    while (got < length) {
        ssize_t n = ::read(fd, image.data.data() + got, length - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint32_t>(n);
    }
    if (got != length) return LoadShortRead;
    image.loaded = 1;
    return LoadOk;
}
#else
int32_t LoadRegularFile(const QString& path, EepromImage& image) {
    QFileInfo info(path);
    if (!info.isFile()) return LoadOpenFailed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return LoadOpenFailed;
    const qint64 size = file.size();
    if (size < 0 || size > EepromImage::kSize) return LoadTooLong;
    const auto length = static_cast<uint32_t>(size);
    image.validLength = length;
    qint64 got = file.read(reinterpret_cast<char*>(image.data.data()), length);
    if (got != length) return LoadShortRead;
    image.loaded = 1;
    return LoadOk;
}
#endif

}  // namespace

int32_t LoadImageFile(const QString& path, EepromImage& image) {
    image.loaded = 0;
    if (path.isEmpty()) return LoadOpenFailed;
    return LoadRegularFile(path, image);
}

bool SaveImageFile(const QString& path, const EepromImage& image, QString* reason) {
    const auto length = std::min(image.validLength, EepromImage::kSize);
    return platform::WriteFileAtomically(
        path, QByteArray(reinterpret_cast<const char*>(image.data.data()), length), reason);
}

}  // namespace app
