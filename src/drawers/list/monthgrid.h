#pragma once
// The month grid of the main window and the appointments list's date range:
// seven rows of seven days starting with the Sunday of the week before the
// month's first week, the navigation by month and year, and the range the
// list shows (year, month, week or day of the working date).
#include <QString>

#include <array>

namespace kn {

// The value of the date-range option.
enum DateRangeChoice : int { RangeMonth = 1, RangeWeek = 2, RangeDay = 3, RangeYear = 4 };

// The dates of the 49 cells, row by row from Sunday; 0 in a cell up to
// 7 January 1801 (the drawer numbers) or after 31 December 9999.
std::array<int, 49> monthGridDates(int workingDate);

// The first of the date's month.
int firstOfMonth(int date);

struct DateRange {
    int first = 0;
    int end = 0;
};
// The range of the choice for the date; any other choice gives `unchanged`.
DateRange dateRangeFor(int date, int choice, DateRange unchanged = {});

// The captions of the four radios ("Year", "Month", "Week", "Day"), each cut to
// 49 characters, and their tips (caption + key text).
struct RangeCaptions {
    QString year, month, week, day;
    QString yearTip, monthTip, weekTip, dayTip;
};
RangeCaptions rangeCaptions(int date);

// The tips of the four arrow buttons.
struct ArrowTips {
    QString prevYear, prevMonth, nextMonth, nextYear;
};
ArrowTips arrowTips(int date);

// Navigation: the same day a month or year away, a day the month does not
// have becoming its last day.
int prevMonthDate(int date);
int nextMonthDate(int date);
int prevYearDate(int date);
int nextYearDate(int date);

} // namespace kn
