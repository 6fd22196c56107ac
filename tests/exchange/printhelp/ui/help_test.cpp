// The built help documents, the help buttons' entry points through a launcher
// that records what it is asked to open, and the system information's text.
#include "drawers/drawerfixture.h"
#include "exchange/printhelp/helpdocs.h"
#include "exchange/printhelp/sysinfo.h"
#include "exchange/printhelp/ui/helpfixture.h"
#include "exchange/printhelp/ui/printhelpwiring.h"
#include "core/look/ui/helpbutton.h"
#include "core/settings/supportaddress.h"
#include "core/util/ui/desktoplauncher.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using ktest::builtProgramFolder;
using ktest::RecordingLauncher;
using ktest::q;

// Checks the help feature from the documents to the desktop. The plain tests read the built PDFs
// back through pdftotext and compare the system information as text. The tests on HelpButtons
// press buttons or call the wired entry points and then look at the URLs a recording launcher
// collected, or at the message log when no document could be opened. Launcher, document folder and
// entry point are process-wide, so the fixture installs the launcher before a test and resets all
// three after it. The last test runs the CMake install step and opens help from the installed
// tree.
TEST(HelpDocuments, BuiltBesideTheProgramWithTheirTitles)
{
    const QString folder = builtProgramFolder();
    ASSERT_FALSE(folder.isEmpty()) << "the help documents were not built";
    // The table is filled before docs() is read, and its size is asserted so that an empty table
    // cannot let the loop pass without checking anything.
    kn::loadDocs();
    ASSERT_EQ(kn::docs().size(), 6u);
    for (const kn::DocRow& d : kn::docs()) {
        const QString pdf = kn::helpDocPath(folder, d.baseDoc, false);
        QProcess p;
        // The dash as output name sends the text to standard output, so no file is left behind. If
        // the tool cannot be started, waitForFinished returns false and the test stops here.
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << pdf.toStdString();
        // Runs of whitespace become one space, so a title that the PDF breaks over two lines still
        // matches.
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        EXPECT_TRUE(text.contains(d.title)) << d.title.toStdString();
        // Counted after the whitespace is collapsed, so blank layout does not help a document past
        // 800 characters.
        EXPECT_GT(text.size(), 800) << "a real document, not a stub: " << d.baseDoc.toStdString();
    }
}

