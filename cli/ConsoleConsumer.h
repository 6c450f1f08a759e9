#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/WorkerMailbox.h"
#include "platform/ProgressBar.h"

namespace cli {

// Takes the transfer dialog's place for one worker: status texts and progress positions become
// the state of a progress line, and a message box becomes the result, answered at once. Used
// only on the thread that serves the worker's mailbox.
class ConsoleConsumer : public devlink::MailboxExecutor, public platform::ProgressBar {
  public:
    // The worker has begun its connect sequence ("Waiting for Connect ...").
    bool Connecting() const { return connecting_; }
    // The adapter confirmed the link ("Connect"); a failure from here on is the transfer's.
    bool Connected() const { return connected_; }
    // Sync attempts before the connection, 16-byte blocks done after it.
    int32_t Attempt() const { return connected_ ? 0 : position_ + 1; }
    int32_t BlocksDone() const { return blocksDone_; }
    // The worker's last message box, if any: its text is the transfer's result.
    bool HasMessage() const { return hasMessage_; }
    const std::string& MessageText() const { return messageText_; }
    const std::string& MessageCaption() const { return messageCaption_; }
    // Raised by every request; the progress line clears it when it draws.
    bool TakeChanged();

    // Called when the adapter has confirmed the link, while the worker waits for the report
    // to be served: whatever it changes in the job is in place before the transfer starts.
    std::function<void()> onConnected;

    // MailboxExecutor
    void SetStatusText(uint32_t controlId, const char* text) override;
    void ShowMessageBox(const char* text, const char* caption, uint32_t flags) override;

    // ProgressBar
    void SetRange32(int32_t lower, int32_t upper) override;
    int32_t SetStep(int32_t step) override;
    int32_t SetPos(int32_t pos) override;
    int32_t StepIt() override;

  private:
    bool connecting_ = false;
    bool connected_ = false;
    bool hasMessage_ = false;
    bool changed_ = true;
    std::string messageText_;
    std::string messageCaption_;
    int32_t lower_ = 0;
    int32_t upper_ = 0;
    int32_t step_ = 1;
    int32_t position_ = 0;
    int32_t blocksDone_ = 0;
};

}  // namespace cli
