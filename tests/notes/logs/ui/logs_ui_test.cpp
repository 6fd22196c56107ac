// The log windows offscreen over real SQLite files: the entry form's log
// list through the log form, the one log browse of the program, its pages and
// category filter over a few hundred logs, and a new log's description.
#include "notes/logs/ui/logbrowse.h"
#include "notes/logs/ui/logform.h"
#include "notes/logs/ui/loglist.h"
#include "notes/logs/logformsession.h"
#include "notes/logs/ui/logservices.h"
#include "notes/ui/noteform.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"
#include "platform/ui/systemcolour.h"
#include "support/testsupport.h"
#include "notes/logs/ui/logwindowsfixture.h"

#include <QApplication>
#include <QAbstractItemModel>
#include <QDateEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kn;
using ktest::settle;

namespace {

class LogsUiTest : public LogWindowsFixture {
protected:
    // Drawer settings the expectations below are built on: with units "H" the readings 12000 and
    // 12480 give a span of 480.0, and range "A" makes a browse begin at 1 January 1900 and end
    // today.
    void setUpDrawer(DrawerSettings& d) override
    {
        d.unitsAs = QStringLiteral("H");
        d.logRange = QStringLiteral("A");
        d.rate = 2500;
    }
    // Inserts one log for the entry and returns the id the record holds after the insert. Money is
    // in hundredths, so an expense of 1050 reads 10.50. An empty description becomes "log " and
    // the reading. The elapsed amount has no parameter here; addAmount sets it afterwards.
    int32_t addLog(int32_t entry, int date, int32_t reading, int64_t expense = 0, uint8_t billable = 0, int drawer = 1,
                   const QString& image = {}, const QString& description = {})
    {
        Managers& m = managers(*ctx);
        m.primeLogFor(entry);
        // This is the cursor's own record, not a copy, so a later fetch or insert on the same
        // manager overwrites what is set here.
        LogFileRecord& r = m.logFile.rec();
        r.categoryType = drawer;
        r.logDate = date;
        r.logTime = reading;
        r.expense = expense;
        r.billable = billable;
        r.imageName = image;
        r.description = description.isEmpty() ? QStringLiteral("log %1").arg(reading) : description;
        // An EXPECT, because the ASSERT macros return without a value and so do not compile in a
        // function that returns one.
        EXPECT_EQ(m.logFile.insert(), DbOk);
        return r.sysId;
    }
    // Sets the elapsed amount of a stored log, in hundredths: 9999999 is 99,999.99. A failed
    // ASSERT leaves this helper but not the test that called it.
    void addAmount(int32_t log, int64_t hundredths)
    {
        Managers& m = managers(*ctx);
        // The key goes into the record first, because tryFetch looks up the row by what the record
        // holds. The fetch then fills in the other fields, so the update changes the amount alone.
        m.logFile.rec().sysId = log;
        ASSERT_EQ(m.logFile.tryFetch(SysIdKey), DbOk);
        m.logFile.rec().elapsedTime = hundredths;
        ASSERT_EQ(m.logFile.update(), DbOk);
    }
    // Puts a category of drawer 1 into the program's table. With hidden set to 1, its logs stay
    // out of a browse unless the category filter names it.
    void addCategory(int32_t id, const char* name, uint8_t hidden)
    {
        CategoryRecord c;
        c.sysId = id;
        c.categoryType = 1;
        c.decription = QString::fromLatin1(name);
        c.hidden = hidden;
        program.tables().categories.add(c);
    }
    // The entry form changing an entry, with its log list.
    NoteForm* openEntryForm(int32_t entry)
    {
        // The form takes its entry and its action from the context, not from arguments, so both
        // must be set before it is opened.
        ctx->cursors().notes.rec().sysId = entry;
        ctx->request = ChangeRecord;
        NoteForm* form = openNoteForm(*ctx, nullptr, QString(), 1, 0);
        settle();
        return form;
    }
    // Services that note what the log windows asked of them.
    void recordServices()
    {
        LogServices& s = logServices();
        s.help = [this](Context&, const QString& doc) { asked << QStringLiteral("help ") + doc; };
        s.calculator = [this](const QString& drawer) { asked << QStringLiteral("calculator ") + drawer.trimmed(); };
        // Answers at once, inside the button's click, so calendarAnswer must be set before the
        // click. A 0 plays the part of a calendar closed without a choice.
        s.calendar = [this](Context&, QWidget*, int, std::function<void(int)> done) { done(calendarAnswer); };
        // Notes the bare file name, as the folder differs from run to run, then the title and the
        // no-sync flag: "view red.png Bravo 0".
        s.imageView = [this](Context&, const LogImage& b) {
            asked << QStringLiteral("view %1 %2 %3").arg(QFileInfo(b.imageName).fileName(), b.imageTitle).arg(b.noSync);
        };
        s.followImage = [this](Context&, int32_t follower, const LogImage& b) {
            asked << QStringLiteral("follow %1 %2").arg(follower).arg(QFileInfo(b.imageName).fileName());
        };
        s.openDocument = [this](Context&, const QString& target, bool) { asked << QStringLiteral("open ") + target; };
    }
    // Writes a small one-colour image into the test's folder and returns its full path. QImage
    // picks the file format from the name's suffix, so the name needs one, such as ".png".
    QString picture(const QString& name, Qt::GlobalColor colour)
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = dir.file(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // One line per request, oldest first. Tests take lines off as they check them, so an empty
    // list later shows that nothing more was asked.
    QStringList asked;
    int calendarAnswer = 0;
};

// Finds a column by its header text, so the tests do not depend on column positions. Gives -1 when
// no header matches.
int columnOf(const QAbstractItemModel* m, const QString& header)
{
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == header)
            return c;
    return -1;
}

// Takes the entry form's list through insert, change and delete, checking after each step that the
// rows, the tab's count and the totals agree with what the log form saved.
TEST_F(LogsUiTest, EntryFormListAddsChangesAndDeletesLogsThroughTheLogForm)
{
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    addLog(entry, dateFromParts(3, 1, 2024), 12000, 1050, 1);
    NoteForm* form = openEntryForm(entry);
    ASSERT_NE(form, nullptr);
    auto* panel = form->findChild<LogListPanel*>();
    auto* tabs = form->findChild<QTabWidget*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->rows().size(), 1u);
    EXPECT_TRUE(tabs->tabText(LogTab).contains(QStringLiteral("Logs [ 1 ]")));

