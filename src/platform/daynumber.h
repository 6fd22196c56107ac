#pragma once
// Day numbers: the program's dates. Day 0 is Sunday 28 December 1800, so
// 1 January 1801 is day 4 and the weekday of a day is its number modulo 7
// (0 = Sunday). The values 1 to 10 are drawer numbers held in a date field
// and never stand for a real date. The calendar is the proleptic Gregorian
// one (1900 is no leap year, 2000 and 2024 are).
//
// The supported range is 1 January 1801 (day 4) to 31 December 9999; a
// conversion that falls outside it gives 0 ("no date").
#include <QDate>

namespace kn {

inline constexpr int kFirstDayNumber = 4;        // 1 January 1801
inline constexpr int kLastDrawerValue = 10;      // 1..10 name drawers

// True for a value that denotes a real date (above the drawer numbers).
constexpr bool isRealDate(int dayNumber) { return dayNumber > kLastDrawerValue; }

// 0 = Sunday ... 6 = Saturday; negative numbers are taken into 0..6 as well.
constexpr int weekday(int dayNumber) { return ((dayNumber % 7) + 7) % 7; }

// Last valid day number (31 December 9999).
int lastDayNumber();

// QDate -> day number; an invalid date or one outside the range gives 0.
int dayNumberFromDate(QDate date);
// Day number -> QDate; a value outside the range gives an invalid QDate.
QDate dateFromDayNumber(int dayNumber);

// Year, month and day of a day number (0 each for a value outside the range).
struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const DateParts&, const DateParts&) = default;
};
DateParts datePartsFromDayNumber(int dayNumber);
int yearOf(int dayNumber);
int monthOf(int dayNumber);
int dayOf(int dayNumber);

// The date maker: the day number of (month, day, year) where months and days
// outside their range roll over both ways. Month 13 is January of the next
// year, month 0 December of the year before, month -11 January of the year
// before; a day beyond the month's end runs on into the following months, day
// 0 is the last day of the previous month and day -1 the one before it. The
// year is taken as given (no two-digit completion). Gives 0 outside the range.
int dateFromParts(int month, int day, int year);

// The year that a year of one or two digits (0..99) stands for: the one with
// those last two digits that lies from 80 years before to 19 years after
// currentYear.
int completeTwoDigitYear(int twoDigits, int currentYear);

// Days in a month of a year (month 1..12), and the leap-year rule.
bool isLeapYear(int year);
int daysInMonth(int month, int year);

} // namespace kn
