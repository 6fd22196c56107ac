// The e-mail windows offscreen: the send window's fields and checks, the
// one-window rule, the attachment list, a whole send through a real server
// with the password in no file and no trace line, the close question while
// sending, and the mail link window.
#include "exchange/email/emailfixture.h"

#include "core/util/opendocument.h"
#include "core/util/ui/desktoplauncher.h"
#include "exchange/email/ui/emailwindows.h"
#include "exchange/options/ui/optionswindows.h"
#include "platform/trace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

using namespace ktest;

namespace {

QStringList g_trace;
void traceToList(const QString& line) { g_trace << line; }

struct FakeLauncher final : kn::Launcher {
    QList<QUrl> opened;
    bool startProgram(const QString&, const QStringList&) override { return false; }
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};

} // namespace

class EmailWindows : public EmailFixture {
protected:
    void SetUp() override
    {
        EmailFixture::SetUp();
        QStandardPaths::setTestModeEnabled(true);   // the user mail folder away from the real documents
        kn::emailServices() = {};
        kn::emailServices().tags = emailTags();
        program.mainThread = ctx->threadNumber();
    }
    // Presses Send, waits until every message is sent and closes the sending window.
    void sendAll(kn::SendEmailWindow* w)
    {
        w->pressSend();
        kn::BulkEmailWindow* bulk = w->bulkWindow();
        ASSERT_NE(bulk, nullptr);
        bulk->run().setTickInterval(1);
        ASSERT_TRUE(waitFor([&] { return bulk->run().allSent(); }));
        bulk->close();
        settle();
    }
    void TearDown() override
    {
        if (auto* w = kn::openSendEmailWindow())
            delete w;
        kn::emailServices() = {};
        EmailFixture::TearDown();
    }
};

TEST_F(EmailWindows, TheSendWindowShowsItsRecipientAndSettings)
{
    ctx->settings.registry.authUser.clear();
    auto* w = kn::sendTheEMail(*ctx, nullptr, q("08"), q("  Ann Lee <ann@example.com>  "));
    EXPECT_EQ(w->windowTitle(), q("Send An Email"));
    EXPECT_EQ(w->to()->text(), q("Ann Lee <ann@example.com>"));
    EXPECT_EQ(qobject_cast<QLabel*>(w->control(q("MYSERVER")))->text(), q("127.0.0.1"));
    EXPECT_EQ(qobject_cast<QLabel*>(w->control(q("MYFROM")))->text(), q("Kestrel Office <office@example.com>"));
    EXPECT_TRUE(w->password()->isHidden());   // no user, no password
    EXPECT_FALSE(w->configButton()->isEnabled());   // the options window is not wired here
    EXPECT_EQ(ctx->currentDrawer, 8);
    // One window at a time: a second call brings the open one back.
    EXPECT_EQ(kn::sendTheEMail(*ctx, nullptr, q("02"), q("x@example.com")), w);
    delete w;

    for (int i = 0; i < 12; ++i)
        contact(QStringLiteral("T%1").arg(i), q("X"), QStringLiteral("t%1@example.com").arg(i));
    ctx->settings.registry.authUser = q("clerk");
    w = kn::sendTheEMail(*ctx, nullptr, q("08"), q("Ann Lee <ann@example.com>"));
    EXPECT_EQ(w->to()->text(), q("Tagged list of 12 EMail Addresses"));
    EXPECT_FALSE(w->password()->isHidden());
    EXPECT_EQ(w->password()->echoMode(), QLineEdit::Password);
    // Closing without sending (Esc) removes every tag and tells the main window.
    w->reject();
    settle();
    EXPECT_TRUE(tags.empty());
    EXPECT_EQ(kn::openSendEmailWindow(), nullptr);
}

