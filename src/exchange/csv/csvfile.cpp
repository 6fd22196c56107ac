// Comma-separated text files: reading records and fields, writing lines.
#include "exchange/csv/csvfile.h"

#include "core/util/storedtext.h"
#include "platform/picture.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace kn {

namespace {

// How far a quoted field may run over line breaks looking for its closing
// quote before it is taken as unclosed (far more than any note needs).
constexpr qint64 kMaxFieldSpan = 1 << 20;

// Windows-1252 at 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString normaliseBreaks(QString text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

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
    const QString head = picture.trimmed().left(2).toUpper();
    if (head == QLatin1String("@S"))
        return CsvPictureKind::Text;
    if (head == QLatin1String("@N"))
        return CsvPictureKind::Number;
    return CsvPictureKind::Format;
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

bool CsvReader::open(const QString& path)
{
    close();
    m_fileName = path;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !checkFile()) {
        m_errorNumber = int(m_file.error());
        m_errorText = m_file.errorString();
        m_file.close();
        m_buf.clear();
        return false;
    }
    m_open = true;
    rewind();
    return true;
}

// One pass over the file in windows: where an end-of-file mark ends the
// text, whether it is all valid UTF-8, and a byte-order mark.
bool CsvReader::checkFile()
{
    const qint64 window = std::max<qint64>(m_windowBytes, 8);
    qint64 offset = 0;
    m_utf8 = true;
    for (;;) {
        m_buf.resize(window);
        if (!m_file.seek(offset))
            return false;
        const qint64 got = m_file.read(m_buf.data(), window);
        if (got < 0)
            return false;
        const char* p = m_buf.constData();
        qint64 len = got;
        const void* eof = std::memchr(p, '\x1A', size_t(got));
        if (eof)
            len = static_cast<const char*>(eof) - p;
        const bool last = eof || got < window;
        if (offset == 0)
            m_bodyStart = len >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        // A character cut by the window's end is checked whole in the next window.
        qint64 cut = len;
        if (!last) {
            qint64 k = len;
            while (k > len - 3 && (uchar(p[k - 1]) & 0xC0) == 0x80)
                --k;
            if (uchar(p[k - 1]) >= 0xC0)
                cut = k - 1;
        }
        if (m_utf8 && !isValidUtf8(QByteArray::fromRawData(p, cut)))
            m_utf8 = false;
        if (last) {
            m_size = offset + len;
            break;
        }
        offset += cut;
    }
    m_buf.clear();
    m_bufStart = 0;
    return true;
}

void CsvReader::openBytes(QByteArray bytes, const QString& name)
{
    close();
    m_fileName = name;
    m_buf = std::move(bytes);
    // An end-of-file mark ends the text.
    const qint64 eof = m_buf.indexOf('\x1A');
    if (eof >= 0)
        m_buf.truncate(eof);
    m_size = m_buf.size();
    m_bodyStart = m_buf.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    m_utf8 = isValidUtf8(m_buf);
    m_open = true;
    rewind();
}

void CsvReader::close()
{
    m_file.close();
    m_buf.clear();
    m_bufStart = 0;
    m_size = 0;
    m_open = false;
    m_errorNumber = 0;
    m_errorText.clear();
    m_positions.clear();
    m_lineNumbers.clear();
    m_unclosed.clear();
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
}

void CsvReader::ensureWindow(qint64 from, qint64 bytes)
{
    const qint64 want = std::min(m_size, from + bytes);
    if (!m_file.isOpen() || (from >= m_bufStart && want <= m_bufStart + m_buf.size()))
        return;
    const qint64 len = std::min(m_size - from, std::max(bytes, m_windowBytes));
    m_buf.resize(len);
    const qint64 got = m_file.seek(from) ? m_file.read(m_buf.data(), len) : -1;
    m_bufStart = from;
    if (got < len) {
        // The file shrank or failed while being read: its text ends here.
        m_buf.resize(std::max<qint64>(got, 0));
        m_size = from + m_buf.size();
    }
}

