// The import / export chooser and its windows, driven as a user would: the
// file dialogs and message boxes answered by the test.
#include "exchange/csv/ui/csvwindows.h"

#include "core/look/message.h"
#include "core/startup/paths.h"
#include "platform/inifile.h"
#include "drawers/drawerfixture.h"
#include "drawers/mainlogic.h"
#include "drawers/ui/mainwindow.h"
#include "support/storecheck.h"

#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QFileDialog>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <thread>

namespace {

using namespace kn;
using ktest::q;

// The import's slices, on the connections of their writes away: how many
// were opened, and a slice that stops once in its middle until the test lets it go.
std::atomic<int> g_writers = 0;
std::atomic<int> g_steps = 0;
std::atomic<bool> g_holdAsked = false, g_holding = false, g_release = false;

int holdOnceInTheMiddle(void*)
{
    // Some 30,000 steps in, the slice's first lines are written.
    if (g_holdAsked && ++g_steps == 300) {
        g_holdAsked = false;
        g_holding = true;
        QElapsedTimer t;
        t.start();
        while (!g_release && t.elapsed() < 120000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_holding = false;
    }
    return 0;
}

struct WatchedWriters {
    WatchedWriters()
    {
        g_writers = 0;
        g_steps = 0;
        g_holdAsked = g_holding = g_release = false;
        Storage::setWriterOpened([](SqlDatabase& db) {
            ++g_writers;
            sqlite3_progress_handler(db.handle(), 100, &holdOnceInTheMiddle, nullptr);
        });
    }
    ~WatchedWriters()
    {
        g_release = true;
        Storage::setWriterOpened(nullptr);
    }
};

// The export's read, on the connection of its run: held once in its middle
// until the test lets it go.
struct WatchedReaders {
    WatchedReaders()
    {
        g_steps = 0;
        g_holdAsked = g_holding = g_release = false;
        ContactExportThread::setReaderOpened(
            [](SqlDatabase& db) { sqlite3_progress_handler(db.handle(), 100, &holdOnceInTheMiddle, nullptr); });
    }
    ~WatchedReaders()
    {
        g_release = true;
        ContactExportThread::setReaderOpened(nullptr);
    }
};

class CsvWindows : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QStringLiteral("/") + r.text;
            if (r.caption == QStringLiteral("Records to be updated?"))
                return answer;
            return messageUnattendedAnswer(r);
        });
        saved = csvFileDialogs();
    }
    void TearDown() override
    {
        csvFileDialogs() = saved;
        setMessageHook({});
        DrawerFixture::TearDown();
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }
    // Runs events until the condition holds (a run works in timer slices).
    template <class F>
    bool waitFor(F cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return cond();
    }
    int contactCount()
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        Cursor<NotesRecord>::View v;
        v.key = NameKey;
        v.equal = {int64_t(2)};
        c.setView(v);
        return c.count();
    }

    // Opens the import of the file with the display names in its first column.
    ImportWindow* openImport(const QString& path, bool* done)
    {
        csvFileDialogs().chooseImport = [path](QWidget*) { return path; };
        ImportWindow* w = nullptr;
        importData(*ctx, nullptr, {}, [done] { *done = true; }, &w);
        if (w) {
            w->open();
            w->setup().assign(CfNName, 0);
        }
        return w;
    }
    static QByteArray names(int count)
    {
        QByteArray file;
        for (int i = 0; i < count; ++i)
            file += "Name" + QByteArray::number(i) + "\r\n";
        return file;
    }

    // Contacts named Person0000, Person0001 ...
    void addContacts(int count)
    {
        NotesRecord r;
        r.nDate = 2;
        for (int i = 0; i < count; ++i) {
            r.nName = QStringLiteral("Person%1, Ann").arg(i, 4, 10, QLatin1Char('0'));
            r.eMail = QStringLiteral("ann%1@example.org").arg(i);
            addEntry(r);
        }
    }
    // The export window with every field chosen and the header line.
    ExportWindow* openExport(const QString& path, bool* done)
    {
        csvFileDialogs().chooseExport = [path](QWidget*) { return path; };
        auto* w = new ExportWindow(*ctx, nullptr, [done] { *done = true; });
        w->open();
        w->allFields()->selectAll();
        w->pressAdd();
        w->includeHeader()->setChecked(true);
        return w;
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList messages;
    int answer = MessageButton::Yes;
    CsvFileDialogs saved;
};

