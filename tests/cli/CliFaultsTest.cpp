// zelkor-cli where a production line and an attacker push it: signals, full output, early
// failures with --json, partial writes, odd names and odd ports. A process against simulated
// adapters on pseudo-terminals, in real time, every run bounded.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "tests/cli/CliProcess.h"
#include "tests/cli/CliSimTest.h"
#include "tests/cli/CliTestFiles.h"
#include "tests/support/AdapterSimProcess.h"

namespace {

using namespace clitest;

// Generous: the machine running these may be busy with other builds.
constexpr int kRunMs = 60000;

// Uses the CliSimTest fixture unchanged; the tests below rely on its cli process, its simulated
// adapters in sims, its temporary paths and helpers such as StartSim, Pattern and JsonLines.
class CliFaultsTest : public CliSimTest {};

// Each case fails before any port is opened, yet with --json it must still print exactly one
// object per requested port. For example, the duplicate /dev/a case gives two "usage" objects with
// exit code 1. With no --port, the port comes from the stored COMNR and is reported as "COM2". A
// bad --baud with no port gives one object whose port is empty.
TEST_F(CliFaultsTest, WithJsonEveryEarlyFailureIsAnObjectPerPort) {
    WriteFile(Path("short.bin"), Bytes(511));
    // Settings whose stored rate is unusable, in a folder of their own.
    const std::string config = Path("config");
    mkdir(config.c_str(), 0700);
    mkdir((config + "/ZELKORLINK").c_str(), 0700);
    // COMNR=2 and an unusable BAUDRATE are read only when the run names no --port or --baud. That
    // yields the port COM2 and the usage error that quotes 'fast'.
    std::ofstream(config + "/ZELKORLINK/zelkor.conf") << "[SETTINGS]\nBAUDRATE=fast\nCOMNR=2\n";
    struct Case {
        std::vector<std::string> args;
        bool storedSettings;
        int exitCode;
        const char* result;
        std::vector<std::string> ports;
        const char* message;
    } cases[] = {
        {{"write", Path("none.bin"), "--port", "/dev/a", "--port", "/dev/b"},
         false,
         6,
         "file-error",
         {"/dev/a", "/dev/b"},
         "cannot open"},
        {{"verify", Path("short.bin"), "--port", "/dev/a"},
         false,
         6,
         "file-error",
         {"/dev/a"},
         "holds 511 bytes"},
        {{"probe", "--port", "/dev/a", "--port", "/dev/a"},
         false,
         1,
         "usage",
         {"/dev/a", "/dev/a"},
         "names the same device"},
        {{"probe"}, true, 1, "usage", {"COM2"}, "the stored baud rate 'fast' is not usable"},
        {{"probe", "--baud", "fast"}, false, 1, "usage", {""}, "--baud needs a baud rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        // Only the case marked storedSettings points XDG_CONFIG_HOME at the folder prepared above.
        if (c.storedSettings) cli.SetEnv("XDG_CONFIG_HOME", config);
        EXPECT_EQ(cli.Run(args, kRunMs), c.exitCode) << cli.Err();
        const auto objects = JsonLines(cli.Out());
        ASSERT_EQ(objects.size(), c.ports.size()) << cli.Out();
        for (size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(objects[i]["port"].toString().toStdString(), c.ports[i]);
            EXPECT_EQ(objects[i]["result"].toString(), c.result);
            EXPECT_EQ(objects[i]["exit_code"].toInt(), c.exitCode);
            EXPECT_TRUE(Contains(objects[i]["message"].toString().toStdString(), c.message))
                << cli.Out();
            EXPECT_FALSE(objects[i]["tool_version"].toString().isEmpty());
            // Every write's object says how much it wrote: here nothing.
            if (c.args[0] == "write") {
                // toInt(-1) turns a missing key into -1, so this check passes only when
                // written_bytes is present and equals 0.
                EXPECT_EQ(objects[i]["written_bytes"].toInt(-1), 0);
            }
        }
    }
}

// Writes to /dev/full always fail with no space left. The tool must detect this and exit 6 with a
// message on stderr, both for a verify's JSON report and for the plain --help text.
TEST_F(CliFaultsTest, AReportThatCannotBeWrittenIsAFailure) {
    const std::string pty = StartSim(Pattern(3));
    WriteFile(Path("img.bin"), Pattern(3));
    cli.SetStdout("/dev/full");
    EXPECT_EQ(
        cli.Run({"verify", Path("img.bin"), "--port", pty, "--baud", "115200", "--json"}, kRunMs),
        6);
    EXPECT_TRUE(Contains(cli.Err(), "cannot write the report to standard output")) << cli.Err();
    cli.SetStdout("/dev/full");
    EXPECT_EQ(cli.Run({"--help"}, kRunMs), 6);

    // A reader that went away: the pipe's read end is closed before the tool writes.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The child makes the pipe's write end its stdout and closes both original ends, then execs
    // the tool. If execv returns, it exits 127.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::string exe = clitest::CliProcess::ExecutablePath();
        char help[] = "--help";
        char* argv[] = {exe.data(), help, nullptr};
        execv(exe.c_str(), argv);
        _exit(127);
    }
    // The parent closes its ends too, so no read end stays open and the tool's first write meets a
    // broken pipe.
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The tool must not die of SIGPIPE; it has to notice the failed write itself and exit with 6.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 6);
}

