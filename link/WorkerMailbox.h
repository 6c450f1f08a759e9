#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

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
    // The bar a progress request is carried out on. A dialog answers with its own bar, so that
    // a request from a worker left over from an earlier dialog never reaches a bar that is gone.
    virtual platform::ProgressBar* ProgressBarFor(platform::ProgressBar* requested) {
        return requested;
    }
};

// The request record through which the worker, which never touches a window, asks the
// interface thread to act. The worker fills one request and waits in Post until the interface
// has carried it out; the interface serves it from its timer (ServeOnce). No locks: every field
// is atomic or, for the texts, touched by one side at a time: the worker stores the fields
// before requestPending, while the interface clears uiReady before requestPending and raises
// uiReady only after executing. The worker's waits block on the flags (no CPU while a message
// box is open); the interface wakes them with every store.
class WorkerMailbox {
  public:
    // Room for the longest text a worker posts, terminator included; a longer one is cut.
    static constexpr size_t kTextCapacity = 64;

    std::atomic<uint32_t> requestKind{0};
    std::atomic<uint32_t> textControlId{0};
    // The request keeps its own copies of the texts, so that no early exit of the worker can
    // leave the interface reading a buffer that is gone. The worker writes them only while no
    // request of its own is being executed; the interface reads them only while executing.
    char statusText[kTextCapacity] = {};
    char messageText[kTextCapacity] = {};
    char messageCaption[kTextCapacity] = {};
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
    // request at once instead of on its next tick (which still serves it if the call fails).
    // Set before a worker starts, cleared after it ended; never changed while a worker runs.
    std::function<void()> onPosted;

  private:
    // Blocks until flag holds value.
    static void WaitFor(std::atomic<uint32_t>& flag, uint32_t value);
    // Stores value and wakes a worker waiting on flag.
    static void Store(std::atomic<uint32_t>& flag, uint32_t value);
};

// The process-wide mailbox.
WorkerMailbox& TheMailbox();

}  // namespace devlink