TEST_F(CsvWindows, ImportThroughTheChooser)
{
    const QString path = writeFile(QStringLiteral("in.csv"),
                                   "\"MYN:FirstName\",\"MYN:LastName\",\"MYN:EMail\"\r\n\"ann\",\"lee\",\"ann@example.org\"\r\n\"bob\",\"ray\",\"\"\r\n");
    csvFileDialogs().chooseImport = [&](QWidget*) { return path; };
    QWidget main;
    bool closed = false;
    auto* chooser = new ImportExportWindow(*ctx, &main, {});
    QObject::connect(chooser, &QDialog::finished, [&] { closed = true; });
    chooser->open();
    EXPECT_EQ(chooser->windowTitle(), q("Import / export options"));
    chooser->pressImport();
    ImportWindow* w = chooser->importWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->importList()->topLevelItemCount(), 3);
    EXPECT_EQ(w->targetList()->topLevelItemCount(), kContactFieldCount);
    EXPECT_EQ(w->importList()->topLevelItem(0)->text(2), q("MYN:FirstName"));

    // No column assigned: the duplicate question, then the refusal; Abort returns to the window.
    answer = MessageButton::Abort;
    w->pressOk();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(q("Records to be updated?/Existing records will be updated")));
    answer = MessageButton::Yes;
    w->pressOk();
    EXPECT_EQ(messages.last(), q("No Fields Selected for Import!/You must select one or more fields to import."));

    w->pressNext();
    EXPECT_EQ(w->importList()->topLevelItem(0)->text(2), q("ann"));
    EXPECT_FALSE(w->button(q("AUTOASSIGNBUTTON"))->isEnabled());
    w->pressPrev();
    w->setup().autoAssign();   // Auto is disabled after Next: as when the window opens again
    w->stripHeader()->setChecked(true);
    messages.clear();
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    EXPECT_EQ(contactCount(), 2);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], q("Import Completed/Import completed with the following results:||    Contacts Added = 2|    Contacts updated = 0|    Contacts skipped = 0"));
}

// The slices run away from the window's thread: while one runs the window
// answers, and a write here is refused saying why. Cancel pressed then ends
// the run when that slice ends: its lines are stored and counted, and no
// slice starts after it.
TEST_F(CsvWindows, CancelWhileASliceRunsStoresThatSliceAndNoOther)
{
    const WatchedWriters writers;
    SqlDatabase& here = program.storage().db();
    const int before = contactCount();
    const int changesHere = sqlite3_total_changes(here.handle());
    bool done = false;
    ImportWindow* w = openImport(writeFile(QStringLiteral("many.csv"), names(20000)), &done);
    ASSERT_TRUE(w);
    g_holdAsked = true;
    messages.clear();
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return g_holding.load(); }));
    EXPECT_FALSE(here.exec(QStringLiteral("UPDATE notes.Notes SET NName = NName WHERE SysID = 0")));
    EXPECT_EQ(here.errorText(), importingText());
    ASSERT_TRUE(w->progress());
    w->progress()->cancelButton()->click();
    EXPECT_FALSE(w->progress()->cancelButton()->isEnabled());
    EXPECT_FALSE(done) << "the run ends with the slice that is running";
    g_release = true;
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(g_writers, 1) << "no slice after Cancel";
    const int stored = contactCount() - before;
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 20000);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), q("Import Cancelled/Import was cancelled. Contacts stored before it:||    Contacts Added = %1|"
                                 "    Contacts updated = 0|    Contacts skipped = 0")
                                   .arg(stored));
    EXPECT_EQ(sqlite3_total_changes(here.handle()), changesHere) << "nothing was written on the window's connection";
}

