// Comma-separated text files: reading records and fields, writing lines.
#include "exchange/csv/csvfile.h"

#include "core/util/storedtext.h"
#include "platform/picture.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kn {

namespace {

// Windows-1252 at 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The width a pattern picture shows at: the characters between its two "P"s.
int patternWidth(const QString& picture)
{
    QString p = picture.trimmed();
    if (p.startsWith(QLatin1Char('@')))
        p.remove(0, 1);
    const int close = p.lastIndexOf(QLatin1Char('P'), -1, Qt::CaseInsensitive);
    return close > 1 ? close - 1 : 0;
}

} // namespace

// ---- Pictures ------------------------------------------------------------

CsvPictureKind csvPictureKind(const QString& picture)
{
    // The first two characters after any blanks, read in place: the writer
    // asks for every field of every line.
    qsizetype lead = 0;
    while (lead < picture.size() && picture.at(lead).isSpace())
        ++lead;
    if (lead + 1 >= picture.size() || picture.at(lead) != QLatin1Char('@'))
        return CsvPictureKind::Format;
    const QChar second = picture.at(lead + 1).toUpper();
    return second == QLatin1Char('S') ? CsvPictureKind::Text : second == QLatin1Char('N') ? CsvPictureKind::Number : CsvPictureKind::Format;
}

static QChar secondUpper(const QString& picture)
{
    return picture.size() > 1 ? picture.at(1).toUpper() : QChar();
}

QString importDisplayPicture(const QString& picture)
{
    const QChar c = secondUpper(picture);
    return c == QLatin1Char('S') ? QStringLiteral("Alpha-num") : c == QLatin1Char('N') ? QStringLiteral("Numeric") : picture;
}

QString exportDisplayPicture(const QString& picture)
{
    const QChar c = secondUpper(picture);
    return c == QLatin1Char('S') ? QStringLiteral("Alpha-numeric") : c == QLatin1Char('N') ? QStringLiteral("Numeric") : picture;
}

QString deformatCsvField(const QString& field, const QString& picture, int currentYear)
{
    const QChar c = secondUpper(picture);
    if (c == QLatin1Char('S') || c == QLatin1Char('N'))
        return field;
    switch (pictureKind(picture)) {
    case PictureKind::Pattern: return deformatPattern(field, picture);
    case PictureKind::Date: {
        const auto d = deformatDate(field.trimmed(), picture, currentYear);
        return d ? QString::number(*d) : field;
    }
    case PictureKind::Time: {
        const auto t = deformatTime(field.trimmed(), picture);
        return t ? QString::number(*t) : field;
    }
    default: return field;
    }
}

// ---- Reading -------------------------------------------------------------

namespace {

const QString kBinaryText = QStringLiteral("The file holds binary data, not text.");
const QString kNotFileText = QStringLiteral("It is a device, a pipe or a socket, not a file.");

// Where the text of `len` bytes ends: an end-of-file mark (Ctrl-Z) ends it
// when only line breaks and further marks follow it.
qint64 textEnd(const char* p, qint64 len)
{
    qint64 end = len;
    qint64 k = len;
    while (k > 0 && (p[k - 1] == '\x1A' || p[k - 1] == '\r' || p[k - 1] == '\n')) {
        --k;
        if (p[k] == '\x1A')
            end = k;
    }
    return end;
}

// Whether `len` bytes are all line breaks and end-of-file marks.
bool endsInBreaksOrMarks(const char* p, qint64 len)
{
    for (qint64 k = 0; k < len; ++k)
        if (p[k] != '\x1A' && p[k] != '\r' && p[k] != '\n')
            return false;
    return true;
}

// Whether UTF-16 code units (after the byte-order mark) are whole characters:
// an even number of bytes and every surrogate in its pair. Qt's decoder lets
// a lone surrogate and an odd last byte pass without an error.
bool isWholeUtf16(const char* p, qint64 len, bool littleEndian)
{
    if (len % 2 != 0)
        return false;
    const auto unit = [&](qint64 i) {
        const auto a = uchar(p[2 * i]), b = uchar(p[2 * i + 1]);
        return char16_t(littleEndian ? (b << 8) | a : (a << 8) | b);
    };
    const qint64 units = len / 2;
    for (qint64 i = 0; i < units; ++i) {
        const char16_t c = unit(i);
        if (QChar::isLowSurrogate(c))
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= units || !QChar::isLowSurrogate(unit(i + 1)))
                return false;
            ++i;
        }
    }
    return true;
}

// The bytes of the UTF-8 byte-order marks that start `len` bytes. A file
// written with its mark twice (a program that adds one to a text that had
// it) starts its text after the last: U+FEFF at the very start of the text
// is never part of the first value.
qint64 byteOrderMarks(const char* p, qint64 len)
{
    qint64 k = 0;
    while (k + 3 <= len && std::memcmp(p + k, "\xEF\xBB\xBF", 3) == 0)
        k += 3;
    return k;
}

} // namespace

