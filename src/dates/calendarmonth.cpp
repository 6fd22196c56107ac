// The calendar's month grid and its moves.
#include "dates/calendarmonth.h"

#include "platform/daynumber.h"

#include <algorithm>

namespace kn {

// A start date of 0 or less falls back to today; m_working can copy m_start because that member is
// declared first.
CalendarMonth::CalendarMonth(int startDate, int today)
    : m_start(startDate > 0 ? startDate : today), m_today(today), m_working(m_start)
{
    load();
}

void CalendarMonth::load()
{
    const DateParts d = datePartsFromDayNumber(m_working);
    m_month = d.month;
    m_year = d.year;
    const int first = dateFromParts(d.month, 1, d.year);
    const int w = weekday(first);
    // The 1st lands on index w + 7, with Sunday as 0: on a Wednesday (w = 3) cell 0 is first - 10
    // and the 1st is cell 10. Even at w = 6 a 31-day month ends on cell 43.
    for (int i = 1; i <= 49; ++i)
        m_cells[i - 1] = first + i - w - 8;
}

int CalendarMonth::workingCell() const
{
    const auto it = std::find(m_cells.begin(), m_cells.end(), m_working);
    return it == m_cells.end() ? -1 : int(it - m_cells.begin());
}

bool CalendarMonth::inShownMonth(int date) const
{
    const DateParts d = datePartsFromDayNumber(date);
    return d.month == m_month && d.year == m_year;
}

bool CalendarMonth::goTo(int date)
{
    if (date <= 0)
        return false;
    m_working = date;
    load();
    return true;
}

bool CalendarMonth::holdsDate(int date)
{
    return isRealDate(date) && date <= lastDayNumber();
}

// False means either a refused move, which keeps the working date, or a move inside the shown
// month, which needs no reload.
bool CalendarMonth::moveDays(int days)
{
    const int date = m_working + days;
    if (!holdsDate(date))
        return false;
    m_working = date;
    if (inShownMonth(date))
        return false;
    load();
    return true;
}

int CalendarMonth::shiftMonths(int year, int month, int day, int delta)
{
    int m = month - 1 + delta;
    // Division truncates towards zero, so a negative count is rounded down by hand: January 2024
    // with delta -1 gives m = -1, hence year 2023 and month 12.
    const int y = year + (m >= 0 ? m / 12 : -((11 - m) / 12));
    m = ((m % 12) + 12) % 12 + 1;
    return dateFromParts(m, std::min(day, daysInMonth(m, y)), y);
}

bool CalendarMonth::moveMonths(int months)
{
    const DateParts d = datePartsFromDayNumber(m_working);
    const int date = shiftMonths(d.year, d.month, d.day, months);
    return holdsDate(date) && goTo(date);
}

bool CalendarMonth::moveYears(int years)
{
    const DateParts d = datePartsFromDayNumber(m_working);
    const int y = d.year + years;
    const int date = dateFromParts(d.month, std::min(d.day, daysInMonth(d.month, y)), y);
    return holdsDate(date) && goTo(date);
}

bool CalendarMonth::click(int row, int col, int x, int y)
{
    // Tested before any cell is read: the first click may have loaded another month and put a
    // different date under the pointer, and the date accepted is the one already in m_working.
    if (x == m_lastX && y == m_lastY && m_lastRow >= 0 && m_lastCol >= 0)
        return true;
    if (col < 0)
        col = m_lastCol;
    if (row < 0)
        row = m_lastRow;
    if (row < 0 || col < 0)
        return false;   // nothing to fall back on yet
    const int date = m_cells[size_t(row * 7 + col)];
    if (!holdsDate(date))
        return false;
    m_lastX = x;
    m_lastY = y;
    m_lastRow = row;
    m_lastCol = col;
    m_working = date;
    if (!inShownMonth(date))
        load();
    return false;
}

} // namespace kn
