// The worker with the real serial backend against adapter-sim on a pseudo-terminal, in real
// time. Each transfer is bounded: a hang fails the test instead of blocking the run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSerialPort>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>

#include "link/SerialPort.h"
#include "link/TransferWorker.h"
#include "tests/support/AdapterSimProcess.h"
#include "tests/support/WorkerHarness.h"

namespace {

// Upper bound for one transfer; Run ends the whole test process when it is passed.
constexpr auto kTransferLimit = std::chrono::seconds(40);

// An unopenable file gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class LinkRealtimeTest : public ::testing::Test {
  protected:
    // Seeds the simulated EEPROM with a known 512-byte pattern, byte i being (i*13+5) mod 256;
    // byte 20 is 265 mod 256 = 9.
    void SetUp() override {
        char pattern[] = "/tmp/zelkor-eeprom-XXXXXX";
        dir_ = mkdtemp(pattern);
        eepromFile = dir_ + "/eeprom.bin";
        std::vector<uint8_t> bytes(512);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + 5);
        WriteFile(eepromFile, bytes);
        // Port 1 is the one StartSim maps the simulator to.
        settings.portNumber = "1";
        settings.baudRate = "115200";
        // A length of 3 serves as a marker: the failure tests check it is unchanged when a read
        // does not complete.
        image.validLength = 3;
    }
    void TearDown() override {
        // The simulator is stopped before its EEPROM file is deleted; std::remove then removes the
        // directory only because it is empty by then.
        sim.Stop();
        std::remove(eepromFile.c_str());
        std::remove(dir_.c_str());
    }

    void StartSim(std::vector<std::string> options) {
        // --eeprom goes first so every simulator run is backed by this test's file.
        options.insert(options.begin(), {"--eeprom", eepromFile});
        ASSERT_TRUE(sim.Start(options));
        sim.MapToPort(1);
    }

    // Runs one transfer on a worker thread, as the dialog would.
    int32_t Run(char operation) {
        settings.operation = operation;
        // Set to 1 before the worker starts; the first test expects it back at 0 once the transfer
        // is over.
        flags.workerRunning = 1;
        // The recorder runs from before the worker starts until after it ended, so its log covers
        // the whole transfer.
        recorder.Start(mailbox);
        auto result = std::async(std::launch::async, [this] {
            return devlink::TransferWorker(
                {settings, image, port, mailbox, flags, platform::SystemClock(), &recorder});
        });
        // A hung worker cannot be abandoned: the future from std::async blocks in its destructor.
        // So the test flushes output and ends the process with _Exit instead of returning.
        if (result.wait_for(kTransferLimit) != std::future_status::ready) {
            ADD_FAILURE() << "transfer did not end";
            std::fflush(nullptr);
            std::_Exit(1);
        }
        recorder.Stop();
        return result.get();
    }

    // Keeps only message-box entries, those beginning with "box ".
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const auto& e : recorder.Log())
            if (e.rfind("box ", 0) == 0) boxes.push_back(e);
        return boxes;
    }

    std::string dir_;
    std::string eepromFile;
    testsupport::AdapterSimProcess sim;
    devlink::SerialPort port;
    devlink::WorkerMailbox mailbox;
    devlink::WorkerFlags flags;
    devlink::ProgramSettings settings;
    image::EepromImage image;
    testsupport::MailboxRecorder recorder;
};

TEST_F(LinkRealtimeTest, FullReadThenFullWrite) {
    StartSim({});
    settings.wpo = 1;
    EXPECT_EQ(Run('R'), devlink::ResultEnded);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box EE READ|EEPROM read OK|0"});
    // A complete read replaces the marker length 3 with all 512 bytes.
    EXPECT_EQ(image.validLength, 512u);
    EXPECT_EQ(std::vector<uint8_t>(image.data.begin(), image.data.end()), ReadFile(eepromFile));

    // Change the image and write it back, at another rate.
    for (size_t i = 0; i < 512; ++i) image.data[i] = uint8_t(0xA0 ^ i);
    settings.wpo = 0;
    settings.baudRate = "9600";
    EXPECT_EQ(Run('W'), devlink::ResultEnded);
    EXPECT_EQ(Boxes().back(), "box EE WRITE|EEPROM write OK|0");
    EXPECT_EQ(std::vector<uint8_t>(image.data.begin(), image.data.end()), ReadFile(eepromFile));
    EXPECT_EQ(flags.workerRunning.load(), 0u);
    EXPECT_EQ(sim.Stop(), 0);  // a clean exit on SIGTERM
    // Compared again after Stop, once the simulator has exited and saved its EEPROM to the file.
    EXPECT_EQ(std::vector<uint8_t>(image.data.begin(), image.data.end()), ReadFile(eepromFile));
}

