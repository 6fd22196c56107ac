// The bulk sender against a real SMTP server on loopback: one message per
// tagged contact, bad addresses reported, refusals and failed connections
// reported and never counted as sent, attachments and subjects intact, the
// password only ever over TLS.
#include "emailfixture.h"

#include "platform/trace.h"

#include <QCryptographicHash>
#include <QDirIterator>

using namespace ktest;

namespace {

std::unique_ptr<kn::BulkEmailRun> startRun(kn::Context& ctx, kn::EmailTags tags, std::optional<QString> handedOver = std::nullopt)
{
    auto run = std::make_unique<kn::BulkEmailRun>(ctx, std::move(tags), std::move(handedOver));
    run->setTickInterval(1);
    return run;
}

} // namespace

class BulkEmail : public EmailFixture {};

TEST_F(BulkEmail, BadAndBlankAddressesAreSkippedAndReported)
{
    serve({});
    contact(q("Ann"), q("Lee"), q("ann@example.com"));
    contact(q("Bad"), q("Start"), q("@example.com"));
    contact(q("No"), q("Mail"), q(""));
    ctx->email.subject = q("Meeting");
    ctx->email.messageText = q("See you on Friday.");
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return run->allSent(); }));

    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0][QLatin1String("rcpt_tos")].toArray().at(0).toString(), q("ann@example.com"));
    EXPECT_EQ(mails[0][QLatin1String("mail_from")].toString(), q("office@example.com"));
    EXPECT_EQ(mails[0][QLatin1String("text")].toString(), q("Ann Lee,\n\nSee you on Friday.\n"));
    EXPECT_EQ(run->addressesTagged(), 1);
    EXPECT_EQ(run->transmissionsCompleted(), 1);
    EXPECT_EQ(run->currentTo(), q("All Messages Sent!"));
    EXPECT_EQ(run->notSent(), (QStringList{q("Bad Start: not a valid e-mail address (@example.com)"), q("No Mail: no e-mail address")}));
}

TEST_F(BulkEmail, EveryTaggedContactGetsItsOwnMessageInOrder)
{
    serve(TestCertificate::get().starttls());
    caFile = TestCertificate::get().cert;
    QStringList expected;
    for (int i = 1; i <= 25; ++i) {
        const QString mail = QStringLiteral("c%1@example.com").arg(i, 2, 10, QLatin1Char('0'));
        contact(QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i), mail);
        expected << mail;
    }
    contact(q("Not"), q("Tagged"), q("not@example.com"), false);
    ctx->email.subject = q("News");
    ctx->email.messageText = q("Line one\r\nLine two");
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return run->allSent(); }));

    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 25);
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mails[i][QLatin1String("rcpt_tos")].toArray().size(), 1);
        EXPECT_EQ(mails[i][QLatin1String("rcpt_tos")].toArray().at(0).toString(), expected[i]);
        EXPECT_EQ(mails[i][QLatin1String("to")].toString(), QStringLiteral("First%1 Last%1 <%2>").arg(i + 1).arg(expected[i]));
        EXPECT_EQ(mails[i][QLatin1String("text")].toString(), QStringLiteral("First%1 Last%1,\n\nLine one\nLine two\n").arg(i + 1));
        EXPECT_TRUE(mails[i][QLatin1String("tls")].toBool());
        EXPECT_FALSE(mails[i][QLatin1String("bare_lf")].toBool());
    }
    EXPECT_EQ(run->transmissionsCompleted(), 25);
    EXPECT_EQ(run->totalQueued(), 25);
    EXPECT_EQ(run->leftToQueue(), 0);
    EXPECT_TRUE(run->notSent().isEmpty());
}

