/*
 * Tests QtProgressBar, which keeps its own range, step and position and mirrors them onto a
 * QProgressBar when it has one. Positions are clamped to the range. StepIt returns the old
 * position and wraps to the lower end once a step would pass the upper end, with no integer
 * overflow. The wrapper keeps working without a widget and after its widget is deleted.
 */
#include "platform/QtProgressBar.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <climits>
#include <memory>

using namespace platform;

TEST(QtProgressBar, RangeStepAndPositionReachTheBar) {
    QProgressBar widget;
    QtProgressBar bar(&widget);
    bar.SetRange32(0, 31);
    EXPECT_EQ(bar.SetStep(1), 10);  // a new control steps by 10
    EXPECT_EQ(bar.SetPos(5), 0);
    EXPECT_EQ(widget.minimum(), 0);
    EXPECT_EQ(widget.maximum(), 31);
    EXPECT_EQ(widget.value(), 5);
    // StepIt returns the position before the step, here 5, and the widget then shows 5 + 1 = 6.
    EXPECT_EQ(bar.StepIt(), 5);
    EXPECT_EQ(widget.value(), 6);
    // Positions outside the range are held at its ends.
    bar.SetPos(99);
    EXPECT_EQ(widget.value(), 31);
    bar.SetPos(-4);
    EXPECT_EQ(widget.value(), 0);
}

TEST(QtProgressBar, StepItWrapsToTheLowerEnd) {
    struct Case {
        int32_t lower, upper, step, pos, after;
    };
    // In each case StepIt returns pos and Pos() then reads after. For example, 10..20 with step 4
    // at 18 gives 18 + 4 = 22, which passes 20 and wraps to 10. A negative step at 0 stays at 0.
    const Case cases[] = {
        {0, 30, 1, 29, 30},
        {0, 30, 1, 30, 0},
        {10, 20, 4, 18, 10},
        {0, 30, -1, 0, 0},
        {0, INT32_MAX, INT32_MAX, INT32_MAX, 0},          // no overflow
        {INT32_MIN, 0, INT32_MIN, INT32_MIN, INT32_MIN},  // nor underflow
    };
    for (const Case& c : cases) {
        QtProgressBar bar;
        bar.SetRange32(c.lower, c.upper);
        bar.SetStep(c.step);
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.StepIt(), c.pos);
        EXPECT_EQ(bar.Pos(), c.after) << c.lower << ".." << c.upper << " step " << c.step;
    }
}

TEST(QtProgressBar, OddRangesAndAVanishedBarAreSafe) {
    auto widget = std::make_unique<QProgressBar>();
    QtProgressBar bar(widget.get());
    bar.SetRange32(20, 10);  // inverted: shown empty, kept as given
    bar.SetPos(15);
    EXPECT_EQ(bar.Lower(), 20);
    EXPECT_EQ(bar.Upper(), 10);
    // The inverted range reaches the widget as an empty bar showing value 0, while Lower and Upper
    // keep 20 and 10.
    EXPECT_EQ(widget->value(), 0);
    bar.SetRange32(0, 0);  // not a busy indicator
    // Equal bounds would turn a QProgressBar into a busy indicator, so a 0..0 range must not reach
    // the widget as given.
    EXPECT_NE(widget->minimum(), widget->maximum());
    widget.reset();
    bar.SetRange32(0, 30);
    bar.SetPos(3);
    bar.StepIt();
    // With the widget gone the wrapper still keeps its own state: 3 plus the default step of 10
    // gives 13.
    EXPECT_EQ(bar.Pos(), 13);
}