TEST_F(CliFaultsTest, TermAndHangupCancelCloseAndReportLikeCtrlC) {
    const std::string pty = StartSim(Pattern(9));
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // At 1200 baud the 512 bytes alone take over 4 s.
        ASSERT_TRUE(cli.Start({"read", Path("r.bin"), "--port", pty, "--baud", "1200", "--json"}));
        // 2500 ms falls inside the 512-byte transfer, so the signal arrives mid-read.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        cli.Signal(signal);
        // The expected code is 128 plus the signal number: 143 for SIGTERM and 129 for SIGHUP.
        EXPECT_EQ(cli.Wait(kRunMs), 128 + signal) << cli.Err();
        const auto objects = JsonLines(cli.Out());
        ASSERT_EQ(objects.size(), 1u) << cli.Out();
        EXPECT_EQ(objects[0]["result"].toString(), "interrupted");
        EXPECT_EQ(objects[0]["exit_code"].toInt(), 128 + signal);
        // An interrupted read must leave the target empty rather than save a partial image.
        EXPECT_TRUE(ReadFile(Path("r.bin")).empty());
    }
    // The port was closed: the next run has it.
    EXPECT_EQ(cli.Run({"probe", "--port", pty, "--baud", "115200"}, kRunMs), 0) << cli.Err();
}

