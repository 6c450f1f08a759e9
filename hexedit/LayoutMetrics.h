#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace hexedit {

// Results of the layout: row geometry, column positions (offsets from the left edge of
// paintRect, before horizontal scrolling) and the painted rectangle.
struct LayoutMetrics {
    int32_t fullRows = 0;       // rows that fit whole into paintRect
    int32_t lastRowHeight = 0;  // visible height of the last shown row
    int32_t shownRows = 0;      // rows shown, a partly visible last row included
    int32_t lineHeight = 0;     // height of "0" in the control font
    int32_t glyphWidth = 0;     // width of "0" in the control font
    int32_t bytesPerRow = 0;    // at least 1 after a layout
    int32_t hexLeft = 0;
    int32_t hexWidth = 0;  // includes a trailing gap of 5 pixels
    int32_t textLeft = 0;
    int32_t textWidth = 0;  // 0 when the character column is hidden
    int32_t addrLeft = 0;
    int32_t addrWidth = 0;  // includes a trailing gap of 5 pixels; 0 when hidden
    platform::Rect paintRect;
};

}  // namespace hexedit
