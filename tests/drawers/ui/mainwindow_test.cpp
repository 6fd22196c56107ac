/*
 * Drives a MainWindow over the fixture's database and checks what a user would meet: list order,
 * filters, buttons, messages and the ways the program ends. A test first stores its rows and fills
 * the service callbacks, then calls open(), chooses a drawer, and acts through clicks, key events
 * or emitted signals. Results are read back from the list model, the named controls, and the calls
 * or messages that stubs recorded. Painting, layout and queued work need passes of the event loop,
 * so steps that depend on them settle or process events before they look.
 */
#include "drawers/ui/mainwindow.h"

#include "core/look/message.h"
#include "core/look/ui/lookprops.h"
#include "core/look/ui/textfit.h"
#include "drawers/tags/tagmanager.h"
#include "drawers/tags/ui/multitag.h"
#include "drawers/tags/ui/tagactions.h"
#include "drawers/list/ui/entrylistview.h"

#include "../drawerfixture.h"
#include "platform/clockvalue.h"
#include "support/mailcalls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <map>

using namespace kn;
using ktest::q;

namespace {

class MainWindowTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        // The entry form is replaced by a stub that notes the drawer or date it was given and
        // reports a cancel at once. No dialog waits for input, and a click on a button that leads
        // here has finished its work when click() returns.
        services.entryForm = [this](Context&, QWidget*, const EntryFormArgs& args, Done done) {
            formCalls << args.drawerOrDate;
            done(RequestCancelled);
        };
        // Answers the lookup with whatever the test put in chosen. The record is stored in the
        // context before done runs, so it is already in place when the window's callback is told
        // that the request completed.
        services.categoryLookup = [this](Context& c, QWidget*, Done done) {
            // Only an id of 0 counts as a cancelled lookup. Negative ids pass through, which the
            // category test relies on when it chooses -3.
            if (!chosen.sysId) {
                done(RequestCancelled);
                return;
            }
            c.cat = chosen;
            done(RequestCompleted);
        };
        services.openDocument = [](Context&, const QString&, bool) {};
        services.mapQuest = [](Context&, const NotesRecord&) {};
    }

    void TearDown() override
    {
        // The window was built on *ctx, so it has to be gone before the base fixture takes its own
        // state down.
        window.reset();
        DrawerFixture::TearDown();
    }

    // Builds and starts the window with the services as they stand at this moment. Callbacks and
    // stored rows that the first display should reflect have to be in place before the call.
    void open()
    {
        window = std::make_unique<MainWindow>(*ctx, services);
        window->start();
    }

    // Takes the names from the model in row order, so entries scrolled out of sight are included
    // and no painting is needed. It reads every row, which makes it unsuitable where a test counts
    // the pages read.
    QStringList listed() const
    {
        QStringList out;
        auto& m = window->logic().model();
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.entryAt(r).nName;
        return out;
    }

    QString selectedName() const { return window->logic().selected().nName; }
    // isHidden() reports the control's own hidden state, while isVisible() would also be false
    // whenever the window around it is not on screen.
    bool shown(const char* name) const { return !window->control(QLatin1String(name))->isHidden(); }

    // Writes a picture of the window when KESTRELON_SHOTS is set (a folder).
    void shot(const char* file)
    {
        const QString dirName = qEnvironmentVariable("KESTRELON_SHOTS");
        if (dirName.isEmpty())
            return;
        // The window has to be shown, sized and given a pass of the event loop before the grab, or
        // the picture could miss the layout for 980 by 600.
        window->show();
        window->resize(980, 600);
        QCoreApplication::processEvents();
        window->grab().save(dirName + QLatin1Char('/') + QLatin1String(file));
    }

    MainWindowServices services;
    CategoryRecord chosen;
    QList<int> formCalls;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, NoteDrawerListsItsEntriesByNameAndLocatesByLetter)
{
    // The category is hidden, so "diary" must be missing from both the list and the count: four
    // entries are stored and three are expected. The mixed case of the others checks that sorting
    // ignores case, since byte order would put "Banana" before "apple".
    addCategory(60, 7, q("Private"), /*hidden=*/true);
    addEntry(7, q("cherry"));
    addEntry(7, q("apple"));
    addEntry(7, q("Banana"));
    addEntry(7, q("diary"), 60);
    open();
    window->selectDrawer(7);
    EXPECT_EQ(listed(), (QStringList{q("apple"), q("Banana"), q("cherry")}));
    EXPECT_EQ(window->logic().rowCount, 3);
    EXPECT_TRUE(window->windowTitle().endsWith(q("Notes 1")));
    EXPECT_FALSE(window->letterTabs()->isHidden());
    EXPECT_EQ(window->letterTabs()->currentIndex(), 0);

    // Emitting the signal stands in for a mouse click on the tab. Tabs count from 0 at "A", so 2
    // is "C", and "cherry" is the third row, row 2.
    emit window->letterTabs()->tabBarClicked(2);   // "C"
    EXPECT_EQ(selectedName(), q("cherry"));
    EXPECT_EQ(window->list()->currentIndex().row(), 2);
    EXPECT_EQ(window->letterTabs()->currentIndex(), 2);
    // Moving the selection moves the tab to the entry's letter.
    window->selectRow(1);
    EXPECT_EQ(window->letterTabs()->currentIndex(), 1);
    shot("notes-drawer.png");
}

