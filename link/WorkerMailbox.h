#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/Clock.h"
#include "platform/ProgressBar.h"

namespace devlink {

enum RequestKind : uint32_t {
    RequestStatusText = 0,
    RequestMessageBox = 1,
    RequestProgressRange = 2,
    RequestProgressStep = 3,
    RequestProgressPos = 4,
    RequestProgressStepIt = 5,
};

// What the interface side does for the worker's text and message box requests; progress
// requests go straight to the progress bar named in the request.
class MailboxExecutor {
  public:
    virtual ~MailboxExecutor() = default;
    virtual void SetStatusText(uint32_t controlId, const char* text) = 0;
    // Returns only after the user dismissed the box.
    virtual void ShowMessageBox(const char* text, const char* caption, uint32_t flags) = 0;
};

// The request record through which the worker, which never touches a window, asks the
// interface thread to act. The worker fills one request and waits in Post until the interface
// has carried it out; the interface serves it from its timer (ServeOnce). No locks: every field
// is atomic, and the worker stores the fields before requestPending, while the interface clears
// uiReady before requestPending and raises uiReady only after executing.
class WorkerMailbox {
  public:
    std::atomic<uint32_t> requestKind{0};
    std::atomic<uint32_t> textControlId{0};
    std::atomic<const char*> statusText{nullptr};
    std::atomic<const char*> messageText{nullptr};
    std::atomic<const char*> messageCaption{nullptr};
    std::atomic<uint32_t> messageFlags{0};
    std::atomic<platform::ProgressBar*> progressControl{nullptr};
    std::atomic<int32_t> rangeLower{0};
    std::atomic<int32_t> rangeUpper{0};
    std::atomic<int32_t> stepSize{0};
    std::atomic<int32_t> position{0};
    std::atomic<uint32_t> requestPending{0};
    // 0 at program start, so the very first request waits for the first timer tick.
    std::atomic<uint32_t> uiReady{0};

    // Worker side: fill one request and wait until the interface executed it.
    void PostStatusText(uint32_t controlId, const char* text);
    void PostMessageBox(const char* text, const char* caption, uint32_t flags);
    void PostProgressRange(platform::ProgressBar* bar, int32_t lower, int32_t upper);
    void PostProgressStep(platform::ProgressBar* bar, int32_t step);
    void PostProgressPos(platform::ProgressBar* bar, int32_t pos);
    void PostProgressStepIt(platform::ProgressBar* bar);

    // Worker side: hands the request (fields already written) over and waits for its execution.
    void Post();

    // Interface side, steps 3 and 4 of a timer tick: take a pending request, execute it, and
    // mark the interface ready again.
    void ServeOnce(MailboxExecutor& executor);

    // Called by Post right after it raised requestPending, so that the interface can serve the
    // request at once instead of on its next tick. Set before a worker starts, cleared after
    // it ended; never changed while a worker runs.
    std::function<void()> onPosted;

    // Sleeps in the worker's polling waits (zero-length, i.e. a yield).
    platform::Clock* clock = &platform::SystemClock();

  private:
    void WaitFor(std::atomic<uint32_t>& flag, uint32_t value);
};

// The process-wide mailbox.
WorkerMailbox& TheMailbox();

}  // namespace devlink
