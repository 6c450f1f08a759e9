// Many transfers against the simulated adapter in virtual time, each with faults and a cancel
// drawn at random, checking after every run what must hold whatever happened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/SerialPort.h"
#include "link/TransferWorker.h"
#include "tests/support/SimSerialDevice.h"

namespace {

using devlink::SerialDevice;

constexpr int kRuns = 4000;
// Longest a worker may take: the connect sequence (a never-quiet line's 31 attempts and four
// replies at their deadlines included) and then, per block of a read or byte of a write, one
// reply at its deadline plus the injected delays.
constexpr uint32_t kConnectBoundMs = 10'000;
constexpr uint32_t kExchangeBoundMs = 800;

// What the host saw on the line during one run.
struct LineRecord {
    std::vector<uint8_t> written;   // every byte the port wrote
    std::vector<uint8_t> received;  // every byte the port read
    size_t receivedAtCommand = 0;   // received.size() when "*R" or "*W" went out
    size_t writtenAtCommand = 0;
    bool commandSent = false;
    bool watchdogFired = false;
};

// How much one run spoils the line, in per-mille per device call.
struct Spoil {
    int garbage = 0;                   // a byte the adapter never sent
    int drop = 0;                      // a byte lost on the way, in either direction
    int delay = 0;                     // the byte comes up to 40 ms late
    int stall = 0;                     // the line goes quiet for a few device reads
    uint32_t vanishAtMs = UINT32_MAX;  // from then on the device is gone
};

// Sits between the port and the simulated line and spoils it as drawn.
class SpoilingDevice : public SerialDevice {
  public:
    SpoilingDevice(std::unique_ptr<SerialDevice> inner, platform::VirtualClock& clock,
                   std::mt19937& rng, const Spoil& spoil, LineRecord& record, uint32_t start,
                   uint32_t boundMs)
        : inner_(std::move(inner)),
          clock_(clock),
          rng_(rng),
          spoil_(spoil),
          record_(record),
          start_(start),
          boundMs_(boundMs) {}

    bool Open(const std::string& name) override { return inner_->Open(name); }

    int ReadByte(uint8_t& byte) override {
        if (Gone()) return -1;
        if (stallLeft_ > 0 || Roll(spoil_.stall)) {
            if (stallLeft_ == 0) stallLeft_ = Uniform(1, 8);
            --stallLeft_;
            clock_.Advance(kReadTimeoutMs);
            return 0;
        }
        if (Roll(spoil_.delay)) clock_.Advance(Uniform(1, 40));
        if (Roll(spoil_.garbage)) {
            byte = static_cast<uint8_t>(Uniform(0, 255));
            record_.received.push_back(byte);
            return 1;
        }
        for (;;) {
            const int got = inner_->ReadByte(byte);
            if (got == 1 && Roll(spoil_.drop)) continue;  // lost; the read goes on waiting
            if (got == 1) record_.received.push_back(byte);
            return got;
        }
    }

    int32_t Write(const uint8_t* data, int32_t count, uint32_t timeoutMs) override {
        if (Gone()) return -1;
        record_.written.insert(record_.written.end(), data, data + count);
        if (count == 2 && data[0] == '*' && (data[1] == 'R' || data[1] == 'W')) {
            record_.commandSent = true;
            record_.receivedAtCommand = record_.received.size();
            record_.writtenAtCommand = record_.written.size();
        }
        if (Roll(spoil_.drop)) return count;  // went out, never arrived
        return inner_->Write(data, count, timeoutMs);
    }

    bool SetBaud(uint32_t baud) override { return !Gone() && inner_->SetBaud(baud); }
    bool SetDtr(bool on) override { return !Gone() && inner_->SetDtr(on); }
    bool SetRts(bool on) override { return !Gone() && inner_->SetRts(on); }
    bool Close() override { return inner_->Close(); }
    uint32_t LastError() const override { return inner_->LastError(); }