bool CsvReader::open(const QString& path)
{
    close();
    m_fileName = path;
    // A pipe holds the opening until something writes to it, and a device
    // has no size to read by: only a file (or a folder, which the opening
    // refuses by name) is opened.
    if (const QFileInfo info(path); info.exists() && !info.isFile() && !info.isDir()) {
        m_errorText = kNotFileText;
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !checkFile()) {
        if (m_errorText.isEmpty()) {
            m_errorNumber = int(m_file.error());
            m_errorText = m_file.errorString();
        }
        m_file.close();
        m_buf.clear();
        return false;
    }
    m_open = true;
    rewind();
    return true;
}

// One pass over the file in windows: a byte-order mark, where the text ends,
// whether it is all valid UTF-8, and no zero byte. A UTF-16 file is read
// whole and held as UTF-8.
bool CsvReader::checkFile()
{
    const qint64 window = std::max<qint64>(m_windowBytes, 8);
    const qint64 total = m_file.size();
    m_utf8 = true;
    m_buf.resize(std::min<qint64>(total, 3));
    if (readFile(0, m_buf.data(), m_buf.size()) != m_buf.size())
        return false;
    if (m_buf.startsWith("\xFF\xFE") || m_buf.startsWith("\xFE\xFF")) {
        QByteArray bytes = m_file.seek(0) ? m_file.readAll() : QByteArray();
        m_bytesRead += bytes.size();
        if (bytes.size() != total)
            return false;
        m_file.close();
        m_buf.clear();
        return takeBytes(std::move(bytes));
    }
    m_bodyStart = 0;
    for (;;) {
        // The marks at the start, read a few thousand at a time.
        const qint64 len = std::min<qint64>(total - m_bodyStart, 3 * 4096);
        m_buf.resize(len);
        if (readFile(m_bodyStart, m_buf.data(), len) != len)
            return false;
        const qint64 marks = byteOrderMarks(m_buf.constData(), len);
        m_bodyStart += marks;
        if (marks < 3 || marks < len - len % 3)
            break;
    }
    // The end of the text: the run of line breaks and end-of-file marks that
    // ends the file, however long, tells where an end-of-file mark ends it.
    m_size = total;
    for (qint64 pos = total; pos > 0;) {
        const qint64 len = std::min<qint64>(pos, 1 << 16);
        m_buf.resize(len);
        if (readFile(pos - len, m_buf.data(), len) != len)
            return false;
        pos -= len;
        const qint64 end = textEnd(m_buf.constData(), len);
        if (end < len)
            m_size = pos + end;
        if (!endsInBreaksOrMarks(m_buf.constData(), len))
            break;
    }
    qint64 offset = 0;
    while (offset < m_size) {
        const qint64 want = std::min(window, m_size - offset);
        m_buf.resize(want);
        if (readFile(offset, m_buf.data(), want) != want)
            return false;
        const char* p = m_buf.constData();
        if (std::memchr(p, '\0', size_t(want))) {
            m_errorText = kBinaryText;
            return false;
        }
        const bool last = offset + want >= m_size;
        // A character cut by the window's end is checked whole in the next window.
        qint64 cut = want;
        if (!last) {
            qint64 k = want;
            while (k > want - 3 && (uchar(p[k - 1]) & 0xC0) == 0x80)
                --k;
            if (uchar(p[k - 1]) >= 0xC0)
                cut = k - 1;
        }
        if (m_utf8 && !isValidUtf8(QByteArray::fromRawData(p, cut)))
            m_utf8 = false;
        offset += cut;
    }
    m_buf.clear();
    m_bufStart = 0;
    m_bodyStart = std::min(m_bodyStart, m_size);
    return true;
}

bool CsvReader::takeBytes(QByteArray bytes)
{
    m_bufStart = 0;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, QStringConverter::Flag::ConvertInitialBom);
        const QString text = decoder(QByteArrayView(bytes.constData() + 2, bytes.size() - 2));
        if (decoder.hasError() || !isWholeUtf16(bytes.constData() + 2, bytes.size() - 2, little)) {
            m_errorText = QStringLiteral("The file begins as UTF-16 text but is not readable as such.");
            return false;
        }
        if (text.contains(QChar(0))) {
            m_errorText = kBinaryText;
            return false;
        }
        bytes = text.toUtf8();
    } else if (bytes.contains('\0')) {
        m_errorText = kBinaryText;
        return false;
    }
    m_buf = std::move(bytes);
    m_size = textEnd(m_buf.constData(), m_buf.size());
    m_bodyStart = byteOrderMarks(m_buf.constData(), m_size);
    m_utf8 = isValidUtf8(QByteArray::fromRawData(m_buf.constData(), m_size));
    return true;
}

