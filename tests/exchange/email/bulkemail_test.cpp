// The bulk sender against a real SMTP server on loopback: one message per
// tagged contact, bad addresses reported, refusals and failed connections
// reported and never counted as sent, attachments and subjects intact, the
// password only ever over TLS.
#include "emailfixture.h"

#include "core/look/message.h"
#include "platform/trace.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QThread>

#include <algorithm>
#include <set>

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

TEST_F(BulkEmail, FlagsChangedDuringTheRunCountAheadOfItsPlace)
{
    serve({});
    std::vector<int32_t> ids;
    for (int i = 1; i <= 6; ++i)
        ids.push_back(contact(QStringLiteral("C%1").arg(i), q("X"), QStringLiteral("c%1@example.com").arg(i), i != 4));
    auto run = startRun(*ctx, emailTags());
    // While the second contact's message is built: the fourth flagged and
    // the fifth unflagged, both ahead of the run; the first, mailed and so
    // unflagged, flagged again behind it.
    bool changed = false;
    QObject::connect(run.get(), &kn::BulkEmailRun::changed, run.get(), [&] {
        if (changed || run->currentTo() != q("C2 X <c2@example.com>"))
            return;
        changed = true;
        tags.insert(ids[3]);
        tags.erase(ids[4]);
        tags.insert(ids[0]);
    });
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return settled(*run) && run->transmissionsCompleted() >= 4; }));
    ASSERT_TRUE(changed);

    QStringList mailed;
    for (const auto& m : server.messages())
        mailed << m[QLatin1String("rcpt_tos")].toArray().at(0).toString();
    EXPECT_EQ(mailed, (QStringList{q("c1@example.com"), q("c2@example.com"), q("c3@example.com"), q("c4@example.com"), q("c6@example.com")}));
    EXPECT_TRUE(run->allSent());
    EXPECT_EQ(run->currentTo(), q("All Messages Sent!"));
    EXPECT_EQ(run->addressesTagged(), 5);
    EXPECT_EQ(run->leftToQueue(), 0);
    EXPECT_EQ(run->progressPercent(), 100);
}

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
    EXPECT_EQ(run->currentTo(), q("Finished: 1 sent, 2 not sent"));
    EXPECT_EQ(run->notSent(), (QStringList{q("Bad Start: not a valid e-mail address (@example.com)"), q("No Mail: no e-mail address")}));
}