    // Insert: the new log starts at the drawer's latest reading.
    panel->runLogForm(InsertRecord);
    LogForm* log = open<LogForm>();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Log Will Be Added"));
    EXPECT_EQ(log->session().log().logTime, 12000);
    // A reading 480 above the first log's 12000, which is where the span total of 480.0 below
    // comes from.
    log->findChild<QLineEdit*>(QStringLiteral("LOG:LOGTIME:2"))->setText(QStringLiteral("12480"));
    log->findChild<QLineEdit*>(QStringLiteral("LOG:DESCRIPTION"))->setText(QStringLiteral("Trip"));
    log->pressOk();
    settle();
    ASSERT_EQ(panel->rows().size(), 2u);
    EXPECT_TRUE(tabs->tabText(LogTab).contains(QStringLiteral("Logs [ 2 ]")));
    EXPECT_EQ(panel->totals().span->toString(), QStringLiteral("480.0"));
    EXPECT_EQ(panel->totals().expense->toString(), QStringLiteral("10.50"));

    // Change through a double click's path: the selected row.
    panel->list()->setCurrentItem(panel->list()->topLevelItem(1));
    panel->runLogForm(ChangeRecord);
    log = open<LogForm>();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Log Will Be Changed"));
    // A second change form on the same log is refused while the first is open.
    ctx->cursors().logFile.rec() = log->session().log();
    ctx->request = ChangeRecord;
    EXPECT_EQ(openLogForm(*ctx, nullptr, {}), nullptr);
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Unable to edit log")));
    log->findChild<QLineEdit*>(QStringLiteral("LOG:DESCRIPTION"))->setText(QStringLiteral("Long trip"));
    log->findChild<QLineEdit*>(QStringLiteral("LOG:ELAPSEDTIME"))->setText(QStringLiteral("3"));
    log->findChild<QLineEdit*>(QStringLiteral("LOG:RATE"))->setText(QStringLiteral("1.25"));
    // Compute multiplies amount by rate: 3 x 1.25 = 3.75, stored further down as 375 hundredths.
    log->pressCompute();
    EXPECT_EQ(log->findChild<QLineEdit*>(QStringLiteral("LOG:EXPENSE"))->text(), QStringLiteral("3.75"));
    log->findChild<QLineEdit*>(QStringLiteral("LOG:ELAPSEDTIME"))->setText(QStringLiteral("100000"));   // beyond 99,999.99
    // The refused OK must leave the form open with its fields, so the amount can be corrected and
    // the same form saved.
    log->pressOk();
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(shown.last().contains(QStringLiteral("The amount must be")));
    log->findChild<QLineEdit*>(QStringLiteral("LOG:ELAPSEDTIME"))->setText(QStringLiteral("3"));
    log->pressOk();
    settle();
    EXPECT_EQ(panel->rows()[1].log.description, QStringLiteral("Long trip"));
    EXPECT_EQ(panel->rows()[1].log.expense, 375);

