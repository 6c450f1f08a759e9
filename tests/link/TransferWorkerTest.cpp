#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "link/SerialPort.h"
#include "link/TransferWorker.h"
#include "tests/support/RecordingLine.h"
#include "tests/support/SimSerialDevice.h"
#include "tests/support/WorkerHarness.h"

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
// the dialog and a timeline of everything the worker did.
struct Bench {
    explicit Bench(Faults faults = {}, adaptersim::Timing timing = {})
        : line(clock, faults, timing) {
        for (size_t i = 0; i < 512; ++i) line.Model().Eeprom()[i] = uint8_t(i * 7 + 3);
        settings.portNumber = "1";
        settings.baudRate = "19200";
        image.data.fill(0xEE);
        image.validLength = 7;
        recorder.onRecord = [this](const std::string& e) {
            timeline.Add(e);
            if (onRequest) onRequest(e);
        };
    }

    int32_t Run(char operation) {
        settings.operation = operation;
        flags.workerRunning = 1;  // as the dialog does before starting the thread
        recorder.Start(mailbox);
        recordingClock.Attach(&timeline);
        devlink::TransferContext context{settings, image,          port,      mailbox,
                                         flags,    recordingClock, &recorder, &failure};
        context.trace = trace;
        int32_t result = devlink::TransferWorker(context);
        recordingClock.Attach(nullptr);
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
    // The timeline's entries from the first one that is `from` on.
    std::vector<std::string> EventsFrom(const std::string& from) const {
        std::vector<std::string> out;
        for (const auto& e : timeline.Events())
            if (!out.empty() || e.what == from) out.push_back(e.what);
        return out;
    }

    platform::VirtualClock clock{1000};
    testsupport::RecordingClock recordingClock{clock};
    testsupport::Timeline timeline{clock};
    adaptersim::SimLine line;
    // Called (on the dialog's side) with every request as it is carried out.
    std::function<void(const std::string&)> onRequest;
    // Called when the worker closes the device.
    std::function<void()> onClose;
    devlink::SerialPort port{clock,
                             [this] {
                                 return std::make_unique<testsupport::RecordingDevice>(
                                     line.MakeDevice(), timeline, [this] {
                                         if (onClose) onClose();
                                     });
                             },
                             [](const std::string& com) { return com; }};
    devlink::WorkerMailbox mailbox;
    devlink::WorkerFlags flags;
    devlink::ProgramSettings settings;
    image::EepromImage image;
    testsupport::MailboxRecorder recorder;
    devlink::ConnectFailure failure;
    devlink::ConnectTrace* trace = nullptr;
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

// The whole connect sequence and the start of a read, as one timeline in virtual time: every
// line setting (the port applies baud, DTR and RTS together), sleep, byte written, read and
// request, each at the millisecond it happened. Replies come as soon as the simulated adapter
// can send them at the line's rate; the ready byte is already waiting at the sync read.
TEST(TransferWorkerTest, ConnectSequenceTimeline) {
    using Event = testsupport::Timeline::Event;
    Bench b;
    EXPECT_EQ(b.Run('R'), ResultEnded);
    const std::vector<Event> connect = {
        {0, "open"},
        {0, "line 19200 dtr 1 rts 1"},  // open: the user's rate, both lines asserted
        {0, kWaiting},
        {0, "range 0 31"},
        {0, "step 1"},
        {0, "pos 0"},
        // Reset: 9600 baud, DTR low for 100 ms, RTS applied again, then 200 ms to settle.
        {0, "line 9600 dtr 1 rts 1"},
        {0, "sleep 50"},
        {50, "line 9600 dtr 0 rts 1"},
        {50, "sleep 100"},
        {150, "line 9600 dtr 1 rts 1"},
        {150, "sleep 50"},
        {200, "sleep 50"},
        {250, "line 9600 dtr 1 rts 1"},
        {250, "sleep 200"},
        // One sync attempt: 10 ms, the cancel check, 10 ms, its position, a read of up to 100
        // bytes with 5 ms deadlines that ends after one empty 100 ms device read.
        {450, "sleep 10"},
        {460, "sleep 10"},
        {470, "pos 0"},
        {470, "read 1"},
        {570, "read nothing"},
        // RTS off for good, 500 ms, the ready byte, the handshake at 9600.
        {570, "line 9600 dtr 1 rts 0"},
        {570, "sleep 500"},
        {1070, "read 1"},
        {1070, "write FF AA 85"},
        {1075, "read 1"},
        // The switch to the user's rate: 100 + 50 ms before, 200 ms after.
        {1075, "sleep 100"},
        {1175, "sleep 50"},
        {1225, "line 19200 dtr 1 rts 0"},
        {1225, "sleep 200"},
        {1425, "write 2A 43"},
        {1427, "read 2"},
        {1428, kConnect},
        // The read: "*R", then 50 ms before the first block.
        {1428, "write 2A 52"},
        {1428, "sleep 50"},
    };
    const auto events = b.timeline.Events();
    ASSERT_GE(events.size(), connect.size());
    for (size_t i = 0; i < connect.size(); ++i)
        EXPECT_EQ(events[i], connect[i])
            << "entry " << i << ": " << events[i].ms << " " << events[i].what;

    // Then per block: its 16 bytes, its position, 1 ms; the closing message; the port closes.
    std::vector<std::string> rest;
    for (size_t i = connect.size(); i < events.size(); ++i) rest.push_back(events[i].what);
    std::vector<std::string> blocks;
    for (int m = 0; m < 32; ++m) {
        blocks.push_back("read 16");
        blocks.push_back("pos " + std::to_string(m));
        blocks.push_back("sleep 1");
    }
    blocks.push_back("box EE READ|EEPROM read OK|0");
    blocks.push_back("close");
    EXPECT_EQ(rest, blocks);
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
        const char* step;  // what the failed step is called in reports
    };
    auto with = [](auto setter) {
        Faults f;
        setter(f);
        return f;
    };
    const Case cases[] = {
        {"no ready byte", with([](Faults& f) { f.silent = true; }), 0, Bytes{},
         "no ready byte after reset"},
        {"wrong WPO reply", with([](Faults& f) { f.wpoReply = Reply::Wrong; }), 1, kWpo,
         "wrong reply to the WPO command"},
        {"missing WPO reply", with([](Faults& f) { f.wpoReply = Reply::Missing; }), 1, kWpo,
         "no reply to the WPO command"},
        {"wrong hello reply", with([](Faults& f) { f.helloReply = Reply::Wrong; }), 0, kHello,
         "wrong handshake reply"},
        {"missing hello reply", with([](Faults& f) { f.helloReply = Reply::Missing; }), 0, kHello,
         "no handshake reply"},
        {"swapped confirmation 0F 8E", with([](Faults& f) { f.confirmReply = Reply::Swapped; }), 0,
         Concat({kHello, kConfirm}), "wrong confirmation after the baud switch"},
        {"wrong confirmation", with([](Faults& f) { f.confirmReply = Reply::Wrong; }), 0,
         Concat({kHello, kConfirm}), "wrong confirmation after the baud switch"},
        {"missing confirmation", with([](Faults& f) { f.confirmReply = Reply::Missing; }), 0,
         Concat({kHello, kConfirm}), "no confirmation after the baud switch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.faults);
        b.settings.wpo = c.wpo;
        EXPECT_EQ(b.Run('R'), ResultFailed);
        EXPECT_EQ(b.Wire(), c.wire);
        EXPECT_TRUE(b.Boxes().empty());
        EXPECT_EQ(devlink::ConnectFailureText(b.failure), c.step);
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
        // Open's result is there for the box's consumer, to say why.
        const bool portNamed = std::string(c.port) == "1";
        EXPECT_EQ(b.failure.openResult, portNamed ? -2 : -3);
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

// Records the trace as "step: what" lines.
struct TraceRecorder : devlink::ConnectTrace {
    void Step(devlink::ConnectStep step, const std::string& what) override {
        lines.push_back(std::string(devlink::ConnectStepName(step)) + ": " + what);
    }
    std::vector<std::string> lines;
};

TEST(TransferWorkerTest, TheTraceShowsEachConnectStepWithItsBytes) {
    TraceRecorder trace;
    adaptersim::Timing late;
    late.readyGapUs = 700'000;
    Bench b({}, late);
    b.settings.wpo = 1;
    b.trace = &trace;
    EXPECT_EQ(b.Run('X'), ResultEnded);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{
                               "reset: DTR low for 100 ms at 9600 baud, then RTS high",
                               "sync: attempt 1: the line is quiet",
                               "ready byte: got 55",
                               "WPO: sent FF AA 91 08 F7 00 FF, got B1",
                               "handshake: sent FF AA 85, got A5",
                               "baud switch: to 19200 baud",
                               "confirmation: sent 2A 43, got 8E 0F",
                           }));

    // A failed step is the trace's last line, and the failure names it.
    Faults silentHello;
    silentHello.helloReply = Reply::Missing;
    TraceRecorder cut;
    Bench c(silentHello);
    c.trace = &cut;
    EXPECT_EQ(c.Run('R'), ResultFailed);
    ASSERT_FALSE(cut.lines.empty());
    EXPECT_EQ(cut.lines.back(), "handshake: sent FF AA 85, got nothing");
    EXPECT_EQ(devlink::ConnectFailureText(c.failure), "no handshake reply");

    // A line that never falls quiet fails in the sync step, and says so.
    Faults noisy;
    noisy.neverQuiet = true;
    Bench n(noisy);
    EXPECT_EQ(n.Run('R'), ResultNoSync);
    EXPECT_EQ(devlink::ConnectFailureText(n.failure), "the line never fell quiet in the sync step");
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

// A cancel is seen right after a block's progress: the transfer stops there, reads or writes
// no further block, shows no closing message, and a read leaves the image as it was.
TEST(TransferWorkerTest, CancelPoints) {
    struct Case {
        char op;
        int afterBlock;
        size_t hostBytesAfterCommand;  // read: bytes taken from the line; write: bytes sent
    } cases[] = {{'R', 0, 16}, {'R', 5, 96}, {'R', 31, 512}, {'W', 4, 80}, {'W', 31, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.op) + " after block " + std::to_string(c.afterBlock));
        Bench b;
        for (size_t i = 0; i < 512; ++i) b.image.data[i] = uint8_t(i * 3);
        b.image.validLength = c.op == 'W' ? 512 : 7;
        const auto before = b.image;
        bool connected = false;
        const std::string cancelAt = "pos " + std::to_string(c.afterBlock);
        b.onRequest = [&](const std::string& e) {
            if (e == kConnect) connected = true;
            if (connected && e == cancelAt) b.flags.cancelRequested = 1;
        };
        EXPECT_EQ(b.Run(c.op), ResultEnded);
        EXPECT_TRUE(b.Boxes().empty());
        EXPECT_EQ(b.LastPos(), cancelAt);
        EXPECT_EQ(b.flags.cancelRequested.load(), 0u);
        EXPECT_EQ(b.image.data, before.data);
        EXPECT_EQ(b.image.validLength, before.validLength);
        if (c.op == 'R') {
            // After "*R": the blocks read, each followed by its position and 1 ms; then the end.
            auto events = b.EventsFrom("write 2A 52");
            ASSERT_FALSE(events.empty());
            size_t taken = 0;
            for (const auto& e : events)
                if (e.rfind("read ", 0) == 0 && e != "read nothing")
                    taken += std::stoul(e.substr(5));
            EXPECT_EQ(taken, c.hostBytesAfterCommand);
            EXPECT_EQ(events.back(), "close");
            EXPECT_EQ(events[events.size() - 2], "sleep 1");
        } else {
            EXPECT_EQ(b.Wire().size(),
                      kHello.size() + kConfirm.size() + kWrite.size() + c.hostBytesAfterCommand);
        }
    }
}

// The port is closed before the flags go down: the moment the dialog may start the next
// transfer, the port is free for it.
TEST(TransferWorkerTest, ThePortClosesBeforeTheFlagsClear) {
    for (char op : {'R', 'X'}) {
        SCOPED_TRACE(op);
        Bench b;
        b.onRequest = [&](const std::string& e) {
            if (e == kConnect) b.flags.cancelRequested = 1;
        };
        uint32_t runningAtClose = 9, cancelAtClose = 9;
        b.onClose = [&] {
            runningAtClose = b.flags.workerRunning.load();
            cancelAtClose = b.flags.cancelRequested.load();
        };
        EXPECT_EQ(b.Run(op), ResultEnded);
        EXPECT_EQ(runningAtClose, 1u);
        EXPECT_EQ(cancelAtClose, 1u);
        EXPECT_EQ(b.flags.workerRunning.load(), 0u);
        EXPECT_EQ(b.flags.cancelRequested.load(), 0u);
        EXPECT_FALSE(b.line.IsOpen());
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
    } cases[] = {
        {"stall in block 5", with([](Faults& f) { f.stallReadAtBlock = 5; }), 'R', 7,
         "box READ|Timeout !|0"},
        {"adapter gone at byte 100", with([](Faults& f) { f.disconnectAtByte = 100; }), 'R', 7,
         "box READ|bytes cnt: -2|0"},
        {"image of 511 bytes", {}, 'W', 511, "box EE Write|EEPROM File Len != 512|0"},
        {"wrong echo at byte 17", with([](Faults& f) { f.wrongEchoAtByte = 17; }), 'W', 512,
         "box EE Write|Verify failed ! [addr: 1E11, buff: 11, eeprom: EE]|0"},
        {"no echo at byte 40", with([](Faults& f) { f.noEchoAtByte = 40; }), 'W', 512,
         "box EE Write|No ACK !|0"},
        {"adapter gone at byte 300 of a write", with([](Faults& f) { f.disconnectAtByte = 300; }),
         'W', 512, "box EE Write|No ACK !|0"},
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
        // A failed read brings nothing into the image; a write never changes it.
        EXPECT_EQ(b.image.data, before);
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
