/*
 * Checks dates held as day numbers, where 4 is 1 January 1801 and 0 stands for no date. The tests
 * go from QDate to numbers and back, split numbers into year, month and day, and build them from
 * parts that may lie outside their month or year. Both ends of the range, 1801 and 9999, are tried
 * from inside and outside.
 */
#include "platform/daynumber.h"

#include <gtest/gtest.h>

using namespace kn;

TEST(DayNumber, AnchorsAndRoundTrip)
{
    EXPECT_EQ(dayNumberFromDate(QDate(1801, 1, 1)), 4);
    EXPECT_EQ(dateFromDayNumber(4), QDate(1801, 1, 1));
    EXPECT_EQ(weekday(dayNumberFromDate(QDate(1801, 1, 1))), 4); // a Thursday
    // 14 December 2026 is a Monday.
    const int d = dayNumberFromDate(QDate(2026, 12, 14));
    EXPECT_EQ(weekday(d), 1);
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves the other
    // days alone.
    EXPECT_EQ(weekday(d), QDate(2026, 12, 14).dayOfWeek() % 7);
    EXPECT_EQ(dateFromDayNumber(d), QDate(2026, 12, 14));
    EXPECT_EQ((datePartsFromDayNumber(d)), (DateParts{2026, 12, 14}));
    EXPECT_EQ(yearOf(d), 2026);
    EXPECT_EQ(monthOf(d), 12);
    EXPECT_EQ(dayOf(d), 14);
    // 997 is 3 more than a multiple of 7, so the samples pass through all weekdays as well as many
    // months and years.
    for (int n = 4; n < 200000; n += 997)
        EXPECT_EQ(dayNumberFromDate(dateFromDayNumber(n)), n);
}

TEST(DayNumber, OutOfRangeAndDrawerValues)
{
    EXPECT_EQ(dayNumberFromDate(QDate()), 0);
    EXPECT_EQ(dayNumberFromDate(QDate(1800, 12, 31)), 0);
    EXPECT_FALSE(dateFromDayNumber(3).isValid());
    EXPECT_FALSE(dateFromDayNumber(lastDayNumber() + 1).isValid());
    EXPECT_EQ(dateFromDayNumber(lastDayNumber()), QDate(9999, 12, 31));
    EXPECT_EQ((datePartsFromDayNumber(0)), (DateParts{}));
    EXPECT_FALSE(isRealDate(1));
    EXPECT_FALSE(isRealDate(10));
    // Numbers up to 10 convert to dates but do not count as real ones; 11 is the first that does.
    EXPECT_TRUE(isRealDate(11));
    // A plain C++ remainder would give -1 here; the weekday has to stay within 0 to 6 for negative
    // numbers too.
    EXPECT_EQ(weekday(-1), 6);
}

TEST(DayNumber, LeapYears)
{
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_TRUE(isLeapYear(2024));
    EXPECT_FALSE(isLeapYear(2023));
    EXPECT_EQ(daysInMonth(2, 1900), 28);
    EXPECT_EQ(daysInMonth(2, 2000), 29);
    EXPECT_EQ(daysInMonth(2, 2024), 29);
    EXPECT_EQ(daysInMonth(13, 2024), 0);
    // 1 March follows 28 February in 1900 but 29 February in 2000.
    EXPECT_EQ(dateFromParts(3, 1, 1900) - dateFromParts(2, 28, 1900), 1);
    EXPECT_EQ(dateFromParts(3, 1, 2000) - dateFromParts(2, 28, 2000), 2);
}

TEST(DayNumber, DateFromPartsRollsOverBothWays)
{
    struct Case {
        int month, day, year;
        QDate expected;
    };
    // Month 0 is December of the year before, so -11 is January of that year and -12 the December
    // before it. Days then count on from the month found: 30 February 2010 is two days past the
    // 28th, 2 March.
    const Case cases[] = {
        {1, 1, 1801, QDate(1801, 1, 1)},
        {13, 1, 2009, QDate(2010, 1, 1)},
        {25, 1, 2009, QDate(2011, 1, 1)},
        {0, 15, 2010, QDate(2009, 12, 15)},
        {-11, 1, 2010, QDate(2009, 1, 1)},
        {-12, 1, 2010, QDate(2008, 12, 1)},
        {2, 30, 2010, QDate(2010, 3, 2)},
        {2, 30, 2024, QDate(2024, 3, 1)},
        {3, 0, 2010, QDate(2010, 2, 28)},
        {3, 0, 2024, QDate(2024, 2, 29)},
        {1, 0, 2010, QDate(2009, 12, 31)},
        {1, -1, 2010, QDate(2009, 12, 30)},
        {12, 32, 2010, QDate(2011, 1, 1)},
        {1, 366, 2010, QDate(2011, 1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateFromDayNumber(dateFromParts(c.month, c.day, c.year)), c.expected)
            << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(dateFromParts(1, 1, 1800), 0);
    EXPECT_EQ(dateFromParts(12, 31, 1800), 0);
    EXPECT_EQ(dateFromParts(1, 1, 10000), 0);
    // The range is judged after the roll-over: the parts look near enough, but the day they reach
    // is 1 January 10000.
    EXPECT_EQ(dateFromParts(12, 32, 9999), 0);
}
