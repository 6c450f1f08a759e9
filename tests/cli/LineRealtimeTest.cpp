// zelkor-cli on a production line, as a process against adapter-sim on pseudo-terminals: boards
// come and go (the simulator takes its target away on SIGUSR1 and puts it back on SIGUSR2),
// serial numbers are stamped from a shared counter, and every board gets a log line.
// Deadlines are generous: the machine may be busy, and a loop's board swap takes seconds.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <thread>

#include "tests/cli/CliProcess.h"
#include "tests/cli/CliSimTest.h"
#include "tests/cli/CliTestFiles.h"
#include "tests/support/AdapterSimProcess.h"

namespace {

using namespace clitest;
using namespace std::chrono_literals;

// A board that has left is noticed once a probe gets no answer at all: the probe under way
// plus one that gets nothing take about 3 s; the rest is room for a busy machine.
constexpr auto kBoardAway = 9s;
constexpr int kEventMs = 45000;
constexpr int kExitMs = 30000;

std::string ReadText(const std::string& path) {
    const Bytes b = ReadFile(path);
    return {b.begin(), b.end()};
}

// Waits until the file holds at least `count` lines starting with `prefix`.
bool WaitForLines(const std::string& path, size_t count, const std::string& prefix = "",
                  int timeoutMs = kEventMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        size_t n = 0;
        for (const std::string& line : Lines(ReadText(path)))
            if (line.rfind(prefix, 0) == 0) ++n;
        if (n >= count) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

size_t CountLines(const std::string& path, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& line : Lines(ReadText(path)))
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

uint32_t Le16At(const Bytes& b, size_t at) {
    return b.size() < at + 2 ? 0xFFFFFFFF : uint32_t(b[at] | (b[at + 1] << 8));
}

class LineRealtimeTest : public CliSimTest {
  protected:
    // A simulated adapter that also logs its events (when its target came and went).
    std::string StartSim(const Bytes& eeprom, std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--events", Events(sims.size())});
        return CliSimTest::StartSim(eeprom, options);
    }
    std::string Events(size_t sim) const { return dir + "/events" + std::to_string(sim); }
    void Target(size_t sim, bool present) { kill(sims[sim]->Pid(), present ? SIGUSR2 : SIGUSR1); }
};

TEST_F(LineRealtimeTest, LoopWritesEachBoardOnceOnEveryPortWithTheNextSerialAndLogsIt) {
    const std::string first = StartSim(Pattern(3));
    const std::string second = StartSim(Pattern(3), {"--no-target"});
    WriteFile(Path("image.bin"), Pattern(7));
    const std::string log = Path("trace.jsonl");
    ASSERT_TRUE(cli.Start({"write",
                           Path("image.bin"),
                           "--loop",
                           "--port",
                           first,
                           "--port",
                           second,
                           "--baud",
                           "115200",
                           "--serial-at",
                           "0x1E10",
                           "--serial-size",
                           "2",
                           "--serial-file",
                           Path("serial.txt"),
                           "--serial-start",
                           "41",
                           "--log",
                           log,
                           "--json"}));

    // The board on the first adapter is written at once; the second adapter has none yet.
    ASSERT_TRUE(WaitForLines(log, 1)) << ReadText(log);
    EXPECT_EQ(Le16At(ReadFile(EepromFile(0)), 0x10), 41u);
    // A board left in place is written once only, however long it stays.
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(CountLines(Events(0), "write-start"), 1u);
    EXPECT_EQ(CountLines(Events(1), "write-start"), 0u);

    // A board arrives on the second adapter; the first keeps its board meanwhile.
    Target(1, true);
    ASSERT_TRUE(WaitForLines(log, 2)) << ReadText(log);
    EXPECT_EQ(Le16At(ReadFile(EepromFile(1)), 0x10), 42u);

    // The first adapter's board is swapped for the next one.
    Target(0, false);
    std::this_thread::sleep_for(kBoardAway);
    EXPECT_EQ(CountLines(log, "{"), 2u);
    Target(0, true);
    ASSERT_TRUE(WaitForLines(log, 3)) << ReadText(log);
    EXPECT_EQ(Le16At(ReadFile(EepromFile(0)), 0x10), 43u);

    cli.Signal(SIGTERM);
    ASSERT_EQ(cli.Wait(kExitMs), 0) << cli.Err();
    EXPECT_EQ(ReadText(Path("serial.txt")), "44\n");

    // One object per board with its running count, then the summary.
    auto objects = JsonLines(cli.Out());
    ASSERT_EQ(objects.size(), 4u) << cli.Out();
    const std::string ports[] = {first, second, first};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(objects[i]["board"].toInt(), i + 1);
        EXPECT_EQ(objects[i]["serial"].toInt(), 41 + i);
        EXPECT_EQ(objects[i]["result"].toString(), "ok");
        EXPECT_EQ(objects[i]["port"].toString().toStdString(), ports[i]);
    }
    EXPECT_TRUE(objects[3]["summary"].toBool());
    EXPECT_EQ(objects[3]["boards"].toInt(), 3);
    EXPECT_EQ(objects[3]["ok"].toInt(), 3);
    EXPECT_EQ(objects[3]["failed"].toInt(), 0);

    // The log line of each board: what was written where, by which tool, when.
    auto lines = JsonLines(ReadText(log));
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject& l = lines[i];
        SCOPED_TRACE(i);
        Bytes stamped = Pattern(7);
        stamped[0x10] = uint8_t(41 + i);
        stamped[0x11] = 0;
        const QByteArray sha =
            QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(stamped.data()), 512),
                                     QCryptographicHash::Sha256)
                .toHex();
        EXPECT_EQ(l["image_sha256"].toString().toLatin1(), sha);
        EXPECT_EQ(l["serial"].toInt(), 41 + i);
        EXPECT_EQ(l["port"].toString().toStdString(), ports[i]);
        EXPECT_EQ(l["device"].toString().toStdString(), ports[i]);
        EXPECT_TRUE(l["usb_serial"].isNull());  // a pseudo-terminal has none
        EXPECT_EQ(l["operation"].toString(), "write");
        EXPECT_EQ(l["file"].toString().toStdString(), Path("image.bin"));
        EXPECT_EQ(l["result"].toString(), "ok");
        EXPECT_EQ(l["written_bytes"].toInt(), 512);
        EXPECT_GT(l["duration_ms"].toInt(), 1000);
        EXPECT_TRUE(l["time"].toString().endsWith('Z'));
        EXPECT_FALSE(l["tool_version"].toString().isEmpty());
        EXPECT_FALSE(l["host"].toString().isEmpty());
    }
}

