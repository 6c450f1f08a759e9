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

FileRead ReadRegularFileNative(const QByteArray& path, qint64 maxSize) {
    return ReadRegularFile(QFile::decodeName(path), maxSize);
}

bool WriteFileAtomicallyNative(const QByteArray& path, const QByteArray& bytes, QString* reason) {
    return WriteFileAtomically(QFile::decodeName(path), bytes, reason);
}

bool CanWriteAtomically(const QByteArray& path, QString* reason) {
    const QFileInfo info(QFile::decodeName(path));
    if (info.exists() && !info.isFile()) {
        SetReason(reason, QStringLiteral("Not a regular file"));
        return false;
    }
    return true;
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
    uid_t owner = 0;  // of the existing file
    gid_t group = 0;
};

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The kernel's rule for links it follows (protected_symlinks): in a world-writable folder with
// the sticky bit, a link is followed only when its owner is the caller or the folder's owner.
bool MayFollowLink(const QByteArray& link, const struct stat& linkStat, QString* reason) {
    struct stat folder {};
    if (::stat(FolderOf(link).constData(), &folder) != 0) {
        SetReason(reason, ErrnoText(errno));
        return false;
    }
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    if (!shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == folder.st_uid) return true;
    SetReason(reason, QStringLiteral("The symbolic link belongs to another user in a shared "
                                     "folder; it is not followed"));
    return false;
}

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
            if (!MayFollowLink(current, st, reason)) return false;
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
        target.owner = st.st_uid;
        target.group = st.st_gid;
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

// An existing file keeps its owner and group where this process may set them (root may; anyone
// may keep a group they belong to); where it may not, the file becomes the caller's, as any new
// file would.
void KeepOwner(int fd, const Target& target) {
    if (!target.exists) return;
    if (::fchown(fd, target.owner, target.group) == 0) return;
    // Keeping the group alone is the best left; a refusal changes nothing the save relies on.
    if (::fchown(fd, static_cast<uid_t>(-1), target.group) != 0) return;
}

// Makes the rename itself durable: the new name lives in the folder's own data.
void SyncFolder(const QByteArray& path) {
    const int fd = ::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Resolves the target of a save and checks that it may be replaced.
bool PrepareTarget(const QByteArray& path, Target& target, QString* reason) {
    if (path.isEmpty()) {
        SetReason(reason, QStringLiteral("No file name"));
        return false;
    }
    if (!ResolveTarget(path, target, reason)) return false;
    // A file its owner made read-only is not replaced behind its back, as writing into it would
    // not be allowed either.
    if (target.exists && ::access(target.path.constData(), W_OK) != 0) {
        SetReason(reason, ErrnoText(errno));
        return false;
    }
    return true;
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

FileRead ReadRegularFileNative(const QByteArray& native, qint64 maxSize) {
    FileRead r;
    if (native.isEmpty()) {
        r.reason = QStringLiteral("No file name");
        return r;
    }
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
    return WriteFileAtomicallyNative(QFile::encodeName(path), bytes, reason);
}

FileRead ReadRegularFile(const QString& path, qint64 maxSize) {
    return ReadRegularFileNative(QFile::encodeName(path), maxSize);
}

bool CanWriteAtomically(const QByteArray& path, QString* reason) {
    Target target;
    if (!PrepareTarget(path, target, reason)) return false;
    QByteArray tempPath;
    const int fd = CreateTempBeside(target, tempPath);
    if (fd < 0) {
        SetReason(reason, ErrnoText(errno));
        return false;
    }
    ::close(fd);
    ::unlink(tempPath.constData());
    return true;
}

bool WriteFileAtomicallyNative(const QByteArray& path, const QByteArray& bytes, QString* reason) {
    Target target;
    if (!PrepareTarget(path, target, reason)) return false;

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
    KeepOwner(fd, target);
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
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
    SyncFolder(target.path);
    return true;
}

#endif

}  // namespace storage