// No page of a built document ends with a heading whose text stands on the next page.
TEST(HelpDocuments, NoHeadingEndsAPage)
{
    // Works from both ends: the headings come from the HTML sources, the page ends from the PDFs,
    // and the last printed line of a page is looked up among the headings.
    const QString folder = builtProgramFolder();
    ASSERT_FALSE(folder.isEmpty()) << "the help documents were not built";
    const QDir sources(QStringLiteral(KESTRELON_TESTS_DIR "/../docs/help"));
    // The capture is lazy so that it stops at the first closing heading tag; a greedy one would
    // run on to the last heading of the file. The option lets a heading span several source lines.
    static const QRegularExpression heading(QStringLiteral("<h[1-6][^>]*>(.*?)</h[1-6]>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    const QStringList pages = sources.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_EQ(pages.size(), 6);
    for (const QString& page : pages) {
        QFile html(sources.filePath(page));
        ASSERT_TRUE(html.open(QIODevice::ReadOnly));
        QSet<QString> headings;
        // A heading is reduced to what the page prints: inner tags dropped, the ampersand entity
        // decoded, whitespace collapsed. The page line goes through simplified() too, so both
        // sides have the same form.
        for (auto m = heading.globalMatch(QString::fromUtf8(html.readAll())); m.hasNext();)
            headings.insert(m.next().captured(1).remove(tag).replace(QStringLiteral("&amp;"), QStringLiteral("&")).simplified());
        // A source and its PDF share the base name: Drawers.html is checked against Drawers.pdf.
        const QString pdf = QDir(folder).filePath(QFileInfo(page).completeBaseName() + QStringLiteral(".pdf"));
        QProcess p;
        // With -layout the text keeps its arrangement on the page, so the last line of the output
        // is the lowest line printed.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(30000));
        // pdftotext closes each page with a form feed, so a document of two pages splits into
        // three strings, the last one empty.
        const QStringList printed = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
        // Stops one short of the end because each page is judged together with the one after it.
        for (int n = 0; n + 1 < printed.size(); ++n) {
            QStringList lines = printed[n].split(QLatin1Char('\n'));
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
                lines.removeLast();
            // The empty string after the last form feed counts as no next page, so the final page
            // may end with a heading. A blank page has no last line to judge.
            if (printed[n + 1].trimmed().isEmpty() || lines.isEmpty())
                continue;
            // The whole line has to equal a heading; a sentence that merely contains the words of
            // one passes.
            EXPECT_FALSE(headings.contains(lines.last().simplified()))
                << pdf.toStdString() << " page " << n + 1 << " ends with the heading \"" << lines.last().simplified().toStdString() << "\"";
        }
    }
}

// Fixture for the tests that follow a help request to the launcher. It does not set a document
// folder or wire any services; a test that needs them does so itself, and TearDown clears the
// folder and the entry point either way.
class HelpButtons : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        kn::setLauncher(&launcher);
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture, so it is dropped before the
        // fixture is destroyed and would otherwise dangle into the next test.
        kn::setLauncher(nullptr);
        kn::setHelpDocFolder(QString());
        kn::helpDocEntry() = {};
        DrawerFixture::TearDown();
    }
    // Runs a command; its exit code, with what it printed.
    static int run(const QString& program, const QStringList& args, QString* output)
    {
        QProcess p;
        // Error output is merged into the same text, so the failure messages of the callers show
        // why a command failed.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        // A command that does not start or takes longer than two minutes gives -1 and leaves the
        // output string as it was.
        if (!p.waitForFinished(120000))
            return -1;
        *output = QString::fromLocal8Bit(p.readAll());
        // After a crash the exit code means nothing, so it is reported as -1 too; callers need
        // only compare with 0.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    RecordingLauncher launcher;
};

// The fakes carry just the members that wirePrintHelp assigns. It accepts these local types, so
// names and signatures have to match what it fills in, while no real window is needed.
struct FakeMain {
    kn::PrintTags tags;
    std::function<void(const QString&)> printReports;
    std::function<void()> help;
};
struct FakeHelpDoc {
    std::function<void(kn::Context&, const QString&)> helpDoc;
};
// Unlike the calculator and threads services, this callback takes the document name alone, without
// a context.
struct FakeNotes {
    std::function<void(const QString&)> help;
};

TEST_F(HelpButtons, EveryEntryPointOpensItsDocumentFromTheProgramFolder)
{
    const QString folder = builtProgramFolder();
    ASSERT_FALSE(folder.isEmpty());
    kn::setHelpDocFolder(folder);
    FakeMain main;
    FakeHelpDoc calculator, threads;
    FakeNotes notes;
    kn::wirePrintHelp(program, main, calculator, threads, notes);
    // Checked before the calls because calling an empty std::function throws. printReports and
    // help are checked for being wired but are not called here.
    ASSERT_TRUE(main.printReports && main.help && calculator.helpDoc && threads.helpDoc && notes.help);
    calculator.helpDoc(*ctx, QStringLiteral("Calculator"));
    threads.helpDoc(*ctx, QStringLiteral("Drawers"));
    notes.help(QStringLiteral("Drawers"));
    // These four have no callback among the fakes, so they go straight to callHelpDoc; with
    // Calculator and Drawers that covers the six documents.
    for (const char* doc : {"Logs", "Options", "Overview", "Tutorials"})
        kn::callHelpDoc(*ctx, QString::fromLatin1(doc));
    QStringList files;
    for (const QUrl& u : launcher.opened)
        files << u.toLocalFile();
    // Drawers stands twice, once for the threads view and once for the notes: each request is a
    // separate launch, in the order of the calls.
    const QStringList expected = {QStringLiteral("Calculator"), QStringLiteral("Drawers"), QStringLiteral("Drawers"),
                                  QStringLiteral("Logs"),       QStringLiteral("Options"), QStringLiteral("Overview"),
                                  QStringLiteral("Tutorials")};
    ASSERT_EQ(files.size(), expected.size());
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i], QDir(folder).filePath(expected[i] + QStringLiteral(".pdf")));
}

// Stands in for the main window: the notifications it is sent.
struct FakeMainWindow : QObject, kn::NotifyTarget {
    // Keeps the code and ignores the other two arguments, so the test compares which notifications
    // came and how many.
    void notify(int code, int, int32_t) override { codes << code; }
    QList<int> codes;
};