// The window repaints only what a letter locate changed (the list, the
// slider where it was and is, the tabs); what is on screen afterwards must
// equal the window painted whole.
TEST_F(MainWindowTest, ALetterLocateLeavesTheWindowAsIfPaintedWhole)
{
    // 260 entries over 26 letters give ten to a letter, far more than fit on the screen. Sorted by
    // name, letter n starts at row 10 * n: tab 12 leads to "M entry 012" at row 120 and tab 25 to
    // row 250.
    for (int i = 0; i < 260; ++i)
        addEntry(3, QStringLiteral("%1 entry %2").arg(QChar(u'A' + i % 26)).arg(i, 3, 10, QChar(u'0')));
    open();
    window->selectDrawer(3);
    window->resize(980, 600);
    window->show();
    QCoreApplication::processEvents();
    // Compares the pixels really on the screen with a fresh rendering of the whole window. Both
    // are converted to the same format, so a difference in pixel format or alpha cannot pass for a
    // painting difference.
    const auto same = [&] {
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return shown == whole;
    };
    for (int tab : {12, 25, 3, 0}) {   // down, to the end, up, to the top
        emit window->letterTabs()->tabBarClicked(tab);
        // The repaints may take several passes of the loop on a busy machine:
        // a place left unpainted stays different however long one waits.
        QElapsedTimer waited;
        waited.start();
        bool settledSame = false;
        // The pictures are compared before the clock is looked at, so a match ends the wait at
        // once. The limit of 60000 ms turns a lasting difference into a failed expectation instead
        // of an endless loop.
        while (!(settledSame = same()) && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(settledSame) << "letter tab " << tab;
    }
}

// Each drawer keeps its list model: coming back to a drawer shows its rows
// with the column widths left, and the list still answers the keys and the
// panel as before.
TEST_F(MainWindowTest, ADrawerComesBackToItsOwnList)
{
    for (int i = 0; i < 120; ++i)
        addEntry(3, QStringLiteral("%1 note %2").arg(QChar(u'A' + i % 26)).arg(i, 3, 10, QChar(u'0')));
    addEntry(7, q("only"));
    open();
    window->resize(980, 600);
    window->show();
    window->selectDrawer(3);
    ktest::settle();
    // The model's address is kept to show later that the same object comes back, and not an equal
    // one built anew.
    const QAbstractItemModel* notes = window->list()->model();
    EXPECT_EQ(notes->rowCount(), 120);
    const int width = window->list()->horizontalHeader()->sectionSize(0);

    window->selectDrawer(7);
    ktest::settle();
    EXPECT_NE(window->list()->model(), notes);
    EXPECT_EQ(listed(), QStringList{q("only")});
    // One entry fits in the list, so there must be no scroll range left over from the 120 rows of
    // the drawer before.
    EXPECT_EQ(window->list()->verticalScrollBar()->maximum(), 0);

    window->selectDrawer(3);
    ktest::settle();
    EXPECT_EQ(window->list()->model(), notes);
    EXPECT_EQ(window->list()->horizontalHeader()->sectionSize(0), width);
    // The scroll bar counts whole rows: with 20 rows in sight, for example, the maximum would be
    // 100, which puts the last entry on the bottom row.
    EXPECT_EQ(window->list()->verticalScrollBar()->maximum(), 120 - window->list()->visibleRows());
    EXPECT_EQ(listed().size(), 120);
    // No header in the window holds a section per row.
    for (const QHeaderView* h : window->findChildren<QHeaderView*>())
        EXPECT_LT(h->count(), 120) << h->objectName().toStdString();
    // The new selection model still reaches the panel, by key and by letter.
    window->list()->setFocus();
    // sendEvent() delivers the key before it returns, so the new row can be read straight away.
    // One step down ending on row 1 also shows that the list stood on row 0 after the drawer came
    // back.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(window->list(), &down);
    EXPECT_EQ(window->list()->currentIndex().row(), 1);
    EXPECT_EQ(selectedName(), listed().at(1));
    emit window->letterTabs()->tabBarClicked(12);   // "M"
    EXPECT_TRUE(selectedName().startsWith(u'M')) << selectedName().toStdString();
    const int m = window->logic().model().rowOfName(q("M"));
    EXPECT_EQ(window->list()->currentIndex().row(), m);
    // The located row is in sight, about the middle of the list.
    const QRect at = window->list()->visualRect(window->logic().model().index(m, 0));
    EXPECT_TRUE(window->list()->viewport()->rect().contains(at)) << at.y();
    // End and Home go to the last and the first entry.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(window->list(), &end);
    EXPECT_EQ(selectedName(), listed().last());
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(window->list(), &home);
    EXPECT_EQ(selectedName(), listed().first());
}

// Letters typed in the list go to the first entry whose name is at or after
// them, found through the list's key: the rows between are never read. In
// date order typing chooses nothing.
TEST_F(MainWindowTest, LettersTypedInTheListFindTheEntryThroughTheKey)
{
    // Writes 2000 entries of drawer 3 straight into the table. As 7 and 26 share no factor, i * 7
    // % 26 runs through every letter, and each letter returns after 26 steps. The first "W" comes
    // at i = 18 (126 % 26 = 22), and the first "W" numbered 1000 or more is "W entry 1006", behind
    // 38 lower ones.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < 1999) "
        "INSERT INTO notes.Notes(NDate, NName) SELECT 3, char(65+(i*7)%26) || printf(' entry %04d', i) FROM c")));
    addEntry(8, q("lunch"), 0, 1200);
    open();
    window->resize(980, 600);
    window->show();
    window->selectDrawer(3);
    ktest::settle();
    EntryListView* list = window->list();
    list->setFocus();
    // Sends one key press whose code is Key_unknown, so the list has only the event's text to go
    // by.
    const auto type = [&](const QString& text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(list, &press);
    };
    // From the name column, as after a click on a name.
    list->setCurrentIndex(list->model()->index(0, list->model()->columnCount() - 1));
    // The count is taken before the first letter, so the limit of four pages further down covers
    // both searches together. Nothing in between may walk the rows, or the count would no longer
    // measure the key lookup.
    const int pagesBefore = window->logic().model().pagesRead();
    type(q("w"));
    EXPECT_TRUE(selectedName().startsWith(u'W')) << selectedName().toStdString();
    EXPECT_EQ(list->currentIndex().row(), window->logic().model().rowOfName(q("W")));
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    // Letters that come quickly add up, case ignored: "w Entry 1" is past
    // the "W entry 0..." entries.
    for (QChar c : q(" Entry 1"))
        type(QString(c));
    EXPECT_TRUE(selectedName().startsWith(q("W entry 1"))) << selectedName().toStdString();
    EXPECT_LE(window->logic().model().pagesRead() - pagesBefore, 4);

    window->selectDrawer(8);
    ktest::settle();
    // The row is noted before typing because the drawer in date order must keep its place whatever
    // letter comes.
    const int row = list->currentIndex().row();
    type(q("z"));
    EXPECT_EQ(list->currentIndex().row(), row);
}

