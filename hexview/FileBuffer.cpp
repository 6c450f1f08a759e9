#include "hexview/FileBuffer.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <algorithm>

namespace hexview {

namespace {

// Growth step for files that hold more than their size says.
constexpr int64_t kReadChunk = 64 * 1024;

QString Refusal(const QString& path, const QString& reason) {
    return QStringLiteral("Can't open \"%1\": %2.").arg(path, reason);
}

}  // namespace

std::unique_ptr<FileBuffer> FileBuffer::Open(const QString& path, QString* error,
                                             int64_t readLimit) {
    QString ignored;
    QString& message = error != nullptr ? *error : ignored;
    // Checked before opening: opening a pipe would wait for a writer, and reading a device
    // might never end.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        message = Refusal(path, QStringLiteral("there is no such file"));
        return nullptr;
    }
    if (info.isDir()) {
        message = Refusal(path, QStringLiteral("it is a directory"));
        return nullptr;
    }
    if (!info.isFile()) {
        message = Refusal(path, QStringLiteral("it is not a regular file"));
        return nullptr;
    }

    std::unique_ptr<FileBuffer> buffer(new FileBuffer);
    buffer->path_ = info.absoluteFilePath();
    QFile& file = buffer->file_;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = Refusal(path, file.errorString());
        return nullptr;
    }
    // Taken before the bytes, so a change made while they are read is seen afterwards.
    buffer->stamp_ = StampOf(path);
    const int64_t size = file.size();
    buffer->fileSize_ = size;

    if (size <= readLimit) {
        // Also the way for files that report no size but have contents (/proc and the like).
        // One spare byte tells a file that ends where its size says from one that has more.
        std::vector<uint8_t>& bytes = buffer->bytes_;
        bytes.resize(static_cast<size_t>(size + 1));
        int64_t total = 0;
        while (total < readLimit) {
            if (total == static_cast<int64_t>(bytes.size()))
                bytes.resize(static_cast<size_t>(std::min(readLimit, total + kReadChunk)));
            const int64_t n = file.read(reinterpret_cast<char*>(bytes.data()) + total,
                                        static_cast<int64_t>(bytes.size()) - total);
            if (n < 0) {
                message = Refusal(path, file.errorString());
                return nullptr;
            }
            if (n == 0) break;
            total += n;
        }
        bytes.resize(static_cast<size_t>(total));
        buffer->fileSize_ = std::max(size, total);
        buffer->data_ = bytes.empty() ? nullptr : bytes.data();
        buffer->length_ = static_cast<uint32_t>(total);
        return buffer;
    }

    const int64_t shown = std::min(size, kMaxShown);
    uchar* map = file.map(0, shown, QFileDevice::MapPrivateOption);
    if (map == nullptr) {
        message = Refusal(path, file.errorString());
        return nullptr;
    }
    file.close();  // the mapping stays until the QFile unmaps it
    if (!buffer->guard_.Guard(map, static_cast<size_t>(shown))) {
        // Unguarded, a truncation of the file would kill the viewer at the next paint.
        buffer->file_.unmap(map);
        message = Refusal(path, QStringLiteral("it can't be mapped safely"));
        return nullptr;
    }
    buffer->data_ = map;
    buffer->length_ = static_cast<uint32_t>(shown);
    buffer->mapped_ = true;
    return buffer;
}

FileBuffer::~FileBuffer() {
    guard_.Release();
    if (mapped_) file_.unmap(data_);
}

FileBuffer::Stamp FileBuffer::StampOf(const QString& path) {
    Stamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    return stamp;
}

bool FileBuffer::ChangedOnDisk() const {
    if (guard_.Faulted() && !faultAccepted_) return true;
    return StampOf(path_) != stamp_;
}

void FileBuffer::AcceptCurrentFile() {
    stamp_ = StampOf(path_);
    faultAccepted_ = guard_.Faulted();
}

}  // namespace hexview
