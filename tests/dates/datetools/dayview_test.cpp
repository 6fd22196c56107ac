// The day view's half-hour marks and the selected entry's time text.
#include "dates/dayview.h"

#include "platform/clockvalue.h"

#include <gtest/gtest.h>

namespace {

using namespace kn;

int hms(int h, int m, int s = 0) { return clockFromParts(h, m, s); }

// Gives the marked half hours counted from 1, while the array counts from 0. For example, 9:00 is
// 18 half hours after midnight, so it is index 18 and appears as 19.
std::vector<int> marked(int32_t time, int32_t until)
{
    std::vector<int> out;
    const auto marks = dayViewSlots(time, until);
    for (int n = 0; n < kDaySlots; ++n)
        if (marks[size_t(n)])
            out.push_back(n + 1);
    return out;
}

std::vector<int> range(int a, int b)
{
    std::vector<int> out;
    for (int n = a; n <= b; ++n)
        out.push_back(n);
    return out;
}

TEST(DayViewSlots, TableOfEntries)
{
    struct Case {
        const char* what;
        int32_t time, until;
        std::vector<int> expected;
    };
    // The end time is exclusive: 9:30 to 11:00 gives 20, 21 and 22, and slot 23, which starts at
    // 11:00, stays free. An end at or before the start still marks the slot of the start. Clock
    // values count from 1, so hms(0, 0) is a real midnight, whereas a plain 0 means no time and
    // marks the whole day.
    const Case cases[] = {
        {"9:00 to 10:00", hms(9, 0), hms(10, 0), {19, 20}},
        {"9:15 to 10:15", hms(9, 15), hms(10, 15), {19, 20}},
        {"9:29 to 10:29", hms(9, 29), hms(10, 29), {20, 21}},
        {"end equal to start", hms(9, 0), hms(9, 0), {19}},
        {"end before start", hms(10, 0), hms(9, 0), {21}},
        {"no end time", hms(22, 0), 0, range(45, 48)},
        {"all day", 0, 0, range(1, 48)},
        {"midnight", hms(0, 0), hms(0, 30), {1}},
        {"ends at 24:00", hms(23, 0), kClockDay + 1, {47, 48}},
        {"23:59", hms(23, 59), hms(23, 59), {48}},
        {"23:58:30 stays in the last slot", hms(23, 58, 30), 0, {48}},
        {"overlapping one", hms(9, 30), hms(11, 0), {20, 21, 22}},
        // Times past the day, as another version or a hand edit may store them.
        {"start and end past the day", INT32_MAX, INT32_MAX, {48}},
        {"end past the day", hms(23, 0), INT32_MAX, {47, 48}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(marked(c.time, c.until), c.expected) << c.what;
}

TEST(DayViewSlots, TimeTextOfTheSelectedEntry)
{
    NotesRecord e;
    e.nDate = 80000;
    e.time = 0;
    EXPECT_EQ(appointmentTimeText(e, false), QStringLiteral("All Day"));
    // With the second argument true, an entry without a time gives an empty text in place of "All
    // Day".
    EXPECT_EQ(appointmentTimeText(e, true), QString());
    e.time = hms(9, 0);
    e.timeUntil = hms(10, 0);
    const QString t = appointmentTimeText(e, false);
    EXPECT_TRUE(t.startsWith(QStringLiteral("At ")));
    EXPECT_TRUE(t.contains(QStringLiteral("  until ")));
    // An end of 8:00 lies before the 9:00 start, so the text must drop the "until" part and not
    // show a backward range.
    e.timeUntil = hms(8, 0);
    EXPECT_FALSE(appointmentTimeText(e, false).contains(QStringLiteral("until")));
}

} // namespace
