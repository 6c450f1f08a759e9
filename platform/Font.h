#pragma once

#include <QString>
#include <cstdint>

#include "platform/WinTypes.h"

class QFont;

namespace platform {

// The description of a font, as a window passes it along with WM_SETFONT.
struct LogFont {
    QString faceName;
    int pixelHeight = 0;  // 0: the face's default size
    int pointSize = 0;    // used when pixelHeight is 0; 0: default
    int weight = 400;
    bool italic = false;
    uint8_t pitchAndFamily = DEFAULT_PITCH;
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

// A font object: either the stock fixed-pitch system font or one made from a description.
// Plain value: copying it is how a control takes its own font from a sender's.
class Font {
  public:
    // The stock fixed-pitch system font.
    Font();
    explicit Font(LogFont description);
    static Font StockFixed() { return Font(); }
    // Describes a Qt font, pitch bits from what the font database actually resolves.
    // Needs a QGuiApplication.
    static Font FromQFont(const QFont& font);

    bool IsStock() const { return stock_; }
    bool IsFixedPitch() const { return (desc_.pitchAndFamily & 3) == FIXED_PITCH; }
    const LogFont& Describe() const { return desc_; }
    // The Qt font for drawing; needs a QGuiApplication.
    QFont ToQFont() const;

    friend bool operator==(const Font&, const Font&) = default;

  private:
    bool stock_ = true;
    LogFont desc_;
};

}  // namespace platform