TEST_F(HelpButtons, PrintedLabelsTellTheMainWindowToClearItsTags)
{
    FakeMainWindow mainWindow;
    // The test's own thread is made the main one, so that a notification for the main window finds
    // the window pushed on this context.
    program.mainThread = ctx->threadNumber();
    ctx->pushWindow(&mainWindow);
    FakeMain main;
    FakeHelpDoc calculator, threads;
    FakeNotes notes;
    kn::wirePrintHelp(program, main, calculator, threads, notes);
    kn::printTags().freeTags();
    // Pending events are run before the codes are compared. The list must hold exactly one
    // ClearTags, so a second notification fails as well.
    ktest::settle();
    EXPECT_EQ(mainWindow.codes, QList<int>{kn::Notify::ClearTags}) << "the main window frees its tags and refreshes its list";
    // The window is a local object, so it leaves the context before it goes out of scope. The
    // print tags are reset here because this fixture's TearDown does not do it.
    ctx->removeWindow(&mainWindow);
    kn::printTags() = {};
}

TEST_F(HelpButtons, XpsWhenThereIsOnePdfOtherwiseAndAMissingDocumentNamed)
{
    // One byte per file is enough: the launcher only records URLs, so nothing reads the contents.
    // Drawers exists in both formats, Logs as PDF alone, and Options not at all.
    ktest::TempDataDir docs;
    for (const char* f : {"Drawers.pdf", "Drawers.xps", "Logs.pdf"}) {
        QFile file(docs.file(QString::fromLatin1(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    kn::setHelpDocFolder(docs.path());
    ktest::MessageLogFile log(docs.file(QStringLiteral("messages.log")));
    ctx->settings.registry.xpsInstead = 1;
    kn::callHelpDoc(*ctx, QStringLiteral("Drawers"));
    kn::callHelpDoc(*ctx, QStringLiteral("Logs"));   // no .xps: the PDF opens
    ctx->settings.registry.xpsInstead = 0;
    kn::callHelpDoc(*ctx, QStringLiteral("Drawers"));
    kn::callHelpDoc(*ctx, QStringLiteral("Options"));   // missing
    // Four requests give three launches. With the setting at 1 Drawers opens as XPS and Logs falls
    // back to PDF; at 0 Drawers opens as PDF although the XPS is there; Options ends in the log
    // instead.
    ASSERT_EQ(launcher.opened.size(), 3);
    EXPECT_EQ(launcher.opened[0].toLocalFile(), docs.file(QStringLiteral("Drawers.xps")));
    EXPECT_EQ(launcher.opened[1].toLocalFile(), docs.file(QStringLiteral("Logs.pdf")));
    EXPECT_EQ(launcher.opened[2].toLocalFile(), docs.file(QStringLiteral("Drawers.pdf")));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0], QStringLiteral("Help file access problem/Help document ") + docs.file(QStringLiteral("Options.pdf")) +
                                     QStringLiteral(" is missing or can not be found"));
}

TEST_F(HelpButtons, TheEmailButtonAndTheAboutBoxWriteToTheSupportAddressTheBuildSets)
{
    // supportMailAddress() gives access to a process-wide value that the fixture does not reset,
    // so the test keeps it and puts it back at the end.
    const QString built = kn::supportMailAddress();
    kn::supportMailAddress() = QStringLiteral("help@brackenfold.example.org");
    kn::MainHelpWindow* help = kn::startMainHelp(program);
    ASSERT_TRUE(help);
    help->findChild<QAbstractButton*>(QStringLiteral("EMAILUS"))->click();
    ASSERT_EQ(launcher.opened.size(), 1);
    // Compared fully encoded, since the default text form of a URL may show the %20 in the subject
    // as a plain space.
    EXPECT_EQ(launcher.opened[0].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:help@brackenfold.example.org?subject=Kestrelon%20request"));

    help->findChild<QAbstractButton*>(QStringLiteral("ABOUT"))->click();
    auto* address = help->findChild<QLabel*>(QStringLiteral("EMAILADDRESS"));
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->text().contains(QStringLiteral("help@brackenfold.example.org")));
    // The link's signal is emitted directly, which avoids aiming a mouse click at the text. This
    // mail goes out without the subject that the button adds.
    emit address->linkActivated(QStringLiteral("mail"));
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_EQ(launcher.opened[1].toString(QUrl::FullyEncoded), QStringLiteral("mailto:help@brackenfold.example.org"));
    help->close();
    ktest::settle();
    kn::supportMailAddress() = built;
}

// However it is opened (F10, the tray, the start), the help window stands
// centred on the work area, whole.
TEST_F(HelpButtons, TheHelpWindowOpensCentredOnTheWorkArea)
{
    kn::MainHelpWindow* help = kn::startMainHelp(program);
    ASSERT_TRUE(help);
    // The window's final place and frame are known only once the window system has handled it, so
    // events run before measuring.
    ktest::settle();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = help->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
    // Centred to within a title bar's height (the frame is the window system's).
    EXPECT_LE((frame.center() - area.center()).manhattanLength(), 32) << frame.x() << "," << frame.y();
    help->close();
    ktest::settle();
}

// A build that leaves the placeholder (or no address) writes no mail to nowhere:
// the E-mail button says that no address is set, the about box shows none.
TEST_F(HelpButtons, WithoutASupportAddressTheEmailButtonSaysSo)
{
    const QString built = kn::supportMailAddress();
    QTemporaryDir dir;
    int run = 0;
    // The second case is a single blank, so an address made of whitespace has to count as unset
    // just as the placeholder does.
    for (const QString& unset : {QString::fromLatin1(kn::kSupportAddressPlaceholder), QStringLiteral(" ")}) {
        kn::supportMailAddress() = unset;
        // The counter gives each pass its own file, messages1.log and messages2.log, so the count
        // of one message below is per pass.
        ktest::MessageLogFile log(dir.filePath(QStringLiteral("messages%1.log").arg(++run)));
        kn::MainHelpWindow* help = kn::startMainHelp(program);
        ASSERT_TRUE(help);
        help->findChild<QAbstractButton*>(QStringLiteral("EMAILUS"))->click();
        EXPECT_TRUE(launcher.opened.isEmpty());
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages()[0].startsWith(QStringLiteral("No support address/No support address is set")))
            << log.messages()[0].toStdString();
        help->findChild<QAbstractButton*>(QStringLiteral("ABOUT"))->click();
        auto* address = help->findChild<QLabel*>(QStringLiteral("EMAILADDRESS"));
        ASSERT_TRUE(address);
        // No address can be shown without an at sign, so its absence covers whatever text stands
        // there instead.
        EXPECT_FALSE(address->text().contains(QLatin1Char('@'))) << address->text().toStdString();
        help->close();
        ktest::settle();
    }
    kn::supportMailAddress() = built;
}

TEST(SystemInformation, TenLinesAndTheCopiedText)
{
    kn::AppPaths paths{QStringLiteral("/opt/k"), QStringLiteral("/home/u/.local/share/Kestrelon"),
                       QStringLiteral("/home/u/.config/Kestrelon/Kestrelon.ini"), QStringLiteral("/home/u/.local/share/Kestrelon/Themes")};
    // The five numbers are height, width, depth and the two DPI values in that order, as the
    // desktop line below shows; swapping the first two would swap the printed sizes.
    const kn::SystemInfo info = kn::gatherSystemInfo(paths, QCoreApplication::applicationFilePath(), {768, 1024, 24, 96, 120});
    EXPECT_FALSE(info.systemVersion.isEmpty());
    EXPECT_TRUE(info.driveType.startsWith(QStringLiteral("Installed to "))) << info.driveType.toStdString();
    EXPECT_FALSE(info.driveRoot.isEmpty());
    EXPECT_EQ(info.desktop, QStringLiteral("Height = 768 Width = 1024 Depth = 24 DPI X/Y = 96/120"));
    EXPECT_EQ(info.programPath, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(info.userComputer.contains(QStringLiteral(" / ")));
    // The account comes from the system, also without $USER in the environment.
    {
        const QByteArray user = qgetenv("USER");
        qunsetenv("USER");
        const kn::SystemInfo bare = kn::gatherSystemInfo(paths, QCoreApplication::applicationFilePath(), {768, 1024, 24, 96, 120});
        // The variable is put back before the check, so a failing expectation leaves the
        // environment restored. An account that was not found would leave the text starting with
        // the separator.
        qputenv("USER", user);
        EXPECT_FALSE(bare.userComputer.startsWith(QStringLiteral(" / "))) << bare.userComputer.toStdString();
    }
    EXPECT_EQ(kn::driveTypeText(true, QStringLiteral("vfat"), QStringLiteral("/dev/sdb1")),
              QStringLiteral("Installed to Removable drive (vfat on /dev/sdb1)"));

    // The members are filled by position, and the short paths all differ, so two lines exchanged
    // in the copied text would be noticed.
    kn::SystemInfo fixed{QStringLiteral("Debian"), QStringLiteral("Installed to hard drive"), QStringLiteral("/a"),
                         QStringLiteral("/b"), QStringLiteral("/c"), QStringLiteral("/d"), QStringLiteral("/"),
                         QStringLiteral("Height = 1 Width = 2 Depth = 3 DPI X/Y = 4/5"), QStringLiteral("/a/kestrelon"),
                         QStringLiteral("ann / host")};
    const QString caption = kn::systemInfoCaption();
    EXPECT_EQ(caption, QStringLiteral("System properties - Kestrelon 1.80"));
    EXPECT_EQ(kn::systemInfoCopyText(caption, fixed),
              QStringLiteral("System properties - Kestrelon 1.80\nWindows version: Debian\nDrive type: Installed to hard drive\n"
                             "Startup path: /a\nUser settings: /b\nKestrelon data: /c\nTheme path: /d\n"
                             "Program drive letter: /\nDesktop attributes: Height = 1 Width = 2 Depth = 3 DPI X/Y = 4/5\n"
                             "Program path: /a/kestrelon\nUser / Computer: ann / host"));
}

// The program installed as a desktop program: `cmake --install` of this build
// into a temporary prefix, its menu entry and icon, and the help documents the
// installed program opens from its data folder.
TEST_F(HelpButtons, TheInstalledProgramHoldsItsFilesAMenuEntryAndOpensItsInstalledHelp)
{
    ktest::TempDataDir prefix;
    QString out;
    // Asserted, because everything below reads the installed tree; the command's output is shown
    // on failure.
    ASSERT_EQ(run(q(KESTRELON_CMAKE), {q("--install"), q(KESTRELON_BUILD_DIR), q("--prefix"), prefix.path()}, &out), 0)
        << out.toStdString();

    const QDir root(prefix.path());
    const QString desktopFile = root.filePath(q("share/applications/kestrelon.desktop"));
    QStringList expected = {q("bin/kestrelon"), q("share/applications/kestrelon.desktop"),
                            q("share/icons/hicolor/scalable/apps/kestrelon.svg")};
    kn::loadDocs();
    for (const kn::DocRow& d : kn::docs())
        expected << q("share/kestrelon/") + d.baseDoc + q(".pdf");
    for (const QString& f : expected)
        EXPECT_TRUE(QFile::exists(root.filePath(f))) << f.toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath(q("bin/kestrelon"))).isExecutable());

    const QString validator = QStandardPaths::findExecutable(q("desktop-file-validate"));
    // A missing validator fails the test rather than skipping it, so the menu entry cannot go
    // unchecked unnoticed.
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is not installed";
    EXPECT_EQ(run(validator, {desktopFile}, &out), 0) << out.toStdString();
    QFile entry(desktopFile);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The line breaks on both sides demand whole lines: an Exec line with extra arguments would
    // not match.
    EXPECT_TRUE(text.contains("\nExec=kestrelon\n") && text.contains("\nIcon=kestrelon\n")) << text.toStdString();

    // The installed program reads its documents from <prefix>/share/kestrelon;
    // a program without that folder keeps them beside itself.
    const QString installedDocs = root.filePath(q("share/kestrelon"));
    // The function is given the folder of the program, bin, and answers with its sibling
    // share/kestrelon because that folder exists.
    EXPECT_EQ(kn::helpDocFolderFor(root.filePath(q("bin"))), installedDocs);
    ktest::TempDataDir loose;
    EXPECT_EQ(kn::helpDocFolderFor(loose.path()), loose.path());

    kn::setHelpDocFolder(kn::helpDocFolderFor(root.filePath(q("bin"))));
    ktest::MessageLogFile log(loose.file(q("messages.log")));
    kn::callHelpDoc(*ctx, q("Overview"));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0].toLocalFile(), installedDocs + q("/Overview.pdf"));

    // The same request is repeated with the file gone. The launcher still holds the first URL, so
    // a size of 1 means that nothing was added.
    ASSERT_TRUE(QFile::remove(installedDocs + q("/Overview.pdf")));
    kn::callHelpDoc(*ctx, q("Overview"));
    EXPECT_EQ(launcher.opened.size(), 1) << "a missing document is not handed to the desktop";
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0], q("Help file access problem/Help document ") + installedDocs +
                                     q("/Overview.pdf is missing or can not be found"));
}

} // namespace
