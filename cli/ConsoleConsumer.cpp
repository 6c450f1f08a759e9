#include "cli/ConsoleConsumer.h"

#include <cstdint>
#include <cstring>

namespace cli {

namespace {
// The worker's status texts that mark the two stages of a transfer.
constexpr const char* kWaitingText = "Waiting for Connect ...";
constexpr const char* kConnectedText = "Connect";
}  // namespace

bool ConsoleConsumer::TakeChanged() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

void ConsoleConsumer::SetStatusText(uint32_t, const char* text) {
    if (text == nullptr) return;
    if (std::strcmp(text, kWaitingText) == 0) connecting_ = true;
    if (std::strcmp(text, kConnectedText) == 0) {
        connected_ = true;
        blocksDone_ = 0;
        if (onConnected) onConnected();
    }
    changed_ = true;
}

void ConsoleConsumer::ShowMessageBox(const char* text, const char* caption, uint32_t) {
    // Copied: the request's text makes room for the worker's next request.
    messageText_ = text ? text : "";
    messageCaption_ = caption ? caption : "";
    hasMessage_ = true;
    changed_ = true;
}

void ConsoleConsumer::SetRange32(int32_t lower, int32_t upper) {
    lower_ = lower;
    upper_ = upper;
    changed_ = true;
}

int32_t ConsoleConsumer::SetStep(int32_t step) {
    const int32_t old = step_;
    step_ = step;
    return old;
}

int32_t ConsoleConsumer::SetPos(int32_t pos) {
    const int32_t old = position_;
    position_ = pos;
    // After the connection the position is the index of the block just done.
    if (connected_) blocksDone_ = pos < 0 ? 0 : pos == INT32_MAX ? pos : pos + 1;
    changed_ = true;
    return old;
}

int32_t ConsoleConsumer::StepIt() {
    const int32_t old = position_;
    const int64_t next = int64_t{position_} + step_;
    position_ = next > upper_ ? lower_ : static_cast<int32_t>(next);
    changed_ = true;
    return old;
}

}  // namespace cli
