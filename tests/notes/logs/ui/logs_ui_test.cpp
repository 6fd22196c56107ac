// The log windows offscreen over real SQLite files: the entry form's log
// list through the log form, the one log browse of the program, its pages and
// category filter over a few hundred logs, and a new log's description.
#include "notes/logs/ui/logbrowse.h"
#include "notes/logs/ui/logform.h"
#include "notes/logs/ui/loglist.h"
#include "notes/logs/logformsession.h"
#include "notes/ui/noteform.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kn;
using ktest::settle;

namespace {

class LogsUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageHook([this](const MessageRequest& r) {
            shown << r.caption + QStringLiteral(": ") + r.text;
            return answer ? answer : messageUnattendedAnswer(r);
        });
        appPaths().dataPath = dir.path();
        appPaths().iniPath = dir.file(QStringLiteral("Kestrelon.ini"));
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        loadSettings(*ctx);
        DrawerSettings& d = ctx->settings.drawers[0];
        d.unitsAs = QStringLiteral("H");
        d.logRange = QStringLiteral("A");
        d.rate = 2500;
        saveSettings(*ctx);
        ctx->currentDrawer = 1;
        getNSettings(ctx->settings, 1);
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        settle();
        if (ctx)
            program.contexts().end(ctx);
        setMessageHook({});
    }

    int32_t addEntry(const QString& name, int32_t category = 0)
    {
        Managers& m = managers(*ctx);
        m.notes.primeRecord();
        m.notes.rec().nName = name;
        m.notes.rec().nDate = 1;
        m.notes.rec().category = category;
        EXPECT_EQ(m.notes.insert(), DbOk);
        return m.notes.rec().sysId;
    }
    int32_t addLog(int32_t entry, int date, int32_t reading, int64_t expense = 0, uint8_t billable = 0, int drawer = 1)
    {
        Managers& m = managers(*ctx);
        m.primeLogFor(entry);
        LogFileRecord& r = m.logFile.rec();
        r.categoryType = drawer;
        r.logDate = date;
        r.logTime = reading;
        r.expense = expense;
        r.billable = billable;
        r.description = QStringLiteral("log %1").arg(reading);
        EXPECT_EQ(m.logFile.insert(), DbOk);
        return r.sysId;
    }
    void addCategory(int32_t id, const char* name, uint8_t hidden)
    {
        CategoryRecord c;
        c.sysId = id;
        c.categoryType = 1;
        c.decription = QString::fromLatin1(name);
        c.hidden = hidden;
        program.tables().categories.add(c);
    }
    template <class W>
    W* open()
    {
        settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* x = qobject_cast<W*>(w); x && x->isVisible())
                return x;
        return nullptr;
    }

    ktest::TempDataDir dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 7, 31))};
    Program program{&clock};
    Context* ctx = nullptr;
    QStringList shown;
    int answer = 0;
};

TEST_F(LogsUiTest, EntryFormListAddsChangesAndDeletesLogsThroughTheLogForm)
{
    const int32_t entry = addEntry(QStringLiteral("Boat"));
    addLog(entry, dateFromParts(3, 1, 2024), 12000, 1050, 1);
    ctx->cursors().notes.rec().sysId = entry;
    ctx->request = ChangeRecord;
    NoteForm* form = openNoteForm(*ctx, nullptr, QString(), 1, 0);
    ASSERT_NE(form, nullptr);
    settle();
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
    log->pressCompute();
    EXPECT_EQ(log->findChild<QLineEdit*>(QStringLiteral("LOG:EXPENSE"))->text(), QStringLiteral("3.75"));
    log->findChild<QLineEdit*>(QStringLiteral("LOG:ELAPSEDTIME"))->setText(QStringLiteral("100000"));   // beyond 99,999.99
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
    EXPECT_TRUE(panel->totals().expense->isZero());   // the billable log went
    form->pressClose();
    settle();
}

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
    ctx->cursors().notes.rec().sysId = gone;
    ASSERT_EQ(managers(*ctx).notes.tryFetch(SysIdKey), DbOk);
    ASSERT_EQ(managers(*ctx).notes.remove(), DbOk);   // its log stays in the table

    LogBrowse* b = startLogBrowse(program, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_NE(b, nullptr);
    settle();
    // 'A': from 1 January 1900 to today (15 March 2024).
    EXPECT_EQ(b->page(), RangePage::Any);
    int upToToday = 1;   // the log of the deleted entry
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 1 && jan1 + i * 2 <= dateFromParts(3, 15, 2024))
            ++upToToday;
    EXPECT_EQ(b->totals().count, upToToday);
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
    EXPECT_EQ(b->totals().count, inMarch2024 + 1);
    b->selectPage(RangePage::Year);
    EXPECT_EQ(b->filter().end, dateFromParts(12, 31, 2024));
    b->selectPage(RangePage::Day);
    b->setBeginDate(dateFromParts(3, 10, 2024));
    EXPECT_EQ(b->filter().end, dateFromParts(3, 10, 2024));
    int onMarch10 = 1;   // the log of the deleted entry
    for (int i = 0; i < 300; ++i)
        onMarch10 += i % 3 != 1 && jan1 + i * 2 == dateFromParts(3, 10, 2024);
    EXPECT_EQ(b->totals().count, onMarch10);

    // The hidden category shows when the filter names it; another hides the rest.
    b->selectPage(RangePage::Any);
    b->setBeginDate(dateFromParts(1, 1, 1900));
    b->setEndDate(dateFromParts(12, 31, 2030));
    b->setCategoryFilter(12);
    EXPECT_EQ(b->totals().count, 100);
    EXPECT_EQ(b->totals().expense->toString(), QStringLiteral("100.00"));
    b->setCategoryFilter(11);
    EXPECT_EQ(b->totals().count, 100);
    b->setCategoryFilter(0);
    EXPECT_EQ(b->totals().count, visible + 1);
    b->close();
}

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
        EXPECT_EQ(f->session().log().logTime, 10 * 360000 + 1);   // 10:07:31 on a 15-minute step
        EXPECT_EQ(f->session().log().rate, 0);
        f->pressCancel();
        settle();
    }
    EXPECT_EQ(ctx->settings.registry.defaultRate, 0);
}

} // namespace