bool CsvReader::openBytes(QByteArray bytes, const QString& name)
{
    close();
    m_fileName = name;
    if (!takeBytes(std::move(bytes))) {
        m_buf.clear();
        m_size = 0;
        return false;
    }
    m_open = true;
    rewind();
    return true;
}

void CsvReader::close()
{
    m_file.close();
    m_buf.clear();
    m_bufStart = 0;
    m_bytesRead = 0;
    m_size = 0;
    m_open = false;
    m_errorNumber = 0;
    m_errorText.clear();
    m_positions.clear();
    m_lineNumbers.clear();
    m_unclosed.clear();
    m_afterClose.clear();
    m_longLines.clear();
    m_endMarks.clear();
    m_skippedNow = 0;
    m_lookFrom = -1;
    m_lookDone = false;
    m_lookBuf.clear();
    m_scan = Scan();
    m_farCloses.clear();
    m_fieldBytes = QByteArray();
    m_next = m_recStart = m_recEnd = 0;
    m_pos = -1;
}

void CsvReader::rewind()
{
    m_positions.clear();
    m_lineNumbers.clear();
    m_next = m_bodyStart;
    m_nextLineNumber = 1;
    m_lineNumber = 0;
    m_recStart = m_recEnd = m_bodyStart;
    m_pos = -1;
    m_scan = Scan();
    m_farCloses.clear();
}

qint64 CsvReader::readFile(qint64 at, char* to, qint64 len)
{
    if (!m_file.seek(at))
        return -1;
    const qint64 got = m_file.read(to, len);
    m_bytesRead += std::max<qint64>(got, 0);
    return got;
}

void CsvReader::ensureWindow(qint64 from, qint64 bytes)
{
    const qint64 want = std::min(m_size, from + bytes);
    if (!m_file.isOpen() || (from >= m_bufStart && want <= m_bufStart + m_buf.size()))
        return;
    const qint64 len = std::min(m_size - from, std::max(bytes, m_windowBytes));
    m_buf.resize(len);
    const qint64 got = readFile(from, m_buf.data(), len);
    m_bufStart = from;
    if (got < len) {
        // The file shrank or failed while being read: its text ends here.
        m_buf.resize(std::max<qint64>(got, 0));
        m_size = from + m_buf.size();
    }
}

qint64 CsvReader::charsIn(qint64 from, qint64 to) const
{
    if (!m_utf8)
        return to - from;
    const char* p = m_buf.constData() + (from - m_bufStart);
    qint64 chars = 0;
    for (qint64 i = 0; i < to - from; ++i)
        chars += (uchar(p[i]) & 0xC0) != 0x80;
    return chars;
}

namespace {

// No limit on the bytes a call reads.
constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max() / 4;

} // namespace

void CsvReader::startScan()
{
    m_scan = Scan();
    m_scan.active = true;
    m_scan.origin = m_scan.start = m_scan.pos = m_scan.lineStart = m_next;
    m_scan.line = m_scan.startLine = m_nextLineNumber;
}

// Finds where the record ends: its content end (before the line break) and
// where the next record starts; counts the line breaks read inside quoted
// fields and notes the lines of unclosed quotes and of end-of-file marks.
// The window holds the current line from its start on (a line is at most
// kMaxLineChars characters, so that is bounded) and moves along the record,
// however many lines it spans; every byte is looked at a bounded number of
// times.
qint64 CsvReader::scanRecord(qint64& budget)
{
    qint64 want = m_scan.pos - m_scan.lineStart + 2;
    for (;;) {
        ensureWindow(m_scan.lineStart, want);
        const qint64 r = scanInWindow(budget);
        if (r != kNeedMore)
            return r;
        if (budget <= 0)
            return kPaused;
        // The window ends before the record: it moves on to the current
        // line, growing while that line alone fills it.
        want = 2 * (m_scan.pos - m_scan.lineStart) + 2;
    }
}

