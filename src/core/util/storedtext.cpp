/*
 * Turns entry texts into their stored bytes and back, and measures, cuts and reports on them
 * against byte and character limits. One routine walks the UTF-16 units and yields stored bytes
 * and code points together; the size queries, the cutter for stored texts, the usage record and
 * the paste message all count with it, so their figures agree. Decoding tries UTF-8 first and, on
 * an error, reads the whole text again one byte at a time. The counter and the refusals are worded
 * from a usage record, which the caller fills before asking for a message.
 */
#include "core/util/storedtext.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>

namespace kn {

namespace {

// What Windows put at 0x80-0x9F of its Latin-1 code page (0 where it put
// nothing: such a byte keeps its ISO-8859-1 meaning).
constexpr char16_t kWindowsHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Each byte gives exactly one character, so this reading cannot fail: 0x80 becomes U+20AC through
// the table, 0x81 has a zero entry and stays U+0081, and 0xE9 lies outside the table and becomes
// U+00E9.
QString decodeWindowsLatin1(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // A plain char may be signed; without the cast a byte such as 0xE9 would be negative and
        // give the wrong character.
        const auto b = static_cast<unsigned char>(c);
        const char16_t high = b >= 0x80 && b <= 0x9F ? kWindowsHigh[b - 0x80] : 0;
        out.append(QChar(high ? high : char16_t(b)));
    }
    return out;
}

// UTF-8 length by code point: U+0041 takes 1, U+00E9 takes 2, U+20AC takes 3 and U+1F600 takes 4.
int utf8Bytes(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Bytes of the stored form and code points of text[from, to).
void measure(const QString& text, qsizetype from, qsizetype to, int& bytes, int& chars)
{
    bytes = 0;
    chars = 0;
    for (qsizetype i = from; i < to; ++i) {
        char32_t c = text[i].unicode();
        // Two halves count as one character of four bytes only when both lie before `to`. A half
        // without its partner counts as one character of three bytes.
        if (QChar::isHighSurrogate(c) && i + 1 < to && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        bytes += utf8Bytes(c);
        ++chars;
    }
}

} // namespace

QByteArray encodeStoredText(const QString& text)
{
    return text.toUtf8();
}

bool isValidUtf8(const QByteArray& bytes)
{
    return bytes.isValidUtf8();
}

QString decodeStoredText(QByteArrayView bytes)
{
    QString text;
    decodeStoredText(bytes, text);
    return text;
}

// A single invalid sequence changes the reading of the whole text, never of just that part: the
// bytes E9 74 E9 are not UTF-8, so all three are read as Latin-1 and give "été".
void decodeStoredText(QByteArrayView bytes, QString& text)
{
    // An empty view may carry no pointer at all, which memchr must not see.
    if (const void* zero = bytes.isEmpty() ? nullptr : std::memchr(bytes.data(), 0, size_t(bytes.size())))
        bytes = bytes.first(static_cast<const char*>(zero) - bytes.data());
    // A text's own U+FEFF at its start is kept, not taken for a byte-order mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Decoded into the text's own buffer when it has one to itself, so a
    // record read row after row keeps its buffers.
    const qsizetype most = utf8.requiredSpace(bytes.size());
    if (text.isDetached() && text.capacity() >= most)
        text.resize(most);
    else
        text = QString(most, Qt::Uninitialized);
    const QChar* end = utf8.appendToBuffer(text.data(), bytes);
    if (utf8.hasError()) {
        text = decodeWindowsLatin1(bytes);
        return;
    }
    // requiredSpace() is an upper limit, so the buffer is usually longer than the text; the end
    // the decoder returned marks where the surplus starts.
    text.truncate(end - text.constData());
}

int storedTextBytes(const QString& text)
{
    int bytes = 0;
    int chars = 0;
    measure(text, 0, text.size(), bytes, chars);
    return bytes;
}

int storedTextCharacters(const QString& text)
{
    int bytes = 0;
    int chars = 0;
    measure(text, 0, text.size(), bytes, chars);
    return chars;
}

// Adds whole visible characters until the next one would pass either limit. "née" with maxBytes 3
// keeps "né" (1 + 2 bytes), with maxBytes 2 only "n". The result is empty when even the first
// character does not fit. Unlike maxChars, a maxBytes of 0 is a real limit.
QString fitStoredText(const QString& text, int maxBytes, int maxChars)
{
    int bytes = 0;
    int chars = 0;
    measure(text, 0, text.size(), bytes, chars);
    if (bytes <= maxBytes && (maxChars <= 0 || chars <= maxChars))
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    int keptBytes = 0;
    int keptChars = 0;
    // toNextBoundary() gives -1 once the end is passed, which ends the loop.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        int b = 0;
        int c = 0;
        // Only the piece since the last accepted boundary is measured, so the text is not counted
        // again from its start at each step.
        measure(text, kept, next, b, c);
        if (keptBytes + b > maxBytes || (maxChars > 0 && keptChars + c > maxChars))
            break;
        keptBytes += b;
        keptChars += c;
        kept = next;
    }
    // A text with stray halves of surrogate pairs may have a boundary right
    // after a high half: the cut never ends on one.
    while (kept > 0 && text[kept - 1].isHighSurrogate())
        --kept;
    return text.left(kept);
}

// Counts code points, not visible characters, so a letter may be parted from a combining accent
// that follows it. A lone surrogate half counts as one, and a maxChars of 0 or less gives an empty
// text.
QString leftCodePoints(const QString& text, int maxChars)
{
    qsizetype at = 0;
    for (int n = 0; at < text.size() && n < maxChars; ++n)
        at += text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
    return text.left(at);
}

// Jumps to the limit and steps back to a boundary instead of walking from the start. For "a"
// followed by an emoji of two units, maxUnits 2 falls inside the pair, so the cut moves back to 1
// and leaves "a".
QString leftWholeCharacters(const QString& text, int maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    if (maxUnits <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(maxUnits);
    qsizetype at = finder.isAtBoundary() ? maxUnits : finder.toPreviousBoundary();
    // The finder may place a boundary between the two halves of a pair
    // (after a letter of a script whose letters join, as Devanagari's do):
    // the cut ends before the pair.
    while (at > 0 && text[at - 1].isHighSurrogate()) {
        finder.setPosition(at - 1);
        at = finder.isAtBoundary() ? at - 1 : finder.toPreviousBoundary();
    }
    return text.left(at < 0 ? 0 : at);
}

// The cut comes before the trimming, because it can bring a blank to the end: "ab cd" with
// maxUnits 3 becomes "ab " and then "ab".
QString fieldText(const QString& text, int maxUnits)
{
    QString t = maxUnits > 0 ? leftWholeCharacters(text, maxUnits) : text;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

StoredTextUsage storedTextUsage(const QString& text, int maxBytes, int maxChars)
{
    StoredTextUsage u;
    measure(text, 0, text.size(), u.bytes, u.chars);
    u.maxBytes = maxBytes;
    u.maxChars = maxChars;
    return u;
}

namespace {

// Put into both byte messages by arg() ahead of further arg() calls, so it must hold no "%"
// followed by a digit, which those calls would fill in.
const QString kByteSizes = QStringLiteral("a plain letter takes one byte, an accented letter two, other characters up to four");

// True only when the character limit alone is passed. When the bytes do not fit either, the
// messages speak of bytes.
bool charsFail(const StoredTextUsage& u, int addBytes, int addChars)
{
    return u.bytes + addBytes <= u.maxBytes && u.maxChars > 0 && u.chars + addChars > u.maxChars;
}

} // namespace

// Bytes are shown once their limit is passed, otherwise the limit that is nearer: 30 of 40
// characters and 60 of 100 bytes give "30 / 40 characters", as 30 * 100 >= 60 * 40. If only the
// characters are over, they are also the nearer limit, so the excess shown is above zero.
QString storedTextCounterText(const StoredTextUsage& u)
{
    const bool chars = u.bytes <= u.maxBytes && u.countsChars();
    const QString unit = chars ? QStringLiteral("characters") : QStringLiteral("bytes");
    if (u.over()) {
        const int by = chars ? u.chars - u.maxChars : u.bytes - u.maxBytes;
        return QStringLiteral("Too long by %1 %2: shorten the text to save it").arg(by).arg(unit);
    }
    const QString count = chars ? QStringLiteral("%1 / %2 ").arg(u.chars).arg(u.maxChars)
                                : QStringLiteral("%1 / %2 ").arg(u.bytes).arg(u.maxBytes);
    return (u.full() ? QStringLiteral("Full: ") : QString()) + count + unit;
}

QString storedTextTooLongCaption()
{
    return QStringLiteral("Text too long");
}

// The usage should already leave out a selection the paste would replace, or the room shown is too
// small. Room is floored at 0 for a text that is past its limit before the paste.
QString storedTextPasteRefusal(const StoredTextUsage& u, const QString& pasted)
{
    int addBytes = 0;
    int addChars = 0;
    measure(pasted, 0, pasted.size(), addBytes, addChars);
    QString why;
    if (charsFail(u, addBytes, addChars))
        why = QStringLiteral("The text holds at most %1 characters. The pasted text has %2 and there is room for %3 more.")
                  .arg(u.maxChars)
                  .arg(addChars)
                  .arg(std::max(0, u.maxChars - u.chars));
    else
        why = QStringLiteral("The text holds at most %1 bytes: %2. The pasted text takes %3 bytes and there is room for %4 more.")
                  .arg(u.maxBytes)
                  .arg(kByteSizes)
                  .arg(addBytes)
                  .arg(std::max(0, u.maxBytes - u.bytes));
    return QStringLiteral("The pasted text does not fit.||") + why + QStringLiteral("||Nothing was pasted.");
}

// Expects a usage that is over a limit, since the excess has no floor: 6181 bytes against 6144 ask
// for 37 fewer.
QString storedTextSaveRefusal(const StoredTextUsage& u)
{
    if (charsFail(u, 0, 0))
        return QStringLiteral("The text is too long to be saved.||It has %1 characters and holds at most %2.||Shorten it by %3 characters; nothing was saved.")
            .arg(u.chars)
            .arg(u.maxChars)
            .arg(u.chars - u.maxChars);
    return QStringLiteral("The text is too long to be saved.||It takes %1 bytes and holds at most %2: %3.||Shorten it by %4 bytes; nothing was saved.")
        .arg(u.bytes)
        .arg(u.maxBytes)
        .arg(kByteSizes)
        .arg(u.bytes - u.maxBytes);
}

} // namespace kn
