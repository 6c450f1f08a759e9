#include "storage/SafeFile.h"

#include <QFile>

#ifdef _WIN32
#include <QFileInfo>
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstring>
#endif

namespace storage {

namespace {

void SetReason(QString* reason, const QString& text) {
    if (reason) *reason = text;
}

}  // namespace

#ifdef _WIN32

FileRead ReadRegularFile(const QString& path, qint64 maxSize) {
    FileRead r;
    QFileInfo info(path);
    if (!info.exists()) {
        r.reason = QStringLiteral("No such file");
        return r;
    }
    if (!info.isFile()) {
        r.outcome = ReadOutcome::NotRegular;
        r.reason = QStringLiteral("Not a regular file");
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.outcome = ReadOutcome::OpenFailed;
        r.reason = file.errorString();
        return r;
    }
    r.size = file.size();
    if (r.size > maxSize) {
        r.outcome = ReadOutcome::TooLarge;
        r.reason = QStringLiteral("Larger than %1 bytes").arg(maxSize);
        return r;
    }
    r.bytes = file.read(r.size);
    r.outcome = r.bytes.size() == r.size ? ReadOutcome::Ok : ReadOutcome::ShortRead;
    if (r.outcome != ReadOutcome::Ok) r.reason = file.errorString();
    return r;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* reason) {
    QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        SetReason(reason, QStringLiteral("Not a regular file"));
        return false;
    }
    QSaveFile file(path);
    // The explicit flush makes a failure of the buffered write visible before the commit.
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
              file.flush() && file.commit();
    if (!ok) {
        SetReason(reason, file.errorString());
        file.cancelWriting();
    }
    return ok;
}

#else

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinkHops = 40;
// Attempts at a free temporary name before giving up.
constexpr int kMaxTempNameTries = 100;
// Permissions of a new file before the umask, as for any file a program creates.
constexpr mode_t kNewFileMode = 0666;

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString NotRegularText(mode_t mode) {
    return S_ISDIR(mode) ? QStringLiteral("It is a folder") : QStringLiteral("Not a regular file");
}

struct Target {
    QByteArray path;      // the file that will be replaced or created
    bool exists = false;  // a regular file is there now
    mode_t mode = kNewFileMode;
};

// Follows symbolic links to the file a save would replace, refusing whatever is not a regular
// file or a free name in an existing folder reached without a dangling link.
bool ResolveTarget(const QByteArray& path, Target& target, QString* reason) {
    QByteArray current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0) {
            if (errno != ENOENT) {
                SetReason(reason, ErrnoText(errno));
                return false;
            }
            if (hop > 0) {
                SetReason(reason, QStringLiteral("The symbolic link leads nowhere"));
                return false;
            }
            target.path = current;
            return true;
        }
        if (S_ISLNK(st.st_mode)) {
            QByteArray link(static_cast<qsizetype>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
            ssize_t n = ::readlink(current.constData(), link.data(), link.size());
            if (n < 0) {
                SetReason(reason, ErrnoText(errno));
                return false;
            }
            link.truncate(n);
            if (!link.startsWith('/')) {
                const qsizetype slash = current.lastIndexOf('/');
                link.prepend(slash >= 0 ? current.left(slash + 1) : QByteArray());
            }
            current = link;
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            SetReason(reason, NotRegularText(st.st_mode));
            return false;
        }
        target.path = current;
        target.exists = true;
        target.mode = st.st_mode & 07777;
        return true;
    }
    SetReason(reason, ErrnoText(ELOOP));
    return false;
}

// A new, empty file beside the target under a name nobody uses; -1 with errno set on failure.
int CreateTempBeside(const Target& target, QByteArray& tempPath) {
    const qsizetype slash = target.path.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.path.left(slash + 1) : QByteArray();
    const QByteArray name = target.path.mid(slash + 1);
    for (int i = 0; i < kMaxTempNameTries; ++i) {
        tempPath = folder + '.' + name + '.' +
                   QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                        target.mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

FileRead ReadRegularFile(const QString& path, qint64 maxSize) {
    FileRead r;
    if (path.isEmpty()) {
        r.reason = QStringLiteral("No file name");
        return r;
    }
    const QByteArray native = QFile::encodeName(path);
    // Opening a device can have effects of its own (a serial port raises its control lines), so
    // whatever is no regular file is refused before it is opened, and checked again after.
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        r.outcome = ReadOutcome::NotRegular;
        r.reason = NotRegularText(st.st_mode);
        return r;
    }
    int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        r.outcome = errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::OpenFailed;
        r.reason = ErrnoText(errno);
        return r;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    if (::fstat(fd, &st) != 0) {
        r.outcome = ReadOutcome::OpenFailed;
        r.reason = ErrnoText(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.outcome = ReadOutcome::NotRegular;
        r.reason = NotRegularText(st.st_mode);
        return r;
    }
    if (st.st_size > maxSize) {
        r.outcome = ReadOutcome::TooLarge;
        r.reason = QStringLiteral("Larger than %1 bytes").arg(maxSize);
        return r;
    }
    r.size = st.st_size;
    r.bytes.resize(static_cast<qsizetype>(r.size));
    qsizetype got = 0;
    while (got < r.bytes.size()) {
        ssize_t n = ::read(fd, r.bytes.data() + got, static_cast<size_t>(r.bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            r.reason = n < 0 ? ErrnoText(errno) : QStringLiteral("The file ended early");
            break;
        }
        got += n;
    }
    r.bytes.truncate(got);
    r.outcome = got == r.size ? ReadOutcome::Ok : ReadOutcome::ShortRead;
    return r;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* reason) {
    if (path.isEmpty()) {
        SetReason(reason, QStringLiteral("No file name"));
        return false;
    }
    Target target;
    if (!ResolveTarget(QFile::encodeName(path), target, reason)) return false;
    // A file its owner made read-only is not replaced behind its back, as writing into it would
    // not be allowed either.
    if (target.exists && ::access(target.path.constData(), W_OK) != 0) {
        SetReason(reason, ErrnoText(errno));
        return false;
    }

    QByteArray tempPath;
    int fd = CreateTempBeside(target, tempPath);
    if (fd < 0) {
        SetReason(reason, ErrnoText(errno));
        return false;
    }
    // Until the rename succeeds, the temporary file goes again on every way out.
    struct TempGuard {
        int fd;
        const QByteArray& path;
        bool committed = false;
        ~TempGuard() {
            if (fd >= 0) ::close(fd);
            if (!committed) ::unlink(path.constData());
        }
    } guard{fd, tempPath};

    // An existing file keeps its permissions; the creation mode went through the umask.
    bool ok = (!target.exists || ::fchmod(fd, target.mode) == 0) && WriteAll(fd, bytes) &&
              ::fsync(fd) == 0;
    if (ok) {
        // close() may report a write error that surfaced late; it closes the file either way.
        guard.fd = -1;
        ok = ::close(fd) == 0;
    }
    if (!ok || ::rename(tempPath.constData(), target.path.constData()) != 0) {
        SetReason(reason, ErrnoText(errno));
        return false;
    }
    guard.committed = true;
    return true;
}

#endif

}  // namespace storage