TEST_F(LinkRealtimeTest, StalledReadTimesOut) {
    StartSim({"--stall-read-at-block", "5"});
    // A copy of the image data before the read, to show a failed read changes none of it.
    const auto before = image.data;
    EXPECT_EQ(Run('R'), devlink::ResultFailed);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box READ|Timeout !|0"});
    // The blocks that did come never reach the image.
    EXPECT_EQ(image.validLength, 3u);
    EXPECT_EQ(image.data, before);
}

TEST_F(LinkRealtimeTest, AdapterVanishingMidReadEndsWithAFailedRead) {
    StartSim({"--disconnect-at-byte", "200"});
    EXPECT_EQ(Run('R'), devlink::ResultFailed);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box READ|bytes cnt: -2|0"});
    EXPECT_EQ(image.validLength, 3u);
    // After the disconnect the simulator exits on its own; WaitExit waits for that with a bound of
    // 5000.
    EXPECT_EQ(sim.WaitExit(5000), 0);
}

// Runs this test program a second time as "another program" that holds the port open.
class PortHolder {
  public:
    // Re-runs this binary with --hold-port and the device path, its stdout on a pipe; true only
    // once "held" is read within 10 seconds, that is, once the other program has the port open.
    bool Start(const std::string& device) {
        int out[2];
        // O_CLOEXEC keeps both pipe ends out of the exec'd program; the copy that dup2 makes on
        // stdout does not carry the flag and survives the exec.
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            execl("/proc/self/exe", "link_e2e_tests", kHoldPortOption, device.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit avoids running the parent's copied state in the
            // child.
            _exit(127);
        }
        // Closing the parent's write end means a child that dies before writing ends the wait with
        // end of file instead of a hang.
        close(out[1]);
        char reply[8] = {};
        pollfd pfd{out[0], POLLIN, 0};
        // With a failed fork, pid_ is -1 and nothing is polled or read.
        bool ok = pid_ > 0 && poll(&pfd, 1, 10000) == 1 && read(out[0], reply, 4) == 4 &&
                  std::strncmp(reply, "held", 4) == 0;
        close(out[0]);
        return ok;
    }
    ~PortHolder() {
        if (pid_ > 0) {
            // SIGTERM ends the holder, which is sleeping in pause, and waitpid reaps it so the
            // port is free before the next Run.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    static constexpr const char* kHoldPortOption = "--hold-port";

  private:
    pid_t pid_ = -1;
};

TEST_F(LinkRealtimeTest, PortHeldByAnotherProgram) {
    StartSim({});
    {
        PortHolder holder;
        ASSERT_TRUE(holder.Start(sim.PtyPath()));
        EXPECT_EQ(Run('R'), devlink::ResultPortOpenFailed);
        // The whole log, not just its boxes, is this one box: the worker stops at opening the
        // port.
        EXPECT_EQ(recorder.Log(), std::vector<std::string>{"box ERROR|Can't open COM|16"});
        EXPECT_EQ(image.validLength, 3u);
    }
    // Free again: the next transfer connects.
    EXPECT_EQ(Run('X'), devlink::ResultEnded);
    // The last log entry shows the worker connected once the port was free again.
    EXPECT_EQ(recorder.Log().back(), "status 1020 Connect");
}

}  // namespace

int main(int argc, char** argv) {
    // Chosen only when PortHolder starts this binary with the option and a device; otherwise the
    // tests run.
    if (argc == 3 && std::strcmp(argv[1], PortHolder::kHoldPortOption) == 0) {
        // The other program: hold the port until told to stop.
        QCoreApplication app(argc, argv);
        QSerialPort port;
        port.setPortName(QString::fromLocal8Bit(argv[2]));
        // Exits without printing "held", so Start in the parent returns false.
        if (!port.open(QIODevice::ReadWrite)) return 1;
        std::fputs("held", stdout);
        std::fflush(stdout);
        // Sleeps until a signal arrives; SIGTERM from ~PortHolder ends the process.
        pause();
        return 0;
    }
    testsupport::UseTemporaryConfigHome();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
