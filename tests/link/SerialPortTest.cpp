#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "link/SerialPort.h"
#include "tests/support/SimSerialDevice.h"

namespace {

using devlink::SerialDevice;
using devlink::SerialPort;

// A device that plays a script of device reads: a byte, an empty read (100 ms pass) or a
// failure. Past the end of the script the line is silent.
struct Script {
    enum Kind { Byte, Empty, Fail };
    struct Step {
        Kind kind;
        uint8_t byte;
    };
    std::deque<Step> steps;
    int readCalls = 0;
    int emptyReads = 0;
    bool refuseBaud = false;
    std::vector<uint32_t> bauds;
};

class ScriptedDevice : public SerialDevice {
  public:
    ScriptedDevice(Script& script, platform::VirtualClock& clock) : s_(script), clock_(clock) {}
    bool Open(const std::string&) override { return true; }
    int ReadByte(uint8_t& byte) override {
        ++s_.readCalls;
        Script::Step step{Script::Empty, 0};
        if (!s_.steps.empty()) {
            step = s_.steps.front();
            s_.steps.pop_front();
        }
        if (step.kind == Script::Fail) return -1;
        if (step.kind == Script::Byte) {
            byte = step.byte;
            return 1;
        }
        ++s_.emptyReads;
        clock_.Advance(kReadTimeoutMs);
        return 0;
    }
    int32_t Write(const uint8_t*, int32_t count, uint32_t) override { return count; }
    bool SetBaud(uint32_t baud) override {
        s_.bauds.push_back(baud);
        return !s_.refuseBaud;
    }
    bool SetDtr(bool) override { return false; }  // like a pseudo-terminal
    bool SetRts(bool) override { return false; }
    bool Close() override { return true; }
    uint32_t LastError() const override { return 0; }

  private:
    Script& s_;
    platform::VirtualClock& clock_;
};

class SerialPortTest : public ::testing::Test {
  protected:
    platform::VirtualClock clock{5000};
    Script script;
    SerialPort port{clock, [this] { return std::make_unique<ScriptedDevice>(script, clock); },
                    [](const std::string& com) { return com; }};

    void Bytes(int n) {
        for (int i = 0; i < n; ++i) script.steps.push_back({Script::Byte, uint8_t(i + 1)});
    }
};

// Ports driven side by side (one worker each) keep their own line settings: a modem-line
// change on one re-applies that port's baud rate, never the rate another port set last.
TEST_F(SerialPortTest, EachPortKeepsItsOwnRecord) {
    Script other;
    SerialPort second{clock, [&] { return std::make_unique<ScriptedDevice>(other, clock); },
                      [](const std::string& com) { return com; }};
    ASSERT_EQ(port.Open("COM1:115200,N,8,1"), 0);
    ASSERT_EQ(second.Open("COM2:9600,N,8,1"), 0);
    port.SetDtr(0);
    second.SetBaud(19200);
    port.SetRts(0);
    EXPECT_EQ(port.PortDcb().BaudRate, 115200u);
    EXPECT_EQ(port.PortDcb().fDtrControl, devlink::DTR_CONTROL_DISABLE);
    EXPECT_EQ(second.PortDcb().fDtrControl, devlink::DTR_CONTROL_ENABLE);
    EXPECT_EQ(script.bauds, (std::vector<uint32_t>{115200, 115200, 115200}));
    EXPECT_EQ(other.bauds, (std::vector<uint32_t>{9600, 19200}));
}

TEST_F(SerialPortTest, ReadDeadlines) {
    ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 0);
    uint8_t buffer[128] = {};

    // A count below 1 never reaches the device.
    EXPECT_EQ(port.Read(buffer, 0, 500, 3000), -1);
    EXPECT_EQ(port.Read(buffer, -3, 500, 3000), -1);
    EXPECT_EQ(script.readCalls, 0);

    // 40 of 100 bytes, then silence: the total deadline, not the count; the bytes are kept.
    Bytes(40);
    EXPECT_EQ(port.Read(buffer, 100, 500, 3000), -4);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(buffer[i], i + 1);

    // 5/5 on a silent line: no byte at all after exactly one empty device read.
    script.emptyReads = 0;
    uint32_t start = clock.GetTickCount();
    EXPECT_EQ(port.Read(buffer, 100, 5, 5), -3);
    EXPECT_EQ(script.emptyReads, 1);
    EXPECT_EQ(clock.GetTickCount() - start, 100u);

