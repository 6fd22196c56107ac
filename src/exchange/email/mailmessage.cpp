/*
 * Prepares the strings of a mail (body, signature, recipient, attachment list), lays the mail out
 * as MIME and hands it out as a byte stream. buildMimeMessage makes pieces that are either
 * finished text or a file path. MimeReader walks them: open() opens the files and notes size and
 * time, and read() copies text directly or goes through fill() for base64 chunks. open() must
 * succeed before a message with attachments is read, and the MimeMessage must outlive its reader.
 * After a failure read() keeps returning -1.
 */
#include "exchange/email/mailmessage.h"

#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace kn {

namespace {

QString trimmedEnd(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    s.truncate(n);
    return s;
}

// A UTF-8 byte string cut so that no character is split.
QByteArray wholeCharacters(QByteArray bytes)
{
    qsizetype i = bytes.size();
    qsizetype back = 0;
    // Steps back over the continuation bytes at the end to the byte before them. If that is a lead
    // byte that wants more than were passed, the cut fell inside its character: E2 82 has back = 1
    // and need = 2, so both bytes go.
    while (i > 0 && back < 4 && (uchar(bytes[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++back;
    }
    if (i > 0 && uchar(bytes[i - 1]) >= 0xC0) {
        const uchar lead = uchar(bytes[i - 1]);
        const int need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        if (back < need)
            bytes.truncate(i - 1);
    }
    return bytes;
}

// An attachment is read in chunks of whole base64 lines (57 bytes each), so
// that the lines of its chunks, one after the other, are the file's lines.
constexpr qint64 kChunkBytes = 57 * 4096;

void base64Lines(const QByteArray& data, QByteArray* out)
{
    const QByteArray b64 = data.toBase64();
    // The size must match what the loop below writes, since it goes through a raw pointer; the
    // short last line gets its CRLF too.
    out->resize(base64LinesSize(data.size()));
    char* o = out->data();
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        const qsizetype n = std::min<qsizetype>(76, b64.size() - i);
        std::memcpy(o, b64.constData() + i, size_t(n));
        o += n;
        *o++ = '\r';
        *o++ = '\n';
    }
}

QString unreadable(const QString& path, const QString& why = {})
{
    return QStringLiteral("The attachment could not be read: ") + path
        + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
}

QString changedWhileSent(const QString& path)
{
    return QStringLiteral("The attachment changed while it was being sent: ") + path;
}

// An open file's size and modification time (ns), from the file itself,
// whatever its name now leads to.
bool openFileState(const QFile& f, qint64* size, qint64* modified)
{
    struct stat st {};
    if (::fstat(f.handle(), &st) != 0)
        return false;
    *size = qint64(st.st_size);
    *modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// An attachment's file name parameter: a quoted string for a printable ASCII
// name, else the RFC 2231 form (UTF-8, percent-encoded).
QByteArray fileNameParameter(const char* parameter, const QString& name)
{
    bool ascii = true;
    for (QChar c : name)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() <= 0x7E;
    // Control characters fail the test as well, so a line break in a file name leaves here
    // percent-encoded and cannot end the header line.
    if (!ascii)
        return QByteArray(parameter) + "*=UTF-8''" + QUrl::toPercentEncoding(name);
    QByteArray quoted;
    for (QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return QByteArray(parameter) + "=\"" + quoted + '"';
}

QByteArray rfc5322Date(const QDateTime& d)
{
    // The sign is written separately, so hours and minutes come from the absolute offset: -12600
    // seconds give 210 minutes and "-0330". The C locale keeps day and month names English.
    const int minutes = std::abs(d.offsetFromUtc()) / 60;
    return QLocale::c().toString(d, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1()
        + (d.offsetFromUtc() < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0')
        + QByteArray::number(minutes % 60).rightJustified(2, '0');
}

} // namespace

// ---- The attachment list --------------------------------------------------------

QStringList splitAttachmentList(const QString& list)
{
    QStringList files;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one, so "a""b,c" reads as the single
                // path a"b,c.
                if (i + 1 < list.size() && list[i + 1] == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"') && cur.trimmed().isEmpty()) {
            // A quote opens a quoted path only where nothing but blanks came before it in the
            // entry; elsewhere it is an ordinary character. The blanks are dropped.
            cur.clear();
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            if (!cur.trimmed().isEmpty())
                files << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty())
        files << cur.trimmed();
    return files;
}

QString joinAttachmentList(const QStringList& files)
{
    QStringList parts;
    for (const QString& f : files) {
        const QString t = f.trimmed();
        if (t.isEmpty())
            continue;
        // A quote needs the wrapping too, because splitAttachmentList takes one at the start of an
        // entry as an opening: a"b becomes "a""b".
        if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')))
            parts << QLatin1Char('"') + QString(t).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
        else
            parts << t;
    }
    return parts.join(QLatin1Char(','));
}

QString appendAttachment(const QString& list, const QString& file)
{
    // Splitting and joining again, instead of adding a comma and the path, lets joinAttachmentList
    // quote the new path if needed and skip it if blank.
    QStringList files = splitAttachmentList(list);
    files << file;
    return joinAttachmentList(files);
}

// ---- The body ---------------------------------------------------------------------

QString readSignature(const QString& path, bool* loaded)
{
    if (loaded)
        *loaded = false;
    const QString p = path.trimmed();
    // Only a file is read, as the signature's file dialog takes only files:
    // a pipe would hold the opening until something writes to it.
    if (p.isEmpty() || !QFileInfo(p).isFile())
        return {};
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray block = f.read(kSignatureLimit);
    // An empty file that reads without error counts as loaded, with an empty text.
    if (block.isEmpty() && f.error() != QFileDevice::NoError)
        return {};
    QString text;
    const QByteArray whole = wholeCharacters(block);
    text = QString::fromUtf8(whole);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(block);   // not UTF-8: one byte, one character
    if (loaded)
        *loaded = true;
    return trimmedEnd(text);
}

QString buildBody(const QString& greeting, const QString& text, const QString& signature, bool withSignature)
{
    QString body = greeting.trimmed();
    if (withSignature)   // without a greeting the text opens the message, as without a signature
        body = (body.isEmpty() ? QString() : body + QStringLiteral("\n\n")) + text.trimmed() + QStringLiteral("\n\n")
            + signature.trimmed();
    else if (!body.isEmpty())
        body = body + QStringLiteral("\n\n") + text.trimmed();
    else
        body = text.trimmed();
    body.replace(QStringLiteral("\n\r\n\r"), QStringLiteral("\n\n"));
    body.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\n\n"));
    body.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Lone CRs come last: done before the pairs, this would turn each CR LF into two line breaks.
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));   // no lone CR reaches the wire
    body = trimmedEnd(body);
    if (body.size() > kBodyLimit) {
        qsizetype n = kBodyLimit;
        // The low half of the pair would be lost at position n, so the high half goes too and the
        // body ends at 16383 units.
        if (body[n - 1].isHighSurrogate())
            --n;
        body.truncate(n);
    }
    return body;
}

Recipient recipientOf(const QString& firstName, const QString& lastName, const QString& eMail)
{
    Recipient r;
    if (eMail.contains(QLatin1Char('>'))) {
        r.toText = eMail.trimmed();
        return r;
    }
    QString name = firstName.trimmed() + QLatin1Char(' ') + lastName.trimmed();
    // A control character a file brought into a name (a tab, a vertical tab
    // for a line break) is a blank: the text is read back as a mailbox,
    // which takes none, and the contact's valid address went unsent.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    r.toText = name + QStringLiteral(" <") + eMail.trimmed() + QLatin1Char('>');
    r.greeting = name + QLatin1Char(',');
    return r;
}

// ---- The message -----------------------------------------------------------------

QByteArray quotedPrintable(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    QByteArray line;
    auto flushSoft = [&] {
        out += line + "=\r\n";
        line.clear();
    };
    static const char hex[] = "0123456789ABCDEF";
    auto encoded = [](uchar c) {
        QByteArray e("=");
        e += hex[c >> 4];
        e += hex[c & 15];
        return e;
    };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8[i]);
        if (c == '\n') {
            // A blank or tab before a line break would be lost in transit.
            if (!line.isEmpty() && (line.endsWith(' ') || line.endsWith('\t'))) {
                // A hard-broken line may use all 76 characters. At 75 ending in a blank, chopping
                // leaves 74 and the 3 encoded characters would make 77, so a soft break comes
                // first.
                const uchar last = uchar(line.back());
                line.chop(1);
                const QByteArray e = encoded(last);
                if (line.size() + e.size() > 76)
                    flushSoft();
                line += e;
            }
            out += line + "\r\n";
            line.clear();
            continue;
        }
        QByteArray piece;
        const bool safe = (c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t';
        if (!safe || (c == '.' && line.isEmpty()))
            piece = encoded(c);
        else
            piece = QByteArray(1, char(c));
        // Keep a character's bytes on one line: its lead byte opens a group.
        int group = 1;
        if (c >= 0xC0) {
            group = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            for (int k = 1; k < group && i + k < utf8.size(); ++k)
                piece += encoded(uchar(utf8[i + k]));
            i += group - 1;
        }
        // The limit is 75, not 76, because a soft break adds the "=".
        if (line.size() + piece.size() > 75)
            flushSoft();
        // The earlier test saw a line that was not empty; a soft break may just have emptied it,
        // and a dot must not open a line, because SMTP ends the message at a line with a lone dot.
        if (line.isEmpty() && piece == ".")
            piece = encoded('.');
        line += piece;
    }
    // Text that does not end in a line feed still gets its CRLF, so a boundary after it starts on
    // a line of its own.
    if (!line.isEmpty()) {
        if (line.endsWith(' ') || line.endsWith('\t')) {
            const uchar last = uchar(line.back());
            line.chop(1);
            line += encoded(last);
        }
        out += line + "\r\n";
    }
    return out;
}

qint64 base64LinesSize(qint64 bytes)
{
    // Both divisions round up, for the padding and for the short last line: 58 bytes give 80
    // characters on 2 lines, so 84 bytes. No bytes give 0.
    const qint64 b64 = (bytes + 2) / 3 * 4;
    return b64 + (b64 + 75) / 76 * 2;
}

// Looks at the files by name at the time of the call, so it can differ from MimeReader::size(),
// which is fixed when the files are opened.
qint64 MimeMessage::size() const
{
    qint64 n = 0;
    for (const Piece& p : pieces)
        n += p.file.isEmpty() ? p.text.size() : base64LinesSize(QFileInfo(p.file).size());
    return n;
}

bool buildMimeMessage(const OutgoingMail& mail, MimeMessage* out, QString* error)
{
    // "=_" cannot occur in either kind of part: quotedPrintable follows "=" with hex digits or a
    // line end, and base64 has no underscore.
    const QByteArray boundary = "=_Kestrelon_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QString domain = mail.from.address.section(QLatin1Char('@'), 1);
    if (domain.isEmpty())
        domain = QStringLiteral("localhost");

    MimeMessage message;
    QByteArray m;
    if (mail.date.isValid())
        m += "Date: " + rfc5322Date(mail.date) + "\r\n";
    m += "From: " + formatMailbox(mail.from) + "\r\n";
    m += "To: " + formatMailbox(mail.to) + "\r\n";
    if (!mail.subject.trimmed().isEmpty())
        m += "Subject: " + encodeHeaderText(mail.subject, 9) + "\r\n";
    m += "Message-ID: <" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '.'
        + QByteArray::number(mail.date.isValid() ? mail.date.toMSecsSinceEpoch() : 0, 36) + '@' + domain.toLatin1() + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "X-Mailer: Kestrelon\r\n";

    // The part brings its own headers, so it can follow the message headers directly or a boundary
    // line.
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        + quotedPrintable(mail.body);
    if (mail.attachments.isEmpty()) {
        m += textPart;
    } else {
        m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
        m += "This is a message in MIME format.\r\n";
        m += "--" + boundary + "\r\n" + textPart;
        for (const QString& path : mail.attachments) {
            // Checked now, read as it goes out. A pipe or a device is no file:
            // opening one would wait for a writer.
            QFile f(path);
            if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
                if (error)
                    *error = unreadable(path, QFileInfo(path).isFile() ? f.errorString() : QString());
                return false;
            }
            const QString name = QFileInfo(path).fileName();
            m += "--" + boundary + "\r\n";
            m += "Content-Type: application/octet-stream;\r\n " + fileNameParameter("name", name) + "\r\n";
            m += "Content-Transfer-Encoding: base64\r\n";
            m += "Content-Disposition: attachment;\r\n " + fileNameParameter("filename", name) + "\r\n\r\n";
            // The text so far is closed off before the file, so two attachments give five pieces:
            // text, file, text, file, text. MimeReader tells them apart by an empty file field.
            message.pieces.push_back({m, QString()});
            message.pieces.push_back({QByteArray(), path});
            m.clear();
        }
        m += "--" + boundary + "--\r\n";
    }
    message.pieces.push_back({m, QString()});
    *out = std::move(message);
    return true;
}

// ---- Reading the message out -------------------------------------------------------

MimeReader::MimeReader(const MimeMessage& message)
{
    // Pointers into message.pieces are kept, not copies: the vector must not change or go away
    // while the reader is in use.
    for (const MimeMessage::Piece& p : message.pieces)
        m_sources.push_back({&p, nullptr});
}

MimeReader::~MimeReader() = default;

bool MimeReader::fail(const QString& error)
{
    // Errors are final, as read() tests m_error first. The files are closed, and the false lets
    // callers return fail(...) in one step.
    m_error = error;
    for (Source& s : m_sources)
        s.file.reset();
    return false;
}

bool MimeReader::open()
{
    m_size = 0;
    for (Source& s : m_sources) {
        if (s.piece->file.isEmpty()) {
            m_size += s.piece->text.size();
            continue;
        }
        const QString& path = s.piece->file;
        s.file = std::make_unique<QFile>(path);
        if (!QFileInfo(path).isFile())
            return fail(unreadable(path));
        if (!s.file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return fail(unreadable(path, s.file->errorString()));
        // Taken from the open handle, not the path, so the numbers belong to the file that will be
        // read even if the name is replaced.
        if (!openFileState(*s.file, &s.size, &s.modified))
            return fail(unreadable(path));
        m_size += base64LinesSize(s.size);
    }
    return true;
}

bool MimeReader::fill(Source& s)
{
    const QString& path = s.piece->file;
    // A 500000-byte file comes in chunks of 233472, 233472 and 33056 bytes; only the last may not
    // be a multiple of 57, so no padding or short line falls in the middle.
    m_in.resize(std::min(kChunkBytes, s.size - s.read));
    qint64 got = 0;
    // A read may return less than asked for, and a partly filled chunk would break the base64
    // lines, so it goes on until the chunk is full.
    while (got < m_in.size()) {
        const qint64 n = s.file->read(m_in.data() + got, m_in.size() - got);
        if (n < 0)
            return fail(unreadable(path, s.file->errorString()));
        if (n == 0)   // cut short since it was opened
            return fail(changedWhileSent(path));
        got += n;
    }
    s.read += got;
    base64Lines(m_in, &m_out);
    m_outAt = 0;
    return true;
}

qint64 MimeReader::read(char* data, qint64 max)
{
    if (!m_error.isEmpty())
        return -1;
    qint64 given = 0;
    // One call may span several pieces. An error part way returns -1 whatever the call had already
    // copied, so the caller cannot tell how much is valid and has to give up the message.
    while (given < max && m_at < m_sources.size()) {
        Source& s = m_sources[m_at];
        if (s.piece->file.isEmpty()) {
            const QByteArray& text = s.piece->text;
            const qint64 n = std::min(max - given, text.size() - m_textAt);
            std::memcpy(data + given, text.constData() + m_textAt, size_t(n));
            given += n;
            m_textAt += n;
            if (m_textAt == text.size()) {
                ++m_at;
                m_textAt = 0;
            }
            continue;
        }
        if (!s.file) {   // not opened
            fail(unreadable(s.piece->file));
            return -1;
        }
        // The lines made so far are all given. An empty file arrives here with read and size both
        // 0 and passes on without adding a byte.
        if (m_outAt == m_out.size()) {
            if (s.read == s.size) {
                // Read to its size: it must still be the file that was opened,
                // neither grown nor written to meanwhile.
                qint64 size = 0, modified = 0;
                // This comes before the next text piece, so a changed file stops the message ahead
                // of its closing boundary.
                if (!openFileState(*s.file, &size, &modified) || size != s.size || modified != s.modified) {
                    fail(changedWhileSent(s.piece->file));
                    return -1;
                }
                s.file.reset();
                m_out.clear();
                m_outAt = 0;
                ++m_at;
                continue;
            }
            if (!fill(s))
                return -1;
        }
        const qint64 n = std::min(max - given, m_out.size() - m_outAt);
        std::memcpy(data + given, m_out.constData() + m_outAt, size_t(n));
        given += n;
        m_outAt += n;
    }
    return given;
}

} // namespace kn