qint64 CsvReader::scanInWindow(qint64& budget)
{
    using At = Scan::At;
    Scan& sc = m_scan;
    const char* d = m_buf.constData();
    const qint64 base = m_bufStart;
    const qint64 windowEnd = std::min<qint64>(base + m_buf.size(), m_size);
    // The budget ends the look early like the window's end does.
    const qint64 end = std::min(windowEnd, std::max(sc.pos + budget, sc.pos + 2));
    const bool atEnd = end >= m_size;
    auto more = [&](qint64 i) { return i >= end && !atEnd; };
    auto at = [&](qint64 i) { return d[i - base]; };
    // Beyond this many bytes a line holds too many characters whatever they are.
    const qint64 maxBytes = m_utf8 ? 4 * qint64(kMaxLineChars) : qint64(kMaxLineChars);
    qint64 p = sc.pos;
    auto moveTo = [&](qint64 to) {
        budget -= to - sc.pos;
        sc.pos = to;
    };
    auto needMore = [&](At state) {
        sc.at = state;
        moveTo(p);
        return kNeedMore;
    };
    auto tooLong = [&] {
        moveTo(p);
        sc.longLineStart = sc.lineStart;
        sc.longLine = sc.line;
        return kTooLong;
    };
    auto noteLine = [&](QList<int>& found, const QList<int>& known) {
        if ((found.isEmpty() && (known.isEmpty() || known.last() < sc.line)) || (!found.isEmpty() && found.last() < sc.line))
            found.append(sc.line);
    };
    // The line from its start ends at e.
    auto lineTooLong = [&](qint64 e) {
        return e - sc.lineStart > kMaxLineChars && charsIn(sc.lineStart, e) > kMaxLineChars;
    };
    // The record ends at e, a line break (the byte after a CR is in the window) or the end.
    auto finish = [&](qint64 e) -> qint64 {
        if (lineTooLong(e))
            return tooLong();
        moveTo(e);
        sc.contentEnd = e;
        if (e >= m_size)
            sc.next = m_size;
        else if (at(e) == '\r' && e + 1 < m_size && at(e + 1) == '\n')
            sc.next = e + 2;
        else
            sc.next = e + 1;
        sc.done = true;
        return sc.next;
    };
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    for (;;) {
        if (p - sc.lineStart > maxBytes)
            return tooLong();
        switch (sc.at) {
        case At::FieldStart:
        case At::AfterClose:
        case At::AfterCloseBlanks: {
            if (more(p))
                return needMore(sc.at);
            if (p >= m_size)
                return finish(p);
            const char c = at(p);
            if (isBreak(c)) {
                if (more(p + 1))
                    return needMore(sc.at);
                return finish(p);
            }
            if (sc.at != At::FieldStart) {
                // After a closing quote the separator ends the field. Blanks
                // before it are left out, other characters are kept in the
                // field, which then runs to the separator as a plain field
                // does; either is noted (blanks that end the line change
                // nothing and are not).
                if (c == ',') {
                    if (sc.at == At::AfterCloseBlanks)
                        noteLine(sc.afterClose, m_afterClose);
                    ++p;
                    sc.at = At::FieldStart;
                } else if (c == ' ') {
                    ++p;
                    sc.at = At::AfterCloseBlanks;
                } else {
                    noteLine(sc.afterClose, m_afterClose);
                    sc.at = At::Plain;
                }
            } else if (c == '"') {
                sc.open = p++;
                sc.knownClose = -1;
                sc.at = At::Quoted;
            } else {
                sc.at = At::Plain;
            }
            continue;
        }
        case At::Plain: {
            while (p < end) {
                const char c = at(p);
                if (c == ',' || isBreak(c))
                    break;
                if (c == '\x1A')
                    noteLine(sc.endMarks, m_endMarks);
                if (++p - sc.lineStart > maxBytes)
                    return tooLong();
            }
            if (more(p))
                return needMore(At::Plain);
            if (p < m_size && at(p) == ',') {
                ++p;
                sc.at = At::FieldStart;
                continue;
            }
            if (p < m_size && more(p + 1))
                return needMore(At::Plain);
            return finish(p);
        }
        case At::Quoted: {
            while (p < end) {
                if (p - sc.lineStart > maxBytes)
                    return tooLong();
                const char c = at(p);
                if (c == '"') {
                    if (more(p + 1))
                        return needMore(At::Quoted);
                    if (p + 1 < m_size && at(p + 1) == '"') {
                        p += 2;
                        continue;
                    }
                    if (p - sc.open > kFarClose)
                        sc.farCloses.append({sc.open, p});
                    ++p;
                    sc.at = At::AfterClose;
                    break;
                }
                if (!isBreak(c)) {
                    ++p;
                    continue;
                }
                if (more(p + 1))
                    return needMore(At::Quoted);
                const qint64 breakLength = (c == '\r' && p + 1 < m_size && at(p + 1) == '\n') ? 2 : 1;
                // Over the line break only when a proper closing quote
                // follows, however far; the quote found is remembered, so
                // the field is looked ahead once.
                if (p > sc.knownClose) {
                    moveTo(p);
                    LoneQuote found;
                    const bool known = loneQuoteFrom(p + breakLength, budget, found);
                    sc.reach = std::max(sc.reach, known ? found.at : m_lookAt);
                    if (!known)
                        return kPaused;
                    const bool closes = found.at < m_size
                        && (found.at + 1 >= m_size || found.after == ',' || isBreak(found.after));
                    if (!closes) {
                        noteLine(sc.unclosed, m_unclosed);
                        return finish(p);
                    }
                    sc.knownClose = found.at;
                }
                if (lineTooLong(p))
                    return tooLong();
                p += breakLength;
                sc.lineStart = p;
                ++sc.line;
                ++sc.breaks;
            }
            if (sc.at == At::AfterClose)
                continue;
            if (more(p))
                return needMore(At::Quoted);
            // The text ends inside the field.
            noteLine(sc.unclosed, m_unclosed);
            return finish(m_size);
        }
        }
    }
}

