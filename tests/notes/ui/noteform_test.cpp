// The entry form through the main window: real SQLite files, the message log
// and offscreen widgets.
#include "notes/ui/noteform.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/registry/registry.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "dates/ui/repeattab.h"
#include "drawers/categories/ui/categorieswiring.h"
#include "drawers/quicknote/quicknote.h"
#include "drawers/viewers/ui/desktopnote.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/viewers/viewerstarts.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "support/testsupport.h"
#include "support/userinput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QAbstractButton>
#include "drawers/list/ui/entrylistview.h"
#include "platform/ui/inputhold.h"
#include <QCursor>
#include <QKeyEvent>
#include <sqlite3.h>
#include <gtest/gtest.h>

// What a key press does before it reaches the focus widget: the window's
// shortcuts are tried (exported by QtGui; QtTest sends keys the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

using namespace kn;

namespace {

using ktest::q;

using ktest::settle;

// Runs the real main window on a fresh data directory for each test. SetUp opens the program,
// starts a context and shows the window; a test then presses the window's buttons by control name,
// fills the form that form() finds, and checks the result through the list, the message log or the
// database itself. Storage is shared by the window, the context and the helpers, so a helper that
// reads the tables sees what the form has written. Events are worked off with settle() between
// steps, since forms open, close and refresh the list through the event loop.
class NoteFormUiTest : public ::testing::Test {
protected:
    // The order matters: the paths are set before openData, the context comes from the opened
    // program, and the settings are loaded into that context before the window is built on it.
    void SetUp() override
    {
        // A hook installed by an earlier test in the same process would take the messages that
        // this fixture reads from its log.
        setMessageHook({});
        appPaths().dataPath = dir.path();
        appPaths().iniPath = dir.file(QStringLiteral("Kestrelon.ini"));
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        loadSettings(*ctx);
        // wireEntryForms fills the services that let the window open entry forms; they are moved
        // into the window, so the local object must not be used afterwards.
        MainWindowServices services;
        wireEntryForms(services);
        main = std::make_unique<MainWindow>(*ctx, std::move(services));
        main->start();
        settle();
        clearMessages();   // what the main window said at its start
    }
    // Open forms are closed and their events worked off while the window, the context and the
    // program still exist; the window goes next, before the program member it was built on.
    void TearDown() override
    {
        // Goes through hidden forms too, unlike form(), so a form left behind by a failed test is
        // closed as well.
        for (NoteForm* f : main->findChildren<NoteForm*>())
            f->pressClose();
        settle();
        main.reset();
    }

    // Each message reads as its caption, a slash and its text, which is the shape the expected
    // strings below are written in.
    QStringList messages() const { return log.messages(); }
    void clearMessages() { log.clear(); }

    // Returns the first visible entry form under the main window, or null. A closed form that is
    // not yet destroyed does not count, so null is how the tests see that a form has gone. Forms
    // opened under another parent window are not found.
    NoteForm* form() const
    {
        const auto forms = main->findChildren<NoteForm*>();
        for (NoteForm* f : forms)
            if (f->isVisible())
                return f;
        return nullptr;
    }
    // Clicks a main window button by its control name and works off what follows. A failed ASSERT
    // leaves this helper but not the calling test, so callers check form() before they use it.
    void press(const char* name)
    {
        auto* b = qobject_cast<QAbstractButton*>(main->control(QString::fromLatin1(name)));
        ASSERT_NE(b, nullptr) << name;
        // Clicking a disabled button does nothing, which would show up later as a puzzling missing
        // form; it is caught here by name.
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        settle();
    }
    // Enters a value as if the user had typed it and left the field. The tests that need a field
    // still being edited use ktest::typeInto instead.
    void set(NoteForm* f, NoteField field, const char* text)
    {
        QLineEdit* e = f->field(field);
        ASSERT_NE(e, nullptr);
        e->setText(q(text));
        // setText does not emit editingFinished, so the signal is sent by hand; without it the
        // form would not be told that the field was left.
        emit e->editingFinished();
    }
    // The defaulted comparison covers the count and the ids, so two tables with equally many but
    // different rows are unequal.
    struct Snapshot {
        int rows = 0;
        std::vector<int32_t> ids;
        bool operator==(const Snapshot&) const = default;
    };
    // Reads the ids straight from the table, past the list and the cursors, so a row the list does
    // not show still counts.
    Snapshot notesTable()
    {
        Snapshot s;
        // The ordering makes two snapshots comparable and puts the highest id last, which a test
        // below relies on when it takes ids.back().
        SqlStatement* st = program.storage().db().prepare(QStringLiteral("SELECT SysID FROM notes.Notes ORDER BY SysID"));
        st->bind({});
        while (st->step() == 1)
            s.ids.push_back(int32_t(st->columnInt(0)));
        st->reset();
        s.rows = int(s.ids.size());
        return s;
    }
    // Finds a row by its listed name, which for a contact is the "Smith, John" form, and selects
    // it. Returns the id of the first match, or 0 when there is none, so callers that need the
    // entry assert a nonzero id. With duplicate names the first row wins.
    int32_t selectEntry(const QString& name)
    {
        auto& model = main->logic().model();
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.entryAt(r).nName == name) {
                main->selectRow(r);
                settle();
                return model.entryAt(r).sysId;
            }
        return 0;
    }
    // Fetches through a cursor of its own, so the result comes from the database and not from a
    // record that a form or the context is holding. ASSERT cannot be used in a function that
    // returns a value; after a failed fetch the test is marked failed and goes on.
    NotesRecord stored(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        EXPECT_EQ(c.fetch(SysIdKey), DbOk);
        return c.rec();
    }
    // Keeps a picture of the form for a person to look at. The result of the save is not checked,
    // so the picture has no say in whether the test passes.
    void shoot(QWidget* w, const char* file)
    {
        QDir().mkpath(QStringLiteral("/tmp/shots"));
        w->grab().save(QStringLiteral("/tmp/shots/") + QString::fromLatin1(file));
    }

    // The order of these members is needed: the log takes its file name from dir, the program
    // takes the address of the clock, and members are destroyed in reverse, so the window goes
    // before the program and the directory goes last.
    ktest::TempDataDir dir;
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
    // A fixed time makes the dates in the window titles and messages predictable: 3/1/2024 below
    // comes from here.
    ManualClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    std::unique_ptr<MainWindow> main;
};