TEST_F(MainWindowTest, CategoryFilterAndClearingIt)
{
    addCategory(61, 3, q("Work"), false, 0x0000C0, 0xE0FFE0);
    addCategory(62, 3, q("Home"));
    addEntry(3, q("report"), 61);
    addEntry(3, q("garden"), 62);
    addEntry(3, q("loose"));
    open();
    window->selectDrawer(3);
    ASSERT_EQ(listed().size(), 3);
    // The clear button is there only while a filter is set, so it is checked before the first
    // lookup, during the filter and after clearing.
    EXPECT_TRUE(window->control(q("CLEARFILTER"))->isHidden());

    // The full record is copied from the table, because the filter label is expected to show the
    // category's name and not just its id.
    chosen = *program.tables().categories.find([](const CategoryRecord& c) { return c.sysId == 61; });
    static_cast<QAbstractButton*>(window->control(q("CALLLOOKUP")))->click();
    EXPECT_EQ(listed(), QStringList{q("report")});
    EXPECT_EQ(static_cast<QLabel*>(window->control(q("FILTERDESC")))->text(), q("Work"));
    EXPECT_FALSE(window->control(q("CLEARFILTER"))->isHidden());

    // "-- no category --" shows the entries without one.
    chosen.sysId = -3;
    chosen.decription = q("-- no category --");
    static_cast<QAbstractButton*>(window->control(q("CALLLOOKUP")))->click();
    EXPECT_EQ(listed(), QStringList{q("loose")});

    // Clearing must bring back the entries of both categories as well as the one without any,
    // again in name order.
    static_cast<QAbstractButton*>(window->control(q("CLEARFILTER")))->click();
    EXPECT_EQ(listed(), (QStringList{q("garden"), q("loose"), q("report")}));
    EXPECT_TRUE(window->control(q("CLEARFILTER"))->isHidden());
}