TEST_F(EmailWindows, TheSendAndCancelButtonsShowTheirWholeCaptions)
{
    auto* w = kn::sendTheEMail(*ctx, nullptr, q("02"), q("ann@example.com"));
    w->show();
    settle();
    // Also at the smallest size the window can be given.
    for (const QSize size : {w->size(), w->minimumSizeHint()}) {
        w->resize(size);
        settle();
        for (const char* name : {"SENDMAIL", "CANCEL"}) {
            auto* b = qobject_cast<QPushButton*>(w->control(QString::fromLatin1(name)));
            ASSERT_NE(b, nullptr) << name;
            const QString caption = QString(b->text()).remove(QLatin1Char('&'));
            EXPECT_FALSE(caption.isEmpty()) << name;
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(caption) + b->iconSize().width())
                << name << " at " << size.width() << "x" << size.height();
        }
    }
    EXPECT_EQ(qobject_cast<QPushButton*>(w->control(q("CANCEL")))->text(), q("&C"));
}

TEST_F(EmailWindows, FromAWindowOfItsOwnTheSendWindowHasItsOwnContext)
{
    const int before = program.contexts().all().size();
    auto* w = kn::sendTheEMailOnOwnContext(program, q("02"), q("Desk Note <desk@example.com>"));
    EXPECT_EQ(program.contexts().all().size(), before + 1);
    EXPECT_EQ(w->to()->text(), q("Desk Note <desk@example.com>"));
    EXPECT_FALSE(w->isModal());
    w->close();
    settle();
    EXPECT_EQ(program.contexts().all().size(), before);   // its context ends with it
}

TEST_F(EmailWindows, AMissingPasswordIsAskedForBeforeAnythingIsSent)
{
    serve({});
    ctx->settings.registry.authUser = q("clerk");
    ctx->settings.registry.authPassword.clear();
    auto* w = kn::sendTheEMail(*ctx, nullptr, q("08"), q("Ann Lee <ann@example.com>"));
    w->show();
    w->password()->clear();
    w->pressSend();
    EXPECT_EQ(messages.messages().last(), q("Password required/A password is required for this user!"));
    EXPECT_EQ(w->bulkWindow(), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->focusWidget(), w->password());
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(EmailWindows, AttachmentsAppendAndACancelledDialogEmptiesThem)
{
    auto* w = kn::sendTheEMail(*ctx, nullptr, q("08"), q("a@example.com"));
    w->attachmentsChosen({q("/tmp/one.txt"), q("/tmp/a, b.txt")});
    w->attachmentsChosen({q("/tmp/three.txt")});
    EXPECT_EQ(w->attachments()->text(), q("/tmp/one.txt,\"/tmp/a, b.txt\",/tmp/three.txt"));
    EXPECT_EQ(kn::splitAttachmentList(w->attachments()->text()),
              (QStringList{q("/tmp/one.txt"), q("/tmp/a, b.txt"), q("/tmp/three.txt")}));
    w->attachmentsChosen({});
    EXPECT_TRUE(w->attachments()->text().isEmpty());
    // A chosen signature outside the user mail folder is used from a copy there.
    const QString sig = dir.file(q("mysig.txt"));
    QFile f(sig);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("-- \nAnn");
    f.close();
    w->signatureChosen(sig);
    EXPECT_EQ(w->signature()->text(), QDir(w->userMailFolder()).filePath(q("mysig.txt")));
    EXPECT_TRUE(messages.messages().last().startsWith(q("Signature copied/Your signature file mysig.txt was copied to the ")));
    QFile::remove(w->signature()->text());
    w->signatureChosen(dir.file(q("missing.txt")));
    EXPECT_TRUE(w->signature()->text().isEmpty());
}

TEST_F(EmailWindows, ASendGoesOutAndThePasswordIsWrittenNowhere)
{
    const QString password = q("Very-Secret-77");
    const TestCertificate& cert = TestCertificate::get();
    serve(cert.starttls() + QStringList{q("--auth"), q("clerk"), password});
    ctx->settings.registry.smtpCaFile = cert.cert;
    ctx->settings.registry.authUser = q("clerk");
    ctx->settings.registry.authPassword.clear();
    contact(q("Ann"), q("Lee"), q("ann@example.com"));
    contact(q("Bob"), q("Ray"), q("bob@example.com"));
    g_trace.clear();
    kn::setTraceEnabled(true);
    kn::setTraceSink(&traceToList);

    auto* w = kn::sendTheEMail(*ctx, nullptr, q("02"), q("Ann Lee <ann@example.com>"));
    w->show();
    w->subject()->setText(q("Quarterly — numbers"));
    w->message()->setPlainText(q("Please find them attached."));
    w->password()->setText(password);
    w->pressSend();
    ASSERT_NE(w->bulkWindow(), nullptr);
    kn::BulkEmailWindow* bulk = w->bulkWindow();
    bulk->run().setTickInterval(1);
    QPointer<kn::SendEmailWindow> guard(w);
    ASSERT_TRUE(waitFor([&] { return bulk->run().allSent(); }));
    EXPECT_EQ(qobject_cast<QLabel*>(bulk->control(q("MYEMAILTO")))->text(), q("All Messages Sent!"));
    EXPECT_EQ(qobject_cast<QLabel*>(bulk->control(q("SENDCOUNT")))->text(), q("2"));
    bulk->close();
    settle();
    EXPECT_TRUE(guard.isNull());   // sent: the send window closed too
    EXPECT_TRUE(tags.empty());

    kn::setTraceSink(nullptr);
    kn::setTraceEnabled(false);
    kn::saveSettings(*ctx);
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0][QLatin1String("subject")].toString(), q("Quarterly — numbers"));
    EXPECT_TRUE(mails[0][QLatin1String("authenticated")].toBool());
    // The password is in no file the program wrote and in no trace line.
    EXPECT_FALSE(g_trace.isEmpty());
    for (const QString& line : g_trace)
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ++files;
        EXPECT_FALSE(bytes.contains(password.toUtf8())) << f.fileName().toStdString();
        EXPECT_FALSE(bytes.contains(password.toUtf8().toBase64())) << f.fileName().toStdString();
    }
    EXPECT_GE(files, 2);   // the settings file and the window places at least
}