// The first double quote at or after `from` that is not one of a doubled
// pair, read in the window while it holds the bytes and past it in reads
// that grow from a few kilobytes (the quote is usually on the next line).
// `from` starts a line, and a run of quotes never crosses a line break, so
// every line start between `from` and the quote found gives the same answer:
// it is kept, and records that look ahead again from there (one unclosed
// quote after another) read each byte of the file once.
bool CsvReader::loneQuoteFrom(qint64 from, qint64& budget, LoneQuote& found)
{
    if (m_lookDone && m_lookFrom >= 0 && from >= m_lookFrom && from <= m_look.at) {
        found = m_look;
        return true;
    }
    if (m_lookDone || m_lookFrom != from) {
        m_lookFrom = from;
        m_lookAt = from;
        m_lookDone = false;
        m_lookChunk = std::min<qint64>(4096, std::max<qint64>(m_windowBytes, 2));
    }
    auto finishWith = [&](LoneQuote q) {
        m_look = q;
        m_lookDone = true;
        found = q;
        return true;
    };
    while (m_lookAt < m_size) {
        if (budget <= 0)
            return false;
        const qint64 p = m_lookAt;
        const char* d = nullptr;
        qint64 len = 0;
        const qint64 windowEnd = std::min<qint64>(m_bufStart + m_buf.size(), m_size);
        if (p >= m_bufStart && (windowEnd - p >= 2 || windowEnd >= m_size) && p < windowEnd) {
            d = m_buf.constData() + (p - m_bufStart);
            len = windowEnd - p;
        } else if (m_file.isOpen()) {
            len = std::min(std::max<qint64>(m_lookChunk, 2), m_size - p);
            m_lookChunk = std::min(2 * m_lookChunk, std::max<qint64>(m_windowBytes, 2));
            m_lookBuf.resize(len);
            if (readFile(p, m_lookBuf.data(), len) != len)
                break;
            d = m_lookBuf.constData();
        } else {
            break;
        }
        qint64 k = 0;
        while (k < len) {
            const void* q = std::memchr(d + k, '"', size_t(len - k));
            if (!q) {
                k = len;
                break;
            }
            k = static_cast<const char*>(q) - d;
            if (k + 1 >= len)
                break;   // the byte after it is in the next part
            if (d[k + 1] == '"') {
                k += 2;
                continue;
            }
            return finishWith({p + k, d[k + 1]});
        }
        budget -= k;
        if (k == len - 1) {
            if (p + k + 1 >= m_size)
                return finishWith({p + k, 0});
            m_lookAt = p + k;   // read on from that quote
            continue;
        }
        m_lookAt = p + len;
    }
    return finishWith({m_size, 0});
}

qint64 CsvReader::skipLine(qint64 from)
{
    qint64 p = from;
    while (p < m_size) {
        ensureWindow(p, 2);
        const char* d = m_buf.constData() + (p - m_bufStart);
        const qint64 avail = std::min(m_bufStart + m_buf.size(), m_size) - p;
        if (avail <= 0)
            break;
        const void* lf = std::memchr(d, '\n', size_t(avail));
        const qint64 lfAt = lf ? static_cast<const char*>(lf) - d : avail;
        const void* cr = std::memchr(d, '\r', size_t(lfAt));
        const qint64 at = cr ? static_cast<const char*>(cr) - d : lfAt;
        if (at < avail) {
            const qint64 e = p + at;
            if (d[at] == '\r' && e + 1 < m_size) {
                ensureWindow(e, 2);
                if (m_buf.at(e + 1 - m_bufStart) == '\n')
                    return e + 2;
            }
            return e + 1;
        }
        p += avail;
    }
    return m_size;
}

bool CsvReader::readAhead(qint64 bytes)
{
    if (m_scan.active && m_scan.origin != m_next)
        m_scan = Scan();   // stepped back or rewound since
    if (!m_open || (!m_scan.active && m_next >= m_size))
        return true;
    if (!m_scan.active)
        startScan();
    qint64 budget = std::max<qint64>(bytes, 1);
    while (!m_scan.done) {
        const qint64 r = scanRecord(budget);
        if (r == kPaused)
            return false;
        if (r != kTooLong)
            break;
        // The too long line is left out whole; reading goes on after it.
        if (m_longLines.isEmpty() || m_longLines.last() < m_scan.longLine)
            m_longLines.append(m_scan.longLine);
        const qint64 resume = skipLine(m_scan.longLineStart);
        budget -= resume - m_scan.pos;
        Scan next;
        next.active = true;
        next.origin = m_scan.origin;
        next.start = next.pos = next.lineStart = resume;
        next.line = next.startLine = m_scan.longLine + 1;
        next.skippedLines = m_scan.skippedLines + 1;
        m_scan = std::move(next);
        if (resume >= m_size) {
            m_scan.done = true;
            m_scan.noRecord = true;
            m_scan.next = m_size;
            break;
        }
        if (budget <= 0)
            return false;
    }
    return true;
}