TEST_F(MainWindowTest, AppointmentsListOneMonthInDateAndTimeOrder)
{
    addCategory(63, 8, q("Meetings"), false, 0x800000, 0xFFE0E0);
    // The first argument is a date here, where entries of the other drawers carry a drawer number.
    // The rows are added out of order, and two of them fall just outside March, so neither
    // insertion order nor a missing month limit could give the expected list.
    addEntry(day(2024, 3, 20), q("Dentist"), 0, clockFromParts(14, 30));
    addEntry(day(2024, 3, 13), q("Standup"), 63, clockFromParts(9, 0));
    addEntry(day(2024, 3, 13), q("Lunch"), 0, clockFromParts(12, 0));
    addEntry(day(2024, 3, 2), q("Market"));
    addEntry(day(2024, 4, 2), q("April fool"));
    addEntry(day(2024, 2, 28), q("February"));
    open();
    EXPECT_EQ(ctx->currentDrawer, 8);   // the first drawer after opening
    EXPECT_EQ(listed(), (QStringList{q("Market"), q("Standup"), q("Lunch"), q("Dentist")}));
    EXPECT_TRUE(window->letterTabs()->isHidden());
    // The list is placed on today's first appointment.
    EXPECT_EQ(selectedName(), q("Standup"));
    EXPECT_EQ(static_cast<QLabel*>(window->control(q("FILTERDESC")))->text(), q("Meetings"));
    EXPECT_TRUE(static_cast<QLabel*>(window->control(q("APPOINTMENT")))->text().startsWith(q("At ")));
    shot("appointments-drawer.png");

    // Next month: April's one appointment; the week range of the 13th.
    static_cast<QAbstractButton*>(window->control(q("MONTHPLUS")))->click();
    EXPECT_EQ(listed(), QStringList{q("April fool")});
    // The window stands on April after the step forward, so it has to return to today before the
    // range is narrowed. Of the March entries, the 2nd and the 20th fall outside the week of the
    // 13th, which leaves "Standup" and "Lunch".
    static_cast<QAbstractButton*>(window->control(q("GOTODAY")))->click();
    static_cast<QAbstractButton*>(window->control(q("DATERANGE:RADIO3")))->click();
    EXPECT_EQ(listed(), (QStringList{q("Standup"), q("Lunch")}));
}