TEST_F(EmailWindows, ASingleMessageGoesToTheEntryTheWindowOpenedFor)
{
    serve({});
    contact(q("Ann"), q("Lee"), q("ann@example.com"), false);
    contact(q("Bob"), q("Ray"), q("bob@example.com"), false);
    kn::NotesRecord& current = ctx->cursors().notes.rec();
    current.firstName = q("Ann");
    current.lastName = q("Lee");
    current.eMail = q("ann@example.com");
    auto* w = kn::sendTheEMail(*ctx, nullptr, q("02"), q("Ann Lee <ann@example.com>"));
    // The main window's list refills behind the open window and selects another entry.
    current.firstName = q("Bob");
    current.lastName = q("Ray");
    current.eMail = q("bob@example.com");
    w->show();
    w->subject()->setText(q("Hello"));
    w->message()->setPlainText(q("Just you."));
    sendAll(w);
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0][QLatin1String("rcpt_tos")].toArray().at(0).toString(), q("ann@example.com"));
    EXPECT_EQ(mails[0][QLatin1String("text")].toString(), q("Ann Lee,\n\nJust you.\n"));
}

// With one contact flagged the mail goes to it, not to the entry the caller
// handed over (the list's selection moved on when the flag was set): the To
// field names the flagged contact, or says that it has no address.
TEST_F(EmailWindows, WithOneContactFlaggedTheToFieldNamesThatContact)
{
    serve({});
    contact(q("Cy"), q("Dee"), q("cy@example.com"), false);   // the selected entry
    const int32_t bob = contact(q("Bob"), q("Ray"), q("bob@example.com"));
    auto* w = kn::sendTheEMail(*ctx, nullptr, q("02"), q("Cy Dee <cy@example.com>"));
    EXPECT_EQ(w->to()->text(), q("Bob Ray <bob@example.com>"));
    w->show();
    w->subject()->setText(q("To Bob"));
    sendAll(w);
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0][QLatin1String("rcpt_tos")].toArray().at(0).toString(), q("bob@example.com"));
    EXPECT_TRUE(tags.empty());

    // Flagged without an address: the window says so, as Not sent will.
    contact(q("Dot"), q("Fay"), QString());
    w = kn::sendTheEMail(*ctx, nullptr, q("02"), q("Cy Dee <cy@example.com>"));
    EXPECT_EQ(w->to()->text(), q("Dot Fay: no e-mail address"));
    w->reject();
    settle();
    // From a window of its own (desktop note, entry form) the same.
    contact(q("Eve"), q("Gil"), q("eve@example.com"));
    w = kn::sendTheEMailOnOwnContext(program, q("02"), q("Desk Note <desk@example.com>"));
    EXPECT_EQ(w->to()->text(), q("Eve Gil <eve@example.com>"));
    w->close();
    settle();
    (void)bob;
}