qint64 CsvReader::nextLine()
{
    m_skippedNow = 0;
    if (!m_open || m_next >= m_size) {
        m_scan = Scan();
        m_pos = -1;
        return 0;
    }
    while (!readAhead(kNoLimit)) {
    }
    Scan sc = std::move(m_scan);
    m_scan = Scan();
    m_skippedNow = sc.skippedLines;
    if (sc.noRecord) {
        m_next = m_size;
        m_nextLineNumber = sc.startLine;
        m_pos = -1;
        return 0;
    }
    m_next = sc.next;
    m_unclosed += sc.unclosed;
    m_afterClose += sc.afterClose;
    m_endMarks += sc.endMarks;
    m_farCloses = std::move(sc.farCloses);
    m_recStart = sc.start;
    m_recEnd = sc.contentEnd;
    m_pos = sc.start;
    m_positions.append(sc.start);
    m_lineNumbers.append(sc.startLine);
    m_lineNumber = sc.startLine;
    m_nextLineNumber = sc.startLine + sc.breaks + 1;
    return m_next - sc.origin;
}

qint64 CsvReader::prevLine()
{
    if (m_positions.size() < 2)
        return 0;
    m_positions.removeLast();
    m_lineNumbers.removeLast();
    m_next = m_positions.takeLast();
    m_nextLineNumber = m_lineNumbers.takeLast();
    m_scan = Scan();
    return nextLine();
}

