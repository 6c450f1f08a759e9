#pragma once

#include <string>

namespace platform {

// Why no window can be opened here, in one line (e.g. "no display here (DISPLAY and
// WAYLAND_DISPLAY are unset)"); empty when the window system Qt will pick looks reachable.
// Looks only at the environment and the display's socket, so that a program can say this
// itself instead of letting the platform plugin end it with an abort.
std::string MissingDisplay();

}  // namespace platform
