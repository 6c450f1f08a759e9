#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace cli {

class AdapterJob;

// One progress line per adapter on a terminal's standard error, redrawn in place: connect
// attempts, then the blocks of the transfer. Draws nothing when standard error is not a
// terminal (a log file must not fill up with redraws) or when told to keep quiet.
class ProgressLines {
  public:
    ProgressLines(std::FILE* out, bool enabled, const char* operation);

    // Redraws when something changed, at most every few tens of milliseconds.
    void Update(const std::vector<std::unique_ptr<AdapterJob>>& jobs);
    // The last state of every line; the cursor ends below them.
    void Finish(const std::vector<std::unique_ptr<AdapterJob>>& jobs);

    // The text of one adapter's line (without terminal controls), for tests as well.
    static std::string LineFor(const AdapterJob& job, const char* operation);

  private:
    void Draw(const std::vector<std::unique_ptr<AdapterJob>>& jobs);

    std::FILE* out_;
    bool enabled_;
    const char* operation_;
    size_t drawnLines_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace cli
