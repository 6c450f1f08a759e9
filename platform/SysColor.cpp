/*
 * Maps COLOR_* indexes to colours, taking them from the active palette when a GUI application
 * exists and from a fixed table otherwise, and tells a dark palette from a light one by comparing
 * lightness.
 */
#include "platform/SysColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {

namespace {
COLORREF FromQColor(const QColor& c) {
    // Keeps only red, green and blue; the alpha channel is dropped.
    return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue()));
}
}  // namespace

COLORREF GetSysColor(int index) {
    // QGuiApplication::palette needs a GUI application; a plain QCoreApplication, or no
    // application at all, falls through to the fixed colours.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        const QPalette pal = QGuiApplication::palette();
        switch (index) {
            case COLOR_WINDOW:
                return FromQColor(pal.color(QPalette::Active, QPalette::Base));
            case COLOR_WINDOWTEXT:
                return FromQColor(pal.color(QPalette::Active, QPalette::Text));
            case COLOR_HIGHLIGHT:
                return FromQColor(pal.color(QPalette::Active, QPalette::Highlight));
            case COLOR_HIGHLIGHTTEXT:
                return FromQColor(pal.color(QPalette::Active, QPalette::HighlightedText));
            case COLOR_BTNFACE:
                return FromQColor(pal.color(QPalette::Active, QPalette::Button));
            default:
                // Indexes with no palette role here also take the fixed table below.
                break;
        }
    }
    switch (index) {
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT:
            return RGB(0, 0, 0);
        case COLOR_HIGHLIGHT:
            return RGB(0, 120, 215);
        case COLOR_HIGHLIGHTTEXT:
            return RGB(255, 255, 255);
        case COLOR_BTNFACE:
            return RGB(240, 240, 240);
        default:
            return RGB(0, 0, 0);
    }
}

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::Text).lightness();
}

}  // namespace platform