TEST_F(BulkEmail, EveryTaggedContactGetsItsOwnMessageInOrder)
{
    serve(TestCertificate::get().starttls());
    ctx->settings.registry.smtpCaFile = TestCertificate::get().cert;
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
    EXPECT_EQ(run->currentTo(), q("Sending stopped: 0 sent, 2 not sent"));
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
        {"a wrong password", cert.starttls() + QStringList{q("--auth"), q("clerk"), q("another")}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer srv;
        ASSERT_TRUE(srv.start(c.options));
        ctx->settings.registry.myEmailPort = srv.port;
        ctx->settings.registry.authUser = q("clerk");
        ctx->settings.registry.authPassword = password;
        ctx->settings.registry.smtpCaFile = cert.cert;
        tags.clear();
        contact(q("A"), q("One"), q("a@example.com"));
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        // A refused log-on is answered at once, well before the client's own
        // time-out (20 s in these tests); a delivery is waited for as long as
        // a busy machine needs.
        ASSERT_TRUE(waitFor([&] { return settled(*run) && (run->allSent() || !run->fatalError().isEmpty()); },
                            c.delivered ? 60000 : 10000));
        EXPECT_EQ(srv.messages().size(), c.delivered ? 1 : 0);
        const QString log = srv.authLog();
        if (c.tls && !c.delivered) {
            EXPECT_TRUE(log.contains(q("tls=True ok=False"))) << log.toStdString();
            EXPECT_TRUE(run->fatalError().contains(q("refused the user name or password (535"))) << run->fatalError().toStdString();
            EXPECT_FALSE(run->fatalError().contains(password));
        } else if (c.tls) {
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
    ctx->settings.registry.smtpSecurity = 2;   // TLS from the start, on a port other than 465
    const int32_t a = contact(q("A"), q("One"), q("a@example.com"));
    {
        ctx->settings.registry.smtpCaFile = cert.cert;
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        ASSERT_TRUE(waitFor([&] { return run->allSent(); }));
        ASSERT_EQ(server.messages().size(), 1);
        EXPECT_TRUE(server.messages()[0][QLatin1String("tls")].toBool());
    }
    {
        EXPECT_TRUE(tags.empty());   // mailed: the contact lost its tag
        tags.insert(a);
        ctx->settings.registry.smtpCaFile.clear();   // the system's certificates do not know the test's own
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        ASSERT_TRUE(waitFor([&] { return settled(*run) && !run->fatalError().isEmpty(); }));
        EXPECT_TRUE(run->fatalError().contains(q("presented a certificate that is not trusted (self-signed certificate)")))
            << run->fatalError().toStdString();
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

namespace {

// Answers the program's questions and keeps what they asked.
struct Answers {
    QList<kn::MessageRequest> asked;
    int answer = kn::MessageButton::No;
    Answers()
    {
        kn::setMessageHook([this](const kn::MessageRequest& r) {
            asked << r;
            return r.buttons.isEmpty() ? kn::MessageButton::Ok : answer;
        });
    }
    ~Answers() { kn::setMessageHook({}); }
};

} // namespace

TEST_F(BulkEmail, AServerCertificateIsTrustedOnlyByItsFingerprint)
{
    const TestCertificate& own = TestCertificate::get();
    const TestCertificate& other = TestCertificate::get(q("other.example"));
    const int32_t a = contact(q("A"), q("One"), q("a@example.com"));
    Answers answers;
    auto sendOnce = [&](SmtpServer& srv) {
        tags.insert(a);   // a run that mailed the contact took its tag
        ctx->settings.registry.myEmailPort = srv.port;
        auto run = startRun(*ctx, emailTags());
        EXPECT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        EXPECT_TRUE(waitFor([&] { return settled(*run) && (run->allSent() || !run->fatalError().isEmpty()); }));
        return run;
    };
    SmtpServer srv;
    ASSERT_TRUE(srv.start(own.starttls()));

    // Not trusted: refused, and the question shows what the user needs to decide.
    auto run = sendOnce(srv);
    EXPECT_EQ(srv.messages().size(), 0);
    ASSERT_EQ(answers.asked.size(), 1);
    const kn::MessageRequest question = answers.asked[0];
    EXPECT_EQ(question.caption, q("Untrusted certificate"));
    EXPECT_EQ(question.defaultButton, kn::MessageButton::No);
    EXPECT_TRUE(question.text.contains(q("presented a certificate that is not trusted"))) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(q("Subject: CN=127.0.0.1"))) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(q("|Valid from: 20")) && question.text.contains(q(" UTC|Valid until: 20")))
        << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(own.fingerprint())) << question.text.toStdString();
    EXPECT_TRUE(ctx->settings.registry.smtpCertificate.isEmpty());   // "No" trusts nothing

    // Trusted by "Yes": the fingerprint goes into the settings file, and the next run delivers.
    answers.answer = kn::MessageButton::Yes;
    run = sendOnce(srv);
    EXPECT_TRUE(run->certificateTrusted());
    EXPECT_EQ(ctx->settings.registry.smtpCertificate, own.fingerprint());
    QFile file(dir.file(kn::settingsFileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(own.fingerprint().toLatin1()));
    answers.asked.clear();
    run = sendOnce(srv);
    EXPECT_TRUE(run->allSent());
    ASSERT_EQ(srv.messages().size(), 1);
    EXPECT_TRUE(srv.messages()[0][QLatin1String("tls")].toBool());
    EXPECT_TRUE(answers.asked.isEmpty());

    // A changed certificate is refused again, with both fingerprints.
    SmtpServer changed;
    ASSERT_TRUE(changed.start(other.implicitTls()));
    ctx->settings.registry.smtpSecurity = 2;
    answers.answer = kn::MessageButton::No;
    run = sendOnce(changed);
    EXPECT_EQ(changed.messages().size(), 0);
    ASSERT_EQ(answers.asked.size(), 1);
    const QString text = answers.asked[0].text;
    EXPECT_TRUE(text.contains(q("a different certificate from the one trusted"))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("trusted before:|") + own.fingerprint())) << text.toStdString();
    EXPECT_TRUE(text.contains(q("presented now:|") + other.fingerprint())) << text.toStdString();
    EXPECT_EQ(ctx->settings.registry.smtpCertificate, own.fingerprint());

    // A CA file vouches for that certificate, but it names another host: still refused.
    ctx->settings.registry.smtpCaFile = other.cert;
    answers.asked.clear();
    run = sendOnce(changed);
    EXPECT_EQ(changed.messages().size(), 0);
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.contains(q("(IP address mismatch)"))) << answers.asked[0].text.toStdString();
}