    // Delete, after the question.
    answer = MessageButton::Yes;
    panel->list()->setCurrentItem(panel->list()->topLevelItem(0));
    panel->runLogForm(DeleteRecord);
    settle();
    ASSERT_EQ(panel->rows().size(), 1u);
    EXPECT_TRUE(tabs->tabText(LogTab).contains(QStringLiteral("Logs [ 1 ]")));
    // The log that remains has an expense of 3.75 but is not billable, so a zero here also shows
    // that the total counts billable logs alone.
    EXPECT_TRUE(panel->totals().expense->isZero());   // the billable log went
    form->pressClose();
    settle();
}

// Amounts past 18 digits, as another version or a hand edit may have stored
// them: the form shows them as they are and its OK names the amount.
TEST_F(LogsUiTest, LogFormShowsAnAmountPastItsDigitsAsStored)
{
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    const int32_t id = addLog(entry, dateFromParts(3, 1, 2024), 0);
    // Plain SQL puts the extremes into the row without going through the record manager. In
    // hundredths, INT64_MAX reads 92233720368547758.07. INT64_MIN has no positive counterpart in
    // 64 bits, so code that formats it cannot simply negate it first.
    ASSERT_TRUE(program.storage().db().run(QStringLiteral("UPDATE ") + qualifiedTable(LogFileRecord::def())
                                               + QStringLiteral(" SET ELAPSEDTIME=?, RATE=?, EXPENSE=? WHERE SYSID=?"),
                                           {INT64_MAX, INT64_MIN, int64_t(1'000'000'000'000'000'000), int64_t(id)}));
    NoteForm* form = openEntryForm(entry);
    ASSERT_NE(form, nullptr);
    auto* panel = form->findChild<LogListPanel*>();
    panel->list()->setCurrentItem(panel->list()->topLevelItem(0));
    panel->runLogForm(ChangeRecord);
    LogForm* log = open<LogForm>();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->findChild<QLineEdit*>(QStringLiteral("LOG:ELAPSEDTIME"))->text(), QStringLiteral("92233720368547758.07"));
    EXPECT_EQ(log->findChild<QLineEdit*>(QStringLiteral("LOG:RATE"))->text(), QStringLiteral("-92233720368547758.08"));
    EXPECT_EQ(log->findChild<QLineEdit*>(QStringLiteral("LOG:EXPENSE"))->text(), QStringLiteral("10000000000000000.00"));
    // Nothing was edited, yet OK must still check the stored amounts and keep the form open. The
    // form is then closed without saving.
    log->pressOk();
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(shown.last().contains(QStringLiteral("The amount must be")));
    log->close();
    form->pressClose();
    settle();
}

