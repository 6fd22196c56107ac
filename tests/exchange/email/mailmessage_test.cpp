// Addresses, bodies and the MIME text of one message, without a server; an
// attachment that changes while its message is read out.
#include "exchange/email/mailaddress.h"
#include "support/testsupport.h"
#include "exchange/email/mailmessage.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using ktest::q;

// The message read out whole, as the server is given it; empty when it could not be.
QByteArray readOut(const kn::MimeMessage& mime, QString* error = nullptr)
{
    kn::MimeReader reader(mime);
    QByteArray out;
    if (!reader.open()) {
        if (error)
            *error = reader.error();
        return {};
    }
    char chunk[65536];
    for (qint64 n; (n = reader.read(chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            if (error)
                *error = reader.error();
            return {};
        }
        out.append(chunk, n);
    }
    return out;
}
} // namespace

TEST(MailAddress, MailboxesAreReadOrRefused)
{
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {"ann@example.com", true, "", "ann@example.com"},
        {"  Ann Lee <ann@example.com> ", true, "Ann Lee", "ann@example.com"},
        {"\"Lee, Ann\" <ann@example.com>", true, "Lee, Ann", "ann@example.com"},
        {"\"Say \\\"hi\\\"\" <a.b+c@mail.example.com>", true, "Say \"hi\"", "a.b+c@mail.example.com"},
        {"", false, "", ""},
        {"@example.com", false, "", ""},
        {"ann@", false, "", ""},
        {"ann@example.com, bob@example.com", false, "", ""},
        {"Ann <ann@example.com>\r\nBcc: x@example.com", false, "", ""},
        {"ann@example.com\nRCPT TO:<x@example.com>", false, "", ""},
        {"Ann <ann@example.com", false, "", ""},
        {"ann lee@example.com", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto m = kn::parseMailbox(q(c.text));
        ASSERT_EQ(m.has_value(), c.ok);
        if (m) {
            EXPECT_EQ(m->name, q(c.name));
            EXPECT_EQ(m->address, q(c.address));
        }
    }
}

TEST(MailAddress, HeaderTextIsQuotedOrEncoded)
{
    EXPECT_EQ(kn::formatMailbox({q("Ann Lee"), q("ann@example.com")}), QByteArray("Ann Lee <ann@example.com>"));
    EXPECT_EQ(kn::formatMailbox({q("Lee, Ann"), q("ann@example.com")}), QByteArray("\"Lee, Ann\" <ann@example.com>"));
    EXPECT_EQ(kn::formatMailbox({q("A \"B\" C"), q("a@example.com")}), QByteArray("\"A \\\"B\\\" C\" <a@example.com>"));
    EXPECT_EQ(kn::formatMailbox({QString(), q("a@example.com")}), QByteArray("a@example.com"));
    EXPECT_EQ(kn::encodeDisplayName(q("Zoë")), QByteArray("=?UTF-8?B?Wm/Dqw==?="));
    EXPECT_EQ(kn::encodeHeaderText(q("Plain subject")), QByteArray("Plain subject"));
    EXPECT_EQ(kn::encodeHeaderText(q("Two\r\nlines")), QByteArray("Two  lines"));
    // A long non-ASCII subject: words of at most 75 characters, split between characters.
    const QString long_ = QString(40, QChar(0x00E9)) + QString(40, QChar(0x65E5));
    const QByteArray h = kn::encodeHeaderText(long_);
    QString decoded;
    for (const QByteArray& word : h.split('\n')) {
        const QByteArray w = word.trimmed();
        EXPECT_LE(w.size(), 75);
        ASSERT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?="));
        const QByteArray bytes = QByteArray::fromBase64(w.mid(10, w.size() - 12));
        EXPECT_FALSE(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter));
        decoded += QString::fromUtf8(bytes);
    }
    EXPECT_EQ(decoded, long_);
}

