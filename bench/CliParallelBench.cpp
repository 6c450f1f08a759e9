// zelkor-cli write against adapter-sim at 115200 baud: one adapter, then the same write on 4
// simulated adapters at once. The line time dominates, so the 4-adapter run should take hardly
// longer than the single one (target ratio <= 1.15): the workers must not serialise each
// other. The single write is also set beside the protocol's floor of the transfer benchmark.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <filesystem>

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/ProtocolFloor.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/AdapterSimProcess.h"

namespace {

constexpr int kBaud = 115200;
constexpr int kParallelAdapters = 4;
constexpr int kRunLimitMs = 60000;

std::string imagePath;
std::vector<std::unique_ptr<testsupport::AdapterSimProcess>> sims;
double singleMs = 0;
double parallelMs = 0;

// One zelkor-cli write on the first `adapters` simulated adapters; its time in ms, or -1.
double TimedWrite(int adapters, std::string& error) {
    std::vector<std::string> args{"write", imagePath, "--baud", std::to_string(kBaud), "--quiet"};
    for (int i = 0; i < adapters; ++i) args.insert(args.end(), {"--port", sims[i]->PtyPath()});
    clitest::CliProcess cli;
    if (cli.Run(args, kRunLimitMs) != 0) {
        error = "zelkor-cli write on " + std::to_string(adapters) + " failed: " + cli.Err();
        return -1;
    }
    return cli.ElapsedMs();
}

// Each iteration runs the single write and then the 4-adapter write, so that both meet the
// same load on the machine.
void SingleThenParallel(benchmark::State& state) {
    double single = 0, parallel = 0;
    for (auto _ : state) {
        std::string error;
        const double one = TimedWrite(1, error);
        const double four = one < 0 ? -1 : TimedWrite(kParallelAdapters, error);
        if (four < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime((one + four) / 1000.0);
        single += one;
        parallel += four;
    }
    const double n = static_cast<double>(state.iterations());
    singleMs = single / n;
    parallelMs = parallel / n;
    state.counters["single_ms"] = singleMs;
    state.counters["parallel_ms"] = parallelMs;
    state.counters["ratio"] = parallelMs / singleMs;
    state.counters["floor_ms"] = bench::FloorMs('W', kBaud);
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::UseTemporaryConfigHome();
    QCoreApplication app(argc, argv);

    char dir[] = "/tmp/zelkor-bench-cli-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    imagePath = std::string(dir) + "/image.bin";
    {
        std::ofstream out(imagePath, std::ios::binary);
        for (int i = 0; i < 512; ++i) out.put(static_cast<char>(i * 41 + 3));
    }
    for (int i = 0; i < kParallelAdapters; ++i) {
        const std::string eeprom = std::string(dir) + "/eeprom" + std::to_string(i) + ".bin";
        sims.push_back(std::make_unique<testsupport::AdapterSimProcess>());
        if (!sims.back()->Start({"--eeprom", eeprom})) {
            std::fprintf(stderr, "bench_cli_parallel: adapter-sim did not start (%s)\n",
                         testsupport::AdapterSimProcess::ExecutablePath().c_str());
            return 1;
        }
    }

    benchmark::RegisterBenchmark("zelkor-cli_write/1_then_4_adapters", SingleThenParallel)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double floorMs = bench::FloorMs('W', kBaud);
    std::printf("\n%-36s %10s\n", "zelkor-cli write at 115200", "time ms");
    std::printf("%-36s %10.1f\n", "1 adapter", singleMs);
    std::printf("%-36s %10.1f\n", "4 adapters at once", parallelMs);
    if (singleMs > 0 && parallelMs > 0) {
        std::printf("%-36s %10.3f   (target <= 1.15)\n", "ratio 4 adapters / 1 adapter",
                    parallelMs / singleMs);
        std::printf("%-36s %10.3f   (floor %.1f ms)\n", "ratio 1 adapter / protocol floor",
                    singleMs / floorMs, floorMs);
    }
    sims.clear();
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return 0;
}
