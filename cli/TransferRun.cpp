#include "cli/TransferRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "cli/AdapterJob.h"
#include "cli/AdapterReport.h"
#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/Outcome.h"
#include "cli/PortChoice.h"
#include "cli/ProgressLines.h"
#include "image/ImageFile.h"
#include "link/PortDeviceState.h"
#include "link/TransferWorker.h"
#include "storage/SettingsStore.h"

namespace cli {

namespace {

// The serving loop also wakes on its own this often, to notice Ctrl+C.
constexpr auto kServePeriod = std::chrono::milliseconds(50);

// Wakes the serving thread when a worker posts a request or ends.
class Waker {
  public:
    void Wake() {
        std::lock_guard<std::mutex> guard(lock_);
        woken_ = true;
        wake_.notify_one();
    }
    void Wait() {
        std::unique_lock<std::mutex> guard(lock_);
        wake_.wait_for(guard, kServePeriod, [this] { return woken_; });
        woken_ = false;
    }

  private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool woken_ = false;
};

char WorkerOperation(Command command) {
    switch (command) {
        case Command::Read:
        case Command::Verify:
            return 'R';
        case Command::Write:
            return 'W';
        default:
            return 'P';  // no transfer: the connect sequence only
    }
}

void PrintError(const std::string& text) {
    std::fprintf(stderr, "zelkor-cli: %s\n", text.c_str());
}

// Why a port did not open, as far as the device's path tells without opening it.
std::string WhyNotOpen(const std::string& device) {
    if (device.empty()) return "the port name leads to no device";
    const devlink::PortDeviceState state =
        devlink::ProbePortDevice(QString::fromLocal8Bit(device.c_str()));
    switch (state.access) {
        case devlink::PortDeviceState::Missing:
            return "there is no device " + device;
        case devlink::PortDeviceState::NoAccess:
            return "no access to " + device +
                   (state.group.isEmpty()
                        ? std::string()
                        : " (members of group " + state.group.toStdString() + " may use it)");
        case devlink::PortDeviceState::Present:
            break;
    }
    return "held by another program, or the device refused the settings";
}

// What each outcome means to the person at the bench.
std::string Detail(const AdapterReport& r, const AdapterJob& job) {
    switch (r.exitCode) {
        case kExitPortOpen:
            return "cannot open the port: " + WhyNotOpen(r.device);
        case kExitNoAnswer:
            return job.Result() == devlink::ResultNoSync
                       ? "no answer from the adapter: the line never fell quiet (" + r.message + ")"
                       : "no answer from the adapter: " +
                             devlink::ConnectFailureText(job.Failure());
        case kExitTransfer:
            return "transfer failed: " +
                   (r.message.empty() ? std::string("ended early") : r.message);
        case kExitInterrupted:
            return "interrupted";
        default:
            return r.message;
    }
}

AdapterReport Report(const CliOptions& options, const AdapterJob& job, uint32_t baud,
                     const image::ImageBytes& fileImage, const std::string& readPath) {
    const ConsoleConsumer& c = job.Consumer();
    AdapterReport r;
    r.port = job.Port().label;
    r.device = job.Port().device;
    r.operation = CommandName(options.command);
    r.baud = baud;
    r.durationMs = job.DurationMs();
    r.message = c.HasMessage() ? c.MessageText() : std::string();
    r.exitCode = ClassifyWorkerEnd(options.command, job.Result(), c.Connected(), r.message,
                                   Interrupt::Requested());
    if (options.command != Command::Probe) r.file = readPath.empty() ? options.file : readPath;
    r.detail = Detail(r, job);

    if (r.exitCode == kExitMismatch) {
        Mismatch m;
        if (ParseEchoMismatch(r.message, m)) {
            r.mismatchCount = 1;
            r.mismatches.push_back(m);
        }
    }
    if (r.exitCode != kExitOk) return r;

    image::ImageBytes eeprom;
    std::copy(job.Image().data.begin(), job.Image().data.end(), eeprom.begin());
    switch (options.command) {
        case Command::Read: {
            std::string error;
            if (!image::ImageFile::Save(readPath, options.hexBase, eeprom, error)) {
                r.exitCode = kExitFile;
                r.detail = "read the EEPROM, but " + error;
            } else {
                r.detail = "EEPROM read OK, saved to " + readPath;
            }
            break;
        }
        case Command::Verify:
            r.mismatches = CompareImages(fileImage, eeprom, r.mismatchCount);
            if (r.mismatchCount > 0) {
                r.exitCode = kExitMismatch;
                r.detail = "the EEPROM differs from " + options.file + " in " +
                           std::to_string(r.mismatchCount) +
                           (r.mismatchCount == 1 ? " byte" : " bytes");
            } else {
                r.detail = "the EEPROM matches " + options.file;
            }
            break;
        case Command::Write:
            r.detail = "EEPROM write OK";
            break;
        case Command::Probe:
            r.detail = "the adapter answers at " + std::to_string(baud) + " baud";
            break;
        default:
            break;
    }
    return r;
}

void PrintReport(const CliOptions& options, const AdapterReport& r) {
    if (options.json) {
        std::printf("%s\n", r.ToJson().c_str());
        return;
    }
    const std::string who = r.port + (r.device != r.port ? " (" + r.device + ")" : "");
    if (r.exitCode == kExitOk) {
        if (!options.quiet) std::printf("%s: %s\n", who.c_str(), r.detail.c_str());
        return;
    }
    PrintError(who + ": " + r.detail);
    if (options.command == Command::Verify && r.exitCode == kExitMismatch && !options.quiet)
        std::printf("%s: first differing addresses:\n%s", who.c_str(), MismatchListing(r).c_str());
}

// The console's serving loop, the transfer dialog's timer and post hook in one: every worker's
// requests are carried out here, on this thread, until every worker has ended.
void ServeUntilAllEnded(std::vector<std::unique_ptr<AdapterJob>>& jobs, Waker& waker,
                        ProgressLines& progress) {
    for (;;) {
        if (Interrupt::Requested())
            for (auto& job : jobs) job->Cancel();
        bool allEnded = true;
        for (auto& job : jobs) {
            job->Serve();
            allEnded = allEnded && job->Finished();
        }
        progress.Update(jobs);
        if (allEnded) break;
        waker.Wait();
    }
    for (auto& job : jobs) job->Join();
    progress.Finish(jobs);
}

}  // namespace

int RunTransfer(const CliOptions& options) {
    // Port and baud rate default to the window program's, so that both agree.
    std::string baudText;
    if (options.baud) {
        baudText = std::to_string(*options.baud);
    } else {
        baudText = storage::SettingsStore::BaudRate().toStdString();
        if (!ParseBaud(baudText)) {
            PrintError("the stored baud rate '" + baudText + "' is not usable; give --baud N");
            return kExitUsage;
        }
    }
    const uint32_t baud = *ParseBaud(baudText);
    // The worker reads the rate as the report states it.
    baudText = std::to_string(baud);

    std::string error;
    const auto ports = ChoosePorts(options.ports, error);
    if (!ports) {
        PrintError(error);
        return kExitUsage;
    }

    // A file to write or verify against is checked before any port opens.
    image::ImageBytes fileImage{};
    if (options.command == Command::Write || options.command == Command::Verify) {
        if (!image::ImageFile::Load(options.file, options.hexBase, fileImage, error)) {
            PrintError(error);
            return kExitFile;
        }
    }

    // So is the place a read saves to.
    auto readPath = [&](const PortChoice& port) {
        if (options.command != Command::Read) return std::string();
        return ports->size() > 1 ? PathForPort(options.file, port) : options.file;
    };
    for (size_t i = 0; i < ports->size() && options.command == Command::Read; ++i) {
        const std::string path = readPath((*ports)[i]);
        for (size_t j = 0; j < i; ++j) {
            if (readPath((*ports)[j]) == path) {
                PrintError("--port " + (*ports)[j].label + " and --port " + (*ports)[i].label +
                           " would both save to " + path);
                return kExitUsage;
            }
        }
        if (!image::ImageFile::CanSaveTo(path, error)) {
            PrintError(error);
            return kExitFile;
        }
    }

    Interrupt::Install();
    if (Interrupt::Requested()) return kExitInterrupted;

    Waker waker;
    std::vector<std::unique_ptr<AdapterJob>> jobs;
    for (const PortChoice& port : *ports) {
        jobs.push_back(std::make_unique<AdapterJob>(port, WorkerOperation(options.command),
                                                    baudText, options.wpo, fileImage));
    }
    ProgressLines progress(stderr, !options.quiet, CommandName(options.command));
    for (auto& job : jobs) job->Start([&waker] { waker.Wake(); });

    ServeUntilAllEnded(jobs, waker, progress);

    std::vector<AdapterReport> reports;
    int exitCode = kExitOk;
    for (const auto& job : jobs) {
        reports.push_back(Report(options, *job, baud, fileImage, readPath(job->Port())));
        PrintReport(options, reports.back());
        exitCode = std::max(exitCode, reports.back().exitCode);
    }
    if (jobs.size() > 1 && !options.json && !options.quiet)
        std::printf("\n%s", SummaryTable(reports).c_str());
    std::fflush(stdout);
    return Interrupt::Requested() ? kExitInterrupted : exitCode;
}

}  // namespace cli
