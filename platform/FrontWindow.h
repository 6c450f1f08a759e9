#pragma once

class QWidget;

namespace platform {

// The window in front (the modal one when there is one, else the active window), which owns a
// dialog or box that was created without an explicit owner. nullptr when there is none.
QWidget* FrontWindow();

}  // namespace platform