  private:
    uint32_t Elapsed() const { return clock_.GetTickCount() - start_; }
    // Gone for good once the drawn moment has come; also the watchdog that ends a worker
    // which overstays its bound (and marks the run as failed).
    bool Gone() {
        if (Elapsed() > boundMs_) record_.watchdogFired = true;
        return Elapsed() >= spoil_.vanishAtMs || record_.watchdogFired;
    }
    bool Roll(int perMille) { return perMille > 0 && Uniform(0, 999) < perMille; }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::unique_ptr<SerialDevice> inner_;
    platform::VirtualClock& clock_;
    std::mt19937& rng_;
    const Spoil& spoil_;
    LineRecord& record_;
    const uint32_t start_;
    const uint32_t boundMs_;
    int stallLeft_ = 0;
};

// Serves every request on the worker's own thread the moment it is posted, keeps the boxes,
// and raises the cancel flag at a drawn request.
class InlineDialog : public devlink::MailboxExecutor {
  public:
    InlineDialog(devlink::WorkerMailbox& mailbox, devlink::WorkerFlags& flags, int cancelAt)
        : flags_(flags), cancelAt_(cancelAt) {
        mailbox.uiReady = 1;
        mailbox.onPosted = [this, &mailbox] {
            mailbox.ServeOnce(*this);
            if (++served_ == cancelAt_) flags_.cancelRequested = 1;
        };
    }
    void SetStatusText(uint32_t, const char*) override {}
    void ShowMessageBox(const char* text, const char*, uint32_t) override { boxes.push_back(text); }
    std::vector<std::string> boxes;

  private:
    devlink::WorkerFlags& flags_;
    const int cancelAt_;
    int served_ = 0;
};

uint32_t BaseSeed() {
    if (const char* fixed = std::getenv("ZELKOR_SEED"))
        return static_cast<uint32_t>(std::strtoul(fixed, nullptr, 10));
    return std::random_device{}();
}

// One run drawn from `seed`; returns what went wrong, empty when all held.
std::string RunOnce(uint32_t seed) {
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](int percent) { return uniform(0, 99) < percent; };

    adaptersim::Faults faults;
    faults.silent = chance(3);
    faults.neverQuiet = chance(3);
    auto reply = [&] {
        return chance(90) ? adaptersim::Reply::Ok : static_cast<adaptersim::Reply>(uniform(1, 3));
    };
    faults.wpoReply = reply();
    faults.helloReply = reply();
    faults.confirmReply = reply();
    if (chance(15)) faults.stallReadAtBlock = uniform(0, 31);
    if (chance(15)) faults.wrongEchoAtByte = uniform(0, 511);
    if (chance(10)) faults.noEchoAtByte = uniform(0, 511);
    if (chance(10)) faults.disconnectAtByte = uniform(0, 511);
    if (chance(30)) faults.writeTimeUs = static_cast<uint32_t>(uniform(0, 5000));

    Spoil spoil;
    if (chance(40)) {
        spoil.garbage = uniform(0, 3);
        spoil.drop = uniform(0, 3);
        spoil.delay = uniform(0, 30);
        spoil.stall = uniform(0, 5);
    }
    if (chance(10)) spoil.vanishAtMs = static_cast<uint32_t>(uniform(0, 6000));

    const char op = chance(50) ? 'R' : 'W';
    const uint32_t boundMs = kConnectBoundMs + (op == 'R' ? 32 : 512) * kExchangeBoundMs;

    platform::VirtualClock clock(static_cast<uint32_t>(uniform(0, 1 << 30)) * 4u);
    adaptersim::SimLine line(clock, faults);
    for (auto& b : line.Model().Eeprom()) b = static_cast<uint8_t>(uniform(0, 255));
    LineRecord record;
    const uint32_t start = clock.GetTickCount();
    devlink::SerialPort port(
        clock,
        [&] {
            return std::make_unique<SpoilingDevice>(line.MakeDevice(), clock, rng, spoil, record,
                                                    start, boundMs);
        },
        [](const std::string& com) { return com; });