// A slice that cannot be stored on its connection stops the run: nothing of
// it is stored, and the closing message says why.
TEST_F(CsvWindows, SliceThatCannotBeStoredStopsTheImportAndSaysWhy)
{
    const int before = contactCount();
    ASSERT_TRUE(program.storage().db().exec(
        QStringLiteral("CREATE TRIGGER notes.refuse BEFORE INSERT ON NameGroups BEGIN SELECT RAISE(ABORT, 'disk failure'); END")));
    bool done = false;
    ImportWindow* w = openImport(writeFile(QStringLiteral("few.csv"), names(50)), &done);
    ASSERT_TRUE(w);
    messages.clear();
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(contactCount(), before);
    ASSERT_FALSE(messages.isEmpty());
    // The caption says what the text says: the run stopped (it was not cancelled).
    EXPECT_TRUE(messages.last().startsWith(q("Import Stopped/The import stopped: contacts could not be stored (")))
        << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains(q("disk failure"))) << messages.last().toStdString();
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral("DROP TRIGGER notes.refuse")));
}

// The main window's contact list shows the imported contacts as soon as the
// import ends, without another drawer being chosen.
TEST_F(CsvWindows, MainWindowListShowsImportedContacts)
{
    addEntry(2, q("Already, There"));
    const QString path = writeFile(QStringLiteral("in.csv"), "\"ann\",\"lee\"\r\n\"bob\",\"ray\"\r\n");
    csvFileDialogs().chooseImport = [&](QWidget*) { return path; };
    MainWindowServices services;
    services.importExport = importExportEntry({});
    MainWindow main(*ctx, services);
    main.start();
    main.selectDrawer(2);
    ASSERT_EQ(main.logic().model().rowCount(), 1);
    static_cast<QPushButton*>(main.control(q("IMPORTEXPORT")))->click();
    auto* chooser = main.findChild<ImportExportWindow*>();
    ASSERT_TRUE(chooser);
    chooser->pressImport();
    ImportWindow* w = chooser->importWindow();
    ASSERT_TRUE(w);
    w->setup().assign(CfFirstName, 0);
    w->setup().assign(CfLastName, 1);
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return main.findChild<ImportExportWindow*>() == nullptr; }));
    EXPECT_EQ(main.logic().model().rowCount(), 3);
}

// After an export through the chooser both windows close, and the main
// window has the keys again (its F keys and Alt letters work at once).
TEST_F(CsvWindows, AfterAnExportTheMainWindowHasTheKeys)
{
    addEntry(2, q("Lee, Ann"));
    const QString path = dir.file(QStringLiteral("out.csv"));
    csvFileDialogs().chooseExport = [&](QWidget*) { return path; };
    MainWindowServices services;
    services.importExport = importExportEntry({});
    MainWindow main(*ctx, services);
    main.start();
    main.selectDrawer(2);
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));
    static_cast<QPushButton*>(main.control(q("IMPORTEXPORT")))->click();
    auto* chooser = main.findChild<ImportExportWindow*>();
    ASSERT_TRUE(chooser);
    chooser->pressExport();
    auto* w = chooser->findChild<ExportWindow*>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == w; }));
    w->allFields()->item(CfNName)->setSelected(true);
    w->pressAdd();
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return main.findChild<ImportExportWindow*>() == nullptr; }));
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));
    EXPECT_TRUE(QFile::exists(path));
}

// The program's own file dialogs open in the user's documents folder, then
// where the last file chosen was, never in the current folder.
TEST_F(CsvWindows, TheFileDialogsOpenInTheDocumentsFolderThenWhereTheLastFileWas)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(docs));
    const QString elsewhere = dir.file(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Answers the dialog that opens as a user does: notes the folder it
    // opened in, types the file into its name field and presses Save or
    // Open, again on each tick until the dialog has closed. (selectFile()
    // leaves the name field alone while it has the focus, which it has as
    // soon as the dialog's window is active: answered that way, a dialog
    // first polled after that never closed.)
    QStringList openedIn;
    auto answerWith = [&](const QString& file) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [&openedIn, poll, file, seen = QPointer<QFileDialog>()]() mutable {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    if (seen != d) {
                        seen = d;
                        openedIn << d->directory().absolutePath();
                    }
                    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    if (!name) {
                        d->reject();   // no name field to type into: the test fails rather than waits
                        return;
                    }
                    name->setText(file);
                    static_cast<QDialog*>(d)->accept();
                    if (!d->isVisible())
                        poll->deleteLater();
                    return;
                }
        });
        poll->start(20);
    };
    answerWith(elsewhere + QStringLiteral("/out.csv"));
    EXPECT_EQ(saved.chooseExport(nullptr), elsewhere + QStringLiteral("/out.csv"));
    answerWith(elsewhere + QStringLiteral("/in.csv"));
    writeFile(QStringLiteral("exports/in.csv"), "\"a\"\r\n");
    EXPECT_EQ(saved.chooseImport(nullptr), elsewhere + QStringLiteral("/in.csv"));
    ASSERT_EQ(openedIn.size(), 2);
    EXPECT_EQ(openedIn[0], QDir(docs).absolutePath());
    EXPECT_EQ(openedIn[1], QDir(elsewhere).absolutePath());
    QStandardPaths::setTestModeEnabled(false);
}

