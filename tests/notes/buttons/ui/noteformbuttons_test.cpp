// The entry form's action buttons through the main window, on real SQLite
// files and the message log: dial and call, the open buttons through the
// launcher, the look-ups, e-mail, text import, the image view, the time pick
// and the calculator.
#include "notes/buttons/ui/noteformbuttons.h"

#include "calculator/ui/calculatorwindow.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/ui/desktoplauncher.h"
#include "dates/ui/datetoolswiring.h"
#include "drawers/categories/ui/categorieswiring.h"
#include "drawers/panel/ui/fieldicons.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/viewers/ui/viewerstarts.h"
#include "drawers/viewers/viewerstarts.h"
#include "exchange/email/ui/emailwindows.h"
#include "notes/ui/noteform.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;

using ktest::settle;

// Presses the entry form's buttons in a real main window while the outside world is replaced by
// recorders. The launcher keeps the programs and links it is given, and the replaced form services
// keep file dialog plans, mail calls and image calls in lists on the fixture. A test opens a form
// with insert, fills fields with set, presses with click, then compares the lists, the fields, the
// record behind them and the message log. The launcher, the form services, the paths and the
// current folder are shared by the whole process, so the fixture has to install its own before the
// main window starts and put back the launcher, services and folder afterwards.
class FakeLauncher final : public Launcher {
public:
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        programs << (QStringList{program} + arguments).join(QLatin1Char('|'));
        return true;
    }
    bool openUrl(const QUrl& url) override
    {
        urls << url.toString(QUrl::FullyEncoded);
        return true;
    }
    QStringList programs, urls;
};

