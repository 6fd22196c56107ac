/*
 * Checks a clock value that counts hundredths of a second since midnight plus one, which leaves 0
 * to mean no time. One table is run through the conversions from and to QTime, and building from
 * parts and splitting back are held to the same scale.
 */
#include "platform/clockvalue.h"

#include <gtest/gtest.h>

using namespace kn;

TEST(ClockValue, ConversionsBothWays)
{
    struct Case {
        QTime time;
        int clock;
    };
    // 17:30:15.250 is 6120000 + 180000 + 1500 + 25 hundredths, plus one: 6301526.
    const Case cases[] = {
        {QTime(0, 0), 1},
        {QTime(0, 30), 180001},
        {QTime(0, 1), 6001},
        {QTime(17, 30, 15, 250), 17 * 360000 + 30 * 6000 + 1500 + 25 + 1},
        {QTime(23, 59, 59, 990), 8640000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clockFromTime(c.time), c.clock) << c.time.toString().toStdString();
        EXPECT_EQ(timeFromClock(c.clock), c.time);
    }
    EXPECT_EQ(kClockDay, 8640000);
    EXPECT_EQ(kClockHalfHour, 180000);
    EXPECT_EQ(kClockMinute, 6000);
    EXPECT_EQ(clockFromTime(QTime()), 0);
    EXPECT_FALSE(timeFromClock(0).isValid());
    // The last value of a day is kClockDay itself, 23:59:59.99, so one more is refused.
    EXPECT_FALSE(timeFromClock(kClockDay + 1).isValid());
}

TEST(ClockValue, Parts)
{
    EXPECT_EQ(clockFromParts(0, 0), 1);
    EXPECT_EQ(clockFromParts(17, 30, 15, 25), 17 * kClockHour + 30 * kClockMinute + 1500 + 25 + 1);
    EXPECT_EQ(clockFromParts(0, 90), clockFromParts(1, 30)); // minutes carry
    EXPECT_EQ(clockFromParts(24, 0), 0);                     // beyond the day
    EXPECT_EQ(clockFromParts(0, -1), 0);
    EXPECT_EQ((clockParts(clockFromParts(17, 30, 15, 25))), (ClockParts{17, 30, 15, 25}));
    EXPECT_EQ((clockParts(0)), (ClockParts{}));
    // A duration of 25 hours keeps its hours.
    EXPECT_EQ(clockParts(25 * kClockHour + 1).hours, 25);
}
