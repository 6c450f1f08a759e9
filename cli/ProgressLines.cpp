/*
 * Shows one status line per adapter job and rewrites the whole block in place with ANSI cursor
 * controls. Update polls every job's change flag and redraws at most once per kMinRedraw, while
 * Finish draws the last state unconditionally; both do nothing unless the stream was a terminal at
 * construction. Draw records how many lines it printed so the next frame can move the cursor back
 * up over them.
 */
#include "cli/ProgressLines.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "cli/AdapterJob.h"

namespace cli {

namespace {

constexpr auto kMinRedraw = std::chrono::milliseconds(50);
constexpr int kBlocks = 32;
constexpr int kBarWidth = 32;
constexpr size_t kFallbackColumns = 80;

size_t TerminalColumns(std::FILE* out) {
#ifndef _WIN32
    winsize size{};
    // Any failed query, a reported width of zero, or Windows, where nothing is asked, gives
    // kFallbackColumns.
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#else
    (void)out;
#endif
    return kFallbackColumns;
}

bool IsTerminal(std::FILE* out) {
#ifdef _WIN32
    return _isatty(_fileno(out)) != 0;
#else
    return isatty(fileno(out)) != 0;
#endif
}

}  // namespace

ProgressLines::ProgressLines(std::FILE* out, bool enabled, const char* operation)
    : out_(out), enabled_(enabled && IsTerminal(out)), operation_(operation) {}

std::string ProgressLines::LineFor(const AdapterJob& job, const char* operation) {
    const ConsoleConsumer& c = job.Consumer();
    std::string line = job.Port().label;
    if (job.Port().device != job.Port().label) line += " (" + job.Port().device + ")";
    line += ": ";
    if (job.Finished()) {
        line += c.HasMessage() ? c.MessageText() : "ended";
    } else if (c.Connected()) {
        // With kBarWidth equal to kBlocks each block is one '#': 10 blocks done gives ten '#' then
        // 22 '.'; the clamp keeps an overrun from widening the bar.
        const int done = std::min(c.BlocksDone(), kBlocks);
        std::string bar(kBarWidth, '.');
        bar.replace(0, static_cast<size_t>(done * kBarWidth / kBlocks),
                    static_cast<size_t>(done * kBarWidth / kBlocks), '#');
        line += std::string(operation) + " [" + bar + "] " + std::to_string(done) + "/" +
                std::to_string(kBlocks) + " blocks";
    } else if (c.Connecting()) {
        line += "connecting, attempt " + std::to_string(c.Attempt());
    } else {
        line += "opening the port";
    }
    return line;
}

void ProgressLines::Update(const std::vector<std::unique_ptr<AdapterJob>>& jobs) {
    if (!enabled_) return;
    bool changed = false;
    // TakeChanged is called before the OR, so every job's flag is taken even once a change is
    // found.
    for (const auto& job : jobs) changed = job->Consumer().TakeChanged() || changed;
    const auto now = std::chrono::steady_clock::now();
    // The first frame is always drawn; later ones need a change and 50 ms since the last draw.
    if (drawnLines_ != 0 && (!changed || now - lastDraw_ < kMinRedraw)) return;
    lastDraw_ = now;
    Draw(jobs);
}

void ProgressLines::Finish(const std::vector<std::unique_ptr<AdapterJob>>& jobs) {
    if (!enabled_) return;
    Draw(jobs);
}

void ProgressLines::Draw(const std::vector<std::unique_ptr<AdapterJob>>& jobs) {
    const size_t columns = TerminalColumns(out_);
    std::string text;
    // Back to the first line, then each line rewritten; a line wider than the terminal would
    // wrap and throw the count off, so it is cut.
    if (drawnLines_ > 0) text += "\x1b[" + std::to_string(drawnLines_) + "A";
    for (const auto& job : jobs) {
        std::string line = LineFor(*job, operation_);
        // Cut to columns-1 so the text never reaches the last column, where a terminal may wrap.
        if (line.size() >= columns) line.resize(columns - 1);
        text += "\r\x1b[K" + line + "\n";
    }
    // The whole frame goes out in one write and is flushed so it appears at once.
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
    drawnLines_ = jobs.size();
}

}  // namespace cli