// A server that drops the line at the second message: the contact mailed
// loses its tag at once, the window says who got the mail, and Send again
// mails the others only, so every address receives one message.
TEST_F(EmailWindows, SendAgainAfterAStoppedRunMailsOnlyThoseNotMailed)
{
    serve({q("--drop-at-data"), q("2")});
    const int32_t ann = contact(q("Ann"), q("Lee"), q("ann@example.com"));
    const int32_t bob = contact(q("Bob"), q("Ray"), q("bob@example.com"));
    const int32_t cy = contact(q("Cy"), q("Dee"), q("cy@example.com"));
    const int32_t dot = contact(q("Dot"), q("Fay"), QString());   // no address: never mailed
    auto* w = kn::sendTheEMail(*ctx, nullptr, q("02"), QString());
    QPointer<kn::SendEmailWindow> guard(w);
    w->show();
    w->subject()->setText(q("Once"));
    w->pressSend();
    kn::BulkEmailWindow* bulk = w->bulkWindow();
    ASSERT_NE(bulk, nullptr);
    bulk->run().setTickInterval(1);
    ASSERT_TRUE(waitFor([&] { return settled(bulk->run()) && !bulk->run().fatalError().isEmpty(); }));
    EXPECT_EQ(qobject_cast<QLabel*>(bulk->control(q("MYEMAILTO")))->text(), q("Sending stopped: 1 sent, 3 not sent"));
    EXPECT_EQ(tags, (std::set<int32_t>{bob, cy, dot}));
    bulk->close();
    settle();
    ASSERT_FALSE(guard.isNull());   // stopped: the send window stays for another try
    EXPECT_EQ(w->to()->text(), q("Tagged list of 3 EMail Addresses"));   // was 4: Ann is mailed

    w->pressSend();
    bulk = w->bulkWindow();
    ASSERT_NE(bulk, nullptr);
    bulk->run().setTickInterval(1);
    ASSERT_TRUE(waitFor([&] { return settled(bulk->run()) && bulk->run().allSent(); }));
    EXPECT_EQ(qobject_cast<QLabel*>(bulk->control(q("MYEMAILTO")))->text(), q("Finished: 2 sent, 1 not sent"));
    EXPECT_EQ(tags, (std::set<int32_t>{dot}));
    bulk->close();
    settle();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(tags.empty());   // the window's close frees the rest

    std::map<QString, int> received;
    for (const QJsonObject& m : server.messages())
        ++received[m[QLatin1String("rcpt_tos")].toArray().at(0).toString()];
    EXPECT_EQ(received, (std::map<QString, int>{{q("ann@example.com"), 1}, {q("bob@example.com"), 1}, {q("cy@example.com"), 1}}));
    (void)ann;
}

TEST_F(EmailWindows, ClosingWhileSendingAsksAndNoKeepsSending)
{
    serve({});
    for (int i = 1; i <= 4; ++i)
        contact(QStringLiteral("C%1").arg(i), q("X"), QStringLiteral("c%1@example.com").arg(i));
    auto* w = kn::sendTheEMail(*ctx, nullptr, q("02"), QString());
    w->show();
    w->pressSend();
    kn::BulkEmailWindow* bulk = w->bulkWindow();
    ASSERT_NE(bulk, nullptr);
    bulk->run().togglePause();   // nothing more is queued; the list is not done
    bulk->close();
    ASSERT_TRUE(bulk->isVisible());   // the logged box answered No
    EXPECT_TRUE(messages.messages().last().startsWith(
        q("Email Sending/The email is still being sent.|Are you sure you want to quit?||0 of 4 messages have been sent.")))
        << messages.messages().last().toStdString();
    bulk->run().setTickInterval(1);
    bulk->run().togglePause();
    bulk->run().tick();
    ASSERT_TRUE(waitFor([&] { return bulk->run().allSent(); }));
    EXPECT_EQ(server.messages().size(), 4);
}

