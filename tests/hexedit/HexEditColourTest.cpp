// Which colour paints which part of the control: every role set to its own colour, the
// defaults of a new control, the focus switch of the selection, and a partial last row.
#include <gtest/gtest.h>

#include "HexEditTestSupport.h"
#include "platform/SysColor.h"

namespace hexedit::test {
namespace {

using namespace platform;
using Op = RecordingSurface::Op;

// Fourteen colour roles in the order kDistinct and Defaults list them. Both are built by aggregate
// initialisation, so reordering the fields would silently give the colours to other roles.
struct Roles {
    COLORREF background, addrBack, addrText, hexBack, hexText, charBack, charText;
    COLORREF hlFrame, hlBack, hlText, activeSelText, activeSelBack, inactiveSelBack,
        inactiveSelText;
};

// Every role its own colour, so that any mix-up shows.
constexpr Roles kDistinct{RGB(1, 0, 0),  RGB(2, 0, 0),  RGB(3, 0, 0),  RGB(4, 0, 0),
                          RGB(5, 0, 0),  RGB(6, 0, 0),  RGB(7, 0, 0),  RGB(8, 0, 0),
                          RGB(9, 0, 0),  RGB(10, 0, 0), RGB(11, 0, 0), RGB(12, 0, 0),
                          RGB(13, 0, 0), RGB(14, 0, 0)};

// Expected colours of a freshly constructed control. The last four are read with GetSysColor at
// call time, so the test follows the current system scheme instead of fixed values.
Roles Defaults() {
    return {RGB(210, 210, 210),
            RGB(90, 0, 0),
            RGB(255, 0, 0),
            RGB(180, 210, 190),
            RGB(0, 0, 255),
            RGB(0, 20, 0),
            RGB(0, 255, 0),
            RGB(0, 255, 255),
            RGB(0, 90, 210),
            RGB(0, 200, 0),
            GetSysColor(COLOR_HIGHLIGHTTEXT),
            GetSysColor(COLOR_HIGHLIGHT),
            GetSysColor(COLOR_BTNFACE),
            GetSysColor(COLOR_WINDOWTEXT)};
}

// Writes all fourteen roles through the control's setters. The two selection setters take their
// arguments in opposite orders (active: text then back; inactive: back then text), and the Roles
// field names follow each order.
void SetRoles(CHexEditBase& c, const Roles& r) {
    c.SetBackgroundColor(r.background, false);
    c.SetAddressColors(r.addrBack, r.addrText, false);
    c.SetHexColors(r.hexBack, r.hexText, false);
    c.SetCharacterColors(r.charBack, r.charText, false);
    c.SetHighlightColors(r.hlFrame, r.hlBack, r.hlText, false);
    c.SetActiveSelectionColors(r.activeSelText, r.activeSelBack, false);
    c.SetInactiveSelectionColors(r.inactiveSelBack, r.inactiveSelText, false);
}

// Address, hex and character columns; bytes 0x40 + i, so row 0 reads "@ABC...".
struct ColourFixture : Fixture {
    // Byte i is 0x40 + i cut to eight bits, so values wrap past 0xFF; for example, i = 496 gives
    // 0x30. Layout runs last so that m_layout is filled before any paint reads it.
    explicit ColourFixture(uint32_t length = 512) {
        std::vector<uint8_t> bytes(length);
        for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(0x40 + i);
        Load(bytes);
        control.SetAddressDigits(4, false);
        control.SetShowAddress(true, false);
        control.SetShowCharacters(true, false);
        Layout();
    }
    // Returns the first DrawText call whose text equals the argument exactly, or nullptr. Later
    // draws of the same string are ignored.
    const RecordingSurface::Call* Text(const RecordingSurface& dc, std::string_view text) {
        for (const auto& c : dc.Calls())
            if (c.op == Op::DrawText && c.text == text) return &c;
        return nullptr;
    }
    // The fill drawn just before a text (the selection's fill comes right before its text).
    const RecordingSurface::Call* FillBefore(const RecordingSurface& dc, std::string_view text) {
        // Keeps the latest FillRect while walking the calls in order. Returns nullptr if the text
        // is never drawn, and also if the text is drawn before any fill.
        const RecordingSurface::Call* fill = nullptr;
        for (const auto& c : dc.Calls()) {
            if (c.op == Op::FillRect) fill = &c;
            if (c.op == Op::DrawText && c.text == text) return fill;
        }
        return nullptr;
    }
    // Colour of the first fill with exactly this rectangle. When none matches it returns
    // 0xFFFFFFFF; RGB() always leaves the top byte zero, so this never equals an expected colour
    // and the check fails.
    COLORREF FillOf(const RecordingSurface& dc, const Rect& rect) {
        for (const auto& c : dc.Calls())
            if (c.op == Op::FillRect && c.rect == rect) return c.color;
        return 0xFFFFFFFF;
    }
};

// Paints once with bytes 3..5 highlighted and bytes 40..42 selected, then checks every role
// against r. The focused flag chooses between the active and the inactive selection pair.
void ExpectRoles(ColourFixture& f, const Roles& r, bool focused) {
    f.control.SetHighlightRange(3, 5, false, false);
    f.control.SetSelectionRange(40, 42, false, false);
    auto dc = f.window.Paint();
    const LayoutMetrics& m = f.control.m_layout;
    const int left = m.paintRect.left, top = m.paintRect.top, bottom = m.paintRect.bottom;

    const auto fills = dc->Find(Op::FillRect);
    ASSERT_FALSE(fills.empty());
    // The first fill must clear the whole client area in the background colour, before any column
    // is painted.
    EXPECT_EQ(fills[0].rect, f.window.GetClientRect());
    EXPECT_EQ(fills[0].color, r.background);
    // The address and hex fills are expected to stop 5 pixels short of their column widths, while
    // the character fill spans its full width.
    EXPECT_EQ(f.FillOf(*dc, Rect{left, top, left + m.addrWidth - 5, bottom}), r.addrBack);
    EXPECT_EQ(f.FillOf(*dc, Rect{left + m.hexLeft, top, left + m.hexLeft + m.hexWidth - 5, bottom}),
              r.hexBack);
    EXPECT_EQ(f.FillOf(*dc, Rect{left + m.textLeft, top, left + m.textLeft + m.textWidth, bottom}),
              r.charBack);

    // The address text is drawn opaque on its own back colour. The hex row below is instead drawn
    // transparent over its column fill.
    const auto* address = f.Text(*dc, "1E00:");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->color, r.addrText);
    EXPECT_EQ(address->bkColor, r.addrBack);
    EXPECT_EQ(address->bkMode, Surface::Opaque);

