/*
 * Checks the control's painting through a recording surface: each test builds a fixture, asks the
 * fake window to paint, then searches the recorded calls by operation or by drawn text and
 * compares rectangles, colours, background modes and call order. MainDialogFixture applies the
 * main dialog's configuration to a 512-byte ramp, which fixes the geometry the expected numbers
 * come from. Two tests call BuildHighlightOutline and HitTest directly to pin down the geometry
 * behind the paint and mouse code. The 64 MiB tests show that the painting work is bounded by what
 * the window shows.
 */
#include <gtest/gtest.h>

#include "HexEditTestSupport.h"

namespace hexedit::test {
namespace {

using Op = RecordingSurface::Op;
using platform::Surface;

constexpr COLORREF kGrey = RGB(208, 208, 208);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Main dialog set-up on a 600 x 90 window: 5 whole rows; address column 45 wide, hex column
// from x 50, characters from x 431.
struct MainDialogFixture : Fixture {
    MainDialogFixture(int width = 600, int height = 90) : Fixture(width, height) {
        // Byte i of the first rows holds i, which the expected hex and character strings below
        // rely on.
        data = Ramp(512);
        ConfigureLikeMainDialog(control, data.data());
        Layout();
    }
};

TEST(HexEditPaint, AddressLabelsShowTheEepromAddressOfEachRow) {
    MainDialogFixture f;
    auto dc = f.window.Paint();
    // Row 0 is labelled 1E00 and row 1 is labelled 1E10, so each row's label is its byte offset
    // plus a base of 0x1E00.
    auto first = dc->FindText("1E00:");
    auto second = dc->FindText("1E10:");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Label rectangles are one 16-pixel row high and 40 pixels wide, starting at the 5-pixel
    // margin.
    EXPECT_EQ(first[0].rect, (Rect{5, 5, 45, 21}));
    EXPECT_EQ(second[0].rect, (Rect{5, 21, 45, 37}));
    EXPECT_EQ(first[0].bkMode, Surface::Opaque);
    EXPECT_EQ(first[0].color, kBlack);
    EXPECT_EQ(first[0].bkColor, kGrey);
    EXPECT_EQ(first[0].flags, 0x820u);
    // Five whole rows plus the row holding the last byte in reach: 6 rows are painted.
    EXPECT_EQ(dc->FindText("1E50:").size(), 1u);
    // 1E60 would be row 6, which lies past the partly shown sixth row, so it is not drawn.
    EXPECT_TRUE(dc->FindText("1E60:").empty());

    f.control.SetAddressDigits(8, false);
    f.control.OnSetFont(nullptr, false);
    dc = f.window.Paint();
    // Eight digits pad the same label with leading zeros.
    EXPECT_EQ(dc->FindText("00001E00:").size(), 1u);

    // A host showing some other buffer counts from its own base; the highest addresses wrap.
    f.control.SetAddressBase(0, false);
    dc = f.window.Paint();
    EXPECT_EQ(dc->FindText("00000000:").size(), 1u);
    EXPECT_EQ(dc->FindText("00000010:").size(), 1u);
    EXPECT_TRUE(dc->FindText("00001E00:").empty());
    // 0xFFFFFFF0 + 16 overflows 32 bits, so row 1 reads 00000000 instead of a nine-digit value.
    f.control.SetAddressBase(0xFFFFFFF0, false);
    dc = f.window.Paint();
    EXPECT_EQ(dc->FindText("FFFFFFF0:").size(), 1u);
    EXPECT_EQ(dc->FindText("00000000:").size(), 1u);
}

TEST(HexEditPaint, HexAndCharacterColumnsShowEachByte) {
    MainDialogFixture f;
    // The edited bytes are a letter, a byte with the top bit set, the last and first printable
    // ASCII values and a control code, so the character column shows which of them become dots.
    f.data[0] = 0x41;
    f.data[1] = 0x80;
    f.data[2] = 0x7E;
    f.data[3] = 0x20;
    f.data[4] = 0x1F;
    auto dc = f.window.Paint();
    auto hex = dc->FindText("41 80 7E 20 1F 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    ASSERT_EQ(hex.size(), 1u);
    // 50..426 is 47 cells of 8 pixels: 16 bytes of two digits each, with a space between bytes.
    // Hex text is drawn transparent over its column fill, while the character text is drawn
    // opaque.
    EXPECT_EQ(hex[0].rect, (Rect{50, 5, 426, 21}));
    EXPECT_EQ(hex[0].bkMode, Surface::Transparent);
    auto chars = dc->FindText("A.~ ............");
    ASSERT_EQ(chars.size(), 1u);
    // Characters take one 8-pixel cell per byte: 16 * 8 = 128, so the column spans 431..559.
    EXPECT_EQ(chars[0].rect, (Rect{431, 5, 559, 21}));
    EXPECT_EQ(chars[0].bkMode, Surface::Opaque);
    EXPECT_EQ(dc->FindText("0123456789:;<=>?").size(), 1u);  // bytes 0x30..0x3F
}

TEST(HexEditPaint, BackgroundColumnsAndClipComeFirst) {
    MainDialogFixture f;
    auto dc = f.window.Paint();
    const auto fills = dc->Find(Op::FillRect);
    ASSERT_GE(fills.size(), 4u);
    // The whole client area is filled first, then each column gets its own fill over the rows'
    // height, 5..85.
    EXPECT_EQ(fills[0].rect, (Rect{0, 0, 600, 90}));
    EXPECT_EQ(fills[0].color, RGB(210, 210, 210));
    EXPECT_EQ(fills[1].rect, (Rect{5, 5, 45, 85}));     // address column
    EXPECT_EQ(fills[2].rect, (Rect{50, 5, 426, 85}));   // hex column
    EXPECT_EQ(fills[3].rect, (Rect{431, 5, 559, 85}));  // character column
    const auto clip = dc->Find(Op::SetClipRect);
    ASSERT_EQ(clip.size(), 1u);
    // The clip is the 5..595 paint rectangle widened by 2 pixels on each side, which leaves room
    // for outline points that sit left of the first digit.
    EXPECT_EQ(clip[0].rect, (Rect{3, 5, 597, 85}));
    const auto blits = dc->Find(Op::BitBlt);
    // All of the drawing reaches the window through one BitBlt of the whole client area.
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].rect, (Rect{0, 0, 600, 90}));
}

TEST(HexEditPaint, EmptyControlPaintsOnlyTheBackground) {
    Fixture f;
    f.control.SetShowAddress(true, false);
    f.control.SetShowCharacters(true, false);
    auto dc = f.window.Paint();
    const auto fills = dc->Find(Op::FillRect);
    // With no buffer, only the background fill is drawn: there are no column fills and no text,
    // even with both optional columns turned on.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color, RGB(210, 210, 210));
    EXPECT_TRUE(dc->Find(Op::DrawText).empty());
}

// points is the expected polygon in drawing order; an empty list means no outline is built.
struct OutlineCase {
    const char* name;
    uint32_t topRow;
    uint32_t begin, end;
    std::vector<Point> points;
};

// Hex column only, 16 bytes per row, row rectangle L 5, T 5, R 381 (W 8, H 16).
TEST(HexEditPaint, HighlightOutlinePoints) {
    // Each byte takes 24 pixels, and a corner sits 2 pixels left of a byte's high digit: byte 3
    // starts at 5 + 72 = 77, giving 75, and byte 17 starts at 29, giving 27 and 47. A range
    // starting two or more rows above the view is clipped to y 4, while one starting in the row
    // just above keeps its true top at 5 - 16 = -11.
    const OutlineCase cases[] = {
        {"two rows",
         0,
         3,
         18,
         {{75, 21}, {75, 5}, {382, 5}, {382, 21}, {71, 21}, {71, 37}, {3, 37}, {3, 21}}},
        {"one row", 0, 3, 15, {{75, 21}, {75, 5}, {383, 5}, {383, 21}}},
        {"one byte", 0, 17, 17, {{27, 37}, {27, 21}, {47, 21}, {47, 37}}},
        {"ends at a row end after several rows",
         0,
         3,
         31,
         {{75, 21}, {75, 5}, {382, 5}, {382, 37}, {3, 37}, {3, 21}}},
        {"starts two or more rows above the view",
         5,
         40,
         100,
         {{3, 4}, {382, 4}, {382, 21}, {119, 21}, {119, 37}, {3, 37}, {3, 4}}},
        {"starts in the row just above the view",
         5,
         75,
         100,
         {{267, 5}, {267, -11}, {382, -11}, {382, 21}, {119, 21}, {119, 37}, {3, 37}, {3, 5}}},
        {"wholly above the view", 5, 10, 79, {}},
        {"wholly below the view", 0, 96, 120, {}},
        {"first byte below the shown rows", 0, 80, 81, {}},
    };
    // Each case gets a fresh fixture, because SetTopRow decides which rows the outline is clipped
    // against.
    for (const auto& oc : cases) {
        SCOPED_TRACE(oc.name);
        Fixture f;
        f.Load(Ramp(512));
        f.Layout();
        f.control.SetTopRow(oc.topRow, false);
        // Eight points is the largest outline any case expects.
        Point pts[8];
        const int n = f.control.BuildHighlightOutline(Rect{5, 5, 381, 21}, oc.begin, oc.end, pts);
        EXPECT_EQ(std::vector<Point>(pts, pts + n), oc.points);
    }
}

TEST(HexEditPaint, HighlightIsFilledTextedAndFramedOnTop) {
    MainDialogFixture f;
    f.control.SetHighlightRange(3, 18, false, false);
    auto dc = f.window.Paint();
    const auto polygons = dc->Find(Op::Polygon);
    const auto polylines = dc->Find(Op::Polyline);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polygons[0].points.size(), 8u);
    // The first point is 2 pixels left of byte 3's high digit: 50 + 3 * 24 = 122, minus 2 gives
    // 120.
    EXPECT_EQ(polygons[0].points[0], (Point{50 + 72 - 2, 21}));
    EXPECT_EQ(polygons[0].color, kGrey);   // fill
    EXPECT_EQ(polygons[0].bkColor, kRed);  // outline
    EXPECT_EQ(polylines[0].points, polygons[0].points);
    EXPECT_EQ(polylines[0].color, kRed);
    // The frame is the last thing drawn in the hex column.
    const auto& calls = dc->Calls();
    // Each pass keeps the last index of each kind of call, so the comparison checks that the frame
    // follows every transparent (hex) text call.
    size_t polylineAt = 0, lastHexText = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op == Op::Polyline) polylineAt = i;
        if (calls[i].op == Op::DrawText && calls[i].bkMode == Surface::Transparent) lastHexText = i;
    }
    EXPECT_GT(polylineAt, lastHexText);
    // Highlighted text of the first row starts at byte 3 and runs to the end of the row.
    auto part = dc->FindText("03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    ASSERT_EQ(part.size(), 1u);
    // Byte 3's text starts in cell 9, at 50 + 9 * 8 = 122, because each earlier byte takes three
    // cells.
    EXPECT_EQ(part[0].rect.left, 50 + 9 * 8);
    auto second = dc->FindText("10 11 12");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].rect.left, 50);
}

