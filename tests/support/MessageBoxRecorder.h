#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/MessageBox.h"

namespace testsupport {

// Answers every message box at once and keeps what it was asked to show.
struct MessageBoxRecorder {
    struct Box {
        QString text, caption;
        uint32_t flags;
    };
    std::vector<Box> boxes;
    platform::MessageBoxHandler previous;
    MessageBoxRecorder() {
        previous = platform::SetMessageBoxHandler(
            [this](QWidget*, const QString& text, const QString& caption, uint32_t flags) {
                boxes.push_back({text, caption, flags});
                return 1;
            });
    }
    ~MessageBoxRecorder() { platform::SetMessageBoxHandler(previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
};

}  // namespace testsupport