    const auto* hexRow = f.Text(*dc, "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F");
    ASSERT_NE(hexRow, nullptr);
    EXPECT_EQ(hexRow->color, r.hexText);
    EXPECT_EQ(hexRow->bkMode, Surface::Transparent);

    const auto* chars = f.Text(*dc, "@ABCDEFGHIJKLMNO");
    ASSERT_NE(chars, nullptr);
    EXPECT_EQ(chars->color, r.charText);
    EXPECT_EQ(chars->bkColor, r.charBack);

    // The highlight over bytes 3..5 is one filled polygon (hlBack inside, hlFrame as its edge
    // colour) plus one polyline in the frame colour. A second polygon or polyline would mean it
    // was drawn twice.
    const auto polygons = dc->Find(Op::Polygon);
    const auto polylines = dc->Find(Op::Polyline);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polygons[0].color, r.hlBack);
    EXPECT_EQ(polygons[0].bkColor, r.hlFrame);
    EXPECT_EQ(polylines[0].color, r.hlFrame);
    const auto* highlighted = f.Text(*dc, "43 44 45");
    ASSERT_NE(highlighted, nullptr);
    EXPECT_EQ(highlighted->color, r.hlText);

    // Bytes 40..42 hold 0x68..0x6A and must be drawn as their own run, apart from the rest of row
    // 2.
    const auto* selected = f.Text(*dc, "68 69 6A");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->color, focused ? r.activeSelText : r.inactiveSelText);
    const auto* selFill = f.FillBefore(*dc, "68 69 6A");
    ASSERT_NE(selFill, nullptr);
    EXPECT_EQ(selFill->color, focused ? r.activeSelBack : r.inactiveSelBack);
    // Row 2, from byte 8's first digit to one pixel past byte 10's second, one pixel down.
    const int rowLeft = left + m.hexLeft;
    // With the 8-pixel glyphs and 16-pixel rows these numbers assume, byte 8 starts at glyph 3*8 =
    // 24 and byte 10's second digit ends at glyph 3*10 + 2 = 32. Row 2 spans top+32 to top+48.
    EXPECT_EQ(selFill->rect, (Rect{rowLeft + 24 * 8, top + 32 + 1, rowLeft + 32 * 8 + 1, top + 48}));
}