// Without a place of its own the assignment window fills the screen; its
// place is kept when it closes and comes back the next time.
TEST_F(CsvWindows, AssignmentWindowFillsTheScreenUntilItHasAPlace)
{
    const QString path = writeFile(QStringLiteral("in.csv"), "a,b\r\n");
    csvFileDialogs().chooseImport = [&](QWidget*) { return path; };
    ImportWindow* w = nullptr;
    importData(*ctx, nullptr, {}, {}, &w);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    w->showNormal();
    w->setGeometry(40, 50, 700, 500);
    w->pressCancel();
    ASSERT_TRUE(IniFile(appPaths().iniPath).windowPlace(q("ImportData")).has_value());
    importData(*ctx, nullptr, {}, {}, &w);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->size(), QSize(700, 500));
    w->pressCancel();
}

// A first line of megabytes is read in slices behind a progress window; the
// assignment window opens with the columns once it is read, and Cancel in the
// progress window ends the import as a cancelled file choice does.
TEST_F(CsvWindows, LargeFirstLineIsReadBehindAProgressWindow)
{
    QByteArray note;
    for (int i = 0; i < 150000; ++i)
        note += "line " + QByteArray::number(i) + " of the note\r\n";
    const QString path = writeFile(QStringLiteral("large.csv"), "\"Lee, Ann\",\"" + note + "end\",7\r\n\"Ray, Bob\",\"short\",8\r\n");
    csvFileDialogs().chooseImport = [&](QWidget*) { return path; };
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        messages.clear();
        bool done = false;
        ImportWindow* w = nullptr;
        importData(*ctx, nullptr, {}, [&] { done = true; }, &w);
        ASSERT_TRUE(w);
        const QPointer<ImportWindow> watched = w;
        ASSERT_TRUE(w->reading());
        EXPECT_FALSE(w->isVisible());
        ASSERT_TRUE(w->progress());
        EXPECT_EQ(w->progress()->windowTitle(), q("Reading Import File"));
        if (cancel) {
            w->progress()->cancelButton()->click();
            ASSERT_TRUE(waitFor([&] { return done; }));
            EXPECT_EQ(messages, QStringList{q("Import Completed/No contacts were added or updated")});
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return watched && !watched->reading(); }));
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->progress());
        ASSERT_EQ(w->importList()->topLevelItemCount(), 3);
        EXPECT_EQ(w->importList()->topLevelItem(0)->text(2), q("Lee, Ann"));
        EXPECT_EQ(w->importList()->topLevelItem(1)->text(2).left(20), q("line 0 of the note\r\n"));
        EXPECT_EQ(w->importList()->topLevelItem(2)->text(1), q("Numeric"));
        w->pressNext();
        EXPECT_EQ(w->importList()->topLevelItem(0)->text(2), q("Ray, Bob"));
        w->pressCancel();
        EXPECT_TRUE(done);
    }
}