TEST(MailMessage, BodiesTakeTheGreetingTextAndSignatureWithLfLineEnds)
{
    EXPECT_EQ(kn::buildBody(q("Ann Lee,"), q(" Hi\r\n\r\nthere\r\n "), QString(), false), q("Ann Lee,\n\nHi\n\nthere"));
    EXPECT_EQ(kn::buildBody(QString(), q("a\n\rb\rc"), QString(), false), q("a\nb\nc"));
    EXPECT_EQ(kn::buildBody(q("X,"), q("Text"), q("-- \nSig  "), true), q("X,\n\nText\n\n-- \nSig"));
    // An address that carries its own name gives no greeting: no blank lines open the message.
    EXPECT_EQ(kn::buildBody(QString(), q("Text"), q("Sig"), true), q("Text\n\nSig"));
    EXPECT_EQ(kn::buildBody(QString(), QString(20000, QLatin1Char('a')), QString(), false).size(), kn::kBodyLimit);

    const kn::Recipient plain = kn::recipientOf(q(" Ann "), q("Lee"), q("ann@example.com "));
    EXPECT_EQ(plain.toText, q("Ann Lee <ann@example.com>"));
    EXPECT_EQ(plain.greeting, q("Ann Lee,"));
    const kn::Recipient named = kn::recipientOf(q("Ann"), q("Lee"), q("Office <office@example.com>"));
    EXPECT_EQ(named.toText, q("Office <office@example.com>"));
    EXPECT_TRUE(named.greeting.isEmpty());
    EXPECT_EQ(kn::recipientOf(QString(), q("Lee"), q("l@example.com")).greeting, q(" Lee,"));
    // A tab or another control character that a file brought into a name is
    // a blank: the recipient is still a mailbox, and its valid address is
    // mailed, not refused as "not a valid e-mail address".
    const kn::Recipient tabbed = kn::recipientOf(q("Ann\tMarie"), q("O\x0BLee"), q("ann@example.com"));
    EXPECT_EQ(tabbed.toText, q("Ann Marie O Lee <ann@example.com>"));
    EXPECT_EQ(tabbed.greeting, q("Ann Marie O Lee,"));
    EXPECT_TRUE(kn::parseMailbox(tabbed.toText));
}

TEST(MailMessage, QuotedPrintableKeepsLinesShortDotsAndBlanksSafe)
{
    const QString text = q(".starts with a dot\nends with a blank \n") + QString(200, QChar(0x00FC)) + q("\nx=y");
    const QByteArray qp = kn::quotedPrintable(text);
    EXPECT_TRUE(qp.startsWith("=2Estarts with a dot\r\nends with a blank=20\r\n"));
    for (const QByteArray& line : qp.split('\n')) {
        EXPECT_LE(line.size(), 77);   // 76 and the CR
        EXPECT_FALSE(line.startsWith('.'));
    }
    EXPECT_TRUE(qp.endsWith("x=3Dy\r\n"));
    EXPECT_FALSE(QByteArray(qp).replace("\r\n", "").contains('\n'));   // no bare LF
    // Soft breaks never split a character's bytes.
    EXPECT_FALSE(qp.contains("=C3=\r\n"));
}

