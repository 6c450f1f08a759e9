#include "link/WorkerMailbox.h"

#include <cstring>

namespace devlink {

namespace {
constexpr auto kRelease = std::memory_order_release;
constexpr auto kAcquire = std::memory_order_acquire;

// Bounded copy of a worker's text into the request; no text is an empty one.
void CopyText(char (&to)[WorkerMailbox::kTextCapacity], const char* from) {
    const size_t length = from ? strnlen(from, WorkerMailbox::kTextCapacity - 1) : 0;
    if (length > 0) std::memcpy(to, from, length);
    to[length] = '\0';
}
}  // namespace

WorkerMailbox& TheMailbox() {
    static WorkerMailbox mailbox;
    return mailbox;
}

void WorkerMailbox::WaitFor(std::atomic<uint32_t>& flag, uint32_t value) {
    // Sleeps in the kernel until the flag changes, instead of polling it: a worker held by an
    // open message box costs no CPU, and it wakes the moment the interface stores.
    for (uint32_t seen = flag.load(kAcquire); seen != value; seen = flag.load(kAcquire))
        flag.wait(seen, kAcquire);
}

void WorkerMailbox::Store(std::atomic<uint32_t>& flag, uint32_t value) {
    flag.store(value, kRelease);
    flag.notify_all();
}

void WorkerMailbox::Post() {
    WaitFor(uiReady, 1);
    Store(requestPending, 1);
    if (onPosted) {
        try {
            onPosted();
        } catch (...) {
            // Only a shortcut: the interface's next tick serves the request all the same.
        }
    }
    WaitFor(requestPending, 0);
    WaitFor(uiReady, 1);
}

void WorkerMailbox::PostStatusText(uint32_t controlId, const char* text) {
    requestKind.store(RequestStatusText, kRelease);
    textControlId.store(controlId, kRelease);
    CopyText(statusText, text);
    Post();
}

void WorkerMailbox::PostMessageBox(const char* text, const char* caption, uint32_t flags) {
    requestKind.store(RequestMessageBox, kRelease);
    CopyText(messageText, text);
    CopyText(messageCaption, caption);
    messageFlags.store(flags, kRelease);
    Post();
}

void WorkerMailbox::PostProgressRange(platform::ProgressBar* bar, int32_t lower, int32_t upper) {
    requestKind.store(RequestProgressRange, kRelease);
    progressControl.store(bar, kRelease);
    rangeLower.store(lower, kRelease);
    rangeUpper.store(upper, kRelease);
    Post();
}

void WorkerMailbox::PostProgressStep(platform::ProgressBar* bar, int32_t step) {
    requestKind.store(RequestProgressStep, kRelease);
    progressControl.store(bar, kRelease);
    stepSize.store(step, kRelease);
    Post();
}

void WorkerMailbox::PostProgressPos(platform::ProgressBar* bar, int32_t pos) {
    requestKind.store(RequestProgressPos, kRelease);
    progressControl.store(bar, kRelease);
    position.store(pos, kRelease);
    Post();
}

void WorkerMailbox::PostProgressStepIt(platform::ProgressBar* bar) {
    requestKind.store(RequestProgressStepIt, kRelease);
    progressControl.store(bar, kRelease);
    Post();
}

void WorkerMailbox::ServeOnce(MailboxExecutor& executor) {
    if (requestPending.load(kAcquire) != 0) {
        // uiReady goes down before requestPending: a worker that sees its request taken must
        // also see the interface busy, or it could return and write its next request into the
        // fields while this one is still being carried out.
        Store(uiReady, 0);
        Store(requestPending, 0);
        // Decided here, once, for the request just taken: a second look at requestPending
        // elsewhere could pair this request with a bar meant for another.
        platform::ProgressBar* bar = executor.ProgressBarFor(progressControl.load(kAcquire));
        switch (requestKind.load(kAcquire)) {
            case RequestStatusText:
                executor.SetStatusText(textControlId.load(kAcquire), statusText);
                break;
            case RequestMessageBox:
                executor.ShowMessageBox(messageText, messageCaption, messageFlags.load(kAcquire));
                break;
            case RequestProgressRange:
                if (bar) bar->SetRange32(rangeLower.load(kAcquire), rangeUpper.load(kAcquire));
                break;
            case RequestProgressStep:
                if (bar) bar->SetStep(stepSize.load(kAcquire));
                break;
            case RequestProgressPos:
                if (bar) bar->SetPos(position.load(kAcquire));
                break;
            case RequestProgressStepIt:
                if (bar) bar->StepIt();
                break;
            default:
                break;  // unknown kinds are taken and ignored
        }
    }
    Store(uiReady, 1);
}

}  // namespace devlink