// Finds where the record starting at `start` ends: its content end (before
// the line break) and where the next record starts; counts the line breaks
// read inside quoted fields and notes the lines of unclosed quotes.
qint64 CsvReader::scanRecordEnd(qint64 start, qint64* contentEnd, int* breaks, QList<int>& unclosed) const
{
    const char* d = m_buf.constData();
    const qint64 base = m_bufStart;
    const qint64 n = m_buf.size();
    // Past the window's end but not the file's: the window must grow.
    const bool atEnd = base + n >= m_size;
    auto more = [&](qint64 i) { return i >= n && !atEnd; };
    auto noteUnclosed = [&](int line) {
        if ((unclosed.isEmpty() && (m_unclosed.isEmpty() || m_unclosed.last() < line)) || (!unclosed.isEmpty() && unclosed.last() < line))
            unclosed.append(line);
    };
    // Where the next record starts after a line break at e (or the end).
    auto afterBreak = [&](qint64 e) -> qint64 {
        *contentEnd = base + e;
        if (e >= n)
            return base + n;
        if (d[e] == '\r' && more(e + 1))
            return kNeedMore;
        if (d[e] == '\r' && e + 1 < n && d[e + 1] == '\n')
            return base + e + 2;
        return base + e + 1;
    };
    auto breakLength = [&](qint64 e) { return (d[e] == '\r' && e + 1 < n && d[e + 1] == '\n') ? 2 : 1; };
    *breaks = 0;
    qint64 i = start - base;
    for (;;) {
        if (more(i))
            return kNeedMore;
        if (i >= n || d[i] == '\r' || d[i] == '\n')
            return afterBreak(i);
        if (d[i] != '"') {
            while (i < n && d[i] != ',' && d[i] != '\r' && d[i] != '\n')
                ++i;
            if (more(i))
                return kNeedMore;
            if (i < n && d[i] == ',')
                ++i;
            continue;
        }
        // A quoted field: find its closing quote.
        qint64 j = i + 1;
        qint64 close = -1;
        while (j < n) {
            const char c = d[j];
            if (c == '"') {
                if (more(j + 1))
                    return kNeedMore;
                if (j + 1 < n && d[j + 1] == '"') {
                    j += 2;
                    continue;
                }
                close = j;
                break;
            }
            if (c == '\r' || c == '\n') {
                if (more(j + 1))
                    return kNeedMore;
                // Over the line break only when a proper closing quote follows.
                qint64 q = j + breakLength(j);
                qint64 found = -1;
                while (q < n && q - j < kMaxFieldSpan) {
                    if (d[q] == '"') {
                        if (more(q + 1))
                            return kNeedMore;
                        if (q + 1 < n && d[q + 1] == '"') {
                            q += 2;
                            continue;
                        }
                        found = q;
                        break;
                    }
                    ++q;
                }
                if (found < 0 && more(q) && q - j < kMaxFieldSpan)
                    return kNeedMore;
                if (found >= 0 && more(found + 1))
                    return kNeedMore;
                const bool closes = found >= 0
                    && (found + 1 >= n || d[found + 1] == ',' || d[found + 1] == '\r' || d[found + 1] == '\n');
                if (!closes) {
                    noteUnclosed(m_nextLineNumber + *breaks);
                    return afterBreak(j);
                }
                j += breakLength(j);
                ++*breaks;
                continue;
            }
            ++j;
        }
        if (more(j))
            return kNeedMore;
        if (close < 0) {
            noteUnclosed(m_nextLineNumber + *breaks);
            return afterBreak(n);
        }
        i = close + 1;
        if (more(i))
            return kNeedMore;
        if (i >= n || d[i] == '\r' || d[i] == '\n')
            return afterBreak(i);
        ++i;   // the one character after the closing quote (normally the separator)
    }
}

qint64 CsvReader::nextLine()
{
    if (!m_open || m_next >= m_size) {
        m_pos = -1;
        return 0;
    }
    const qint64 start = m_next;
    qint64 end = 0;
    int breaks = 0;
    QList<int> unclosed;
    ensureWindow(start, m_windowBytes / 2);
    for (;;) {
        unclosed.clear();
        const qint64 next = scanRecordEnd(start, &end, &breaks, unclosed);
        if (next != kNeedMore) {
            m_next = next;
            break;
        }
        const qint64 have = m_bufStart + m_buf.size() - start;
        ensureWindow(start, std::max<qint64>(2 * have, 1));
    }
    m_unclosed += unclosed;
    m_recStart = start;
    m_recEnd = end;
    m_pos = start;
    m_positions.append(start);
    m_lineNumbers.append(m_nextLineNumber);
    m_lineNumber = m_nextLineNumber;
    m_nextLineNumber += breaks + 1;
    return m_next - start;
}

qint64 CsvReader::prevLine()
{
    if (m_positions.size() < 2)
        return 0;
    m_positions.removeLast();
    m_lineNumbers.removeLast();
    m_next = m_positions.takeLast();
    m_nextLineNumber = m_lineNumbers.takeLast();
    return nextLine();
}

