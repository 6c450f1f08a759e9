#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Font.h"
#include "platform/WinTypes.h"

namespace platform {

// A drawing target in device pixels, in the terms the controls paint with: one selected font,
// a text colour, a background colour and mode for text, rectangles, polygons and one clip
// rectangle. Text is single-line and drawn as given (no prefix or tab processing).
class Surface {
  public:
    enum BkMode { Transparent = 1, Opaque = 2 };

    virtual ~Surface() = default;

    // Selects a font and returns the one that was selected before.
    virtual Font SelectFont(const Font& font) = 0;
    // Advance width of one character of the selected font.
    virtual int GetCharWidth(char ch) = 0;
    // Width and height of a single-line text in the selected font.
    virtual Size GetTextExtent(std::string_view text) = 0;

    virtual void FillRect(const Rect& rect, COLORREF color) = 0;
    virtual void SetBkMode(BkMode mode) = 0;
    virtual void SetTextColor(COLORREF color) = 0;
    virtual void SetBkColor(COLORREF color) = 0;
    // Draws text left/top aligned in rect, clipped to it; in opaque mode the text cells are
    // first filled with the background colour.
    virtual void DrawText(const Rect& rect, std::string_view text, uint32_t flags) = 0;
    // Filled polygon (closed) with a 1-pixel outline.
    virtual void Polygon(const Point* points, int count, COLORREF fill, COLORREF outline) = 0;
    // Open polyline with a 1-pixel pen; the last point is not joined back to the first.
    virtual void Polyline(const Point* points, int count, COLORREF pen) = 0;
    // Limits all later drawing to rect (replaces any earlier clip).
    virtual void SetClipRect(const Rect& rect) = 0;

    // An off-screen image of the given size that draws like this surface; nullptr when this
    // surface is already buffered, so that drawing straight onto it is just as flicker-free.
    virtual std::unique_ptr<Surface> CreateCompatible(int width, int height) = 0;
    // Copies the top-left width x height block of an off-screen image made by CreateCompatible
    // to (x, y) on this surface.
    virtual void BitBlt(int x, int y, int width, int height, Surface& source) = 0;
};

}  // namespace platform