TEST_F(LineRealtimeTest, AFailedBoardWastesNoNumberAndTheLoopEndsWithTheWorstCode) {
    const std::string pty = StartSim(Pattern(3), {"--wrong-echo-at-byte", "40"});
    WriteFile(Path("image.bin"), Pattern(7));
    const std::string log = Path("trace.jsonl");
    ASSERT_TRUE(cli.Start({"write", Path("image.bin"), "--loop", "--port", pty, "--baud", "115200",
                           "--serial-at", "0", "--serial-size", "3", "--serial-format", "ascii",
                           "--serial-file", Path("serial.txt"), "--log", log}));
    ASSERT_TRUE(WaitForLines(log, 1)) << ReadText(log);
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(kExitMs), 5) << cli.Err();

    // Number 1 went into the image, but the board failed: the counter still offers it.
    EXPECT_EQ(ReadText(Path("serial.txt")), "1\n");
    const Bytes eeprom = ReadFile(EepromFile(0));
    EXPECT_EQ(std::string(eeprom.begin(), eeprom.begin() + 3), "001");
    auto lines = JsonLines(ReadText(log));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["result"].toString(), "mismatch");
    EXPECT_EQ(lines[0]["written_bytes"].toInt(), 40);  // the bytes before the wrong echo
    EXPECT_EQ(lines[0]["serial"].toInt(), 1);
    EXPECT_TRUE(Contains(cli.Err(), pty + ": board 1: Verify failed !")) << cli.Err();
    EXPECT_TRUE(Contains(cli.Err(), "(serial number 1 not used)")) << cli.Err();
    EXPECT_TRUE(Contains(cli.Out(), "1 board: 0 ok, 1 failed")) << cli.Out();
}

