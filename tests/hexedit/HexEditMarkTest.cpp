// Changed-byte marks: bytes that differ from a reference buffer are drawn in the mark colour in
// the hex and the character column, one text call per run, and nothing changes without marks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <cmath>

#include "HexEditTestSupport.h"

namespace hexedit::test {
namespace {

using namespace platform;
using Op = RecordingSurface::Op;

constexpr COLORREF kHexText = RGB(5, 0, 0);
constexpr COLORREF kCharText = RGB(7, 0, 0);
constexpr COLORREF kMark = RGB(9, 9, 9);

// Bytes 0x40 + i (row 0 reads "@ABC..."), its reference as loaded, the character column shown.
struct MarkFixture : Fixture {
    MarkFixture() {
        std::vector<uint8_t> bytes(64);
        for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x40 + i);
        reference = bytes;
        Load(bytes);
        control.SetShowCharacters(true, false);
        control.SetHexColors(RGB(4, 0, 0), kHexText, false);
        control.SetCharacterColors(RGB(6, 0, 0), kCharText, false);
        control.SetMarkColor(kMark, false);
        Layout();
    }
    // The texts drawn on one row (by top), with their colour and left edge.
    struct Piece {
        std::string text;
        COLORREF color;
        int left;
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> Row(const RecordingSurface& dc, int top, int columnLeft) {
        std::vector<Piece> pieces;
        for (const auto& c : dc.Calls())
            if (c.op == Op::DrawText && c.rect.top == top && c.rect.left >= columnLeft)
                pieces.push_back({c.text, c.color, c.rect.left - columnLeft});
        return pieces;
    }
    std::vector<uint8_t> reference;
};

TEST(HexEditMarks, ChangedBytesAreDrawnInTheMarkColourInBothColumns) {
    MarkFixture f;
    f.control.SetReferenceData(f.reference.data(), 64, false);
    f.data[1] = 0xAA;
    f.data[2] = 0xBB;
    f.data[5] = 0x21;   // '!'
    f.data[15] = 0x30;  // last byte of the row: its run has no trailing space
    auto dc = f.window.Paint();
    const LayoutMetrics& m = f.control.m_layout;
    const int top = m.paintRect.top, hex = m.paintRect.left + m.hexLeft,
              text = m.paintRect.left + m.textLeft;
    const int W = m.glyphWidth;
    using P = MarkFixture::Piece;
    // Hex column first (its pieces lie left of the character column).
    std::vector<P> hexRow;
    for (const P& p : f.Row(*dc, top, hex))
        if (p.left < text - hex) hexRow.push_back(p);
    EXPECT_EQ(hexRow, (std::vector<P>{{"40 ", kHexText, 0},
                                      {"AA BB ", kMark, 3 * W},
                                      {"43 44 ", kHexText, 9 * W},
                                      {"21 ", kMark, 15 * W},
                                      {"46 47 48 49 4A 4B 4C 4D 4E ", kHexText, 18 * W},
                                      {"30", kMark, 45 * W}}));
    EXPECT_EQ(f.Row(*dc, top, text), (std::vector<P>{{"@", kCharText, 0},
                                                     {"..", kMark, W},
                                                     {"CD", kCharText, 3 * W},
                                                     {"!", kMark, 5 * W},
                                                     {"FGHIJKLMN", kCharText, 6 * W},
                                                     {"0", kMark, 15 * W}}));
    // Row 1 has no change: one text per column, as without marks.
    EXPECT_EQ(f.Row(*dc, top + m.lineHeight, hex).size(), 2u);
}

// Without a reference, with an equal one, and beyond a shorter one, rows are drawn exactly as
// an unmarked control draws them.
TEST(HexEditMarks, NothingIsMarkedWithoutADifference) {
    enum class Ref { None, Equal, ShorterThanTheChange, TurnedOff };
    for (Ref ref : {Ref::None, Ref::Equal, Ref::ShorterThanTheChange, Ref::TurnedOff}) {
        SCOPED_TRACE(static_cast<int>(ref));
        MarkFixture f;
        if (ref == Ref::Equal) f.control.SetReferenceData(f.reference.data(), 64, false);
        if (ref == Ref::ShorterThanTheChange) {
            f.control.SetReferenceData(f.reference.data(), 20, false);
            f.data[20] = 0x00;
        }
        if (ref == Ref::TurnedOff) {
            f.control.SetReferenceData(f.reference.data(), 64, false);
            f.data[3] = 0x00;
            f.control.SetReferenceData(nullptr, 64, false);
        }
        auto dc = f.window.Paint();
        for (const auto& c : dc->Calls()) {
            if (c.op == Op::DrawText) {
                EXPECT_NE(c.color, kMark) << c.text;
            }
        }
        EXPECT_EQ(f.control.IsMarked(20), false);
    }
}

TEST(HexEditMarks, SettingTheReferenceOrColourRepaintsWhenAsked) {
    MarkFixture f;
    int before = f.window.invalidations;
    f.control.SetReferenceData(f.reference.data(), 64, true);
    EXPECT_GT(f.window.invalidations, before);
    before = f.window.invalidations;
    f.control.SetMarkColor(RGB(1, 2, 3), true);
    EXPECT_GT(f.window.invalidations, before);
    EXPECT_EQ(f.control.GetMarkColor(), RGB(1, 2, 3));
}

double Luminance(COLORREF c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) +
           0.0722 * channel(GetBValue(c));
}

double Contrast(COLORREF a, COLORREF b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The default mark colour is readable (contrast of at least 4.5 to 1) on the palette's window
// colour, light or dark.
TEST(HexEditMarks, DefaultMarkColourReadsOnLightAndDarkPalettes) {
    const QPalette saved = QApplication::palette();
    for (const QColor window :
         {QColor(255, 255, 255), QColor(239, 240, 241), QColor(42, 46, 50), QColor(0, 0, 0)}) {
        SCOPED_TRACE(window.name().toStdString());
        QPalette palette = saved;
        palette.setColor(QPalette::Base, window);
        QApplication::setPalette(palette);
        const COLORREF base = RGB(window.red(), window.green(), window.blue());
        EXPECT_GE(Contrast(CHexEditBase::DefaultMarkColor(), base), 4.5);
        Probe fresh;
        EXPECT_EQ(fresh.GetMarkColor(), CHexEditBase::DefaultMarkColor());
    }
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace hexedit::test
