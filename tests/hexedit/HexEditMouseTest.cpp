// The control's mouse handling on a fake window: press, drag threshold, drag selection,
// auto-scroll counted in timer ticks, double-click, and loss of the capture.
#include <gtest/gtest.h>

#include "HexEditTestSupport.h"

namespace hexedit::test {
namespace {

using namespace platform;

using Sel = std::pair<uint32_t, uint32_t>;
constexpr Sel kNoSelection{kNoIndex, kNoIndex};

// 512 bytes, 5 whole rows on screen (paintRect 5..85 high), focused.
struct MouseFixture : Fixture {
    explicit MouseFixture(uint32_t style = kMultiLine) : Fixture(600, 5 * 16 + 10, style) {
        Load(Ramp(512));
        Layout();
        window.GiveFocus();
    }
    void Press(Point pt) { control.OnLButtonDown(MK_LBUTTON, pt); }
    void Drag(Point pt) { control.OnMouseMove(MK_LBUTTON, pt); }
    void Release(Point pt) { control.OnLButtonUp(0, pt); }
    // Ticks until the top row changes; 0 when it does not within limit ticks.
    int TicksToNextStep(int limit = 50) {
        const uint32_t top = control.m_nTopRow;
        for (int n = 1; n <= limit; ++n) {
            if (window.Tick(kAutoScrollTimerId) == 0) return 0;
            if (control.m_nTopRow != top) return n;
        }
        return 0;
    }
};

TEST(HexEditMouse, PressPlacesTheCaretArmsTheDragAndCaptures) {
    MouseFixture f;
    f.window.TakeFocus();
    f.control.SetSelectionRange(1, 2, false, false);
    f.Press(DigitPoint(20, false));
    EXPECT_TRUE(f.window.focus);
    EXPECT_TRUE(f.window.capture);
    EXPECT_EQ(f.control.m_nCaretOffset, 20u);
    EXPECT_FALSE(f.control.m_bCaretHighNibble);
    EXPECT_TRUE(f.window.caret.shown);
    EXPECT_EQ(f.control.Selection(), kNoSelection);
    EXPECT_EQ(f.control.m_nSelAnchor, 20u);
    EXPECT_EQ(f.control.m_nSelActive, kNoIndex);

    // Press and release without leaving the drag rectangle: caret only, anchor kept.
    f.Release(DigitPoint(20, false));
    EXPECT_FALSE(f.window.capture);
    EXPECT_EQ(f.control.Selection(), kNoSelection);
    EXPECT_EQ(f.control.m_nSelAnchor, 20u);
}

TEST(HexEditMouse, DragStartsOnlyOutsideTheThresholdRectangle) {
    // Half the metric to the left and above; the odd pixel of an odd metric goes right and down.
    const struct {
        int cx, cy;
        int dx, dy;
        bool drags;
    } cases[] = {
        {4, 4, 1, 1, false}, {4, 4, 2, 0, true},   {4, 4, -2, -2, false},  {4, 4, -3, 0, true},
        {5, 5, 2, 2, false}, {5, 5, 3, 0, true},   {5, 5, 0, 3, true},     {5, 5, -2, 0, false},
        {0, 0, 0, 0, true},  {10, 10, 5, 0, true}, {10, 10, 4, -5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << " " << c.dx << "," << c.dy);
        MouseFixture f;
        f.window.dragCx = c.cx;
        f.window.dragCy = c.cy;
        const Point press = DigitPoint(20);
        f.Press(press);
        f.Drag(Point{press.x + c.dx, press.y + c.dy});
        EXPECT_EQ(f.control.HasSelection(), c.drags);
        if (c.drags) {
            EXPECT_EQ(f.control.Selection(), Sel(20, 20));
        }
    }
}

TEST(HexEditMouse, DragSelectsWholeBytesFromTheAnchorEitherWay) {
    MouseFixture f;
    f.Press(DigitPoint(20, false));
    f.Drag(DigitPoint(37, true));
    EXPECT_EQ(f.control.Selection(), Sel(20, 37));
    EXPECT_EQ(f.control.m_nCaretOffset, 37u);
    EXPECT_EQ(f.control.m_nSelActive, 37u);
    // Back across the anchor: the ends swap and the anchor byte stays selected.
    f.Drag(DigitPoint(3, false));
    EXPECT_EQ(f.control.Selection(), Sel(3, 20));
    EXPECT_EQ(f.control.m_nCaretOffset, 3u);
    const int paintsBefore = f.window.invalidations;
    f.Release(DigitPoint(3, false));
    EXPECT_GT(f.window.invalidations, paintsBefore);
    EXPECT_EQ(f.control.Selection(), Sel(3, 20));
    EXPECT_EQ(f.control.m_nSelAnchor, 20u);

    // Moves without the left button, or after the data was replaced, are ignored.
    f.control.OnMouseMove(0, DigitPoint(50));
    EXPECT_EQ(f.control.Selection(), Sel(3, 20));
    f.Press(DigitPoint(10));
    f.control.SetDataPointer(f.data.data(), 512, false);
    f.Drag(DigitPoint(50));
    EXPECT_EQ(f.control.Selection(), kNoSelection);
}

TEST(HexEditMouse, PointsOffTheBytesMapToTheNearestByte) {
    MouseFixture f;
    f.Load(Ramp(60));  // four rows; the last holds bytes 48 to 59
    f.Layout();
    f.control.SetShowAddress(true, false);
    f.control.SetShowCharacters(true, false);
    f.Layout();
    const LayoutMetrics& m = f.control.m_layout;
    const struct {
        Point pt;
        uint32_t index;
        bool high;
    } cases[] = {
        {{m.paintRect.left + 2, 5 + 16 + 8}, 16, true},                     // address column
        {{m.paintRect.left + m.textLeft + 20, 5 + 16 + 8}, 31, false},      // character column
        {{m.paintRect.left + m.textLeft + 20, 5 + 3 * 16 + 8}, 59, false},  // right of last byte
        {{40, 5 + 4 * 16 + 8}, 59, false},                                  // below the last row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y);
        f.Press(c.pt);
        EXPECT_EQ(f.control.m_nCaretOffset, c.index);
        EXPECT_EQ(f.control.m_bCaretHighNibble, c.high);
        f.Release(c.pt);
    }
}

TEST(HexEditMouse, AutoScrollDelayGrowsShorterWithTheDistanceBeyondTheEdge) {
    // paintRect runs from y = 5 to y = 85. distance = top + 1 - y above, y - bottom + 1 below.
    const struct {
        int distance;
        int delay;
    } cases[] = {{2, 7},  {4, 7},  {5, 6},  {9, 6},  {10, 5}, {14, 5}, {15, 4},
                 {19, 4}, {20, 3}, {24, 3}, {25, 2}, {29, 2}, {30, 1}, {400, 1}};
    for (const int direction : {-1, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "direction " << direction << " distance " << c.distance);
            MouseFixture f;
            f.control.SetTopRow(10, false);
            f.Press(DigitPoint(10 * 16 + 40, true, 10));
            const int y = direction < 0 ? 5 + 1 - c.distance : 85 - 1 + c.distance;
            f.Drag(Point{100, y});
            ASSERT_TRUE(f.control.m_bAutoScrollActive);
            EXPECT_EQ(f.window.timers.at(kAutoScrollTimerId), kAutoScrollPeriodMs);
            EXPECT_EQ(f.control.m_nAutoScrollDelay, c.delay);
            // One step every delay + 1 ticks, the first one too.
            EXPECT_EQ(f.TicksToNextStep(), c.delay + 1);
            EXPECT_EQ(f.control.m_nTopRow, static_cast<uint32_t>(10 + direction));
            EXPECT_EQ(f.TicksToNextStep(), c.delay + 1);
            EXPECT_EQ(f.control.m_nTopRow, static_cast<uint32_t>(10 + 2 * direction));
        }
    }
}

TEST(HexEditMouse, OnTheBottomEdgeOrBesideTheRectangleNoScrollStarts) {
    MouseFixture f;
    f.Press(DigitPoint(20));
    f.Drag(Point{100, 85});  // the bottom edge counts as outside, but has no direction
    f.Drag(Point{2, 40});    // left of the rectangle
    f.Drag(Point{598, 40});  // right of it
    EXPECT_FALSE(f.control.m_bAutoScrollActive);
    EXPECT_EQ(f.window.timerStarts, 0);
}

TEST(HexEditMouse, CaretFollowsTheEdgeRowsWhileTheSelectionGrowsFromTheAnchor) {
    {
        MouseFixture f;
        f.control.SetTopRow(10, false);
        const uint32_t anchor = 12 * 16 + 5;
        f.Press(DigitPoint(anchor, true, 10));
        f.Drag(Point{DigitPoint(3).x, 0});
        for (int step = 1; step <= 3; ++step) {
            ASSERT_GT(f.TicksToNextStep(), 0);
            const uint32_t top = 10 - step;
            EXPECT_EQ(f.control.m_nTopRow, top);
            // Above the rectangle the caret is on the first row on screen.
            EXPECT_EQ(f.control.m_nCaretOffset, top * 16 + 3);
            EXPECT_EQ(f.control.Selection(), Sel(top * 16 + 3, anchor));
        }
    }
    {
        MouseFixture f;
        f.control.SetTopRow(10, false);
        const uint32_t anchor = 12 * 16 + 5;
        f.Press(DigitPoint(anchor, true, 10));
        f.Drag(Point{DigitPoint(7).x, 120});
        for (int step = 1; step <= 3; ++step) {
            ASSERT_GT(f.TicksToNextStep(), 0);
            const uint32_t top = 10 + step;
            // Below it the caret is on the row just after the last one on screen.
            EXPECT_EQ(f.control.m_nCaretOffset, (top + 5) * 16 + 7);
            EXPECT_EQ(f.control.Selection(), Sel(anchor, (top + 5) * 16 + 7));
        }
    }
}

TEST(HexEditMouse, AutoScrollStopsAtTheEndsButKeepsRunning) {
    MouseFixture f;
    f.control.SetTopRow(1, false);
    f.Press(DigitPoint(20, true, 1));
    f.Drag(Point{100, -100});  // fastest: a step every 2 ticks
    f.window.Tick(kAutoScrollTimerId, 20);
    EXPECT_EQ(f.control.m_nTopRow, 0u);
    EXPECT_EQ(f.control.m_nCaretOffset, 4u);  // first row on screen, column 4 under x = 100
    EXPECT_EQ(f.control.Selection(), Sel(4, 20));
    EXPECT_TRUE(f.control.m_bAutoScrollActive);
}

TEST(HexEditMouse, SidewaysKeepsScrollingBackInsideStops) {
    MouseFixture f;
    f.control.SetTopRow(10, false);
    f.Press(DigitPoint(12 * 16, true, 10));
    f.Drag(Point{100, -40});  // above, fastest
    ASSERT_EQ(f.TicksToNextStep(), 2);
    f.Drag(Point{1, 40});  // out to the left: same direction and speed
    EXPECT_TRUE(f.control.m_bAutoScrollActive);
    EXPECT_EQ(f.TicksToNextStep(), 2);
    EXPECT_EQ(f.control.m_nTopRow, 8u);
    f.Drag(Point{100, 40});  // back inside
    EXPECT_FALSE(f.control.m_bAutoScrollActive);
    EXPECT_EQ(f.window.timers.count(kAutoScrollTimerId), 0u);
    EXPECT_EQ(f.window.Tick(kAutoScrollTimerId), 0);
}

TEST(HexEditMouse, ASpeedChangeWaitsForTheRunningCountdown) {
    MouseFixture f;
    f.control.SetTopRow(10, false);
    f.Press(DigitPoint(12 * 16, true, 10));
    f.Drag(Point{100, 4});  // distance 2: delay 7
    f.window.Tick(kAutoScrollTimerId, 3);
    f.Drag(Point{100, -100});  // now delay 1, but the countdown of 7 runs out first
    EXPECT_EQ(f.window.timerStarts, 1);
    EXPECT_EQ(f.TicksToNextStep(), 5);
    EXPECT_EQ(f.TicksToNextStep(), 2);
}

TEST(HexEditMouse, ReleaseAndCaptureLossStopTheAutoScroll) {
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "release" : "capture lost");
        MouseFixture f;
        f.control.SetTopRow(10, false);
        f.Press(DigitPoint(12 * 16, true, 10));
        f.Drag(Point{100, -40});
        ASSERT_TRUE(f.control.m_bAutoScrollActive);
        if (release)
            f.Release(Point{100, -40});
        else
            f.window.LoseCapture();
        EXPECT_FALSE(f.control.m_bAutoScrollActive);
        EXPECT_EQ(f.window.timers.count(kAutoScrollTimerId), 0u);
        EXPECT_FALSE(f.window.capture);
        EXPECT_TRUE(f.control.HasSelection());
    }
}