    devlink::ProgramSettings settings;
    settings.portNumber = "1";
    const int bauds[] = {9600, 19200, 57600, 115200};
    settings.baudRate = std::to_string(bauds[uniform(0, 3)]);
    settings.wpo = chance(30) ? 1 : 0;
    settings.operation = op;
    image::EepromImage image;
    for (auto& b : image.data) b = static_cast<uint8_t>(uniform(0, 255));
    image.validLength = chance(80) ? 512 : static_cast<uint32_t>(uniform(0, 511));
    const image::EepromImage before = image;

    devlink::WorkerMailbox mailbox;
    devlink::WorkerFlags flags;
    const int cancelAt = chance(30) ? uniform(1, 60) : -1;
    InlineDialog dialog(mailbox, flags, cancelAt);
    if (chance(3)) flags.cancelRequested = 1;  // given before the worker looked
    flags.workerRunning = 1;

    const int32_t result =
        devlink::TransferWorker({settings, image, port, mailbox, flags, clock, nullptr});

    std::ostringstream fault;
    const uint32_t took = clock.GetTickCount() - start;
    if (record.watchdogFired || took > boundMs)
        fault << "worker took " << took << " ms of virtual time (bound " << boundMs << "); ";
    if (port.IsOpen() || line.IsOpen()) fault << "port left open; ";
    if (flags.workerRunning.load() != 0 || flags.cancelRequested.load() != 0)
        fault << "flags left set; ";
    // A device that vanishes while the port is being set up cannot be opened at all.
    const bool openMayFail = spoil.vanishAtMs != UINT32_MAX;
    if (result != devlink::ResultEnded && result != devlink::ResultFailed &&
        result != devlink::ResultNoSync &&
        !(result == devlink::ResultPortOpenFailed && openMayFail))
        fault << "result " << result << "; ";
    if (dialog.boxes.size() > 1) fault << dialog.boxes.size() << " boxes; ";

    const bool readOk = std::count(dialog.boxes.begin(), dialog.boxes.end(), "EEPROM read OK") > 0;
    const bool writeOk =
        std::count(dialog.boxes.begin(), dialog.boxes.end(), "EEPROM write OK") > 0;
    if (image.validLength != before.validLength && image.validLength != 512)
        fault << "validLength " << image.validLength << "; ";
    if (readOk) {
        // The image holds exactly the 512 bytes that came after "*R".
        const auto first = record.received.begin() + static_cast<long>(record.receivedAtCommand);
        if (image.validLength != 512 || record.received.size() - record.receivedAtCommand != 512 ||
            !std::equal(image.data.begin(), image.data.end(), first))
            fault << "read reported OK with an image unlike what came; ";
    } else if (image.data != before.data || image.validLength != before.validLength) {
        fault << "image changed without a successful read; ";
    }
    if (writeOk) {
        // Every data byte went out and came back equal, and they were the image.
        const std::vector<uint8_t> sent(
            record.written.begin() + static_cast<long>(record.writtenAtCommand),
            record.written.end());
        const std::vector<uint8_t> echoes(
            record.received.begin() + static_cast<long>(record.receivedAtCommand),
            record.received.end());
        if (op != 'W' || sent.size() != 512 || echoes != sent ||
            !std::equal(sent.begin(), sent.end(), image.data.begin()))
            fault << "write reported OK without every byte echoed equal; ";
    }
    if (op == 'W' && image.data != before.data) fault << "a write changed the image; ";
    return fault.str();
}

TEST(LinkRobustnessTest, RandomFaultsAndCancelsNeverBreakTheRules) {
    const uint32_t seed = BaseSeed();
    int failures = 0;
    for (int run = 0; run < kRuns && failures < 5; ++run) {
        const std::string fault = RunOnce(seed + static_cast<uint32_t>(run));
        if (!fault.empty()) {
            ++failures;
            ADD_FAILURE() << "run " << run << " (seed " << seed + static_cast<uint32_t>(run)
                          << "): " << fault;
        }
    }
    if (failures > 0)
        std::printf("replay with ZELKOR_SEED=%u (run n uses seed %u + n)\n", seed, seed);
}

}  // namespace
