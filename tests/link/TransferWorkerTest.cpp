#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "link/SerialPort.h"
#include "link/TransferWorker.h"
#include "tests/support/WorkerHarness.h"
#include "tools/adapter-sim/SimSerialDevice.h"

namespace {

using adaptersim::Faults;
using adaptersim::Reply;
using devlink::ResultEnded;
using devlink::ResultFailed;
using devlink::ResultNoSync;
using devlink::ResultPortOpenFailed;
using Bytes = std::vector<uint8_t>;

const std::string kWaiting = "status 1020 Waiting for Connect ...";
const std::string kConnect = "status 1020 Connect";

// One transfer against the simulated adapter in virtual time, with a recording stand-in for
// the dialog.
struct Bench {
    explicit Bench(Faults faults = {}, adaptersim::Timing timing = {})
        : line(clock, faults, timing) {
        for (size_t i = 0; i < 512; ++i) line.Model().Eeprom()[i] = uint8_t(i * 7 + 3);
        settings.portNumber = "1";
        settings.baudRate = "19200";
        image.data.fill(0xEE);
        image.validLength = 7;
    }

    int32_t Run(char operation) {
        settings.operation = operation;
        flags.workerRunning = 1;  // as the dialog does before starting the thread
        recorder.Start(mailbox);
        int32_t result =
            devlink::TransferWorker({settings, image, port, mailbox, flags, clock, &recorder});
        recorder.Stop();
        return result;
    }

    std::vector<std::string> Log() const { return recorder.Log(); }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const auto& e : recorder.Log())
            if (e.rfind("box ", 0) == 0) boxes.push_back(e);
        return boxes;
    }
    bool Logged(const std::string& entry) const {
        auto log = recorder.Log();
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    std::string LastPos() const {
        auto log = recorder.Log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->rfind("pos ", 0) == 0) return *it;
        return {};
    }
    // The host's bytes on the wire, and the rates they went out at.
    Bytes Wire() const {
        Bytes out;
        for (const auto& s : line.Wire()) out.push_back(s.byte);
        return out;
    }
    std::vector<uint32_t> WireBauds() const {
        std::vector<uint32_t> out;
        for (const auto& s : line.Wire()) out.push_back(s.baud);
        return out;
    }

    platform::VirtualClock clock{1000};
    adaptersim::SimLine line;
    devlink::SerialPort port{clock, [this] { return line.MakeDevice(); },
                             [](const std::string& com) { return com; }};
    devlink::WorkerMailbox mailbox;
    devlink::WorkerFlags flags;
    devlink::ProgramSettings settings;
    devlink::EepromImage image;
    testsupport::MailboxRecorder recorder;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes kWpo = {0xFF, 0xAA, 0x91, 0x08, 0xF7, 0x00, 0xFF};
const Bytes kHello = {0xFF, 0xAA, 0x85};
const Bytes kConfirm = {0x2A, 0x43};
const Bytes kRead = {0x2A, 0x52};
const Bytes kWrite = {0x2A, 0x57};

