#include "cli/TransferRun.h"
#include "cli/Waker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/AdapterJob.h"
#include "cli/AdapterReport.h"
#include "cli/BoardExtras.h"
#include "cli/ExitCode.h"
#include "cli/ImageSource.h"
#include "cli/Interrupt.h"
#include "cli/LoopRun.h"
#include "cli/Outcome.h"
#include "cli/PortChoice.h"
#include "cli/ProgressLines.h"
#include "cli/TraceLines.h"
#include "cli/Version.h"
#include "image/ImageFile.h"
#include "link/DecimalText.h"
#include "link/PortDeviceState.h"
#include "link/TransferWorker.h"
#include "storage/SettingsStore.h"

namespace cli {

namespace {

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

// What a path that is no serial device is ("a regular file", "a FIFO", ...); empty for a
// terminal device or a path that is not there. A character device is asked with isatty, which
// opening without waiting and without becoming its controlling terminal cannot disturb.
std::string NotSerial(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return {};
    if (S_ISREG(st.st_mode)) return "a regular file";
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (!S_ISCHR(st.st_mode)) return "no character device";
    const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return terminal ? std::string() : "a character device but no terminal";
}

// Why a port did not open, as far as the device's path tells.
std::string WhyNotOpen(const std::string& device) {
    if (device.empty()) return "the port name leads to no device";
    const devlink::PortDeviceState state =
        devlink::ProbePortDevice(QString::fromLocal8Bit(device.c_str()));
    if (const std::string what = NotSerial(device); !what.empty())
        return "not a serial device (" + device + " is " + what + ")";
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
            // The step that got no (or a wrong) answer, from the one table of step names.
            return "no answer from the adapter: " + devlink::ConnectFailureText(job.Failure()) +
                   (r.message.empty() ? std::string() : " (" + r.message + ")");
        case kExitTransfer:
            return "transfer failed: " +
                   (r.message.empty() ? std::string("ended early") : r.message);
        case kExitHangup:
        case kExitInterrupted:
        case kExitTerminated:
            return "interrupted";
        default:
            return r.message;
    }
}

// How much of the EEPROM a write that did not finish has changed.
std::string WrittenSoFar(const AdapterReport& r) {
    const uint32_t n = r.writtenBytes.value_or(0);
    if (n == 0) return "before any byte was written; the EEPROM is unchanged";
    return "after " + std::to_string(n) + " of " + std::to_string(image::EepromImage::kSize) +
           " bytes; the EEPROM is partly written";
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
    if (r.exitCode == kExitInterrupted) r.exitCode = Interrupt::ExitCode();
    if (options.command != Command::Probe) r.file = readPath.empty() ? options.file : readPath;
    if (options.command == Command::Write) r.writtenBytes = job.WrittenBytes();
    r.detail = Detail(r, job);
    // A write that got past the connect sequence, or that a signal stopped, says how much of
    // the EEPROM it changed; one that never reached the adapter changed nothing to speak of.
    const bool bySignal = r.exitCode > kExitFile;
    if (options.command == Command::Write && r.exitCode != kExitOk && (c.Connected() || bySignal))
        r.detail += " " + WrittenSoFar(r);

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
            if (!SaveCommandImage(options, readPath, eeprom, error)) {
                r.exitCode = kExitFile;
                r.detail = "read the EEPROM, but " + error;
            } else {
                r.detail = "EEPROM read OK, saved to " +
                           (options.file == kStandardStream ? "standard output" : readPath);
            }
            break;
        }
        case Command::Verify:
            r.mismatches = CompareImages(fileImage, eeprom, r.mismatchCount);
            if (r.mismatchCount > 0) {
                r.exitCode = kExitMismatch;
                r.detail = "the EEPROM differs from " + FileLabel(options) + " in " +
                           std::to_string(r.mismatchCount) +
                           (r.mismatchCount == 1 ? " byte" : " bytes");
            } else {
                r.detail = "the EEPROM matches " + FileLabel(options);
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
    // Standard output that carries the image read carries nothing else.
    FILE* out =
        options.command == Command::Read && options.file == kStandardStream ? stderr : stdout;
    if (r.exitCode == kExitOk) {
        if (!options.quiet) std::fprintf(out, "%s: %s\n", who.c_str(), r.detail.c_str());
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

// The ports a run names before they are looked up: as given, else the stored one.
std::vector<std::string> PortLabels(const CliOptions& options) {
    if (!options.ports.empty()) return options.ports;
    return {"COM" +
            std::to_string(devlink::TextToInt(storage::SettingsStore::PortNumber().toStdString()))};
}

// Ends a run before any port opened: the error line, or with --json one object per port.
int FailEarly(const CliOptions& options, int exitCode, const std::string& message) {
    if (!options.json) {
        PrintError(message);
        return exitCode;
    }
    for (const std::string& port : PortLabels(options)) {
        AdapterReport r = EarlyReport(port, CommandName(options.command), exitCode, message);
        if (options.command != Command::Probe) r.file = options.file;
        if (options.command == Command::Write) r.writtenBytes = 0;  // no port, no byte
        std::printf("%s\n", r.ToJson().c_str());
    }
    return exitCode;
}

}  // namespace

int RunTransfer(const CliOptions& options) {
    // From the start: a signal during the file checks ends the run with its report too.
    Interrupt::Install();

    // Port and baud rate default to the window program's, so that both agree.
    std::string baudText;
    if (options.baud) {
        baudText = std::to_string(*options.baud);
    } else {
        baudText = storage::SettingsStore::BaudRate().toStdString();
        if (!ParseBaud(baudText)) {
            return FailEarly(
                options, kExitUsage,
                "the stored baud rate '" + baudText + "' is not usable; give --baud N");
        }
    }
    const uint32_t baud = *ParseBaud(baudText);
    // The worker reads the rate as the report states it.
    baudText = std::to_string(baud);

    std::string error;
    const auto ports = ChoosePorts(options.ports, error);
    if (!ports) return FailEarly(options, kExitUsage, error);

    // A file to write or verify against is checked before any port opens.
    image::ImageBytes fileImage{};
    if (options.command == Command::Write || options.command == Command::Verify) {
        LoadedImage loaded;
        if (!LoadCommandImage(options, loaded, error)) return FailEarly(options, kExitFile, error);
        fileImage = loaded.image;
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
                return FailEarly(options, kExitUsage,
                                 "--port " + (*ports)[j].label + " and --port " +
                                     (*ports)[i].label + " would both save to " + path);
            }
        }
        if (path != kStandardStream && !image::ImageFile::CanSaveTo(path, error))
            return FailEarly(options, kExitFile, error);
    }

