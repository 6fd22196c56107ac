// The time-range picker's rules: presses and drags on the bar, typed times,
// the shift buttons and the help line.
#include "dates/timerange.h"

#include "platform/clockvalue.h"

#include <gtest/gtest.h>

namespace {

using namespace kn;

int hm(int h, int m) { return clockFromParts(h, m); }
// The bar unit of a time (4 minutes a unit).
double at(int h, int m) { return (h * 60 + m) / 4.0; }

TEST(TimeRange, PressAndReleaseMakesAFiveMinuteRange)
{
    TimeRange r;
    // 9:32 is unit 143 and lies between two steps; the begin goes to 9:30 and the end one step
    // later.
    r.mouseDown(at(9, 32), true);
    r.mouseUp(at(9, 32), true);
    EXPECT_EQ(r.begin(), hm(9, 30));
    EXPECT_EQ(r.end(), hm(9, 35));
    // A length is kept like a clock value, one above the real span, so 0 is left to mean no range.
    EXPECT_EQ(r.duration(), 5 * kClockMinute + 1);
}

TEST(TimeRange, DragLeftFromAPressMakesTheBeginAndSwapsWhenEndsCross)
{
    TimeRange r;
    r.mouseDown(at(14, 0), true);
    // The pressed point at 14:00 stays fixed and becomes the end, since the mouse went left of it.
    r.mouseMove(at(12, 0), true);
    EXPECT_EQ(r.begin(), hm(12, 0));
    EXPECT_EQ(r.end(), hm(14, 0));
    EXPECT_EQ(r.dragState(), 2);
    EXPECT_EQ(r.helpText(), QStringLiteral("Drag the begin time where it should be."));
    r.mouseMove(at(15, 0), true);   // the begin dragged past the end
    // The old end at 14:00 becomes the begin, and the drag carries on with the end, so the state
    // goes from 2 to 3 and begin never passes end.
    EXPECT_EQ(r.begin(), hm(14, 0));
    EXPECT_EQ(r.end(), hm(15, 0));
    EXPECT_EQ(r.dragState(), 3);
    r.mouseMove(at(15, 0), false);  // leaving the band ends the drag
    EXPECT_EQ(r.dragState(), 0);
    r.mouseUp(at(15, 0), false);
    EXPECT_EQ(r.end(), hm(15, 0));
}

TEST(TimeRange, HoverGrabsAnEndOrMovesTheWholeRange)
{
    TimeRange r(hm(10, 0), hm(12, 0));
    // 10:04 is one unit from the begin, near enough to grab it; 11:00 is far from both ends and
    // takes hold of the whole range.
    r.mouseMove(at(10, 4), true);
    EXPECT_EQ(r.hoverState(), 2);
    r.mouseMove(at(11, 0), true);
    EXPECT_EQ(r.hoverState(), 4);
    r.mouseDown(at(11, 0), true);
    // Grabbed at 11:00 and moved to 12:00, both ends shift by one hour and the two-hour length is
    // kept.
    r.mouseMove(at(12, 0), true);
    r.mouseUp(at(12, 0), true);
    EXPECT_EQ(r.begin(), hm(11, 0));
    EXPECT_EQ(r.end(), hm(13, 0));
}

TEST(TimeRange, TypedTimesGoToFiveMinuteSteps)
{
    TimeRange r(hm(9, 0), hm(11, 0));
    r.typedBegin(hm(10, 2));
    EXPECT_EQ(r.begin(), hm(10, 0));
    // The two ends keep at least one step between them: a begin of 10:58 lands on 10:55 before the
    // 11:00 end, and an end of 10:56 then lands back on 11:00.
    r.typedBegin(hm(10, 58));
    EXPECT_EQ(r.begin(), hm(10, 55));
    r.typedEnd(hm(10, 56));
    EXPECT_EQ(r.end(), hm(11, 0));
    // Late times stay on the day: 23:58 and 23:59 are 23:59, never 24:00.
    TimeRange late;
    late.typedBegin(hm(23, 59));
    EXPECT_EQ(late.begin(), hm(23, 59));
    late.typedEnd(hm(23, 58));
    EXPECT_EQ(late.end(), hm(23, 59));
    EXPECT_EQ(late.begin(), hm(23, 54));   // five minutes before the end
    TimeRange early;
    // There is no room before midnight here, so the end gives way and moves to 0:05.
    early.typedEnd(hm(0, 0));
    early.typedBegin(hm(0, 1));
    EXPECT_EQ(early.begin(), hm(0, 0));
    EXPECT_EQ(early.end(), hm(0, 5));
}

TEST(TimeRange, ShiftsStopAtMidnight)
{
    TimeRange r(hm(0, 5), hm(1, 0));
    EXPECT_TRUE(r.shiftMinus());
    EXPECT_EQ(r.begin(), hm(0, 0));
    // A refused shift returns false and leaves the range as it was, here with the begin already at
    // 0:00.
    EXPECT_FALSE(r.shiftMinus());
    TimeRange late(hm(23, 0), hm(23, 50));
    EXPECT_TRUE(late.shiftPlus());
    EXPECT_EQ(late.end(), hm(23, 55));
    // The end decides: one more step would put it at 24:00, though the begin still has room.
    EXPECT_FALSE(late.shiftPlus());
    // No end: the begin alone decides, and the end stays unset.
    TimeRange open(hm(23, 59), 0);
    EXPECT_FALSE(open.shiftPlus());
    EXPECT_EQ(open.begin(), hm(23, 59));
    EXPECT_EQ(open.end(), 0);
    TimeRange morning(hm(9, 0), 0);
    EXPECT_TRUE(morning.shiftPlus());
    EXPECT_EQ(morning.begin(), hm(9, 5));
    EXPECT_EQ(morning.end(), 0);
    EXPECT_TRUE(morning.shiftMinus());
    EXPECT_EQ(morning.begin(), hm(9, 0));
    EXPECT_EQ(morning.end(), 0);
}

TEST(TimeRange, SmallRangeAndClearedRangeHelpLines)
{
    // Three minutes is less than one step, so no box is drawn and the help line says why.
    TimeRange small(hm(9, 0), hm(9, 3));
    EXPECT_FALSE(small.box().shown);
    EXPECT_EQ(small.helpText(), QStringLiteral("Appointments smaller than 5 minutes do not display."));
    TimeRange r(hm(9, 0), hm(10, 0));
    r.clear();
    r.mouseMove(at(12, 0), true);
    // After clear there is no end to grab, so hovering only waits for a new press.
    EXPECT_EQ(r.hoverState(), 1);
    EXPECT_EQ(r.helpText(), QStringLiteral("Mouse click the begin time, then drag mouse to the end time."));
    EXPECT_EQ(r.duration(), 0);
}

TEST(TimeRange, BusyIgnoresTheMouse)
{
    TimeRange r;
    r.setBusy(true);
    r.mouseDown(at(9, 0), true);
    // The press is dropped while busy, and the begin stays 0, meaning not set.
    EXPECT_EQ(r.begin(), 0);
}

} // namespace
