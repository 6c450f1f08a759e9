/*
 * Checks how port names map to device paths: the built-in defaults for COM1 to COM4 off Windows,
 * an override from the profile, writing the map back, and an empty result for any other name.
 */
#include <gtest/gtest.h>

#include "link/PortMap.h"
#include "storage/Profile.h"

namespace {

using namespace devlink;

TEST(PortMapTest, NamesLeadToDevices) {
#ifndef Q_OS_WIN
    EXPECT_EQ(PortMap::DeviceFor("COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(PortMap::DeviceFor("COM2"), "/dev/ttyUSB1");
    EXPECT_EQ(PortMap::DeviceFor("COM3"), "/dev/ttyACM0");
    EXPECT_EQ(PortMap::DeviceFor("COM4"), "/dev/ttyS0");
    // A PORTS entry in the profile replaces the default, and DeviceForNumber(3) gives the same
    // path as COM3.
    storage::Profile::WriteString("PORTS", "COM3", "/dev/pts/9");
    EXPECT_EQ(PortMap::DeviceFor("COM3"), "/dev/pts/9");
    EXPECT_EQ(PortMap::DeviceForNumber(3), "/dev/pts/9");

    PortMap::WriteBack();
    EXPECT_EQ(storage::Profile::GetString("PORTS", "COM1", ""), "/dev/ttyUSB0");
    EXPECT_EQ(storage::Profile::GetString("PORTS", "COM3", ""), "/dev/pts/9");
#endif
    for (const char* bad : {"COM0", "COM5", "COM12", "com1", "", "COM1:9600,N,8,1"}) {
        EXPECT_TRUE(PortMap::DeviceFor(bad).isEmpty()) << bad;
    }
}

}  // namespace
