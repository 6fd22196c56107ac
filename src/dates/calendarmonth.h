#pragma once
// The calendar's month: the 7 x 7 grid of days around the working date and
// the moves of the highlighted day (a day, a week, a month, a year, home,
// today), and the clicks on the grid. Widgets draw it; this holds the rules.
#include <array>

namespace kn {

class CalendarMonth {
public:
    // The start date (0 = today) and today's day number.
    CalendarMonth(int startDate, int today);

    int workingDate() const { return m_working; }
    int startDate() const { return m_start; }
    int today() const { return m_today; }
    // The dates of the 49 cells, rows of seven from Sunday: the first row holds
    // the week before the week of the 1st.
    const std::array<int, 49>& cells() const { return m_cells; }
    // The cell (0..48) of the working date.
    int workingCell() const;
    int shownMonth() const { return m_month; }
    int shownYear() const { return m_year; }
    bool inShownMonth(int date) const;

    // Whether a cell's day number is a date the calendar gives: not one of
    // the drawer numbers (1 to 10, up to 7 January 1801) nor after
    // 31 December 9999. Cells and moves beyond them give nothing.
    static bool holdsDate(int date);

    // The day number of (year, month + delta, day), the day cut to the
    // length of that month.
    static int shiftMonths(int year, int month, int day, int delta);

    // The moves; each answers whether another month is now shown.
    bool moveDays(int days);          // Left/Right 1, Up/Down 7
    bool moveMonths(int months);      // the last day of a shorter month
    bool moveYears(int years);        // 29 February becomes 28 February
    bool goTo(int date);              // Home (the start date), today
    // A release on the grid at cell (row, col), -1 outside the bands: keeps
    // the row or column of the last click. True when it accepts the date (a
    // second release at the same spot). A cell that holds no date is not taken.
    bool click(int row, int col, int x, int y);
    // Esc: no date.
    void clear() { m_working = 0; }

private:
    void load();

    int m_start = 0;
    int m_today = 0;
    int m_working = 0;
    int m_month = 0;
    int m_year = 0;
    std::array<int, 49> m_cells{};
    int m_lastX = -1, m_lastY = -1, m_lastRow = -1, m_lastCol = -1;
};

} // namespace kn