class NoteFormButtonsTest : public ::testing::Test {
protected:
    // The order matters: folder and paths are set before the data opens, the settings load before
    // the window is built, and the services are copied before anything below changes them.
    void SetUp() override
    {
        setMessageHook({});
        oldFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());   // the program folder
        appPaths().dataPath = dir.path();
        appPaths().iniPath = dir.file(QStringLiteral("Kestrelon.ini"));
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        loadSettings(*ctx);
        setLauncher(&launcher);
        saved = noteFormServices();
        MainWindowServices services;
        services.openDocument = &openViewerLink;
        wireEntryForms(services);
        NoteFormServices& sv = noteFormServices();
        sv.fieldIcons = &contextFieldIcons;
        // Stands in for the file dialog and answers at once. The plan is recorded in either case,
        // but done runs only for a non-empty answer, so clearing answer plays a user who cancels.
        sv.chooseFile = [this](QWidget*, const FileDialogPlan& plan, std::function<void(const QString&)> done) {
            asked << plan;
            if (!answer.isEmpty())
                done(answer);
        };
        sv.sendEmail = [this](Context&, QWidget*, const QString& drawer, const QString& recipient) {
            mails << q("send ") + drawer + q(" ") + recipient;
        };
        sv.mailSubject = [this](Context&, QWidget*, const QString& recipient) { mails << q("subject ") + recipient; };
        sv.imageView = [this](Context&, const NotesRecord& e) { mails << q("image ") + e.imageName; };
        main = std::make_unique<MainWindow>(*ctx, std::move(services));
        main->start();
        settle();
        // Messages logged while the window starts would otherwise be counted by tests that compare
        // the whole log.
        log.clear();
    }
    // Open forms are closed while their main window still exists, and the window goes before the
    // launcher is unset. The service lambdas capture this fixture, so the saved table must be back
    // before the fixture is destroyed.
    void TearDown() override
    {
        for (NoteForm* f : main->findChildren<NoteForm*>())
            f->pressClose();
        settle();
        main.reset();
        setLauncher(nullptr);
        noteFormServices() = saved;
        QDir::setCurrent(oldFolder);
    }

    // Opens a new entry the way a user does, by selecting the drawer and pressing INSERT. Hidden
    // forms may also be children of the window, so only a visible one counts; when there is none
    // the test is marked failed and null is returned, which is why callers assert on the result.
    NoteForm* insert(int drawer)
    {
        main->selectDrawer(drawer);
        settle();
        auto* b = qobject_cast<QAbstractButton*>(main->control(q("INSERT")));
        b->click();
        settle();
        for (NoteForm* f : main->findChildren<NoteForm*>())
            if (f->isVisible())
                return f;
        ADD_FAILURE() << "no entry form";
        return nullptr;
    }
    static QAbstractButton* button(NoteForm* f, const char* name)
    {
        auto* b = f->findChild<QAbstractButton*>(q(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // Presses a button only if it is enabled. The assertion leaves just this helper, so after a
    // failure the calling test runs on.
    static void click(NoteForm* f, const char* name)
    {
        QAbstractButton* b = button(f, name);
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        settle();
    }
    // QLineEdit emits editingFinished on Return or loss of focus, not on setText, so the signal is
    // sent by hand to make the form take the value over.
    static void set(NoteForm* f, NoteField field, const QString& text)
    {
        QLineEdit* e = f->field(field);
        e->setText(text);
        emit e->editingFinished();
    }
    // Collects the marks that show which number was dialled. isHidden looks at the label's own
    // flag, so the result does not depend on whether its parents are on screen.
    static QStringList dialTexts(NoteForm* f)
    {
        QStringList t;
        for (QLabel* l : f->findChildren<QLabel*>())
            if (l->text() == q("VOIP Out set") && !l->isHidden())
                t << l->text();
        return t;
    }
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Members are built in this order: the log needs a path from dir, and program takes the
    // address of clock, so both dir and clock have to come first.
    ktest::TempDataDir dir;
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    std::unique_ptr<MainWindow> main;
    FakeLauncher launcher;
    NoteFormServices saved;
    QString oldFolder;
    QList<FileDialogPlan> asked;
    QString answer;
    // Despite its name this also records image view calls; the first word of each line, send,
    // subject or image, tells them apart.
    QStringList mails;
};

} // namespace

TEST_F(NoteFormButtonsTest, DialSetsTheCallLinkAndTheWebPageButtonCalls)
{
    NoteForm* f = insert(2);
    ASSERT_NE(f, nullptr);
    set(f, NoteField::Phone, q("(555) 123-4567"));
    EXPECT_TRUE(button(f, "INTERNET:BUTTON")->isHidden());
    click(f, "SKYPEOUT");
    // The punctuation is dropped and the ten digits gain +1, so (555) 123-4567 becomes
    // +15551234567.
    EXPECT_EQ(f->field(NoteField::Internet)->text(), q("CallTo://+15551234567"));
    EXPECT_EQ(f->session().rec().internet, q("CallTo://+15551234567"));
    EXPECT_EQ(dialTexts(f).size(), 1);
    QAbstractButton* web = button(f, "INTERNET:BUTTON");
    EXPECT_FALSE(web->isHidden());
    EXPECT_TRUE(web->toolTip().contains(q("Voice over IP\n(Click to test)")));
    click(f, "INTERNET:BUTTON");
    // The link opened differs from the link stored: the scheme is in lower case and the two
    // slashes are gone.
    EXPECT_EQ(launcher.urls, QStringList{q("callto:+15551234567")});

    // A dial on a blank number leaves the bare link, and no number is marked.
    click(f, "SKYPEOUT:PH2");
    EXPECT_EQ(f->field(NoteField::Internet)->text(), q("CallTo://"));
    EXPECT_TRUE(dialTexts(f).isEmpty());
}

TEST_F(NoteFormButtonsTest, OpenButtonsHandTheLauncherTheirLinks)
{
    QDir(dir.path()).mkpath(q("docs"));
    // The blank in the file name is there to check the escaping, which must turn it into %20 in
    // the link.
    writeFile(q("docs/letter one.txt"), "hello");
    NoteForm* f = insert(2);
    ASSERT_NE(f, nullptr);
    // With their fields still blank, all four buttons must be hidden; they appear once the fields
    // are filled below.
    for (const char* name : {"FOLDERBUTTON", "DOCUMENTNAME:BUTTON", "INTERNET:BUTTON", "APPNAME:BUTTON"})
        EXPECT_TRUE(button(f, name)->isHidden()) << name;

    set(f, NoteField::Folder, dir.file(q("docs")));
    set(f, NoteField::Document, dir.file(q("docs/letter one.txt")));
    set(f, NoteField::Internet, q("http://example.com/a b?x=1"));
    set(f, NoteField::Application, q("/bin/true"));
    // Paths inside the program folder are kept relative to it.
    EXPECT_EQ(f->session().rec().folderName, q("./docs"));
    EXPECT_EQ(f->field(NoteField::Document)->text(), q("./docs/letter one.txt"));

    for (const char* name : {"FOLDERBUTTON", "DOCUMENTNAME:BUTTON", "INTERNET:BUTTON", "APPNAME:BUTTON"}) {
        QAbstractButton* b = button(f, name);
        EXPECT_FALSE(b->isHidden()) << name;
        EXPECT_TRUE(b->text().isEmpty()) << name;
        EXPECT_TRUE(b->toolTip().contains(q("(Click to test)"))) << name;
        click(f, name);
    }
    // Four presses give three links, because the application goes to startProgram instead. The
    // links stand in the order of the loop: folder, document, internet.
    ASSERT_EQ(launcher.urls.size(), 3);
    EXPECT_TRUE(launcher.urls[0].endsWith(q("/docs"))) << launcher.urls[0].toStdString();
    EXPECT_TRUE(launcher.urls[1].endsWith(q("/docs/letter%20one.txt"))) << launcher.urls[1].toStdString();
    EXPECT_EQ(launcher.urls[2], q("http://example.com/a%20b?x=1"));
    // The recorder joins program and arguments with a bar, so an entry without one means that no
    // arguments were passed.
    EXPECT_EQ(launcher.programs, QStringList{q("/bin/true")});
}

TEST_F(NoteFormButtonsTest, LookUpsPutTheChosenPathIntoTheField)
{
    QDir(dir.path()).mkpath(q("pics"));
    NoteForm* f = insert(2);
    ASSERT_NE(f, nullptr);
    // Each row pairs a look-up button with its field, the path the dialog returns, the expected
    // title and the text kept. The three paths inside the program folder are stored with a leading
    // ./ while /usr/bin/env, outside it, stays absolute.
    const struct {
        const char* button;
        NoteField field;
        const char* chosen;
        const char* title;
        const char* stored;
    } cases[] = {
        {"LOOKUPFILE:DOCUMENT", NoteField::Document, "pics/../a.odt", "Select Document", "./a.odt"},
        {"LOOKUPFILE:FOLDER", NoteField::Folder, "pics", "Select Folder", "./pics"},
        {"LOOKUPFILE:APPLICATION", NoteField::Application, "/usr/bin/env", "Select an Application / Document", "/usr/bin/env"},
        {"LOOKUPFILE:PICTURE", NoteField::ImageName, "pics/p.jpg", "Select Picture File", "./pics/p.jpg"},
    };
    for (const auto& c : cases) {
        // A path with a leading slash is used as it is; the others are resolved against the
        // temporary folder. There pics/../a.odt is cleaned to a.odt, so the form must store
        // ./a.odt.
        answer = QString::fromUtf8(c.chosen).startsWith(QLatin1Char('/')) ? q(c.chosen)
                                                                           : QDir::cleanPath(dir.file(q(c.chosen)));
        // Emptied for each row, so that asked[0] is the plan of this press.
        asked.clear();
        click(f, c.button);
        ASSERT_EQ(asked.size(), 1) << c.button;
        EXPECT_EQ(asked[0].title, q(c.title));
        EXPECT_EQ(f->field(c.field)->text(), q(c.stored)) << c.button;
        // The line before checks what the form shows; this one checks that the record behind it
        // received the same text.
        EXPECT_EQ(*textField(c.field, f->session().rec()), q(c.stored));
    }
    // The list was last cleared for the final row, so this is the plan of the picture look-up.
    EXPECT_TRUE(asked[0].filters.contains(q("All Files (*)")));
    // Cancelled: the field stays.
    answer.clear();
    click(f, "LOOKUPFILE:DOCUMENT");
    EXPECT_EQ(f->field(NoteField::Document)->text(), q("./a.odt"));
    // The next look-up starts in the folder of the field's path.
    EXPECT_EQ(asked.last().startFolder, QDir::cleanPath(dir.path()));
}

TEST_F(NoteFormButtonsTest, EmailGoesToTheSubjectWindowOrTheSendWindow)
{
    NoteForm* f = insert(2);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(button(f, "EMAIL:BUTTON")->isHidden());
    set(f, NoteField::FirstName, q("Ann"));
    set(f, NoteField::LastName, q("Lee, Jr."));
    set(f, NoteField::EMail, q("ann@example.com"));
    EXPECT_FALSE(button(f, "EMAIL:BUTTON")->isHidden());

    // The setting is read at each press: 0 leads to the subject window, 1 to the send window,
    // which is also given the drawer number. The comma in the last name shows that the display
    // name is put in quotes.
    ctx->settings.registry.useDefaultMail = 0;
    click(f, "EMAIL:BUTTON");
    ctx->settings.registry.useDefaultMail = 1;
    click(f, "EMAIL:BUTTON");
    EXPECT_EQ(mails, (QStringList{q("subject \"Ann Lee, Jr.\" <ann@example.com>"),
                                  q("send 2 \"Ann Lee, Jr.\" <ann@example.com>")}));

    // The real subject window: Compose hands the desktop the mail link.
    noteFormServices().mailSubject = [](Context& c, QWidget* parent, const QString& recipient) { getMailSubject(c, parent, recipient); };
    ctx->settings.registry.useDefaultMail = 0;
    click(f, "EMAIL:BUTTON");
    // The window is found because it is opened as a child of the entry form.
    auto* subject = f->findChild<MailSubjectWindow*>();
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->mailTo()->text(), q("\"Ann Lee, Jr.\" <ann@example.com>"));
    subject->subject()->setText(q("Lunch on Friday"));
    subject->pressCompose();
    settle();
    // The mail link carries the bare address without the display name, and the blanks of the
    // subject become %20.
    EXPECT_EQ(launcher.urls, QStringList{q("mailto:ann@example.com?subject=Lunch%20on%20Friday")});
}