// The limit holds across drawers: a browse of drawer 2 is refused while drawer 1's is open. Once
// the first is closed and events have settled, a new one may start.
TEST_F(LogsUiTest, OnlyOneLogBrowseInTheWholeProgram)
{
    LogBrowse* first = startLogBrowse(program, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(startLogBrowse(program, QStringLiteral("2"), QStringLiteral("0")), nullptr);
    EXPECT_TRUE(shown.contains(QStringLiteral("Drawer log already open: You may only have one copy of a drawer log open at a time.")));
    EXPECT_TRUE(first->isVisible());
    first->close();
    settle();
    LogBrowse* again = startLogBrowse(program, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_NE(again, nullptr);
    again->close();
}

// Checks the browse's date pages and category filter against counts worked out here from the same
// dates, with a hidden category, a second drawer and a log whose entry is gone as the awkward
// cases.
TEST_F(LogsUiTest, BrowsePagesAndCategoryFilterListTheRightLogs)
{
    addCategory(11, "Work", 0);
    addCategory(12, "Secret", 1);
    const int32_t work = addEntry(QStringLiteral("Work entry"), 11);
    const int32_t secret = addEntry(QStringLiteral("Secret entry"), 12);
    const int32_t plain = addEntry(QStringLiteral("Plain entry"));
    const int32_t gone = addEntry(QStringLiteral("Gone entry"), 11);
    const int jan1 = dateFromParts(1, 1, 2023);
    int inMarch2024 = 0, visible = 0;
    // The owners take turns, so each of the three gets 100 logs. The 200 that are not in the
    // hidden category make up "visible".
    for (int i = 0; i < 300; ++i) {
        const int date = jan1 + i * 2;   // 1 January 2023 to late August 2024
        const int32_t owner = i % 3 == 0 ? work : i % 3 == 1 ? secret : plain;
        addLog(owner, date, 0, 100, 1);
        if (owner != secret) {
            ++visible;
            if (yearOf(date) == 2024 && monthOf(date) == 3)
                ++inMarch2024;
        }
    }
    addLog(work, dateFromParts(3, 15, 2024), 0, 0, 0, 2);   // another drawer
    addLog(gone, dateFromParts(3, 10, 2024), 0);
    // The entry is fetched by id before it is removed, so that the cursor stands on the right row.
    ctx->cursors().notes.rec().sysId = gone;
    ASSERT_EQ(managers(*ctx).notes.tryFetch(SysIdKey), DbOk);
    ASSERT_EQ(managers(*ctx).notes.remove(), DbOk);   // its log stays in the table

    LogBrowse* b = startLogBrowse(program, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_NE(b, nullptr);
    settle();
    // 'A': from 1 January 1900 to today (15 March 2024).
    EXPECT_EQ(b->page(), RangePage::Any);
    // 15 March 2024 is 439 days after the first log, so i runs from 0 to 219: 220 logs, less 73
    // hidden ones, plus this one, makes 148.
    int upToToday = 1;   // the log of the deleted entry
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 1 && jan1 + i * 2 <= dateFromParts(3, 15, 2024))
            ++upToToday;
    EXPECT_EQ(b->totals().count, upToToday);
    // The model hands out its rows in pages, and rowCount() covers those read so far. The total
    // above is already complete before this loop runs.
    while (b->list()->model()->canFetchMore({}))
        b->list()->model()->fetchMore({});
    EXPECT_EQ(b->rowCount(), upToToday);
    bool goneListed = false;
    for (int r = 0; r < b->rowCount(); ++r) {
        EXPECT_NE(b->rowAt(r)->log.mynSysId, secret);   // hidden category
        goneListed = goneListed || b->rowAt(r)->log.mynSysId == gone;
        if (r > 0) {
            EXPECT_LE(b->rowAt(r - 1)->log.logDate, b->rowAt(r)->log.logDate);
        }
    }
    EXPECT_TRUE(goneListed);

    // A page takes the begin date's period: 15 March 2024 on the month page.
    b->selectPage(RangePage::Month);
    EXPECT_EQ(b->filter().end, dateFromParts(1, 31, 1900));
    b->setBeginDate(dateFromParts(3, 15, 2024));
    EXPECT_EQ(b->filter().begin, dateFromParts(3, 1, 2024));
    EXPECT_EQ(b->filter().end, dateFromParts(3, 31, 2024));
    // The dates in March 2024 belong to i = 213 to 227. Five of those 15 are hidden, which leaves
    // 10, and the deleted entry's log makes 11. Drawer 2's log of 15 March must not count.
    EXPECT_EQ(b->totals().count, inMarch2024 + 1);
    b->selectPage(RangePage::Year);
    EXPECT_EQ(b->filter().end, dateFromParts(12, 31, 2024));
    b->selectPage(RangePage::Day);
    b->setBeginDate(dateFromParts(3, 10, 2024));
    EXPECT_EQ(b->filter().end, dateFromParts(3, 10, 2024));
    int onMarch10 = 1;   // the log of the deleted entry
    // The comparison adds 0 or 1. 10 March falls on i = 217, whose log is in the hidden category,
    // so the expected count stays at 1.
    for (int i = 0; i < 300; ++i)
        onMarch10 += i % 3 != 1 && jan1 + i * 2 == dateFromParts(3, 10, 2024);
    EXPECT_EQ(b->totals().count, onMarch10);

    // The hidden category shows when the filter names it; another hides the rest.
    b->selectPage(RangePage::Any);
    // The day page left the range at a single date, so both ends are widened to take in the logs
    // dated up to August 2024.
    b->setBeginDate(dateFromParts(1, 1, 1900));
    b->setEndDate(dateFromParts(12, 31, 2030));
    b->setCategoryFilter(12);
    // The hidden category's 100 logs at 1.00 each give 100.00.
    EXPECT_EQ(b->totals().count, 100);
    EXPECT_EQ(b->totals().expense->toString(), QStringLiteral("100.00"));
    // Still 100: the deleted entry was in category 11 too, but with the entry gone its log no
    // longer matches a category. The log in drawer 2 stays out as well.
    b->setCategoryFilter(11);
    EXPECT_EQ(b->totals().count, 100);
    // 0 lifts the filter and hides the hidden category again: 200 visible logs and the deleted
    // entry's one.
    b->setCategoryFilter(0);
    EXPECT_EQ(b->totals().count, visible + 1);
    b->close();
}

// The totals must keep their sign and digits when the sum is larger than a single log's field
// allows. The money label groups its thousands, the time label does not.
TEST_F(LogsUiTest, BrowseTotalsShowTheirSignAndEveryDigit)
{
    const int32_t entry = addEntry(QStringLiteral("Refunds"));
    const int day = dateFromParts(3, 1, 2024);
    // Expenses of -9,999,999.99 and -0.01: a sum beyond what one log holds.
    addLog(entry, day, 0, -999999999, 1);
    addLog(entry, day, 0, -1, 1);
    for (int i = 0; i < 11; ++i)   // amounts of 99,999.99: 1,099,999.89 in all
        addAmount(addLog(entry, day, 0, 0, 1), 9999999);
    LogBrowse* b = startLogBrowse(program, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_NE(b, nullptr);
    settle();
    EXPECT_EQ(b->totals().count, 13);
    EXPECT_EQ(b->findChild<QLabel*>(QStringLiteral("TOTALLOGS"))->text(), QStringLiteral("13"));
    EXPECT_EQ(b->findChild<QLabel*>(QStringLiteral("TOTALDOLLARS"))->text(), QStringLiteral("-$10,000,000.00"));
    EXPECT_EQ(b->findChild<QLabel*>(QStringLiteral("TOTALTIME"))->text(), QStringLiteral("1099999.89"));
    b->close();
}

// The same description setting is tried with evaluation off and on. Off, the text is taken as it
// stands; on, 2*5 is worked out and joined to the quoted text, giving "Week 10".
TEST_F(LogsUiTest, ANewLogsDescriptionIsEvaluatedOnlyWhenTheDrawerSaysSo)
{
    const int32_t entry = addEntry(QStringLiteral("Car"));
    ctx->cursors().notes.rec().sysId = entry;
    ctx->settings.ns.logDesc = QStringLiteral("'Week ' & 2*5");
    ctx->settings.ns.unitsAs = QStringLiteral("T");
    ctx->settings.registry.timeStep = 15;
    for (uint8_t eval : {uint8_t(0), uint8_t(1)}) {
        ctx->settings.ns.evalLogDesc = eval;
        ctx->request = InsertRecord;
        LogForm* f = openLogForm(*ctx, nullptr, {});
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->session().log().description, eval ? QStringLiteral("Week 10") : QStringLiteral("'Week ' & 2*5"));
        // Times count hundredths of a second from 1 at midnight, with 360000 to the hour, so this
        // is 10:00. The step rounds down: 10:07:31 is past the half step of 10:07:30, and rounding
        // to the nearest would give 10:15.
        EXPECT_EQ(f->session().log().logTime, 10 * 360000 + 1);   // 10:07:31 on a 15-minute step
        EXPECT_EQ(f->session().log().rate, 0);
        // Cancelling stores no log, so the second pass starts from the same state as the first.
        f->pressCancel();
        settle();
    }
    EXPECT_EQ(ctx->settings.registry.defaultRate, 0);
}

TEST_F(LogsUiTest, BrowseSortsByAHeaderShowsPicturesAndReachesItsServices)
{
    recordServices();
    const QString red = picture(QStringLiteral("red.png"), Qt::red), blue = picture(QStringLiteral("blue.png"), Qt::blue);
    const int32_t boat = addEntry(QStringLiteral("Boat"));
    // The descriptions are chosen so that date order, ascending and descending order all differ,
    // and each click below has a result of its own.
    addLog(boat, dateFromParts(3, 1, 2024), 0, 0, 0, 1, red, QStringLiteral("Bravo"));
    addLog(boat, dateFromParts(3, 2, 2024), 0, 0, 0, 1, {}, QStringLiteral("Alpha"));
    addLog(boat, dateFromParts(3, 3, 2024), 0, 0, 0, 1, blue, QStringLiteral("Charlie"));

    LogBrowse* b = startLogBrowse(program, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_NE(b, nullptr);
    settle();
    // The green bar: the drawer's two row colours.
    loadSettings(*ctx);
    getNSettings(ctx->settings, 1);
    const QAbstractItemModel* m = b->list()->model();
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), resolvedColour(ctx->settings.ns.grb1));
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), resolvedColour(ctx->settings.ns.grb2));
    auto descriptions = [b] {
        QStringList out;
        for (int r = 0; r < b->rowCount(); ++r)
            out << b->rowAt(r)->log.description;
        return out.join(u',');
    };
    // A header click sorts by its column, a second turns the order round, a third gives the browse's order back.
    const int col = columnOf(b->list()->model(), QStringLiteral("Description"));
    ASSERT_GE(col, 0);
    EXPECT_EQ(descriptions(), QStringLiteral("Bravo,Alpha,Charlie"));
    // Emitting the header's signal checks that it is connected to the sort. The later clicks call
    // sortByColumn directly.
    b->list()->horizontalHeader()->sectionClicked(col);
    EXPECT_EQ(descriptions(), QStringLiteral("Alpha,Bravo,Charlie"));
    b->sortByColumn(col);
    EXPECT_EQ(descriptions(), QStringLiteral("Charlie,Bravo,Alpha"));
    EXPECT_EQ(m->index(0, col).data(Qt::BackgroundRole).value<QColor>(), resolvedColour(ctx->settings.ns.grb1));
    b->sortByColumn(col);
    EXPECT_EQ(descriptions(), QStringLiteral("Bravo,Alpha,Charlie"));

    // "View image" starts a view that may follow the list (no-sync 0).
    b->list()->selectRow(0);
    b->pressViewImage();
    EXPECT_EQ(asked.takeLast(), QStringLiteral("view red.png Bravo 0"));
    b->list()->selectRow(1);   // no picture: nothing to view
    EXPECT_FALSE(b->findChild<QPushButton*>(QStringLiteral("IMAGEBUTTON"))->isEnabled());
    // Called directly, past the disabled button, so the method itself must see that the log has no
    // picture.
    b->pressViewImage();
    EXPECT_TRUE(asked.isEmpty());

    // A follower hears of each new picture once; a log without one sends nothing.
    b->list()->selectRow(0);
    // Registering a follower sends the selected log's picture at once, without waiting for the
    // selection to move.
    b->notify(Notify::FollowImage, 77, 77);
    EXPECT_EQ(b->imageFollower(), 77);
    EXPECT_EQ(asked, QStringList{QStringLiteral("follow 77 red.png")});
    // Passing over the log without a picture must not make the browse forget what it sent last:
    // back on the red one, nothing is sent again.
    b->list()->selectRow(1);
    b->list()->selectRow(0);
    EXPECT_EQ(asked.size(), 1);
    b->list()->selectRow(2);
    EXPECT_EQ(asked.last(), QStringLiteral("follow 77 blue.png"));
    b->notify(Notify::UnfollowImage, 77, 0);
    EXPECT_EQ(b->imageFollower(), 0);
    asked.clear();

    // The calendar buttons: a chosen date replaces the field, none changes nothing.
    calendarAnswer = dateFromParts(3, 2, 2024);
    // The range now begins on 2 March, which leaves the logs of 2 and 3 March.
    b->findChild<QPushButton*>(QStringLiteral("CALLCALENDAR:BEGINDATE"))->click();
    EXPECT_EQ(b->filter().begin, calendarAnswer);
    EXPECT_EQ(b->rowCount(), 2);
    calendarAnswer = 0;
    b->findChild<QPushButton*>(QStringLiteral("CALLCALENDAR:ENDDATE"))->click();
    EXPECT_EQ(b->filter().end, dateFromParts(3, 15, 2024));

    // The browse stays open when asked to minimise.
    b->setMinimized(true);
    EXPECT_FALSE(b->isMinimized());
    b->showMinimized();
    settle();
    EXPECT_FALSE(b->isMinimized());

    // Help and the calculator with the drawer.
    b->findChild<QPushButton*>(QStringLiteral("HELP"))->click();
    b->findChild<QPushButton*>(QStringLiteral("CALCULATOR"))->click();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("help Logs"), QStringLiteral("calculator 1")}));
    b->close();
}