TEST_F(BulkEmail, AttachmentsSubjectNamesAndSignatureSurviveTheWire)
{
    serve({});
    contact(q("Zoë"), q("Smith, Jr."), q("zoe@example.com"));
    // Attachments: binary bytes, a name with commas and one beyond ASCII.
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary += char((i * 7919) & 0xFF);
    const QString a1 = dir.file(q("data, part 1.bin"));
    const QString a2 = dir.file(q("Größe \"quoted\".txt"));
    QFile f1(a1), f2(a2);
    ASSERT_TRUE(f1.open(QIODevice::WriteOnly) && f1.write(binary) == binary.size());
    ASSERT_TRUE(f2.open(QIODevice::WriteOnly) && f2.write("tiny\n.\n") == 7);
    f1.close();
    f2.close();
    // A signature of 6000 bytes: only the first 5000 go.
    const QString sig = dir.file(q("sig.txt"));
    QFile s(sig);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(QByteArray(4990, 'S') + QByteArray("0123456789") + QByteArray(1000, 'X'));
    s.close();

    ctx->email.subject = q("Café crème — ½ price ✓");
    ctx->email.messageText = q("Dots:\n.\n..leading\nend. ");
    ctx->email.attachment = kn::joinAttachmentList({a1, a2});
    ctx->email.signature = sig;
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return run->allSent(); }));

    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject m = mails[0];
    EXPECT_EQ(m[QLatin1String("subject")].toString(), q("Café crème — ½ price ✓"));
    EXPECT_EQ(m[QLatin1String("to")].toString(), q("\"Zoë Smith, Jr.\" <zoe@example.com>"));
    const QString text = m[QLatin1String("text")].toString();
    EXPECT_TRUE(text.startsWith(q("Zoë Smith, Jr.,\n\nDots:\n.\n..leading\nend.\n\n"))) << text.toStdString();
    // (the line break before a part's boundary belongs to the boundary)
    EXPECT_TRUE(text.endsWith(QString(4990, QLatin1Char('S')) + q("0123456789"))) << text.right(20).toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('X')));
    const QJsonArray att = m[QLatin1String("attachments")].toArray();
    ASSERT_EQ(att.size(), 2);
    EXPECT_EQ(att[0].toObject()[QLatin1String("filename")].toString(), q("data, part 1.bin"));
    EXPECT_EQ(QByteArray::fromBase64(att[0].toObject()[QLatin1String("data")].toString().toLatin1()), binary);
    EXPECT_EQ(att[1].toObject()[QLatin1String("filename")].toString(), q("Größe \"quoted\".txt"));
    EXPECT_EQ(QByteArray::fromBase64(att[1].toObject()[QLatin1String("data")].toString().toLatin1()), QByteArray("tiny\n.\n"));
}

TEST_F(BulkEmail, PauseHoldsAndRestartFinishes)
{
    serve({});
    for (int i = 1; i <= 6; ++i)
        contact(QStringLiteral("P%1").arg(i), q("Q"), QStringLiteral("p%1@example.com").arg(i));
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return run->totalQueued() >= 2; }));
    run->togglePause();
    EXPECT_EQ(run->pauseText(), q("Re-Start"));
    const int held = run->totalQueued();
    // Many timer ticks pass while paused: nothing more is queued.
    for (int i = 0; i < 30; ++i)
        run->tick();
    settle();
    EXPECT_EQ(run->totalQueued(), held);
    EXPECT_FALSE(run->allSent());
    run->togglePause();
    EXPECT_EQ(run->pauseText(), q("&Pause"));
    ASSERT_TRUE(waitFor([&] { return run->allSent(); }));
    EXPECT_EQ(server.messages().size(), 6);
    EXPECT_FALSE(run->pauseVisible());
}

TEST_F(BulkEmail, ARefusedRecipientIsReportedAndTheOthersStillGo)
{
    serve({q("--refuse"), q("refuse")});
    contact(q("A"), q("One"), q("a@example.com"));
    contact(q("B"), q("Two"), q("refuse.me@example.com"));
    contact(q("C"), q("Three"), q("c@example.com"));
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return settled(*run) && run->allSent(); }));
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0][QLatin1String("rcpt_tos")].toArray().at(0).toString(), q("a@example.com"));
    EXPECT_EQ(mails[1][QLatin1String("rcpt_tos")].toArray().at(0).toString(), q("c@example.com"));
    EXPECT_EQ(run->transmissionsCompleted(), 2);
    ASSERT_EQ(run->notSent().size(), 1);
    EXPECT_TRUE(run->notSent()[0].startsWith(q("B Two <refuse.me@example.com>: refused by the server: 550"))) << run->notSent()[0].toStdString();
    EXPECT_EQ(run->currentTo(), q("Finished: 2 sent, 1 not sent"));
}