TEST(HexEditPaint, SelectionUsesFocusColoursAndIsHiddenUnfocusedInSingleLine) {
    MainDialogFixture f;
    f.control.SetActiveSelectionColors(RGB(1, 1, 1), RGB(2, 2, 2), false);
    f.control.SetInactiveSelectionColors(RGB(3, 3, 3), RGB(4, 4, 4), false);
    f.control.SetSelectionRange(1, 2, false, false);

    f.window.GiveFocus();
    auto dc = f.window.Paint();
    auto text = dc->FindText("01 02");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].color, RGB(1, 1, 1));
    // The selection of bytes 1..2 starts at cell 3 (x 74) and its five cells of text end at 114;
    // the fill starts one pixel below the row top and reaches x 115.
    EXPECT_EQ(text[0].rect, (Rect{74, 5, 114, 21}));
    bool filled = false;
    for (const auto& c : dc->Find(Op::FillRect))
        if (c.color == RGB(2, 2, 2) && c.rect == Rect{74, 6, 115, 21}) filled = true;
    EXPECT_TRUE(filled);

    f.window.TakeFocus();
    dc = f.window.Paint();
    text = dc->FindText("01 02");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].color, RGB(4, 4, 4));

    // A single-line control (style 0) hides its selection until it has focus, whereas the
    // multi-line control above shows it in the inactive colours.
    Fixture single(600, 16, 0);
    single.Load(Ramp(8));
    single.control.SetSelectionRange(1, 2, false, false);
    dc = single.window.Paint();
    EXPECT_TRUE(dc->FindText("01 02").empty());
    single.window.GiveFocus();
    dc = single.window.Paint();
    EXPECT_EQ(dc->FindText("01 02").size(), 1u);
}