// Follows a picture and a document from the entry form's list to the log form, and checks which
// buttons show or work for each log and action.
TEST_F(LogsUiTest, EntryFormListAndLogFormShowALogsPictureAndDocument)
{
    recordServices();
    const QString red = picture(QStringLiteral("red.png"), Qt::red);
    const int32_t entry = addEntry(QStringLiteral("Garden"));
    addLog(entry, dateFromParts(3, 1, 2024), 0, 0, 0, 1, red, QStringLiteral("Zinnia"));
    {
        // Written by hand because addLog has no parameter for a document name.
        Managers& m = managers(*ctx);
        m.primeLogFor(entry);
        m.logFile.rec().categoryType = 1;
        m.logFile.rec().logDate = dateFromParts(3, 2, 2024);
        m.logFile.rec().description = QStringLiteral("Aster");
        m.logFile.rec().documentName = QStringLiteral("plan.txt");
        ASSERT_EQ(m.logFile.insert(), DbOk);
    }
    NoteForm* form = openEntryForm(entry);
    ASSERT_NE(form, nullptr);
    auto* panel = form->findChild<LogListPanel*>();
    ASSERT_NE(panel, nullptr);
    auto* viewImage = panel->findChild<QPushButton*>(QStringLiteral("LOGNOTE:IMAGE"));
    auto* viewDocument = panel->findChild<QPushButton*>(QStringLiteral("LOGNOTE:BUTTON"));
    ASSERT_TRUE(viewImage && viewDocument);

    // The view buttons show while the selected log has what they open.
    panel->list()->setCurrentItem(panel->list()->topLevelItem(0));
    // isVisibleTo asks whether the button would show if the panel did, so the answer does not
    // depend on the panel itself being on screen.
    EXPECT_TRUE(viewImage->isVisibleTo(panel));
    EXPECT_FALSE(viewDocument->isVisibleTo(panel));
    panel->viewImage();
    // The trailing 1 is the no-sync flag: a view started from this list does not follow it, unlike
    // one started from the browse.
    EXPECT_EQ(asked.takeLast(), QStringLiteral("view red.png Zinnia 1"));
    panel->list()->setCurrentItem(panel->list()->topLevelItem(1));
    EXPECT_FALSE(viewImage->isVisibleTo(panel));
    EXPECT_TRUE(viewDocument->isVisibleTo(panel));
    panel->viewDocument();
    EXPECT_EQ(asked.takeLast(), QStringLiteral("open plan.txt"));

    // Header clicks: by description, turned round, then by date again.
    const QString desc = QStringLiteral("Description");
    int col = -1;
    for (int c = 0; c < panel->list()->columnCount(); ++c)
        if (panel->list()->headerItem()->text(c) == desc)
            col = c;
    ASSERT_GE(col, 0);
    // The stated return type makes the result a QString even where + yields a string builder that
    // refers to temporaries.
    auto order = [panel, col]() -> QString {
        return panel->list()->topLevelItem(0)->text(col) + u',' + panel->list()->topLevelItem(1)->text(col);
    };
    EXPECT_EQ(order(), QStringLiteral("Zinnia,Aster"));
    panel->sortByColumn(col);
    EXPECT_EQ(order(), QStringLiteral("Aster,Zinnia"));
    // The bars follow the rows' places, not the logs.
    const GreenBar bar = greenBarOf(ctx->settings.drawers[0]);
    EXPECT_EQ(panel->list()->topLevelItem(0)->background(col).color(), bar.odd);
    EXPECT_EQ(panel->list()->topLevelItem(1)->background(col).color(), bar.even);
    panel->sortByColumn(col);
    EXPECT_EQ(order(), QStringLiteral("Zinnia,Aster"));
    // Descending order and date order read the same here, since Zinnia is both the later name and
    // the earlier log.
    panel->sortByColumn(col);
    EXPECT_EQ(order(), QStringLiteral("Zinnia,Aster"));

    // The list's calendar: a chosen begin date narrows the list.
    calendarAnswer = dateFromParts(3, 2, 2024);
    panel->findChild<QPushButton*>(QStringLiteral("CALLCALENDAR:2"))->click();
    EXPECT_EQ(panel->rows().size(), 1u);

    // The log form of the pictured log: a preview, "View image" (no following), the calendar.
    calendarAnswer = 0;
    panel->findChild<QPushButton*>(QStringLiteral("CALLCALENDAR:2"))->click();
    EXPECT_EQ(panel->rows().size(), 1u);   // no date chosen: nothing changes
    // Lifts the begin date picked above, so that the pictured log of 1 March is back as the first
    // row.
    panel->setRange(0, 0);
    panel->list()->setCurrentItem(panel->list()->topLevelItem(0));
    panel->runLogForm(ChangeRecord);
    LogForm* log = open<LogForm>();
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->picture()->pixmap().isNull());
    log->pressViewImage();
    EXPECT_EQ(asked.takeLast(), QStringLiteral("view red.png Zinnia 1"));
    calendarAnswer = dateFromParts(4, 1, 2024);
    log->findChild<QPushButton*>(QStringLiteral("CALLCALENDAR"))->click();
    EXPECT_EQ(log->findChild<LogDateField*>(QStringLiteral("LOG:LOGDATE"))->day(), dateFromParts(4, 1, 2024));
    log->findChild<QPushButton*>(QStringLiteral("HELP"))->click();
    EXPECT_EQ(asked.takeLast(), QStringLiteral("help Logs"));
    // Cancel drops the date picked in the form, so the stored log keeps 1 March.
    log->pressCancel();
    settle();

    // A view-only form leaves its buttons disabled.
    ctx->cursors().logFile.rec() = panel->rows()[0].log;
    ctx->request = ViewRecord;
    log = openLogForm(*ctx, nullptr, {});
    ASSERT_NE(log, nullptr);
    // The name is streamed into the failure message, to tell which of the buttons was enabled.
    for (const char* name : {"IMAGEAPPLICATION", "HELP", "CALCULATOR", "CALLCALENDAR", "COPY"})
        EXPECT_FALSE(log->findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;
    log->pressCancel();
    settle();
    form->pressClose();
    settle();
}

} // namespace