TEST(TransferWorkerTest, ReadPutsTheExactBytesOnTheWireAndFillsTheImage) {
    for (uint8_t wpo : {0, 1}) {
        SCOPED_TRACE(wpo ? "with WPO" : "without WPO");
        Bench b;
        b.settings.wpo = wpo;
        EXPECT_EQ(b.Run('R'), ResultEnded);

        Bytes handshake = wpo ? Concat({kWpo, kHello}) : kHello;
        EXPECT_EQ(b.Wire(), Concat({handshake, kConfirm, kRead}));
        std::vector<uint32_t> bauds(handshake.size(), 9600);
        bauds.insert(bauds.end(), 4, 19200);
        EXPECT_EQ(b.WireBauds(), bauds);
        // Open at the user's rate, reset at 9600 with DTR low, RTS off after the sync loop.
        EXPECT_EQ(b.line.LineLog(), (std::vector<std::string>{"baud 19200", "baud 9600", "dtr 0",
                                                              "dtr 1", "rts 0", "baud 19200"}));

        EXPECT_TRUE(
            std::equal(b.image.data.begin(), b.image.data.end(), b.line.Model().Eeprom().begin()));
        EXPECT_EQ(b.image.validLength, 512u);
        auto log = b.Log();
        ASSERT_GE(log.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5),
                  (std::vector<std::string>{kWaiting, "range 0 31", "step 1", "pos 0", "pos 0"}));
        EXPECT_EQ(log.back(), "box EE READ|EEPROM read OK|0");
        EXPECT_EQ(b.LastPos(), "pos 31");
        EXPECT_EQ(b.flags.workerRunning.load(), 0u);
        EXPECT_EQ(b.flags.cancelRequested.load(), 0u);
        EXPECT_FALSE(b.line.IsOpen());
    }
}

TEST(TransferWorkerTest, WriteStoresTheImageWithEveryByteVerified) {
    Bench b;
    for (size_t i = 0; i < 512; ++i) b.image.data[i] = uint8_t(255 - i);
    b.image.validLength = 512;
    EXPECT_EQ(b.Run('W'), ResultEnded);
    Bytes expected = Concat({kHello, kConfirm, kWrite});
    expected.insert(expected.end(), b.image.data.begin(), b.image.data.end());
    EXPECT_EQ(b.Wire(), expected);
    EXPECT_TRUE(
        std::equal(b.image.data.begin(), b.image.data.end(), b.line.Model().Eeprom().begin()));
    EXPECT_EQ(b.Boxes(), std::vector<std::string>{"box EE WRITE|EEPROM write OK|0"});
    EXPECT_EQ(b.LastPos(), "pos 31");
}

// Every reply check of the handshake: a missing or wrong reply ends the transfer silently,
// with the dialog still showing "Waiting for Connect ...".
TEST(TransferWorkerTest, HandshakeReplyFailuresEndSilently) {
    struct Case {
        const char* name;
        Faults faults;
        uint8_t wpo;
        Bytes wire;
    };
    auto with = [](auto setter) {
        Faults f;
        setter(f);
        return f;
    };
    const Case cases[] = {
        {"no ready byte", with([](Faults& f) { f.silent = true; }), 0, Bytes{}},
        {"wrong WPO reply", with([](Faults& f) { f.wpoReply = Reply::Wrong; }), 1, kWpo},
        {"missing WPO reply", with([](Faults& f) { f.wpoReply = Reply::Missing; }), 1, kWpo},
        {"wrong hello reply", with([](Faults& f) { f.helloReply = Reply::Wrong; }), 0, kHello},
        {"missing hello reply", with([](Faults& f) { f.helloReply = Reply::Missing; }), 0, kHello},
        {"swapped confirmation 0F 8E", with([](Faults& f) { f.confirmReply = Reply::Swapped; }), 0,
         Concat({kHello, kConfirm})},
        {"wrong confirmation", with([](Faults& f) { f.confirmReply = Reply::Wrong; }), 0,
         Concat({kHello, kConfirm})},
        {"missing confirmation", with([](Faults& f) { f.confirmReply = Reply::Missing; }), 0,
         Concat({kHello, kConfirm})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.faults);
        b.settings.wpo = c.wpo;
        EXPECT_EQ(b.Run('R'), ResultFailed);
        EXPECT_EQ(b.Wire(), c.wire);
        EXPECT_TRUE(b.Boxes().empty());
        EXPECT_TRUE(b.Logged(kWaiting));
        EXPECT_FALSE(b.Logged(kConnect));
        EXPECT_EQ(b.image.validLength, 7u);
        EXPECT_EQ(b.image.data[0], 0xEE);
        EXPECT_EQ(b.flags.workerRunning.load(), 0u);
        EXPECT_FALSE(b.line.IsOpen());
    }
}

