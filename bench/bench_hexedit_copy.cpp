// What Copy builds for a selection (the hex text and the "BinaryData" block) for 1 MiB and
// 64 MiB at 16 bytes per row, timed beside `xxd -g1 -c16 -u` writing the same bytes to
// /dev/null. Target: building takes at most 0.3 x xxd's time on the same bytes.
#include <QByteArray>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hexedit/CopyBlocks.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kBytesPerRow = 16;
constexpr double kTargetRatio = 0.3;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Best of several runs: the figure least disturbed by other work on the machine.
template <class F>
double Best(int runs, F&& run) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (!run()) return -1;
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

}  // namespace

int main() {
    if (std::system("command -v xxd >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "xxd is not installed (apt-get install xxd)\n");
        return 1;
    }
    int status = 0;
    for (const uint32_t mib : {1u, 64u}) {
        const uint32_t length = mib << 20;
        std::vector<uint8_t> data(length);
        uint32_t x = 12345;
        for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);

        const double build = Best(mib > 1 ? 5 : 20, [&] {
            QByteArray binary, text;
            return hexedit::BuildCopyBlocks(data.data(), 0, length - 1, kBytesPerRow, binary, text);
        });

        QTemporaryFile file;
        if (!file.open() ||
            file.write(reinterpret_cast<const char*>(data.data()), length) != length) {
            std::fprintf(stderr, "cannot write the sample file\n");
            return 1;
        }
        file.flush();
        const std::string command =
            "xxd -g1 -c16 -u '" + file.fileName().toStdString() + "' >/dev/null";
        const double xxd = Best(3, [&] { return std::system(command.c_str()) == 0; });
        if (build < 0 || xxd <= 0) {
            std::fprintf(stderr, "%u MiB: a run failed\n", mib);
            return 1;
        }
        const double ratio = build / xxd;
        std::printf("copy %2u MiB: build %8.1f ms, xxd %8.1f ms, ratio %.3f (target <= %.1f) %s\n",
                    mib, build * 1e3, xxd * 1e3, ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "ok" : "MISSED");
        if (ratio > kTargetRatio) status = 1;
    }
    return status;
}