QString CsvReader::decode(const char* p, qint64 len) const
{
    if (m_utf8) {
        // A text's own U+FEFF at the start of a field is kept (fromUtf8 would drop it).
        if (len >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            return QChar(0xFEFF) + QString::fromUtf8(p + 3, len - 3);
        return QString::fromUtf8(p, len);
    }
    QString out(len, Qt::Uninitialized);
    QChar* o = out.data();
    for (qint64 i = 0; i < len; ++i) {
        const auto c = uchar(p[i]);
        o[i] = (c >= 0x80 && c < 0xA0) ? QChar(kCp1252High[c - 0x80]) : QChar(char16_t(c));
    }
    return out;
}

int CsvReader::byteAt(qint64 at)
{
    if (at >= m_size)
        return -1;
    ensureWindow(at, 1);
    if (at >= m_size)
        return -1;
    return uchar(m_buf.at(at - m_bufStart));
}

namespace {

bool isBlankByte(uchar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Takes the bytes of a field as they are read, keeping its leading blanks
// and then at least `keep` characters (UTF-16 units) of it, and notes
// whether what it leaves out holds more than blanks.
class FieldKeeper {
public:
    FieldKeeper(QByteArray& out, qsizetype keep, bool utf8) : m_out(out), m_keep(keep), m_utf8(utf8) { m_out.clear(); }
    // Kept and cut: the rest of the field need not be looked at.
    bool done() const { return m_cut; }
    bool cut() const { return m_cut; }
    void put(const char* p, qint64 len)
    {
        // Grown by doubling: a field of millions of short lines is appended
        // a line at a time.
        if (m_out.size() + len > m_out.capacity())
            m_out.reserve(std::max<qsizetype>(2 * m_out.capacity(), m_out.size() + len + 64));
        if (m_keep < 0) {
            m_out.append(p, len);
            return;
        }
        for (qint64 i = 0; i < len && !m_cut; ++i) {
            const auto c = uchar(p[i]);
            if (m_lead) {
                if (isBlankByte(c)) {
                    m_out.append(char(c));
                    continue;
                }
                m_lead = false;
            }
            if (m_utf8 && (c & 0xC0) == 0x80) {
                if (!m_full)
                    m_out.append(char(c));   // the rest of a kept character
                continue;
            }
            if (!m_full && m_units >= m_keep)
                m_full = true;
            if (m_full) {
                m_cut = !isBlankByte(c);
                continue;
            }
            m_out.append(char(c));
            m_units += (m_utf8 && c >= 0xF0) ? 2 : 1;
        }
    }

private:
    QByteArray& m_out;
    qsizetype m_keep;
    bool m_utf8;
    bool m_lead = true;
    bool m_full = false;
    bool m_cut = false;
    qsizetype m_units = 0;
};

} // namespace

CsvFieldResult CsvReader::nextField(QString& field, qsizetype keep)
{
    m_fieldCut = false;
    const qint64 end = m_recEnd;
    qint64 pos = m_pos;
    if (pos >= 0) {
        qint64 k = pos;
        while (k < end && byteAt(k) == ' ')
            ++k;
        if (k >= end)
            pos = -1;
    }
    if (pos < 0) {
        m_pos = -1;
        field.clear();
        return CsvNoField;
    }
    FieldKeeper keeper(m_fieldBytes, keep, m_utf8);
    // The window's bytes from p on, up to the record's end; at least two
    // when the record has them.
    const char* d = nullptr;
    auto bytesFrom = [&](qint64 p) {
        ensureWindow(p, 2);
        d = m_buf.constData() + (p - m_bufStart);
        return std::min<qint64>(m_bufStart + m_buf.size(), end) - p;
    };
    // Keeps the bytes from p up to the next comma (or the record's end):
    // where the comma is, -1 when there is none.
    auto keepToComma = [&](qint64 p) -> qint64 {
        while (p < end) {
            const qint64 avail = bytesFrom(p);
            if (avail <= 0)
                break;   // the file ended early while being read
            const void* q = std::memchr(d, ',', size_t(avail));
            const qint64 upTo = q ? static_cast<const char*>(q) - d : avail;
            if (!keeper.done())
                keeper.put(d, upTo);
            if (q)
                return p + upTo;
            p += avail;
        }
        return -1;
    };
    CsvFieldResult result = CsvPlainField;
    if (byteAt(pos) == '"') {
        result = CsvQuotedField;
        // A long field's closing quote was noted when the record was found.
        const auto far = std::lower_bound(m_farCloses.cbegin(), m_farCloses.cend(), QPair<qint64, qint64>(pos, -1));
        const qint64 farClose = far != m_farCloses.cend() && far->first == pos ? far->second : -1;
        qint64 close = -1;
        qint64 p = pos + 1;
        while (p < end && close < 0) {
            if (keeper.done() && farClose >= 0) {
                close = farClose;
                break;
            }
            const qint64 avail = bytesFrom(p);
            qint64 k = 0, run = 0;
            qint64 again = -1;   // the part ended on a byte whose next one decides it
            while (k < avail) {
                if (keeper.done()) {
                    const void* q = std::memchr(d + k, '"', size_t(avail - k));
                    if (!q) {
                        k = run = avail;
                        break;
                    }
                    k = run = static_cast<const char*>(q) - d;
                }
                const char c = d[k];
                if (c != '"' && c != '\r' && c != '\n') {
                    ++k;
                    continue;
                }
                if (!keeper.done())
                    keeper.put(d + run, k - run);
                run = k;
                const bool nextInRecord = p + k + 1 < end;
                if (nextInRecord && k + 1 >= avail) {
                    again = p + k;
                    break;
                }
                if (c == '"') {
                    if (nextInRecord && d[k + 1] == '"') {
                        if (!keeper.done())
                            keeper.put("\"", 1);
                        run = k += 2;
                        continue;
                    }
                    close = p + k;
                    break;
                }
                if (!keeper.done())
                    keeper.put("\r\n", 2);
                run = k += (c == '\r' && nextInRecord && d[k + 1] == '\n') ? 2 : 1;
            }
            if (close >= 0 || again >= 0) {
                p = close >= 0 ? close : again;
                continue;
            }
            if (!keeper.done())
                keeper.put(d + run, avail - run);
            p += avail;
        }
        // After the closing quote: blanks up to the separator are left out;
        // other characters there join the field, up to the separator.
        qint64 comma = -1;
        if (close >= 0) {
            // Read in the window, where the closing quote was found: mostly
            // the separator follows at once.
            qint64 k = close + 1;
            char next = 0;
            while (k < end && !next) {
                const qint64 avail = bytesFrom(k);
                if (avail <= 0)
                    break;   // the file ended early while being read
                qint64 i = 0;
                while (i < avail && d[i] == ' ')
                    ++i;
                if (i < avail)
                    next = d[i];
                k += i;
            }
            comma = !next ? -1 : next == ',' ? k : keepToComma(close + 1);
        }
        m_pos = comma >= 0 && comma + 1 < end ? comma + 1 : -1;
    } else {
        const qint64 comma = keepToComma(pos);
        m_pos = comma >= 0 ? comma + 1 : -1;
    }
    m_fieldCut = keeper.cut();
    field = decode(m_fieldBytes.constData(), m_fieldBytes.size());
    if (m_fieldBytes.capacity() > (1 << 20))
        m_fieldBytes = QByteArray();   // a field of megabytes is not kept for the next one
    return result;
}

// ---- Writing -------------------------------------------------------------

QString csvErrorText(int number, const QString& text)
{
    return QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" - ") + text;
}

CsvWriter::~CsvWriter()
{
    close();
}

bool CsvWriter::create(const QString& path)
{
    close();
    m_fileName = path;
    m_lineGivenUp = false;
    m_failure.clear();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (reportError)
            reportError(QStringLiteral("Cannot CREATE ") + path, errorText());
        return false;
    }
    return true;
}

