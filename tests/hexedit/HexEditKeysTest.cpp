// The control's keyboard on a fake window: the navigation keys with and without Shift, Tab,
// and typing hex digits over the bytes.
#include <gtest/gtest.h>

#include "HexEditTestSupport.h"

namespace hexedit::test {
namespace {

using namespace platform;

using Sel = std::pair<uint32_t, uint32_t>;
constexpr Sel kNoSelection{kNoIndex, kNoIndex};

// 512 bytes at 16 per row with 5 rows on screen, focused.
struct KeyFixture : Fixture {
    explicit KeyFixture(int height = 5 * 16 + 10) : Fixture(600, height) {
        Load(Ramp(512));
        Layout();
        window.GiveFocus();
    }
    void Key(uint32_t vk, bool shift = false) {
        window.SetKeyDown(VK_SHIFT, shift);
        // Shift's own key message comes first, as on a keyboard.
        if (shift) control.OnKeyDown(VK_SHIFT, 1, 0);
        control.OnKeyDown(vk, 1, 0);
    }
    intptr_t Type(uint32_t ch) { return control.OnChar(ch, 1, 0); }
    void Caret(uint32_t offset, bool high) { control.PlaceCaret(offset, high); }
};

TEST(HexEditKeys, NavigationTable) {
    // Page moves are the rows on screen less one: 4 rows, 64 bytes.
    const struct {
        uint32_t from;
        bool fromHigh;
        uint32_t vk;
        uint32_t to;
        bool toHigh;
    } cases[] = {
        {5, true, VK_RIGHT, 5, false},
        {5, false, VK_RIGHT, 6, true},
        {511, false, VK_RIGHT, 511, false},  // at the end nothing moves
        {511, true, VK_RIGHT, 511, false},
        {5, false, VK_LEFT, 5, true},
        {5, true, VK_LEFT, 4, false},
        {0, true, VK_LEFT, 0, true},
        {0, false, VK_LEFT, 0, true},
        {20, false, VK_UP, 4, false},
        {5, false, VK_UP, 0, true},  // first row: to byte 0
        {5, true, VK_DOWN, 21, true},
        {500, true, VK_DOWN, 511, false},  // last row: to the end
        {5, true, VK_NEXT, 69, true},
        {480, true, VK_NEXT, 511, false},
        {100, false, VK_PRIOR, 36, false},
        {10, false, VK_PRIOR, 0, true},
        {300, false, VK_HOME, 0, true},
        {3, true, VK_END, 511, false},
        {7, true, VK_RETURN, 7, true},
        {7, true, VK_ESCAPE, 7, true},
        {7, true, VK_DELETE, 7, true},
        {7, true, 'C', 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key " << c.vk << " from " << c.from << (c.fromHigh ? "h" : "l"));
        KeyFixture f;
        f.Caret(c.from, c.fromHigh);
        f.Key(c.vk);
        EXPECT_EQ(f.control.m_nCaretOffset, c.to);
        EXPECT_EQ(f.control.m_bCaretHighNibble, c.toHigh);
        EXPECT_EQ(f.control.Selection(), kNoSelection);
        // Wherever the caret went, it is on screen.
        EXPECT_TRUE(f.window.caret.shown);
    }
}

TEST(HexEditKeys, ShiftMovesSelectFromTheAnchor) {
    const struct {
        uint32_t from;
        bool fromHigh;
        std::vector<uint32_t> keys;
        Sel selection;
        uint32_t caret;
    } cases[] = {
        {5, true, {VK_RIGHT}, {5, 5}, 5},  // only to the low digit of the same byte
        {5, true, {VK_RIGHT, VK_RIGHT}, {5, 6}, 6},
        {100, true, {VK_END}, {100, 511}, 511},
        {100, true, {VK_HOME}, {0, 100}, 0},
        {100, true, {VK_UP}, {84, 100}, 84},
        {100, true, {VK_DOWN, VK_UP, VK_UP}, {84, 100}, 84},  // back across the anchor
        {100, true, {VK_NEXT}, {100, 164}, 164},
        {0, true, {VK_LEFT}, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << ", " << c.keys.size() << " keys");
        KeyFixture f;
        f.Caret(c.from, c.fromHigh);
        for (uint32_t vk : c.keys) f.Key(vk, true);
        EXPECT_EQ(f.control.m_nSelAnchor, c.from);
        EXPECT_EQ(f.control.Selection(), c.selection);
        EXPECT_EQ(f.control.m_nCaretOffset, c.caret);
    }
}

TEST(HexEditKeys, ShiftMovesKeepTheFirstAnchorWhilePressedAgain) {
    // Shift goes down anew before every arrow; only a move without Shift drops the anchor.
    const struct {
        uint32_t vk;
        int presses;
        Sel selection;
        uint32_t caret;
    } cases[] = {
        {VK_RIGHT, 4, {5, 7}, 7},  // 5 low, 6 high, 6 low, 7 high
        {VK_DOWN, 3, {5, 53}, 53},
        {VK_LEFT, 3, {3, 5}, 3},  // 4 low, 4 high, 3 low
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.vk);
        KeyFixture f;
        f.Caret(5, true);
        for (int i = 0; i < c.presses; ++i) f.Key(c.vk, true);
        EXPECT_EQ(f.control.m_nSelAnchor, 5u);
        EXPECT_EQ(f.control.Selection(), c.selection);
        EXPECT_EQ(f.control.m_nCaretOffset, c.caret);
    }
}

TEST(HexEditKeys, AMoveWithoutShiftClearsSelectionAndAnchor) {
    KeyFixture f;
    f.Caret(100, true);
    f.Key(VK_END, true);
    ASSERT_EQ(f.control.Selection(), Sel(100, 511));
    f.Key(VK_LEFT);
    EXPECT_EQ(f.control.Selection(), kNoSelection);
    EXPECT_EQ(f.control.m_nSelAnchor, kNoIndex);
    EXPECT_EQ(f.control.m_nCaretOffset, 511u);
    EXPECT_TRUE(f.control.m_bCaretHighNibble);

    // After a mouse selection, Shift extends from the press's anchor.
    f.control.OnLButtonDown(MK_LBUTTON, DigitPoint(2, true, f.control.m_nTopRow));
    f.control.OnLButtonUp(0, DigitPoint(2, true, f.control.m_nTopRow));
    f.Key(VK_DOWN, true);
    EXPECT_EQ(f.control.m_nSelAnchor, f.control.m_nTopRow * 16 + 2);
    EXPECT_EQ(f.control.Selection(),
              Sel(f.control.m_nTopRow * 16 + 2, f.control.m_nTopRow * 16 + 18));
}

TEST(HexEditKeys, MovesScrollTheCaretIntoView) {
    KeyFixture f;
    f.Key(VK_END);
    EXPECT_EQ(f.control.m_nTopRow, f.control.m_nMaxTopRow);
    EXPECT_TRUE(f.window.caret.shown);
    f.Key(VK_HOME);
    EXPECT_EQ(f.control.m_nTopRow, 0u);
    for (int i = 0; i < 6; ++i) f.Key(VK_DOWN);
    EXPECT_EQ(f.control.m_nTopRow, 2u);  // row 6 is the last whole row
}

TEST(HexEditKeys, PageMovesNeedMoreThanOneRowOnScreen) {
    KeyFixture f(16 + 10);  // one row
    f.Caret(40, true);
    f.Key(VK_NEXT);
    EXPECT_EQ(f.control.m_nCaretOffset, 40u);
    f.Key(VK_PRIOR);
    EXPECT_EQ(f.control.m_nCaretOffset, 40u);
}

TEST(HexEditKeys, PageMovesCountThePartlyShownRow) {
    // 3 whole rows and part of a fourth: a page is 4 - 1 = 3 rows, 48 bytes.
    KeyFixture f(3 * 16 + 8 + 10);
    ASSERT_EQ(f.control.m_layout.fullRows, 3);
    ASSERT_EQ(f.control.m_layout.shownRows, 4);
    f.Caret(5, true);
    f.Key(VK_NEXT);
    EXPECT_EQ(f.control.m_nCaretOffset, 53u);
    f.Key(VK_NEXT);
    EXPECT_EQ(f.control.m_nCaretOffset, 101u);
    f.Key(VK_PRIOR);
    EXPECT_EQ(f.control.m_nCaretOffset, 53u);
    EXPECT_TRUE(f.control.m_bCaretHighNibble);
}

TEST(HexEditKeys, WithoutAWholeRowOnScreenPagesDoNotMoveAndTheCaretStaysInView) {
    // Client heights: inset only (no row shown), and 8 pixels of one row.
    for (const int height : {10, 10 + 8}) {
        SCOPED_TRACE(height);
        KeyFixture f(height);
        ASSERT_EQ(f.control.m_layout.fullRows, 0);
        f.Caret(40, true);
        f.Key(VK_NEXT);
        EXPECT_EQ(f.control.m_nCaretOffset, 40u);
        f.Key(VK_PRIOR);
        EXPECT_EQ(f.control.m_nCaretOffset, 40u);
    }

    // With part of a row on screen every move keeps the caret's row there.
    KeyFixture f(10 + 8);
    const struct {
        uint32_t vk;
        uint32_t caret;
    } moves[] = {{VK_RIGHT, 0}, {VK_RIGHT, 1}, {VK_DOWN, 17}, {VK_DOWN, 33}, {VK_LEFT, 32},
                 {VK_LEFT, 32}, {VK_UP, 16},   {VK_END, 511}, {VK_HOME, 0}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << "key " << m.vk << " to " << m.caret);
        f.Key(m.vk);
        EXPECT_EQ(f.control.m_nCaretOffset, m.caret);
        EXPECT_EQ(f.control.m_nTopRow, m.caret / 16);
        EXPECT_TRUE(f.window.caret.shown);
        EXPECT_EQ(f.window.caret.height, 8 - 1);
    }
}

TEST(HexEditKeys, TabMovesTheFocusAlongTheTabOrder) {
    KeyFixture f;
    f.Key(VK_TAB);
    f.window.GiveFocus();
    f.Key(VK_TAB, true);
    EXPECT_EQ(f.window.tabMoves, (std::vector<int>{1, -1}));
    EXPECT_EQ(f.control.m_nCaretOffset, 0u);
    // With no other tab stop the focus stays.
    f.window.GiveFocus();
    f.window.hasNextTabItem = false;
    f.Key(VK_TAB);
    EXPECT_TRUE(f.window.focus);
}

TEST(HexEditKeys, TypingOneThenTwoOnFF) {
    KeyFixture f;
    f.data[5] = 0xFF;
    f.Caret(5, true);
    EXPECT_EQ(f.Type('1'), 0);
    EXPECT_EQ(f.data[5], 0x1F);
    EXPECT_EQ(f.control.m_nCaretOffset, 5u);
    EXPECT_FALSE(f.control.m_bCaretHighNibble);
    EXPECT_EQ(f.Type('2'), 0);
    EXPECT_EQ(f.data[5], 0x12);
    EXPECT_EQ(f.control.m_nCaretOffset, 6u);
    EXPECT_TRUE(f.control.m_bCaretHighNibble);
    EXPECT_EQ(f.window.notifications, (std::vector<uint16_t>{EN_CHANGE, EN_CHANGE}));
    // Either case, one nibble at a time.
    f.Type('a');
    f.Type('B');
    EXPECT_EQ(f.data[6], 0xAB);
}

TEST(HexEditKeys, TypingAtTheLastByteKeepsReplacingItsLowDigit) {
    KeyFixture f;
    f.Caret(511, false);
    f.Type('a');
    EXPECT_EQ(f.data[511], 0xFA);
    EXPECT_EQ(f.control.m_nCaretOffset, 511u);
    EXPECT_FALSE(f.control.m_bCaretHighNibble);
    f.Type('3');
    EXPECT_EQ(f.data[511], 0xF3);
    EXPECT_EQ(f.control.m_nCaretOffset, 511u);
}

TEST(HexEditKeys, TypingWithShiftExtendsWithoutShiftClears) {
    KeyFixture f;
    f.Caret(5, true);
    f.window.SetKeyDown(VK_SHIFT, true);
    f.control.OnKeyDown(VK_SHIFT, 1, 0);
    f.Type('A');
    EXPECT_EQ(f.control.Selection(), Sel(5, 5));
    f.Type('B');
    EXPECT_EQ(f.control.Selection(), Sel(5, 6));
    EXPECT_EQ(f.data[5], 0xAB);
    f.window.SetKeyDown(VK_SHIFT, false);
    f.Type('1');
    EXPECT_EQ(f.control.Selection(), kNoSelection);
    EXPECT_EQ(f.data[6], 0x16);
}

TEST(HexEditKeys, RefusedCharactersChangeNothing) {
    const uint32_t refused[] = {'g', 'G', 'x', ' ', 8, 9, 13, 27, 0x7F, 0xE4, 0x130, 0x10030};
    for (uint32_t ch : refused) {
        SCOPED_TRACE(ch);
        KeyFixture f;
        f.Caret(5, true);
        EXPECT_EQ(f.Type(ch), 1);
        EXPECT_EQ(f.data[5], 5);
        EXPECT_EQ(f.control.m_nCaretOffset, 5u);
        EXPECT_TRUE(f.window.notifications.empty());
    }
}

TEST(HexEditKeys, ReadOnlyRefusesDigitsButNavigates) {
    KeyFixture f;
    f.control.SetReadOnly(true, false);
    f.Caret(5, true);
    EXPECT_EQ(f.Type('1'), 1);
    EXPECT_EQ(f.data[5], 5);
    EXPECT_TRUE(f.window.notifications.empty());
    f.Key(VK_RIGHT, true);
    f.Key(VK_RIGHT, true);
    EXPECT_EQ(f.control.Selection(), Sel(5, 6));
}

TEST(HexEditKeys, WithoutDataOnlyTabWorks) {
    Fixture f;
    f.Layout();
    f.window.GiveFocus();
    f.control.OnKeyDown(VK_END, 1, 0);
    f.control.OnKeyDown(VK_RIGHT, 1, 0);
    EXPECT_EQ(f.control.m_nCaretOffset, 0u);
    EXPECT_EQ(f.control.OnChar('1', 1, 0), 1);
    f.control.OnKeyDown(VK_TAB, 1, 0);
    EXPECT_EQ(f.window.tabMoves, std::vector<int>{1});

    // A length without a buffer is no data either.
    f.control.SetDataPointer(nullptr, 100, false);
    EXPECT_EQ(f.control.OnChar('1', 1, 0), 1);
}

TEST(HexEditKeys, ACaretPlacedBeyondTheDataNeverWritesThere) {
    KeyFixture f;
    f.Load(std::vector<uint8_t>(16, 0xEE));
    f.Layout();
    f.control.PlaceCaret(1000, true);
    EXPECT_EQ(f.Type('1'), 1);
    // A move brings it back onto the data, where typing works again.
    f.Key(VK_LEFT);
    EXPECT_EQ(f.control.m_nCaretOffset, 14u);
    EXPECT_EQ(f.Type('1'), 0);
    EXPECT_EQ(f.data[14], 0xE1);
}

}  // namespace
}  // namespace hexedit::test
