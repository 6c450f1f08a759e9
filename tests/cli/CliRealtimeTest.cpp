// zelkor-cli as a user runs it: a separate process with the real serial backend, against
// adapter-sim on pseudo-terminals, in real time. Every run is bounded in time.

#include <gtest/gtest.h>
#include <signal.h>
#include <filesystem>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "image/IntelHex.h"
#include "storage/Profile.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/CliSimTest.h"
#include "tests/cli/CliTestFiles.h"
#include "tests/support/AdapterSimProcess.h"

namespace {

using namespace clitest;

// Uses CliSimTest's StartSim, Path, EepromFile, `cli` and `sims` unchanged.
class CliRealtimeTest : public CliSimTest {};

TEST_F(CliRealtimeTest, ReadWriteAndVerifyMatchTheSimulatedEeprom) {
    const std::string pty = StartSim(Pattern(13));
    const std::vector<std::string> port{"--port", pty, "--baud", "115200"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), port.begin(), port.end());
        return args;
    };

    // Run's default limit is 60000 ms. The report on standard output names the port and the saved
    // file.
    ASSERT_EQ(cli.Run(with({"read", Path("read.bin")})), 0) << cli.Err();
    EXPECT_EQ(ReadFile(Path("read.bin")), Pattern(13));
    EXPECT_TRUE(Contains(cli.Out(), pty + ": EEPROM read OK, saved to " + Path("read.bin")))
        << cli.Out();
    EXPECT_EQ(cli.Err(), "");  // not a terminal: no progress lines

    WriteFile(Path("new.bin"), Pattern(29));
    // The written image must land in the first simulator's backing file, EepromFile(0).
    ASSERT_EQ(cli.Run(with({"write", Path("new.bin"), "--wpo"})), 0) << cli.Err();
    EXPECT_EQ(ReadFile(EepromFile(0)), Pattern(29));

    ASSERT_EQ(cli.Run(with({"verify", Path("new.bin"), "--json"})), 0) << cli.Err();
    // --json gives exactly one object per adapter; with one port, `port` and `device` are both the
    // pseudo-terminal path.
    auto objects = JsonLines(cli.Out());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["operation"].toString(), "verify");
    EXPECT_EQ(objects[0]["result"].toString(), "ok");
    EXPECT_EQ(objects[0]["exit_code"].toInt(), 0);
    EXPECT_EQ(objects[0]["port"].toString().toStdString(), pty);
    EXPECT_EQ(objects[0]["device"].toString().toStdString(), pty);
    EXPECT_EQ(objects[0]["mismatches"].toInt(), 0);
    EXPECT_GT(objects[0]["duration_ms"].toInt(), 1000);  // the connect sequence alone takes that
    EXPECT_EQ(ReadFile(EepromFile(0)), Pattern(29));     // verify never writes
}