// The names are not entered in alphabetical order, so a new entry need not land at the end of the
// list. The test compares the view's current row with the row the model gives for the selected id,
// wherever that is.
TEST_F(NoteFormUiTest, ANewEntryBecomesTheSelection)
{
    main->selectDrawer(3);
    settle();
    for (const char* name : {"Apples", "Pears", "Bananas"}) {
        press("INSERT");
        NoteForm* f = form();
        ASSERT_NE(f, nullptr);
        set(f, NoteField::Name, name);
        f->pressOk();
        settle();
        EXPECT_EQ(main->logic().selected().nName, q(name));
        EXPECT_EQ(main->list()->currentIndex().row(), main->logic().model().rowOfSysId(main->logic().selected().sysId)) << name;
    }
}

// Takes a note (drawer 3), a contact (2) and an appointment (8) through the same steps: insert,
// fill, OK, then read back from the list and from the table.
TEST_F(NoteFormUiTest, InsertInEachKindOfDrawerWritesTheEntryAndListsIt)
{
    // The listed name differs from what was typed for the contact: first name John and last name
    // Smith are listed as "Smith, John". A null shot means that no picture is taken.
    const struct {
        int drawer;
        std::vector<std::pair<NoteField, const char*>> fields;
        const char* listed;
        const char* shot;
    } cases[] = {
        {3, {{NoteField::Name, "Shopping"}}, "Shopping", nullptr},
        {2,
         {{NoteField::FirstName, "John"}, {NoteField::LastName, "Smith"}, {NoteField::Phone, "555 123 4567"},
          {NoteField::EMail, "john@example.org"}, {NoteField::Address1, "12 Old Mill Road"}, {NoteField::City, "Springfield"},
          {NoteField::State, "IL"}, {NoteField::Zip, "62701"}},
         "Smith, John", "noteform-contact.png"},
        {8, {{NoteField::Name, "Dentist"}, {NoteField::Time, "9:30 AM"}, {NoteField::TimeUntil, "10:15 AM"}}, "Dentist",
         "noteform-appointment.png"},
    };
    for (const auto& c : cases) {
        main->selectDrawer(c.drawer);
        settle();
        press("INSERT");
        NoteForm* f = form();
        ASSERT_NE(f, nullptr) << c.drawer;
        EXPECT_EQ(f->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(f->windowTitle().startsWith(q("Add  (New) - Created On: 3/1/2024")));
        for (const auto& [field, text] : c.fields)
            set(f, field, text);
        if (c.drawer == 8) {
            // From 9:30 to 10:15 is 45 minutes. The label is checked before OK, so it has to
            // follow the fields while the form is open.
            EXPECT_EQ(f->lengthLabel()->text(), q("0:45"));
        }
        if (c.shot)
            shoot(f, c.shot);
        f->pressOk();
        settle();
        EXPECT_EQ(form(), nullptr);
        EXPECT_EQ(ctx->response, RequestCompleted);
        // The new entry is the list's selection.
        EXPECT_EQ(main->logic().selected().nName, q(c.listed)) << c.drawer;
        // Selecting by name also proves that the entry is in the list under that name.
        const int32_t id = selectEntry(q(c.listed));
        ASSERT_NE(id, 0) << c.listed;
        const NotesRecord r = stored(id);
        // nDate has two uses: an appointment holds a real day there, while a note or a contact
        // holds its drawer's number, 3 or 2.
        if (c.drawer == 8) {
            EXPECT_TRUE(isRealDate(r.nDate));
            EXPECT_EQ(r.time, clockFromParts(9, 30));
            EXPECT_EQ(r.timeUntil, clockFromParts(10, 15));
        } else {
            EXPECT_EQ(r.nDate, c.drawer);
        }
        if (c.drawer == 2) {
            EXPECT_EQ(r.lastName, q("Smith"));
            // The phone was typed with spaces as "555 123 4567"; the table holds its digits alone.
            EXPECT_EQ(r.phoneNumber, q("5551234567"));
        }
        // A lock left behind by the closed form would keep the entry from being changed again.
        EXPECT_FALSE(isEditLocked(program, WinNoteUpdate, id));
    }
    // SetUp emptied the log and nothing here clears it, so this covers all three inserts at once.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
}

// One entry is followed through its life, and each step builds on the one before: it is inserted,
// changed, viewed, left alone by a cancelled insert, and finally deleted together with its log.
TEST_F(NoteFormUiTest, ChangeViewDeleteAndCancelledInsert)
{
    main->selectDrawer(3);
    press("INSERT");
    set(form(), NoteField::Name, "Groceries");
    form()->pressOk();
    settle();
    int32_t id = selectEntry(q("Groceries"));
    ASSERT_NE(id, 0);
    // A log of the entry.
    Managers& m = managers(*ctx);
    // Priming ties the new log record to the entry before it is inserted. It is there so that the
    // delete at the end has a dependent row to remove.
    ASSERT_EQ(m.primeLogFor(id), DbOk);
    ASSERT_EQ(m.logFile.insert(), DbOk);

    // Change edits it.
    press("CHANGE");
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->windowTitle(), q("Change  (Groceries) - Created On: 3/1/2024"));
    set(form(), NoteField::Name, "Groceries and milk");
    form()->pressOk();
    settle();
    EXPECT_EQ(stored(id).nName, q("Groceries and milk"));

    // View changes nothing, even when a field was typed into.
    selectEntry(q("Groceries and milk"));
    // The request must be set before openNoteForm, as it decides between insert, change and view.
    ctx->request = ViewRecord;
    openNoteForm(*ctx, main.get(), {}, 3, 0);
    ASSERT_NE(form(), nullptr);
    EXPECT_TRUE(form()->field(NoteField::Name)->isReadOnly());
    // A read-only line edit refuses typing but still takes setText, so this puts a changed value
    // in the field and lets OK show that view mode does not store it.
    form()->field(NoteField::Name)->setText(q("typed in view"));
    form()->pressOk();
    settle();
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(stored(id).nName, q("Groceries and milk"));

    // Insert, then Cancel: the table is as it was, row count and ids.
    const Snapshot before = notesTable();
    press("INSERT");
    ASSERT_NE(form(), nullptr);
    set(form(), NoteField::Name, "never saved");
    EXPECT_EQ(notesTable().rows, before.rows + 1);   // the pending row while the form is open
    form()->pressClose();
    settle();
    EXPECT_EQ(ctx->response, RequestCancelled);
    // Comparing ids as well as the count catches a cancel that removes the wrong row: the count
    // would be right, the ids would not.
    EXPECT_EQ(notesTable(), before);

    // Delete removes it and its log, after the confirmation.
    selectEntry(q("Groceries and milk"));
    clearMessages();
    press("DELETE");
    EXPECT_EQ(form(), nullptr);
    // Nobody is there to answer the question; the log gives the default answer, and the delete
    // goes ahead on it.
    EXPECT_TRUE(messages().contains(q("Confirm Delete/Are you sure you want to delete the highlighted record?")));
    EXPECT_TRUE(notesTable().ids.empty());
    SqlStatement* st = program.storage().db().prepare(QStringLiteral("SELECT count(*) FROM logfile.LogFile"));
    st->bind({});
    ASSERT_EQ(st->step(), 1);
    EXPECT_EQ(st->columnInt(0), 0);
    // The statement stopped on its row and was not run to its end, so it stays active, and its
    // read stays open, until it is reset.
    st->reset();
    EXPECT_EQ(main->logic().model().rowCount(), 0);
}

