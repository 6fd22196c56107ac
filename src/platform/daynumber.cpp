/*
 * Converts between day numbers, QDate and year, month and day by shifting Qt's Julian day count by
 * one fixed base. Conversions outside the supported range give 0 or an invalid date, and the part
 * functions build on that.
 */
#include "platform/daynumber.h"

namespace kn {

namespace {

qint64 julianOfDayZero()
{
    // Computed once; each conversion adds or subtracts this base.
    static const qint64 jd = QDate(1800, 12, 28).toJulianDay();
    return jd;
}

} // namespace

int lastDayNumber()
{
    static const int last = static_cast<int>(QDate(9999, 12, 31).toJulianDay() - julianOfDayZero());
    return last;
}

int dayNumberFromDate(QDate date)
{
    if (!date.isValid())
        return 0;
    const qint64 n = date.toJulianDay() - julianOfDayZero();
    if (n < kFirstDayNumber || n > lastDayNumber())
        return 0;
    return static_cast<int>(n);
}

QDate dateFromDayNumber(int dayNumber)
{
    // Values 4 to 10 do convert here, to 1 to 7 January 1801, although isRealDate refuses them.
    if (dayNumber < kFirstDayNumber || dayNumber > lastDayNumber())
        return {};
    return QDate::fromJulianDay(julianOfDayZero() + dayNumber);
}

DateParts datePartsFromDayNumber(int dayNumber)
{
    const QDate d = dateFromDayNumber(dayNumber);
    if (!d.isValid())
        return {};
    return {d.year(), d.month(), d.day()};
}

int yearOf(int dayNumber) { return datePartsFromDayNumber(dayNumber).year; }
int monthOf(int dayNumber) { return datePartsFromDayNumber(dayNumber).month; }
int dayOf(int dayNumber) { return datePartsFromDayNumber(dayNumber).day; }

int completeTwoDigitYear(int twoDigits, int currentYear)
{
    const int low = currentYear - 80;
    // With currentYear 2024, low is 1944 and the century start 1900: 44 gives 1944, while 43 gives
    // 1943, which is below low and becomes 2043.
    int year = low - ((low % 100) + 100) % 100 + twoDigits;
    if (year < low)
        year += 100;
    return year;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int month, int year)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

int dateFromParts(int month, int day, int year)
{
    // Bring the month into 1..12, carrying whole years (floor division).
    qint64 m0 = static_cast<qint64>(month) - 1;
    // Plain division rounds towards zero, so negatives are handled apart: month 0 has m0 = -1,
    // which carries -1 year and leaves 11, December.
    qint64 y = year + (m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12));
    m0 -= (y - year) * 12;
    if (y < 1801 || y > 9999)
        return 0;
    const QDate first(static_cast<int>(y), static_cast<int>(m0) + 1, 1);
    const qint64 n = first.toJulianDay() - julianOfDayZero() + (static_cast<qint64>(day) - 1);
    if (n < kFirstDayNumber || n > lastDayNumber())
        return 0;
    return static_cast<int>(n);
}

} // namespace kn