TEST_F(NoteFormButtonsTest, TextImport)
{
    writeFile(q("good.txt"), "first line\r\nzweite Zeile: \xC3\xA4\r\n");
    writeFile(q("long.txt"), QByteArray(6500, 'z'));
    // The length is given because the data holds zero bytes; built from the pointer alone, the
    // array would end at the first of them.
    writeFile(q("picture.bin"), QByteArray("GIF89a\0\0\x01\0", 10));
    NoteForm* f = insert(3);
    ASSERT_NE(f, nullptr);
    f->noteText()->setPlainText(q("typed before"));

    answer = dir.file(q("good.txt"));
    click(f, "LOOKUPTXTFILE");
    EXPECT_EQ(asked.last().title, q("Select text file to import"));
    // The import replaces the typed text instead of adding to it, turns CR/LF into single line
    // breaks and reads the bytes C3 A4 as one UTF-8 letter.
    EXPECT_EQ(f->noteText()->toPlainText(), q("first line\nzweite Zeile: ä\n"));
    EXPECT_TRUE(log.messages().isEmpty());

    answer = dir.file(q("picture.bin"));
    click(f, "LOOKUPTXTFILE");
    // A refused file leaves the text of the earlier import in place.
    EXPECT_EQ(f->noteText()->toPlainText(), q("first line\nzweite Zeile: ä\n"));
    EXPECT_EQ(log.messages(), QStringList{q("Import file failed/File failed to import. This may not be a proper text "
                                            "file.||The file holds binary data, not text.")});
    log.clear();

    answer = dir.file(q("long.txt"));
    click(f, "LOOKUPTXTFILE");
    // Of 6,500 bytes the first 6,000 are kept, in the box as well as in the record, and the
    // message tells the user that the import is partial.
    EXPECT_EQ(f->noteText()->toPlainText(), QString(6000, QLatin1Char('z')));
    EXPECT_EQ(f->session().rec().nNote, QByteArray(6000, 'z'));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith(q("File imported in part/The file holds 6,500 bytes")));
    log.clear();

    // Into an encrypted text: refused before any dialog.
    f->session().rec().encrypt = 1;
    f->refreshView();
    asked.clear();
    click(f, "LOOKUPTXTFILE");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(log.messages(), QStringList{q("Warning/The text of this entry is encrypted.||Decrypt it before importing a file into it.")});
    EXPECT_EQ(f->session().rec().encrypt, 1);
}

