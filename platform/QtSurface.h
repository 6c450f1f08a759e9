#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <memory>
#include <optional>

#include "platform/Surface.h"

class QPainter;

namespace platform {

// Surface drawn through a QPainter: on a widget during its paint event, or on an off-screen
// image made by CreateCompatible. Without a painter it only measures text.
class QtSurface : public Surface {
  public:
    // Measures only; drawing calls do nothing.
    QtSurface();
    // Draws through painter, which must outlive the surface.
    explicit QtSurface(QPainter* painter);
    // Draws onto image, which must outlive the surface.
    explicit QtSurface(QImage* image);
    ~QtSurface() override;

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

    // The off-screen image this surface owns (CreateCompatible), else nullptr.
    const QImage* Image() const { return ownedImage_ ? ownedImage_.get() : nullptr; }

  private:
    void ApplyFont();

    std::unique_ptr<QImage> ownedImage_;
    std::unique_ptr<QPainter> ownedPainter_;
    QPainter* painter_ = nullptr;
    Font font_;
    QFont qfont_;
    std::optional<QFontMetrics> metrics_;
    int glyphBound_ = 0;  // no glyph of the selected font advances further
    BkMode bkMode_ = Opaque;
    COLORREF textColor_ = RGB(0, 0, 0);
    COLORREF bkColor_ = RGB(255, 255, 255);
};

}  // namespace platform