TEST_F(BulkEmail, ConnectionSecurityChoices)
{
    const TestCertificate& cert = TestCertificate::get();
    ctx->settings.registry.smtpCaFile = cert.cert;
    struct Case {
        const char* name;
        int security;
        QStringList options;
        bool delivered;
        bool tls;
        const char* error;
    };
    const QList<Case> cases = {
        {"none, with a server offering STARTTLS", 3, cert.starttls(), true, false, ""},
        {"automatic, a plain relay without log-on", 0, {}, true, false, ""},
        {"STARTTLS chosen, not offered", 1, {}, false, false, "offers no encrypted connection (STARTTLS), which the e-mail settings require"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer srv;
        ASSERT_TRUE(srv.start(c.options));
        ctx->settings.registry.myEmailPort = srv.port;
        ctx->settings.registry.smtpSecurity = uint8_t(c.security);
        tags.clear();
        contact(q("A"), q("One"), q("a@example.com"));
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        ASSERT_TRUE(waitFor([&] { return settled(*run) && (run->allSent() || !run->fatalError().isEmpty()); }));
        ASSERT_EQ(srv.messages().size(), c.delivered ? 1 : 0);
        if (c.delivered)
            EXPECT_EQ(srv.messages()[0][QLatin1String("tls")].toBool(), c.tls);
        else
            EXPECT_TRUE(run->fatalError().contains(q(c.error))) << run->fatalError().toStdString();
    }

    // A CA file that holds no certificate is named, not passed over.
    {
        SmtpServer srv;
        ASSERT_TRUE(srv.start(cert.starttls()));
        ctx->settings.registry.myEmailPort = srv.port;
        ctx->settings.registry.smtpSecurity = 0;
        const QString notCa = dir.file(q("notes.txt"));
        QFile f(notCa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("not a certificate\n") > 0);
        f.close();
        ctx->settings.registry.smtpCaFile = notCa;
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        ASSERT_TRUE(waitFor([&] { return settled(*run) && !run->fatalError().isEmpty(); }));
        EXPECT_EQ(run->fatalError(), q("The CA certificate file in the e-mail settings holds no certificate that could be read: ") + notCa);
        EXPECT_TRUE(srv.messages().isEmpty());
        ctx->settings.registry.smtpCaFile = cert.cert;
    }

    // "None" with a user name is refused before anything is sent.
    ctx->settings.registry.smtpSecurity = 3;
    ctx->settings.registry.authUser = q("clerk");
    ctx->settings.registry.authPassword = q("pw");
    auto run = startRun(*ctx, emailTags());
    EXPECT_EQ(run->prepare(), kn::BulkEmailRun::Start::Stopped);
    EXPECT_TRUE(messages.messages().last().contains(q("is \"None\", but a user name is set"))) << messages.messages().last().toStdString();
}

TEST_F(BulkEmail, TheClosingCountsAddUpToTheContactsTagged)
{
    serve({q("--refuse"), q("refuse")});
    contact(q("No"), q("Mail"), q(""));
    contact(q("Crlf"), q("Mail"), q("crlf@example.com\r\nBcc: hidden@example.com"));
    for (int i = 1; i <= 27; ++i)
        contact(QStringLiteral("C%1").arg(i), q("X"), QStringLiteral("c%1@example.com").arg(i));
    contact(q("Refused"), q("One"), q("refuse.me@example.com"));
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return settled(*run) && run->allSent(); }));

    EXPECT_EQ(server.messages().size(), 27);
    // The window's counter leaves the bad addresses out; the summary does not.
    EXPECT_EQ(run->addressesTagged(), 28);
    EXPECT_EQ(run->transmissionsCompleted(), 27);
    EXPECT_EQ(run->currentTo(), q("Finished: 27 sent, 3 not sent"));
    const QStringList notSent = run->notSent();
    ASSERT_EQ(notSent.size(), 3);
    EXPECT_EQ(notSent[0], q("No Mail: no e-mail address"));
    // A line break held in an address shows as such, not as a new entry.
    EXPECT_EQ(notSent[1], q("Crlf Mail: not a valid e-mail address (crlf@example.com\u240D\u240ABcc: hidden@example.com)"));
    // The server's own words for its refusal.
    EXPECT_EQ(notSent[2].toStdString(), "Refused One <refuse.me@example.com>: refused by the server: 550 5.1.1 Mailbox unavailable");
    EXPECT_EQ(run->progressPercent(), 100);
}