TEST_F(MainWindowTest, ContactShowsItsAddressAndOnlyItsButtons)
{
    NotesRecord c;
    c.nDate = 2;
    c.nName = q("Smith, Ann");
    c.firstName = q("Ann");
    c.lastName = q("Smith");
    c.address1 = q("12 Elm Street");
    c.city = q("Springfield");
    c.state = q("IL");
    c.zip = q("62701");
    c.phoneNumber = q("5551234567");
    c.eMail = q("ann.smith-holloway.marketing@very-long-department.example.com");
    c.nNote = QByteArray("Met at the spring fair.");
    addEntry(c);
    // This entry has only a name, so moving to it must hide the buttons that the first contact's
    // phone number and address brought up.
    NotesRecord bare;
    bare.nDate = 2;
    bare.nName = q("Zed");
    addEntry(bare);
    open();
    window->selectDrawer(2);
    ASSERT_EQ(selectedName(), q("Smith, Ann"));
    // The first line comes from the first and last name, not from the entry name "Smith, Ann". The
    // lines are parted by CR LF, and two spaces stand between state and zip.
    EXPECT_EQ(static_cast<QLabel*>(window->control(q("ADDRESSBOX")))->text(),
              q("Ann Smith\r\n12 Elm Street\r\nSpringfield, IL  62701"));
    EXPECT_TRUE(shown("MYN:PHONENUMBER"));
    EXPECT_TRUE(shown("MYN:EMAIL"));
    // A long address is cut with "…" inside the panel, whole in its tip.
    window->show();
    ktest::settle();
    auto* email = static_cast<QLabel*>(window->control(q("MYN:EMAIL")));
    EXPECT_EQ(fullText(email), c.eMail);
    // QRect::right() is left + width - 1, so one is added to compare it with the label's x +
    // width.
    EXPECT_LE(email->mapTo(window.get(), QPoint(email->width(), 0)).x(),
              window->control(q("SHEET1"))->geometry().right() + 1);
    EXPECT_TRUE(email->text().endsWith(QChar(0x2026))) << email->text().toStdString();
    EXPECT_EQ(email->toolTip(), c.eMail);
    EXPECT_FALSE(shown("MYN:CELLNUMBER"));
    EXPECT_FALSE(shown("MYN:FAXNUMBER"));
    EXPECT_TRUE(shown("SKYPE:B1"));
    EXPECT_FALSE(shown("SKYPE:B2"));
    EXPECT_TRUE(shown("MAPQUEST"));
    EXPECT_TRUE(shown("SENDEMAIL"));
    EXPECT_FALSE(shown("FOLDER"));
    EXPECT_FALSE(shown("IMAGE"));
    shot("contacts-drawer.png");

    window->selectRow(1);
    // With no first name, last name or address filled, the box shows the entry name alone.
    EXPECT_EQ(static_cast<QLabel*>(window->control(q("ADDRESSBOX")))->text(), q("Zed"));
    EXPECT_FALSE(shown("SKYPE:B1"));
    EXPECT_FALSE(shown("MAPQUEST"));
    EXPECT_FALSE(shown("MYN:PHONENUMBER"));
}

TEST_F(MainWindowTest, EmailButtonHandsOnTheRecipientQuoted)
{
    ktest::MailCalls mails;
    mails.wire(services);
    addEntry(ktest::contactWithComma());
    open();
    window->selectDrawer(2);
    ASSERT_EQ(selectedName(), q("Lee, Ann"));
    // The setting is changed while the window is open, so it must be read at each click. The value
    // 0 leads to the "subject" call and 1 to the "send" call, and both must receive the same
    // quoted recipient.
    ctx->settings.registry.useDefaultMail = 0;
    static_cast<QAbstractButton*>(window->control(q("SENDEMAIL")))->click();
    ctx->settings.registry.useDefaultMail = 1;
    static_cast<QAbstractButton*>(window->control(q("SENDEMAIL")))->click();
    // The comma stays inside the name: the mail goes to one addressee.
    EXPECT_EQ(mails.calls, (QStringList{q("subject ") + ktest::kQuotedAnn, q("send 2 ") + ktest::kQuotedAnn}));
}

