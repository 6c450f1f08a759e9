#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/TransferWorker.h"
#include "link/WorkerMailbox.h"
#include "platform/ProgressBar.h"

namespace testsupport {

// Stands in for the transfer dialog: serves the worker's mailbox from a thread of its own,
// answers message boxes at once and records every request in order, e.g.
// "status 1020 Connect", "box ERROR|Can't open COM|16", "range 0 31", "step 1", "pos 3".
class MailboxRecorder : public devlink::MailboxExecutor, public platform::ProgressBar {
  public:
    MailboxRecorder();
    ~MailboxRecorder() override;

    // Starts serving `mailbox` (uiReady is left as the worker finds it) and stops on Stop().
    // Sets mailbox.onPosted while serving, so that each request is taken at once.
    void Start(devlink::WorkerMailbox& mailbox);
    void Stop();

    // Everything recorded so far.
    std::vector<std::string> Log() const;
    // Called (on the serving thread) with each entry as it is recorded.
    std::function<void(const std::string&)> onRecord;

    void SetStatusText(uint32_t controlId, const char* text) override;
    void ShowMessageBox(const char* text, const char* caption, uint32_t flags) override;
    void SetRange32(int32_t lower, int32_t upper) override;
    int32_t SetStep(int32_t step) override;
    int32_t SetPos(int32_t pos) override;
    int32_t StepIt() override;

  private:
    void Record(std::string entry);

    mutable std::mutex lock_;
    std::vector<std::string> log_;
    std::thread server_;
    devlink::WorkerMailbox* mailbox_ = nullptr;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool posted_ = false;
    std::atomic<bool> stop_{false};
    int32_t pos_ = 0;
    int32_t step_ = 0;
};

}  // namespace testsupport