    // 500/3000 on a silent line ends on the total deadline, some 500 to 600 ms later.
    start = clock.GetTickCount();
    EXPECT_EQ(port.Read(buffer, 16, 500, 3000), -4);
    uint32_t took = clock.GetTickCount() - start;
    EXPECT_GT(took, 500u);
    EXPECT_LE(took, 606u);

    // All bytes there: the count, however late the deadline check would have been.
    Bytes(16);
    EXPECT_EQ(port.Read(buffer, 16, 0, 0), 16);

    // A failing device read.
    script.steps.push_back({Script::Fail, 0});
    EXPECT_EQ(port.Read(buffer, 1, 500, 3000), -2);
}

// The deadlines at their edges: -3 only while nothing at all has come, and a deadline counts
// as passed only when the tick lies beyond it (an empty device read takes 100 ms, a pause 1 ms).
TEST_F(SerialPortTest, ReadDeadlineEdges) {
    ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 0);
    struct Case {
        const char* name;
        int bytes;  // arriving at once, then silence
        int32_t count, total, first;
        int32_t result;
        int emptyReads;
        uint32_t ms;
    } cases[] = {
        {"one byte, then both deadlines pass", 1, 100, 5, 5, -4, 1, 100},
        {"silent, total reached but not passed", 0, 1, 100, 0, -4, 2, 201},
        {"silent, first reached but not passed", 0, 1, 1000, 100, -3, 2, 201},
        {"silent, both at the same tick", 0, 1, 100, 100, -3, 2, 201},
        {"silent, no first-byte deadline", 0, 1, 1000, 0, -4, 10, 1009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.steps.clear();
        Bytes(c.bytes);
        const int readsBefore = script.readCalls;
        const uint32_t start = clock.GetTickCount();
        uint8_t buffer[128] = {};
        EXPECT_EQ(port.Read(buffer, c.count, c.total, c.first), c.result);
        EXPECT_EQ(script.readCalls - readsBefore, c.bytes + c.emptyReads);
        EXPECT_EQ(clock.GetTickCount() - start, c.ms);
    }
}

TEST_F(SerialPortTest, ReadNeverGivesNoFirstByteWhenTotalIsShorter) {
    ASSERT_EQ(port.Open("COM1:9600,N,8,1"), 0);
    uint8_t buffer[16];
    for (int round = 0; round < 3; ++round) EXPECT_EQ(port.Read(buffer, 16, 500, 3000), -4);
}

TEST_F(SerialPortTest, ReadSurvivesTheTickCounterWrapping) {
    platform::VirtualClock late(0xFFFFFF00u);
    SerialPort p{late, [&] { return std::make_unique<ScriptedDevice>(script, late); },
                 [](const std::string& com) { return com; }};
    ASSERT_EQ(p.Open("COM1:9600,N,8,1"), 0);
    uint8_t buffer[4];
    uint32_t start = late.GetTickCount();
    EXPECT_EQ(p.Read(buffer, 4, 500, 3000), -4);
    EXPECT_GT(late.GetTickCount() - start, 500u);
    // Extreme timeouts neither hang nor fire at once.
    EXPECT_EQ(p.Read(buffer, 4, INT32_MIN, INT32_MIN), -4);
}

TEST_F(SerialPortTest, ReadAndWriteOnAClosedPortFail) {
    uint8_t buffer[4] = {};
    EXPECT_EQ(port.Read(buffer, 4, 500, 3000), -2);
    EXPECT_EQ(port.Write(buffer, 4), -1);
    EXPECT_EQ(script.readCalls, 0);
}

TEST_F(SerialPortTest, OpenCodes) {
    struct Case {
        const char* config;
        int32_t result;
    } cases[] = {
        {"COM1:9600,N,8,1", 0},
        {"COM4:115200,N,8,1", 0},
        {"COM1:9600", 0},
        {"COM5:9600,N,8,1", -3},
        {"COM0:9600,N,8,1", -3},
        {"COM12:9600,N,8,1", -3},  // not COM1 cut short
        {"COM-1:9600,N,8,1", -3},
        {"", -3},
        {"COM1:0,N,8,1", -2},
        {"COM1:-5,N,8,1", -2},
        {"COM1:abc,N,8,1", -2},
        {"COM1:,N,8,1", -2},
        {"COM1:2147483647,N,8,1", -2},
        {"COM1:99999999999999999999,N,8,1", -2},
        {"COM1:9600,X,8,1", -2},
        {"COM1:9600,N,9,1", -2},
        {"COM1:9600,N,8,3", -2},
        {"COM1:9600,N,8,1,junk", -2},
        {"COM1:9600,E,8,1", -1},  // valid, but the device only speaks 8N1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(port.Open(c.config), c.result);
        EXPECT_EQ(port.IsOpen(), c.result == 0);
        EXPECT_EQ(port.Close(), 0);
    }
}

