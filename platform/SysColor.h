#pragma once

#include "platform/WinTypes.h"

namespace platform {

// System colour by COLOR_* index, from the application palette (classic Windows defaults when
// no GUI application exists).
COLORREF GetSysColor(int index);

}  // namespace platform
