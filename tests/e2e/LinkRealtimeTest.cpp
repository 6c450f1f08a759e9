// The worker with the real serial backend against adapter-sim on a pseudo-terminal, in real
// time. Each transfer is bounded: a hang fails the test instead of blocking the run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSerialPort>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>

#include "link/SerialPort.h"
#include "link/TransferWorker.h"
#include "tests/support/AdapterSimProcess.h"
#include "tests/support/WorkerHarness.h"

namespace {

constexpr auto kTransferLimit = std::chrono::seconds(40);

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
    void SetUp() override {
        char pattern[] = "/tmp/zelkor-eeprom-XXXXXX";
        dir_ = mkdtemp(pattern);
        eepromFile = dir_ + "/eeprom.bin";
        std::vector<uint8_t> bytes(512);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + 5);
        WriteFile(eepromFile, bytes);
        settings.portNumber = "1";
        settings.baudRate = "115200";
        image.validLength = 3;
    }
    void TearDown() override {
        sim.Stop();
        std::remove(eepromFile.c_str());
        std::remove(dir_.c_str());
    }

    void StartSim(std::vector<std::string> options) {
        options.insert(options.begin(), {"--eeprom", eepromFile});
        ASSERT_TRUE(sim.Start(options));
        sim.MapToPort(1);
    }

    // Runs one transfer on a worker thread, as the dialog would.
    int32_t Run(char operation) {
        settings.operation = operation;
        flags.workerRunning = 1;
        recorder.Start(mailbox);
        auto result = std::async(std::launch::async, [this] {
            return devlink::TransferWorker(
                {settings, image, port, mailbox, flags, platform::SystemClock(), &recorder});
        });
        if (result.wait_for(kTransferLimit) != std::future_status::ready) {
            ADD_FAILURE() << "transfer did not end";
            std::fflush(nullptr);
            std::_Exit(1);
        }
        recorder.Stop();
        return result.get();
    }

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
    devlink::EepromImage image;
    testsupport::MailboxRecorder recorder;
};

TEST_F(LinkRealtimeTest, FullReadThenFullWrite) {
    StartSim({});
    settings.wpo = 1;
    EXPECT_EQ(Run('R'), devlink::ResultEnded);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box EE READ|EEPROM read OK|0"});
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
}

TEST_F(LinkRealtimeTest, StalledReadTimesOut) {
    StartSim({"--stall-read-at-block", "5"});
    const auto before = image.data;
    EXPECT_EQ(Run('R'), devlink::ResultFailed);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box READ|Timeout !|0"});
    EXPECT_EQ(image.validLength, 3u);
    auto file = ReadFile(eepromFile);
    EXPECT_TRUE(std::equal(image.data.begin(), image.data.begin() + 80, file.begin()));
    EXPECT_TRUE(std::equal(image.data.begin() + 80, image.data.end(), before.begin() + 80));
}

TEST_F(LinkRealtimeTest, AdapterVanishingMidReadEndsWithAFailedRead) {
    StartSim({"--disconnect-at-byte", "200"});
    EXPECT_EQ(Run('R'), devlink::ResultFailed);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"box READ|bytes cnt: -2|0"});
    EXPECT_EQ(image.validLength, 3u);
    EXPECT_EQ(sim.WaitExit(5000), 0);
}

TEST_F(LinkRealtimeTest, PortHeldByAnotherProgram) {
    StartSim({});
    QSerialPort other;
    other.setPortName(QString::fromStdString(sim.PtyPath()));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    EXPECT_EQ(Run('R'), devlink::ResultPortOpenFailed);
    EXPECT_EQ(recorder.Log(), std::vector<std::string>{"box ERROR|Can't open COM|16"});
    other.close();

    // Free again: the next transfer connects.
    EXPECT_EQ(Run('X'), devlink::ResultEnded);
    EXPECT_EQ(recorder.Log().back(), "status 1020 Connect");
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::UseTemporaryConfigHome();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
