/*
 * Converts between Qt fonts and LogFont descriptions, and between either and the stock system
 * fixed-pitch font, which keeps no face of its own.
 */
#include "platform/Font.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace platform {

Font::Font() : stock_(true) {
    // Marks the stock font fixed-pitch, so IsFixedPitch holds for it.
    desc_.pitchAndFamily = FIXED_PITCH;
}

Font::Font(LogFont description) : stock_(false), desc_(std::move(description)) {}

Font Font::FromQFont(const QFont& font) {
    LogFont d;
    d.faceName = font.family();
    // QFont reports -1 for the size it was not given in, so an unset size is stored as 0.
    d.pixelHeight = font.pixelSize() > 0 ? font.pixelSize() : 0;
    d.pointSize = font.pointSize() > 0 ? font.pointSize() : 0;
    d.weight = font.weight();
    d.italic = font.italic();
    d.pitchAndFamily = QFontInfo(font).fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH;
    return Font(d);
}

QFont Font::ToQFont() const {
    if (stock_) return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont f(desc_.faceName);
    // A pixel height takes precedence over a point size.
    if (desc_.pixelHeight > 0) {
        f.setPixelSize(desc_.pixelHeight);
    } else if (desc_.pointSize > 0) {
        f.setPointSize(desc_.pointSize);
    }
    // Clamps the weight into QFont's 1 to 1000 range.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(desc_.weight, 1, 1000)));
    f.setItalic(desc_.italic);
    if (IsFixedPitch()) {
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
    }
    return f;
}

}  // namespace platform
