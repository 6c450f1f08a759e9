// CPU cost of a worker that waits in the mailbox: a transfer dialog runs a worker whose message
// box stays open for a while (as "EEPROM read OK" does until the user clicks OK), and the
// process's CPU time over that while is printed as a share of one core. Beside it, how long one
// request takes from the worker's post to its return, through the real dialog.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "link/SerialPort.h"
#include "app/TransferDialog.h"
#include "platform/MessageBox.h"

namespace {

constexpr int kHeldOpenMs = 2000;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double lastShare = 0;

void BoxHeldOpen(benchmark::State& state) {
    devlink::ProgramSettings settings;
    image::EepromImage image;
    platform::SteadyClock clock;
    devlink::SerialPort port{clock, {}};
    devlink::WorkerMailbox mailbox;
    devlink::WorkerFlags flags;

    double cpu = 0, wall = 0;
    // The box keeps its own event loop running, as a real one does while it waits for OK.
    platform::SetMessageBoxHandler([&](QWidget*, const QString&, const QString&, uint32_t) {
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        QEventLoop loop;
        QTimer::singleShot(kHeldOpenMs, &loop, &QEventLoop::quit);
        loop.exec();
        cpu = ProcessCpuSeconds() - cpuStart;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        return platform::IDOK;
    });
    for (auto _ : state) {
        devlink::TransferDialog dialog(
            settings, image, port, clock,
            [](devlink::TransferContext c) {
                c.mailbox.PostMessageBox("EEPROM read OK", "EE READ", 0);
                c.flags.cancelRequested.store(0, std::memory_order_release);
                c.flags.workerRunning.store(0, std::memory_order_release);
                return devlink::ResultEnded;
            },
            mailbox, flags);
        dialog.DoModal();
        state.SetIterationTime(wall);
    }
    platform::SetMessageBoxHandler(nullptr);
    lastShare = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["cpu_percent_of_a_core"] = lastShare;
}

double lastPostUs = 0;

void PostRoundTrip(benchmark::State& state) {
    constexpr int kPosts = 1000;
    devlink::ProgramSettings settings;
    image::EepromImage image;
    platform::SteadyClock clock;
    devlink::SerialPort port{clock, {}};
    devlink::WorkerMailbox mailbox;
    devlink::WorkerFlags flags;
    double seconds = 0;
    for (auto _ : state) {
        devlink::TransferDialog dialog(
            settings, image, port, clock,
            [&](devlink::TransferContext c) {
                c.mailbox.PostProgressPos(c.progress, 0);  // waits for the first tick
                const auto start = std::chrono::steady_clock::now();
                for (int i = 1; i <= kPosts; ++i) c.mailbox.PostProgressPos(c.progress, i % 31);
                seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                c.flags.cancelRequested.store(0, std::memory_order_release);
                c.flags.workerRunning.store(0, std::memory_order_release);
                return devlink::ResultEnded;
            },
            mailbox, flags);
        dialog.DoModal();
        state.SetIterationTime(seconds);
    }
    lastPostUs = seconds * 1e6 / kPosts;
    state.counters["us_per_post"] = lastPostUs;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("WorkerBoxHeldOpen", BoxHeldOpen)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("PostRoundTrip", PostRoundTrip)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nCPU while a worker's message box is held open: %.2f %% of one core\n",
                lastShare);
    std::printf("One request through the transfer dialog, post to return: %.1f us\n", lastPostUs);
    return 0;
}
