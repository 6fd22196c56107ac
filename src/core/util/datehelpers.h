#pragma once
// Date helpers shared by every subsystem: the date maker that accepts months
// and days outside their range, and the English month and day names.
#include <QString>
#include <array>

namespace kn {

inline const std::array<QString, 12> kMonthNames = {
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
    QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
    QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};

// Index 0 is Sunday, as the weekday of a day number.
inline const std::array<QString, 7> kDayNames = {
    QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
    QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
    QStringLiteral("Saturday")};

inline const std::array<QString, 7> kDayAbbrevs = {
    QStringLiteral("Su"), QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"),
    QStringLiteral("Th"), QStringLiteral("Fr"), QStringLiteral("Sa")};

// The day number of (month, day, year), carrying what is out of range:
// month 0 is December of the year before and month 13 January of the next,
// day 0 the last day of the month before and a day beyond the month's end
// runs on into the next months. A negative year has 2000 added (-10 is
// 1990), a year from 100 to 999 has 1900 added (110 is 2010) and a year
// below 100 becomes the one with those last two digits from 80 years before
// to 19 years after currentYear (the year of the program's clock).
// (0, 0, 0) gives 0; a date outside 1801..9999 gives 0 as well.
int myDate(int month, int day, int year, int currentYear);

// "January 2010": the month's name, a blank and the year; empty for a value
// that is no date.
QString monthYearText(int dayNumber);

// The weekday name ("Sunday".."Saturday") and two-letter name ("Su".."Sa")
// of a day number given as text, as the calculator's formulas pass it. The
// text is read as a number (not a number: 0), taken modulo 7 into 0..7 and
// cut to a whole day, so 4 is "Thursday" and -1 is "Saturday".
QString dayName(const QString& dayNumberText);
QString dayAbbrev(const QString& dayNumberText);
QString dayName(int dayNumber);
QString dayAbbrev(int dayNumber);

} // namespace kn