TEST_F(BulkEmail, ASingleMessageThatCannotGoIsNotCountedQueued)
{
    serve({});
    ctx->email.to = q("Nobody <not an address>");
    auto run = startRun(*ctx, emailTags(), ctx->email.to);
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return run->allSent(); }));
    EXPECT_EQ(run->totalQueued(), 0);
    EXPECT_EQ(run->transmissionsCompleted(), 0);
    EXPECT_EQ(run->progressPercent(), 100);   // the run is done with its one message
    EXPECT_EQ(run->currentTo(), q("Finished: 0 sent, 1 not sent"));
    EXPECT_TRUE(server.messages().isEmpty());
}

// A slow server: the queue fills while the first messages go out. The bar,
// measured against every message of the run, never moves back and ends full.
TEST_F(BulkEmail, TheProgressOnlyMovesForwardWhileTheQueueFills)
{
    serve({q("--data-delay"), q("0.02")});
    numberedContacts(30);
    auto run = startRun(*ctx, emailTags());
    std::vector<int> shown;
    QObject::connect(run.get(), &kn::BulkEmailRun::changed, [&] { shown.push_back(run->progressPercent()); });
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return settled(*run) && run->allSent(); }));
    EXPECT_EQ(server.messages().size(), 30);
    EXPECT_EQ(run->progressPercent(), 100);
    const auto back = std::is_sorted_until(shown.begin(), shown.end());
    EXPECT_EQ(back, shown.end()) << "the bar went back from " << back[-1] << "% to " << *back << "% at change " << back - shown.begin();
    EXPECT_GE(std::set<int>(shown.begin(), shown.end()).size(), 10u) << "the bar moves in steps";
}

// Every queued message holds the whole attachment: a large one is queued
// behind one message at most, not twenty (a 300 MB file would have held
// eight gigabytes), and every contact still gets it.
TEST_F(BulkEmail, LargeMessagesAreQueuedFewAtATime)
{
    serve({q("--data-delay"), q("2")});
    numberedContacts(4);
    ctx->email.attachment = attachmentFile(q("large.bin"), QByteArray(kn::kMaxQueuedBytes / 2 + 1, '\0'));
    auto run = startRun(*ctx, emailTags());
    int most = 0;
    QObject::connect(run.get(), &kn::BulkEmailRun::changed, [&] { most = std::max(most, run->queued()); });
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return settled(*run) && run->allSent(); }, 120000));
    EXPECT_EQ(server.messages().size(), 4);
    EXPECT_LE(most, 2);
}

// An attachment that goes away once the run queued its messages: the message
// going out (its file open) goes whole; every one after it is listed not sent
// with the cause, which is shown once, not in one message box per contact.
TEST_F(BulkEmail, AnAttachmentGoneDuringTheRunIsReportedOnce)
{
    const QString answer = dir.file(q("answer"));
    serve({q("--reply-after"), answer});
    numberedContacts(6);
    const QString file = attachmentFile(q("report.txt"), "report\n");
    ctx->email.attachment = file;
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    // Every message queued; the first one's data given, the server's answer held.
    ASSERT_TRUE(waitFor([&] { return run->totalQueued() == 6 && run->sender()->currentShare() > 0.9; }));
    QFile::remove(file);
    ASSERT_TRUE(QFile(answer).open(QIODevice::WriteOnly));
    ASSERT_TRUE(waitFor([&] { return settled(*run) && run->allSent(); }));
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages()[0][QLatin1String("attachments")].toArray().size(), 1);
    EXPECT_EQ(run->currentTo(), q("Finished: 1 sent, 5 not sent"));
    const QStringList notSent = run->notSent();
    ASSERT_EQ(notSent.size(), 5);
    for (const QString& line : notSent)
        EXPECT_TRUE(line.contains(q("The attachment could not be read: ") + file)) << line.toStdString();
    ASSERT_EQ(messages.messages().size(), 1) << messages.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.messages().front().startsWith(q("Mail Error/Send Mail Error  The attachment could not be read: ")));
}

// An attachment cut short while its message goes out (the server reads the
// data only once the file was cut, so the reading stalls part way): the
// server is given no end of data and keeps nothing, and the message is
// listed not sent, naming the file.
TEST_F(BulkEmail, AnAttachmentCutShortWhileItGoesIsNotSent)
{
    const QString read = dir.file(q("read"));
    serve({q("--read-data-after"), read, q("--no-size-limit")});
    contact(q("Ann"), q("Lee"), q("ann@example.com"));
    // Far more than the connection's buffers hold (a sparse file: no disk used).
    const QString file = dir.file(q("large.bin"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(64) << 20));
    }
    ctx->email.attachment = file;
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return run->sender() && run->sender()->currentShare() > 0; }));
    ASSERT_TRUE(QFile::resize(file, 1000));
    ASSERT_TRUE(QFile(read).open(QIODevice::WriteOnly));
    ASSERT_TRUE(waitFor([&] { return settled(*run) && run->allSent(); }));
    EXPECT_TRUE(server.messages().isEmpty());
    EXPECT_EQ(run->transmissionsCompleted(), 0);
    EXPECT_EQ(run->currentTo(), q("Finished: 0 sent, 1 not sent"));
    EXPECT_EQ(run->notSent(), QStringList{q("Ann Lee <ann@example.com>: The attachment changed while it was being sent: ") + file});
}

