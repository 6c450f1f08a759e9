// zelkor-cli write against adapter-sim at 115200 baud: one adapter, then the same write on 4
// simulated adapters at once. The line time dominates, so the 4-adapter run should take hardly
// longer than the single one (target ratio <= 1.15): the workers must not serialise each
// other. The single write is also set beside the protocol's floor of the transfer benchmark.

#include <benchmark/benchmark.h>
#include <unistd.h>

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
std::vector<std::string> eepromFiles;
double singleMs = 0;
double parallelMs = 0;

void Write(benchmark::State& state, int adapters, double* meanMs) {
    std::vector<std::string> args{"write", imagePath, "--baud", std::to_string(kBaud), "--quiet"};
    for (int i = 0; i < adapters; ++i) args.insert(args.end(), {"--port", sims[i]->PtyPath()});
    double totalMs = 0;
    for (auto _ : state) {
        clitest::CliProcess cli;
        const int code = cli.Run(args, kRunLimitMs);
        if (code != 0) {
            state.SkipWithError(("zelkor-cli write failed: " + cli.Err()).c_str());
            return;
        }
        state.SetIterationTime(cli.ElapsedMs() / 1000.0);
        totalMs += cli.ElapsedMs();
    }
    *meanMs = totalMs / static_cast<double>(state.iterations());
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
        eepromFiles.push_back(std::string(dir) + "/eeprom" + std::to_string(i) + ".bin");
        sims.push_back(std::make_unique<testsupport::AdapterSimProcess>());
        if (!sims.back()->Start({"--eeprom", eepromFiles.back()})) {
            std::fprintf(stderr, "bench_cli_parallel: adapter-sim did not start (%s)\n",
                         testsupport::AdapterSimProcess::ExecutablePath().c_str());
            return 1;
        }
    }

    benchmark::RegisterBenchmark("zelkor-cli_write/1_adapter", Write, 1, &singleMs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("zelkor-cli_write/4_adapters", Write, kParallelAdapters, &parallelMs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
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
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    return 0;
}