// Counts the paint events of the object it is installed on. Child widgets get their own paint
// events, which are not seen here.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds 1 for a paint event and 0 otherwise; returning false passes every
        // event on, so watching does not change what the window does.
        count += e->type() == QEvent::Paint;
        return false;
    }
};

// The delete's transaction runs on a thread of its own: while it does, the
// program's windows paint but take no key or click (a second write cannot
// start), the pointer shows the wait, and the list follows once it is done.
TEST_F(NoteFormUiTest, WhileADeleteRunsTheWindowsPaintButTakeNoInput)
{
    main->selectDrawer(3);
    SqlDatabase& db = program.storage().db();
    ASSERT_TRUE(db.exec(q("INSERT INTO notes.Notes(NDate, NName) VALUES(3, 'Meter readings')")));
    // Read at once, because the insert of the logs below changes the last row id.
    const int64_t id = db.lastInsertRowId();
    // The recursion starts at 0 and adds a row while i is below 299, so it yields 0 to 299: 300
    // logs, all belonging to the new entry.
    ASSERT_TRUE(db.exec(q("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < 299) "
                          "INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, LOGTIME, Description) "
                          "SELECT %1, 3, 80000+i, 1000+i, 'reading' FROM c").arg(id)));
    // The rows were written behind the list's back, so the list has to be filled again before the
    // entry can be selected.
    main->logic().refill();
    main->refreshDisplay();
    ASSERT_EQ(selectEntry(q("Meter readings")), id);
    // Another reader of the entries' file holds the delete's commit back
    // until it lets go, so the wait lasts long enough to look at.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(q("MyNotes.nkf")).toUtf8().constData(), &reader), SQLITE_OK);
    // BEGIN alone takes no lock in SQLite; the SELECT starts the read, and the open transaction
    // keeps it after the SELECT has finished.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Notes;", nullptr, nullptr, nullptr), SQLITE_OK);

    PaintCounter paints;
    main->installEventFilter(&paints);
    auto* del = qobject_cast<QAbstractButton*>(main->control(q("DELETE")));
    ASSERT_NE(del, nullptr);
    // Not press(), which would settle and so wait for the delete; the checks here need it still
    // running.
    ktest::clickOn(del);
    ASSERT_TRUE(program.storage().writeAwayRunning());
    EXPECT_TRUE(inputHeld());
    QElapsedTimer t;
    t.start();
    // Three times the delay of the busy cursor leaves room for it to appear before it is checked
    // below.
    while (t.elapsed() < 3 * InputHold::kBusyCursorMs) {
        // Keys and clicks: Insert by its button and by its key, Delete again.
        ktest::clickOn(qobject_cast<QAbstractButton*>(main->control(q("INSERT"))));
        ktest::clickOn(del);
        QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &insert);
        // Asks for a repaint in each round, so there is something for the counter to see if
        // painting still works.
        main->update();
        // At most about 20 ms of events per round, so the loop gets back to sending input and to
        // its time check.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(form(), nullptr) << "no form opened while the delete ran";
    EXPECT_TRUE(program.storage().writeAwayRunning());
    EXPECT_GT(paints.count, 0) << "the window paints meanwhile";
    // An ASSERT, because the next line reads the cursor's shape through this pointer.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Ends the read, which lets the delete commit. This has to come before settle(), since the
    // delete cannot finish while the reader holds on.
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    settle();
    EXPECT_FALSE(program.storage().writeAwayRunning());
    EXPECT_FALSE(inputHeld());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(notesTable().rows, 0);
    SqlStatement* st = db.prepare(q("SELECT count(*) FROM logfile.LogFile"));
    st->bind({});
    ASSERT_EQ(st->step(), 1);
    EXPECT_EQ(st->columnInt(0), 0);
    st->reset();
    EXPECT_EQ(main->logic().model().rowCount(), 0);
    EXPECT_TRUE(messages().contains(q("Confirm Delete/Are you sure you want to delete the highlighted record?")));
    // One message in all: the repeated clicks on Delete during the wait brought up no second
    // confirmation.
    EXPECT_EQ(messages().size(), 1) << messages().join(u'\n').toStdString();
    // Input goes again.
    press("INSERT");
    EXPECT_NE(form(), nullptr);
}

