#include "cli/TraceLines.h"

namespace cli {

namespace {
double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
}  // namespace

TraceLines::TraceLines(FILE* out, std::string port)
    : out_(out), port_(std::move(port)), start_(std::chrono::steady_clock::now()), last_(start_) {}

void TraceLines::Step(devlink::ConnectStep step, const std::string& what) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto now = std::chrono::steady_clock::now();
    // One write per line, so that the lines of several adapters never mix within a line.
    std::fprintf(out_, "zelkor-cli: %s: +%.3f s (+%.3f s) %s: %s\n", port_.c_str(),
                 Seconds(now - start_), Seconds(now - last_), devlink::ConnectStepName(step),
                 what.c_str());
    std::fflush(out_);
    last_ = now;
}

}  // namespace cli
