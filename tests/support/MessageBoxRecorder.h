#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/MessageBox.h"

namespace testsupport {

// Answers every message box at once and keeps what it was asked to show. A Yes/No box is
// answered with `yesNoAnswer` (Yes unless a test says otherwise, so that a question never keeps
// a test's window open).
struct MessageBoxRecorder {
    struct Box {
        QString text, caption;
        uint32_t flags;
    };
    std::vector<Box> boxes;
    int yesNoAnswer = platform::IDYES;
    platform::MessageBoxHandler previous;
    MessageBoxRecorder() {
        previous = platform::SetMessageBoxHandler(
            [this](QWidget*, const QString& text, const QString& caption, uint32_t flags) {
                boxes.push_back({text, caption, flags});
                if ((flags & platform::MB_TYPEMASK) == platform::MB_YESNO) return yesNoAnswer;
                return 1;
            });
    }
    ~MessageBoxRecorder() { platform::SetMessageBoxHandler(previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
};

}  // namespace testsupport
