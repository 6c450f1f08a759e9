#include <gtest/gtest.h>

#include "tools/adapter-sim/AdapterModel.h"

namespace {

using adaptersim::AdapterModel;
using adaptersim::Faults;
using adaptersim::Timing;

// Takes everything the model has due by nowUs.
std::vector<uint8_t> Drain(AdapterModel& m, uint64_t nowUs) {
    std::vector<uint8_t> out;
    uint8_t b = 0;
    while (m.Take(nowUs, b)) out.push_back(b);
    return out;
}

void Send(AdapterModel& m, std::initializer_list<uint8_t> bytes, uint64_t nowUs) {
    for (uint8_t b : bytes) m.HostByte(b, nowUs);
}

TEST(AdapterModelTest, ReadyByteWaitsForTheHostAndTheGap) {
    AdapterModel m({}, Timing{200'000, 800'000});
    EXPECT_EQ(Drain(m, 199'999), std::vector<uint8_t>{});
    EXPECT_EQ(Drain(m, 200'000), std::vector<uint8_t>{AdapterModel::kReadyByte});
    // Not another one while the host holds it ...
    m.HostPending(1, 200'000);
    EXPECT_TRUE(Drain(m, 5'000'000).empty());
    // ... and only a gap after it took it.
    m.HostPending(0, 5'000'000);
    EXPECT_TRUE(Drain(m, 5'100'000).empty());
    EXPECT_EQ(Drain(m, 5'200'000).size(), 1u);
}

TEST(AdapterModelTest, CommandsResyncAfterNoiseAndGoQuietWhileBusy) {
    AdapterModel m;
    m.HostPending(1, 0);  // a ready byte is waiting at the host
    Send(m, {0x00, 0xFF, 0x13, 0xFF, 0xAA, 0x85}, 10);
    EXPECT_EQ(Drain(m, 10), std::vector<uint8_t>{0xA5});
    Send(m, {'*', 'C'}, 20);
    EXPECT_EQ(Drain(m, 20), (std::vector<uint8_t>{0x8E, 0x0F}));
    // While a command is under way no ready byte comes, even with the host drained.
    m.HostPending(0, 30);
    EXPECT_TRUE(Drain(m, 500'000).empty());
}

TEST(AdapterModelTest, ResetByDtrDropsWhatWasUnderWay) {
    AdapterModel m;
    m.HostPending(1, 0);
    Send(m, {'*', 'R'}, 0);
    uint8_t b = 0;
    ASSERT_TRUE(m.Take(0, b));
    m.SetDtr(false, 10);
    m.SetDtr(true, 20);
    EXPECT_TRUE(Drain(m, 30).empty());
    // A write broken off by the reset does not take the next command as data.
    Send(m, {'*', 'W', 1, 2}, 40);
    m.SetDtr(false, 50);
    m.SetDtr(true, 60);
    Send(m, {0xFF, 0xAA, 0x85}, 70);
    EXPECT_EQ(Drain(m, 70), std::vector<uint8_t>{0xA5});
    EXPECT_EQ(m.Eeprom()[2], 0xFF);
}

TEST(AdapterModelTest, AQuietHostEndsABrokenWrite) {
    AdapterModel m({}, Timing{200'000, 800'000});
    m.HostPending(1, 0);
    Send(m, {'*', 'W', 0x10, 0x11}, 0);
    EXPECT_EQ(Drain(m, 0), (std::vector<uint8_t>{0x10, 0x11}));
    // The program gave up; the next session's handshake is a command again.
    Send(m, {0xFF, 0xAA, 0x85}, 900'000);
    EXPECT_EQ(Drain(m, 900'000), std::vector<uint8_t>{0xA5});
    EXPECT_EQ(m.Eeprom()[2], 0xFF);
}

TEST(AdapterModelTest, WriteTimeDelaysTheEcho) {
    Faults f;
    f.writeTimeUs = 3'000;
    AdapterModel m(f);
    m.HostPending(1, 0);
    Send(m, {'*', 'W', 0x42}, 100);
    EXPECT_TRUE(Drain(m, 3'099).empty());
    EXPECT_EQ(Drain(m, 3'100), std::vector<uint8_t>{0x42});
    EXPECT_TRUE(m.Changed());
}

}  // namespace

namespace {

TEST(AdapterModelTest, ATargetTakenAwayAnswersNothingUntilItIsBack) {
    AdapterModel m({}, Timing{200'000, 800'000});
    m.HostPending(1, 0);
    Send(m, {'*', 'R'}, 0);
    m.SetTargetPresent(false, 10);
    // What was under way is gone with it, and nothing answers: no ready byte, no reply.
    EXPECT_TRUE(Drain(m, 10).empty());
    m.HostPending(0, 20);
    Send(m, {0xFF, 0xAA, 0x85}, 30);
    EXPECT_TRUE(Drain(m, 5'000'000).empty());
    // Back: a ready byte a gap later, then the handshake as usual; the EEPROM kept its bytes.
    m.Eeprom()[0] = 0x42;
    m.SetTargetPresent(true, 6'000'000);
    EXPECT_TRUE(Drain(m, 6'199'999).empty());
    EXPECT_EQ(Drain(m, 6'200'000), std::vector<uint8_t>{AdapterModel::kReadyByte});
    m.HostPending(0, 6'200'001);
    Send(m, {0xFF, 0xAA, 0x85}, 6'200'010);
    EXPECT_EQ(Drain(m, 6'200'010), std::vector<uint8_t>{0xA5});
    EXPECT_EQ(m.Eeprom()[0], 0x42);
}

}  // namespace
