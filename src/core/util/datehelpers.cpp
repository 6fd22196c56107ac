/*
 * Turns loose month, day and year values into day numbers, and day numbers into English names.
 * Months are carried and years completed here, while the day goes on to dateFromParts as given.
 */
#include "core/util/datehelpers.h"

#include "platform/daynumber.h"

#include <QDate>
#include <cmath>

namespace kn {

int myDate(int month, int day, int year, int currentYear)
{
    if (month == 0 && day == 0 && year == 0)
        return 0;
    if (month <= 0) {
        // Month 0 gives k = 1 and becomes month 12 of the year before; month -12 gives k = 2 and
        // month 12 two years back.
        const int k = -month / 12 + 1;
        year -= k;
        month += 12 * k;
    }
    // The month carry has to come first: month 0 of year 0 arrives here as year -1 and becomes
    // 1999.
    if (year < 0)
        year += 2000;
    if (month > 12) {
        // The 1 taken off keeps December in its own year: month 24 gives k = 1 and month 12, not k
        // = 2 and month 0.
        const int k = (month - 1) / 12;
        year += k;
        month -= 12 * k;
    }
    if (year >= 100 && year < 1000) {
        year += 1900;
    } else if (year >= 0 && year < 100) {
        year = completeTwoDigitYear(year, currentYear);
    }
    return dateFromParts(month, day, year);
}

QString monthYearText(int dayNumber)
{
    const DateParts p = datePartsFromDayNumber(dayNumber);
    if (p.month < 1)
        return {};
    return kMonthNames[static_cast<size_t>(p.month - 1)] + u' ' + QString::number(p.year);
}

namespace {

// (number modulo 7, taken into 0 <= w < 7), cut to a whole number: 0..6.
int weekdayIndexOf(const QString& text)
{
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        v = 0;
    double w = std::fmod(v, 7.0);
    if (w < 0)
        w += 7.0;
    const int index = static_cast<int>(w);
    // A tiny negative remainder plus 7.0 can round to exactly 7.0, which would index past the
    // names, so it counts as 6.
    return index >= 0 && index <= 6 ? index : 6;
}

} // namespace

QString dayName(const QString& dayNumberText)
{
    return kDayNames[static_cast<size_t>(weekdayIndexOf(dayNumberText))];
}

QString dayAbbrev(const QString& dayNumberText)
{
    return kDayAbbrevs[static_cast<size_t>(weekdayIndexOf(dayNumberText))];
}

QString dayName(int dayNumber)
{
    return kDayNames[static_cast<size_t>(weekday(dayNumber))];
}

QString dayAbbrev(int dayNumber)
{
    return kDayAbbrevs[static_cast<size_t>(weekday(dayNumber))];
}

} // namespace kn
