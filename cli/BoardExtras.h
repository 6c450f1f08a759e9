#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cli/CliOptions.h"
#include "cli/SerialStamp.h"
#include "cli/TraceLog.h"

namespace cli {

class AdapterJob;
struct AdapterReport;

// What a production line adds to each board's run: the serial number stamped into a write's
// image, and the traceability log line. Used on the thread that serves the workers.
class BoardExtras {
  public:
    explicit BoardExtras(const CliOptions& options);

    // Before any port opens: the log opens for appending, the counter reads and its next
    // number fits the field. False with `error` filled (exit code 6).
    bool Prepare(std::string& error);
    // A write on this job gets the next serial number laid into its image when the adapter has
    // confirmed the link: the worker waits for that report before it sends a byte.
    void Arm(AdapterJob& job);
    // After the job's report is built: the number is kept or given back and named in the
    // report, and the log gets the board's line. `board` is the running count in loop mode.
    void Finish(const AdapterJob& job, AdapterReport& report, uint32_t board = 0);
    // Forgets a job that met no board (it took no number).
    void Drop(const AdapterJob& job) { serials_.erase(&job); }
    // Set once the counter ran out of numbers that fit, or the counter or the log could not be
    // updated: no further board may be written.
    bool Broken() const { return !stop_.empty(); }

    // The bytes the adapter acknowledged: whole 16-byte blocks from the worker's progress, or
    // the bytes before the first wrong echo.
    static uint32_t WrittenBytes(const AdapterJob& job, const AdapterReport& report);

  private:
    struct JobSerial {
        std::optional<uint64_t> number;
        std::string refusal;  // why the job got no number: its write was stopped before data
    };
    void OnConnected(AdapterJob& job);
    void Stop(const std::string& why);

    const CliOptions& options_;
    std::unique_ptr<SerialCounter> counter_;
    TraceLog log_;
    std::map<const AdapterJob*, JobSerial> serials_;
    std::map<std::string, std::string> usbSerials_;
    std::string stop_;  // why no further board may be written
};

}  // namespace cli
