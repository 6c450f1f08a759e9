/*
 * Exercises scrolling, the caret and MakeRangeVisible on the fake window, whose scroll bars, caret
 * and invalidation counter record what the control sets. ScrollFixture loads 512 bytes at 16 per
 * row, which is 32 rows of which 5 fit, so the highest top row is 27; the 200-pixel-wide variant
 * has a horizontal limit of 186. Tests drive the control through its message handlers and its
 * setters, then read the control's fields and the fake bars. Caret tests give focus first, because
 * the caret is created only while the control is focused and has a buffer.
 */
#include <gtest/gtest.h>

#include "HexEditTestSupport.h"

namespace hexedit::test {
namespace {

using namespace platform;

// 512 bytes, 16 per row, 5 whole rows (600 x 90, hex column only).
struct ScrollFixture : Fixture {
    ScrollFixture(int width = 600, int height = 90) : Fixture(width, height) {
        Load(Ramp(512));
        Layout();
    }
};

TEST(HexEditScroll, VerticalBarRangeAndPageFollowTheRows) {
    ScrollFixture f;
    const auto& v = f.window.bars[SB_VERT];
    EXPECT_TRUE(v.visible);
    EXPECT_TRUE(v.enabled);
    EXPECT_EQ(v.info.nMin, 0);
    // nMax 31 is the last row index and nPage 5 the number of whole rows, so the top row can reach
    // 31 - 5 + 1 = 27.
    EXPECT_EQ(v.info.nMax, 31);
    EXPECT_EQ(v.info.nPage, 5u);
    EXPECT_EQ(v.info.nPos, 0);
    EXPECT_EQ(f.control.m_nMaxTopRow, 27u);
    EXPECT_FALSE(f.window.bars[SB_HORZ].visible);

    // A page moves by the 5 whole rows; ScrollRows past the end is clamped to 27, and the bar
    // position follows in both cases.
    f.control.OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(f.control.m_nTopRow, 5u);
    EXPECT_EQ(v.info.nPos, 5);
    f.control.ScrollRows(100, true);
    EXPECT_EQ(f.control.m_nTopRow, 27u);
    EXPECT_EQ(v.info.nPos, 27);
}

TEST(HexEditScroll, BarsHideWhenEverythingFits) {
    // 64 bytes make 4 rows, which fit 200 pixels of height, and one row fits 600 pixels of width,
    // so neither bar shows.
    Fixture f(600, 200);
    f.Load(Ramp(64));
    f.Layout();
    EXPECT_FALSE(f.window.bars[SB_VERT].visible);
    EXPECT_FALSE(f.window.bars[SB_HORZ].visible);
}

TEST(HexEditScroll, HorizontalBarCountsPixels) {
    ScrollFixture f(200, 90);
    const auto& h = f.window.bars[SB_HORZ];
    EXPECT_TRUE(h.visible);
    // The hex row is 47 cells of 8 = 376 pixels and the 5..195 paint rectangle shows 190 of them,
    // so the limit is 376 - 190 = 186. The bar range is that limit plus one page, less one.
    EXPECT_EQ(h.info.nMax, 186 + 190 - 1);
    EXPECT_EQ(h.info.nPage, 190u);
    f.control.OnHScroll(SB_LINERIGHT, 0);
    // A line is one 8-pixel cell; a 190-pixel page from 8 is clamped to 186, and a page back from
    // 186 is clamped to 0.
    EXPECT_EQ(f.control.m_nHorzPos, 8u);
    f.control.OnHScroll(SB_PAGERIGHT, 0);
    EXPECT_EQ(f.control.m_nHorzPos, 186u);
    f.control.OnHScroll(SB_PAGELEFT, 0);
    EXPECT_EQ(f.control.m_nHorzPos, 0u);
    // trackPos is the live thumb position the fake bar reports; here it matches the message
    // argument.
    f.window.bars[SB_HORZ].trackPos = 77;
    f.control.OnHScroll(SB_THUMBTRACK, 77);
    EXPECT_EQ(f.control.m_nHorzPos, 77u);
    EXPECT_EQ(h.info.nPos, 77);
}

// A drag of the horizontal thumb past 65535 pixels still lands where the thumb is.
TEST(HexEditScroll, HorizontalThumbTrackUsesTheFullTrackPosition) {
    Fixture f(200, 90);
    f.Load(Ramp(8192));
    f.control.SetBytesPerRow(4096, false, false);
    f.Layout();
    // 4096 bytes per row is 3 * 4096 - 1 cells of 8 pixels, so the limit exceeds 16 bits and the
    // message carries only 70000 & 0xFFFF = 4464.
    ASSERT_EQ(f.control.m_nMaxHorzPos, (3u * 4096 - 1) * 8 - 190);
    f.window.bars[SB_HORZ].trackPos = 70000;
    f.control.OnHScroll(SB_THUMBTRACK, 70000 & 0xFFFF);
    EXPECT_EQ(f.control.m_nHorzPos, 70000u);
    f.window.failGetScrollInfo = true;  // without the bar, the message's own 16 bits
    f.control.OnHScroll(SB_THUMBTRACK, 1234);
    EXPECT_EQ(f.control.m_nHorzPos, 1234u);
}

struct ScrollCase {
    const char* name;
    uint32_t startRow;
    uint32_t code;
    uint32_t wantRow;
};

TEST(HexEditScroll, VerticalRequests) {
    // Thumb-position, top, bottom and end-scroll codes leave the top row where it was; page moves
    // clamp to 0 and 27.
    const ScrollCase cases[] = {
        {"line down", 0, SB_LINEDOWN, 1},
        {"line up at the top", 0, SB_LINEUP, 0},
        {"page up stops at 0", 2, SB_PAGEUP, 0},
        {"page down stops at 27", 25, SB_PAGEDOWN, 27},
        {"thumb position ignored", 3, SB_THUMBPOSITION, 3},
        {"top ignored", 3, SB_TOP, 3},
        {"bottom ignored", 3, SB_BOTTOM, 3},
        {"end scroll ignored", 3, SB_ENDSCROLL, 3},
    };
    for (const auto& sc : cases) {
        SCOPED_TRACE(sc.name);
        ScrollFixture f;
        f.control.SetTopRow(sc.startRow, false);
        f.control.OnVScroll(sc.code, 0);
        EXPECT_EQ(f.control.m_nTopRow, sc.wantRow);
    }
}

TEST(HexEditScroll, ThumbTrackReadsTheLiveThumbPosition) {
    ScrollFixture f;
    f.window.bars[SB_VERT].trackPos = 12;
    f.control.OnVScroll(SB_THUMBTRACK, 3);  // the message's own position is not used
    EXPECT_EQ(f.control.m_nTopRow, 12u);
    // With the bar unreadable, this vertical thumb-track request changes nothing, unlike the
    // horizontal case, which falls back to the message value.
    f.window.failGetScrollInfo = true;
    f.window.bars[SB_VERT].trackPos = 20;
    f.control.OnVScroll(SB_THUMBTRACK, 20);
    EXPECT_EQ(f.control.m_nTopRow, 12u);
}

TEST(HexEditScroll, RelativeScrollsStopAtTheEnds) {
    ScrollFixture f;
    f.control.SetTopRow(2, false);
    f.control.ScrollRows(-5, false);
    EXPECT_EQ(f.control.m_nTopRow, 0u);
    f.control.ScrollRows(100, false);
    EXPECT_EQ(f.control.m_nTopRow, 27u);
    // The narrow fixture's horizontal limit is 186, so pixel scrolls clamp to 0..186.
    ScrollFixture narrow(200, 90);
    narrow.control.ScrollPixels(-5, false);
    EXPECT_EQ(narrow.control.m_nHorzPos, 0u);
    narrow.control.ScrollPixels(1000, false);
    EXPECT_EQ(narrow.control.m_nHorzPos, 186u);
}

TEST(HexEditScroll, WheelScrollsOneRowPerNotch) {
    const struct {
        int16_t delta;
        int rows;
    } cases[] = {{120, -1}, {240, -2}, {-120, 1}, {60, 0}, {-60, 0}, {-360, 3}};
    for (const auto& wc : cases) {
        ScrollFixture f;
        f.control.SetTopRow(10, false);
        EXPECT_TRUE(f.control.OnMouseWheel(0, wc.delta, Point{}));
        EXPECT_EQ(static_cast<int>(f.control.m_nTopRow), 10 + wc.rows) << wc.delta;
    }
}

TEST(HexEditScroll, RequestsWithoutABufferOrInSingleLineAreIgnored) {
    Fixture empty;
    empty.Layout();
    empty.control.OnVScroll(SB_LINEDOWN, 0);
    empty.control.OnHScroll(SB_LINERIGHT, 0);
    EXPECT_EQ(empty.control.m_nTopRow, 0u);
    EXPECT_EQ(empty.control.m_nHorzPos, 0u);

    Fixture single(100, 10, 0);  // not even one whole row fits: limit 1, still no scrolling
    single.Load(Ramp(64));
    single.Layout();
    // Row 1 is refused even with update set: the top row stays 0.
    single.control.SetTopRow(1, true);
    EXPECT_EQ(single.control.m_nTopRow, 0u);
}

// An invalidation is counted only when the row actually changes and update is true; setting the
// current row, or passing false, counts none.
TEST(HexEditScroll, SetTopRowRepaintsOnlyOnChangeWithUpdate) {
    ScrollFixture f;
    int before = f.window.invalidations;
    f.control.SetTopRow(0, true);
    EXPECT_EQ(f.window.invalidations, before);
    f.control.SetTopRow(4, false);
    EXPECT_EQ(f.window.invalidations, before);
    EXPECT_EQ(f.control.m_nTopRow, 4u);
    f.control.SetTopRow(5, true);
    EXPECT_EQ(f.window.invalidations, before + 1);
}

// ---- Caret ------------------------------------------------------------------------------------

TEST(HexEditCaret, CoversOneDigitOfTheCaretByte) {
    ScrollFixture f;
    f.window.GiveFocus();
    ASSERT_TRUE(f.window.caret.created);
    EXPECT_TRUE(f.window.caret.shown);
    // Offset 0, high digit: x 5 is the first cell and y 6 is one pixel below the row top. The
    // height of 15 is one less than the 16-pixel row.
    EXPECT_EQ(f.window.caret.pos, (Point{5, 6}));
    EXPECT_EQ(f.window.caret.width, 8);
    EXPECT_EQ(f.window.caret.height, 15);
    f.control.PlaceCaret(17, false);  // row 1, column 1, low digit: cell 4
    EXPECT_EQ(f.window.caret.pos, (Point{5 + 4 * 8, 5 + 16 + 1}));
}

TEST(HexEditCaret, IsShorterOnThePartlyVisibleLastRow) {
    ScrollFixture f(600, 97);  // 5 whole rows and 7 pixels of a sixth
    f.window.GiveFocus();
    f.control.PlaceCaret(5 * 16 + 2, true);
    ASSERT_TRUE(f.window.caret.created);
    // Row 5 starts at y 85 and the caret one pixel lower, at 86; the paint rectangle ends at 97 -
    // 5 = 92, leaving a height of 6.
    EXPECT_EQ(f.window.caret.height, 6);
    f.control.PlaceCaret(4 * 16 + 2, true);
    EXPECT_EQ(f.window.caret.height, 15);
    // Offset 96 is row 6, which starts at y 101, outside the paint rectangle, so the caret is
    // destroyed rather than shrunk.
    f.control.PlaceCaret(6 * 16, true);  // below the shown rows
    EXPECT_FALSE(f.window.caret.created);
}

TEST(HexEditCaret, GoesWhenScrolledOutAndComesBackAtTheSameDigit) {
    ScrollFixture f;
    f.window.GiveFocus();
    f.control.PlaceCaret(18, false);
    const Point where = f.window.caret.pos;
    // Moving the caret's row out of view destroys the caret. Three line-ups bring row 1 back, and
    // the caret is recreated at the same pixel from the stored offset and digit.
    f.control.SetTopRow(3, true);
    EXPECT_FALSE(f.window.caret.created);
    EXPECT_FALSE(f.control.m_bCaretCreated);
    f.control.OnVScroll(SB_LINEUP, 0);
    f.control.OnVScroll(SB_LINEUP, 0);
    f.control.OnVScroll(SB_LINEUP, 0);
    ASSERT_TRUE(f.window.caret.created);
    EXPECT_EQ(f.window.caret.pos, where);
    EXPECT_EQ(f.control.m_nCaretOffset, 18u);
    EXPECT_FALSE(f.control.m_bCaretHighNibble);
}

TEST(HexEditCaret, FollowsTheFocusAndNeedsABuffer) {
    ScrollFixture f;
    f.window.GiveFocus();
    EXPECT_TRUE(f.window.caret.created);
    f.window.TakeFocus();
    EXPECT_FALSE(f.window.caret.created);
    f.window.GiveFocus();
    EXPECT_TRUE(f.window.caret.created);

    // Without a buffer no caret is created, yet losing focus still invalidates once.
    Fixture empty;
    empty.window.GiveFocus();
    EXPECT_FALSE(empty.window.caret.created);
    const int before = empty.window.invalidations;
    empty.window.TakeFocus();
    EXPECT_EQ(empty.window.invalidations, before + 1);
}

TEST(HexEditCaret, IsClippedOrRemovedWhenScrolledSideways) {
    ScrollFixture f(200, 90);
    f.window.GiveFocus();
    f.control.SetHorzScrollPos(4, true);  // the digit starts at x 1: clipped to the band at 3
    ASSERT_TRUE(f.window.caret.created);
    EXPECT_EQ(f.window.caret.pos.x, 3);
    // At scroll position 4 the digit covers x 1..9, and clipping it to the band starting at 3
    // leaves 6 pixels.
    EXPECT_EQ(f.window.caret.width, 6);
    f.control.SetHorzScrollPos(100, true);
    EXPECT_FALSE(f.window.caret.created);
    f.control.SetHorzScrollPos(0, true);
    EXPECT_TRUE(f.window.caret.created);
    EXPECT_EQ(f.window.caret.width, 8);
}

TEST(HexEditCaret, IsCreatedOnlyWhenItsSizeChanges) {
    ScrollFixture f;
    f.window.GiveFocus();
    // createCount stays the same across moves that keep the 8 x 15 size.
    const int created = f.window.caret.createCount;
    f.control.PlaceCaret(1, true);
    f.control.PlaceCaret(2, false);
    EXPECT_EQ(f.window.caret.createCount, created);
    EXPECT_EQ(f.control.m_nCaretHeight, 15);
    EXPECT_EQ(f.control.m_nCaretWidth, 8);
}

// ---- MakeRangeVisible -------------------------------------------------------------------------

struct VisibleCase {
    const char* name;
    uint32_t topRow;
    uint32_t begin, end;
    uint32_t wantRow;
};

TEST(HexEditScroll, MakeRangeVisibleRules) {
    // From top 0 the whole rows are 0..4, which is bytes 0..79. Byte 100 is in row 6, so making it
    // the last whole row gives top 6 - 4 = 2. Byte 350 is in row 21, which gives 21 - 4 = 17.
    const VisibleCase cases[] = {
        {"below the view: its row becomes the last whole row", 0, 100, 100, 2},
        {"above the view: its row becomes the first", 10, 50, 60, 3},
        {"already visible", 2, 40, 60, 2},
        {"ends on the first byte below the whole rows: counts as visible", 0, 10, 80, 0},
        {"longer than the view, begin below the top: begin row to the top", 0, 100, 400, 6},
        {"longer than the view, begin above: end row becomes the last", 20, 10, 350, 17},
        {"covers the whole view", 5, 0, 300, 5},
    };
    for (const auto& vc : cases) {
        SCOPED_TRACE(vc.name);
        ScrollFixture f;
        f.control.SetTopRow(vc.topRow, false);
        const int before = f.window.invalidations;
        f.control.MakeRangeVisible(vc.begin, vc.end, false);
        EXPECT_EQ(f.control.m_nTopRow, vc.wantRow);
        // With update false the top row changes, but no invalidation is counted.
        EXPECT_EQ(f.window.invalidations, before);
    }
}

TEST(HexEditScroll, MakeRangeVisibleScrollsSidewaysToTheRange) {
    ScrollFixture f(200, 90);  // paint rectangle 5..195, limit 186
    const int before = f.window.invalidations;
    f.control.MakeRangeVisible(10, 10, true);  // digits end at x 261
    // The range's right end is aligned with the paint rectangle's right edge, 190 pixels in: 261 -
    // 190 = 71.
    EXPECT_EQ(f.control.m_nHorzPos, 261u - 190u);
    EXPECT_EQ(f.window.invalidations, before + 1);
    f.control.MakeRangeVisible(0, 0, false);
    EXPECT_EQ(f.control.m_nHorzPos, 0u);
    f.control.MakeRangeVisible(15, 15, false);
    EXPECT_EQ(f.control.m_nHorzPos, 186u);     // 381 - 190 = 191, limited to 186
    f.control.MakeRangeVisible(0, 15, false);  // spans the whole window: no change
    EXPECT_EQ(f.control.m_nHorzPos, 186u);
}

}  // namespace
}  // namespace hexedit::test
