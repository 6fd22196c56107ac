// The log reads over real SQLite files: a log file of the version before the
// totals index opens, gains the index and keeps its logs, and the totals of a
// drawer are read from that index alone, hidden categories left out.
#include "notes/logs/logstore.h"

#include "core/dictionary/cursor.h"
#include "core/dictionary/memorytables.h"
#include "core/dictionary/storage.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

QString single(Storage& s, const QString& sql)
{
    SqlStatement* st = s.db().prepare(sql);
    if (!st || st->step() != 1)
        return QStringLiteral("<none>");
    const QString v = st->columnText(0);
    st->reset();
    return v;
}

void addLogs(Storage& s)
{
    Cursor<NotesRecord> notes(s, NotesRecord::def(), QStringLiteral("Notes"));
    for (int i = 0; i < 3; ++i) {
        notes.clear();
        notes.rec().nDate = 3;
        notes.rec().category = i;   // 0 none, 1 shown, 2 hidden
        notes.rec().nName = QStringLiteral("Entry %1").arg(i);
        ASSERT_EQ(notes.add(), DbOk);
    }
    Cursor<LogFileRecord> logs(s, LogFileRecord::def(), QStringLiteral("LogFile"));
    for (int i = 0; i < 12; ++i) {
        logs.clear();
        logs.rec().mynSysId = 1 + i % 4;   // entry 4 does not exist
        logs.rec().categoryType = 3;
        logs.rec().logDate = 80000 + i;
        logs.rec().logTime = i == 0 ? 0 : 12000 + i * 10;
        logs.rec().billable = uint8_t(i % 2);
        logs.rec().elapsedTime = 150;
        logs.rec().expense = 1050;
        ASSERT_EQ(logs.add(), DbOk);
    }
}

TEST(LogStore, ALogFileOfTheVersionBeforeGainsTheTotalsIndexAndKeepsItsLogs)
{
    ktest::TempDataDir dir;
    {
        Storage s;
        ASSERT_TRUE(s.open(dir.path()));
        addLogs(s);
        // What the version before wrote: no totals index.
        ASSERT_TRUE(s.db().exec(QStringLiteral("DROP INDEX logfile.LOG_TotalsIndex")));
        ASSERT_TRUE(s.db().exec(QStringLiteral("PRAGMA logfile.user_version=3")));
    }
    Storage s;
    ASSERT_TRUE(s.open(dir.path())) << s.errorText().toStdString();
    EXPECT_EQ(single(s, QStringLiteral("PRAGMA logfile.user_version")), QString::number(Storage::kSchemaVersion));
    EXPECT_EQ(single(s, QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('LOG_TotalsIndex', 'logfile')")),
              QStringLiteral("CATEGORYTYPE,Pending,LogDate,MYNSYSID,BILLABLE,LOGTIME,ELAPSEDTIME,EXPENSE"));
    EXPECT_EQ(single(s, QStringLiteral("SELECT count(*) || ',' || sum(EXPENSE) FROM logfile.LogFile")), QStringLiteral("12,12600"));
}

TEST(LogStore, TotalsReadTheIndexAloneAndLeaveHiddenCategoriesOut)
{
    ktest::TempDataDir dir;
    Storage s;
    ASSERT_TRUE(s.open(dir.path()));
    addLogs(s);
    MemoryTables tables;
    tables.categories.add(CategoryRecord{1, 3, QStringLiteral("Shown"), 0, 0, 0});
    tables.categories.add(CategoryRecord{2, 3, QStringLiteral("Hidden"), 0, 0, 1});
    LogStore store(s, tables);

    struct Case {
        LogBrowseFilter filter;
        int count;
        const char* expense;
        const char* span;
    };
    // Logs i = 0..11 on days 80000 + i; entry 1 + i % 4; entry 3 is hidden,
    // entry 4 is gone (its logs list); odd logs are billable; log 0 has no reading.
    const Case cases[] = {
        {{3, 80000, 80011, 0}, 9, "63.00", "100.0"},    // logs 0,1,3,4,5,7,8,9,11
        {{3, 80001, 80001, 0}, 1, "10.50", "0.0"},      // a single reading
        {{3, 80000, 80011, 2}, 3, "0.00", "80.0"},      // the hidden category when asked for: logs 2, 6, 10
        {{3, 80000, 80011, 1}, 3, "31.50", "80.0"},     // logs 1, 5, 9
        {{4, 0, 0, 0}, 0, "0.00", "0.0"},               // another drawer
    };
    for (const Case& c : cases) {
        const auto t = store.browseTotals(c.filter, false);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->count, c.count) << c.filter.begin << ' ' << c.filter.category;
        EXPECT_EQ(t->expense->toString(), QLatin1String(c.expense)) << c.filter.begin << ' ' << c.filter.category;
        EXPECT_EQ(t->span->toString(), QLatin1String(c.span)) << c.filter.begin << ' ' << c.filter.category;
    }
    // The totals' plan: the index alone, no visit of the table's rows.
    SqlStatement* st = s.db().prepare(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT count(*), sum(l.EXPENSE) FILTER (WHERE l.BILLABLE = 1), max(l.LOGTIME) FROM logfile.LogFile l "
        "WHERE l.CATEGORYTYPE = 3 AND l.Pending = 0 AND l.LogDate >= 1 AND l.LogDate <= 90000 AND l.MYNSYSID NOT IN temp.kn_loghidden"));
    ASSERT_NE(st, nullptr);
    QString plan;
    while (st->step() == 1)
        plan += st->columnText(3) + u'\n';
    st->reset();
    EXPECT_TRUE(plan.contains(QLatin1String("COVERING INDEX LOG_TotalsIndex"))) << plan.toStdString();
}

} // namespace