TEST_F(MainWindowTest, WithoutATrayMinimiseMinimisesAndTheCloseBoxEndsTheProgram)
{
    open();
    // Everything below rests on there being no tray, so the test stops here if one is found.
    ASSERT_FALSE(window->trayAvailable());
    ASSERT_TRUE(window->isVisible());
    int ended = 0;
    QObject::connect(window.get(), &MainWindow::shutdownRequested, [&] { ++ended; });
    window->showMinimized();
    ktest::settle();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    window->setMinimized(false);   // the threads view's "restore"
    ktest::settle();
    EXPECT_FALSE(window->isMinimized());
    // The same minimising is asked for again, this time as a notification, and must end in the
    // same state. Neither way may count as a request to end the program, so ended is still 0
    // afterwards.
    window->notify(Notify::Minimize, 0, 0);
    ktest::settle();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(ended, 0);
    window->close();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(window->isVisible());
    // Closing must also take the main window's row out of the registry table, not merely hide the
    // window.
    EXPECT_EQ(program.tables().threadQ.count([](const ThreadQRecord& r) { return r.wType == WinMain; }), 0);
}

TEST_F(MainWindowTest, ToolbarButtonsStayPutWhenTheDrawerChanges)
{
    // An empty callback is enough to count as filled, which lets the import and export button
    // appear. It is expected in drawer 2 only, so the round 2, 7, 8, 2 makes it come, go and come
    // again while its neighbours' positions are compared.
    services.importExport = [](Context&, QWidget*, Done) {};
    open();
    ktest::settle();
    const int width = window->width();
    QList<int> places;
    for (const char* name : {"APPOINTMENTS", "PHONE", "RED", "PURPLE", "SHOWTHREADS", "HELP"})
        places << window->control(QLatin1String(name))->x();
    for (int drawer : {2, 7, 8, 2}) {
        window->selectDrawer(drawer);
        ktest::settle();
        EXPECT_EQ(window->control(q("IMPORTEXPORT"))->isVisible(), drawer == 2);
        QList<int> now;
        for (const char* name : {"APPOINTMENTS", "PHONE", "RED", "PURPLE", "SHOWTHREADS", "HELP"})
            now << window->control(QLatin1String(name))->x();
        EXPECT_EQ(now, places) << "drawer " << drawer;
        EXPECT_EQ(window->width(), width) << "drawer " << drawer;
    }
}

TEST_F(MainWindowTest, BottomButtonsStayPutWhenTheChosenEntryChanges)
{
    services.showTagged = [](Context&, QChar) {};
    NotesRecord plain;
    plain.nDate = 3;
    plain.nName = q("A plain");
    addEntry(plain);
    // Starts as a copy of the plain entry, so the two differ only in the name and in the picture,
    // folder and internet fields that bring up further buttons.
    NotesRecord linked = plain;
    linked.nName = q("B linked");
    linked.imageName = q("/pictures/garden.jpg");
    linked.folderName = q("/documents");
    linked.internet = q("https://example.com");
    addEntry(linked);
    open();
    window->selectDrawer(3);
    window->resize(1024, 700);   // narrow enough that the bottom row wraps
    ktest::settle();
    const char* names[] = {"SENDEMAIL", "FOLDER", "SHELLEXECUTE", "INTERNET", "APPNAME", "SETAPPOINTMENT", "IMAGE",
                           "LOADTAGS", "SAVETAGS", "ADDLOG", "MOVE", "POSTIT", "CHANGE", "DELETE", "INSERT"};
    // Positions are mapped to the window, so a shift of any parent in between counts as a move
    // too. Hidden controls are left out, as their geometry says nothing about what is seen.
    auto places = [&] {
        std::map<std::string, QRect> out;
        for (const char* name : names)
            if (QWidget* w = window->control(QLatin1String(name)); !w->isHidden())
                out[name] = QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        return out;
    };
    ASSERT_EQ(selectedName(), q("A plain"));
    const auto before = places();
    // The picture button has to start hidden, otherwise choosing the linked entry would add
    // nothing to the row and the test would prove nothing.
    ASSERT_FALSE(before.contains("IMAGE"));
    ASSERT_TRUE(before.contains("DELETE"));
    for (int row : {1, 0, 1}) {
        window->selectRow(row);
        ktest::settle();
        EXPECT_EQ(shown("IMAGE"), row == 1);
        EXPECT_EQ(shown("FOLDER"), row == 1);
        const auto now = places();
        // Only controls seen with the plain entry are compared. Those that appear with the linked
        // one, such as IMAGE and FOLDER, may take room but must not push the others.
        for (const auto& [name, place] : before) {
            ASSERT_TRUE(now.contains(name)) << name;
            EXPECT_EQ(now.at(name), place) << name << " after choosing row " << row;
        }
    }
}

