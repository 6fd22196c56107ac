// How a transfer's end reads to the user: the server's own words for a
// refusal or a refused log-on, and a hint when a server may expect TLS from
// the start. And what a real server on loopback is given: a message whose
// attachments are read as it goes out is, byte for byte, the message built
// whole in memory as the program built it before.
#include "exchange/email/emailfixture.h"
#include "exchange/email/smtpsender.h"
#include "support/testsupport.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {
using ktest::q;

// ---- The message built whole, as the program built it before its attachments
// were read as it goes out (kept as it was: the reference the stream must match).

QByteArray referenceFileName(const char* parameter, const QString& name)
{
    bool ascii = true;
    for (QChar c : name)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() <= 0x7E;
    // RFC 2231 form for a name with a character outside 0x20 to 0x7E: the UTF-8 bytes go
    // percent-encoded, without quotes. "日本.pdf" with parameter "name" gives
    // name*=UTF-8''%E6%97%A5%E6%9C%AC.pdf. Quotes in such a name need no backslash, since they are
    // percent-encoded as well.
    if (!ascii)
        return QByteArray(parameter) + "*=UTF-8''" + QUrl::toPercentEncoding(name);
    QByteArray quoted;
    for (QChar c : name) {
        // Inside a quoted string a bare quote would end the name early and a bare backslash would
        // swallow the next character, so both get a backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += '\\';
        // Narrowing to one byte loses nothing here: names with anything above 0x7E have already
        // returned.
        quoted += char(c.unicode());
    }
    return QByteArray(parameter) + "=\"" + quoted + '"';
}

