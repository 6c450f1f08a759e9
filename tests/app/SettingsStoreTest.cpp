#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <functional>
#include <thread>

#include "link/PortMap.h"
#include "storage/Profile.h"
#include "res/ResourceIds.h"
#include "tests/app/AppHarness.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

using apptest::RunProgram;
using apptest::Text;

namespace {

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { apptest::ClearStore(); }
    void TearDown() override { apptest::ClearStore(); }
    apptest::MessageBoxRecorder boxes;
};

// Hand-edited values with commas, in both sections, are used and written back exactly.
TEST_F(SettingsStoreTest, CommaValuesAreKeptExactly) {
    QTemporaryDir dir;
    const QString image = dir.filePath("a,b.bin");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(512, '\x5A'));
    }
    const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R,if00";
    apptest::WriteStoreText(("[PORTS]\n"
                             "COM1=" +
                             byId +
                             "\n"
                             "\n"
                             "[SETTINGS]\n"
                             "BAUDRATE=9600, 8\n"
                             "COMNR=1\n"
                             "FILENAME=" +
                             image +
                             "\n"
                             "BLOCKDELAY=20\n")
                                .toUtf8());
    for (int run = 0; run < 2; ++run) {  // the second run reads what the first one wrote
        SCOPED_TRACE(run);
        app::ProgrammerApp program;
        RunProgram(program, [&](app::MainDialog& d) {
            EXPECT_EQ(Text(d, res::IDC_BAUD), "9600, 8");
            EXPECT_EQ(Text(d, res::IDC_PATH), image);
            EXPECT_EQ(Text(d, res::IDC_LEN), "512 ");
            EXPECT_EQ(devlink::PortMap::DeviceFor("COM1"), byId);
            EXPECT_TRUE(d.Item(res::IDC_COM1)->toolTip().contains(byId));
            d.SendSysCommand(platform::SC_CLOSE);
        });
        const storage::IniFile stored = apptest::ReadStore();
        EXPECT_EQ(stored.Value("SETTINGS", "BAUDRATE"), "9600, 8");
        EXPECT_EQ(stored.Value("SETTINGS", "FILENAME"), image);
        EXPECT_EQ(stored.Value("SETTINGS", "BLOCKDELAY"), "20");
        EXPECT_EQ(stored.Value("PORTS", "COM1"), byId);
    }
}

#ifndef _WIN32

// Says what a piece of code wrote on standard error.
QString CaptureStderr(const std::function<void()>& run) {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(capture), STDERR_FILENO);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::rewind(capture);
    QByteArray text;
    char buffer[1024];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, capture)) text.append(buffer, n);
    std::fclose(capture);
    return QString::fromLocal8Bit(text);
}

// A file of the given length that takes no room on disk.
bool Sparse(const QString& path, qint64 size) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

// A settings file that is not a regular file of reasonable size is never read: the program
// starts at once with the defaults, says why on standard error, and leaves that file alone.
TEST_F(SettingsStoreTest, HostileSettingsFilesGiveDefaultsAndAreLeftAlone) {
    const QString path = storage::Profile::FilePath();
    const QByteArray native = QFile::encodeName(path);
    struct Case {
        const char* name;
        std::function<bool()> make;
    };
    const Case cases[] = {
        // Each starts from a missing file.
        {"FIFO", [&] { return ::mkfifo(native.constData(), 0600) == 0; }},
        {"a folder", [&] { return ::mkdir(native.constData(), 0700) == 0; }},
        {"just over the size limit",
         [&] { return Sparse(path, storage::Profile::kMaxFileSize + 1); }},
        {"10 GiB (sparse)", [&] { return Sparse(path, qint64(10) << 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::ClearStore();
        apptest::WriteStoreText("");  // the file's folder
        QFile::remove(path);
        if (!c.make()) {
            std::printf("[   NOTE   ] no settings file that is %s could be made; skipped\n",
                        c.name);
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::stat(native.constData(), &before), 0);

        // Should the start-up open the FIFO and wait for a writer, this one comes after a while,
        // so that the fault shows as a slow start instead of a hung test.
        std::atomic<bool> done{false};
        std::thread unblock([&] {
            for (int i = 0; i < 30 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });

        qint64 startupMs = -1;
        QElapsedTimer clock;
        const QString said = CaptureStderr([&] {
            clock.start();
            app::ProgrammerApp program;
            RunProgram(program, [&](app::MainDialog& d) {
                startupMs = clock.elapsed();
                EXPECT_TRUE(d.IsDlgButtonChecked(res::IDC_COM1));
                EXPECT_EQ(Text(d, res::IDC_BAUD), "9600");
                EXPECT_EQ(Text(d, res::IDC_PATH), "");
                EXPECT_EQ(Text(d, res::IDC_DELAY), "0");
                QTest::mouseClick(d.Item(res::IDC_COM3), Qt::LeftButton);  // a change to save
                d.SendSysCommand(platform::SC_CLOSE);
            });
        });
        done = true;
        unblock.join();

        EXPECT_GE(startupMs, 0);
        EXPECT_LT(startupMs, 1000);
        EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(path)) << said.toStdString();
        struct stat after {};
        ASSERT_EQ(::stat(native.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

#endif

}  // namespace