TEST(HexEditColours, EveryRoleHasItsOwnColour) {
    // Runs the same check with focus and without it, each in a fresh fixture so that no focus
    // state carries over.
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        ColourFixture f;
        SetRoles(f.control, kDistinct);
        if (focused) f.window.GiveFocus();
        ExpectRoles(f, kDistinct, focused);
    }
}

TEST(HexEditColours, DefaultsOfANewControl) {
    ColourFixture f;
    f.window.GiveFocus();
    ExpectRoles(f, Defaults(), true);
}

TEST(HexEditColours, GainingTheFocusRepaintsInTheActiveColours) {
    ColourFixture f;
    SetRoles(f.control, kDistinct);
    f.control.SetSelectionRange(40, 42, false, false);
    // Counting invalidations proves that gaining focus asks for a repaint, not just a colour
    // change on the next paint. TakeFocus then switches back to the inactive pair.
    const int before = f.window.invalidations;
    f.window.GiveFocus();
    EXPECT_GT(f.window.invalidations, before);
    ExpectRoles(f, kDistinct, true);
    f.window.TakeFocus();
    ExpectRoles(f, kDistinct, false);
}

TEST(HexEditColours, PartialLastRowIsPaintedToItsLastByte) {
    // 509 = 31 * 16 + 13, so rows 0..30 are full and row 31 starts at byte 496.
    ColourFixture f(509);  // the last row holds 13 bytes
    SetRoles(f.control, kDistinct);
    f.window.GiveFocus();
    // Scrolls to the last possible top row so that the partial row is on screen.
    f.control.SetTopRow(f.control.m_nMaxTopRow, false);
    f.control.SetHighlightRange(505, 508, false, false);
    f.control.SetSelectionRange(500, 508, false, false);
    auto dc = f.window.Paint();
    std::string lastHex, lastChars;
    // Rebuilds row 31's expected text with the fixture's byte formula. Hex is two upper-case
    // digits per byte, separated by spaces; in the character text, bytes outside 0x20..0x7E become
    // '.'.
    for (uint32_t i = 496; i < 509; ++i) {
        static const char digits[] = "0123456789ABCDEF";
        const uint8_t b = static_cast<uint8_t>(0x40 + i);
        lastHex += std::string(lastHex.empty() ? "" : " ") + digits[b >> 4] + digits[b & 15];
        lastChars += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
    }
    const auto* hex = f.Text(*dc, lastHex);
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->color, kDistinct.hexText);
    ASSERT_NE(f.Text(*dc, lastChars), nullptr);
    // Skipping 3 * 4 characters drops bytes 496..499. The selected run must therefore be bytes
    // 500..508, ending at the row's last real byte rather than at column 15.
    const auto* selected = f.Text(*dc, lastHex.substr(3 * 4));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->color, kDistinct.activeSelText);
    EXPECT_EQ(f.Text(*dc, "1FF0:")->color, kDistinct.addrText);
    // Exactly one polygon means the highlight 505..508 inside the partial row is drawn once.
    EXPECT_EQ(dc->Find(Op::Polygon).size(), 1u);
}

}  // namespace
}  // namespace hexedit::test
