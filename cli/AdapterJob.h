#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "cli/ConsoleConsumer.h"
#include "cli/PortChoice.h"
#include "image/EepromImage.h"
#include "image/IntelHex.h"
#include "link/ConnectStep.h"
#include "link/ProgramSettings.h"
#include "link/SerialPort.h"
#include "link/WorkerFlags.h"
#include "link/WorkerMailbox.h"

namespace cli {

// One adapter's transfer: its own port, image, settings, flags and mailbox, and the worker
// thread that runs the transfer on them. Nothing here is shared with another job, so jobs run
// side by side without touching each other.
class AdapterJob {
  public:
    // `operation` is the worker's: 'R', 'W', or anything else for the connect sequence only.
    // `image` is what a write sends.
    AdapterJob(PortChoice port, char operation, const std::string& baudText, bool wpo,
               const image::ImageBytes& image);
    ~AdapterJob();
    AdapterJob(const AdapterJob&) = delete;
    AdapterJob& operator=(const AdapterJob&) = delete;

    // Before Start: where the worker tells each step of the connect sequence (-v).
    void SetTrace(devlink::ConnectTrace* trace) { trace_ = trace; }
    // Starts the worker. `wake` is called from the worker thread whenever it posts a request
    // and once when it has ended, so that the serving thread can act at once.
    void Start(std::function<void()> wake);
    // Serving thread: takes and executes the worker's pending request, if any.
    void Serve();
    // Asks the worker to stop at its next check (in the sync loop or between blocks).
    void Cancel();
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Waits for the worker thread (after Finished, at once).
    void Join();

    const PortChoice& Port() const { return port_; }
    const ConsoleConsumer& Consumer() const { return consumer_; }
    ConsoleConsumer& Consumer() { return consumer_; }
    // After Finished: the worker's result and what it read.
    int32_t Result() const { return result_; }
    const image::EepromImage& Image() const { return image_; }
    // Before Start, or while the worker waits in a post (from the consumer): the image the
    // worker is to send.
    image::EepromImage& MutableImage() { return image_; }
    // After Finished: the connect step that got no (or a wrong) answer, if one did.
    const devlink::ConnectFailure& Failure() const { return failure_; }
    // After Finished: the bytes of a write that the adapter echoed back unchanged.
    uint32_t WrittenBytes() const { return writtenBytes_; }
    double DurationMs() const;

  private:
    PortChoice port_;
    devlink::SerialPort serialPort_;
    devlink::ProgramSettings settings_;
    image::EepromImage image_;
    devlink::WorkerFlags flags_;
    devlink::WorkerMailbox mailbox_;
    ConsoleConsumer consumer_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    int32_t result_ = 0;
    devlink::ConnectFailure failure_;
    uint32_t writtenBytes_ = 0;
    devlink::ConnectTrace* trace_ = nullptr;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point end_;
};

}  // namespace cli