// Rows wider than the window draw only the cells that can show, so painting a huge single-line
// buffer costs what the window shows.
TEST(HexEditPaint, SingleLineLargeBufferFormatsOnlyVisibleCells) {
    Fixture f(400, 16, 0);
    f.control.SetShowCharacters(true, false);
    // The buffer is 64 MiB of 0x41 on a single row. Each drawn string must fit the 400-pixel
    // window in 8-pixel cells with at most 3 to spare, and must start within 10 pixels left of the
    // client edge.
    f.Load(std::vector<uint8_t>(64u << 20, 0x41));
    f.Layout();
    f.control.SetHorzScrollPos(f.control.m_nMaxHorzPos / 2, false);
    auto dc = f.window.Paint();
    const auto texts = dc->Find(Op::DrawText);
    ASSERT_FALSE(texts.empty());
    for (const auto& t : texts) {
        EXPECT_LE(t.text.size(), 400u / 8 + 3);
        EXPECT_LE(t.rect.left, 0);
        EXPECT_GE(t.rect.left, -10);
    }
}

TEST(HexEditPaint, MiddleOfA64MiBBufferShowsItsAddresses) {
    Fixture f(600, 90);
    f.control.SetShowAddress(true, false);
    f.Load(std::vector<uint8_t>(64u << 20, 0x5A));
    f.Layout();
    // 0x2000000 plus the same 0x1E00 base seen in the first test gives the label 02001E00. Six
    // rows of 5A are drawn: five whole rows and the partly shown sixth.
    f.control.SetTopRow(0x200000, false);  // byte 0x2000000
    auto dc = f.window.Paint();
    EXPECT_EQ(dc->FindText("02001E00:").size(), 1u);
    EXPECT_EQ(dc->FindText("5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A").size(), 6u);
}