QString CsvWriter::errorText() const
{
    return csvErrorText(int(m_file.error()), m_file.errorString());
}

void CsvWriter::startLine()
{
    m_line.clear();
    m_firstField = true;
}

CsvFieldPicture::CsvFieldPicture(const QString& picture) : m_kind(csvPictureKind(picture))
{
    if (m_kind != CsvPictureKind::Format)
        return;
    m_format = picture.trimmed().left(30);
    if (pictureKind(m_format) == PictureKind::Pattern) {
        m_width = patternWidth(m_format);
        m_emptyShown = shown(QString());
    }
}

QString CsvFieldPicture::shown(const QString& value) const
{
    if (m_width >= 0 && value.isEmpty() && !m_emptyShown.isNull())
        return m_emptyShown;
    // Shown at the picture's full width; a picture never yields a quote of
    // its own, but a value's quote is doubled so the field stays whole.
    QString shown = formatValue(value, m_format);
    if (m_width >= 0)
        shown = shown.leftJustified(m_width, QLatin1Char(' '));
    if (shown.contains(QLatin1Char('"')))
        shown.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return shown;
}

void CsvWriter::appendField(const QString& value, const QString& picture, bool header)
{
    appendField(value, CsvFieldPicture(picture), header);
}

void CsvWriter::appendField(const QString& value, const CsvFieldPicture& picture, bool header)
{
    if (!m_firstField)
        m_line += QLatin1Char(',');
    m_firstField = false;
    m_line += QLatin1Char('"');
    switch (picture.kind()) {
    case CsvPictureKind::Text:
        appendText(value, header);
        break;
    case CsvPictureKind::Number:
        m_line += leftWholeCharacters(value.trimmed(), 49);
        break;
    case CsvPictureKind::Format:
        m_line += picture.shown(value);
        break;
    }
    m_line += QLatin1Char('"');
}

void CsvWriter::appendText(QStringView text, bool header)
{
    const qsizetype start = m_line.size();
    if (header) {
        m_line += text;
    } else {
        // In one pass: quotes doubled, line feeds as "|", carriage returns left out.
        const char16_t* p = text.utf16();
        qsizetype run = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = p[i];
            if (c != u'"' && c != u'\n' && c != u'\r')
                continue;
            m_line += text.sliced(run, i - run);
            if (c == u'"')
                m_line += QLatin1String("\"\"");
            else if (c == u'\n')
                m_line += QLatin1Char('|');
            run = i + 1;
        }
        m_line += text.sliced(run);
    }
    qsizetype end = m_line.size();
    while (end > start && m_line.at(end - 1) == QLatin1Char(' '))
        --end;
    m_line.truncate(end);
}

bool CsvWriter::addLine()
{
    qsizetype end = m_line.size();
    while (end > 0 && m_line.at(end - 1) == QLatin1Char(' '))
        --end;
    // Encoded into a buffer kept from line to line.
    const QStringView line = QStringView(m_line).left(end);
    m_bytes.resize(line.size() * 3 + 2);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char* last = utf8.appendToBuffer(m_bytes.data(), line);
    *last++ = '\r';
    *last++ = '\n';
    const qint64 size = last - m_bytes.constData();
    for (;;) {
        if (writeLine(m_bytes.constData(), size))
            return true;
        noteFailure();
        if (m_lineGivenUp)
            return false;
        const QString caption = QStringLiteral("Cannot ADD to ") + m_fileName;
        if (!retryWrite || !retryWrite(caption, errorText())) {
            m_lineGivenUp = true;
            return false;
        }
        m_file.unsetError();
    }
}

bool CsvWriter::writeLine(const char* bytes, qint64 size)
{
    if (m_file.write(bytes, size) == size)
        return true;
    // A short write (the disk filled part way through the buffer) leaves its
    // cause unnamed; writing what is left of the buffer meets the cause.
    if (m_file.error() == QFileDevice::WriteError) {
        m_file.unsetError();
        if (m_file.flush())
            return m_file.write(bytes, size) == size;
    }
    return false;
}

void CsvWriter::noteFailure()
{
    if (m_failure.isEmpty())
        m_failure = m_file.errorString();
}

void CsvWriter::close()
{
    if (!m_file.isOpen())
        return;
    // The last lines still in the buffer: a flush cut short by a full disk
    // leaves its cause unnamed, and flushing what is left meets it.
    if (!m_file.flush() && m_file.error() == QFileDevice::WriteError) {
        m_file.unsetError();
        m_file.flush();
    }
    const bool failed = m_file.error() != QFileDevice::NoError;
    const QString text = errorText();
    if (failed)
        noteFailure();
    m_file.close();
    if (failed && reportError)
        reportError(QStringLiteral("Cannot CLOSE ") + m_fileName, text);
}

} // namespace kn
