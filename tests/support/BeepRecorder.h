#pragma once

#include <cstdint>
#include <vector>

#include "platform/MessageBox.h"

namespace testsupport {

// Keeps the system sounds the program asks for instead of making them.
struct BeepRecorder {
    std::vector<uint32_t> beeps;
    platform::MessageBeepHandler previous;
    BeepRecorder() {
        previous =
            platform::SetMessageBeepHandler([this](uint32_t type) { beeps.push_back(type); });
    }
    ~BeepRecorder() { platform::SetMessageBeepHandler(std::move(previous)); }
    BeepRecorder(const BeepRecorder&) = delete;
    BeepRecorder& operator=(const BeepRecorder&) = delete;
};

}  // namespace testsupport
