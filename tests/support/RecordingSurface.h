#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace platform {

// Test surface with fixed metrics that records every drawing call. Every glyph is
// glyphWidth x lineHeight (8 x 16 unless set); a font with a pixel height h measures
// h / 2 x h instead, so tests can tell fonts apart. Surfaces made by CreateCompatible append to
// the same log.
class RecordingSurface : public Surface {
  public:
    enum class Op { SelectFont, FillRect, DrawText, Polygon, Polyline, SetClipRect, BitBlt };

    struct Call {
        Op op;
        Rect rect;               // FillRect, DrawText, SetClipRect, BitBlt (x, y, x + w, y + h)
        std::string text;        // DrawText
        uint32_t flags = 0;      // DrawText
        COLORREF color = 0;      // FillRect colour, text colour, polygon fill, polyline pen
        COLORREF bkColor = 0;    // DrawText background colour, polygon outline
        BkMode bkMode = Opaque;  // DrawText
        std::vector<Point> points;
        Font font;  // SelectFont
    };
    using Log = std::vector<Call>;

    explicit RecordingSurface(int glyphWidth = 8, int lineHeight = 16);

    Font SelectFont(const Font& font) override;
    int GetCharWidth(char ch) override;
    Size GetTextExtent(std::string_view text) override;
    void FillRect(const Rect& rect, COLORREF color) override;
    void SetBkMode(BkMode mode) override { bkMode_ = mode; }
    void SetTextColor(COLORREF color) override { textColor_ = color; }
    void SetBkColor(COLORREF color) override { bkColor_ = color; }
    void DrawText(const Rect& rect, std::string_view text, uint32_t flags) override;
    void Polygon(const Point* points, int count, COLORREF fill, COLORREF outline) override;
    void Polyline(const Point* points, int count, COLORREF pen) override;
    void SetClipRect(const Rect& rect) override;
    std::unique_ptr<Surface> CreateCompatible(int width, int height) override;
    void BitBlt(int x, int y, int width, int height, Surface& source) override;

    const Log& Calls() const { return *log_; }
    void Clear() { log_->clear(); }
    // Calls of one kind, in order.
    std::vector<Call> Find(Op op) const;
    // DrawText calls whose text equals text.
    std::vector<Call> FindText(std::string_view text) const;

  private:
    RecordingSurface(std::shared_ptr<Log> log, int glyphWidth, int lineHeight);
    Size GlyphSize() const;

    std::shared_ptr<Log> log_;
    int glyphWidth_;
    int lineHeight_;
    Font font_;
    BkMode bkMode_ = Opaque;
    COLORREF textColor_ = RGB(0, 0, 0);
    COLORREF bkColor_ = RGB(255, 255, 255);
};

}  // namespace platform
