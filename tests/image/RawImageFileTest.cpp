#include "image/RawImageFile.h"


#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

using image::EepromImage;

namespace {

class ImageFileTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;

    QString Write(const QString& name, const std::vector<uint8_t>& bytes) {
        QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    static std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
        return v;
    }

    static EepromImage Filled(uint8_t value, uint32_t validLength) {
        EepromImage image;
        image.data.fill(value);
        image.validLength = validLength;
        image.loaded = 1;
        return image;
    }

    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(ImageFileTest, LoadBySize) {
    struct Case {
        size_t size;
        int32_t status;
        uint32_t validLength;  // expected afterwards (the image starts with 77)
        int32_t loaded;
        size_t replaced;  // leading bytes taken from the file
    };
    const Case cases[] = {
        {512, image::LoadOk, 512, 1, 512},   {100, image::LoadOk, 100, 1, 100},
        {0, image::LoadOk, 0, 1, 0},         {511, image::LoadOk, 511, 1, 511},
        {513, image::LoadTooLong, 77, 0, 0}, {600, image::LoadTooLong, 77, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto bytes = Pattern(c.size, 3);
        QString path = Write(QString("img%1.bin").arg(c.size), bytes);
        EepromImage image = Filled(0xEE, 77);
        EXPECT_EQ(image::LoadImageFile(path, image), c.status);
        EXPECT_EQ(image.validLength, c.validLength);
        EXPECT_EQ(image.loaded, c.loaded);
        for (size_t i = 0; i < EepromImage::kSize; ++i) {
            uint8_t want = i < c.replaced ? bytes[i] : 0xEE;
            ASSERT_EQ(image.data[i], want) << "byte " << i;
        }
    }
}

TEST_F(ImageFileTest, UnopenablePathsLeaveTheImageAlone) {
    std::vector<QString> paths = {QString(), dir.filePath("missing.bin"), dir.path()};
#ifndef _WIN32
    // A FIFO without a writer would block a plain open; it must be refused at once.
    QString fifo = dir.filePath("pipe.bin");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    paths.push_back(fifo);
#endif
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EepromImage image = Filled(0x5A, 300);
        EXPECT_EQ(image::LoadImageFile(path, image), image::LoadOpenFailed);
        EXPECT_EQ(image.loaded, 0);
        EXPECT_EQ(image.validLength, 300u);
        EXPECT_EQ(image.data[0], 0x5A);
        EXPECT_EQ(image.data[511], 0x5A);
    }
}

TEST_F(ImageFileTest, SaveWritesValidLengthBytesUnderTheGivenName) {
    for (uint32_t length : {512u, 100u, 0u}) {
        SCOPED_TRACE(length);
        EepromImage image = Filled(0, length);
        auto bytes = Pattern(512, 9);
        std::copy(bytes.begin(), bytes.end(), image.data.begin());
        QString path = dir.filePath(QString("saved%1").arg(length));  // no extension added
        QString reason;
        ASSERT_TRUE(image::SaveImageFile(path, image, &reason)) << reason.toStdString();
        QByteArray written = ReadAll(path);
        ASSERT_EQ(written.size(), static_cast<int>(length));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), length), written);
        EXPECT_FALSE(QFile::exists(path + ".bin"));
    }
}

TEST_F(ImageFileTest, SaveAndLoadRoundTrip) {
    EepromImage image = Filled(0, 512);
    for (int i = 0; i < 512; ++i) image.data[i] = static_cast<uint8_t>(255 - i);
    QString path = dir.filePath("round.bin");
    ASSERT_TRUE(image::SaveImageFile(path, image, nullptr));
    EepromImage back;
    EXPECT_EQ(image::LoadImageFile(path, back), image::LoadOk);
    EXPECT_EQ(back.data, image.data);
    EXPECT_EQ(back.validLength, 512u);
}

TEST_F(ImageFileTest, FailedSaveKeepsTheOldFileAndSaysWhy) {
    QString path = Write("keep.bin", Pattern(512, 1));
    EepromImage image = Filled(0xAB, 512);
    // The target exists as a directory's child that can't be created: a path under a file.
    QString reason;
    EXPECT_FALSE(image::SaveImageFile(path + "/inner.bin", image, &reason));
    EXPECT_FALSE(reason.isEmpty());
    // Saving over a directory fails too, and the directory survives.
    EXPECT_FALSE(image::SaveImageFile(dir.path(), image, &reason));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    EXPECT_EQ(ReadAll(path).size(), 512);
}

#ifndef _WIN32

// What a save did in a child process.
struct ChildSave {
    bool finished = false;  // false: it was still running after the time limit and was killed
    bool saved = false;
    QString reason;
};