TEST_F(CsvWindows, EmptyFileBringsTheDialogBackAndCancelEndsIt)
{
    const QString empty = writeFile(QStringLiteral("empty.csv"), QByteArray());
    int asked = 0;
    csvFileDialogs().chooseImport = [&](QWidget*) { return ++asked == 1 ? empty : QString(); };
    bool done = false;
    importData(*ctx, nullptr, {}, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(messages, (QStringList{q("Attention!/That file is empty!  Please pick another file."),
                                     q("Import Completed/No contacts were added or updated")}));
}

TEST_F(CsvWindows, ExportChosenFieldsWithHeader)
{
    NotesRecord r;
    r.nDate = 2;
    r.nName = q("Lee, Ann");
    r.phoneNumber = q("5551234567");
    setContactNoteText(r, q("one\r\ntwo"));
    addEntry(r);
    r.nName = q("Secret");
    r.encrypt = 1;
    r.nNote = QByteArray("\x01\x02", 2);
    addEntry(r);
    const QString path = dir.file(QStringLiteral("out.csv"));
    csvFileDialogs().chooseExport = [&](QWidget*) { return path; };

    bool done = false;
    auto* w = new ExportWindow(*ctx, nullptr, [&] { done = true; });
    w->open();
    w->pressOk();
    EXPECT_EQ(messages.last(), q("No Fields Selected for Export!/You must select one or more fields to export."));
    w->allFields()->item(CfNName)->setSelected(true);
    w->allFields()->item(CfPhone)->setSelected(true);
    w->allFields()->item(CfNote)->setSelected(true);
    w->pressAdd();
    w->pressAdd();   // adding again does not duplicate
    ASSERT_EQ(w->exportFields()->count(), 3);
    EXPECT_EQ(w->exportFields()->item(0)->text(), q("MYN:PhoneNumber"));
    w->exportFields()->setCurrentRow(1);   // MYN:NName to the top
    w->pressUp();
    EXPECT_EQ(w->exportFields()->item(0)->text(), q("MYN:NName"));
    EXPECT_EQ(w->pictureKind()->text(), q("Alpha-numeric"));
    w->includeHeader()->setChecked(true);
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return done; }));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\"MYN:NName\",\"MYN:PhoneNumber\",\"MYN:NNote\"\r\n"
                                      "\"Lee, Ann\",\"(555) 123-4567\",\"one|two\"\r\n"
                                      "\"Secret\",\"(555) 123-4567\",\"\"\r\n"));
}