TEST_F(MainWindowTest, ShutdownEndsAndCommandsReachTheirEntryPoints)
{
    open();
    // Offscreen there is no tray: the window starts shown.
    EXPECT_FALSE(window->trayAvailable());
    EXPECT_TRUE(window->isVisible());
    // Entry points that are not filled leave their controls disabled.
    EXPECT_FALSE(window->control(q("COMPUTE"))->isEnabled());
    EXPECT_FALSE(window->control(q("LOGBUTTON"))->isEnabled());
    EXPECT_TRUE(window->control(q("INSERT"))->isEnabled());

    window->selectDrawer(5);
    static_cast<QAbstractButton*>(window->control(q("INSERT")))->click();
    EXPECT_EQ(formCalls, QList<int>{5});   // a new entry of the drawer
    // The stub form cancelled, yet the context still holds the insert request that was set for it.
    EXPECT_EQ(ctx->request, InsertRecord);

    EXPECT_EQ(program.tables().threadQ.count([](const ThreadQRecord& r) { return r.wType == WinMain; }), 1);
    int ended = 0;
    QObject::connect(window.get(), &MainWindow::shutdownRequested, [&] { ++ended; });
    // The signal and the removal of the registry row are both expected by the time shutdown()
    // returns, so nothing settles before the checks.
    window->shutdown();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(program.tables().threadQ.count([](const ThreadQRecord& r) { return r.wType == WinMain; }), 0);
}

TEST_F(MainWindowTest, ClosingDownWithTheMoveWindowOpenShowsNoRegistryError)
{
    // The end of the session closes the main window first, then the move
    // window it had open: the list refills, but no registry row is looked for.
    services.multiTag = [](Context& c, QWidget* parent, Done done) { openMultiTag(c, parent, MultiTagHooks{}, std::move(done)); };
    QStringList messages;
    // The hook takes the place of message boxes: it logs caption and text joined by a bar and
    // answers 1. It refers to the local list, so it has to be taken off before the test returns.
    setMessageHook([&](const MessageRequest& m) {
        messages << m.caption + QLatin1Char('|') + m.text;
        return 1;
    });
    addEntry(3, q("Apples"));
    open();
    window->selectDrawer(3);
    window->selectRow(0);
    // Anything reported while the window was opening is dropped, so only messages from the move
    // and the closing down are judged.
    messages.clear();
    static_cast<QAbstractButton*>(window->control(q("MOVE")))->click();
    ktest::settle();
    window->shutdown();
    // The move window is still open after the main window has shut down, and this closes it in
    // that order.
    QApplication::closeAllWindows();
    ktest::settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(q("\n")).toStdString();
    setMessageHook({});
}

