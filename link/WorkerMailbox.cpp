#include "link/WorkerMailbox.h"

namespace devlink {

namespace {
constexpr auto kRelease = std::memory_order_release;
constexpr auto kAcquire = std::memory_order_acquire;
}  // namespace

WorkerMailbox& TheMailbox() {
    static WorkerMailbox mailbox;
    return mailbox;
}

void WorkerMailbox::WaitFor(std::atomic<uint32_t>& flag, uint32_t value) {
    while (flag.load(kAcquire) != value) clock->Sleep(0);
}

void WorkerMailbox::Post() {
    WaitFor(uiReady, 1);
    requestPending.store(1, kRelease);
    if (onPosted) onPosted();
    WaitFor(requestPending, 0);
    WaitFor(uiReady, 1);
}

void WorkerMailbox::PostStatusText(uint32_t controlId, const char* text) {
    requestKind.store(RequestStatusText, kRelease);
    textControlId.store(controlId, kRelease);
    statusText.store(text, kRelease);
    Post();
}

void WorkerMailbox::PostMessageBox(const char* text, const char* caption, uint32_t flags) {
    requestKind.store(RequestMessageBox, kRelease);
    messageText.store(text, kRelease);
    messageCaption.store(caption, kRelease);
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
        // also see the interface busy, or it could return (and drop the text it lent) before
        // the request was carried out.
        uiReady.store(0, kRelease);
        requestPending.store(0, kRelease);
        platform::ProgressBar* bar = progressControl.load(kAcquire);
        switch (requestKind.load(kAcquire)) {
            case RequestStatusText:
                executor.SetStatusText(textControlId.load(kAcquire), statusText.load(kAcquire));
                break;
            case RequestMessageBox:
                executor.ShowMessageBox(messageText.load(kAcquire), messageCaption.load(kAcquire),
                                        messageFlags.load(kAcquire));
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
    uiReady.store(1, kRelease);
}

}  // namespace devlink
