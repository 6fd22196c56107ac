/*
 * Decides whether typed dates, times and whole numbers can be taken, answering with nothing for
 * yes and with the message to show for no. Blanks are settled first, then the text is read, and a
 * text that fails is quoted in the refusal.
 */
#include "core/util/typedvalues.h"

#include "platform/daynumber.h"
#include "platform/picture.h"

namespace kn {

namespace {

// The typed text as a message quotes it: on one line, 40 characters at most.
QString quoted(const QString& text)
{
    QString s = text.simplified();
    if (s.size() > 40)
        s = s.left(40) + QStringLiteral("...");
    return u'"' + s + u'"';
}

} // namespace

std::optional<QString> dateRefusal(const QString& text, QStringView picture, const QDate& today, bool blankAllowed)
{
    const QString example = formatDate(dayNumberFromDate(today), picture);
    if (text.trimmed().isEmpty())
        return blankAllowed ? std::nullopt : std::optional(QStringLiteral("A date is needed here.|Type a date like %1.").arg(example));
    const std::optional<int> d = deformatDate(text.trimmed(), picture, today.year());
    // Both tests are needed: a text can yield a day number that is still no real date.
    if (d && isRealDate(*d))
        return std::nullopt;
    return QStringLiteral("%1 is not a date.|Type a date like %2.").arg(quoted(text), example);
}

std::optional<QString> timeRefusal(QStringView text)
{
    const QStringView typed = text.trimmed();
    if (typed.isEmpty() || deformatTime(typed, u"T7B"))
        return std::nullopt;
    return quoted(typed.toString()) + QStringLiteral(" is not a time of day.|Type the time as 22:21:00, 22:21 or 10:21 PM.");
}

// Commas are removed wherever they stand, so "1,234" gives 1234 and "1,2" gives 12. A number
// beyond the range of qint64 fails the conversion and gives none.
std::optional<qint64> wholeNumberOf(const QString& text)
{
    QString t = text.trimmed();
    t.remove(u',');
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// Both bounds are included: from 1 to 10, "10" is taken and "11" refused.
std::optional<QString> wholeNumberRefusal(const QString& text, qint64 min, qint64 max, bool blankAllowed)
{
    if (text.trimmed().isEmpty())
        return blankAllowed ? std::nullopt
                            : std::optional(QStringLiteral("A whole number from %1 to %2 is needed here.").arg(min).arg(max));
    if (const auto v = wholeNumberOf(text); v && *v >= min && *v <= max)
        return std::nullopt;
    return QStringLiteral("%1 is not a whole number from %2 to %3.").arg(quoted(text)).arg(min).arg(max);
}

} // namespace kn
