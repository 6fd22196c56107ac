/*
 * Turns a day number into what the month grid and the date-range options show: the 49 cell dates,
 * the range's two ends, the captions and tips, and the date a month or year away. Each function
 * splits the date into parts, changes them and joins them again, and nothing is kept between
 * calls. Weeks rest on one rule: a day number divisible by 7 is a Sunday.
 */
#include "drawers/list/monthgrid.h"

#include "core/util/datehelpers.h"
#include "core/util/texthelpers.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <algorithm>

namespace kn {

int firstOfMonth(int date)
{
    const DateParts p = datePartsFromDayNumber(date);
    // A year of 0 marks a number that is no date; the 0 passed on makes monthGridDates return an
    // empty grid.
    return p.year ? dateFromParts(p.month, 1, p.year) : 0;
}

std::array<int, 49> monthGridDates(int workingDate)
{
    std::array<int, 49> out{};
    const int first = firstOfMonth(workingDate);
    if (first == 0)
        return out;
    // The cells up to 7 January 1801 (the day numbers 1 to 10 are drawer
    // numbers) and after 31 December 9999 hold no date.
    const int start = first - (first % 7) - 7;
    // The first of the month lands in cells 7 to 13: with first % 7 equal to 3, start is first -
    // 10 and the first is cell 10. Even 31 days then end by cell 43.
    for (int i = 0; i < 49; ++i)
        out[size_t(i)] = isRealDate(start + i) && start + i <= lastDayNumber() ? start + i : 0;
    return out;
}

// An unlisted choice returns before the lower limit is applied, so `unchanged` comes back exactly
// as given.
DateRange dateRangeFor(int date, int choice, DateRange unchanged)
{
    const DateParts p = datePartsFromDayNumber(date);
    DateRange r;
    switch (choice) {
    case RangeMonth: r = {dateFromParts(p.month, 1, p.year), dateFromParts(p.month, daysInMonth(p.month, p.year), p.year)}; break;
    case RangeWeek: {
        const int sunday = date - (date % 7);
        r = {sunday, sunday + 6};
        break;
    }
    case RangeDay: r = {date, date}; break;
    case RangeYear: r = {dateFromParts(1, 1, p.year), dateFromParts(12, 31, p.year)}; break;
    default: return unchanged;
    }
    // A range of early January 1801 begins after the drawer numbers, which
    // the entries of the other drawers hold as their date.
    r.first = std::max(r.first, kLastDrawerValue + 1);
    return r;
}

RangeCaptions rangeCaptions(int date)
{
    RangeCaptions c;
    const DateParts p = datePartsFromDayNumber(date);
    const QString longDate = formatDate(date, u"D18");
    c.year = QString(QStringLiteral("All Year  - ") + QString::number(p.year)).left(49);
    // The month's own name, whatever order the locale's long date puts its parts in.
    c.month = QString(QStringLiteral("Month of - ") + monthYearText(date)).left(49);
    c.week = QString(QStringLiteral("Week of  - ") + formatDate(date - (date % 7), u"D18")).left(49);
    c.day = QString(QStringLiteral("One Day - ") + longDate).left(49);
    // The key text is added after the cut to 49 characters, so a long caption can't lose it.
    c.yearTip = c.year + QStringLiteral("\n(Ctrl 1)");
    c.monthTip = c.month + QStringLiteral("\n(Ctrl 2)");
    c.weekTip = c.week + QStringLiteral("\n(Ctrl 3)");
    c.dayTip = c.day + QStringLiteral("\n(Ctrl 4)");
    return c;
}

ArrowTips arrowTips(int date)
{
    const DateParts p = datePartsFromDayNumber(date);
    ArrowTips t;
    t.prevYear = monthYearText(dateFromParts(p.month, 1, p.year - 1)) + QStringLiteral("\nPrevious year\n(Ctrl <)");
    t.prevMonth = monthYearText(dateFromParts(p.month - 1, 1, p.year)) + QStringLiteral("\nPrevious month\n(< Key)");
    t.nextMonth = monthYearText(dateFromParts(p.month + 1, 1, p.year)) + QStringLiteral("\nNext month\n(> Key)");
    t.nextYear = monthYearText(dateFromParts(p.month, 1, p.year + 1)) + QStringLiteral("\nNext year\n(Ctrl >)");
    return t;
}

namespace {

int shifted(int date, int months)
{
    const DateParts p = datePartsFromDayNumber(date);
    if (!p.year)
        return date;
    int m = p.month - 1 + months;
    // Plain division rounds towards zero, so negative months subtract 11 first: January less one
    // gives m = -1, (-1 - 11) / 12 = -1, hence December of the year before.
    int y = p.year + (m >= 0 ? m / 12 : (m - 11) / 12);
    m = ((m % 12) + 12) % 12 + 1;
    // 31 March less a month becomes the last of February; going forward again gives 28 or 29
    // March, not the 31st.
    const int d = std::min(p.day, daysInMonth(m, y));
    const int out = dateFromParts(m, d, y);
    // A step that leaves the real dates stays where it was.
    return isRealDate(out) ? out : date;
}

} // namespace

int prevMonthDate(int date) { return shifted(date, -1); }
int nextMonthDate(int date) { return shifted(date, 1); }
int prevYearDate(int date) { return shifted(date, -12); }
int nextYearDate(int date) { return shifted(date, 12); }

} // namespace kn