// Sorted by a column past its first page: the selection keeps its place over
// a refresh, and a log changed or deleted elsewhere moves or leaves the list.
TEST_F(LogsUiTest, SortedBrowsePagesOnAndFollowsLogsWrittenElsewhere)
{
    const int32_t entry = addEntry(QStringLiteral("Truck"));
    const int first = dateFromParts(1, 1, 2023);
    // 7 and 450 share no factor, so each number from 000 to 449 comes up once, out of date order:
    // i = 65 gives 455 % 450, "Trip 005". The padding to three digits makes text order equal
    // number order. The dates end in early February 2024, inside the browse's range.
    for (int i = 0; i < 450; ++i)
        addLog(entry, first + i % 400, 0, 0, 0, 1, {}, QStringLiteral("Trip %1").arg((i * 7) % 450, 3, 10, QLatin1Char('0')));
    LogBrowse* b = startLogBrowse(program, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_NE(b, nullptr);
    settle();
    QAbstractItemModel* m = b->list()->model();
    const auto readAll = [b, m] {
        while (m->canFetchMore({}))
            m->fetchMore({});
        QStringList out;
        for (int r = 0; r < b->rowCount(); ++r)
            out << b->rowAt(r)->log.description;
        return out;
    };
    b->sortByColumn(columnOf(m, QStringLiteral("Description")));
    QStringList rows = readAll();
    ASSERT_EQ(rows.size(), 450);
    EXPECT_EQ(rows.first(), QStringLiteral("Trip 000"));
    EXPECT_EQ(rows.last(), QStringLiteral("Trip 449"));
    // Sorting the whole list again here shows that the order also holds across the seams between
    // pages.
    QStringList sorted = rows;
    sorted.sort();
    EXPECT_EQ(rows, sorted);

    // The log first in the list is renamed elsewhere; the program tells the browse.
    b->list()->selectRow(300);
    Managers& mg = managers(*ctx);
    // The change is written through the manager behind the browse's back, so the browse learns of
    // it from the notification below.
    mg.logFile.rec().sysId = b->rowAt(0)->log.sysId;
    ASSERT_EQ(mg.logFile.tryFetch(SysIdKey), DbOk);
    mg.logFile.rec().description = QStringLiteral("Trip 999");
    ASSERT_EQ(mg.logFile.update(), DbOk);
    b->notify(Notify::Refresh, 0, mg.logFile.rec().sysId);
    // The row number is kept, not the log: with "Trip 000" gone from the top, the rows after it
    // move up by one. The refresh must also have read far enough for row 300 to exist.
    EXPECT_EQ(b->list()->currentIndex().row(), 300);
    rows = readAll();
    ASSERT_EQ(rows.size(), 450);
    EXPECT_EQ(rows.first(), QStringLiteral("Trip 001"));
    EXPECT_EQ(rows.last(), QStringLiteral("Trip 999"));

    // Deleted elsewhere: the list and its count lose it.
    mg.logFile.rec().sysId = b->rowAt(449)->log.sysId;
    ASSERT_EQ(mg.logFile.tryFetch(SysIdKey), DbOk);
    ASSERT_EQ(mg.logFile.remove(), DbOk);
    b->notify(Notify::Refresh, 0, 0);
    rows = readAll();
    EXPECT_EQ(rows.size(), 449);
    EXPECT_FALSE(rows.contains(QStringLiteral("Trip 999")));
    EXPECT_EQ(b->totals().count, 449);
    b->close();
}