QByteArray referenceDate(const QDateTime& d)
{
    // The sign is written separately, so the offset is made positive before it is split into hours
    // and minutes: 3600 seconds are 60 minutes and give "+0100", -19800 are 330 and give "-0530".
    // The C locale keeps day and month names English whatever the machine's language.
    const int minutes = std::abs(d.offsetFromUtc()) / 60;
    return QLocale::c().toString(d, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1()
        + (d.offsetFromUtc() < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0')
        + QByteArray::number(minutes % 60).rightJustified(2, '0');
}

QByteArray referenceMessage(const kn::OutgoingMail& mail)
{
    // Random on every call, like the Message-ID below, so two builds of the same mail never
    // compare equal as they stand; comparable() evens both out first.
    const QByteArray boundary = "=_Kestrelon_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QString domain = mail.from.address.section(QLatin1Char('@'), 1);
    if (domain.isEmpty())
        domain = QStringLiteral("localhost");
    QByteArray m;
    if (mail.date.isValid())
        m += "Date: " + referenceDate(mail.date) + "\r\n";
    m += "From: " + kn::formatMailbox(mail.from) + "\r\n";
    m += "To: " + kn::formatMailbox(mail.to) + "\r\n";
    // A blank subject leaves the header out altogether. The 9 is the length of "Subject: ", which
    // shares the first line with the encoded text.
    if (!mail.subject.trimmed().isEmpty())
        m += "Subject: " + kn::encodeHeaderText(mail.subject, 9) + "\r\n";
    m += "Message-ID: <" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '.'
        + QByteArray::number(mail.date.isValid() ? mail.date.toMSecsSinceEpoch() : 0, 36) + '@' + domain.toLatin1() + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "X-Mailer: Kestrelon\r\n";
    // The part carries its own headers and the blank line that ends them, so it serves both as the
    // tail of a simple message and as the first part of a multipart one. The boundary lines
    // further down rely on the encoded body ending in CRLF, as a delimiter must start a line.
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        + kn::quotedPrintable(mail.body);
    if (mail.attachments.isEmpty()) {
        m += textPart;
        return m;
    }
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // Text before the first boundary is a preamble: mail programs that know MIME skip it.
    m += "This is a message in MIME format.\r\n";
    m += "--" + boundary + "\r\n" + textPart;
    for (const QString& path : mail.attachments) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // The file is encoded in one go, so "=" padding can stand only at its very end. Chunks
        // read one by one must give the same text.
        const QByteArray b64 = f.readAll().toBase64();
        const QString name = QFileInfo(path).fileName();
        m += "--" + boundary + "\r\n";
        m += "Content-Type: application/octet-stream;\r\n " + referenceFileName("name", name) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment;\r\n " + referenceFileName("filename", name) + "\r\n\r\n";
        // 76 characters of base64 hold 57 bytes. A file of 58 bytes encodes to 80 characters and
        // gives lines of 76 and 4; an empty file gives no line, and the next boundary follows the
        // blank line directly.
        for (qsizetype i = 0; i < b64.size(); i += 76)
            m += b64.mid(i, 76) + "\r\n";
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

// A message as the server took it, with what changes on every send (the
// Message-ID and the part boundary) put as fixed words.
QByteArray comparable(QByteArray raw)
{
    static const QRegularExpression id(QStringLiteral("Message-ID: <[^>]*>"));
    static const QRegularExpression boundary(QStringLiteral("boundary=\"([^\"]*)\""));
    // Latin-1 maps each byte to one character and back, so raw bytes of any value survive the trip
    // through QString.
    const QString text = QString::fromLatin1(raw);
    // The boundary is read from the header and then replaced wherever it occurs, in the header and
    // in every delimiter line. A message without attachments has none and keeps its bytes.
    if (const auto b = boundary.match(text); b.hasMatch())
        raw.replace(b.captured(1).toLatin1(), "BOUNDARY");
    return QString::fromLatin1(raw).replace(id, QStringLiteral("Message-ID: <ID>")).toLatin1();
}

} // namespace

// Headers, bodies and base64 lines are read out of the files a chunk at a
// time (a chunk is 4,096 lines of 57 bytes): the server is given what the
// whole message built in memory gave it, for files around a line's and a
// chunk's end, an empty file, several files, and text and names beyond ASCII.
TEST(SmtpSender, AMessageReadAsItGoesIsTheWholeMessageByteForByte)
{
    // Attachments are read while their message goes out, so this folder has to outlast the
    // sending; declared first, it is removed last.
    QTemporaryDir dir;
    auto file = [&](const QString& name, qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        // A chunk is 912 times 256 bytes, so the first term alone would fill every chunk alike,
        // and a chunk sent twice or out of order would go unseen. Adding i / 251 shifts the values
        // from one chunk to the next.
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char((i * 7919 + i / 251) & 0xFF);
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == size);
        return path;
    };
    // 57 is a multiple of 3, so full lines and full chunks encode without padding and can be
    // joined.
    constexpr qint64 kLine = 57, kChunk = 57 * 4096;
    struct Case {
        const char* name;
        QString subject, body;
        QStringList files;
    };
    // The lone dot in the first body matters because such a line ends the data in SMTP if it goes
    // out as it is. The file of two chunks and 20 bytes leaves a short third read, whose last line
    // is 28 characters with one "=".
    const QList<Case> cases = {
        {"no attachment", q("Plain"), q("Hello\n.\n..two dots\nend "), {}},
        {"text beyond ASCII", q("Café crème — ½ price ✓"), q("Grüße,\n") + QString(300, QChar(0x65E5)), {}},
        {"an empty file", q("Empty"), q("See the file."), {file(q("empty.txt"), 0)}},
        {"one byte", q("One"), q("x"), {file(q("one.bin"), 1)}},
        {"a line less one", q("Lines"), q("x"), {file(q("l-1.bin"), kLine - 1)}},
        {"a line", q("Lines"), q("x"), {file(q("l.bin"), kLine)}},
        {"a line and one", q("Lines"), q("x"), {file(q("l+1.bin"), kLine + 1)}},
        {"a chunk less one", q("Chunks"), q("x"), {file(q("c-1.bin"), kChunk - 1)}},
        {"a chunk", q("Chunks"), q("x"), {file(q("c.bin"), kChunk)}},
        {"a chunk and one", q("Chunks"), q("x"), {file(q("c+1.bin"), kChunk + 1)}},
        {"two chunks and part of a line", q("Chunks"), q("x"), {file(q("2c.bin"), 2 * kChunk + 20)}},
        {"several, named beyond ASCII", q("Größe ✓"), q("Zoë,\n\nthe files.\n"),
         {file(q("data, part 1.bin"), 70000), file(q("Größe \"quoted\".txt"), 7), file(q("日本.pdf"), kChunk + kLine),
          file(q("nothing"), 0)}},
    };

    ktest::SmtpServer server;
    ASSERT_TRUE(server.start({}));
    kn::SmtpSettings settings;
    settings.server = q("127.0.0.1");
    settings.port = server.port;
    settings.timeoutSeconds = 20;
    kn::SmtpSender sender(settings);
    int sent = 0;
    QStringList problems;
    QObject::connect(&sender, &kn::SmtpSender::messageSent, [&](int) { ++sent; });
    // These three signals share one signature, which lets a single loop connect them. Each report
    // adds one entry, so sent plus problems counts the messages that are done.
    for (auto signal : {&kn::SmtpSender::messageRefused, &kn::SmtpSender::failed, &kn::SmtpSender::notRead})
        QObject::connect(&sender, signal, [&](int, const QString& e) { problems << e; });
    int number = 0;
    QList<qint64> sizes;   // the streamed messages' sizes as told before they went
    for (const Case& c : cases) {
        kn::OutgoingMail mail;
        mail.from = {q("Kestrel Office"), q("office@example.com")};
        mail.to = {q("Zoë Smith, Jr."), q("zoe@example.com")};
        mail.subject = c.subject;
        mail.body = c.body;
        mail.attachments = c.files;
        // A fixed date with an offset of one hour: both builds write "Wed, 13 Mar 2024 09:30:05
        // +0100".
        mail.date = QDateTime(QDate(2024, 3, 13), QTime(9, 30, 5), QTimeZone(3600));
        kn::MimeMessage whole;
        // The reference goes in as one piece of ready bytes and takes the same road through the
        // sender as the streamed message.
        whole.pieces.push_back({referenceMessage(mail), QString()});
        kn::MimeMessage streamed;
        QString error;
        ASSERT_TRUE(kn::buildMimeMessage(mail, &streamed, &error)) << c.name << ": " << error.toStdString();
        sizes << streamed.size();
        // The order counts: the reference first, then the streamed message, so case i is found at
        // 2 * i and 2 * i + 1 among the messages received.
        sender.send({++number, q("office@example.com"), q("zoe@example.com"), q("Zoë"), whole});
        sender.send({++number, q("office@example.com"), q("zoe@example.com"), q("Zoë"), streamed});
    }
    // Failures count towards the total too, so a refused message ends the wait at once and its
    // text is shown below, instead of the time limit running out.
    ASSERT_TRUE(ktest::waitFor([&] { return sent + problems.size() == number; }));
    ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), number);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QByteArray whole = QByteArray::fromBase64(got[2 * i][QLatin1String("raw")].toString().toLatin1());
        const QByteArray streamed = QByteArray::fromBase64(got[2 * i + 1][QLatin1String("raw")].toString().toLatin1());
        // Two missing messages would both be empty and compare equal; this keeps such a pair from
        // passing.
        EXPECT_FALSE(whole.isEmpty());
        EXPECT_EQ(streamed.size(), sizes[i]);
        const QByteArray a = comparable(whole), b = comparable(streamed);
        // Finds the first differing byte for the failure text only. If one message is the start of
        // the other, it stops at the shorter one's end. The excerpt begins 40 bytes earlier, or at
        // 0 when the difference lies nearer the start.
        qsizetype at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        EXPECT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b) << "they differ at byte " << at << ": " << a.mid(std::max<qsizetype>(0, at - 40), 80).toStdString()
                            << "\n  against " << b.mid(std::max<qsizetype>(0, at - 40), 80).toStdString();
    }
}