TEST(HexEditMouse, AutoScrollAfterADoubleClickHoldsTheMouseAndEndsWithIt) {
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "release" : "capture lost");
        MouseFixture f;
        f.control.SetTopRow(10, false);
        // The second press of a double click is held and dragged above the control.
        const Point pt = DigitPoint(12 * 16, true, 10);
        f.Press(pt);
        f.Release(pt);
        f.control.OnLButtonDblClk(MK_LBUTTON, pt);
        f.Drag(Point{100, -40});
        ASSERT_TRUE(f.control.m_bAutoScrollActive);
        EXPECT_TRUE(f.window.capture);
        if (release)
            f.Release(Point{100, -40});
        else
            f.window.LoseCapture();
        EXPECT_FALSE(f.control.m_bAutoScrollActive);
        EXPECT_EQ(f.window.timers.count(kAutoScrollTimerId), 0u);
        EXPECT_FALSE(f.window.capture);
    }
}

TEST(HexEditMouse, DraggingBackIntoTheThresholdRectangleFollowsThePointer) {
    MouseFixture f;
    const Point press = DigitPoint(20, true);
    f.Press(press);
    f.Drag(DigitPoint(37, true));
    ASSERT_EQ(f.control.Selection(), Sel(20, 37));
    // Once passed, the threshold no longer filters: back at the press point the caret returns
    // and the selection shrinks to the anchor byte, still selected.
    f.Drag(press);
    EXPECT_EQ(f.control.m_nCaretOffset, 20u);
    EXPECT_TRUE(f.control.m_bCaretHighNibble);
    EXPECT_EQ(f.control.Selection(), Sel(20, 20));
    f.Drag(DigitPoint(22, true));
    EXPECT_EQ(f.control.Selection(), Sel(20, 22));
}

