#pragma once

#include <cstdint>
#include <vector>

class QKeyEvent;

namespace platform {

// Translation of Qt key events to the Win32 codes the controls handle, in one place.
class KeyMap {
  public:
    // Virtual-key code of the key (VK_LEFT, 'A', ...), 0 when it has none.
    static uint32_t VirtualKey(const QKeyEvent& event);
    // The WM_CHAR codes the key produces (Tab 9, Enter 13, Escape 27, Backspace 8, text; with
    // Ctrl a letter's control code 1 to 26 and nothing for other keys).
    static std::vector<uint32_t> Characters(const QKeyEvent& event);
};

}  // namespace platform
