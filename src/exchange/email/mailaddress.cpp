/*
 * Turns mailbox text into a name and a checked address, and turns both back into header bytes.
 * Reading goes through parseMailbox, which splits at the angle bracket, undoes the quoting and
 * lets isValidAddrSpec decide about the address. Writing goes through formatMailbox and
 * encodeDisplayName for a mailbox, or encodeHeaderText for a subject, and both ways end in
 * encodedWords when plain ASCII will not do. Nothing is shared between calls but two constant
 * patterns.
 */
#include "exchange/email/mailaddress.h"

#include <QRegularExpression>

#include <algorithm>

namespace kn {

namespace {

bool hasControl(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

bool isPrintableAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Words of at most 45 UTF-8 bytes each (60 base64 characters, 72 with the
// "=?UTF-8?B?" frame), cut only between characters. The first word is shorter
// when firstLineUsed characters of its line are taken ("Subject: "), so that
// no line passes 76 characters.
QByteArray encodedWords(const QString& text, int firstLineUsed = 0)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    int start = 0;
    while (start < utf8.size()) {
        // Base64 turns 3 bytes into 4 characters and the frame takes 12, so dividing before
        // multiplying keeps whole groups. With "Subject: " (9) the room is (76 - 9 - 12) / 4 * 3 =
        // 39 bytes, giving 52 + 12 + 9 = 73 characters.
        const int room = out.isEmpty() ? std::clamp((76 - firstLineUsed - 12) / 4 * 3, 3, 45) : 45;
        int end = std::min<int>(start + room, int(utf8.size()));
        while (end < utf8.size() && end > start && (uchar(utf8[end]) & 0xC0) == 0x80)
            --end;   // never begin the next word inside a character
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QString oneLine(QString s)
{
    for (QChar& c : s)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return s;
}

} // namespace

bool isValidAddrSpec(const QString& text)
{
    // Each domain label has 1 to 63 characters (1 + 61 + 1) and neither starts nor ends with a
    // hyphen; a domain of one label is accepted.
    static const QRegularExpression re(QStringLiteral(
        R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$)"));
    return text.size() <= 254 && re.match(text).hasMatch();
}

std::optional<MailAddress> parseMailbox(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || hasControl(t))
        return std::nullopt;
    MailAddress m;
    // The last "<" is taken, so one inside a quoted name stays part of the name.
    const qsizetype open = t.lastIndexOf(QLatin1Char('<'));
    if (open >= 0) {
        if (!t.endsWith(QLatin1Char('>')))
            return std::nullopt;
        m.address = t.mid(open + 1, t.size() - open - 2).trimmed();
        QString name = t.left(open).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
            QString inner;
            for (qsizetype i = 1; i + 1 < name.size(); ++i) {
                // A backslash gives way to the character after it, but one right before the
                // closing quote is kept as it is.
                if (name[i] == QLatin1Char('\\') && i + 2 < name.size())
                    ++i;
                inner += name[i];
            }
            name = inner;
        } else if (name.contains(QLatin1Char('<')) || name.contains(QLatin1Char('>'))) {
            return std::nullopt;
        }
        m.name = name.trimmed();
    } else {
        m.address = t;
    }
    if (!isValidAddrSpec(m.address))
        return std::nullopt;
    return m;
}

QByteArray encodeDisplayName(const QString& name)
{
    const QString n = oneLine(name).simplified();
    if (n.isEmpty())
        return {};
    // A name that reads like an encoded word is encoded itself, as subjects
    // are, so no mail program shows it decoded into a name it never was.
    if (!isPrintableAscii(n) || n.contains(QLatin1String("=?")))
        return encodedWords(n);
    // Blanks are allowed between atoms, so "Ann Lee" goes out plain, while the comma in "Lee, Ann"
    // or the dot in "J. Lee" leads to quoting.
    static const QRegularExpression atoms(QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~ -]+$)"));
    if (atoms.match(n).hasMatch())
        return n.toLatin1();
    QByteArray quoted = "\"";
    for (QChar c : n) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + '"';
}

QByteArray formatMailbox(const MailAddress& mailbox)
{
    const QByteArray address = mailbox.address.toLatin1();
    const QByteArray name = encodeDisplayName(mailbox.name);
    if (name.isEmpty())
        return address;
    return name + " <" + address + '>';
}

QByteArray encodeHeaderText(const QString& text, int firstLineUsed)
{
    const QString t = oneLine(text);
    // Plain text is returned unfolded whatever its length; firstLineUsed counts for encoded words
    // alone.
    if (isPrintableAscii(t) && !t.contains(QLatin1String("=?")))
        return t.toLatin1();
    return encodedWords(t, firstLineUsed);
}

} // namespace kn
