/*
 * Checks the layout metrics that the control computes from window size, style, font and options,
 * using the 8 x 16 stock glyphs. A table of cases drives one loop that loads zero bytes, sets each
 * option without repainting, and lays out once. Separate tests cover address digits, clamping of
 * scroll positions when the window shrinks, the single scroll-bar update posted per layout, and
 * pixel values for a 64 MiB buffer.
 */
#include <gtest/gtest.h>

#include <limits>

#include "HexEditTestSupport.h"

namespace hexedit::test {
namespace {

using platform::ES_MULTILINE;

// One configuration and its expected metrics; the fields before paintRect are inputs and the rest
// are what m_layout and the scroll limits must hold afterwards.
struct LayoutCase {
    const char* name;
    // Window size in pixels; the painted rectangle is this size less the 5-pixel inset on each
    // side in multi-line mode, so 600 x 90 gives 590 x 80.
    int width, height;
    uint32_t style;
    bool address, characters, autoBytes;
    // Used only when autoBytes is false or in single-line mode; auto mode works out the count from
    // the width.
    uint32_t fixedBytes;
    uint32_t length;
    // expected
    Rect paintRect;
    // A partial row counts in shownRows but not in fullRows: 87 pixels of height give 5 full rows,
    // 6 shown and a last row of 87 - 80 = 7.
    int fullRows, shownRows, lastRowHeight, bytesPerRow;
    int addrWidth, hexLeft, hexWidth, textLeft, textWidth;
    // The vertical limit is the row count less the full rows on screen, so 512 bytes at 16 per row
    // give 32 - 5 = 27.
    uint32_t maxTopRow, maxHorzPos;
};

// Glyphs are 8 x 16; multi-line mode insets the painted rectangle by 5 pixels. Address digits 8.
// clang-format off
const LayoutCase kCases[] = {
    // name                                        w    h   style       addr   chars  auto  fix  len
    //   paintRect            full shown last bpr   addrW hexL hexW textL textW  maxTop maxHorz
    {"exact multiple of the line height",         600, 90, kMultiLine, false, false, false, 16, 512,
       {5, 5, 595, 85},       5,   5,    16,  16,   0,    0,   381,  0,    0,     27,    0},
    {"partial last row",                          600, 97, kMultiLine, false, false, false, 16, 512,
       {5, 5, 595, 92},       5,   6,    7,   16,   0,    0,   381,  0,    0,     27,    0},
    {"address and character columns",             600, 90, kMultiLine, true,  true,  false, 16, 512,
       {5, 5, 595, 85},       5,   5,    16,  16,   77,   77,  381,  458,  128,   27,    0},
    {"auto, characters, width 125 gives 4",       135, 90, kMultiLine, false, true,  true,  16, 512,
       {5, 5, 130, 85},       5,   5,    16,  4,    0,    0,   93,   93,   32,    123,   0},
    {"auto, characters, width 124 gives 3",       134, 90, kMultiLine, false, true,  true,  16, 512,
       {5, 5, 129, 85},       5,   5,    16,  3,    0,    0,   69,   69,   24,    166,   0},
    {"auto, hex only, width 136 gives 6",         146, 90, kMultiLine, false, false, true,  16, 512,
       {5, 5, 141, 85},       5,   5,    16,  6,    0,    0,   141,  0,    0,     81,    0},
    {"auto, hex only, width 135 gives 5",         145, 90, kMultiLine, false, false, true,  16, 512,
       {5, 5, 140, 85},       5,   5,    16,  5,    0,    0,   117,  0,    0,     98,    0},
    {"auto with address, too narrow for a byte",  40,  90, kMultiLine, true,  true,  true,  16, 16,
       {5, 5, 35, 85},        5,   5,    16,  1,    77,   77,  21,   98,   8,     11,    76},
    {"auto is ignored in single-line mode",       600, 16, 0,          false, false, true,  4,  8,
       {0, 0, 600, 16},       1,   1,    16,  8,    0,    0,   189,  0,    0,     0,     0},
    {"single-line puts every byte on one row",    200, 16, 0,          false, true,  false, 16, 512,
       {0, 0, 200, 16},       1,   1,    16,  512,  0,    0,   12285, 12285, 4096, 0,   16181},
    {"window smaller than the insets",            6,   4,  kMultiLine, false, false, false, 16, 512,
       {5, 5, 5, 5},          0,   0,    16,  16,   0,    0,   381,  0,    0,     32,    376},
    {"narrow window scrolls horizontally",        200, 90, kMultiLine, false, false, false, 16, 512,
       {5, 5, 195, 85},       5,   5,    16,  16,   0,    0,   381,  0,    0,     27,    186},
    {"all rows fit",                              600, 200, kMultiLine, false, false, false, 16, 64,
       {5, 5, 595, 195},      11,  12,   14,  16,   0,    0,   381,  0,    0,     0,     0},
};
// clang-format on

TEST(HexEditLayout, MetricsForEachConfiguration) {
    // Each case builds a fresh fixture, so no option or scroll position carries over from an
    // earlier case.
    for (const auto& lc : kCases) {
        SCOPED_TRACE(lc.name);
        Fixture f(lc.width, lc.height, lc.style);
        f.Load(std::vector<uint8_t>(lc.length, 0));
        f.control.SetShowAddress(lc.address, false);
        f.control.SetShowCharacters(lc.characters, false);
        f.control.SetAddressDigits(8, false);
        // Passing false for repaint leaves only the final Layout to compute the metrics.
        f.control.SetBytesPerRow(lc.fixedBytes, lc.autoBytes, false);
        f.Layout();
        const LayoutMetrics& m = f.control.m_layout;
        EXPECT_EQ(m.paintRect, lc.paintRect);
        EXPECT_EQ(m.lineHeight, 16);
        EXPECT_EQ(m.glyphWidth, 8);
        EXPECT_EQ(m.fullRows, lc.fullRows);
        EXPECT_EQ(m.shownRows, lc.shownRows);
        EXPECT_EQ(m.lastRowHeight, lc.lastRowHeight);
        EXPECT_EQ(m.bytesPerRow, lc.bytesPerRow);
        EXPECT_EQ(m.addrLeft, 0);
        EXPECT_EQ(m.addrWidth, lc.addrWidth);
        EXPECT_EQ(m.hexLeft, lc.hexLeft);
        EXPECT_EQ(m.hexWidth, lc.hexWidth);
        EXPECT_EQ(m.textLeft, lc.textLeft);
        EXPECT_EQ(m.textWidth, lc.textWidth);
        EXPECT_EQ(f.control.m_nMaxTopRow, lc.maxTopRow);
        EXPECT_EQ(f.control.m_nMaxHorzPos, lc.maxHorzPos);
        EXPECT_FALSE(f.control.m_bLayoutDirty);
    }
}

TEST(HexEditLayout, AddressDigitsSetTheAddressColumnWidth) {
    Fixture f;
    f.Load(Ramp(512));
    f.control.SetShowAddress(true, false);
    f.control.SetAddressDigits(4, false);
    f.Layout();
    // The column holds one glyph more than the digit count, then the 5-pixel gap: (8 + 1) x 8 + 5
    // = 77 with 8 digits.
    EXPECT_EQ(f.control.m_layout.addrWidth, 45);  // (4 + 1) x 8 + 5
    f.control.SetAddressDigits(8, false);
    f.Layout();
    EXPECT_EQ(f.control.m_layout.addrWidth, 77);
}

// Resizing recomputes the limits and pulls the stored positions down to them.
TEST(HexEditLayout, ShrinkingTheWindowLowersTheScrollPositions) {
    Fixture f(200, 90);
    f.Load(Ramp(512));
    f.Layout();
    f.control.SetTopRow(27, false);
    f.control.SetHorzScrollPos(186, false);
    // A 160-pixel paint height holds 10 rows, so the limit falls from 32 - 5 = 27 to 32 - 10 = 22,
    // and the top row follows it.
    f.window.Resize(200, 10 + 16 * 10);  // 10 rows: limit 22
    EXPECT_EQ(f.control.m_nMaxTopRow, 22u);
    EXPECT_EQ(f.control.m_nTopRow, 22u);
    // At 600 pixels wide the hex column fits, the horizontal limit becomes 0, and the position of
    // 186 is clamped to it.
    f.window.Resize(600, 170);
    EXPECT_EQ(f.control.m_nHorzPos, 0u);
}

TEST(HexEditLayout, LayoutPostsOneScrollBarUpdate) {
    Fixture f;
    f.Load(Ramp(512));
    // Clearing the posted queue after this call means only messages from the paint are counted.
    f.control.OnSetFont(nullptr, false);  // marks the layout dirty
    f.window.posted.clear();
    f.window.Paint();  // the paint computes it first
    ASSERT_EQ(f.window.posted.size(), 1u);
    EXPECT_EQ(f.window.posted.front().message, WM_UPDATE_SCROLLBARS);
    f.window.posted.clear();
    f.window.Paint();  // clean layout: no recomputation
    EXPECT_TRUE(f.window.posted.empty());
}

// 64 MiB: every pixel value stays in range and the limits are exact.
TEST(HexEditLayout, LargeBuffersDoNotOverflow) {
    // At 64 MiB in single-line mode the hex column is (3 x 67108864 - 1) x 8 + 5 = 1610612733
    // pixels and the text column 536870912, which add up to 2147483645, two below the largest int.
    constexpr uint32_t kLength = 64u << 20;
    Fixture multi(600, 90);
    multi.Load(std::vector<uint8_t>(kLength, 0x41));
    multi.control.SetShowCharacters(true, false);
    multi.Layout();
    EXPECT_EQ(multi.control.m_nMaxTopRow, kLength / 16 - 5);

    Fixture single(600, 16, 0);
    single.control.SetShowCharacters(true, false);
    single.data = std::vector<uint8_t>(kLength, 0x41);
    single.control.SetDataPointer(single.data.data(), kLength, false);
    single.Layout();
    const LayoutMetrics& m = single.control.m_layout;
    EXPECT_EQ(m.bytesPerRow, static_cast<int>(kLength));
    EXPECT_EQ(m.hexWidth, (3 * static_cast<int64_t>(kLength) - 1) * 8 + 5);
    // Positive values show that adding the hex width to reach the character column did not wrap
    // around.
    EXPECT_GT(m.textLeft, 0);
    EXPECT_GT(m.textWidth, 0);
    // The horizontal limit is that total width less the 600-pixel window.
    EXPECT_EQ(single.control.m_nMaxHorzPos, 2147483645u - 600u);
}

}  // namespace
}  // namespace hexedit::test
