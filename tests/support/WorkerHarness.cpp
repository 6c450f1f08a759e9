/*
 * Implements the recorder that plays the dialog's side of a worker mailbox. Start hooks the
 * mailbox's onPosted callback and runs a server thread that keeps passing the recorder to
 * ServeOnce. Each override turns its request into one text entry under lock_, and where the
 * interface returns a value it returns the old one, keeping pos_ and step_ the way a progress
 * control would. Stop must run before the mailbox goes away, because it joins the thread and
 * unhooks the callback; the destructor also calls it.
 */
#include "tests/support/WorkerHarness.h"

#include <chrono>

namespace testsupport {

MailboxRecorder::MailboxRecorder() = default;

MailboxRecorder::~MailboxRecorder() {
    Stop();
}

void MailboxRecorder::Start(devlink::WorkerMailbox& mailbox) {
    // Stopping first means a second Start joins the earlier thread and unhooks the earlier mailbox
    // before anything is replaced.
    Stop();
    stop_ = false;
    // Woken at once by each post; the timeout only covers the very first ServeOnce, which
    // raises uiReady before the worker can post.
    mailbox.onPosted = [this] {
        std::lock_guard<std::mutex> guard(wakeLock_);
        posted_ = true;
        wake_.notify_one();
    };
    // The thread holds a reference to mailbox, so the mailbox must outlive it until Stop joins.
    server_ = std::thread([this, &mailbox] {
        while (!stop_.load()) {
            mailbox.ServeOnce(*this);
            std::unique_lock<std::mutex> guard(wakeLock_);
            // The predicate catches a post that was signalled after ServeOnce returned but before
            // this wait began; the 1 ms timeout bounds how long a stop request goes unnoticed.
            wake_.wait_for(guard, std::chrono::milliseconds(1), [this] { return posted_; });
            posted_ = false;
        }
    });
    mailbox_ = &mailbox;
}

void MailboxRecorder::Stop() {
    stop_ = true;
    if (server_.joinable()) server_.join();
    // Cleared after the join so that later posts from the worker no longer call into this
    // recorder.
    if (mailbox_) mailbox_->onPosted = nullptr;
    mailbox_ = nullptr;
}

std::vector<std::string> MailboxRecorder::Log() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy, so the caller can read it while the server thread keeps recording.
    return log_;
}

void MailboxRecorder::Record(std::string entry) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        log_.push_back(entry);
    }
    // onRecord runs outside lock_, so a callback may call Log without deadlocking.
    if (onRecord) onRecord(entry);
}

void MailboxRecorder::SetStatusText(uint32_t controlId, const char* text) {
    Record("status " + std::to_string(controlId) + " " + (text ? text : "(null)"));
}

void MailboxRecorder::ShowMessageBox(const char* text, const char* caption, uint32_t flags) {
    Record(std::string("box ") + (caption ? caption : "(null)") + "|" + (text ? text : "(null)") +
           "|" + std::to_string(flags));
}

void MailboxRecorder::SetRange32(int32_t lower, int32_t upper) {
    Record("range " + std::to_string(lower) + " " + std::to_string(upper));
}

int32_t MailboxRecorder::SetStep(int32_t step) {
    Record("step " + std::to_string(step));
    int32_t old = step_;
    step_ = step;
    return old;
}

int32_t MailboxRecorder::SetPos(int32_t pos) {
    Record("pos " + std::to_string(pos));
    int32_t old = pos_;
    pos_ = pos;
    return old;
}

// Returns the position before the step, e.g. pos_ 3 and step_ 1 return 3 and leave pos_ at 4.
int32_t MailboxRecorder::StepIt() {
    Record("stepit");
    int32_t old = pos_;
    pos_ += step_;
    return old;
}

}  // namespace testsupport
