/*
 * Checks that SerialLowLatency reads a port's serial flags, sets only the low-latency bit and
 * later writes the old flags back, all through a fake device control function that stands in for
 * the driver. A second test checks that QtSerialDevice does this on its own handle when it opens
 * and closes a pty. Built only on Linux.
 */
#include "link/SerialLowLatency.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "link/QtSerialDevice.h"

namespace {

// A serial driver as the device control call sees it: records each request with its flags.
struct FakeDriver {
    // When false, the get request fails, and Enter then sends no set request, as the
    // pseudo-terminal case expects.
    bool knowsSerial = true;  // false: a pseudo-terminal, which has no serial flags
    bool refusesSet = false;  // e.g. no permission
    int flags = ASYNC_SKIP_TEST;
    int baudBase = 1500000;  // must come back unchanged
    std::vector<std::string> calls;

    // Each get or set request appends a line such as "set fd 7 low" to calls, so a test can
    // compare the whole sequence at once.
    devlink::SerialLowLatency::Control Control() {
        return [this](int fd, unsigned long request, void* argument) -> int {
            auto* serial = static_cast<serial_struct*>(argument);
            const std::string on = " fd " + std::to_string(fd);
            if (request == TIOCGSERIAL) {
                calls.push_back("get" + on + (knowsSerial ? "" : " refused"));
                if (!knowsSerial) return -1;
                serial->flags = flags;
                serial->baud_base = baudBase;
                return 0;
            }
            if (request == TIOCSSERIAL) {
                const bool low = serial->flags & ASYNC_LOW_LATENCY;
                calls.push_back("set" + on + (low ? " low" : " normal") +
                                (refusesSet ? " refused" : ""));
                if (refusesSet) return -1;
                // A changed baud base or other flag is logged as an extra call, so it shows up as
                // a mismatch in the expected list.
                if (serial->baud_base != baudBase) calls.push_back("baud base changed");
                if ((serial->flags & ~ASYNC_LOW_LATENCY) != (flags & ~ASYNC_LOW_LATENCY))
                    calls.push_back("other flags changed");
                flags = serial->flags;
                return 0;
            }
            calls.push_back("other request");
            return -1;
        };
    }
};

TEST(SerialLowLatencyTest, AsksWhileOpenAndPutsTheOldModeBack) {
    struct Case {
        const char* name;
        bool knowsSerial, refusesSet, alreadyLow;
        std::vector<std::string> enter, leave;
    } cases[] = {
        {"serial port",
         true,
         false,
         false,
         {"get fd 7", "set fd 7 low"},
         {"get fd 7", "set fd 7 normal"}},
        {"pseudo-terminal", false, false, false, {"get fd 7 refused"}, {}},
        {"request refused", true, true, false, {"get fd 7", "set fd 7 low refused"}, {}},
        {"already low latency", true, false, true, {"get fd 7"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDriver driver;
        driver.knowsSerial = c.knowsSerial;
        driver.refusesSet = c.refusesSet;
        // With the bit already set, Enter only reads the flags and Leave sends nothing.
        if (c.alreadyLow) driver.flags |= ASYNC_LOW_LATENCY;
        const int oldFlags = driver.flags;
        devlink::SerialLowLatency mode(driver.Control());
        mode.Enter(7);
        EXPECT_EQ(driver.calls, c.enter);
        driver.calls.clear();
        mode.Leave();
        // Each expected leave list holds one get and set pair at most, so a second restore would
        // show up as extra calls.
        mode.Leave();  // once only
        EXPECT_EQ(driver.calls, c.leave);
        EXPECT_EQ(driver.flags, oldFlags);
    }
}

// The real port asks when it opens and puts the mode back when it closes, on its own handle.
TEST(SerialLowLatencyTest, TheSerialDeviceAsksOnOpenAndRestoresOnClose) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);

    FakeDriver driver;
    int openFd = -1;
    auto control = driver.Control();
    devlink::QtSerialDevice device([&](int fd, unsigned long request, void* argument) {
        // The first handle seen is the one the device opened, and the expected strings are built
        // from it.
        if (openFd < 0) openFd = fd;
        return control(fd, request, argument);
    });
    ASSERT_TRUE(device.Open(slave));
    ASSERT_GE(openFd, 0);
    const std::string on = " fd " + std::to_string(openFd);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"get" + on, "set" + on + " low"}));
    driver.calls.clear();
    EXPECT_TRUE(device.Close());
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"get" + on, "set" + on + " normal"}));
    close(master);
}

}  // namespace
#endif