// Ways the drag loses its ground while the auto-scroll runs.
enum class DragEnd { DataRemoved, Unsubclassed, WindowDestroyed };

TEST(HexEditMouse, AutoScrollStopsWhenItsDataOrWindowGoes) {
    for (const DragEnd end :
         {DragEnd::DataRemoved, DragEnd::Unsubclassed, DragEnd::WindowDestroyed}) {
        SCOPED_TRACE(static_cast<int>(end));
        MouseFixture f;
        f.control.SetTopRow(10, false);
        f.Press(DigitPoint(12 * 16, true, 10));
        f.Drag(Point{100, -40});
        ASSERT_EQ(f.window.timers.count(kAutoScrollTimerId), 1u);

        if (end == DragEnd::DataRemoved) {
            f.control.SetDataPointer(nullptr, 0, false);
            f.window.Tick(kAutoScrollTimerId);
            EXPECT_FALSE(f.control.m_bAutoScrollActive);
            EXPECT_EQ(f.window.timers.count(kAutoScrollTimerId), 0u);
            continue;
        }
        if (end == DragEnd::Unsubclassed) {
            f.control.UnsubclassWindow();
            // The old window neither ticks on nor keeps the mouse.
            EXPECT_EQ(f.window.timers.count(kAutoScrollTimerId), 0u);
            EXPECT_FALSE(f.window.capture);
        } else {
            f.window.DestroyWindow();
        }
        EXPECT_FALSE(f.control.m_bAutoScrollActive);

        // On a new window a drag scrolls again.
        FakeWindow other(kMultiLine, 600, 5 * 16 + 10);
        ASSERT_TRUE(f.control.SubclassWindow(&other));
        other.Resize(600, 5 * 16 + 10);
        other.GiveFocus();
        f.Press(DigitPoint(3 * 16));
        f.Drag(Point{100, 200});
        EXPECT_EQ(other.timers.count(kAutoScrollTimerId), 1u);
        EXPECT_GT(other.Tick(kAutoScrollTimerId, 20), 0);
        EXPECT_GT(f.control.m_nTopRow, 0u);
        f.control.UnsubclassWindow();
    }
}

