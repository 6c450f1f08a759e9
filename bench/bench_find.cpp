// Find through 64 MiB, as the viewer runs it (from the caret, wrapping at the end), timed beside
// glibc memmem on the same buffer for the same match. Target: at most 1.5 x memmem's time.
// Shift+F3's backward search is timed too, for information.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hexedit/ByteSearch.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kLength = 64u << 20;
constexpr double kTargetRatio = 1.5;
constexpr int kRuns = 7;

template <class F>
double Time(F&& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class F>
double Best(F&& run) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) best = std::min(best, Time(run));
    return best;
}

struct Case {
    const char* name;
    std::vector<uint8_t> pattern;
};

}  // namespace

int main() {
    std::vector<uint8_t> data(kLength);
    uint32_t x = 12345;
    for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);

    const Case cases[] = {
        {"1 byte", {0x00}},
        {"2 bytes", {0xDE, 0xAD}},
        {"4 bytes", {0xDE, 0xAD, 0xBE, 0xEF}},
        {"16 bytes of text", std::vector<uint8_t>(16, 'Z')},
    };
    int status = 0;
    std::printf("%-18s %12s %12s %8s %14s\n", "pattern", "find ms", "memmem ms", "ratio",
                "backward ms");
    for (const Case& c : cases) {
        // One match, in the last bytes: both searches read the whole 64 MiB. (1 byte: zeros
        // everywhere but there, so the one byte is found only at the end as well.)
        std::vector<uint8_t> buf = data;
        const size_t m = c.pattern.size();
        if (m == 1) std::replace(buf.begin(), buf.end(), c.pattern[0], uint8_t{0x01});
        while (const void* p = memmem(buf.data(), buf.size(), c.pattern.data(), m))
            const_cast<uint8_t*>(static_cast<const uint8_t*>(p))[0] ^= 0x55;
        std::copy(c.pattern.begin(), c.pattern.end(), buf.end() - static_cast<long>(m));
        const uint32_t expected = kLength - static_cast<uint32_t>(m);

        hexedit::SearchHit hit;
        const void* q = nullptr;
        // The two alternate, so both see the same state of caches and of the machine.
        double find = 1e9, mm = 1e9;
        for (int i = 0; i < kRuns; ++i) {
            find = std::min(
                find, Time([&] { hit = hexedit::FindForward(buf.data(), kLength, 0, c.pattern); }));
            mm = std::min(mm, Time([&] {
                              q = memmem(buf.data(), buf.size(), c.pattern.data(), m);
                              asm volatile("" : : "r"(q) : "memory");
                          }));
        }
        // Backward from the end to the one match, now at the start: all of it is searched.
        std::reverse(buf.begin(), buf.end());
        std::vector<uint8_t> reversed(c.pattern.rbegin(), c.pattern.rend());
        hexedit::SearchHit back;
        const double backward =
            Best([&] { back = hexedit::FindBackward(buf.data(), kLength, kLength, reversed); });
        if (!hit.found || hit.offset != expected || q == nullptr || !back.found ||
            back.offset != 0) {
            std::fprintf(stderr, "%s: wrong match\n", c.name);
            return 1;
        }
        const double ratio = find / mm;
        std::printf("%-18s %12.2f %12.2f %8.2f %14.2f%s\n", c.name, find * 1e3, mm * 1e3, ratio,
                    backward * 1e3, ratio > kTargetRatio ? "  OVER TARGET" : "");
        if (ratio > kTargetRatio) status = 1;
    }
    std::printf("target: find <= %.1f x memmem\n", kTargetRatio);
    return status;
}
