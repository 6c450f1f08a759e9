#include "platform/QtSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygon>
#include <QString>

namespace platform {

namespace {

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Turning a font description into a QFont resolves it in the font database; the same few
// fonts are selected on every paint, so remember the last one.
QFont ResolveFont(const Font& font) {
    thread_local std::optional<Font> lastFont;
    thread_local QFont lastQFont;
    if (!lastFont || !(*lastFont == font)) {
        lastQFont = font.ToQFont();
        // Text is laid out in whole-pixel cells: a fixed-pitch glyph advances by its rounded
        // width, so a row of N characters is exactly N cells wide, as the layout assumes.
        if (font.IsFixedPitch()) {
            const qreal advance = QFontMetricsF(lastQFont).horizontalAdvance(QLatin1Char('0'));
            const qreal cell = qMax<qreal>(1, qRound(advance));
            if (!qFuzzyCompare(advance, cell))
                lastQFont.setLetterSpacing(QFont::AbsoluteSpacing, cell - advance);
        }
        lastFont = font;
    }
    return lastQFont;
}

}  // namespace

QtSurface::QtSurface() {
    ApplyFont();
}

QtSurface::QtSurface(QPainter* painter) : painter_(painter) {
    ApplyFont();
}

QtSurface::QtSurface(QImage* image) {
    if (image != nullptr && !image->isNull()) {
        ownedPainter_ = std::make_unique<QPainter>(image);
        painter_ = ownedPainter_.get();
    }
    ApplyFont();
}

QtSurface::~QtSurface() {
    if (ownedPainter_ && ownedPainter_->isActive()) ownedPainter_->end();
}

void QtSurface::ApplyFont() {
    qfont_ = ResolveFont(font_);
    if (painter_ != nullptr) {
        painter_->setFont(qfont_);
        metrics_.emplace(painter_->fontMetrics());
    } else {
        metrics_.emplace(qfont_);
    }
    // Every glyph of a fixed-pitch font advances by one cell; otherwise the widest bounds them.
    glyphBound_ = font_.IsFixedPitch() ? metrics_->horizontalAdvance(QStringLiteral("0"))
                                       : metrics_->maxWidth();
}

Font QtSurface::SelectFont(const Font& font) {
    Font previous = font_;
    if (!(font == font_)) {
        font_ = font;
        ApplyFont();
    }
    return previous;
}

int QtSurface::GetCharWidth(char ch) {
    return metrics_->horizontalAdvance(QChar(static_cast<unsigned char>(ch)));
}

Size QtSurface::GetTextExtent(std::string_view text) {
    const QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return {metrics_->horizontalAdvance(s), metrics_->height()};
}

void QtSurface::FillRect(const Rect& rect, COLORREF color) {
    if (painter_ == nullptr || rect.IsEmpty()) return;
    painter_->fillRect(ToQRect(rect), ToQColor(color));
}

void QtSurface::DrawText(const Rect& rect, std::string_view text, uint32_t) {
    if (painter_ == nullptr || text.empty() || rect.IsEmpty()) return;
    const QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    if (bkMode_ == Opaque) {
        // Only an opaque background needs the text's extent (measuring shapes the text again).
        const int width = std::min(metrics_->horizontalAdvance(s), rect.Width());
        const int height = std::min(metrics_->height(), rect.Height());
        painter_->fillRect(QRect(rect.left, rect.top, width, height), ToQColor(bkColor_));
    }
    painter_->setPen(ToQColor(textColor_));
    const QPoint origin(rect.left, rect.top + metrics_->ascent());
    // Text stays inside its rectangle. Clipping costs a painter state change, so it is set
    // only when the text may reach beyond the rectangle.
    const bool mayOverflow = int64_t{glyphBound_} * s.size() > rect.Width() ||
                             metrics_->height() > rect.Height();
    if (!mayOverflow) {
        painter_->drawText(origin, s);
        return;
    }
    painter_->save();
    painter_->setClipRect(ToQRect(rect), painter_->hasClipping() ? Qt::IntersectClip
                                                                  : Qt::ReplaceClip);
    painter_->drawText(origin, s);
    painter_->restore();
}

void QtSurface::Polygon(const Point* points, int count, COLORREF fill, COLORREF outline) {
    if (painter_ == nullptr || count < 2) return;
    QPolygon polygon(count);
    for (int i = 0; i < count; ++i) polygon.setPoint(i, points[i].x, points[i].y);
    painter_->setPen(QPen(ToQColor(outline), 1));
    painter_->setBrush(ToQColor(fill));
    painter_->drawPolygon(polygon);
    painter_->setBrush(Qt::NoBrush);
}

void QtSurface::Polyline(const Point* points, int count, COLORREF pen) {
    if (painter_ == nullptr || count < 2) return;
    QPolygon polyline(count);
    for (int i = 0; i < count; ++i) polyline.setPoint(i, points[i].x, points[i].y);
    painter_->setPen(QPen(ToQColor(pen), 1));
    painter_->drawPolyline(polyline);
}

void QtSurface::SetClipRect(const Rect& rect) {
    if (painter_ == nullptr) return;
    painter_->setClipRect(ToQRect(rect));
}

std::unique_ptr<Surface> QtSurface::CreateCompatible(int width, int height) {
    // A widget's painter already draws into Qt's back buffer, which reaches the screen in one
    // copy; a second off-screen image would only add an allocation and a copy per paint.
    if (painter_ != nullptr && painter_->device() != nullptr &&
        painter_->device()->devType() == QInternal::Widget)
        return nullptr;
    const qreal dpr = painter_ != nullptr && painter_->device() != nullptr
                          ? painter_->device()->devicePixelRatioF()
                          : 1.0;
    auto image = std::make_unique<QImage>();
    if (width > 0 && height > 0) {
        *image = QImage(qRound(width * dpr), qRound(height * dpr), QImage::Format_RGB32);
        image->setDevicePixelRatio(dpr);
    }
    auto surface = std::make_unique<QtSurface>(image.get());
    surface->ownedImage_ = std::move(image);
    surface->SelectFont(font_);
    return surface;
}

void QtSurface::BitBlt(int x, int y, int width, int height, Surface& source) {
    auto* src = dynamic_cast<QtSurface*>(&source);
    if (painter_ == nullptr || src == nullptr || src->Image() == nullptr || src->Image()->isNull())
        return;
    if (src->painter_ != nullptr && src->painter_->isActive()) src->painter_->end();
    src->painter_ = nullptr;
    const QImage& image = *src->Image();
    const qreal dpr = image.devicePixelRatio();
    painter_->save();
    painter_->setClipping(false);
    painter_->drawImage(QRectF(x, y, width, height), image,
                        QRectF(0, 0, width * dpr, height * dpr));
    painter_->restore();
}

}  // namespace platform