TEST_F(CliFaultsTest, ACtrlCTheCallerIgnoresStaysIgnored) {
    const std::string pty = StartSim(Pattern(9));
    // An ignored SIGINT is inherited across exec. The tool must leave it ignored, so the signal
    // has no effect and the read finishes with exit 0 and the full image.
    cli.IgnoreSignal(SIGINT);
    ASSERT_TRUE(cli.Start({"read", Path("r.bin"), "--port", pty, "--baud", "9600"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(kRunMs), 0) << cli.Err();
    EXPECT_EQ(ReadFile(Path("r.bin")), Pattern(9));
}

TEST_F(CliFaultsTest, AFailedWriteSaysHowFarItGot) {
    WriteFile(Path("img.bin"), Pattern(7));
    struct Case {
        std::vector<std::string> faults;
        int exitCode;
        // written is the expected written_bytes. The exit codes separate the failures: 4 for a
        // missing echo, 5 for a wrong echo, 3 for a silent adapter.
        int written;
        const char* detail;
    } cases[] = {
        {{"--no-echo-at-byte", "40"},
         4,
         40,
         "transfer failed: No ACK ! after 40 of 512 bytes; the EEPROM is partly written"},
        {{"--wrong-echo-at-byte", "17"}, 5, 17, "after 17 of 512 bytes; the EEPROM is partly"},
        {{}, 0, 512, "EEPROM write OK"},
        {{"--silent"}, 3, 0, "no answer from the adapter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        const std::string pty = StartSim(Pattern(3), c.faults);
        EXPECT_EQ(cli.Run({"write", Path("img.bin"), "--port", pty, "--baud", "115200", "--json"},
                          kRunMs),
                  c.exitCode);
        const auto objects = JsonLines(cli.Out());
        ASSERT_EQ(objects.size(), 1u) << cli.Out();
        EXPECT_EQ(objects[0]["written_bytes"].toInt(-1), c.written);
        EXPECT_TRUE(Contains(objects[0]["detail"].toString().toStdString(), c.detail)) << cli.Out();
        // Each case starts its own simulator; stopping it frees its pseudo-terminal before the
        // next case starts another.
        sims.back()->Stop();
    }
}

TEST_F(CliFaultsTest, AnInterruptedWriteSaysHowMuchOfTheEepromChanged) {
    WriteFile(Path("img.bin"), Pattern(7));
    const std::string pty = StartSim(Pattern(3));
    ASSERT_TRUE(cli.Start({"write", Path("img.bin"), "--port", pty, "--baud", "1200"}));
    // At 1200 baud the 512 bytes take over 4 s, so after 3000 ms part of the image has been sent
    // but not all of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    cli.Signal(SIGINT);
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(cli.Wait(kRunMs), 130) << cli.Err();
    EXPECT_TRUE(Contains(cli.Err(), "interrupted after ")) << cli.Err();
    EXPECT_TRUE(Contains(cli.Err(), " of 512 bytes; the EEPROM is partly written")) << cli.Err();

    // Ctrl+C during the connect sequence, after the sync loop (its 500 ms pause follows the
    // reset's 450 ms): not one byte may be written.
    sims.back()->Stop();
    const std::string fresh = StartSim(Pattern(3));
    ASSERT_TRUE(cli.Start({"write", Path("img.bin"), "--port", fresh, "--baud", "115200"}));
    // 900 ms is past the 450 ms reset but before the pause ends at 450 + 500 = 950 ms, so no data
    // byte has been sent yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(kRunMs), 130) << cli.Err();
    // The simulated EEPROM must still hold the Pattern(3) contents it was started with.
    EXPECT_EQ(ReadFile(EepromFile(1)), Pattern(3));
    EXPECT_FALSE(Contains(cli.Err(), "partly written")) << cli.Err();
}

TEST_F(CliFaultsTest, AReadFirstProvesItsTargetCanBeWritten) {
    // The name fits the system's limit; the temporary file a save makes beside it does not.
    const std::string longName = Path(std::string(250, 'r'));
    // The port does not exist. Exit 6 instead of a port error shows that the target file is
    // checked before any port is opened.
    EXPECT_EQ(cli.Run({"read", longName, "--port", Path("no-such-tty")}, kRunMs), 6);
    EXPECT_TRUE(Contains(cli.Err(), "cannot save to " + longName)) << cli.Err();
}

TEST_F(CliFaultsTest, AReadIntoAFolderItMayNotWriteFailsBeforeAnyPort) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
    // A folder the tool's user may enter but not write, as a read-only share would be.
    const std::string folder = Path("readonly");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // dir gets mode 0755 so that the unprivileged user can reach the folder inside it.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // The run uses a uid and gid that do not own the folder, so its 0755 mode denies them write
    // access. This is why the test needs root.
    cli.RunAs(65534, 65534);
    // The missing port would give 2: the file error comes first.
    EXPECT_EQ(cli.Run({"read", folder + "/r.bin", "--port", Path("no-such-tty"), "--baud", "9600"},
                      kRunMs),
              6)
        << cli.Err();
    EXPECT_TRUE(Contains(cli.Err(), "cannot save to " + folder + "/r.bin: permission denied"))
        << cli.Err();
}

TEST_F(CliFaultsTest, NamesThatAreNoValidTextKeepTheirBytes) {
    const std::string pty = StartSim(Pattern(21));
    // A lone 0xff byte is never valid UTF-8, so the name survives only if the tool passes the raw
    // bytes to the file system for both the read and the verify.
    const std::string name = Path("out\xff.bin");
    ASSERT_EQ(cli.Run({"read", name, "--port", pty, "--baud", "115200"}, kRunMs), 0) << cli.Err();
    EXPECT_EQ(ReadFile(name), Pattern(21));
    EXPECT_EQ(cli.Run({"verify", name, "--port", pty, "--baud", "115200"}, kRunMs), 0) << cli.Err();
}

TEST_F(CliFaultsTest, APortThatIsNoSerialDeviceSaysSo) {
    WriteFile(Path("plain"), Bytes(3));
    mkfifo(Path("fifo").c_str(), 0600);
    // A regular file, a character device that is not a terminal, and a named pipe with no writer
    // are all rejected with exit 2. Each run is bounded by kRunMs, so a hang on the FIFO fails the
    // test instead of blocking it.
    for (const std::string& port : {Path("plain"), std::string("/dev/null"), Path("fifo")}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(cli.Run({"probe", "--port", port, "--baud", "9600"}, kRunMs), 2);
        EXPECT_TRUE(Contains(cli.Err(), "cannot open the port: not a serial device")) << cli.Err();
    }
}

TEST_F(CliFaultsTest, VerboseTracesEachConnectStepAndFailuresNameTheirStep) {
    const std::string pty = StartSim(Pattern(3));
    EXPECT_EQ(cli.Run({"probe", "-v", "--port", pty, "--baud", "57600", "--wpo"}, kRunMs), 0)
        << cli.Err();
    // Each fragment must appear somewhere in stderr. Together they cover the connect sequence from
    // reset through the confirmation at the new rate.
    for (const char* step :
         {") reset: DTR low", ") sync: attempt 1: ", ") ready byte: got ",
          ") WPO: sent FF AA 91 08 F7 00 FF, got B1", ") handshake: sent FF AA 85, got A5",
          ") baud switch: to 57600 baud", ") confirmation: sent 2A 43, got 8E 0F"}) {
        EXPECT_TRUE(Contains(cli.Err(), "zelkor-cli: " + pty + ": +")) << cli.Err();
        EXPECT_TRUE(Contains(cli.Err(), step)) << step << "\n" << cli.Err();
    }
    EXPECT_TRUE(Contains(cli.Out(), "the adapter answers at 57600 baud")) << cli.Out();
    sims.back()->Stop();

    // Without -v the failed step is still named, in the text and in the JSON detail.
    const std::string quiet = StartSim(Pattern(3), {"--handshake-reply", "missing"});
    EXPECT_EQ(cli.Run({"probe", "--port", quiet, "--baud", "57600", "--json"}, kRunMs), 3);
    const auto objects = JsonLines(cli.Out());
    ASSERT_EQ(objects.size(), 1u) << cli.Out();
    EXPECT_EQ(objects[0]["detail"].toString(), "no answer from the adapter: no handshake reply");
    // Without -v, stderr must stay empty: the failed step is reported only in the JSON detail on
    // stdout.
    EXPECT_EQ(cli.Err(), "");
}

TEST_F(CliFaultsTest, TheLowestRateTheToolTakesWorks) {
    // A character takes 33 ms at 300 baud, well inside the link's 100 ms wait for each byte.
    const std::string pty = StartSim(Pattern(15));
    WriteFile(Path("img.bin"), Pattern(15));
    // The timeout is doubled: at 33 ms per character, 512 bytes alone take about 512 × 33 ≈ 17 s.
    EXPECT_EQ(cli.Run({"verify", Path("img.bin"), "--port", pty, "--baud", "300"}, 2 * kRunMs), 0)
        << cli.Err();
    // 299 is refused as a usage error with exit 1, which makes 300 the lowest accepted rate.
    EXPECT_EQ(cli.Run({"probe", "--port", pty, "--baud", "299"}, kRunMs), 1);
    EXPECT_TRUE(Contains(cli.Err(), "--baud 299 is too slow")) << cli.Err();
}

TEST_F(CliFaultsTest, TheSettingsWarningNamesTheTool) {
    const std::string config = Path("config");
    mkdir(config.c_str(), 0700);
    mkdir((config + "/ZELKORLINK").c_str(), 0700);
    // A folder in place of the settings file makes reading the settings fail, which triggers the
    // warning.
    mkdir((config + "/ZELKORLINK/zelkor.conf").c_str(), 0700);  // a folder, not a file
    cli.SetEnv("XDG_CONFIG_HOME", config);
    // The exit code is not checked; the run is made only so that the tool tries to read the stored
    // settings.
    cli.Run({"probe", "--port", Path("no-such-tty")}, kRunMs);  // reads the stored rate
    // rfind with position 0 matches only at the start, so the warning must be the first thing on
    // stderr and must begin with the tool's name.
    EXPECT_EQ(cli.Err().rfind("zelkor-cli: settings file ", 0), 0u) << cli.Err();
}

}  // namespace