TEST_F(BulkEmail, ARefusedConnectionIsAClearErrorAndNothingCountsAsSent)
{
    // A port that was free a moment ago and has nobody listening now.
    serve({});
    const uint16_t port = server.port;
    server.stop();
    ctx->settings.registry.myEmailPort = port;
    contact(q("A"), q("One"), q("a@example.com"));
    contact(q("B"), q("Two"), q("b@example.com"));
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return settled(*run) && !run->fatalError().isEmpty(); }));
    EXPECT_EQ(run->transmissionsCompleted(), 0);
    EXPECT_FALSE(run->allSent());
    EXPECT_TRUE(run->fatalError().startsWith(q("Could not connect to the mail server 127.0.0.1:"))) << run->fatalError().toStdString();
    EXPECT_EQ(run->currentTo(), q("Sending stopped"));
    ASSERT_FALSE(messages.messages().isEmpty());
    EXPECT_TRUE(messages.messages().last().startsWith(q("Mail Error/Could not connect"))) << messages.messages().last().toStdString();
}

TEST_F(BulkEmail, ThePasswordGoesOnlyOverTls)
{
    const QString password = q("s3cret-Pässword!");
    struct Case {
        const char* name;
        QStringList options;
        bool tls;
        bool delivered;
    };
    const TestCertificate& cert = TestCertificate::get();
    const QList<Case> cases = {
        {"STARTTLS offered", cert.starttls() + QStringList{q("--auth"), q("clerk"), password}, true, true},
        {"no TLS offered", QStringList{q("--auth"), q("clerk"), password, q("--auth-in-clear")}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer srv;
        ASSERT_TRUE(srv.start(c.options));
        ctx->settings.registry.myEmailPort = srv.port;
        ctx->settings.registry.authUser = q("clerk");
        ctx->settings.registry.authPassword = password;
        caFile = cert.cert;
        tags.clear();
        contact(q("A"), q("One"), q("a@example.com"));
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        ASSERT_TRUE(waitFor([&] { return settled(*run) && (run->allSent() || !run->fatalError().isEmpty()); }));
        EXPECT_EQ(srv.messages().size(), c.delivered ? 1 : 0);
        const QString log = srv.authLog();
        if (c.tls) {
            EXPECT_TRUE(log.contains(q("ok=True"))) << log.toStdString();
            EXPECT_FALSE(log.contains(q("tls=False"))) << log.toStdString();
        } else {
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();   // not even an AUTH command
            EXPECT_TRUE(run->fatalError().contains(q("offers no encrypted connection (STARTTLS), so the password was not sent")))
                << run->fatalError().toStdString();
            EXPECT_FALSE(run->fatalError().contains(password));
        }
    }
}

TEST_F(BulkEmail, ImplicitTlsAndAnUntrustedCertificate)
{
    const TestCertificate& cert = TestCertificate::get();
    serve(cert.implicitTls());
    implicitTls = true;
    contact(q("A"), q("One"), q("a@example.com"));
    {
        caFile = cert.cert;
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        ASSERT_TRUE(waitFor([&] { return run->allSent(); }));
        ASSERT_EQ(server.messages().size(), 1);
        EXPECT_TRUE(server.messages()[0][QLatin1String("tls")].toBool());
    }
    {
        caFile.clear();   // the system's certificates do not know the test's own
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        ASSERT_TRUE(waitFor([&] { return settled(*run) && !run->fatalError().isEmpty(); }));
        EXPECT_TRUE(run->fatalError().startsWith(q("The secure connection to the mail server"))) << run->fatalError().toStdString();
        EXPECT_EQ(run->transmissionsCompleted(), 0);
        EXPECT_EQ(server.messages().size(), 1);
    }
}

TEST_F(BulkEmail, SingleModeUsesTheCurrentEntryOrTheRecipientHandedOver)
{
    serve({});
    ctx->email.messageText = q("Hello");
    {
        // On the main window's context: the entry selected there.
        ctx->email.to = q("typed over <nobody@example.com>");
        ctx->cursors().notes.rec() = kn::NotesRecord{};
        ctx->cursors().notes.rec().firstName = q("Sel");
        ctx->cursors().notes.rec().lastName = q("Ected");
        ctx->cursors().notes.rec().eMail = q("sel@example.com");
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        EXPECT_TRUE(run->singleMode());
        ASSERT_TRUE(waitFor([&] { return run->allSent(); }));
        EXPECT_EQ(run->transmissionsCompleted(), 1);
        EXPECT_EQ(run->totalQueued(), 1);
    }
    {
        // On a context of its own: the recipient the caller handed over.
        ctx->cursors().notes.rec() = kn::NotesRecord{};
        auto run = startRun(*ctx, emailTags(), q("Desk Note <desk@example.com>"));
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        ASSERT_TRUE(waitFor([&] { return run->allSent(); }));
    }
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0][QLatin1String("rcpt_tos")].toArray().at(0).toString(), q("sel@example.com"));
    EXPECT_EQ(mails[0][QLatin1String("text")].toString(), q("Sel Ected,\n\nHello\n"));
    EXPECT_EQ(mails[1][QLatin1String("rcpt_tos")].toArray().at(0).toString(), q("desk@example.com"));
    EXPECT_EQ(mails[1][QLatin1String("text")].toString(), q("Desk Note,\n\nHello\n"));
}

