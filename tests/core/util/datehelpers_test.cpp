/*
 * Checks day numbers in both directions and the names made from them. myDate turns month, day and
 * year into a number, and dateFromDayNumber turns it back for comparison. The fixed year 2026
 * passed to myDate keeps the two-digit years independent of the clock.
 */
#include "core/util/datehelpers.h"
#include "support/testsupport.h"

#include "platform/daynumber.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kn;

TEST(MyDate, CarriesMonthsDaysAndYears)
{
    struct Case {
        int month, day, year;
        QDate expected;
    };
    // Month 0 is December of the year before, so -12 in 2010 reaches December 2008. Day 0 is the
    // last day of the month before. With 2026 as the centre, 45 means 2045, but 46 already falls
    // back to 1946.
    const Case cases[] = {
        {13, 1, 2009, QDate(2010, 1, 1)},
        {0, 15, 2010, QDate(2009, 12, 15)},
        {-11, 1, 2010, QDate(2009, 1, 1)},
        {-12, 1, 2010, QDate(2008, 12, 1)},
        {2, 30, 2010, QDate(2010, 3, 2)},
        {3, 0, 2010, QDate(2010, 2, 28)},
        {3, 0, 2024, QDate(2024, 2, 29)},
        {3, 0, 1900, QDate(1900, 2, 28)},
        {3, 0, 2000, QDate(2000, 2, 29)},
        {1, 1, 110, QDate(2010, 1, 1)},
        {1, 1, -10, QDate(1990, 1, 1)},
        {25, 1, 2009, QDate(2011, 1, 1)},
        {12, 32, 2010, QDate(2011, 1, 1)},
        {1, -1, 2010, QDate(2009, 12, 30)},
        {1, 1, 10, QDate(2010, 1, 1)},     // two digits, window around 2026
        {1, 1, 45, QDate(2045, 1, 1)},
        {1, 1, 46, QDate(1946, 1, 1)},
        {1, 1, 1801, QDate(1801, 1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateFromDayNumber(myDate(c.month, c.day, c.year, 2026)), c.expected)
            << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(myDate(0, 0, 0, 2026), 0);
    // Number 4 is 1 January 1801; 31 December 1800 would count as 3 but gives 0, the same as no
    // date.
    EXPECT_EQ(myDate(1, 1, 1801, 2026), 4);
    EXPECT_EQ(myDate(12, 31, 1800, 2026), 0);   // before the first day
}

TEST(DateNames, MonthYearAndWeekdays)
{
    EXPECT_EQ(monthYearText(myDate(1, 15, 2010, 2026)), u"January 2010");
    EXPECT_EQ(monthYearText(myDate(12, 31, 9999, 2026)), u"December 9999");
    EXPECT_EQ(monthYearText(0), u"");

    struct Case {
        const char* text;
        const char* name;
        const char* abbrev;
    };
    // The remainder by 7 picks the day, with 0 as Sunday. Negative numbers wrap upwards: -1
    // becomes 6, Saturday, and -6 becomes 1, Monday. Text that is no number counts as 0.
    const Case cases[] = {
        {"0", "Sunday", "Su"},
        {"4", "Thursday", "Th"},     // 1 January 1801
        {"7", "Sunday", "Su"},
        {"70000", "Sunday", "Su"},
        {"6", "Saturday", "Sa"},
        {"-1", "Saturday", "Sa"},
        {"-6", "Monday", "Mo"},
        {" 5 ", "Friday", "Fr"},
        {"4.9", "Thursday", "Th"},   // cut to the whole day
        {"abc", "Sunday", "Su"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dayName(QString::fromLatin1(c.text)), QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(dayAbbrev(QString::fromLatin1(c.text)), QString::fromLatin1(c.abbrev)) << c.text;
    }
    const int monday = myDate(12, 14, 2026, 2026);
    EXPECT_EQ(dayName(monday), u"Monday");
    EXPECT_EQ(dayAbbrev(monday), u"Mo");
    EXPECT_EQ(kMonthNames[8], u"September");
}