struct HitCase {
    const char* name;
    uint32_t topRow;
    Point pt;
    uint32_t index;
    bool high;
};

// Main dialog layout: hex cell c of a row starts at x = 50 + 8c; rows start at y = 5 + 16r.
TEST(HexEditPaint, HitTestMapsPointsToDigits) {
    // Each byte takes 24 pixels: 50..57 is the high digit, 58..65 the low digit and 66..73 the
    // space. Points resolve by half cells, so x 54 is already the low digit and x 70 goes to byte
    // 1's high digit. With top row 27, x 423 lies in byte 511's low digit (418..425).
    const HitCase cases[] = {
        {"left half of the high digit", 0, {50, 6}, 0, true},
        {"right half of the high digit", 0, {54, 6}, 0, false},
        {"right half of the low digit", 0, {62, 6}, 0, false},
        {"right half of the space", 0, {70, 6}, 1, true},
        {"address column: first byte, high digit", 0, {10, 22}, 16, true},
        {"character column: last byte, low digit", 0, {500, 22}, 31, false},
        {"above the rows counts as the first row", 3, {50, -40}, 48, true},
        {"below the rows counts as the row after the last", 0, {50, 1000}, 80, true},
        {"right half of the last digit of the buffer", 27, {423, 77}, 511, false},
        {"beyond the buffer gives the last byte, low digit", 27, {50, 1000}, 511, false},
    };
    for (const auto& hc : cases) {
        SCOPED_TRACE(hc.name);
        MainDialogFixture f;
        f.control.SetTopRow(hc.topRow, false);
        uint32_t index = 0;
        // high starts as the opposite of the expected value, so HitTest has to set it for the case
        // to pass.
        bool high = !hc.high;
        f.control.HitTest(hc.pt, index, high);
        EXPECT_EQ(index, hc.index);
        EXPECT_EQ(high, hc.high);
    }
}

}  // namespace
}  // namespace hexedit::test