// Each simulator fault flag must give a fixed exit code and message: 4 for a failed transfer, 5
// for a verify mismatch, 3 when the adapter does not answer. Every message is prefixed with the
// tool name and the port.
TEST_F(CliRealtimeTest, EachFaultGivesItsExitCodeAndMessage) {
    WriteFile(Path("img.bin"), Pattern(7));
    struct Case {
        const char* command;
        std::vector<std::string> faults;
        int exitCode;
        const char* message;
    } cases[] = {
        {"read", {"--stall-read-at-block", "5"}, 4, "transfer failed: Timeout !"},
        {"read", {"--disconnect-at-byte", "200"}, 4, "transfer failed: bytes cnt: -2"},
        {"write", {"--no-echo-at-byte", "40"}, 4, "transfer failed: No ACK !"},
        {"write",
         {"--wrong-echo-at-byte", "17"},
         5,
         "Verify failed ! [addr: 1E11, buff: 7C, eeprom: 83]"},
        {"read", {"--silent"}, 3, "no answer from the adapter: no ready byte after reset"},
        {"probe",
         {"--confirm-reply", "swapped"},
         3,
         "no answer from the adapter: wrong confirmation after the baud switch"},
        {"probe",
         {"--never-quiet"},
         3,
         "the line never fell quiet in the sync step (Time Out -  No response)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.faults[0]);
        // A fresh simulator per case starts with that case's fault flags, and it is stopped at the
        // end of the case so the faults do not carry into the next one.
        const std::string pty = StartSim(Pattern(3), c.faults);
        std::vector<std::string> args{c.command, "--port", pty, "--baud", "115200"};
        // probe takes no FILE, so the image path is inserted right after the command only for read
        // and write.
        if (std::string(c.command) != "probe") args.insert(args.begin() + 1, Path("img.bin"));
        EXPECT_EQ(cli.Run(args), c.exitCode);
        EXPECT_TRUE(Contains(cli.Err(), "zelkor-cli: " + pty + ": ")) << cli.Err();
        EXPECT_TRUE(Contains(cli.Err(), c.message)) << cli.Err();
        sims.back()->Stop();
    }
}

// A port held by another run and a path with no device behind it both end with exit code 2.
TEST_F(CliRealtimeTest, AMissingOrHeldPortCannotBeOpened) {
    const std::string pty = StartSim(Pattern(3));
    // The first run holds the port through a slow read while the second tries it.
    clitest::CliProcess holder;
    // 1200 baud keeps the first run on the port for seconds; the 500 ms pause lets it open the
    // port before the probe tries.
    ASSERT_TRUE(holder.Start({"read", Path("held.bin"), "--port", pty, "--baud", "1200"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(cli.Run({"probe", "--port", pty, "--json"}), 2);
    auto objects = JsonLines(cli.Out());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["result"].toString(), "port-open-failed");
    EXPECT_EQ(objects[0]["message"].toString(), "Can't open COM");
    // The holder must still finish cleanly after the failed probe.
    EXPECT_EQ(holder.Wait(60000), 0) << holder.Err();

    EXPECT_EQ(cli.Run({"probe", "--port", Path("no-such-tty"), "--baud", "9600"}), 2);
    EXPECT_TRUE(
        Contains(cli.Err(), "cannot open the port: there is no device " + Path("no-such-tty")))
        << cli.Err();
}

TEST_F(CliRealtimeTest, VerifyReportsTheFirstMismatchesAndTheirCount) {
    Bytes eeprom = Pattern(5);
    Bytes file = eeprom;
    // XOR with 0x5A always changes a byte, so offsets 100, 103, ..., 157 give exactly 20
    // differences.
    for (size_t i = 100; i < 100 + 20 * 3; i += 3) file[i] ^= 0x5A;  // 20 differences
    WriteFile(Path("file.bin"), file);
    const std::string pty = StartSim(eeprom);

    EXPECT_EQ(cli.Run({"verify", Path("file.bin"), "--port", pty, "--baud", "115200"}), 5);
    EXPECT_TRUE(
        Contains(cli.Err(), "the EEPROM differs from " + Path("file.bin") + " in 20 bytes"));
    // Addresses are 0x1E00 plus the offset: offset 100 is 0x1E64, the 16th difference (145) is
    // 0x1E91 and the 17th (148) is 0x1E94.
    char first[64];
    std::snprintf(first, sizeof first, "  0x1E64  file %02X  eeprom %02X\n", file[100],
                  eeprom[100]);
    EXPECT_TRUE(Contains(cli.Out(), first)) << cli.Out();
    EXPECT_TRUE(Contains(cli.Out(), "  0x1E91  file")) << cli.Out();   // the 16th: 100 + 45
    EXPECT_FALSE(Contains(cli.Out(), "  0x1E94  file")) << cli.Out();  // the 17th is not listed
    EXPECT_TRUE(Contains(cli.Out(), "20 bytes differ (the first 16 listed)")) << cli.Out();

    // JSON carries the full count but lists only the first 16, each with its address and EEPROM
    // byte.
    EXPECT_EQ(cli.Run({"verify", Path("file.bin"), "--port", pty, "--baud", "115200", "--json"}),
              5);
    auto objects = JsonLines(cli.Out());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["result"].toString(), "mismatch");
    EXPECT_EQ(objects[0]["mismatches"].toInt(), 20);
    auto listed = objects[0]["first_mismatches"].toArray();
    ASSERT_EQ(listed.size(), 16);
    EXPECT_EQ(listed[0].toObject()["address"].toInt(), 0x1E64);
    EXPECT_EQ(listed[0].toObject()["eeprom"].toInt(), eeprom[100]);
    // A failed verify leaves the EEPROM untouched.
    EXPECT_EQ(ReadFile(EepromFile(0)), eeprom);
}

TEST_F(CliRealtimeTest, IntelHexRoundTripAndFileErrorsComeBeforeAnyPort) {
    const std::string pty = StartSim(Pattern(11));
    const std::vector<std::string> port{"--port", pty, "--baud", "115200", "--hex-base", "0x1E00"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), port.begin(), port.end());
        return args;
    };
    ASSERT_EQ(cli.Run(with({"read", Path("image.hex")})), 0) << cli.Err();
    image::ImageBytes image{};
    std::string error;
    std::ifstream in(Path("image.hex"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing at the same base 0x1E00 must give back the simulator's bytes exactly.
    ASSERT_TRUE(image::IntelHex::Parse(text, 0x1E00, image, error)) << error;
    EXPECT_EQ(Bytes(image.begin(), image.end()), Pattern(11));

    // Written back with other bytes, then verified.
    const Bytes next = Pattern(17);
    // Overwrites the decoded image with Pattern(17) so the file written next differs from what the
    // EEPROM holds.
    std::copy(next.begin(), next.end(), image.begin());
    std::ofstream(Path("next.hex")) << image::IntelHex::Format(image, 0x1E00);
    ASSERT_EQ(cli.Run(with({"write", Path("next.hex")})), 0) << cli.Err();
    EXPECT_EQ(ReadFile(EepromFile(0)), next);
    EXPECT_EQ(cli.Run(with({"verify", Path("next.hex")})), 0) << cli.Err();

    // Broken files end with 6 before a port is opened: the missing port would give 2.
    std::string badChecksum = text;
    // Character 41 is switched between '0' and '1', so it always changes and the first line's
    // checksum no longer matches.
    badChecksum[41] = badChecksum[41] == '0' ? '1' : '0';
    std::ofstream(Path("bad.hex")) << badChecksum;
    WriteFile(Path("short.bin"), Bytes(511));
    // Each case must fail with a file error before any port is opened. The "verify image.hex" case
    // omits --hex-base, so base 0 applies and the record at 0x1E00 falls outside the image.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"write", Path("bad.hex"), "--hex-base", "0x1E00"}, "bad.hex: line 1: bad checksum"},
        {{"verify", Path("image.hex")}, "image.hex: line 1: address 0x1E00 lies outside the image"},
        {{"write", Path("short.bin")}, "short.bin holds 511 bytes; an EEPROM image is exactly 512"},
        {{"write", Path("none.bin")}, "cannot open " + Path("none.bin")},
        {{"read", Path("no-folder/r.bin")}, "cannot save to " + Path("no-folder/r.bin")},
        {{"read", dir}, "it is a directory"},
    };
    // A nonexistent port is added: if the tool opened it the exit code would be 2, so 6 proves the
    // file was checked first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", Path("no-such-tty")});
        EXPECT_EQ(cli.Run(args), 6);
        EXPECT_TRUE(Contains(cli.Err(), c.error)) << cli.Err();
    }
    // Two ports whose reads would land in one file are a usage error.
    EXPECT_EQ(cli.Run({"read", Path("r.bin"), "--port", pty, "--port",
                       "/dev/" + pty.substr(5, 3) + "-" + pty.substr(9)}),
              1);
    // Exit code 1 is a usage error caught before any transfer, and the EEPROM keeps the image
    // written above.
    EXPECT_TRUE(Contains(cli.Err(), "would both save to")) << cli.Err();
    EXPECT_EQ(ReadFile(EepromFile(0)), next);
}

