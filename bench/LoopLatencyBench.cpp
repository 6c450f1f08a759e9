// zelkor-cli write --loop against adapter-sim: how long after a board first answers does its
// write start? The connect sequence itself (reset, sync, handshake, baud switch, confirmation)
// takes its fixed time whatever the loop does; what the loop adds beyond it is the figure:
// target under 150 ms. Boards arrive at random moments of the loop's probe cycle. The loop
// runs with a serial number counter and a log, as on a line.
//
// Times: the simulator logs when the target came back, when it sent its first byte after that
// ("answer") and when "*W" arrived ("write-start"), on the steady clock shared by all processes.
// The connect sequence's own time is the median duration of `zelkor-cli probe` on a present
// board. A board that answers while an attempt is under way is caught by that attempt, sooner
// than a whole connect sequence; the loop adds time only when the board answers between two
// attempts. So each board also shows when the attempt that wrote it began, relative to the
// answer: the write's end ("write-done") less the board's duration from the log (this puts the
// start a few ms early: the duration also holds the last echo, the report and the port's close).
// The worst case, a board answering just after an attempt gave up, is rare at random moments,
// so it is measured directly too: with no board, the time from one attempt closing the port to
// the next opening it (watched in /proc), which is all the loop can add to the connect sequence.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/support/AdapterSimProcess.h"

namespace {

constexpr int kBaud = 115200;
constexpr int kBoards = 12;
constexpr int kProbes = 5;
constexpr double kTargetMs = 150;
// Long enough for the loop to see a board gone (the probe under way plus one that gets nothing).
constexpr auto kAway = std::chrono::seconds(9);
// Boards arrive at any moment over a few attempts (one without a board takes under 2 s).
constexpr int kLatestArrivalMs = 4500;
constexpr int kWaitMs = 30000;
// Long enough for several attempts without a board (under 2 s each).
constexpr auto kGapWatch = std::chrono::seconds(14);

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The times (µs) of every event of that name, in order.
std::vector<double> EventTimes(const std::string& path, const std::string& name) {
    std::vector<double> times;
    std::istringstream in(Slurp(path));
    std::string event;
    double at = 0;
    while (in >> event >> at)
        if (event == name) times.push_back(at);
    return times;
}

// duration_ms of every board in the log, in order.
std::vector<double> LogDurations(const std::string& path) {
    std::vector<double> durations;
    std::istringstream in(Slurp(path));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.back() != '}') break;  // a line still being written
        durations.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line))
                                .object()["duration_ms"]
                                .toDouble());
    }
    return durations;
}

bool HoldsFile(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        char target[256];
        const std::string link = fds + "/" + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && path == std::string(target, size_t(n))) found = true;
    }
    closedir(dir);
    return found;
}

