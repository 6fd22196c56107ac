#pragma once
// What a field of dates, times of day or whole numbers cannot take, in the
// words of the field's message ("|" starts a line): none when the field takes
// the text. The window kit's typed fields (core/util/ui/typedfield.h) show
// these messages; the rules need no window.
#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

namespace kn {

// A date read through the picture ("D17b"): a text that reads as no date, or
// as a day before the calendar's first, is refused; a blank is taken when
// blankAllowed. The message shows `today` as the example.
std::optional<QString> dateRefusal(const QString& text, QStringView picture, const QDate& today, bool blankAllowed);

// A time of day ("T7B"): "22:21:00", "22:21" or "10:21 PM"; a blank is taken.
std::optional<QString> timeRefusal(QStringView text);

// A whole number, group separators left out; none when the text is no whole number.
std::optional<qint64> wholeNumberOf(const QString& text);
// A whole number from min to max; a blank is taken when blankAllowed.
std::optional<QString> wholeNumberRefusal(const QString& text, qint64 min, qint64 max, bool blankAllowed);

} // namespace kn