TEST(MailMessage, SignaturesAreCutAt5000BytesOnWholeCharacters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(q("sig.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4999, 'a') + QString(QChar(0x00E9)).toUtf8() + QByteArray(10, 'b'));   // the é straddles the cut
    f.close();
    bool loaded = false;
    EXPECT_EQ(kn::readSignature(path, &loaded), QString(4999, QLatin1Char('a')));
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(kn::readSignature(dir.filePath(q("none.txt")), &loaded).isEmpty());
    EXPECT_FALSE(loaded);
}

TEST(MailMessage, ASignatureThatIsNotAFileIsLeftOut)
{
    // A pipe with a writer holding it open and more than a block waiting in
    // it (the file's own buffer reads 16 KB): read as a file, it would be
    // read; one without a writer held the opening, one with less waiting the
    // reading.
    QTemporaryDir dir;
    const QString pipe = dir.filePath(q("sig.fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const QByteArray block = QByteArray("Regards").leftJustified(32768, ' ');
    ASSERT_EQ(::write(writer, block.constData(), size_t(block.size())), block.size());
    for (const QString& path : {pipe, q("/dev/zero"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        bool loaded = true;
        EXPECT_TRUE(kn::readSignature(path, &loaded).isEmpty());
        EXPECT_FALSE(loaded);
    }
    ::close(writer);
}

TEST(MailMessage, NoHeaderLineOfEncodedWordsPasses76Characters)
{
    for (const QString& subject : {q("Café crème — ½ price ✓, and a subject long enough to need a second encoded word"),
                                   QString(30, QChar(0x65E5)), q("é")}) {
        SCOPED_TRACE(subject.toStdString());
        kn::OutgoingMail mail;
        mail.from = {q("Office"), q("office@example.com")};
        mail.to = {q("Ann"), q("ann@example.com")};
        mail.subject = subject;
        mail.body = q("Hi");
        kn::MimeMessage mime;
        QString error;
        ASSERT_TRUE(kn::buildMimeMessage(mail, &mime, &error)) << error.toStdString();
        const QByteArray data = readOut(mime);
        const QByteArray head = data.left(data.indexOf("\r\n\r\n"));
        const qsizetype at = head.indexOf("Subject: ");
        ASSERT_GE(at, 0);
        QString decoded;
        for (const QByteArray& line : head.mid(at).split('\n')) {
            const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
            if (l.startsWith("Subject: ") || l.startsWith(' ')) {
                EXPECT_LE(l.size(), 76) << l.constData();
                const QByteArray w = l.mid(l.indexOf("=?UTF-8?B?") + 10).chopped(2);
                decoded += QString::fromUtf8(QByteArray::fromBase64(w));
            } else {
                break;
            }
        }
        EXPECT_EQ(decoded, subject);
    }
}

// A file is read as it was when its message began to go out: one cut short,
// grown or written to part way stops the reading with its name (the sender
// then ends the transfer without the end of data, so the server keeps
// nothing); one removed after it was opened still goes whole.
TEST(MailMessage, AnAttachmentChangedPartWayStopsTheMessage)
{
    constexpr qint64 kChunk = 57 * 4096;
    const QByteArray bytes = QByteArray("0123456789abcdef").repeated(3 * kChunk / 16);
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
        bool goesWhole;
    };
    const Case cases[] = {
        {"cut short", [](const QString& p) { QFile::resize(p, 100); }, false},
        {"grown", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::Append) && f.write("more") == 4);
         }, false},
        {"written to, its size kept", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(2 * kChunk + 5) && f.write("X") == 1);
         }, false},
        {"removed", [](const QString& p) { QFile::remove(p); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(q("report.bin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        // Last written long ago: a write now changes its time, however coarse the clock.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)
                    && f.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
        f.close();
        kn::OutgoingMail mail;
        mail.from = {q("Office"), q("office@example.com")};
        mail.to = {q("Ann"), q("ann@example.com")};
        mail.body = q("Hi");
        mail.attachments = {path};
        kn::MimeMessage mime;
        QString error;
        ASSERT_TRUE(kn::buildMimeMessage(mail, &mime, &error)) << error.toStdString();
        const QByteArray whole = readOut(mime);
        ASSERT_EQ(qint64(whole.size()), mime.size());

        kn::MimeReader reader(mime);
        ASSERT_TRUE(reader.open());
        EXPECT_EQ(reader.size(), mime.size());
        QByteArray out(int(reader.size()) + 10, '\0');
        const qint64 first = reader.read(out.data(), 100000);   // into the file's first chunk
        ASSERT_EQ(first, 100000);
        c.change(path);
        qint64 at = first, n = 0;
        while ((n = reader.read(out.data() + at, 65536)) > 0)
            at += n;
        if (c.goesWhole) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(out.left(int(at)), whole);
        } else {
            EXPECT_EQ(n, -1);
            EXPECT_EQ(reader.error(), q("The attachment changed while it was being sent: ") + path);
            EXPECT_EQ(reader.read(out.data(), 10), -1);   // and stays stopped
        }
    }
}