TEST(SmtpOutcome, RefusalsAndFailuresNameTheProblem)
{
    kn::SmtpSettings plain;
    plain.server = q("mail.example.com");
    plain.port = 2525;
    kn::SmtpSettings implicit = plain;
    implicit.tls = kn::SmtpTls::Implicit;
    struct Case {
        const char* name;
        CURLcode code;
        long reply;
        // The transfer library's own text, as against serverReply, the server's line. The server's
        // words are preferred; with none, the reply number is shown with this text in brackets.
        const char* detail;
        const char* serverReply;
        const kn::SmtpSettings* settings;
        // The curl code alone does not decide this: CURLE_SEND_ERROR with 550 is Refused, with 421
        // it is Fatal, as the server has ended the session.
        kn::SmtpOutcome::Kind kind;
        const char* error;
        bool atGreeting = false;
    };
    // The hint about TLS is expected only where the connection began plain and no reply came. A
    // server expecting TLS waits for the client's first bytes while the client waits for a
    // greeting, so both stay silent. A reply such as 354 proves the server speaks plainly, and
    // with implicit TLS the advice would be pointless.
    const Case cases[] = {
        {"a refusal in the server's words", CURLE_SEND_ERROR, 550, "RCPT failed: 550", "550 5.1.1 No such user", &plain,
         kn::SmtpOutcome::Refused, "refused by the server: 550 5.1.1 No such user"},
        {"a refusal without words", CURLE_SEND_ERROR, 550, "RCPT failed: 550", "", &plain, kn::SmtpOutcome::Refused,
         "refused by the server: 550 (RCPT failed: 550)"},
        {"a refused log-on", CURLE_LOGIN_DENIED, 535, "Login denied", "535 5.7.8 Authentication credentials invalid", &plain,
         kn::SmtpOutcome::Fatal,
         "The mail server mail.example.com:2525 refused the user name or password (535 5.7.8 Authentication credentials invalid)."},
        {"silence, maybe TLS from the start", CURLE_OPERATION_TIMEDOUT, 0, "", "", &plain, kn::SmtpOutcome::Fatal,
         "The mail server mail.example.com:2525 did not answer in time. If it expects TLS from the start, choose \"TLS from the "
         "start\" as the connection security on the e-mail page."},
        {"silence with TLS from the start", CURLE_OPERATION_TIMEDOUT, 0, "", "", &implicit, kn::SmtpOutcome::Fatal,
         "The mail server mail.example.com:2525 did not answer in time."},
        {"silence after plain answers", CURLE_OPERATION_TIMEDOUT, 354, "", "354 End data with <CR><LF>.<CR><LF>", &plain,
         kn::SmtpOutcome::Fatal, "The mail server mail.example.com:2525 did not answer in time."},
        {"a refusal at the greeting", CURLE_WEIRD_SERVER_REPLY, 554, "Got unexpected smtp-server response: 554",
         "554 5.3.2 No SMTP service here", &plain, kn::SmtpOutcome::Fatal,
         "The mail server mail.example.com:2525 refused the connection: 554 5.3.2 No SMTP service here.", true},
        {"the session ended by the server", CURLE_SEND_ERROR, 421, "RCPT failed: 421", "421 4.7.0 Too many errors", &plain,
         kn::SmtpOutcome::Fatal, "The mail server mail.example.com:2525 closed the connection: 421 4.7.0 Too many errors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kn::SmtpOutcome o = kn::smtpOutcome(int(c.code), c.reply, q(c.detail), *c.settings, q(c.serverReply), c.atGreeting);
        EXPECT_EQ(o.kind, c.kind);
        // The whole sentence is compared, so a change of wording in the program has to be made in
        // the table as well.
        EXPECT_EQ(o.error.toStdString(), c.error);
    }
}
