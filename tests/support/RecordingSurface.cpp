/*
 * Turns each drawing call into a Call in a log that is shared with every surface CreateCompatible
 * makes, so a drawing done off-screen and the BitBlt that copies it back show up in one sequence.
 * Measuring uses fixed glyph metrics, or metrics taken from the selected font. Find and FindText
 * filter the shared log.
 */
#include "tests/support/RecordingSurface.h"

namespace platform {

RecordingSurface::RecordingSurface(int glyphWidth, int lineHeight)
    : RecordingSurface(std::make_shared<Log>(), glyphWidth, lineHeight) {}

RecordingSurface::RecordingSurface(std::shared_ptr<Log> log, int glyphWidth, int lineHeight)
    : log_(std::move(log)), glyphWidth_(glyphWidth), lineHeight_(lineHeight) {}

Size RecordingSurface::GlyphSize() const {
    const int h = font_.Describe().pixelHeight;
    // A font of pixel height 20 measures 10 x 20 and one of 15 measures 7 x 15 by integer
    // division; a stock font or a height of zero falls back to the fixed metrics.
    if (!font_.IsStock() && h > 0) return {h / 2, h};
    return {glyphWidth_, lineHeight_};
}

Font RecordingSurface::SelectFont(const Font& font) {
    Font previous = font_;
    font_ = font;
    // The font goes into the Call's font field; the previous font is returned so the caller can
    // select it back.
    Call c{Op::SelectFont, {}, {}, 0, 0, 0, Opaque, {}, font};
    log_->push_back(std::move(c));
    return previous;
}

int RecordingSurface::GetCharWidth(char) {
    return GlyphSize().cx;
}

Size RecordingSurface::GetTextExtent(std::string_view text) {
    const Size g = GlyphSize();
    // Width is the glyph width times the byte count, so "abc" at 8 x 16 measures 24 x 16.
    return {g.cx * static_cast<int>(text.size()), g.cy};
}

void RecordingSurface::FillRect(const Rect& rect, COLORREF color) {
    log_->push_back(Call{Op::FillRect, rect, {}, 0, color, 0, Opaque, {}, {}});
}

void RecordingSurface::DrawText(const Rect& rect, std::string_view text, uint32_t flags) {
    // Takes the text colour, background colour and mode current at the moment of the call, as set
    // by the setters.
    log_->push_back(
        Call{Op::DrawText, rect, std::string(text), flags, textColor_, bkColor_, bkMode_, {}, {}});
}

void RecordingSurface::Polygon(const Point* points, int count, COLORREF fill, COLORREF outline) {
    // Following the field comments, fill goes in color and outline in bkColor; the points are
    // copied.
    log_->push_back(Call{Op::Polygon,
                         {},
                         {},
                         0,
                         fill,
                         outline,
                         Opaque,
                         std::vector<Point>(points, points + count),
                         {}});
}

void RecordingSurface::Polyline(const Point* points, int count, COLORREF pen) {
    log_->push_back(Call{
        Op::Polyline, {}, {}, 0, pen, 0, Opaque, std::vector<Point>(points, points + count), {}});
}

void RecordingSurface::SetClipRect(const Rect& rect) {
    log_->push_back(Call{Op::SetClipRect, rect, {}, 0, 0, 0, Opaque, {}, {}});
}

std::unique_ptr<Surface> RecordingSurface::CreateCompatible(int, int) {
    // The size is ignored; the new surface shares the log but starts with its own default font and
    // colours.
    return std::unique_ptr<Surface>(new RecordingSurface(log_, glyphWidth_, lineHeight_));
}

void RecordingSurface::BitBlt(int x, int y, int width, int height, Surface&) {
    // Only the destination rectangle is logged: (10, 20, 30, 40) gives {10, 20, 40, 60}.
    log_->push_back(Call{Op::BitBlt, {x, y, x + width, y + height}, {}, 0, 0, 0, Opaque, {}, {}});
}

// Scans the whole shared log, including calls made on compatible surfaces.
std::vector<RecordingSurface::Call> RecordingSurface::Find(Op op) const {
    std::vector<Call> out;
    for (const auto& c : *log_)
        if (c.op == op) out.push_back(c);
    return out;
}

std::vector<RecordingSurface::Call> RecordingSurface::FindText(std::string_view text) const {
    std::vector<Call> out;
    for (const auto& c : *log_)
        if (c.op == Op::DrawText && c.text == text) out.push_back(c);
    return out;
}

}  // namespace platform