// Every field of contacts with odd values (quotes, line breaks of every
// kind, blanks around and inside, characters beyond Latin-1, an empty
// contact, an encrypted text, a note longer than a field, equal names and
// times) with a header line and a number picture: the file is
// byte for byte the one kept beside this test. Entries of other drawers
// and a contact not yet whole are left out.
TEST_F(CsvWindows, ExportOfOddValuesIsTheKeptFileByteForByte)
{
    const auto contact = [](const QString& name, int time) {
        NotesRecord r;
        r.nDate = 2;
        r.nName = name;
        r.time = time;
        return r;
    };
    NotesRecord r = contact(q("O\"Brien, \"Pat\""), 0);
    r.firstName = q("  Pat  ");
    r.lastName = q("O\"Brien");
    r.phoneNumber = q("5551234567");
    r.phoneNumber2 = q("555123");
    r.faxNumber = q("12345678901");
    r.cellNumber = q("55A12B4567");
    r.eMail = q("pat@example.org");
    r.internet = q("https://example.org/a,b?x=\"1\"&y='2'");
    r.documentName = q("C:\\Docs\\Letter, \"final\".doc");
    r.folderName = q("C:\\Docs\\");
    r.appName = q("notepad.exe");
    r.imageName = q("pat|photo.jpg");
    r.address1 = q("1 Main St.\nRear");
    r.address2 = q("Line\rwith CR");
    r.city = q("Zürich");
    r.state = q("ZH ");
    r.zip = q("8001");
    setContactNoteText(r, q("one\r\ntwo\nthree\rfour \"quoted\", |bar|\r\n\r\nend   "));
    addEntry(r);
    addEntry(contact(q(""), 0));   // an empty contact
    r = contact(q("Ωμέγα 東京 😀"), 600);
    r.firstName = q("Ωμέγα");
    r.zip = q("  123 ");
    setContactNoteText(r, q("x") + QString(4100, QLatin1Char('y')) + q("\"z\r\n"));
    addEntry(r);
    r = contact(q("Same"), 600);
    r.eMail = q("first@example.org");
    addEntry(r);
    r.eMail = q("second@example.org");
    addEntry(r);
    r = contact(q("Secret, Sam"), 30);
    r.encrypt = 1;
    r.nNote = QByteArray("\x00\x01\"secret\"\r\n\xFF", 13);
    addEntry(r);
    r = contact(q("Trailing   "), 1440);
    r.address1 = q("   ");
    setContactNoteText(r, q("   "));
    addEntry(r);
    addEntry(3, q("A note, not a contact"));
    addEntry(contact(q("Half made"), 0));
    ASSERT_TRUE(program.storage().db().exec(q("UPDATE notes.Notes SET Pending = 1 WHERE NName = 'Half made'")));

    const QString path = dir.file(QStringLiteral("odd.csv"));
    csvFileDialogs().chooseExport = [&](QWidget*) { return path; };
    bool done = false;
    auto* w = new ExportWindow(*ctx, nullptr, [&] { done = true; });
    w->open();
    w->allFields()->selectAll();
    w->pressAdd();
    const auto setPicture = [&](int row, const QString& picture) {
        w->exportFields()->setCurrentRow(row);
        w->pressPicture();
        auto* edit = w->findChild<QLineEdit*>(q("L_PICTURE"));
        ASSERT_TRUE(edit);
        edit->setText(picture);
        auto* ok = edit->parentWidget()->findChild<QPushButton*>(q("OKBUTTON"));
        ASSERT_TRUE(ok);
        ok->click();
        ASSERT_TRUE(waitFor([&] { return !w->findChild<QLineEdit*>(q("L_PICTURE")); }));
    };
    setPicture(CfZip, q("@n3"));
    w->includeHeader()->setChecked(true);
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return done; }));
    QFile made(path), kept(QStringLiteral(KESTRELON_TESTS_DIR "/exchange/csv/data/oddcontacts.csv"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray bytes = made.readAll();
    EXPECT_EQ(bytes, kept.readAll());
    EXPECT_EQ(messages.filter(q("Export not complete")), QStringList());
}

// The export reads its contacts and writes its lines away from the window's
// thread: from OK to its end the storage's connection, the one the window
// reads on, runs none of the export's statements (a page read there held
// the window for 175 ms when the files were not in the system's cache).
TEST_F(CsvWindows, TheExportReadsNothingOnTheWindowsThread)
{
    addContacts(1200);
    const QString path = dir.file(QStringLiteral("all.csv"));
    bool done = false;
    ExportWindow* w = openExport(path, &done);
    SqlDatabase& db = program.storage().db();
    int steps = 0;
    sqlite3_progress_handler(db.handle(), 100, [](void* n) { return ++*static_cast<int*>(n), 0; }, &steps);
    w->pressOk();
    const bool ended = waitFor([&] { return done; });
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    ASSERT_TRUE(ended);
    EXPECT_LT(steps * 100, 1000) << "machine steps on the window's connection";
    EXPECT_EQ(fileBytes(path).count("\r\n"), 1201);
    EXPECT_EQ(messages.filter(q("Export not complete")), QStringList());
}

// While the run's read is held (a slow disk) the window answers: the
// progress window is up and its Cancel is pressed. The run then ends at its
// next contact without another line, the lines written before stay whole,
// and a cancelled export is not called incomplete.
TEST_F(CsvWindows, WhileTheReadIsHeldTheWindowAnswersAndCancelEndsTheRun)
{
    const WatchedReaders readers;
    addContacts(1200);
    const QString path = dir.file(QStringLiteral("cancelled.csv"));
    bool done = false;
    ExportWindow* w = openExport(path, &done);
    g_holdAsked = true;
    w->pressOk();
    ASSERT_TRUE(waitFor([] { return g_holding.load(); }));
    ASSERT_TRUE(w->progress());
    ASSERT_TRUE(waitFor([&] { return w->progress()->isVisible(); }));
    w->progress()->cancelButton()->click();
    EXPECT_FALSE(done);   // the run is asked to stop; it says when it has
    g_release = true;
    ASSERT_TRUE(waitFor([&] { return done; }));
    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.startsWith("\"MYN:PhoneNumber\","));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_LT(bytes.count("\r\n"), 1201);
    EXPECT_EQ(messages.filter(q("Export not complete")), QStringList());
}

