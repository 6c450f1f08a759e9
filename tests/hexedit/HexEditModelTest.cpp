/*
 * Covers the control's data model and option setters without a visible window: defaults after
 * construction, owned versus borrowed buffers, a null buffer that has a length, copying data out,
 * clamping of selection and highlight ranges, and when setters repaint or mark the layout dirty.
 * Several tests use a bare Probe, while others attach the control to a fake window through Fixture
 * so that invalidations, posted messages, parent notifications and caret creation can be counted.
 * The last tests check that control and window detach cleanly whichever of them is destroyed
 * first.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "HexEditTestSupport.h"
#include "platform/SysColor.h"
#include "platform/WindowClassRegistry.h"

namespace hexedit::test {
namespace {

using platform::EN_CHANGE;
using platform::Font;
using platform::LogFont;

TEST(HexEditModel, DefaultsOfANewControl) {
    Probe c;
    // A new control reports that it owns its data even though the pointer is still null.
    EXPECT_FALSE(c.m_bAutoDelete);
    EXPECT_TRUE(c.m_bOwnsData);
    EXPECT_TRUE(c.m_bLayoutDirty);
    EXPECT_TRUE(c.m_bCaretHighNibble);
    EXPECT_EQ(c.m_nCaretOffset, 0u);
    EXPECT_EQ(c.m_pData, nullptr);
    EXPECT_FALSE(c.HasSelection());
    EXPECT_FALSE(c.HasHighlight());
    EXPECT_TRUE(c.m_font.IsStock());
    EXPECT_TRUE(c.m_font.IsFixedPitch());
    EXPECT_FALSE(c.IsReadOnly());
    // The default selection backgrounds come from the platform's system colours, so the
    // expectations read them rather than using fixed values.
    EXPECT_EQ(c.m_crActiveSelBack, platform::GetSysColor(platform::COLOR_HIGHLIGHT));
    EXPECT_EQ(c.m_crInactiveSelBack, platform::GetSysColor(platform::COLOR_BTNFACE));
    // Constructing a control makes both window classes available.
    EXPECT_TRUE(platform::WindowClassRegistry::IsRegistered("CHexEditBase"));
    EXPECT_TRUE(platform::WindowClassRegistry::IsRegistered("CHexEditBase_SC"));
}

TEST(HexEditModel, SetDataCopyOwnsACopyAndNullMakesTheControlEmpty) {
    Probe c;
    std::vector<uint8_t> src = Ramp(100);
    c.SetDataCopy(src.data(), 100, false);
    ASSERT_NE(c.m_pData, nullptr);
    EXPECT_NE(c.m_pData, src.data());
    EXPECT_TRUE(c.m_bOwnsData);
    // Changing the source after the call must not reach the control, which shows that the bytes
    // were copied and not borrowed.
    src[5] = 0xEE;  // the control keeps its own bytes
    EXPECT_EQ(c.m_pData[5], 5);

    // A null source is not stored with its length, unlike SetDataPointer: the length drops to 0
    // and ownership is cleared.
    c.SetDataCopy(nullptr, 100, false);
    EXPECT_EQ(c.m_pData, nullptr);
    EXPECT_EQ(c.m_nLength, 0u);
    EXPECT_FALSE(c.m_bOwnsData);
}

TEST(HexEditModel, SetDataPointerEditsTheCallersBufferAndClearsEveryRange) {
    Fixture f;
    f.Load(Ramp(512));
    f.control.SetSelectionRange(1, 2, false, false);
    f.control.SetHighlightRange(3, 4, false, false);
    std::vector<uint8_t> other = Ramp(64);
    // The caller's pointer is kept as it is and not owned, and switching buffers resets the caret
    // to byte 0, high digit, and drops any selection or highlight.
    f.control.SetDataPointer(other.data(), 64, false);
    EXPECT_EQ(f.control.m_pData, other.data());
    EXPECT_FALSE(f.control.m_bOwnsData);
    EXPECT_FALSE(f.control.HasSelection());
    EXPECT_FALSE(f.control.HasHighlight());
    EXPECT_EQ(f.control.m_nCaretOffset, 0u);
    EXPECT_TRUE(f.control.m_bCaretHighNibble);
}

// A null buffer with a non-zero length is stored as given, but nothing may read through it.
TEST(HexEditModel, NullPointerWithLengthShowsEditsAndReadsNothing) {
    Fixture f;
    f.control.SetDataPointer(nullptr, 100, false);
    EXPECT_EQ(f.control.m_nLength, 100u);
    EXPECT_EQ(f.control.m_pData, nullptr);

    f.window.GiveFocus();
    f.Layout();
    // With the length at 100 but nothing to read, layout does not create a caret even though the
    // window has focus.
    EXPECT_FALSE(f.window.caret.created);
    EXPECT_EQ(f.control.m_nMaxTopRow, 0u);

    auto dc = f.window.Paint();
    EXPECT_TRUE(dc->Find(RecordingSurface::Op::DrawText).empty());
    EXPECT_TRUE(dc->Find(RecordingSurface::Op::Polygon).empty());

    uint8_t out[4] = {9, 9, 9, 9};
    // A return value of 0 with out[0] still 9 shows that nothing was read from the null buffer.
    EXPECT_EQ(f.control.CopyDataOut(out, 4), 0u);
    EXPECT_EQ(out[0], 9);

    f.control.SetSelectionRange(5, 10, true, true);
    EXPECT_FALSE(f.control.HasSelection());
    f.control.OnVScroll(platform::SB_LINEDOWN, 0);
    EXPECT_EQ(f.control.m_nTopRow, 0u);
    uint32_t index = 0;
    bool high = true;
    f.control.HitTest({50, 50}, index, high);  // must not touch the missing buffer
    EXPECT_EQ(index, 0xFFFFFFFFu);             // and names no byte of it
    EXPECT_FALSE(high);
}

TEST(HexEditModel, CopyDataOutCopiesAtMostTheCapacityAndReturnsTheFullLength) {
    Probe c;
    std::vector<uint8_t> src = Ramp(512);
    c.SetDataCopy(src.data(), 512, false);
    std::vector<uint8_t> out(600, 0xCC);
    // The return value is always the full data length; only min(capacity, length) bytes are
    // written, so out[16] keeps its fill.
    EXPECT_EQ(c.CopyDataOut(out.data(), 16), 512u);
    EXPECT_EQ(out[15], 15);
    EXPECT_EQ(out[16], 0xCC);
    EXPECT_EQ(c.CopyDataOut(out.data(), 600), 512u);
    EXPECT_EQ(out[511], 0xFF);
    EXPECT_EQ(out[512], 0xCC);
    Probe empty;
    EXPECT_EQ(empty.CopyDataOut(out.data(), 600), 0u);
}

struct RangeCase {
    uint32_t length;
    uint32_t begin, end;
    uint32_t wantBegin, wantEnd;
};

TEST(HexEditModel, RangeSettersClampEachEndToTheLastByte) {
    // Each end is clamped on its own to length - 1, and the order of begin and end is kept.
    // kNoIndex passes through but leaves the range incomplete, and with no data neither end is
    // kept.
    const RangeCase cases[] = {
        {512, 5, 1000, 5, 511},          {512, 1000, 5, 511, 5},  // order kept as passed
        {512, kNoIndex, 7, kNoIndex, 7}, {0, 5, 10, kNoIndex, kNoIndex}, {512, 0, 511, 0, 511},
    };
    for (const auto& rc : cases) {
        for (bool highlight : {false, true}) {
            Probe c;
            std::vector<uint8_t> src(rc.length, 0);
            c.SetDataCopy(rc.length ? src.data() : nullptr, rc.length, false);
            // Seeding with 1 makes the test fail unless the getter writes both ends, including
            // kNoIndex for an empty range.
            uint32_t b = 1, e = 1;
            if (highlight) {
                c.SetHighlightRange(rc.begin, rc.end, false, false);
                c.GetHighlightRange(b, e);
            } else {
                c.SetSelectionRange(rc.begin, rc.end, false, false);
                c.GetSelectionRange(b, e);
            }
            const bool complete = rc.wantBegin != kNoIndex && rc.wantEnd != kNoIndex;
            EXPECT_EQ(highlight ? c.HasHighlight() : c.HasSelection(), complete);
            if (complete) {
                EXPECT_EQ(b, rc.wantBegin) << rc.length << " " << rc.begin << " " << rc.end;
                EXPECT_EQ(e, rc.wantEnd);
            } else {
                EXPECT_EQ(b, kNoIndex);
                EXPECT_EQ(e, kNoIndex);
            }
        }
    }
}

TEST(HexEditModel, SettingTheStoredRangeAgainNeitherScrollsNorRepaints) {
    Fixture f;
    f.Load(Ramp(512));
    f.Layout();
    f.control.SetSelectionRange(300, 310, false, false);
    const int before = f.window.invalidations;
    // The same range is treated as no change, so asking to scroll and repaint does neither.
    f.control.SetSelectionRange(300, 310, true, true);
    EXPECT_EQ(f.control.m_nTopRow, 0u);
    EXPECT_EQ(f.window.invalidations, before);

    // Changing only the end to 311 counts as a change: the control scrolls toward byte 300 on row
    // 18 and invalidates exactly once.
    f.control.SetSelectionRange(300, 311, true, true);  // a change scrolls and repaints
    EXPECT_GT(f.control.m_nTopRow, 0u);
    EXPECT_EQ(f.window.invalidations, before + 1);
}

TEST(HexEditModel, LayoutOptionsRepaintOnlyWhenTheyChange) {
    Fixture f;
    f.Load(Ramp(64));
    f.Layout();
    const int before = f.window.invalidations;
    // Each setter compares against the stored value first, so setting what is already there
    // neither repaints nor marks the layout dirty.
    f.control.SetShowAddress(false, true);      // unchanged
    f.control.SetBytesPerRow(16, false, true);  // unchanged
    f.control.SetShowCharacters(false, true);   // unchanged
    EXPECT_EQ(f.window.invalidations, before);
    EXPECT_FALSE(f.control.m_bLayoutDirty);
    f.control.SetAddressDigits(8, true);  // stored without comparing
    EXPECT_EQ(f.window.invalidations, before + 1);
    // With repaint false nothing is invalidated; the new row width reaches m_layout only once the
    // posted messages are delivered.
    f.control.SetBytesPerRow(8, false, false);
    EXPECT_EQ(f.window.invalidations, before + 1);
    f.window.DeliverPosted();
    EXPECT_EQ(f.control.m_layout.bytesPerRow, 8);
}

TEST(HexEditModel, SelectionColourSettersTakeTheirArgumentsInDifferentOrders) {
    Probe c;
    // The active setter takes text then background, while the inactive one takes background then
    // text.
    c.SetActiveSelectionColors(RGB(1, 1, 1), RGB(2, 2, 2), false);
    c.SetInactiveSelectionColors(RGB(3, 3, 3), RGB(4, 4, 4), false);
    EXPECT_EQ(c.m_crActiveSelText, RGB(1, 1, 1));
    EXPECT_EQ(c.m_crActiveSelBack, RGB(2, 2, 2));
    EXPECT_EQ(c.m_crInactiveSelBack, RGB(3, 3, 3));
    EXPECT_EQ(c.m_crInactiveSelText, RGB(4, 4, 4));
}

TEST(HexEditModel, SetFontTakesOnlyFixedPitchFontsButAlwaysRelayouts) {
    Fixture f;
    f.Load(Ramp(64));
    f.Layout();
    LogFont proportional;
    proportional.faceName = "Sans";
    proportional.pixelHeight = 20;
    proportional.pitchAndFamily = platform::VARIABLE_PITCH;
    const Font sans(proportional);
    int before = f.window.invalidations;
    // A variable-pitch font is refused and the stock font kept, yet the layout is still marked
    // dirty and, with repaint true, invalidated once.
    f.control.OnSetFont(&sans, true);
    EXPECT_TRUE(f.control.m_font.IsStock());
    EXPECT_TRUE(f.control.m_bLayoutDirty);
    EXPECT_EQ(f.window.invalidations, before + 1);
    f.window.Paint();
    EXPECT_EQ(f.control.m_layout.glyphWidth, 8);

    f.control.OnSetFont(nullptr, false);
    EXPECT_TRUE(f.control.m_font.IsStock());

    LogFont fixed = proportional;
    fixed.faceName = "Mono";
    fixed.pitchAndFamily = platform::FIXED_PITCH;
    const Font mono(fixed);
    before = f.window.invalidations;
    // With repaint false, accepting the font causes no invalidation; the new 10 x 20 glyph cell
    // shows up only after the next paint lays out again.
    f.control.OnSetFont(&mono, false);
    EXPECT_EQ(f.window.invalidations, before);
    EXPECT_EQ(*f.control.OnGetFont(), mono);
    f.window.Paint();
    EXPECT_EQ(f.control.m_layout.glyphWidth, 10);
    EXPECT_EQ(f.control.m_layout.lineHeight, 20);
}

TEST(HexEditModel, NotifyParentSendsTheCodeOnlyWhenThereIsAParent) {
    Fixture f;
    f.control.NotifyParent(EN_CHANGE);
    ASSERT_EQ(f.window.notifications.size(), 1u);
    EXPECT_EQ(f.window.notifications[0], EN_CHANGE);
    // With no parent the send is skipped, so the count stays at one.
    f.window.hasParent = false;
    f.control.NotifyParent(EN_CHANGE);
    EXPECT_EQ(f.window.notifications.size(), 1u);
}

TEST(HexEditModel, AttachingTwiceOrToNothingFails) {
    Fixture f;
    Probe second;
    // The fake window already has the fixture's control as its handler, so a second control cannot
    // take it over, and the first one stays attached.
    EXPECT_FALSE(second.SubclassWindow(&f.window));
    EXPECT_FALSE(second.SubclassWindow(nullptr));
    EXPECT_EQ(f.window.Handler(), &f.control);
}

TEST(HexEditModel, DestroyingTheControlDestroysItsWindow) {
    FakeWindow window(kMultiLine, 200, 100);
    {
        Probe c;
        ASSERT_TRUE(c.SubclassWindow(&window));
    }
    // Destroying the control destroys the window it was attached to and clears the window's
    // handler.
    EXPECT_TRUE(window.destroyed);
    EXPECT_EQ(window.Handler(), nullptr);
}

TEST(HexEditModel, WindowGoneFirstLeavesTheControlDetached) {
    Probe c;
    {
        FakeWindow window(kMultiLine, 200, 100);
        ASSERT_TRUE(c.SubclassWindow(&window));
    }
    EXPECT_EQ(c.GetWindow(), nullptr);
    // When the window goes first, the control's pointer to it is cleared, so a setter that asks
    // for a repaint only stores the new value.
    c.SetShowAddress(true, true);  // no window: only stores
}

}  // namespace
}  // namespace hexedit::test
