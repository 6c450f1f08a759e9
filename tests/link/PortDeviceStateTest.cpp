// The device state behind a port button's tooltip, against real files, folders and a pty.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "link/PortDeviceState.h"
#include "tests/support/AdapterSimProcess.h"

namespace {

using devlink::PortDeviceState;
using devlink::ProbePortDevice;

constexpr uid_t kNobody = 65534;

// Probes the way an ordinary user would: root may open anything, so as root the probe runs in a
// child process that has dropped to "nobody".
PortDeviceState ProbeAsOrdinaryUser(const QString& path) {
    if (geteuid() != 0) return ProbePortDevice(path);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        const PortDeviceState state = ProbePortDevice(path);
        const std::string reply = std::to_string(state.access) + ":" + state.group.toStdString();
        if (write(fds[1], reply.data(), reply.size()) < 0) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    std::string reply;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe child failed";
    PortDeviceState state;
    const size_t colon = reply.find(':');
    if (colon == std::string::npos) return state;
    state.access = static_cast<PortDeviceState::Access>(std::stoi(reply.substr(0, colon)));
    state.group = QString::fromStdString(reply.substr(colon + 1));
    return state;
}

QString MakeFile(const QTemporaryDir& dir, const char* name, mode_t mode) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(chmod(path.toLocal8Bit().constData(), mode), 0);
    return path;
}

class PortDeviceStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The probing user must be able to walk into the folder for the files' modes to count.
        chmod(dir.path().toLocal8Bit().constData(), 0755);
    }
    QTemporaryDir dir;
};

TEST_F(PortDeviceStateTest, MissingPathsAreMissing) {
    for (const QString& path : {QString(), dir.filePath("ttyUSB7"), dir.filePath("no/such/tty"),
                                QStringLiteral("/dev/zelkor-no-such-device")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(ProbePortDevice(path).access, PortDeviceState::Missing);
    }
}

TEST_F(PortDeviceStateTest, AFileThisUserMayNotOpenIsPresentButNotAccessible) {
    const QString locked = MakeFile(dir, "locked", 0000);
    PortDeviceState state = ProbeAsOrdinaryUser(locked);
    EXPECT_EQ(state.access, PortDeviceState::NoAccess);
    // No group may use it either, so group membership is no fix.
    EXPECT_TRUE(state.group.isEmpty());

    // A folder on the way that the user may not enter: the device cannot be called missing.
    QDir(dir.path()).mkdir("closed");
    const QString hidden = MakeFile(dir, "closed/tty", 0666);
    chmod(dir.filePath("closed").toLocal8Bit().constData(), 0700);
    if (geteuid() == 0) {
        EXPECT_EQ(ProbeAsOrdinaryUser(hidden).access, PortDeviceState::NoAccess);
    }
}

TEST_F(PortDeviceStateTest, ADeviceOfTheDialoutGroupNamesTheGroup) {
    const struct group* dialout = getgrnam("dialout");
    if (geteuid() != 0 || !dialout)
        GTEST_SKIP() << "needs root to hand a file to the dialout group";
    const QString tty = MakeFile(dir, "ttyUSB0", 0660);
    ASSERT_EQ(chown(tty.toLocal8Bit().constData(), 0, dialout->gr_gid), 0);
    PortDeviceState state = ProbeAsOrdinaryUser(tty);
    EXPECT_EQ(state.access, PortDeviceState::NoAccess);
    EXPECT_EQ(state.group, "dialout");
    // Its members (and root) may open it.
    EXPECT_EQ(ProbePortDevice(tty).access, PortDeviceState::Present);
}

TEST_F(PortDeviceStateTest, TheSimulatedAdaptersPtyIsPresent) {
    testsupport::AdapterSimProcess sim;
    ASSERT_TRUE(sim.Start({"--eeprom", dir.filePath("eeprom.bin").toStdString()}));
    const QString pty = QString::fromStdString(sim.PtyPath());
    EXPECT_EQ(ProbePortDevice(pty).access, PortDeviceState::Present);
}

}  // namespace