// A line that cannot be written is asked about on the window's thread, and
// while it is asked the run holds no read of the files: the window's own
// writes go through meanwhile.
TEST_F(CsvWindows, AFailedLineIsAskedOnTheWindowsThreadWithNoReadOpen)
{
    const QString path = QStringLiteral("/dev/full");
    if (!QFile::exists(path))
        GTEST_SKIP() << "no /dev/full here";
    addContacts(600);
    QStringList asked;
    setMessageHook([&](const MessageRequest& r) {
        if (r.caption.startsWith(q("Cannot ADD"))) {
            const bool here = QThread::currentThread() == qApp->thread();
            const bool wrote = here && program.storage().db().exec(q("UPDATE notes.Notes SET City = 'asked' WHERE rowid = 1"));
            asked << QStringLiteral("%1 %2").arg(here ? q("window's thread") : q("another thread"), wrote ? q("wrote") : q("not written"));
        }
        return messageUnattendedAnswer(r);
    });
    bool done = false;
    ExportWindow* w = openExport(path, &done);
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(asked, QStringList{q("window's thread wrote")});
}

// An export to a disk that is full: one Retry / Abort question for the line
// that met it, not one for every contact left, and at the end one message
// that the file is not complete, naming the file and the full disk.
TEST_F(CsvWindows, ExportToAFullDiskAsksOnceAndSaysTheFileIsNotComplete)
{
    const QString path = QStringLiteral("/dev/full");
    if (!QFile::exists(path))
        GTEST_SKIP() << "no /dev/full here";
    NotesRecord r;
    r.nDate = 2;
    for (int i = 0; i < 600; ++i) {
        r.nName = QStringLiteral("Person%1, Ann").arg(i, 4, 10, QLatin1Char('0'));
        r.eMail = QStringLiteral("ann%1@example.org").arg(i);
        r.city = q("Springfield");
        addEntry(r);
    }
    csvFileDialogs().chooseExport = [&](QWidget*) { return path; };
    bool done = false;
    auto* w = new ExportWindow(*ctx, nullptr, [&] { done = true; });
    w->open();
    for (int i = 0; i < w->allFields()->count(); ++i)
        w->allFields()->item(i)->setSelected(true);
    w->pressAdd();
    w->pressOk();   // every question answered with its default, Abort
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(messages.filter(QStringLiteral("Cannot ADD to /dev/full/")).size(), 1) << messages.size();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), q("Export not complete/The export to /dev/full is not complete: the disk is full "
                                 "(No space left on device).||Contacts are missing from it. Export again once "
                                 "the disk has room."));
}

// An export that meets a damaged page of the entries file: the contacts
// before it are written, and the export says it is not complete and why,
// instead of ending as if every contact were in the file.
TEST_F(CsvWindows, ExportThatMeetsADamagedPageSaysTheFileIsNotComplete)
{
    NotesRecord r;
    r.nDate = 2;
    for (int i = 0; i < 300; ++i) {
        r.nName = QStringLiteral("Person%1, Ann").arg(i, 4, 10, QLatin1Char('0'));
        r.eMail = QStringLiteral("ann%1@example.org").arg(i);
        addEntry(r);
    }
    ASSERT_TRUE(ktest::spoilLeafPage(dir.file(QStringLiteral("MyNotes.nkf")), "Notes", 3));
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral("PRAGMA shrink_memory")));   // the page is read from the file
    const QString path = dir.file(QStringLiteral("out.csv"));
    csvFileDialogs().chooseExport = [&](QWidget*) { return path; };
    bool done = false;
    auto* w = new ExportWindow(*ctx, nullptr, [&] { done = true; });
    w->open();
    w->allFields()->item(CfNName)->setSelected(true);
    w->pressAdd();
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return done; }));
    const QStringList said = messages.filter(QStringLiteral("Export not complete/"));
    ASSERT_EQ(said.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(q("Export not complete/The export to %1 is not complete: the contacts could not all "
                                     "be read (").arg(path)))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(q("MyNotes.nkf"))) << said[0].toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qsizetype lines = f.readAll().count("\r\n");
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 300);
}

// Damage the run's own read meets is the storage's to know, as a read of
// its own would have told it: nothing more is written to that file and it is
// marked to be read whole at the next opening.
TEST_F(CsvWindows, DamageTheExportMeetsIsToldToTheStorage)
{
    addContacts(300);
    ASSERT_TRUE(ktest::spoilLeafPage(dir.file(QStringLiteral("MyNotes.nkf")), "Notes", 3));
    bool done = false;
    ExportWindow* w = openExport(dir.file(QStringLiteral("out.csv")), &done);
    w->pressOk();
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(program.storage().db().isDamaged(q("notes")));
    EXPECT_TRUE(QFile::exists(dir.file(Storage::damageMarkName(q("MyNotes.nkf")))));
}