// Three simulators in start order, the middle one silent. The exit code is the worst single
// result, and the two healthy EEPROMs receive the write while the silent one keeps its old bytes.
TEST_F(CliRealtimeTest, ThreeAdaptersAtOnceOneFaulty) {
    const std::string good1 = StartSim(Pattern(3));
    const std::string bad = StartSim(Pattern(3), {"--silent"});
    const std::string good2 = StartSim(Pattern(3));
    WriteFile(Path("new.bin"), Pattern(31));
    const std::vector<std::string> args{"write", Path("new.bin"), "--port", good1,    "--port",
                                        bad,     "--port",        good2,    "--baud", "115200"};
    EXPECT_EQ(cli.Run(args), 3);  // the worst of 0, 3, 0
    EXPECT_EQ(ReadFile(EepromFile(0)), Pattern(31));
    EXPECT_EQ(ReadFile(EepromFile(1)), Pattern(3));
    EXPECT_EQ(ReadFile(EepromFile(2)), Pattern(31));
    EXPECT_TRUE(Contains(cli.Out(), "2 of 3 adapters succeeded")) << cli.Out();
    EXPECT_TRUE(Contains(cli.Out(), bad)) << cli.Out();
    EXPECT_TRUE(Contains(cli.Err(), bad + ": no answer from the adapter")) << cli.Err();

    // A read on several adapters writes one file per port; --json gives one object each.
    EXPECT_EQ(cli.Run({"read", Path("r.bin"), "--port", good1, "--port", good2, "--baud", "115200",
                       "--json"}),
              0)
        << cli.Err();
    // Each adapter's read is saved to its own file name, and both files hold Pattern(31) from the
    // earlier write.
    auto objects = JsonLines(cli.Out());
    ASSERT_EQ(objects.size(), 2u);
    for (const auto& o : objects) {
        EXPECT_EQ(o["exit_code"].toInt(), 0);
        EXPECT_EQ(ReadFile(o["file"].toString().toStdString()), Pattern(31));
    }
    EXPECT_NE(objects[0]["file"], objects[1]["file"]);
}