    // The log and the serial number counter too.
    BoardExtras extras(options);
    if (!extras.Prepare(error)) return FailEarly(options, kExitFile, error);
    if (options.loop) return RunLoop(options, *ports, baudText, baud, fileImage, extras);

    if (Interrupt::Requested()) return FailEarly(options, Interrupt::ExitCode(), "interrupted");

    Waker waker;
    // Outlives the jobs, whose workers write to it.
    std::vector<std::unique_ptr<TraceLines>> traces;
    std::vector<std::unique_ptr<AdapterJob>> jobs;
    for (const PortChoice& port : *ports) {
        jobs.push_back(std::make_unique<AdapterJob>(port, WorkerOperation(options.command),
                                                    baudText, options.wpo, fileImage));
        extras.Arm(*jobs.back());
        if (options.verbose) {
            traces.push_back(std::make_unique<TraceLines>(stderr, port.label));
            jobs.back()->SetTrace(traces.back().get());
        }
    }
    ProgressLines progress(stderr, !options.quiet, CommandName(options.command));
    for (auto& job : jobs) job->Start([&waker] { waker.Wake(); });

    ServeUntilAllEnded(jobs, waker, progress);

    std::vector<AdapterReport> reports;
    int exitCode = kExitOk;
    for (const auto& job : jobs) {
        reports.push_back(Report(options, *job, baud, fileImage, readPath(job->Port())));
        extras.Finish(*job, reports.back());
        PrintReport(options, reports.back());
        exitCode = std::max(exitCode, reports.back().exitCode);
    }
    if (jobs.size() > 1 && !options.json && !options.quiet)
        std::printf("\n%s", SummaryTable(reports).c_str());
    std::fflush(stdout);
    return Interrupt::Requested() ? Interrupt::ExitCode() : exitCode;
}

char WorkerOperationFor(Command command) {
    return WorkerOperation(command);
}

AdapterReport ReportFor(const CliOptions& options, const AdapterJob& job, uint32_t baud,
                        const image::ImageBytes& fileImage, const std::string& readPath) {
    return Report(options, job, baud, fileImage, readPath);
}

void PrintReportFor(const CliOptions& options, const AdapterReport& report) {
    PrintReport(options, report);
}

}  // namespace cli