TEST_F(EmailWindows, TheMailLinkWindowOpensAnEncodedLinkToTheBareAddress)
{
    FakeLauncher launcher;
    kn::setLauncher(&launcher);
    auto* w = kn::getMailSubject(*ctx, nullptr, q("Ann Lee <ann@example.com>"));
    EXPECT_EQ(w->windowTitle(), q("What is the subject of the EMail?"));
    EXPECT_EQ(w->mailTo()->text(), q("Ann Lee <ann@example.com>"));
    w->subject()->setText(q("Q&A? #1 100% sûr"));
    w->pressCompose();
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0].toEncoded(), QByteArray("mailto:ann@example.com?subject=Q%26A%3F%20%231%20100%25%20s%C3%BBr"));

    auto* cancelled = kn::getMailSubject(*ctx, nullptr, q("ann@example.com"));
    cancelled->subject()->setText(q("x"));
    cancelled->pressCancel();
    EXPECT_EQ(launcher.opened.size(), 1);   // "Do not send" opens nothing
    kn::setLauncher(nullptr);
    settle();
}

TEST_F(EmailWindows, SavedOptionsForgetThePasswordAndKeepTheSecuritySettings)
{
    serve({});
    ctx->settings.registry.authUser = q("clerk");
    ctx->settings.registry.authPassword = q("typed-earlier");
    kn::setSessionSmtpPassword(q("typed-earlier"));
    ctx->settings.registry.smtpCertificate = q("AB:CD:EF");
    kn::emailServices().options = [](kn::Context& c, QWidget* parent, std::function<void()> done) {
        kn::openOptionsWindow(c, parent, 1, std::move(done));
    };
    auto* w = kn::sendTheEMail(*ctx, nullptr, q("08"), q("Ann Lee <ann@example.com>"));
    w->show();
    EXPECT_EQ(w->password()->text(), q("typed-earlier"));
    w->configButton()->click();
    auto* options = w->findChild<kn::OptionsWindow*>();
    ASSERT_NE(options, nullptr);
    // The e-mail page holds the connection security, the CA file and the trusted certificate.
    auto* security = options->findChild<QComboBox*>(q("SMTPSECURITY"));
    auto* caFile = options->findChild<QLineEdit*>(q("SMTPCAFILE"));
    ASSERT_TRUE(security && caFile);
    EXPECT_EQ(security->currentIndex(), 0);
    security->setCurrentIndex(2);
    caFile->setText(q("/etc/ssl/private-ca.pem"));
    EXPECT_EQ(options->findChild<QLineEdit*>(q("SMTPCERTIFICATE"))->text(), q("AB:CD:EF"));
    options->findChild<QPushButton*>(q("SMTPCERTIFICATE:FORGET"))->click();
    options->pressOk();
    settle();

    EXPECT_TRUE(w->password()->text().isEmpty());
    EXPECT_TRUE(ctx->settings.registry.authPassword.isEmpty());
    EXPECT_TRUE(kn::sessionSmtpPassword().isEmpty());
    EXPECT_EQ(ctx->settings.registry.smtpSecurity, 2);
    EXPECT_EQ(ctx->settings.registry.smtpCaFile, q("/etc/ssl/private-ca.pem"));
    EXPECT_TRUE(ctx->settings.registry.smtpCertificate.isEmpty());   // no longer trusted
    QFile file(dir.file(kn::settingsFileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("<smtpsecurity>2</smtpsecurity>")) << saved.constData();
    EXPECT_FALSE(saved.contains("typed-earlier"));

    // The next send asks for the password.
    w->pressSend();
    EXPECT_EQ(messages.messages().last(), q("Password required/A password is required for this user!"));
    EXPECT_EQ(w->bulkWindow(), nullptr);
    EXPECT_TRUE(server.messages().isEmpty());
}