TEST_F(MainWindowTest, AfterAMoveOnlyTheEntriesThatCouldNotBeMovedStayTagged)
{
    wireTags(services);
    services.multiTag = [](Context& c, QWidget* parent, Done done) {
        MultiTagHooks hooks;
        // Answers the drawer choice at once with drawer 5, so the move runs through without a
        // second window waiting for input.
        hooks.pickDrawer = [](Context&, QWidget*, int, std::function<void(int, int)> picked) { picked(5, RequestCompleted); };
        QPointer<MultiTagWindow> w = openMultiTag(c, parent, hooks, std::move(done));
        // The move option has to be chosen before OK is pressed, since pressing it starts the work
        // with the options as they are.
        w->moveOption()->setChecked(true);
        w->pressOk();
    };
    QStringList messages;
    setMessageHook([&](const MessageRequest& m) {
        messages << m.caption + QLatin1Char('|') + m.text;
        return 1;
    });
    const int32_t a = addEntry(3, q("Apples"));
    const int32_t blocked = addEntry(3, q("Blocked"));
    const int32_t c = addEntry(3, q("Cherries"));
    // The trigger makes the database itself refuse the update of "Blocked", while the two other
    // rows can be written. That gives a real partial failure: two of three records changed.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TRIGGER notes.refuse BEFORE UPDATE ON Notes WHEN OLD.NNAME = 'Blocked' BEGIN SELECT RAISE(ABORT, 'disk failure'); END")));
    open();
    window->selectDrawer(3);   // a drawer switch clears the tags: tag after it
    tagManager().freeAllTags();
    for (int32_t id : {a, blocked, c})
        tagManager().setTag(kMainTagTable, id);
    window->selectRow(0);
    messages.clear();
    static_cast<QAbstractButton*>(window->control(q("MOVE")))->click();
    ktest::settle();
    EXPECT_EQ(listed(), QStringList{q("Blocked")}) << "the others went to drawer 5";
    EXPECT_EQ(tagManager().ids(kMainTagTable), std::vector<int32_t>{blocked});
    ASSERT_EQ(messages.size(), 1);
    // The first bar is put in by the hook between caption and text, and the remaining ones belong
    // to the message text itself.
    EXPECT_TRUE(messages[0].startsWith(q("Error|No change was performed for||Blocked (Notes: disk failure)||2 of 3 records were changed."))) << messages[0].toStdString();
    setMessageHook({});
    // Tags are kept by the tag manager and not by the window, so the one still set is freed here
    // rather than left for the next test.
    tagManager().freeAllTags();
}

} // namespace

namespace {

// The list font comes with the drawer's look, after the first drawer's
// format was applied, and a drawer of other colours gives the list a new
// style sheet: the titles stay in the list font and the columns are sized
// by it, whichever drawer came first and however often the drawers change.
TEST_F(MainWindowTest, TheListTitlesAndColumnsFollowTheListFontInEveryDrawer)
{
    // The size is set and saved before the window is opened, so the first drawer shown already has
    // to use it.
    ctx->settings.registry.lNoteFontSize = 14;
    saveSettings(*ctx);
    open();
    window->resize(1000, 700);
    window->show();
    EntryListView* list = window->list();
    // Drawers 8 and 2 come up twice, so the fonts and widths are checked on a first visit and
    // again after other drawers' looks have been applied.
    for (const int drawer : {8, 2, 3, 8, 2}) {
        SCOPED_TRACE(drawer);
        window->selectDrawer(drawer);
        ktest::settle();
        EXPECT_EQ(list->font().pointSize(), 14);
        // Comparing the text form of the fonts covers family, weight and style as well as the
        // size.
        EXPECT_EQ(list->horizontalHeader()->font().toString(), list->font().toString());
        const auto& cols = window->logic().model().columns();
        ASSERT_GE(cols.size(), 2);
        // The last column is left out of the width check. Each of the others must be its width in
        // dialog units, converted with the list's own font, plus 10 pixels, so widths measured
        // before the font was applied would fail.
        for (int i = 0; i + 1 < cols.size(); ++i)
            EXPECT_EQ(list->horizontalHeader()->sectionSize(i), dialogUnitsToPixelsX(list, cols[i].width) + 10) << i;
    }
}

} // namespace
