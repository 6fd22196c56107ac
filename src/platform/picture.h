#pragma once
// Display pictures: how a value is shown in an entry, a list column or a text
// made for the user, and how typed text is read back. A picture may start
// with "@" or not ("@D17" and "D17" are the same) and its letters may be in
// either case. Five kinds, told apart by the first letter:
//
// Date pictures  D[0]n[s][B]  of a day number (daynumber.h)
//   n  1 m/dd/yy    2 m/dd/yyyy   3 Mmm dd, yyyy  4 Mmmm d, yyyy
//      5 d/mm/yy    6 d/mm/yyyy   7 dd Mmm yy     8 dd Mmm yyyy
//      9 yy/mm/dd  10 yyyy/mm/dd 11 yymmdd       12 yyyymmdd
//     13 m/yy      14 m/yyyy     15 yy/mm        16 yyyy/mm
//     17 the locale's short date, always with a four-digit year
//     18 the locale's long date without the weekday (en_US "January 5, 2010")
//   0  the first number is zero-filled too ("D02": 01/05/2010; "D2": 1/05/2010)
//   s  separator in place of "/": "." full stop, "`" comma, "-" hyphen,
//      "_" blank
//   B  blank when the value is 0
//   Month names come from the locale. A day number of 0 or below is "no date"
//   and always shows blank.
//
// Time pictures  T[0]n[s][B]  of a clock value (clockvalue.h)
//   n  1 h:mm   2 hhmm   3 h:mmAM   4 h:mm:ss   5 hhmmss   6 h:mm:ssAM
//      7 the locale's short time   8 the locale's long time without a zone
//   0  the hours zero-filled ("T04": 05:07:09)
//   s  separator in place of ":" for 1, 3, 4 and 6, as for dates
//   B  blank when the value is 0 (without B, 0 shows as midnight)
//   Pictures 1, 2, 4 and 5 keep counting hours beyond 23, so a duration of d
//   hundredths shows when passed as d + 1; 3, 6, 7 and 8 wrap at midnight.
//   A negative value shows blank.
//
// Number pictures  N[$][-][fill]size[.places][B]
//   $      a "$" before the digits ("-$12.50" for a negative value)
//   -      a leading "-" for negative values; without it a negative value
//          shows its magnitude only (a hemisphere or a column heading carries
//          the sign)
//   fill   "0" zero-fills to the size, "_" fills with nothing; either one
//          also switches off the "," grouping of thousands, which is on
//          without a fill
//   size   the most characters the text may take (sign, "$", grouping and
//          decimal point included); a value that does not fit shows as size
//          times "#". The text is not padded with blanks.
//   places decimals, rounded half away from zero; "." is the decimal point
//   B      blank when the value is 0
//
// Pattern pictures  P<pattern>P[B]  of a text of digits, such as a phone
//   number: "#" takes a digit, "<" a digit that shows blank while it is a
//   leading zero, any other character is shown as it is. The digits of the
//   value fill the digit places from the right ("5551234567" in
//   "P(###) ###-####P" gives "(555) 123-4567"), missing ones are zeros.
//   B  blank when the value has no digit other than 0.
//
// Text pictures  Sn  of a text: its first n characters.
#include "platform/decimal.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace kn {

enum class PictureKind { Unknown, Date, Time, Number, Pattern, Text };

// The kind of a picture by its first letter after an optional "@".
PictureKind pictureKind(QStringView picture);

QString formatDate(int dayNumber, QStringView picture);
QString formatTime(int clock, QStringView picture);
QString formatNumber(const Decimal& value, QStringView picture);
QString formatNumber(qint64 value, QStringView picture);
QString formatNumber(double value, QStringView picture);
QString formatPattern(QStringView value, QStringView picture);
QString formatText(QStringView value, QStringView picture);

// Any picture, with the value given as text (as a list column or a formula
// holds it): a number text for date, time and number pictures, any text for
// pattern and text pictures. An unknown picture leaves the value unchanged.
QString formatValue(const QString& value, QStringView picture);

// Reading typed or pasted text back. Blank text gives 0 ("no date",
// "no time", zero); text that does not fit the picture gives nullopt.
//
// Dates: the numbers in the picture's order (day, month and year in the
// locale's order for 17 and 18), with any separators; a month may also be
// named (full or three letters); weekday names are skipped. A year of one or
// two digits is completed into the window from 80 years before to 19 after
// currentYear (the year of the program's clock).
std::optional<int> deformatDate(QStringView text, QStringView picture, int currentYear);
// Times: "h", "h:mm", "h:mm:ss" (also with ".", "," "-" or blank between)
// or the digits alone ("930", "0930", "093015"), each with an optional
// "AM"/"PM" ("A"/"P"); 12 AM is midnight.
std::optional<int> deformatTime(QStringView text, QStringView picture);
// Numbers: digits with an optional ".", grouping "," and "$" ignored, a
// leading or trailing "-" or surrounding parentheses for a negative value;
// rounded half away from zero to the picture's places (as DECIMAL(18, places)).
std::optional<Decimal> deformatNumber(QStringView text, QStringView picture);
// Patterns: the digits of the text ("(555) 123-4567" gives "5551234567").
QString deformatPattern(QStringView text, QStringView picture);

} // namespace kn
