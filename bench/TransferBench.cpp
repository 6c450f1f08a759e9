// "EE Read" and "EE Write" through the transfer worker, the real serial backend and
// adapter-sim on a pseudo-terminal, at 9600 and 115200 baud. Each time is printed beside the
// protocol's floor (its fixed waits plus 10 bit times for every byte on the line) and their
// ratio.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ProtocolFloor.h"
#include "link/SerialPort.h"
#include "link/TransferWorker.h"
#include "tests/support/AdapterSimProcess.h"

namespace {

using bench::FloorMs;

// Answers every request at once on the worker's own thread.
class InstantDialog : public devlink::MailboxExecutor {
  public:
    // Status text is dropped, and only the latest message box text is kept, so each run can be
    // judged by the box it ended with.
    void SetStatusText(uint32_t, const char*) override {}
    void ShowMessageBox(const char* text, const char*, uint32_t) override { lastBox = text; }
    std::string lastBox;
};

struct Figures {
    std::string name;
    double ms = 0;
    double floorMs = 0;
};
// One row per completed benchmark, in run order; main prints them as a table after all benchmarks
// have finished.
std::vector<Figures> figures;

void Transfer(benchmark::State& state, char op, int baud) {
    devlink::SerialPort port;
    devlink::WorkerMailbox mailbox;
    devlink::WorkerFlags flags;
    devlink::ProgramSettings settings;
    image::EepromImage image;
    InstantDialog dialog;
    mailbox.uiReady = 1;
    // Each post is served at once on the posting thread, so the worker never waits for a user
    // interface.
    mailbox.onPosted = [&] { mailbox.ServeOnce(dialog); };
    settings.portNumber = "1";
    settings.baudRate = std::to_string(baud);
    settings.operation = op;
    // Varied bytes rather than a constant: i = 0 gives 1, i = 1 gives 30, and i = 9 gives 262,
    // which wraps to 6.
    for (size_t i = 0; i < image.data.size(); ++i) image.data[i] = uint8_t(i * 29 + 1);
    image.validLength = 512;
    const char* expected = op == 'R' ? "EEPROM read OK" : "EEPROM write OK";

    double totalMs = 0;
    for (auto _ : state) {
        dialog.lastBox.clear();
        // Raised again before every run, so each iteration starts with the worker marked as
        // running.
        flags.workerRunning = 1;
        auto start = std::chrono::steady_clock::now();
        int32_t result = devlink::TransferWorker(
            {settings, image, port, mailbox, flags, platform::SystemClock(), nullptr});
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        totalMs += took.count() * 1000;
        // A run counts only if the worker ends normally and its last box matches the expected
        // text; otherwise the benchmark stops with that text.
        if (result != devlink::ResultEnded || dialog.lastBox != expected) {
            state.SkipWithError(("transfer failed: " + dialog.lastBox).c_str());
            return;
        }
    }
    const double meanMs = totalMs / static_cast<double>(state.iterations());
    const double floorMs = FloorMs(op, baud);
    state.counters["floor_ms"] = floorMs;
    // At 9600 for a read, the floor is 1502 ms of waits, plus 5.2 ms of handshake, plus 539.6 ms
    // for 518 bytes, about 2046.8 ms. A ratio of 1.0 would mean the transfer took no time beyond
    // the floor.
    state.counters["ratio"] = meanMs / floorMs;
    figures.push_back(
        {std::string(op == 'R' ? "EE Read" : "EE Write") + " at " + std::to_string(baud), meanMs,
         floorMs});
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::UseTemporaryConfigHome();
    QCoreApplication app(argc, argv);

    char eeprom[] = "/tmp/zelkor-bench-eeprom-XXXXXX";
    // Only the unique name is needed: the file is closed at once, handed to the sim as its EEPROM,
    // and removed at the end.
    int fd = mkstemp(eeprom);
    if (fd >= 0) close(fd);
    testsupport::AdapterSimProcess sim;
    if (!sim.Start({"--eeprom", eeprom})) {
        std::fprintf(stderr, "bench_transfer: adapter-sim did not start (%s)\n",
                     testsupport::AdapterSimProcess::ExecutablePath().c_str());
        return 1;
    }
    // Port 1 is the number that Transfer writes into settings.portNumber.
    sim.MapToPort(1);

    for (char op : {'R', 'W'}) {
        for (int baud : {9600, 115200}) {
            std::string name =
                std::string(op == 'R' ? "EE_Read" : "EE_Write") + "/" + std::to_string(baud);
            // UseManualTime makes each reported time the worker call alone, as set by
            // SetIterationTime.
            benchmark::RegisterBenchmark(name.c_str(), Transfer, op, baud)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-24s %10s %10s %7s\n", "transfer", "time ms", "floor ms", "ratio");
    for (const Figures& f : figures) {
        std::printf("%-24s %10.1f %10.1f %7.3f\n", f.name.c_str(), f.ms, f.floorMs,
                    f.ms / f.floorMs);
    }
    sim.Stop();
    std::remove(eeprom);
    return 0;
}