// About 2.5 s into a read that needs over 4 s, SIGINT must end the tool with 130 within 3 s. It
// must report the interruption and leave no output file.
TEST_F(CliRealtimeTest, CtrlCDuringAReadEndsWith130AndFreesThePort) {
    const std::string pty = StartSim(Pattern(9));
    // At 1200 baud the 512 bytes alone take over 4 s.
    ASSERT_TRUE(cli.Start({"read", Path("r.bin"), "--port", pty, "--baud", "1200"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const auto signalled = std::chrono::steady_clock::now();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(20000), 130) << cli.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
    EXPECT_TRUE(Contains(cli.Err(), "interrupted")) << cli.Err();
    EXPECT_TRUE(ReadFile(Path("r.bin")).empty());  // no file from an unfinished read

    // The port is free for the next run.
    EXPECT_EQ(cli.Run({"read", Path("r.bin"), "--port", pty, "--baud", "115200"}), 0) << cli.Err();
    // A full read right after the interrupted one proves the port and adapter were freed.
    EXPECT_EQ(ReadFile(Path("r.bin")), Pattern(9));
}

// With no --port or --baud, the tool takes the port number and rate from the settings the window
// program stores. COMNR 3 selects COM3, which the PORTS section maps to the pseudo-terminal.
TEST_F(CliRealtimeTest, PortAndBaudDefaultToTheWindowProgramsSettings) {
    const std::string pty = StartSim(Pattern(9));
    storage::Profile::WriteString("SETTINGS", "COMNR", "3");
    storage::Profile::WriteString("SETTINGS", "BAUDRATE", "57600");
    storage::Profile::WriteString("PORTS", "COM3", QString::fromStdString(pty));
    // Flush writes the settings out so the separate tool process can read them.
    storage::Profile::Flush();
    EXPECT_EQ(cli.Run({"probe"}), 0) << cli.Err();
    EXPECT_EQ(cli.Out(), "COM3 (" + pty + "): the adapter answers at 57600 baud\n");

    // The port list shows where COM3 leads.
    EXPECT_EQ(cli.Run({"ports", "--json"}), 0);
    // The port list has to contain the pseudo-terminal's entry, with COM3 as its first COM name.
    bool found = false;
    for (const auto& o : JsonLines(cli.Out())) {
        if (o["device"].toString().toStdString() != pty) continue;
        found = true;
        EXPECT_TRUE(o["present"].toBool());
        EXPECT_EQ(o["access"].toString(), "present");
        EXPECT_EQ(o["com"].toArray().first().toString(), "COM3");
    }
    EXPECT_TRUE(found) << cli.Out();

    // A leading zero is no octal: the line runs at the rate the report gives.
    storage::Profile::WriteString("SETTINGS", "BAUDRATE", "0115200");
    // The stored "0115200" must run the line at 115200, as the JSON `baud` shows.
    storage::Profile::Flush();
    EXPECT_EQ(cli.Run({"probe", "--json"}), 0) << cli.Err();
    auto probed = JsonLines(cli.Out());
    ASSERT_EQ(probed.size(), 1u);
    EXPECT_EQ(probed[0]["baud"].toInt(), 115200);

    // A stored rate that cannot be parsed is a usage error, exit code 1.
    storage::Profile::WriteString("SETTINGS", "BAUDRATE", "fast");
    storage::Profile::Flush();
    EXPECT_EQ(cli.Run({"probe"}), 1);
    EXPECT_TRUE(Contains(cli.Err(), "the stored baud rate 'fast' is not usable")) << cli.Err();
    // The settings folder is the whole program's: later tests find the default rate again.
    storage::Profile::WriteString("SETTINGS", "BAUDRATE", "9600");
    // Restores a usable rate for the tests that run after this one.
    storage::Profile::Flush();
}

}  // namespace

int main(int argc, char** argv) {
    // The tool inherits this settings folder: nothing touches the user's own settings.
    testsupport::UseTemporaryConfigHome();
    // The Qt application object exists for the whole run and is created after the settings folder
    // is switched.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