// Presses OK on incomplete entries of each kind. The log is not cleared in between, so the one
// comparison at the end checks the texts, their order and that nothing else was said.
TEST_F(NoteFormUiTest, ValidationMessagesInOrderWithFocusOnTheField)
{
    main->selectDrawer(8);
    ctx->request = InsertRecord;
    openNoteForm(*ctx, main.get(), {}, 0, 0);   // an appointment without a date
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    f->show();
    f->activateWindow();
    f->pressOk();
    // A window's focusWidget is the child that has or would get the focus, so this holds even if
    // the window system has not activated the form.
    EXPECT_EQ(f->focusWidget(), f->field(NoteField::Date));
    set(f, NoteField::Date, "3/4/2024");
    // With the date filled in, the same button gets past the first rule and stops at the next one,
    // the name.
    f->pressOk();
    EXPECT_EQ(f->focusWidget(), f->field(NoteField::Name));
    f->pressClose();
    settle();

    main->selectDrawer(2);
    press("INSERT");
    set(form(), NoteField::FirstName, "John");   // a first name alone is not enough
    form()->pressOk();
    EXPECT_NE(form(), nullptr);
    form()->pressClose();

    main->selectDrawer(3);
    press("INSERT");
    form()->pressOk();
    form()->pressClose();
    settle();
    // Joined into one string on both sides, so a failure prints the whole sequence of messages.
    EXPECT_EQ(messages().join(QLatin1Char('\n')).toStdString(),
              QStringList({q("Warning/A date for the event is required!"), q("Warning/A name for the event is required!"),
                           q("Warning/A name for the contact is required!||The first name is optional."),
                           q("Warning/A name for the note is required!")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
}

// Opens an entry for change twice, from two contexts. The edit lock is kept per entry across the
// program, so the second attempt is refused although its context and window are different ones.
TEST_F(NoteFormUiTest, SecondChangeOfAnOpenEntryOpensNothing)
{
    main->selectDrawer(3);
    press("INSERT");
    set(form(), NoteField::Name, "Report");
    form()->pressOk();
    settle();
    const int32_t id = selectEntry(q("Report"));
    press("CHANGE");
    NoteForm* first = form();
    ASSERT_NE(first, nullptr);

    // The same entry from another window context (a desktop note, say).
    Context* other = program.contexts().start();
    QWidget otherWindow;
    Managers& m = managers(*other);
    m.notes.rec().sysId = id;
    // The other context has a record buffer of its own, so the entry must be fetched there before
    // its form is asked for.
    ASSERT_EQ(m.notes.tryFetch(SysIdKey), DbOk);
    other->request = ChangeRecord;
    int answer = 0;
    clearMessages();
    // A refused open returns null and still calls the completion function, so a caller that waits
    // for an answer gets RequestCancelled. It is called before openNoteForm returns, as the check
    // on the next line needs.
    EXPECT_EQ(openNoteForm(*other, &otherWindow, {}, 3, 0, [&](int r) { answer = r; }), nullptr);
    EXPECT_EQ(answer, RequestCancelled);
    EXPECT_EQ(messages(), QStringList(q("Unable to edit note/You may only change one copy of a note at a time.||Note currently being edited.")));
    EXPECT_EQ(main->findChildren<NoteForm*>().size(), 1);
    // The first form still works.
    first->pressClose();
    settle();
    // Closing the form that held the lock gives it back; the refused attempt must not have left
    // one either.
    EXPECT_FALSE(isEditLocked(program, WinNoteUpdate, id));
}

TEST_F(NoteFormUiTest, NoteDrawerWithoutContactTabNumbersItsTabsFromOne)
{
    // The array counts from 0, so drawer 3 is element 2. It is set before the form opens.
    ctx->settings.drawers[2].hideContact = 1;   // drawer 3
    main->selectDrawer(3);
    press("INSERT");
    QTabWidget* tabs = form()->tabs();
    QStringList shown;
    // A hidden tab stays in the tab widget and in its count, so the loop asks for each tab's
    // visibility. The numbers have to close up: Applications gets 1 here, with no gap for the
    // contact tab.
    for (int t = 0; t < tabs->count(); ++t)
        if (tabs->isTabVisible(t))
            shown << tabs->tabText(t);
    EXPECT_EQ(shown, QStringList({q(" &1 Applications"), q(" &2 Note"), q(" &3 Image"), q(" &4 Log")}));
    EXPECT_FALSE(form()->field(NoteField::Date)->isVisible());
}

// The Alt letters of the controls one can see: a letter that two of them share
// only moves the focus between them instead of pressing the button.
QStringList visibleMnemonics(QWidget* window)
{
    // Looks at buttons and labels, not at tab captions. That lets the tests below treat a digit in
    // the result as a clash with a tab's number.
    QStringList letters;
    auto add = [&letters](const QString& text) {
        // Takes the first ampersand of the text and the character after it. "&Date" gives D; a
        // doubled "&&" is a literal ampersand and gives nothing, as does one at the end of the
        // text. Letters are put in upper case because Alt keys ignore case.
        const qsizetype amp = text.indexOf(u'&');
        if (amp >= 0 && amp + 1 < text.size() && text[amp + 1] != u'&')
            letters << text[amp + 1].toUpper();
    };
    // A label counts when it has a buddy, since its Alt letter works by moving the focus to that
    // buddy; a plain label's ampersand is no shortcut.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(b->text());
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            add(l->text());
    }
    return letters;
}

// The visible Alt letters of each shown tab of the form, by the tab's caption.
QList<QPair<std::string, QStringList>> mnemonicsOfEachTab(NoteForm* f)
{
    // Selects the shown tabs one after the other, because controls on a page that is not selected
    // are not visible and would be missed. It leaves the form on its last shown tab, so a caller
    // that needs a certain tab must select it afterwards.
    QList<QPair<std::string, QStringList>> perTab;
    QTabWidget* tabs = f->tabs();
    for (int t = 0; t < tabs->count(); ++t) {
        if (!tabs->isTabVisible(t))
            continue;
        tabs->setCurrentIndex(t);
        settle();
        perTab.append({tabs->tabText(t).toStdString(), visibleMnemonics(f)});
    }
    return perTab;
}

TEST_F(NoteFormUiTest, AltOAndAltCReachTheirButtonsOnEveryTab)
{
    main->selectDrawer(8);
    press("INSERT");
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    QTabWidget* tabs = f->tabs();
    // Exactly one of each is needed: with none the key does nothing, and with two it moves the
    // focus between them.
    for (const auto& [tab, letters] : mnemonicsOfEachTab(f)) {
        EXPECT_EQ(letters.count(q("O")), 1) << tab;
        EXPECT_EQ(letters.count(q("C")), 1) << tab;
    }

    // Ticking "Pop up the note" on the reminder tab, then Alt+O saves the entry.
    set(f, NoteField::Name, "Dentist");
    tabs->setCurrentIndex(ReminderTab);
    f->findChild<QCheckBox*>(q("MYN:REMINDER"))->click();
    auto* popup = f->findChild<QCheckBox*>(q("MYN:POPUPNOTE"));
    ASSERT_NE(popup, nullptr);
    // The focus is put on a check box of the tab, so the shortcut is tried from there and not from
    // the OK button itself.
    popup->setFocus();
    popup->click();
    settle();
    ASSERT_TRUE(popup->isChecked());
    // Qt matches a window's shortcuts when that window is the active one, so the form has to be
    // activated before the key is sent.
    f->activateWindow();
    QApplication::setActiveWindow(f);
    settle();
    // Returns true when a shortcut took the key, so this fails at once if Alt+O reaches nothing.
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(f, 0, Qt::Key_O, Qt::AltModifier));
    // The button shows itself pressed for a moment before it clicks.
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as the form has gone; the minute is an upper bound for a slow machine, not a
    // wait that is normally used up.
    while (form() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    EXPECT_EQ(form(), nullptr);
    // Guards the call of back() below, which is undefined on an empty vector.
    ASSERT_FALSE(notesTable().ids.empty());
    const NotesRecord saved = stored(notesTable().ids.back());
    EXPECT_EQ(saved.nName, q("Dentist"));
    EXPECT_EQ(saved.popupNote, 1);
}

// Alt and a tab's number selects that tab: no control on any tab may take the
// same digit, and no two controls one can see share a letter.
TEST_F(NoteFormUiTest, TabNumbersAreTheirOwnAltKeys)
{
    // The three kinds of entry show different tabs and fields, so each has its own chance of a
    // clash.
    for (int drawer : {8, 2, 3}) {
        main->selectDrawer(drawer);
        press("INSERT");
        NoteForm* f = form();
        ASSERT_NE(f, nullptr);
        for (const auto& [tab, letters] : mnemonicsOfEachTab(f)) {
            for (int n = 1; n <= 7; ++n)
                EXPECT_EQ(letters.count(QString::number(n)), 0) << drawer << " " << tab;
            for (const QString& letter : letters)
                EXPECT_EQ(letters.count(letter), 1) << drawer << " " << tab << " Alt+" << letter.toStdString();
            // Date, Start and Until keep their letters where no control of the tab needs them.
            if (drawer == 8 && tab == " &1 Contact") {
                for (const char* letter : {"D", "S", "U"})
                    EXPECT_TRUE(letters.contains(q(letter))) << letter;
            }
        }
        // The form is modal to the main window, so it is closed before the next drawer is
        // selected.
        f->pressClose();
        settle();
    }
}

// The picture of the image tab fits its place whole, in its own proportions,
// and follows the form when it is resized.
TEST_F(NoteFormUiTest, PictureFitsItsPlaceWhole)
{
    // At 400 by 300 the proportion is 4:3, which the last check of the loop compares with what is
    // shown.
    QImage wide(400, 300, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QString file = dir.file(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(file));
    main->selectDrawer(8);
    press("INSERT");
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    f->field(NoteField::ImageName)->setText(file);
    emit f->field(NoteField::ImageName)->editingFinished();
    settle();
    f->tabs()->setCurrentIndex(ImageTab);
    settle();
    auto* picture = f->findChild<QLabel*>(q("NOTEIMAGE"));
    ASSERT_NE(picture, nullptr);
    // Both sizes are worked out before the loop starts: the form as it opened, and the same form
    // 300 wider and 200 higher.
    for (QSize size : {f->size(), f->size() + QSize(300, 200)}) {
        f->resize(size);
        settle();
        const QSize shown = picture->pixmap().size();
        // An empty picture would pass the two size limits below and then divide by zero in the
        // proportion.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_LE(shown.width(), picture->width());
        EXPECT_LE(shown.height(), picture->height());
        // Touching the place on at least one side shows that the picture is scaled up to fit and
        // not merely small enough.
        EXPECT_TRUE(shown.width() == picture->width() || shown.height() == picture->height());
        // The sides are whole pixels, so the proportion can be slightly off 1.333; 0.02 allows for
        // that rounding.
        EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.02);
    }
}

// Checks rules that work on the open form. r refers to the record the form is editing, so each
// effect is visible without saving, and the form is closed at the end without OK.
TEST_F(NoteFormUiTest, FieldRulesOnTheForm)
{
    main->selectDrawer(8);
    press("INSERT");
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    NotesRecord& r = f->session().rec();

    // Until before start takes the start; no until stays none.
    const struct { const char* start; const char* until; int expected; } times[] = {
        {"10:00 AM", "9:00 AM", clockFromParts(10, 0)},
        {"10:00 AM", "", 0},
        {"10:00 AM", "11:30 AM", clockFromParts(11, 30)},
    };
    // Until is entered first, so the rule is run by the start time: with until at 9:00 AM,
    // entering 10:00 AM moves until to 10:00. An empty until is stored as 0 and stays 0. The last
    // case leaves 10:00 to 11:30, hence the 1:30 below.
    for (const auto& t : times) {
        set(f, NoteField::TimeUntil, t.until);
        set(f, NoteField::Time, t.start);
        EXPECT_EQ(r.timeUntil, t.expected) << t.start << " " << t.until;
    }
    EXPECT_EQ(f->lengthLabel()->text(), q("1:30"));

    // Phones pasted with punctuation keep their digits, ten at most.
    const struct { NoteField field; const char* clip; const char* digits; } phones[] = {
        {NoteField::Phone, "(555) 123-4567", "5551234567"},
        {NoteField::Cell, " 555.123.4567 mobile 99", "5551234567"},
        {NoteField::Fax, "+44 20 7946", "44207946"},
    };
    // " 555.123.4567 mobile 99" holds twelve digits, of which the first ten are kept. "+44 20
    // 7946" has eight, and they are kept as they are, without the plus sign.
    for (const auto& p : phones) {
        QGuiApplication::clipboard()->setText(q(p.clip));
        f->editMenuAction(p.field, q("Paste"));
        EXPECT_EQ(*textField(p.field, r), q(p.digits)) << p.clip;
    }
    // Copy takes the number as it is displayed, with brackets and dash, although the record holds
    // digits.
    f->editMenuAction(NoteField::Phone, q("Copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), q("(555) 123-4567"));
    f->editMenuAction(NoteField::Phone, q("Cut"));
    EXPECT_TRUE(r.phoneNumber.isEmpty());

    // Unticking the reminder clears its values.
    f->reminderBox()->setChecked(true);
    set(f, NoteField::MinutesPrior, "15");
    set(f, NoteField::DaysPrior, "2");
    // Clearing the box resets the 15 minutes and 2 days just entered, so a stale value cannot be
    // saved with a reminder that is off.
    f->reminderBox()->setChecked(false);
    EXPECT_EQ(r.minutesPrior, 0);
    EXPECT_EQ(r.daysPrior, 0);
    f->pressClose();
    settle();
}

// A time with a stray character is kept for correction and named in the
// message, whether the field is left or OK is pressed; the entry is saved
// with its times only once they are times.
TEST_F(NoteFormUiTest, AMistypedTimeIsKeptAndSaid)
{
    main->selectDrawer(8);
    press("INSERT");
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    set(f, NoteField::Name, "Dentist");
    set(f, NoteField::Time, "10:00 AM");
    // The first text ends in the letter O where a zero belongs, the second has an extra x: both
    // look nearly right, which is why the text is kept and not cleared.
    for (const char* typed : {"10:3O", "11:30x"}) {
        clearMessages();
        QLineEdit* until = f->field(NoteField::TimeUntil);
        // typeInto and not set(), because set() reports the field as finished, and here it must
        // still be in the middle of editing.
        ktest::typeInto(until, q(typed));
        ktest::clickOn(f->reminderBox());   // redisplays the form, the field not yet left
        settle();
        EXPECT_EQ(until->text(), q(typed));
        EXPECT_TRUE(messages().isEmpty());
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(until, &tab);
        settle();
        EXPECT_EQ(until->text(), q(typed));
        EXPECT_EQ(messages(), QStringList{q("Invalid data/\"") + q(typed) + q("\" is not a time of day.|Type the time as 22:21:00, "
                                                                                "22:21 or 10:21 PM.")});
        EXPECT_EQ(until->selectedText(), q(typed)) << "selected for correction";
        clearMessages();
        f->pressOk();
        settle();
        // An ASSERT, because the lines after it go on using a field that belongs to this form.
        ASSERT_EQ(form(), f) << "OK refuses the entry while its until time is no time";
        // OK says it once; the check on leaving the field and the check on OK must not both report
        // the same text.
        EXPECT_EQ(messages().size(), 1);
        EXPECT_EQ(until->text(), q(typed));
    }
    ktest::typeInto(f->field(NoteField::TimeUntil), q("10:30 AM"));
    f->pressOk();
    settle();
    EXPECT_EQ(form(), nullptr);
    // A saved new entry becomes the list's selection, so its id can be taken from there.
    const int32_t id = main->logic().selected().sysId;
    EXPECT_EQ(stored(id).timeUntil, clockFromParts(10, 30));
}

// What the entry form cannot take stays on screen with its message, left by
// Tab or by a click, and OK stores none of it: an until date it cannot read,
// a time past 23:59 typed into an empty start, a remind-at time with a sign,
// a number of minutes below 0.
TEST_F(NoteFormUiTest, AValueTheFormCannotTakeStaysWithItsMessageAndOkStoresNone)
{
    // First saves an entry with known values, then tries to spoil them through the change form.
    // The stored record is compared at the end with the one read here.
    main->selectDrawer(8);
    press("INSERT");
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    set(f, NoteField::Name, "Choir");
    // Ticking the repeat box is enough to give the entry an until date; the assertion on
    // repeatUntil below depends on it.
    f->repeatTab()->repeatBox()->click();
    f->reminderBox()->setChecked(true);
    set(f, NoteField::MinutesPrior, "15");
    f->pressOk();
    settle();
    ASSERT_EQ(form(), nullptr);
    const int32_t id = main->logic().selected().sysId;
    const NotesRecord saved = stored(id);
    // These three hold the starting point fast: an until date, no start time, and 15 minutes.
    // Without them the comparison at the end could pass on an entry that had nothing to lose.
    ASSERT_GT(saved.repeatUntil, 0);
    ASSERT_EQ(saved.time, 0);
    ASSERT_EQ(saved.minutesPrior, 15);

    press("CHANGE");
    f = form();
    ASSERT_NE(f, nullptr);
    // The refusals differ in kind: a day February does not have, plain letters, a year too early
    // for the field, an hour past 23, and negative numbers. The text in said follows the caption
    // "Invalid data/".
    const struct {
        QLineEdit* field;
        const char* typed;
        const char* said;
    } cases[] = {
        {f->repeatTab()->untilEdit(), "31.02.2027", "\"31.02.2027\" is not a date.|Type a date like 3/1/2024."},
        {f->repeatTab()->untilEdit(), "abc", "\"abc\" is not a date.|Type a date like 3/1/2024."},
        {f->repeatTab()->untilEdit(), "30 Feb 2027", "\"30 Feb 2027\" is not a date.|Type a date like 3/1/2024."},
        {f->repeatTab()->untilEdit(), "1 Mar 1700", "\"1 Mar 1700\" is not a date.|Type a date like 3/1/2024."},
        {f->field(NoteField::Time), "25:61", "\"25:61\" is not a time of day.|Type the time as 22:21:00, 22:21 or 10:21 PM."},
        {f->field(NoteField::RemindAt), "-5", "\"-5\" is not a time of day.|Type the time as 22:21:00, 22:21 or 10:21 PM."},
        {f->field(NoteField::MinutesPrior), "-5", "\"-5\" is not a whole number from 0 to 99999999."},
    };
    for (const auto& c : cases) {
        // Each value is left both ways, since the Tab key and a click elsewhere take different
        // paths out of a field.
        for (const bool byTab : {true, false}) {
            SCOPED_TRACE(std::string(c.typed) + (byTab ? " left by Tab" : " left by a click"));
            // Brings up the page that holds the field, so it can be typed into and take the focus.
            // A field that is on no page leaves the current tab as it is.
            for (int t = 0; t < f->tabs()->count(); ++t)
                if (f->tabs()->widget(t)->isAncestorOf(c.field))
                    f->tabs()->setCurrentIndex(t);
            // Kept so that the good value can be put back at the end of the round; otherwise the
            // next case would also be refused because of this field.
            const QString was = c.field->text();
            clearMessages();
            ktest::typeInto(c.field, q(c.typed));
            if (byTab) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(c.field, &tab);
            } else {
                QLineEdit* name = f->field(NoteField::Name);
                name->setFocus(Qt::MouseFocusReason);
                ktest::clickOn(name);
            }
            settle();
            EXPECT_EQ(c.field->text(), q(c.typed));
            EXPECT_EQ(messages(), QStringList{q("Invalid data/") + q(c.said)});
            // The focus comes back to the refused field, even though Tab or the click had moved it
            // on.
            EXPECT_TRUE(c.field->hasFocus());
            f->pressOk();
            settle();
            ASSERT_EQ(form(), f) << "OK refuses what the field cannot take";
            EXPECT_EQ(c.field->text(), q(c.typed));
            // One message from leaving the field and a second from OK.
            EXPECT_EQ(messages().size(), 2);
            c.field->setText(was);
        }
    }
    // Letters never make minutes: they are refused as they are typed.
    ktest::typeInto(f->field(NoteField::MinutesPrior), q("abc"));
    // The field still shows the 15 that was saved, so the OK that follows has nothing to refuse.
    EXPECT_EQ(f->field(NoteField::MinutesPrior)->text(), q("15"));
    f->pressOk();
    settle();
    EXPECT_EQ(form(), nullptr);
    const NotesRecord after = stored(id);
    EXPECT_EQ(after.repeatUntil, saved.repeatUntil);
    EXPECT_EQ(after.time, 0);
    EXPECT_EQ(after.minutesPrior, 15);
}

// The date row keeps its places while the length is blank (a mistyped or
// earlier until time): the fields do not move under the user's eyes.
TEST_F(NoteFormUiTest, TheDateRowKeepsItsPlacesWhileTheLengthIsBlank)
{
    // Measures the three fields before and after the length label goes blank. The label stands in
    // the same row, so a layout that gave up its width would shift its neighbours.
    main->selectDrawer(8);
    press("INSERT");
    NoteForm* f = form();
    ASSERT_NE(f, nullptr);
    settle();
    auto places = [f] {
        std::vector<QRect> r;
        for (NoteField field : {NoteField::Date, NoteField::Time, NoteField::TimeUntil})
            r.push_back(f->field(field)->geometry());
        return r;
    };
    auto* length = f->findChild<QLabel*>(q("DURRATION"));
    ASSERT_NE(length, nullptr);
    // A new appointment has neither start nor until and shows 0:00, so the places are first
    // measured with a text in the label.
    EXPECT_EQ(length->text(), q("0:00"));
    const std::vector<QRect> before = places();
    // A start time with no until time yet (or a mistyped one) has no length.
    ktest::typeInto(f->field(NoteField::Time), q("10:00"));
    ktest::clickOn(f->field(NoteField::TimeUntil));
    // The last character is the letter O, so this is no time and the length cannot be worked out.
    ktest::typeInto(f->field(NoteField::TimeUntil), q("10:3O"));
    ktest::clickOn(f->field(NoteField::Name));
    settle();
    EXPECT_EQ(length->text(), QString());
    EXPECT_EQ(places(), before);
    clearMessages();
    f->pressClose();
    settle();
}

// Formatting needs both the setting on and the form's own switch not ticked: "12 old mill road"
// then becomes "12 Old Mill Road" and "ny" becomes "NY". In the other two cases the text is stored
// as it was typed.
TEST_F(NoteFormUiTest, AddressAutoFormatOnAndOff)
{
    const struct { uint8_t setting; bool disabled; const char* line; const char* state; } cases[] = {
        {1, false, "12 Old Mill Road", "NY"},
        {1, true, "12 old mill road", "ny"},
        {0, false, "12 old mill road", "ny"},
    };
    main->selectDrawer(2);
    for (const auto& c : cases) {
        // Set before the form opens, since the form decides from it whether to offer its switch at
        // all.
        ctx->settings.registry.autoFormat = c.setting;
        press("INSERT");
        NoteForm* f = form();
        ASSERT_NE(f, nullptr);
        // isVisibleTo asks whether the box would show along with the form, so the answer does not
        // depend on the form being on screen.
        EXPECT_EQ(f->autoFormatOff()->isVisibleTo(f), c.setting != 0);
        f->autoFormatOff()->setChecked(c.disabled);
        set(f, NoteField::Address1, "12 old mill road");
        set(f, NoteField::State, "ny");
        set(f, NoteField::LastName, "Jones");
        f->pressOk();
        settle();
        const int32_t id = selectEntry(q("Jones"));
        ASSERT_NE(id, 0);
        const NotesRecord r = stored(id);
        EXPECT_EQ(r.address1, q(c.line));
        EXPECT_EQ(r.state, q(c.state));
        // Each round files a contact named Jones; removing it keeps the next round's selectEntry
        // from finding the older one.
        press("DELETE");
    }
}


// ---- Entry text: one stored form, never cut ---------------------------------------

class NoteTextUiTest : public NoteFormUiTest {
protected:
    // Shows what the main window displays for the selected entry, so an entry has to be selected
    // first. The fallback text makes a missing control show up in the comparison instead of
    // crashing the test.
    QString pane() const
    {
        auto* e = qobject_cast<QPlainTextEdit*>(main->control(q("MYN:NNOTE")));
        return e ? e->toPlainText() : q("<no pane>");
    }
    // Opens a desktop note from the stored record, not from the list or an open form, reads its
    // text and closes it again. The text is copied out before the note is closed, since closing
    // may take the widget with it.
    QString desktopNoteText(int32_t id, int drawer)
    {
        DesktopNote* n = startDesktopNote(program, viewerBlockFor(stored(id), ctx->threadNumber(), drawer));
        settle();
        if (!n)
            return q("<no desktop note>");
        auto* e = n->findChild<QPlainTextEdit*>(q("MYN:NNOTE"));
        const QString text = e ? e->toPlainText() : q("<no text>");
        n->close();
        settle();
        return text;
    }
    // Opens the entry by Change and leaves it by Close, not OK, so reading the text does not write
    // it back.
    QString formText(const QString& name)
    {
        selectEntry(name);
        press("CHANGE");
        if (!form())
            return q("<no form>");
        const QString text = form()->noteText()->toPlainText();
        form()->pressClose();
        settle();
        return text;
    }
};

TEST_F(NoteTextUiTest, EveryScriptReadsBackTheSameInTheFormThePaneAndTheDesktopNote)
{
    // Chosen to go past plain ASCII in several ways: accented letters, a line break, Greek, and an
    // emoji with a skin tone, which is two code points that each take four bytes in UTF-8.
    const QString text = q("Café crème\nΕλληνικά 👍🏽");
    main->selectDrawer(3);
    // Typed in the form.
    press("INSERT");
    set(form(), NoteField::Name, "From the form");
    form()->noteText()->setPlainText(text);
    form()->pressOk();
    settle();
    // Filed from the quick note.
    const QuickNoteSaved quick = saveQuickNote(*ctx, QuickNoteFields{q("From the quick note"), text}, 3);
    ASSERT_EQ(quick.result, QuickNoteResult::Saved);
    // The quick note was filed without the main window's part, so the list is filled again before
    // it is searched.
    main->logic().refill();
    main->refreshDisplay();

    for (const char* name : {"From the form", "From the quick note"}) {
        SCOPED_TRACE(name);
        const int32_t id = selectEntry(q(name));
        ASSERT_NE(id, 0);
        EXPECT_EQ(stored(id).nNote, text.toUtf8()) << "stored as UTF-8";
        // The pane follows the selection made at the top of the loop; the form and the desktop
        // note are opened after it.
        EXPECT_EQ(pane(), text);
        EXPECT_EQ(formText(q(name)), text);
        EXPECT_EQ(desktopNoteText(id, 3), text);
    }
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
}

TEST_F(NoteTextUiTest, OlderLatin1TextShowsRightAndIsSavedBackAsUtf8)
{
    main->selectDrawer(3);
    NotesRecord r;
    r.nDate = 3;
    r.nName = q("Old");
    // These bytes are Windows-1252 and not valid UTF-8: E9 and E8 are é and è, 93 and 94 the curly
    // quotes. A hex escape swallows every hex digit that follows, so the character after each one
    // must not be a digit or a letter from a to f.
    r.nNote = QByteArray("Caf\xE9 cr\xE8me \x93quoted\x94");
    Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
    c.rec() = r;
    // Added through a cursor, so the bytes reach the table without passing through the form, which
    // would store them as UTF-8.
    ASSERT_EQ(c.add(), DbOk);
    const int32_t id = c.rec().sysId;
    // A name written by an older program in its own code page.
    ASSERT_TRUE(program.storage().db().exec(
        QStringLiteral("UPDATE notes.Notes SET NNAME = CAST(X'4F6C64E9' AS TEXT) WHERE SysID = %1").arg(id)));
    main->logic().refill();
    main->refreshDisplay();
    const QString shown = q("Café crème “quoted”");
    // The name's last byte is E9 as well, so finding it as "Oldé" shows that the list converts
    // names in the same way as texts.
    ASSERT_EQ(selectEntry(q("Oldé")), id);
    EXPECT_EQ(pane(), shown);
    EXPECT_EQ(desktopNoteText(id, 3), shown);
    press("CHANGE");
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->noteText()->toPlainText(), shown);
    // OK without an edit is enough to turn the old bytes into UTF-8.
    form()->pressOk();
    settle();
    EXPECT_EQ(stored(id).nNote, shown.toUtf8());
    EXPECT_EQ(stored(id).nName, q("Oldé"));
}

TEST_F(NoteTextUiTest, PastingPastTheLimitSaysSoAndNothingIsCut)
{
    main->selectDrawer(3);
    press("INSERT");
    set(form(), NoteField::Name, "Long");
    QPlainTextEdit* text = form()->noteText();
    text->setPlainText(q("Kept: "));
    // Puts the cursor behind the text, so the paste would add to it and not go in front.
    text->moveCursor(QTextCursor::End);
    clearMessages();
    // 7000 bytes exceed the limit of 6144 by themselves, so the paste is refused both when added
    // to the 6 bytes present and when it would replace them.
    QGuiApplication::clipboard()->setText(QString(7000, u'x'));
    text->paste();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(q("Text too long/The pasted text does not fit."))) << messages()[0].toStdString();
    EXPECT_EQ(text->toPlainText(), q("Kept: "));
    EXPECT_EQ(form()->noteCounter()->text(), q("6 / 6144 bytes"));
    // The edit menu's Paste replaces the whole text: refused the same way.
    form()->editMenuAction(NoteField::Note, q("Paste"));
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(text->toPlainText(), q("Kept: "));
    form()->pressOk();
    settle();
    const int32_t id = selectEntry(q("Long"));
    EXPECT_EQ(stored(id).nNote, QByteArray("Kept: "));

    // A text that no longer fits (older data) is never cut on OK: the form says so and stays open.
    press("CHANGE");
    // The limit counts bytes, not characters: 6140 letters and four é make 6144 characters, but
    // each é takes two bytes, so the text has 6148 bytes and is 4 too long.
    form()->noteText()->setPlainText(QString(6140, u'a') + q("éééé"));
    EXPECT_EQ(form()->noteCounter()->text(), q("Too long by 4 bytes: shorten the text to save it"));
    clearMessages();
    form()->pressOk();
    settle();
    ASSERT_NE(form(), nullptr);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(q("Text too long/The text is too long to be saved.||It takes 6148 bytes")))
        << messages()[0].toStdString();
    // The focus can be on the text only while the form is the active window, which is not certain
    // on every platform, so an inactive form is accepted too.
    EXPECT_TRUE(form()->noteText()->hasFocus() || !form()->isActiveWindow());
    EXPECT_EQ(stored(id).nNote, QByteArray("Kept: "));
    form()->pressClose();
    settle();
}