// Runs SaveImageFile in a child process, so that a file-size limit applies to it alone and a save
// that blocks (a FIFO without a reader) fails the test instead of hanging it.
ChildSave SaveInChild(const QString& path, const EepromImage& image,
                      rlim_t sizeLimit = RLIM_INFINITY, int limitMs = 5000) {
    ChildSave result;
    int fds[2];
    if (::pipe(fds) != 0) return result;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (sizeLimit != RLIM_INFINITY) {
            struct rlimit limit {
                sizeLimit, sizeLimit
            };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Without this the kernel ends the process instead of failing the write.
        ::signal(SIGXFSZ, SIG_IGN);
        QString reason;
        const bool ok = image::SaveImageFile(path, image, &reason);
        const QByteArray out = QByteArray(ok ? "1" : "0") + reason.toUtf8();
        if (::write(fds[1], out.constData(), static_cast<size_t>(out.size())) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray out;
    struct pollfd p {
        fds[0], POLLIN, 0
    };
    char buffer[512];
    while (::poll(&p, 1, limitMs) > 0) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            result.finished = true;
            break;
        }
        out.append(buffer, n);
    }
    ::close(fds[0]);
    if (!result.finished) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.finished = result.finished && !out.isEmpty();
    result.saved = out.startsWith('1');
    result.reason = QString::fromUtf8(out.mid(1));
    return result;
}

// The folder's names in order, as one text that reads well in a failure.
std::string FolderEntries(const QString& path) {
    return QDir(path)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name)
        .join(' ')
        .toStdString();
}

// A save that runs out of room (here the file-size limit, as a full disk would) reports the
// reason, keeps the old file byte for byte and leaves no partial file behind.
TEST_F(ImageFileTest, SaveThatRunsOutOfRoomKeepsTheOldFileAndSaysWhy) {
    const QString fileTooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (bool oldFileThere : {true, false}) {
        SCOPED_TRACE(oldFileThere);
        QTemporaryDir folder;
        const QString path = folder.filePath("image.bin");
        const auto old = Pattern(512, 1);
        if (oldFileThere) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char*>(old.data()), 512);
        }
        const std::string before = FolderEntries(folder.path());
        ChildSave save = SaveInChild(path, Filled(0xAB, 512), /*sizeLimit=*/100);
        ASSERT_TRUE(save.finished);
        EXPECT_FALSE(save.saved);
        EXPECT_EQ(save.reason.toStdString(), fileTooLarge.toStdString());
        EXPECT_EQ(FolderEntries(folder.path()), before);
        if (oldFileThere) {
            EXPECT_EQ(ReadAll(path), QByteArray(reinterpret_cast<const char*>(old.data()), 512));
        }
    }
}

// Whatever is not a regular file, or a link that leads nowhere, is refused and stays as it was.
TEST_F(ImageFileTest, SaveRefusesTargetsThatAreNoRegularFile) {
    struct Target {
        const char* name;
        std::function<bool(const QByteArray&)> make;
    };
    int socketFd = -1;
    const Target targets[] = {
        {"fifo", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; }},
        {"device",
         [](const QByteArray& p) {
             // The same device as /dev/null; creating one needs the right to, so it may be skipped.
             return ::mknod(p.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         }},
        {"socket",
         [&socketFd](const QByteArray& p) {
             struct sockaddr_un address {};
             address.sun_family = AF_UNIX;
             if (static_cast<size_t>(p.size()) >= sizeof address.sun_path) return false;
             std::memcpy(address.sun_path, p.constData(), static_cast<size_t>(p.size()));
             socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             return ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         }},
        {"dangling link",
         [](const QByteArray& p) { return ::symlink("no-such-file.bin", p.constData()) == 0; }},
        {"link to a FIFO",
         [](const QByteArray& p) {
             return ::mkfifo((p + ".fifo").constData(), 0600) == 0 &&
                    ::symlink((p + ".fifo").constData(), p.constData()) == 0;
         }},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("target");
        const QByteArray native = QFile::encodeName(path);
        if (!t.make(native)) {
            std::printf("[   NOTE   ] no %s could be made here; case skipped\n", t.name);
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(native.constData(), &before), 0);
        const std::string entries = FolderEntries(folder.path());
        ChildSave save = SaveInChild(path, Filled(0xAB, 512));
        EXPECT_TRUE(save.finished);
        EXPECT_FALSE(save.saved);
        EXPECT_FALSE(save.reason.isEmpty());
        struct stat after {};
        ASSERT_EQ(::lstat(native.constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(FolderEntries(folder.path()), entries);
    }
    if (socketFd >= 0) ::close(socketFd);
}

// A link to a regular file still works: the file it names gets the bytes, the link stays, and an
// existing file keeps its permissions.
TEST_F(ImageFileTest, SaveThroughALinkReplacesTheFileItNames) {
    const QString real = Write("real.bin", Pattern(512, 1));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = dir.filePath("link.bin");
    ASSERT_EQ(::symlink("real.bin", QFile::encodeName(link).constData()), 0);
    QString reason;
    ASSERT_TRUE(image::SaveImageFile(link, Filled(0x3C, 200), &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(real), QByteArray(200, '\x3C'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(dir.path()), "link.bin real.bin");
}

#endif


}  // namespace