TEST_F(LineRealtimeTest, CtrlCInALoopLetsTheBoardUnderWayFinish) {
    // 512 bytes at 6 ms each: the write takes about 3 s.
    const std::string pty = StartSim(Pattern(3), {"--write-time-us", "6000"});
    WriteFile(Path("image.bin"), Pattern(7));
    ASSERT_TRUE(
        cli.Start({"write", Path("image.bin"), "--loop", "--port", pty, "--baud", "115200"}));
    ASSERT_TRUE(WaitForLines(Events(0), 1, "write-start"));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(kExitMs), 0) << cli.Err();
    EXPECT_EQ(ReadFile(EepromFile(0)), Pattern(7));
    EXPECT_TRUE(Contains(cli.Out(), pty + ": board 1: EEPROM write OK")) << cli.Out();
    EXPECT_TRUE(Contains(cli.Out(), "1 board: 1 ok, 0 failed")) << cli.Out();
}

TEST_F(LineRealtimeTest, ALoopWhoseLogLineCannotBeWrittenStopsTakingBoards) {
    const std::string pty = StartSim(Pattern(3));
    WriteFile(Path("image.bin"), Pattern(7));
    // Opens for appending, but every write fails.
    EXPECT_EQ(cli.Run({"write", Path("image.bin"), "--loop", "--port", pty, "--baud", "115200",
                       "--log", "/dev/full"},
                      kExitMs),
              6)
        << cli.Err();
    EXPECT_TRUE(Contains(cli.Err(), "cannot append to the log /dev/full: No space left on device"))
        << cli.Err();
    // The board was written, but without its record it is not done.
    EXPECT_EQ(ReadFile(EepromFile(0)), Pattern(7));
    EXPECT_TRUE(Contains(cli.Err(), pty + ": board 1: EEPROM write OK, but cannot append"))
        << cli.Err();
    EXPECT_TRUE(Contains(cli.Out(), "1 board: 0 ok, 1 failed")) << cli.Out();
}

TEST_F(LineRealtimeTest, ALoopReadSavesEveryBoardToItsOwnFile) {
    const std::string pty = StartSim(Pattern(9));
    const std::string log = Path("trace.jsonl");
    ASSERT_TRUE(cli.Start(
        {"read", Path("board.bin"), "--loop", "--port", pty, "--baud", "115200", "--log", log}));
    ASSERT_TRUE(WaitForLines(log, 1)) << ReadText(log);
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.Wait(kExitMs), 0) << cli.Err();
    EXPECT_EQ(ReadFile(Path("board-1.bin")), Pattern(9));
    auto lines = JsonLines(ReadText(log));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["file"].toString().toStdString(), Path("board-1.bin"));
    EXPECT_EQ(lines[0]["written_bytes"].toInt(), 0);
    EXPECT_TRUE(lines[0]["serial"].isNull());
}