TEST_F(SerialPortTest, OpenFillsTheRecordAndModemLinesReapplyIt) {
    ASSERT_EQ(port.Open("COM2:19200,N,8,1"), 0);
    const devlink::Dcb& d = port.PortDcb();
    EXPECT_EQ(d.DCBlength, 28u);
    EXPECT_EQ(d.BaudRate, 19200u);
    EXPECT_EQ(d.fBinary, 1);
    EXPECT_EQ(d.fDtrControl, devlink::DTR_CONTROL_ENABLE);
    EXPECT_EQ(d.fRtsControl, devlink::RTS_CONTROL_ENABLE);
    EXPECT_EQ(d.fOutxCtsFlow + d.fOutxDsrFlow + d.fOutX + d.fInX, 0);
    EXPECT_EQ(d.XonLim, 512);
    EXPECT_EQ(d.XoffLim, 128);
    EXPECT_EQ(d.XonChar, 0x11);
    EXPECT_EQ(d.XoffChar, 0x13);
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_EQ(d.Parity, devlink::NOPARITY);
    EXPECT_EQ(d.StopBits, devlink::ONESTOPBIT);

    port.SetBaud(9600);
    port.SetDtr(0);
    EXPECT_EQ(d.fDtrControl, devlink::DTR_CONTROL_DISABLE);
    EXPECT_EQ(script.bauds.back(), 9600u);  // a line change keeps the rate
    port.SetRts(2);                         // anything but 1 de-asserts
    EXPECT_EQ(d.fRtsControl, devlink::RTS_CONTROL_DISABLE);
    port.SetRts(1);
    EXPECT_EQ(d.fRtsControl, devlink::RTS_CONTROL_ENABLE);
}

TEST_F(SerialPortTest, RefusedSettingsAndClose) {
    EXPECT_EQ(port.Close(), 0);  // never opened
    script.refuseBaud = true;
    EXPECT_EQ(port.Open("COM1:9600,N,8,1"), -1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Close(), 0);
}

TEST(SerialPortSimTest, HeldPortAndReleaseAfterFailedOpen) {
    platform::VirtualClock clock;
    adaptersim::SimLine line(clock);
    auto factory = [&] { return line.MakeDevice(); };
    auto names = [](const std::string& com) { return com; };
    SerialPort first(clock, factory, names);
    SerialPort second(clock, factory, names);

    ASSERT_EQ(first.Open("COM1:9600,N,8,1"), 0);
    EXPECT_EQ(second.Open("COM1:9600,N,8,1"), -3);
    EXPECT_EQ(first.Open("COM1:9600,N,8,1"), -3);  // already ours
    EXPECT_EQ(first.Close(), 0);
    EXPECT_FALSE(line.IsOpen());

    // A failed configuration does not keep the device.
    EXPECT_EQ(second.Open("COM1:0,N,8,1"), -2);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(first.Open("COM1:9600,N,8,1"), 0);
}

TEST(BuildDcbTest, AcceptsTheBuilderForms) {
    struct Case {
        const char* text;
        uint32_t baud;
        uint8_t parity, data, stop;
    } cases[] = {
        {"COM1:9600,N,8,1", 9600, devlink::NOPARITY, 8, devlink::ONESTOPBIT},
        {"COM3:50,e,7,2", 50, devlink::EVENPARITY, 7, devlink::TWOSTOPBITS},
        {"COM2:4000000,O,5,1.5", 4000000, devlink::ODDPARITY, 5, devlink::ONE5STOPBITS},
        {"COM1: 1200 , N , 8 , 1", 1200, devlink::NOPARITY, 8, devlink::ONESTOPBIT},
        {"19200", 19200, devlink::NOPARITY, 8, devlink::ONESTOPBIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        devlink::Dcb dcb;
        ASSERT_TRUE(devlink::BuildDcb(c.text, dcb));
        EXPECT_EQ(dcb.BaudRate, c.baud);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.ByteSize, c.data);
        EXPECT_EQ(dcb.StopBits, c.stop);
    }
    devlink::Dcb dcb;
    EXPECT_FALSE(devlink::BuildDcb("COM1:49,N,8,1", dcb));
    EXPECT_FALSE(devlink::BuildDcb("COM1:4000001,N,8,1", dcb));
    EXPECT_FALSE(devlink::BuildDcb("COM1:4294967296,N,8,1", dcb));
}

}  // namespace