TEST(HexEditMouse, SingleLineNeverStartsTheTimer) {
    MouseFixture f(0);
    f.Press(DigitPoint(3));
    f.Drag(Point{40, -50});
    f.Drag(Point{40, 300});
    EXPECT_EQ(f.window.timerStarts, 0);
    EXPECT_FALSE(f.control.m_bAutoScrollActive);
    EXPECT_TRUE(f.control.HasSelection());
}

TEST(HexEditMouse, DoubleClickSelectsTheHighlightAroundItOrOneByte) {
    const struct {
        uint32_t hlBegin, hlEnd;
        uint32_t index;
        Sel selection;
    } cases[] = {
        {40, 60, 50, {40, 60}}, {40, 60, 40, {40, 60}}, {40, 60, 60, {40, 60}},
        {40, 60, 61, {61, 61}}, {40, 60, 39, {39, 39}}, {kNoIndex, kNoIndex, 5, {5, 5}},
        {60, 40, 50, {50, 50}},  // ends stored in reverse contain nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        MouseFixture f;
        f.control.SetHighlightRange(c.hlBegin, c.hlEnd, false, false);
        f.window.TakeFocus();
        // A double click arrives as press, release, double-click, release.
        const Point pt = DigitPoint(c.index, false);
        f.Press(pt);
        f.Release(pt);
        f.control.OnLButtonDblClk(MK_LBUTTON, pt);
        f.Release(pt);
        EXPECT_TRUE(f.window.focus);
        EXPECT_EQ(f.control.Selection(), c.selection);
        EXPECT_EQ(f.control.m_nCaretOffset, c.index);
        EXPECT_EQ(f.control.m_nSelAnchor, c.index);  // set by the first press, not changed
    }
}

TEST(HexEditMouse, WithoutDataOnlyTheFocusMoves) {
    Fixture f;
    f.Layout();
    f.control.OnLButtonDown(MK_LBUTTON, Point{50, 20});
    EXPECT_TRUE(f.window.focus);
    EXPECT_FALSE(f.window.capture);
    f.control.OnMouseMove(MK_LBUTTON, Point{50, -50});
    f.control.OnLButtonDblClk(MK_LBUTTON, Point{50, 20});
    EXPECT_EQ(f.control.m_nSelAnchor, kNoIndex);
    EXPECT_FALSE(f.control.HasSelection());
    EXPECT_EQ(f.window.timerStarts, 0);
}

}  // namespace
}  // namespace hexedit::test
