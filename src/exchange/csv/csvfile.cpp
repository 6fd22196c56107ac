// Comma-separated text files: reading records and fields, writing lines.
#include "exchange/csv/csvfile.h"

#include "core/util/storedtext.h"
#include "platform/picture.h"

#include <QFileInfo>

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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_errorNumber = int(f.error());
        m_errorText = f.errorString();
        return false;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_errorNumber = int(f.error());
        m_errorText = f.errorString();
        return false;
    }
    openBytes(std::move(bytes), path);
    return true;
}

void CsvReader::openBytes(QByteArray bytes, const QString& name)
{
    close();
    m_fileName = name;
    m_data = std::move(bytes);
    // An end-of-file mark ends the text.
    const qint64 eof = m_data.indexOf('\x1A');
    if (eof >= 0)
        m_data.truncate(eof);
    m_bodyStart = m_data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    m_utf8 = isValidUtf8(m_data);
    m_open = true;
    rewind();
}

void CsvReader::close()
{
    m_data.clear();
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

bool CsvReader::isLineBreak(qint64 i) const
{
    const char c = m_data.at(i);
    return c == '\r' || c == '\n';
}

// Finds where the record starting at `start` ends: its content end (before
// the line break) and where the next record starts; counts the line breaks
// read inside quoted fields.
qint64 CsvReader::scanRecordEnd(qint64 start, qint64* contentEnd, int* breaks)
{
    const char* d = m_data.constData();
    const qint64 n = m_data.size();
    auto afterBreak = [&](qint64 e) {
        *contentEnd = e;
        if (e >= n)
            return n;
        if (d[e] == '\r' && e + 1 < n && d[e + 1] == '\n')
            return e + 2;
        return e + 1;
    };
    auto breakLength = [&](qint64 e) { return (d[e] == '\r' && e + 1 < n && d[e + 1] == '\n') ? 2 : 1; };
    *breaks = 0;
    qint64 i = start;
    for (;;) {
        if (i >= n || d[i] == '\r' || d[i] == '\n')
            return afterBreak(i);
        if (d[i] != '"') {
            while (i < n && d[i] != ',' && d[i] != '\r' && d[i] != '\n')
                ++i;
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
                if (j + 1 < n && d[j + 1] == '"') {
                    j += 2;
                    continue;
                }
                close = j;
                break;
            }
            if (c == '\r' || c == '\n') {
                // Over the line break only when a proper closing quote follows.
                qint64 q = j + breakLength(j);
                qint64 found = -1;
                while (q < n && q - j < kMaxFieldSpan) {
                    if (d[q] == '"') {
                        if (q + 1 < n && d[q + 1] == '"') {
                            q += 2;
                            continue;
                        }
                        found = q;
                        break;
                    }
                    ++q;
                }
                const bool closes = found >= 0
                    && (found + 1 >= n || d[found + 1] == ',' || d[found + 1] == '\r' || d[found + 1] == '\n');
                if (!closes) {
                    const int line = m_nextLineNumber + *breaks;
                    if (m_unclosed.isEmpty() || m_unclosed.last() < line)
                        m_unclosed.append(line);
                    return afterBreak(j);
                }
                j += breakLength(j);
                ++*breaks;
                continue;
            }
            ++j;
        }
        if (close < 0) {
            const int line = m_nextLineNumber + *breaks;
            if (m_unclosed.isEmpty() || m_unclosed.last() < line)
                m_unclosed.append(line);
            return afterBreak(n);
        }
        i = close + 1;
        if (i >= n || d[i] == '\r' || d[i] == '\n')
            return afterBreak(i);
        ++i;   // the one character after the closing quote (normally the separator)
    }
}

qint64 CsvReader::nextLine()
{
    if (!m_open || m_next >= m_data.size()) {
        m_pos = -1;
        return 0;
    }
    const qint64 start = m_next;
    qint64 end = 0;
    int breaks = 0;
    m_next = scanRecordEnd(start, &end, &breaks);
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
    const char* p = m_data.constData() + from;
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
    const char* d = m_data.constData();
    if (m_pos >= 0) {
        qint64 k = m_pos;
        while (k < m_recEnd && d[k] == ' ')
            ++k;
        if (k >= m_recEnd)
            m_pos = -1;
    }
    if (m_pos < 0) {
        field.clear();
        return CsvNoField;
    }
    if (d[m_pos] == '"') {
        qint64 j = m_pos + 1;
        qint64 close = -1;
        while (j < m_recEnd) {
            if (d[j] == '"') {
                if (j + 1 < m_recEnd && d[j + 1] == '"') {
                    j += 2;
                    continue;
                }
                close = j;
                break;
            }
            ++j;
        }
        if (close >= 0) {
            field = decode(m_pos + 1, close);
            m_pos = close + 2 < m_recEnd ? close + 2 : -1;
            if (close + 2 == m_recEnd)
                m_pos = -1;
        } else {
            field = decode(m_pos + 1, m_recEnd);
            m_pos = -1;
        }
        if (field.contains(QLatin1Char('"')))
            field.replace(QLatin1String("\"\""), QLatin1String("\""));
        field = normaliseBreaks(std::move(field));
        return CsvQuotedField;
    }
    const qint64 comma = m_data.indexOf(',', m_pos);
    if (comma >= 0 && comma < m_recEnd) {
        field = decode(m_pos, comma);
        m_pos = comma + 1;
    } else {
        field = decode(m_pos, m_recEnd);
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
