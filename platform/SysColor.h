#pragma once

#include "platform/WinTypes.h"

class QPalette;

namespace platform {

// System colour by COLOR_* index, from the application palette (classic Windows defaults when
// no GUI application exists).
COLORREF GetSysColor(int index);

// Whether a palette draws light text on a dark window (a dark desktop theme). Looks at the
// window and text roles only, so that a control's own text colour does not change the answer.
bool IsDarkPalette(const QPalette& palette);

}  // namespace platform