TEST_F(LineRealtimeTest, SerialNumbersAreUniqueAcrossAdaptersAndProcesses) {
    std::vector<std::string> ptys;
    for (int i = 0; i < 4; ++i) ptys.push_back(StartSim(Pattern(3)));
    // The fifth adapter's board stops answering in the middle of the write.
    ptys.push_back(StartSim(Pattern(3), {"--no-echo-at-byte", "100"}));
    WriteFile(Path("image.bin"), Pattern(7));
    const std::vector<std::string> common{
        "write",         Path("image.bin"),  "--baud",        "115200",
        "--serial-at",   "0x1E20",           "--serial-size", "2",
        "--serial-file", Path("serial.txt"), "--log",         Path("trace.jsonl")};
    auto with = [&](std::vector<std::string> ports) {
        std::vector<std::string> args = common;
        for (const auto& p : ports) args.insert(args.end(), {"--port", p});
        return args;
    };
    clitest::CliProcess other;
    ASSERT_TRUE(cli.Start(with({ptys[0], ptys[4], ptys[1]})));
    ASSERT_TRUE(other.Start(with({ptys[2], ptys[3]})));
    EXPECT_EQ(cli.Wait(60000), 4) << cli.Err();
    EXPECT_EQ(other.Wait(60000), 0) << other.Err();

    std::set<uint32_t> numbers;
    for (int i = 0; i < 4; ++i) numbers.insert(Le16At(ReadFile(EepromFile(i)), 0x20));
    EXPECT_EQ(numbers.size(), 4u);
    // The failed board's number goes to the next board: no number is skipped.
    ASSERT_EQ(cli.Run(with({ptys[0]})), 0) << cli.Err();
    numbers.insert(Le16At(ReadFile(EepromFile(0)), 0x20));
    EXPECT_EQ(numbers, (std::set<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ReadText(Path("serial.txt")), "6\n");
    EXPECT_EQ(Lines(ReadText(Path("trace.jsonl"))).size(), 6u);
}

TEST_F(LineRealtimeTest, ANumberThatRunsOutDuringARunIsRefusedBeforeItsBoardGetsAByte) {
    const std::string a = StartSim(Pattern(3));
    const std::string b = StartSim(Pattern(3));
    WriteFile(Path("image.bin"), Pattern(7));
    std::ofstream(Path("serial.txt")) << "255\n";  // the last number one byte holds
    EXPECT_EQ(cli.Run({"write", Path("image.bin"), "--port", a, "--port", b, "--baud", "115200",
                       "--serial-at", "0x1E05", "--serial-size", "1", "--serial-file",
                       Path("serial.txt"), "--log", Path("trace.jsonl"), "--json"}),
              6)
        << cli.Err();
    auto objects = JsonLines(cli.Out());
    ASSERT_EQ(objects.size(), 2u) << cli.Out();
    // Whichever board connected first got 255; the other got nothing written.
    const int got = objects[0]["exit_code"].toInt() == 0 ? 0 : 1;
    const int refused = 1 - got;
    EXPECT_EQ(objects[got]["serial"].toInt(), 255);
    EXPECT_EQ(objects[refused]["result"].toString(), "file-error");
    EXPECT_FALSE(objects[refused].contains("serial"));
    EXPECT_EQ(objects[refused]["detail"].toString(),
              "not written: the next serial number 256 does not fit in 1 byte, little-endian");
    EXPECT_EQ(ReadFile(EepromFile(got))[5], 255);
    EXPECT_EQ(ReadFile(EepromFile(refused)), Pattern(3));
    auto lines = JsonLines(ReadText(Path("trace.jsonl")));
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        if (l["result"].toString() == "file-error") {
            EXPECT_EQ(l["written_bytes"].toInt(), 0);
        }
    }
    EXPECT_EQ(ReadText(Path("serial.txt")), "256\n");
}

TEST_F(LineRealtimeTest, ProblemsWithTheCounterOrTheLogEndTheRunBeforeAnyPortOpens) {
    WriteFile(Path("image.bin"), Pattern(7));
    std::ofstream(Path("full.txt")) << "256\n";
    std::ofstream(Path("damaged.txt")) << "twelve\n";
    struct Case {
        std::vector<std::string> options;
        std::string error;
    } cases[] = {
        {{"--serial-at", "0", "--serial-size", "1", "--serial-file", Path("full.txt")},
         "the next serial number 256 does not fit in 1 byte, little-endian"},
        {{"--serial-at", "0", "--serial-size", "1", "--serial-format", "bcd", "--serial-file",
          Path("new.txt"), "--serial-start", "100"},
         "the next serial number 100 does not fit in 1 byte of BCD"},
        {{"--serial-at", "0", "--serial-file", Path("damaged.txt")},
         "the serial number counter " + Path("damaged.txt") + " is damaged"},
        {{"--log", Path("no-folder/trace.jsonl")},
         "cannot open the log " + Path("no-folder/trace.jsonl")},
        {{"--log", dir}, "cannot open the log " + dir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The port does not exist: opening it would end the run with 2.
        std::vector<std::string> args{"write",  Path("image.bin"), "--port", Path("no-such-tty"),
                                      "--baud", "115200"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(cli.Run(args), 6);
        EXPECT_TRUE(Contains(cli.Err(), c.error)) << cli.Err();
    }
    EXPECT_EQ(ReadText(Path("full.txt")), "256\n");
}

}  // namespace
