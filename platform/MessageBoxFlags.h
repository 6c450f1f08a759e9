#pragma once

#include <cstdint>

namespace platform {

// Message box style flags. Apart from the box itself, so that code which only names a box's
// style (the transfer worker) builds without widgets.
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_TYPEMASK = 0x0F;
constexpr uint32_t MB_ICONSTOP = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_ICONMASK = 0xF0;
// The second button (No of Yes/No) is the default.
constexpr uint32_t MB_DEFBUTTON2 = 0x100;

// Commands of the buttons that close a box (IDOK is the dialogs' own).
constexpr int IDYES = 6;
constexpr int IDNO = 7;

}  // namespace platform