TEST(TransferWorkerTest, OpenFailuresShowCantOpenCom) {
    struct Case {
        const char* port;
        const char* baud;
    } cases[] = {{"12", "9600"}, {"0", "9600"},
                 {"5", "9600"},  {"x", "9600"},
                 {"1", "abc"},   {"1", ""},
                 {"1", "-9600"}, {"1", "99999999999999"},
                 {"1", "0"},     {"99999999999", "9600"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " / " + c.baud);
        Bench b;
        b.settings.portNumber = c.port;
        b.settings.baudRate = c.baud;
        EXPECT_EQ(b.Run('R'), ResultPortOpenFailed);
        EXPECT_EQ(b.Log(), std::vector<std::string>{"box ERROR|Can't open COM|16"});
        EXPECT_TRUE(b.Wire().empty());
        EXPECT_EQ(b.flags.workerRunning.load(), 0u);
    }

    // A port that another program holds.
    Bench held;
    auto other = held.line.MakeDevice();
    ASSERT_TRUE(other->Open("COM1"));
    EXPECT_EQ(held.Run('R'), ResultPortOpenFailed);
    EXPECT_EQ(held.Log(), std::vector<std::string>{"box ERROR|Can't open COM|16"});
}

TEST(TransferWorkerTest, SyncLoop) {
    // A line that never falls quiet: 30 reads of 100 bytes, then the 31st attempt gives up.
    Faults noisy;
    noisy.neverQuiet = true;
    Bench b(noisy);
    EXPECT_EQ(b.Run('R'), ResultNoSync);
    EXPECT_EQ(b.Boxes(), std::vector<std::string>{"box ERROR|Time Out -  No response|16"});
    EXPECT_EQ(b.LastPos(), "pos 30");
    auto log = b.Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& e) { return e.rfind("pos ", 0) == 0; }),
              32);  // the initial position and one per attempt
    EXPECT_TRUE(b.Wire().empty());
    EXPECT_EQ(std::count(b.line.LineLog().begin(), b.line.LineLog().end(), "rts 0"), 0);

    // A quiet line: the adapter's ready byte comes only after the sync loop, which ends after
    // one attempt with one empty device read; the handshake follows.
    adaptersim::Timing late;
    late.readyGapUs = 700'000;
    Bench q({}, late);
    EXPECT_EQ(q.Run('X'), ResultEnded);  // no transfer after "Connect"
    EXPECT_EQ(q.Log(), (std::vector<std::string>{kWaiting, "range 0 31", "step 1", "pos 0", "pos 0",
                                                 kConnect}));
    EXPECT_EQ(q.line.EmptyReads(), 1);
    EXPECT_EQ(q.Wire(), Concat({kHello, kConfirm}));
}

TEST(TransferWorkerTest, CancelInTheSyncLoopEndsWithoutAWord) {
    Bench b;
    b.flags.cancelRequested = 1;
    EXPECT_EQ(b.Run('R'), ResultEnded);
    EXPECT_EQ(b.Log(), (std::vector<std::string>{kWaiting, "range 0 31", "step 1", "pos 0"}));
    EXPECT_TRUE(b.Wire().empty());
    EXPECT_EQ(b.flags.cancelRequested.load(), 0u);
    EXPECT_EQ(b.flags.workerRunning.load(), 0u);
}

