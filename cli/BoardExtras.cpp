#include "cli/BoardExtras.h"

#include <algorithm>
#include <cstdio>

#include "cli/AdapterJob.h"
#include "cli/AdapterReport.h"
#include "cli/ExitCode.h"
#include "cli/Outcome.h"

namespace cli {

namespace {

constexpr uint32_t kBlockBytes = 16;
constexpr const char* kReadOk = "EEPROM read OK";

}  // namespace

BoardExtras::BoardExtras(const CliOptions& options) : options_(options) {}

bool BoardExtras::Prepare(std::string& error) {
    if (!options_.logFile.empty() && !log_.Open(options_.logFile, error)) return false;
    if (options_.serial.enabled) {
        counter_ =
            std::make_unique<SerialCounter>(options_.serial.counterFile, options_.serial.start);
        uint64_t next = 0;
        if (!counter_->Prepare(SerialLimit(options_.serial), next, error)) {
            if (error.find("does not fit") != std::string::npos)
                error += " in " + SerialFieldText(options_.serial);
            return false;
        }
    }
    return true;
}

void BoardExtras::Arm(AdapterJob& job) {
    if (!counter_ || options_.command != Command::Write) return;
    serials_[&job] = JobSerial{};
    job.Consumer().onConnected = [this, &job] { OnConnected(job); };
}

void BoardExtras::OnConnected(AdapterJob& job) {
    JobSerial& s = serials_[&job];
    uint64_t number = 0;
    std::string error;
    if (Broken()) {
        s.refusal = "not written: " + stop_;
    } else if (!counter_->Take(SerialLimit(options_.serial), number, error)) {
        if (error.find("does not fit") != std::string::npos)
            error += " in " + SerialFieldText(options_.serial);
        s.refusal = "not written: " + error;
        stop_ = error;
    } else {
        s.number = number;
        StampSerial(number, options_.serial, job.MutableImage().data);
        return;
    }
    // The worker checks the image's length before it sends the first data byte: an image it
    // must refuse stops the write with nothing of it in the EEPROM.
    job.MutableImage().validLength = 0;
}

void BoardExtras::Stop(const std::string& why) {
    std::fprintf(stderr, "zelkor-cli: %s\n", why.c_str());
    if (stop_.empty()) stop_ = why;
}

uint32_t BoardExtras::WrittenBytes(const AdapterJob& job, const AdapterReport& report) {
    if (report.exitCode == kExitOk) return image::EepromImage::kSize;
    if (!job.Consumer().Connected()) return 0;
    // The worker says which byte echoed wrong; every byte before it was acknowledged.
    if (report.exitCode == kExitMismatch && !report.mismatches.empty())
        return report.mismatches.front().address - image::EepromImage::kBaseAddress;
    // Progress comes once a block has been written and acknowledged in full.
    return static_cast<uint32_t>(job.Consumer().BlocksDone()) * kBlockBytes;
}

void BoardExtras::Finish(const AdapterJob& job, AdapterReport& report, uint32_t board) {
    const auto found = serials_.find(&job);
    if (found != serials_.end()) {
        const JobSerial s = found->second;
        serials_.erase(found);
        std::string error;
        if (!s.refusal.empty()) {
            report.exitCode = kExitFile;
            report.detail = s.refusal;
        } else if (s.number) {
            report.serial = s.number;
            if (report.exitCode == kExitOk) {
                if (counter_->Commit(*s.number, error)) {
                    report.detail += ", serial number " + std::to_string(*s.number);
                } else {
                    // The board holds the number but the counter does not know: stop before
                    // another board could get it too.
                    report.exitCode = kExitFile;
                    report.detail += ", serial number " + std::to_string(*s.number) + ", but " +
                                     error + "; the counter must be moved past " +
                                     std::to_string(*s.number) + " by hand";
                    if (stop_.empty()) stop_ = error;
                }
            } else if (counter_->Release(*s.number, error)) {
                report.detail += " (serial number " + std::to_string(*s.number) + " not used)";
            } else {
                // Not fatal: the reservation is dropped once this process has ended.
                std::fprintf(stderr, "zelkor-cli: %s\n", error.c_str());
            }
        }
    }

    if (!log_.IsOpen()) return;
    TraceEntry e;
    e.port = report.port;
    e.device = report.device;
    auto usb = usbSerials_.find(report.device);
    if (usb == usbSerials_.end())
        usb = usbSerials_.emplace(report.device, UsbSerialNumberOf(report.device)).first;
    e.usbSerial = usb->second;
    e.operation = report.operation;
    e.file = report.file;
    const auto& bytes = job.Image().data;
    const bool readDone = job.Consumer().HasMessage() && job.Consumer().MessageText() == kReadOk;
    if (options_.command == Command::Write || readDone)
        e.imageSha256 = Sha256Hex(bytes.data(), bytes.size());
    e.serial = report.serial;
    e.result = ResultWord(report.exitCode);
    e.exitCode = report.exitCode;
    e.detail = report.detail;
    e.writtenBytes = options_.command == Command::Write ? WrittenBytes(job, report) : 0;
    e.durationMs = report.durationMs;
    e.board = board;
    std::string error;
    if (!log_.Append(e, error)) {
        // A board without its record is not done: it counts as failed, and no other follows.
        Stop(error);
        report.detail += ", but " + error;
        report.exitCode = std::max(report.exitCode, static_cast<int>(kExitFile));
    }
}

}  // namespace cli
