/*
 * Recases names, replaces passages and filters digits, keeping no state between calls.
 * Capitalising and replacing both work only up to the last character that is not a blank; the
 * first leaves the trailing blanks in place, the second drops them once it has a hit. Replacing
 * works on a copy and writes the caller's text only after a hit, then traces the lengths and the
 * count.
 */
#include "core/util/texthelpers.h"

#include "platform/trace.h"

namespace kn {

namespace {

bool setsCapital(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u',':
    case u'.':
    case u'\'':
    case u'`':
    case u'"':
    case u'-':
    case u'(':
    case u'/':
    case u'#':
        return true;
    default:
        return false;
    }
}

// Case of a letter, ASCII without a table look-up (a capitalised text is mostly ASCII).
QChar upperOf(QChar c)
{
    if (c.unicode() < 0x80)
        return c.unicode() >= u'a' && c.unicode() <= u'z' ? QChar(c.unicode() - 0x20) : c;
    return c.toUpper();
}

QChar lowerOf(QChar c)
{
    if (c.unicode() < 0x80)
        return c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(c.unicode() + 0x20) : c;
    return c.toLower();
}

// Matches in either letter case, and only when both letters lie before `end`.
bool isMcAt(const QString& text, qsizetype i, qsizetype end)
{
    return i + 1 < end && text[i].toLower() == u'm' && text[i + 1].toLower() == u'c';
}

qsizetype lengthWithoutTrailingBlanks(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return n;
}

} // namespace

// Each character decides the case of the next one. In "mcdonald" mcEnd starts at 1, so after the
// "c" the flag is set again and the "d" becomes "D".
QString capitalize(const QString& text)
{
    QString out = text;
    const qsizetype end = lengthWithoutTrailingBlanks(text);
    bool capitalNext = true;
    qsizetype mcEnd = isMcAt(text, 0, end) ? 1 : -1;   // the "c" after which to capitalise
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text[i];
        // Written only where it changes, so a text already in shape is not copied.
        if (const QChar to = capitalNext ? upperOf(c) : lowerOf(c); to != c)
            out[i] = to;
        capitalNext = setsCapital(c);
        // The separator is at i, so a following "Mc" has its "c" at i + 2.
        if (capitalNext && isMcAt(text, i + 1, end))
            mcEnd = i + 2;
        if (i == mcEnd) {
            capitalNext = true;
            mcEnd = -1;
        }
    }
    return out;
}

// With advance off, "a    b" (four blanks) and two blanks replaced by one takes three hits at the
// same place and ends as "a b".
int searchReplace(QString& text, const QString& search, const QString& replacement, bool advance,
                  int maxLength)
{
    const qsizetype c = replacement.size();
    const qsizetype d = search.size();
    if (d == 0)
        return 0;
    if (advance && ((d == 2 && c == 1 && replacement[0] == search[0] && replacement[0] == search[1])
                    || (c == 0 && d == 1)))
        advance = false;
    // Replacing "a" by "aa" from the same place would find its own result again without end.
    if (!advance && replacement.contains(search))
        advance = true;

    // Trailing blanks go before the search, so a search for blanks cannot count them as hits.
    QString work = text.left(lengthWithoutTrailingBlanks(text));
    const qsizetype inputLength = work.size();
    int count = 0;
    qsizetype from = 0;
    while (from < work.size()) {
        const qsizetype at = work.indexOf(search, from);
        if (at < 0)
            break;
        work.replace(at, d, replacement);
        // A replacement at the end may leave new trailing blanks; they go at once, so the next
        // search does not find them.
        work.truncate(lengthWithoutTrailingBlanks(work));
        ++count;
        from = advance ? at + c : at;
    }
    if (count > 0) {
        if (maxLength >= 0 && work.size() > maxLength)
            work.truncate(maxLength);
        text = work;
    }
    writeTrace(QStringLiteral("SearchReplace"),
               QStringLiteral("LenInpString %1|Len %2|Hits %3")
                   .arg(inputLength)
                   .arg(lengthWithoutTrailingBlanks(text))
                   .arg(count));
    return count;
}

// Takes ASCII digits only; digits of other scripts are skipped like any other character.
QString numbersOnly(const QString& text, int maxDigits)
{
    QString digits;
    for (const QChar c : text) {
        if (digits.size() >= maxDigits)
            break;
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

} // namespace kn