TEST(TransferWorkerTest, CancelBetweenBlocks) {
    for (char op : {'R', 'W'}) {
        SCOPED_TRACE(op);
        Bench b;
        b.image.validLength = op == 'W' ? 512 : 7;
        bool connected = false;
        b.recorder.onRecord = [&](const std::string& e) {
            if (e == kConnect) connected = true;
            if (connected && e == "pos 4") b.flags.cancelRequested = 1;
        };
        EXPECT_EQ(b.Run(op), ResultEnded);
        EXPECT_TRUE(b.Boxes().empty());
        EXPECT_EQ(b.LastPos(), "pos 4");
        EXPECT_EQ(b.flags.cancelRequested.load(), 0u);
        if (op == 'R') {
            EXPECT_EQ(b.image.validLength, 7u);  // blocks so far only
            EXPECT_TRUE(std::equal(b.image.data.begin(), b.image.data.begin() + 80,
                                   b.line.Model().Eeprom().begin()));
        } else {
            EXPECT_EQ(b.Wire().size(), kHello.size() + kConfirm.size() + kWrite.size() + 80);
        }
    }
}

// Each failing transfer: its message, and what is left in the image.
TEST(TransferWorkerTest, TransferFailures) {
    auto with = [](auto setter) {
        Faults f;
        setter(f);
        return f;
    };
    struct Case {
        const char* name;
        Faults faults;
        char op;
        uint32_t validLength;
        std::string box;
        size_t newBytes;  // image bytes that now hold the EEPROM's values (read)
    } cases[] = {
        {"stall in block 5", with([](Faults& f) { f.stallReadAtBlock = 5; }), 'R', 7,
         "box READ|Timeout !|0", 80},
        {"adapter gone at byte 100", with([](Faults& f) { f.disconnectAtByte = 100; }), 'R', 7,
         "box READ|bytes cnt: -2|0", 100},
        {"image of 511 bytes", {}, 'W', 511, "box EE Write|EEPROM File Len != 512|0", 0},
        {"wrong echo at byte 17", with([](Faults& f) { f.wrongEchoAtByte = 17; }), 'W', 512,
         "box EE Write|Verify failed ! [addr: 1E11, buff: 11, eeprom: EE]|0", 0},
        {"no echo at byte 40", with([](Faults& f) { f.noEchoAtByte = 40; }), 'W', 512,
         "box EE Write|No ACK !|0", 0},
        {"adapter gone at byte 300 of a write", with([](Faults& f) { f.disconnectAtByte = 300; }),
         'W', 512, "box EE Write|No ACK !|0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.faults);
        for (size_t i = 0; i < 512; ++i) b.image.data[i] = uint8_t(i);
        const auto before = b.image.data;
        b.image.validLength = c.validLength;
        EXPECT_EQ(b.Run(c.op), ResultFailed);
        EXPECT_EQ(b.Boxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(b.image.validLength, c.validLength);
        const auto& eeprom = b.line.Model().Eeprom();
        if (c.op == 'R') {
            EXPECT_TRUE(std::equal(b.image.data.begin(), b.image.data.begin() + c.newBytes,
                                   eeprom.begin()));
            EXPECT_TRUE(std::equal(b.image.data.begin() + c.newBytes, b.image.data.end(),
                                   before.begin() + c.newBytes));
        } else {
            EXPECT_EQ(b.image.data, before);  // a write never changes the image
        }
        EXPECT_EQ(b.flags.workerRunning.load(), 0u);
        EXPECT_FALSE(b.line.IsOpen());
    }

    // The short image: only "*W" went out after the confirmation.
    Bench s;
    s.image.validLength = 511;
    EXPECT_EQ(s.Run('W'), ResultFailed);
    EXPECT_EQ(s.Wire(), Concat({kHello, kConfirm, kWrite}));
}

TEST(TransferWorkerTest, ReadThenWriteOfTheSameImageIsAccepted) {
    Bench b;
    EXPECT_EQ(b.Run('R'), ResultEnded);
    b.line.Model().Eeprom().fill(0);
    EXPECT_EQ(b.Run('W'), ResultEnded);
    EXPECT_EQ(b.Boxes().back(), "box EE WRITE|EEPROM write OK|0");
    EXPECT_TRUE(
        std::equal(b.image.data.begin(), b.image.data.end(), b.line.Model().Eeprom().begin()));
}

}  // namespace