// The entry disappears under an open change form. The edits must not be lost, so OK stores them as
// a new entry with a new id.
TEST_F(NoteTextUiTest, OkOnAnEntryDeletedMeanwhileOffersToSaveItAsNew)
{
    main->selectDrawer(3);
    press("INSERT");
    set(form(), NoteField::Name, "Doomed");
    form()->pressOk();
    settle();
    const int32_t id = selectEntry(q("Doomed"));
    press("CHANGE");
    ASSERT_NE(form(), nullptr);
    set(form(), NoteField::Name, "Doomed, edited");
    form()->noteText()->setPlainText(q("edits worth keeping"));
    // Another window deletes the entry while the form is open.
    Context* other = program.contexts().start();
    {
        // The removal goes through the other context's own cursor and so leaves the record in the
        // open form untouched. The block ends the use of this reference before that context is
        // ended.
        Cursor<NotesRecord>& c = managers(*other).notes.cursor();
        c.rec().sysId = id;
        ASSERT_EQ(c.fetch(SysIdKey), DbOk);
        ASSERT_EQ(c.remove(), DbOk);
    }
    program.contexts().end(other);
    clearMessages();
    form()->pressOk();   // the message log answers the default: save as a new entry
    settle();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], q("Entry deleted/") + entryGoneText());
    EXPECT_EQ(form(), nullptr);
    const Snapshot now = notesTable();
    ASSERT_EQ(now.rows, 1);
    // A different id shows that a new row was written and the deleted one was not brought back.
    EXPECT_NE(now.ids[0], id);
    EXPECT_EQ(stored(now.ids[0]).nName, q("Doomed, edited"));
    EXPECT_EQ(stored(now.ids[0]).nNote, QByteArray("edits worth keeping"));
}

} // namespace