// What the window system holds of the progress window while a long import
// runs: the bar's fill must grow between two looks and Cancel must be drawn.
// The looks come from a timer of the event loop, as a user's eyes would.
TEST_F(CsvWindows, ProgressWindowIsDrawnWhileALongImportRuns)
{
    // Contacts of many fields, so the run lasts several of its slices.
    QByteArray bytes = "\"MYN:FirstName\",\"MYN:LastName\",\"MYN:EMail\",\"MYN:Address1\",\"MYN:City\",\"MYN:State\","
                       "\"MYN:ZIP\",\"MYN:NNote\"\r\n";
    for (int i = 0; i < 150000; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += "\"first" + n + "\",\"last" + n + "\",\"p" + n + "@example.org\",\"" + n + " main street\",\"springfield\",\"il\",\""
            + n + "\",\"met at the fair|owes us a call\"\r\n";
    }
    const QString path = writeFile(QStringLiteral("many.csv"), bytes);
    csvFileDialogs().chooseImport = [&](QWidget*) { return path; };
    bool done = false;
    ImportWindow* w = nullptr;
    importData(*ctx, nullptr, {}, [&] { done = true; }, &w);
    ASSERT_TRUE(w);
    w->open();
    w->pressAuto();
    // The window deletes itself when the import ends, while the looks go on.
    const QPointer<ImportWindow> watched = w;

    struct Look {
        int fill = 0;          // columns of the bar drawn in the fill colour
        bool cancelDrawn = false;
    };
    QList<Look> looks;
    QTimer eyes;
    eyes.setInterval(15);
    QObject::connect(&eyes, &QTimer::timeout, [&] {
        CsvProgressWindow* p = watched ? watched->progress() : nullptr;
        if (!p || !p->isVisible() || !p->windowHandle())
            return;
        const QImage shot = p->screen()->grabWindow(p->winId()).toImage();
        if (shot.isNull())
            return looks.append(Look());
        const qreal dpr = shot.devicePixelRatio();
        Look look;
        const QColor fillColour = p->thermometer()->palette().color(QPalette::Highlight);
        const QRect bar(p->thermometer()->mapTo(p, QPoint(0, 0)) * dpr, p->thermometer()->size() * dpr);
        const int y = bar.center().y();
        for (int x = bar.left(); x <= bar.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.hue() - fillColour.hue()) < 20 && c.saturation() > 60)
                ++look.fill;
        }
        // Cancel is drawn when the window system holds the button as it paints itself.
        const QRect button(p->cancelButton()->mapTo(p, QPoint(0, 0)) * dpr, p->cancelButton()->size() * dpr);
        const QImage held = shot.copy(button).convertToFormat(QImage::Format_RGB32);
        const QImage own = p->cancelButton()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        look.cancelDrawn = !held.isNull() && held.size() == own.size() && held == own;
        looks.append(look);
    });
    eyes.start();
    // The program's own event loop runs the import, not a test's polling.
    QEventLoop loop;
    QTimer::singleShot(0, w, [w] { w->pressOk(); });
    // Only a hang ends the wait: on a busy two-core machine under the sanitizers
    // the 150,000 contacts and the looks between slices take minutes.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(480000);
    QObject::connect(&eyes, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    loop.exec();
    ASSERT_TRUE(done);
    eyes.stop();
    EXPECT_EQ(contactCount(), 150000);
    bool grew = false, cancelSeen = false;
    QStringList seen;
    for (int i = 0; i < looks.size(); ++i) {
        seen << QString::number(looks[i].fill) + (looks[i].cancelDrawn ? QStringLiteral("c") : QString());
        cancelSeen = cancelSeen || looks[i].cancelDrawn;
        for (int j = 0; j < i && !grew; ++j)
            grew = looks[j].cancelDrawn && looks[i].cancelDrawn && looks[i].fill > looks[j].fill && looks[j].fill > 0;
    }
    EXPECT_TRUE(grew) << seen.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(cancelSeen);
}

} // namespace