// With no board: the gaps between one attempt closing the port and the next opening it.
std::vector<double> RestartGaps(pid_t pid, const std::string& pty, std::chrono::seconds span) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> gaps;
    const auto end = Clock::now() + span;
    bool open = HoldsFile(pid, pty);
    Clock::time_point closedAt{};
    while (Clock::now() < end) {
        const bool now = HoldsFile(pid, pty);
        if (open && !now) closedAt = Clock::now();
        if (!open && now && closedAt != Clock::time_point{})
            gaps.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - closedAt).count());
        open = now;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return gaps;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::UseTemporaryConfigHome();
    QCoreApplication app(argc, argv);
    char dirPattern[] = "/tmp/zelkor-bench-loop-XXXXXX";
    if (!mkdtemp(dirPattern)) return 1;
    const std::string dir = dirPattern;
    const std::string image = dir + "/image.bin";
    {
        std::ofstream out(image, std::ios::binary);
        for (int i = 0; i < 512; ++i) out.put(static_cast<char>(i * 41 + 3));
    }

    // The connect sequence alone, on a board that is there.
    testsupport::AdapterSimProcess reference;
    if (!reference.Start({})) {
        std::fprintf(stderr, "bench_cli_loop: adapter-sim did not start\n");
        return 1;
    }
    std::vector<double> connect;
    for (int i = 0; i < kProbes; ++i) {
        clitest::CliProcess probe;
        if (probe.Run(
                {"probe", "--json", "--port", reference.PtyPath(), "--baud", std::to_string(kBaud)},
                kWaitMs) != 0) {
            std::fprintf(stderr, "bench_cli_loop: probe failed: %s\n", probe.Err().c_str());
            return 1;
        }
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(probe.Out())).object();
        connect.push_back(o["duration_ms"].toDouble());
    }
    reference.Stop();
    const double connectMs = Median(connect);

    const std::string events = dir + "/events";
    testsupport::AdapterSimProcess sim;
    if (!sim.Start({"--no-target", "--events", events})) return 1;
    clitest::CliProcess loop;
    if (!loop.Start({"write", image, "--loop", "--quiet", "--port", sim.PtyPath(), "--baud",
                     std::to_string(kBaud), "--serial-at", "0x10", "--serial-file",
                     dir + "/serial.txt", "--log", dir + "/trace.jsonl"}))
        return 1;

    const std::vector<double> gaps = RestartGaps(loop.Pid(), sim.PtyPath(), kGapWatch);

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> arrival(0, kLatestArrivalMs);
    std::vector<double> beyond;
    std::printf("%-8s %14s %14s %14s %18s\n", "board", "answer->*W ms", "connect ms", "beyond ms",
                "attempt start ms");
    std::vector<double> waits;
    for (int board = 0; board < kBoards; ++board) {
        std::this_thread::sleep_for(std::chrono::milliseconds(arrival(random)));
        kill(sim.Pid(), SIGUSR2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (EventTimes(events, "write-start").size() < size_t(board + 1) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto starts = EventTimes(events, "write-start");
        const auto answers = EventTimes(events, "answer");
        if (starts.size() < size_t(board + 1) || answers.size() < size_t(board + 1)) {
            std::fprintf(stderr, "bench_cli_loop: board %d was not written\n", board + 1);
            return 1;
        }
        const double latencyMs = (starts[board] - answers[board]) / 1000.0;
        beyond.push_back(latencyMs - connectMs);
        // The log line comes once the board is done.
        while (EventTimes(events, "write-done").size() < size_t(board + 1) ||
               LogDurations(dir + "/trace.jsonl").size() < size_t(board + 1))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double doneMs = EventTimes(events, "write-done")[board] / 1000.0;
        const double attemptStartMs =
            doneMs - LogDurations(dir + "/trace.jsonl")[board] - answers[board] / 1000.0;
        waits.push_back(std::max(0.0, attemptStartMs));
        std::printf("%-8d %14.1f %14.1f %14.1f %18.1f\n", board + 1, latencyMs, connectMs,
                    beyond.back(), attemptStartMs);
        std::fflush(stdout);
        kill(sim.Pid(), SIGUSR1);
        std::this_thread::sleep_for(kAway);
    }
    loop.Signal(SIGTERM);
    loop.Wait(kWaitMs);
    sim.Stop();
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    const double worst = *std::max_element(beyond.begin(), beyond.end());
    std::printf("\nloop: board answering -> write starting, beyond the connect sequence\n");
    std::printf("  connect sequence (median of %d probes)  %8.1f ms\n", kProbes, connectMs);
    std::printf("  beyond it, median of %d boards          %8.1f ms\n", kBoards, Median(beyond));
    std::printf("  beyond it, worst                        %8.1f ms   (target < %.0f ms)\n", worst,
                kTargetMs);
    std::printf("  answer -> writing attempt began, worst  %8.1f ms   (0: already under way)\n",
                *std::max_element(waits.begin(), waits.end()));
    std::printf("  no board: gaps between attempts (ms):");
    for (double g : gaps) std::printf(" %.1f", g);
    std::printf("\n");
    if (!gaps.empty())
        std::printf(
            "  no board: port closed -> next attempt opens it, worst of %zu  %6.1f ms   "
            "(the most the loop adds; target < %.0f ms)\n",
            gaps.size(), *std::max_element(gaps.begin(), gaps.end()), kTargetMs);
    return 0;
}