TEST_F(NoteFormButtonsTest, ImageViewAndItsButtons)
{
    writeFile(q("p.jpg"), "not really a picture");
    NoteForm* f = insert(3);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(button(f, "EDIT:IMAGE")->isHidden());
    EXPECT_TRUE(button(f, "COPY")->isHidden());
    set(f, NoteField::ImageName, q("./missing.jpg"));
    // The button follows the field alone: it appears even though no such file exists, and the file
    // is looked for only on the press.
    EXPECT_FALSE(button(f, "EDIT:IMAGE")->isHidden());
    click(f, "EDIT:IMAGE");
    EXPECT_TRUE(mails.isEmpty());   // no file: nothing opens
    set(f, NoteField::ImageName, dir.file(q("p.jpg")));
    EXPECT_EQ(f->field(NoteField::ImageName)->text(), q("./p.jpg"));
    click(f, "EDIT:IMAGE");
    EXPECT_EQ(mails, QStringList{q("image ./p.jpg")});
}

TEST_F(NoteFormButtonsTest, TimePickAndCalculatorOpenTheirWindows)
{
    // The window functions themselves are put in place here, so that the presses below open real
    // windows instead of adding to a list.
    noteFormServices().timePick = [](Context& c, QWidget* parent, NotesRecord& entry, FormDone done) {
        pickEntryTimes(c, parent, entry, std::move(done));
    };
    noteFormServices().calculator = [this](const QString& drawer) { startCalculator(program, drawer); };
    NoteForm* f = insert(8);
    ASSERT_NE(f, nullptr);
    click(f, "CALLCALENDAR");
    auto* pick = f->findChild<TimePickWindow*>();
    ASSERT_NE(pick, nullptr);
    EXPECT_TRUE(pick->isVisible());
    // Dismissed before the next press, so that the pick window does not stay open over the form.
    pick->reject();
    settle();

    click(f, "CALCULATOR");
    int calculators = 0;
    // The calculator is not looked for among the form's children but among all top-level windows.
    // topLevelWidgets returns a list of its own, so closing a window inside the loop does not
    // disturb the walk.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CalculatorWindow*>(w); c && c->isVisible()) {
            ++calculators;
            // The form's drawer, 8, has to travel through the service's text argument and come out
            // as the number the calculator opens with.
            EXPECT_EQ(c->openingDrawer(), 8);
            c->close();
        }
    EXPECT_EQ(calculators, 1);
    settle();
}
