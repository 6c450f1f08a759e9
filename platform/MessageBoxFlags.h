#pragma once

#include <cstdint>

namespace platform {

// Message box style flags. Apart from the box itself, so that code which only names a box's
// style (the transfer worker) builds without widgets.
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_ICONSTOP = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_ICONMASK = 0xF0;

}  // namespace platform