TEST_F(BulkEmail, OneTaggedContactIsMailedWhateverTheToFieldSays)
{
    serve({});
    contact(q("Only"), q("Tagged"), q("only@example.com"));
    ctx->email.to = q("Someone Else <else@example.com>");
    ctx->cursors().notes.rec().eMail = q("selected@example.com");
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    EXPECT_FALSE(run->singleMode());
    ASSERT_TRUE(waitFor([&] { return run->allSent(); }));
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0][QLatin1String("rcpt_tos")].toArray().at(0).toString(), q("only@example.com"));
}

TEST_F(BulkEmail, NothingToSendAndSettingsProblemsStopBeforeAnyConnection)
{
    {
        ctx->email.to.clear();
        auto run = startRun(*ctx, emailTags());
        EXPECT_EQ(run->prepare(), kn::BulkEmailRun::Start::Nothing);
        EXPECT_EQ(messages.messages().last(), q("/No EMail tags found!  Aborting..."));
    }
    contact(q("A"), q("One"), q("a@example.com"));
    struct Case {
        const char* server;
        const char* from;
        const char* helo;
        const char* attachment;
        const char* message;
    };
    const Case cases[] = {
        {"", "a@example.com", "", "", "Mail Error/No SMTP server is set in the e-mail settings."},
        {"127.0.0.1", "not an address", "", "", "Mail Error/The sender address (From) in the e-mail settings is not a valid e-mail address: not an address"},
        {"127.0.0.1", "a@example.com", "bad name>RCPT", "", "Mail Error/The HELO name in the e-mail settings is not a host name: bad name>RCPT"},
        {"127.0.0.1", "a@example.com", "", "/no/such/file.txt", "Mail Error/The attachment could not be read: /no/such/file.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ctx->settings.registry.myServer = q(c.server);
        ctx->settings.registry.myFrom = q(c.from);
        ctx->settings.registry.myHelo = q(c.helo);
        ctx->settings.registry.myEmailPort = 25;
        ctx->email.attachment = q(c.attachment);
        auto run = startRun(*ctx, emailTags());
        EXPECT_EQ(run->prepare(), kn::BulkEmailRun::Start::Stopped);
        EXPECT_EQ(messages.messages().last(), q(c.message));
        EXPECT_TRUE(run->finished());
    }
}
