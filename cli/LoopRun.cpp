#include "cli/LoopRun.h"
#include "cli/Waker.h"

#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "cli/AdapterJob.h"
#include "cli/AdapterReport.h"
#include "cli/BoardExtras.h"
#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/Outcome.h"
#include "cli/TransferRun.h"
#include "link/TransferWorker.h"

namespace cli {

namespace {

// The worker's operation for the connect sequence alone.
constexpr char kProbeOnly = 'P';

enum class Phase {
    Waiting,  // running the operation until a board answers
    Leaving,  // a board was done: probing until it stops answering
    Ended,
};

struct PortLoop {
    PortChoice port;
    Phase phase = Phase::Waiting;
    std::unique_ptr<AdapterJob> job;
};

// An attempt that met no board: nothing at all came after the adapter's reset, or the attempt
// was stopped in its sync loop. Anything else is a board that answered, for better or worse.
bool MetNoBoard(const AdapterJob& job) {
    if (job.Consumer().Connected()) return false;
    if (job.Result() == devlink::ResultEnded) return true;
    return job.Result() == devlink::ResultFailed &&
           job.Failure().step == devlink::ConnectStep::ReadyByte;
}

void Announce(const CliOptions& options, const PortLoop& loop, const char* what) {
    // A status for the person at the bench, never for a log file.
    if (options.quiet || options.json || !isatty(STDERR_FILENO)) return;
    std::fprintf(stderr, "%s: %s\n", loop.port.label.c_str(), what);
}

void PrintSummary(const CliOptions& options, uint32_t boards, uint32_t ok, int exitCode) {
    if (options.json) {
        QJsonObject summary{
            {"summary", true},
            {"operation", CommandName(options.command)},
            {"boards", static_cast<qint64>(boards)},
            {"ok", static_cast<qint64>(ok)},
            {"failed", static_cast<qint64>(boards - ok)},
            {"exit_code", exitCode},
        };
        std::printf("%s\n", QJsonDocument(summary).toJson(QJsonDocument::Compact).constData());
    } else if (!options.quiet) {
        std::printf("\n%u %s: %u ok, %u failed\n", boards, boards == 1 ? "board" : "boards", ok,
                    boards - ok);
    }
}

}  // namespace

std::string PathForBoard(const std::string& path, uint32_t board) {
    PortChoice tag;
    tag.label = std::to_string(board);
    return PathForPort(path, tag);
}

int RunLoop(const CliOptions& options, const std::vector<PortChoice>& ports,
            const std::string& baudText, uint32_t baud, const image::ImageBytes& fileImage,
            BoardExtras& extras) {
    Interrupt::Install();
    Waker waker;
    const char operation = WorkerOperationFor(options.command);
    auto start = [&](PortLoop& loop, char op) {
        loop.job = std::make_unique<AdapterJob>(loop.port, op, baudText, options.wpo, fileImage);
        if (op != kProbeOnly) extras.Arm(*loop.job);
        loop.job->Start([&waker] { waker.Wake(); });
    };

    std::vector<PortLoop> loops;
    for (const PortChoice& port : ports) loops.push_back(PortLoop{port, Phase::Waiting, nullptr});
    for (PortLoop& loop : loops) {
        Announce(options, loop, "waiting for a board");
        start(loop, operation);
    }

    uint32_t boards = 0, ok = 0;
    int worst = kExitOk;
    bool stopping = false;
    auto board = [&](PortLoop& loop) {
        ++boards;
        const std::string readPath =
            options.command == Command::Read ? PathForBoard(options.file, boards) : std::string();
        AdapterReport report = ReportFor(options, *loop.job, baud, fileImage, readPath);
        report.board = boards;
        extras.Finish(*loop.job, report, boards);
        if (report.exitCode == kExitOk) ++ok;
        worst = std::max(worst, report.exitCode);
        if (!options.json) report.detail = "board " + std::to_string(boards) + ": " + report.detail;
        PrintReportFor(options, report);
        std::fflush(stdout);
    };
    // A port whose adapter cannot be opened has no boards to come.
    auto portLost = [&](PortLoop& loop) {
        extras.Drop(*loop.job);
        AdapterReport report = ReportFor(options, *loop.job, baud, fileImage, std::string());
        worst = std::max(worst, report.exitCode);
        PrintReportFor(options, report);
        loop.phase = Phase::Ended;
    };

    for (;;) {
        if (!stopping && (Interrupt::Requested() || extras.Broken())) {
            stopping = true;
            // A probe sends no data: it may stop at once. An attempt that is waiting for a board
            // is let run out, since the board may answer it and must then be done completely.
            for (PortLoop& loop : loops)
                if (loop.phase == Phase::Leaving) loop.job->Cancel();
        }
        bool allEnded = true;
        for (PortLoop& loop : loops) {
            if (loop.phase == Phase::Ended) continue;
            allEnded = false;
            loop.job->Serve();
            if (!loop.job->Finished()) continue;
            loop.job->Join();
            if (loop.job->Result() == devlink::ResultPortOpenFailed) {
                portLost(loop);
                continue;
            }
            const bool noBoard = MetNoBoard(*loop.job);
            if (loop.phase == Phase::Waiting) {
                if (noBoard) {
                    extras.Drop(*loop.job);
                } else {
                    board(loop);
                    loop.phase = Phase::Leaving;
                }
            } else if (noBoard) {
                loop.phase = Phase::Waiting;
                Announce(options, loop, "waiting for a board");
            }
            if (stopping || extras.Broken()) {
                loop.phase = Phase::Ended;
                continue;
            }
            start(loop, loop.phase == Phase::Waiting ? operation : kProbeOnly);
        }
        if (allEnded) break;
        waker.Wait();
    }
    for (PortLoop& loop : loops) loop.job.reset();
    if (extras.Broken()) worst = std::max(worst, static_cast<int>(kExitFile));
    PrintSummary(options, boards, ok, worst);
    std::fflush(stdout);
    return worst;
}

}  // namespace cli