QString CsvReader::decode(qint64 from, qint64 to) const
{
    const char* p = m_buf.constData() + (from - m_bufStart);
    const qint64 len = to - from;
    if (m_utf8)
        return QString::fromUtf8(p, len);
    QString out(len, Qt::Uninitialized);
    QChar* o = out.data();
    for (qint64 i = 0; i < len; ++i) {
        const auto c = uchar(p[i]);
        o[i] = (c >= 0x80 && c < 0xA0) ? QChar(kCp1252High[c - 0x80]) : QChar(char16_t(c));
    }
    return out;
}

CsvFieldResult CsvReader::nextField(QString& field)
{
    // The window holds the whole current record.
    const char* d = m_buf.constData();
    const qint64 base = m_bufStart;
    const qint64 recEnd = m_recEnd - base;
    qint64 pos = m_pos < 0 ? -1 : m_pos - base;
    if (pos >= 0) {
        qint64 k = pos;
        while (k < recEnd && d[k] == ' ')
            ++k;
        if (k >= recEnd)
            pos = -1;
    }
    if (pos < 0) {
        m_pos = -1;
        field.clear();
        return CsvNoField;
    }
    if (d[pos] == '"') {
        qint64 j = pos + 1;
        qint64 close = -1;
        bool doubled = false;
        while (j < recEnd) {
            const void* q = std::memchr(d + j, '"', size_t(recEnd - j));
            if (!q) {
                j = recEnd;
                break;
            }
            j = static_cast<const char*>(q) - d;
            if (j + 1 < recEnd && d[j + 1] == '"') {
                doubled = true;
                j += 2;
                continue;
            }
            close = j;
            break;
        }
        const qint64 to = close >= 0 ? close : recEnd;
        bool breaks = false;
        for (qint64 k = pos + 1; k < to && !breaks; ++k)
            breaks = d[k] == '\r' || d[k] == '\n';
        field = decode(base + pos + 1, base + to);
        m_pos = close >= 0 && close + 2 < recEnd ? base + close + 2 : -1;
        if (doubled)
            field.replace(QLatin1String("\"\""), QLatin1String("\""));
        if (breaks)
            field = normaliseBreaks(std::move(field));
        return CsvQuotedField;
    }
    const void* comma = std::memchr(d + pos, ',', size_t(recEnd - pos));
    if (comma) {
        const qint64 c = static_cast<const char*>(comma) - d;
        field = decode(base + pos, base + c);
        m_pos = base + c + 1;
    } else {
        field = decode(base + pos, base + recEnd);
        m_pos = -1;
    }
    return CsvPlainField;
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

void CsvWriter::appendField(const QString& value, const QString& picture, bool header)
{
    if (!m_firstField)
        m_line += QLatin1Char(',');
    m_firstField = false;
    const QString pic = picture.trimmed().left(30);
    m_line += QLatin1Char('"');
    switch (csvPictureKind(pic)) {
    case CsvPictureKind::Text: {
        QString text = value;
        if (!header) {
            text.replace(QLatin1Char('"'), QLatin1String("\"\""));
            text.replace(QLatin1Char('\n'), QLatin1Char('|'));
            text.remove(QLatin1Char('\r'));
        }
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        m_line += QStringView(text).left(end);
        break;
    }
    case CsvPictureKind::Number:
        m_line += leftWholeCharacters(value.trimmed(), 49);
        break;
    case CsvPictureKind::Format: {
        // Shown at the picture's full width; a picture never yields a quote
        // of its own, but a value's quote is doubled so the field stays whole.
        QString shown = formatValue(value, pic);
        if (pictureKind(pic) == PictureKind::Pattern)
            shown = shown.leftJustified(patternWidth(pic), QLatin1Char(' '));
        shown.replace(QLatin1Char('"'), QLatin1String("\"\""));
        m_line += shown;
        break;
    }
    }
    m_line += QLatin1Char('"');
}

bool CsvWriter::addLine()
{
    qsizetype end = m_line.size();
    while (end > 0 && m_line.at(end - 1) == QLatin1Char(' '))
        --end;
    const QByteArray bytes = QStringView(m_line).left(end).toUtf8() + "\r\n";
    for (;;) {
        if (m_file.write(bytes) == bytes.size())
            return true;
        const QString caption = QStringLiteral("Cannot ADD to ") + m_fileName;
        if (!retryWrite || !retryWrite(caption, errorText()))
            return false;
        m_file.unsetError();
    }
}

void CsvWriter::close()
{
    if (!m_file.isOpen())
        return;
    m_file.flush();
    const bool failed = m_file.error() != QFileDevice::NoError;
    const QString text = errorText();
    m_file.close();
    if (failed && reportError)
        reportError(QStringLiteral("Cannot CLOSE ") + m_fileName, text);
}

} // namespace kn