// The order of events that took the bar back, made to happen every time: the
// message's data all given and the server's answer held, the bar near full;
// then the answer comes and the sender's thread is done with the message (it
// shows no share of one now), and the bar is read before the window has
// heard that the message was sent. It stays where it was.
TEST_F(BulkEmail, TheBarDoesNotGoBackBeforeTheWindowHearsAMessageWasSent)
{
    const QString answer = dir.file(q("answer"));
    serve({q("--reply-after"), answer});
    contact(q("Ann"), q("Lee"), q("ann@example.com"));
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return run->sender() && run->sender()->currentShare() > 0.9; }));
    const int before = run->progressPercent();
    EXPECT_GE(before, 90);
    ASSERT_TRUE(QFile(answer).open(QIODevice::WriteOnly));
    // This thread runs no events meanwhile: the sender's report waits for it.
    QElapsedTimer t;
    t.start();
    while (run->sender()->currentShare() > 0 && t.elapsed() < 60000)
        QThread::msleep(5);
    ASSERT_EQ(run->sender()->currentShare(), 0.0);
    ASSERT_EQ(run->transmissionsCompleted(), 0);
    EXPECT_GE(run->progressPercent(), before);
    ASSERT_TRUE(waitFor([&] { return run->allSent(); }));
    EXPECT_EQ(run->progressPercent(), 100);
}

// The server drops the line at the third message of 31: every contact not
// mailed is named under Not sent, those still queued and those the run had
// not reached (one without an address among them) too.
// A server that turns the connection away at its greeting takes no message
// of the run: the run stops at the first, with the server's words, rather
// than connecting again for each contact left.
TEST_F(BulkEmail, AServerThatRefusesAtItsGreetingStopsTheRun)
{
    for (const char* greeting : {"554 5.3.2 No SMTP service here", "421 4.3.2 Too busy, try again later"}) {
        SCOPED_TRACE(greeting);
        SmtpServer srv;
        ASSERT_TRUE(srv.start({q("--greeting"), q(greeting)}));
        ctx->settings.registry.myEmailPort = srv.port;
        tags.clear();
        for (int i = 1; i <= 5; ++i)
            contact(QStringLiteral("C%1").arg(i), q("X"), QStringLiteral("c%1@example.com").arg(i));
        auto run = startRun(*ctx, emailTags());
        ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
        ASSERT_TRUE(waitFor([&] { return settled(*run) && (run->allSent() || !run->fatalError().isEmpty()) && !run->listingNotSent(); }));
        EXPECT_EQ(run->fatalError(), QStringLiteral("The mail server 127.0.0.1:%1 refused the connection: %2.").arg(srv.port).arg(q(greeting)));
        EXPECT_EQ(srv.connections(), 1);
        EXPECT_EQ(run->currentTo(), q("Sending stopped: 0 sent, 5 not sent"));
    }
}

TEST_F(BulkEmail, AStoppedRunListsEveryContactNotSent)
{
    serve({q("--drop-at-data"), q("3"), q("--data-delay"), q("0.02")});
    QStringList expected;
    for (int i = 1; i <= 30; ++i) {
        contact(QStringLiteral("C%1").arg(i), q("X"), QStringLiteral("c%1@example.com").arg(i));
        if (i > 2)
            expected << QStringLiteral("C%1 X <c%1@example.com>: not sent").arg(i);
    }
    contact(q("No"), q("Mail"), QString());
    expected << q("No Mail: no e-mail address");
    contact(q("Not"), q("Tagged"), q("not@example.com"), false);
    auto run = startRun(*ctx, emailTags());
    ASSERT_EQ(run->prepare(), kn::BulkEmailRun::Start::Sending);
    ASSERT_TRUE(waitFor([&] { return settled(*run) && !run->fatalError().isEmpty() && !run->listingNotSent(); }));
    EXPECT_EQ(server.messages().size(), 2);
    EXPECT_EQ(run->currentTo(), q("Sending stopped: 2 sent, 29 not sent"));
    QStringList notSent = run->notSent();
    notSent.sort();
    expected.sort();
    EXPECT_EQ(notSent, expected);
}
