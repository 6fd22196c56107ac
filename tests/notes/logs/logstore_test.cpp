// The log reads over real SQLite files: log files of earlier versions open,
// gain the totals index and the kept totals and keep their logs; the totals of
// a drawer leave hidden categories out; and after a seeded run of writes
// through the program's managers the kept totals and the browse's totals are
// what the logs themselves give.
#include "notes/logs/logstore.h"

#include "core/dictionary/cursor.h"
#include "core/dictionary/entrylogs.h"
#include "core/dictionary/logtotals.h"
#include "core/dictionary/managers.h"
#include "core/dictionary/memorytables.h"
#include "core/dictionary/storage.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"
#include "platform/statementjournal.h"
#include "support/sqlwork.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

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

// Every row of a query, its columns joined by ',' and the rows by ';'.
QString rowsOf(Storage& s, const QString& sql)
{
    QStringList rows;
    SqlStatement* st = s.db().prepare(sql);
    if (!st)
        return QStringLiteral("<error> ") + s.db().errorText();
    while (st->step() == 1) {
        QStringList cols;
        for (int c = 0; c < st->columnCount(); ++c)
            cols << st->columnText(c);
        rows << cols.join(u',');
    }
    st->reset();
    return rows.join(u';');
}

// The kept totals as the logs give them, summed here log by log under their
// entries' categories, in the kept table's order and columns.
std::string totalsFromLogs(Storage& s)
{
    struct Group {
        int64_t logs = 0, amount = 0, expense = 0;
        int64_t low = 0, high = 0;
    };
    std::map<std::tuple<int64_t, int, int64_t, int64_t>, Group> groups;
    SqlStatement* st = s.db().prepare(QStringLiteral(
        "SELECT l.CATEGORYTYPE, coalesce(n.Category, 0), l.BILLABLE, l.ELAPSEDTIME, l.EXPENSE, l.LOGTIME, l.LogDate "
        "FROM logfile.LogFile l LEFT JOIN notes.Notes n ON n.SysID = l.MYNSYSID WHERE l.Pending = 0"));
    if (!st)
        return "<error>";
    while (st->step() == 1) {
        const int64_t reading = st->columnInt(5), date = st->columnInt(6);
        for (const int span : {0, 5, 10}) {
            Group& g = groups[{st->columnInt(0), span, date >> span, st->columnInt(1)}];
            ++g.logs;
            if (st->columnInt(2) == 1) {
                g.amount += st->columnInt(3);
                g.expense += st->columnInt(4);
            }
            if (reading != 0) {
                g.low = g.low == 0 ? reading : std::min(g.low, reading);
                g.high = g.high == 0 ? reading : std::max(g.high, reading);
            }
        }
    }
    st->reset();
    QStringList rows;
    for (const auto& [key, g] : groups)
        rows << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                    .arg(std::get<0>(key)).arg(std::get<1>(key)).arg(std::get<2>(key)).arg(std::get<3>(key))
                    .arg(g.logs).arg(g.amount).arg(g.expense).arg(g.low).arg(g.high);
    return rows.join(u';').toStdString();
}

std::string keptTotals(Storage& s)
{
    return rowsOf(s, QStringLiteral("SELECT CATEGORYTYPE, SPAN, PERIOD, CATEGORY, LOGS, AMOUNT, EXPENSE, LOWREADING, HIGHREADING FROM ")
                         + logTotalsTable() + QStringLiteral(" ORDER BY CATEGORYTYPE, SPAN, PERIOD, CATEGORY")).toStdString();
}

// The kept name order with its readings, and the same from the logs.
const char* keptNames = "SELECT SYSID, MYNSYSID, CATEGORYTYPE, LogDate, NAMEKEY, CATEGORY, LOGTIME, TOTALSCATEGORY FROM logfile.LogNameKeys";
const char* namesFromLogs = "SELECT f.SYSID, f.MYNSYSID, f.CATEGORYTYPE, f.LogDate, CASE WHEN n.SysID IS NULL THEN '' ELSE char(1) || n.NName END, "
                            "n.Category, f.LOGTIME, coalesce(n.Category, 0) FROM logfile.LogFile f LEFT JOIN notes.Notes n ON n.SysID = f.MYNSYSID "
                            "WHERE f.Pending = 0";

// What a log file of an earlier version had: the kept totals of the time (or
// none) and no temporary triggers on this connection.
void makeEarlierVersion(Storage& s, int version)
{
    for (const char* sql : {"DROP TRIGGER temp.kn_LogTotalsOnInsert", "DROP TRIGGER temp.kn_LogTotalsOnDelete",
                            "DROP TRIGGER temp.kn_LogTotalsOnUpdate", "DROP TRIGGER temp.kn_LogTotalsOnEntryInsert",
                            "DROP TRIGGER temp.kn_LogTotalsOnEntryDelete", "DROP TRIGGER temp.kn_LogTotalsOnEntryUpdate",
                            "DROP TABLE logfile.LogPeriodTotals", "DROP TRIGGER temp.kn_LogNameKeysOnInsert",
                            "DROP TRIGGER temp.kn_LogNameKeysOnDelete", "DROP TRIGGER temp.kn_LogNameKeysOnUpdate",
                            "DROP TRIGGER temp.kn_LogNameKeysOnEntryInsert", "DROP TRIGGER temp.kn_LogNameKeysOnEntryUpdate",
                            "DROP TRIGGER temp.kn_LogNameKeysOnEntryDelete", "DROP TABLE logfile.LogNameKeys"}) {
        ASSERT_TRUE(s.db().exec(QLatin1String(sql))) << sql;
    }
    if (version >= 5) {   // the totals of each entry, kept by triggers of the file's own
        ASSERT_TRUE(s.db().exec(QStringLiteral("CREATE TABLE logfile.LogTotals(CATEGORYTYPE, MYNSYSID, LOGS)")));
        ASSERT_TRUE(s.db().exec(QStringLiteral("CREATE TRIGGER logfile.LOG_TotalsOnInsert AFTER INSERT ON LogFile BEGIN "
                                               "INSERT INTO LogTotals VALUES(new.CATEGORYTYPE, new.MYNSYSID, 1); END")));
    } else {
        ASSERT_TRUE(s.db().exec(QStringLiteral("DROP INDEX logfile.LOG_EntryReadingIndex")));
    }
    if (version < 4) {
        ASSERT_TRUE(s.db().exec(QStringLiteral("DROP INDEX logfile.LOG_TotalsIndex")));
    }
    ASSERT_TRUE(s.db().exec(QStringLiteral("PRAGMA logfile.user_version=%1").arg(version)));
}

TEST(LogStore, LogFilesOfEarlierVersionsGainTheTotalsIndexAndTheKeptTotalsAndKeepTheirLogs)
{
    // What each version wrote: 3 had neither the totals index nor kept
    // totals, 4 the index alone, 7 the totals of each entry; the entry-and-
    // reading index came with those.
    for (const int version : {3, 4, 7}) {
        SCOPED_TRACE(version);
        ktest::TempDataDir dir;
        {
            Storage s;
            ASSERT_TRUE(s.open(dir.path()));
            addLogs(s);
            makeEarlierVersion(s, version);
            // A log written and an entry moved by that version, after the kept totals went.
            ASSERT_TRUE(s.db().exec(QStringLiteral("UPDATE logfile.LogFile SET LOGTIME = 99999, BILLABLE = 1 WHERE SYSID = 12")));
            ASSERT_TRUE(s.db().exec(QStringLiteral("UPDATE notes.Notes SET Category = 1 WHERE SysID = 3")));
        }
        Storage s;
        ASSERT_TRUE(s.open(dir.path())) << s.errorText().toStdString();
        EXPECT_EQ(single(s, QStringLiteral("PRAGMA logfile.user_version")), QString::number(Storage::kSchemaVersion));
        EXPECT_EQ(single(s, QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('LOG_TotalsIndex', 'logfile')")),
                  QStringLiteral("CATEGORYTYPE,Pending,LogDate,MYNSYSID,BILLABLE,LOGTIME,ELAPSEDTIME,EXPENSE"));
        EXPECT_EQ(single(s, QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('LOG_EntryReadingIndex', 'logfile')")),
                  QStringLiteral("MYNSYSID,CATEGORYTYPE,Pending,LOGTIME"));
        EXPECT_EQ(single(s, QStringLiteral("SELECT count(*) || ',' || sum(EXPENSE) FROM logfile.LogFile")), QStringLiteral("12,12600"));
        // The totals of each entry and their triggers are gone.
        EXPECT_EQ(single(s, QStringLiteral("SELECT count(*) FROM logfile.sqlite_master WHERE name LIKE 'LOG_TotalsOn%' OR name = 'LogTotals'")),
                  QStringLiteral("0"));
        EXPECT_EQ(keptTotals(s), totalsFromLogs(s));
        // The kept name order holds every completed log with its entry's name
        // and category (a log of entry 4, which does not exist, with none).
        const auto nameKeys = [&s](const char* from) {
            return rowsOf(s, QLatin1String(from) + QStringLiteral(" ORDER BY 1")).toStdString();
        };
        EXPECT_EQ(nameKeys(keptNames), nameKeys(namesFromLogs));
        EXPECT_EQ(single(s, QStringLiteral("SELECT sum(LOGS) FROM logfile.LogPeriodTotals WHERE SPAN = 10")), QStringLiteral("12"));
        // The triggers are back: writes of logs and of entries keep the totals.
        ASSERT_TRUE(s.db().exec(QStringLiteral("DELETE FROM logfile.LogFile WHERE SYSID = 11")));
        ASSERT_TRUE(s.db().exec(QStringLiteral("UPDATE notes.Notes SET Category = 2 WHERE SysID = 1")));
        EXPECT_EQ(keptTotals(s), totalsFromLogs(s));
    }
}

// An opening that brings a log file of version 8 up to date is stopped
// before each statement of its long steps in turn (as a cancel, or a kill
// the journal rolls back, leaves it): the file keeps the whole steps before,
// opens again, and the next opening finishes it as one that was never stopped.
// The name order it finds is the one versions 9 to 11 kept, without the
// readings: it is made anew with them.
TEST(LogStore, AnUpgradeStoppedAnywhereLeavesAFileThatOpensAndIsFinishedNextTime)
{
    const auto nameKeys = [](Storage& s, const char* from) { return rowsOf(s, QLatin1String(from) + QStringLiteral(" ORDER BY 1")).toStdString(); };
    const QString sortIndexes = QStringLiteral("SELECT count(*) FROM logfile.sqlite_master WHERE name LIKE 'LOG_SortBy%'");
    int total = 0;
    for (int stopAt = 0; stopAt == 0 || stopAt < total; ++stopAt) {
        SCOPED_TRACE(stopAt);
        ktest::TempDataDir dir;
        {
            Storage s;
            ASSERT_TRUE(s.open(dir.path()));
            addLogs(s);
            for (const char* sql : {"DROP TRIGGER temp.kn_LogNameKeysOnInsert", "DROP TRIGGER temp.kn_LogNameKeysOnDelete",
                                    "DROP TRIGGER temp.kn_LogNameKeysOnUpdate", "DROP TRIGGER temp.kn_LogNameKeysOnEntryInsert",
                                    "DROP TRIGGER temp.kn_LogNameKeysOnEntryUpdate", "DROP TRIGGER temp.kn_LogNameKeysOnEntryDelete",
                                    "DROP TABLE logfile.LogNameKeys", "DROP INDEX logfile.LOG_SortByLOGTIME", "DROP INDEX logfile.LOG_SortByELAPSEDTIME",
                                    "DROP INDEX logfile.LOG_SortByRATE", "DROP INDEX logfile.LOG_SortByEXPENSE",
                                    "DROP INDEX logfile.LOG_SortByDescription",
                                    "CREATE TABLE logfile.LogNameKeys(SYSID INTEGER PRIMARY KEY, MYNSYSID INTEGER NOT NULL, CATEGORYTYPE INTEGER NOT NULL, "
                                    "LogDate INTEGER NOT NULL, NAMEKEY TEXT NOT NULL COLLATE NOCASE, CATEGORY INTEGER)",
                                    "INSERT INTO logfile.LogNameKeys SELECT SYSID, MYNSYSID, CATEGORYTYPE, LogDate, 'old', NULL FROM logfile.LogFile",
                                    "CREATE INDEX logfile.LogNameKeys_Order ON LogNameKeys(CATEGORYTYPE, NAMEKEY, LogDate, CATEGORY)",
                                    "PRAGMA logfile.user_version=8"})
                ASSERT_TRUE(s.db().exec(QLatin1String(sql))) << sql;
        }
        ASSERT_TRUE(Storage::longStepsAhead(dir.path()));
        {
            Storage s;
            int told = -1;
            s.setUpgradeProgress([&](int done, int all) {
                total = all;
                told = done;
                if (done == stopAt)
                    s.cancelUpgrade();
            });
            EXPECT_FALSE(s.open(dir.path()));
            EXPECT_TRUE(s.upgradeCancelled());
            EXPECT_EQ(told, stopAt);
            EXPECT_FALSE(s.isOpen());
        }
        // Between the openings, the file is at a whole step: the sort indexes
        // there or not, the version saying which, and the old name order as it was.
        {
            SqlDatabase raw;
            ASSERT_TRUE(raw.open(dir.file(QStringLiteral("LogFile.nkf"))));
            const QString version = [&raw] {
                SqlStatement* st = raw.prepare(QStringLiteral("PRAGMA user_version"));
                const QString v = st && st->step() == 1 ? st->columnText(0) : QString();
                if (st)
                    st->reset();
                return v;
            }();
            SqlStatement* st = raw.prepare(QStringLiteral("SELECT (SELECT count(*) FROM sqlite_master WHERE name LIKE 'LOG_SortBy%') "
                                                          "|| ',' || (SELECT group_concat(name) FROM pragma_table_info('LogNameKeys'))"));
            ASSERT_TRUE(st && st->step() == 1);
            const QString found = st->columnText(0);
            st->reset();
            const QString expected = version == QLatin1String("13") || version == QLatin1String("12") ? QStringLiteral("5,SYSID,MYNSYSID,CATEGORYTYPE,LogDate,NAMEKEY,CATEGORY,LOGTIME")
                                     : version == QLatin1String("11") ? QStringLiteral("5,SYSID,MYNSYSID,CATEGORYTYPE,LogDate,NAMEKEY,CATEGORY")
                                                                      : QStringLiteral("0,SYSID,MYNSYSID,CATEGORYTYPE,LogDate,NAMEKEY,CATEGORY");
            EXPECT_EQ(found, expected);
            EXPECT_TRUE(version == QLatin1String("13") || version == QLatin1String("12") || version == QLatin1String("11")
                        || version == QLatin1String("10"))
                << version.toStdString();
        }
        Storage s;
        ASSERT_TRUE(s.open(dir.path())) << s.errorText().toStdString();
        EXPECT_FALSE(Storage::longStepsAhead(dir.path()));
        EXPECT_EQ(single(s, QStringLiteral("PRAGMA logfile.user_version")), QString::number(Storage::kSchemaVersion));
        EXPECT_EQ(nameKeys(s, keptNames), nameKeys(s, namesFromLogs));
        EXPECT_EQ(single(s, sortIndexes), QStringLiteral("5"));
        EXPECT_EQ(keptTotals(s), totalsFromLogs(s));
        // The triggers are there: a renamed entry reaches its logs' names.
        ASSERT_TRUE(s.db().exec(QStringLiteral("UPDATE notes.Notes SET NName = 'Renamed' WHERE SysID = 1")));
        EXPECT_EQ(nameKeys(s, keptNames), nameKeys(s, namesFromLogs));
    }
    EXPECT_EQ(total, 15) << "the sort indexes' step, the name order's step, the readings' step and the order's own, statement by statement";
}

// Version 12 kept a day's readings by category, version 13 the name order
// with it; the opening puts each index without the category in its place and
// leaves the kept totals and names as they were.
TEST(LogStore, FilesOfVersions12And13GetTheirIndexesWithoutTheCategory)
{
    const struct {
        const char* version;
        std::vector<const char*> sql;   // makes the file of that version
        const char* gone;               // an index name that version had and this one has not
    } cases[] = {
        {"12",
         {"DROP INDEX logfile.LogNameKeys_DayReadings",
          "CREATE INDEX logfile.LogNameKeys_Readings ON LogNameKeys(CATEGORYTYPE, LogDate, TOTALSCATEGORY, LOGTIME, MYNSYSID)",
          "DROP INDEX logfile.LogNameKeys_Order",
          "CREATE INDEX logfile.LogNameKeys_Order ON LogNameKeys(CATEGORYTYPE, NAMEKEY, LogDate, CATEGORY)", "PRAGMA logfile.user_version=12"},
         "LogNameKeys_Readings"},
        {"13",
         {"DROP INDEX logfile.LogNameKeys_Order",
          "CREATE INDEX logfile.LogNameKeys_Order ON LogNameKeys(CATEGORYTYPE, NAMEKEY, LogDate, CATEGORY)", "PRAGMA logfile.user_version=13"},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ktest::TempDataDir dir;
        {
            Storage s;
            ASSERT_TRUE(s.open(dir.path()));
            addLogs(s);
            for (const char* sql : c.sql)
                ASSERT_TRUE(s.db().exec(QLatin1String(sql))) << sql;
        }
        Storage s;
        ASSERT_TRUE(s.open(dir.path())) << s.errorText().toStdString();
        EXPECT_EQ(single(s, QStringLiteral("PRAGMA logfile.user_version")), QString::number(Storage::kSchemaVersion));
        if (c.gone)
            EXPECT_EQ(single(s, QStringLiteral("SELECT count(*) FROM logfile.sqlite_master WHERE name = '%1'").arg(QLatin1String(c.gone))),
                      QStringLiteral("0"));
        EXPECT_EQ(single(s, QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('LogNameKeys_DayReadings', 'logfile')")),
                  QStringLiteral("CATEGORYTYPE,LogDate,LOGTIME,MYNSYSID"));
        EXPECT_EQ(single(s, QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('LogNameKeys_Order', 'logfile')")),
                  QStringLiteral("CATEGORYTYPE,NAMEKEY,LogDate"));
        EXPECT_EQ(keptTotals(s), totalsFromLogs(s));
        EXPECT_EQ(rowsOf(s, QLatin1String(keptNames) + QStringLiteral(" ORDER BY 1")),
                  rowsOf(s, QLatin1String(namesFromLogs) + QStringLiteral(" ORDER BY 1")));
    }
}

TEST(LogStore, PeriodRunsHoldEachDayOfARangeOnce)
{
    // Ranges inside one period, across the edges of each span, long ones,
    // negative days, a single day and an empty one.
    const std::pair<int64_t, int64_t> ranges[] = {{5, 5},         {0, 31},        {31, 32},      {1, 1023},     {0, 1024},
                                                  {-40, 40},      {-3000, -2000}, {80000, 83000}, {36524, 81300}, {100, 99},
                                                  {-1, 0},        {1023, 2048}};
    for (const auto& [begin, end] : ranges) {
        SCOPED_TRACE(testing::Message() << begin << ".." << end);
        std::map<int64_t, int> held;
        for (const LogPeriodRun& run : logPeriodRuns(begin, end)) {
            ASSERT_LE(run.first, run.last);
            for (int64_t p = run.first; p <= run.last; ++p)
                for (int64_t d = p << run.span; d < (p + 1) << run.span; ++d)
                    ++held[d];
        }
        std::map<int64_t, int> want;
        for (int64_t d = begin; d <= end; ++d)
            want[d] = 1;
        EXPECT_EQ(held, want);
    }
    // A long range is a few hundred rows per category at most.
    size_t periods = 0;
    for (const LogPeriodRun& run : logPeriodRuns(1, 100000))
        periods += size_t(run.last - run.first + 1);
    EXPECT_LT(periods, 200u);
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
    // Without kept totals the logs are summed; that plan reads the index
    // alone, with no visit of the table's rows.
    ASSERT_TRUE(s.db().exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kn_loghidden(id INTEGER PRIMARY KEY)")));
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

// The browse's totals walked here log by log, from the logs and the entries.
LogTotals totalsWalked(Storage& s, const MemoryTables& tables, const LogBrowseFilter& f, bool tenths)
{
    std::set<int64_t> hidden;
    for (const CategoryRecord& c : tables.categories.rows([](const CategoryRecord& c) { return c.sysId > 0 && c.hidden != 0; }))
        hidden.insert(c.sysId);
    std::map<int64_t, int64_t> categoryOf;
    SqlStatement* st = s.db().prepare(QStringLiteral("SELECT SysID, Category FROM notes.Notes"));
    while (st && st->step() == 1)
        categoryOf[st->columnInt(0)] = st->columnInt(1);
    if (st)
        st->reset();
    LogTotalsPass pass;
    st = s.db().prepare(QStringLiteral("SELECT MYNSYSID, LogDate, BILLABLE, ELAPSEDTIME, EXPENSE, LOGTIME FROM logfile.LogFile "
                                       "WHERE Pending = 0 AND CATEGORYTYPE = ?"));
    st->bind({int64_t(f.drawer)});
    while (st->step() == 1) {
        const auto entry = categoryOf.find(st->columnInt(0));
        const int64_t date = st->columnInt(1);
        if (f.begin + f.end != 0 && (date < f.begin || date > f.end))
            continue;
        if (f.category != 0 ? entry == categoryOf.end() || entry->second != f.category
                            : entry != categoryOf.end() && hidden.count(entry->second) != 0)
            continue;
        pass.add(uint8_t(st->columnInt(2)), st->columnInt(3), st->columnInt(4), int32_t(st->columnInt(5)));
    }
    st->reset();
    return pass.finish(tenths);
}

std::string totalsText(const LogTotals& t)
{
    return QStringLiteral("%1 logs, %2, %3, %4")
        .arg(t.count)
        .arg(totalText(t.amount, u"n_12.2"), totalText(t.expense, u"n_12.2"), totalText(t.span, u"n_9.1"))
        .toStdString();
}

class KeptLogTotals : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
        setMessageHook([](const MessageRequest& r) { return messageUnattendedAnswer(r); });
        installDictionary(program.contexts());
        ctx = program.contexts().start();
        program.mainThread = ctx->threadNumber();
        ctx->currentDrawer = 3;
        m = &managers(*ctx);
        // Many small transactions: what a crash would keep does not matter here.
        for (const char* schema : {"main", "notes", "logfile"})
            program.storage().db().exec(QStringLiteral("PRAGMA %1.synchronous=OFF").arg(QLatin1String(schema)));
        program.tables().categories.add(CategoryRecord{1, 3, QStringLiteral("Shown"), 0, 0, 0});
        program.tables().categories.add(CategoryRecord{2, 3, QStringLiteral("Hidden"), 0, 0, 1});
    }
    void TearDown() override { setMessageHook({}); }

    int32_t addEntry(int32_t category)
    {
        m->notes.rec() = NotesRecord{};
        m->notes.rec().nDate = 3;
        m->notes.rec().category = category;
        m->notes.rec().nName = QStringLiteral("Entry %1").arg(category);
        EXPECT_EQ(m->notes.insert(), DbOk);
        return m->notes.rec().sysId;
    }
    // The id of a random row of a query of ids, 0 when it has none.
    int64_t pick(const QString& sql)
    {
        const QStringList ids = rowsOf(program.storage(), sql).split(u';', Qt::SkipEmptyParts);
        return ids.isEmpty() ? 0 : ids.at(int(rng() % uint32_t(ids.size()))).toLongLong();
    }
    // A billable log of 25 hundredths with a reading; its id.
    int32_t addLog(int32_t entry, int date, int32_t reading)
    {
        m->logFile.rec() = LogFileRecord{0, entry, 3};
        m->logFile.rec().logDate = date;
        m->logFile.rec().logTime = reading;
        m->logFile.rec().billable = 1;
        m->logFile.rec().elapsedTime = 25;
        EXPECT_EQ(m->logFile.insert(), DbOk);
        return m->logFile.rec().sysId;
    }
    int fetchLog(int64_t id)
    {
        m->logFile.rec().sysId = int32_t(id);
        return m->logFile.tryFetch(LogSysIdKey);
    }

    ManualClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    ktest::TempDataDir dir;
    Program program{&clock};
    Context* ctx = nullptr;
    Managers* m = nullptr;
    std::mt19937 rng{17};
};

TEST_F(KeptLogTotals, AfterEveryKindOfWriteTheKeptTotalsAndTheBrowseTotalsAreWhatTheLogsGive)
{
    const int year = dateFromParts(1, 1, 2023);
    Storage& s = program.storage();
    // Entries of no category, a shown and a hidden one.
    for (int i = 0; i < 12; ++i)
        addEntry(i % 3);
    const auto entry = [&]() { return int32_t(pick(QStringLiteral("SELECT SysID FROM notes.Notes WHERE Pending = 0"))); };
    // Few dates and readings, so that bounds are shared and moved often.
    const auto setValues = [&](LogFileRecord& l) {
        l.logDate = year + int(rng() % 730);
        l.logTime = rng() % 3 == 0 ? 0 : int32_t(1000 + rng() % 40 * 100);
        l.billable = uint8_t(rng() % 2);
        l.elapsedTime = int64_t(rng() % 10000);
        l.expense = int64_t(rng() % 100000) - 20000;
    };
    const auto log = [&]() { return pick(QStringLiteral("SELECT SYSID FROM logfile.LogFile")); };
    // One store through the whole run, as an open browse keeps its own.
    LogStore store(s, program.tables());
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        const uint32_t what = rng() % 100;
        if (what < 40) {   // a new log, primed as the log form does or added at once
            const bool primed = what < 30;
            if (primed)
                ASSERT_EQ(m->primeLogFor(entry()), DbOk);
            else
                m->logFile.rec() = LogFileRecord{0, entry(), 3};
            setValues(m->logFile.rec());
            ASSERT_EQ(m->logFile.insert(), DbOk);
        } else if (what < 65) {   // a log changed: moved, re-dated, its values or only its text
            if (fetchLog(log()) != DbOk)
                continue;
            LogFileRecord& l = m->logFile.rec();
            switch (rng() % 6) {
            case 0: l.mynSysId = rng() % 4 == 0 ? 9999 : entry(); break;   // 9999: no such entry
            case 1: l.categoryType = l.categoryType == 3 ? 4 : 3; break;
            case 2: l.logDate = year + int(rng() % 730); break;
            case 3: l.billable = uint8_t(1 - l.billable); break;
            case 4: l.logTime = l.logTime == 0 ? int32_t(1000 + rng() % 40 * 100) : 0; break;
            default: l.description = QStringLiteral("changed %1").arg(step); break;
            }
            ASSERT_EQ(m->logFile.update(), DbOk);
        } else if (what < 80) {   // a log deleted
            if (fetchLog(log()) == DbOk) {
                ASSERT_EQ(m->logFile.remove(), DbOk);
            }
        } else if (what < 84) {   // a new log abandoned
            ASSERT_EQ(m->primeLogFor(entry()), DbOk);
            ASSERT_EQ(m->logFile.cancelAutoInc(), DbOk);
        } else if (what < 88) {   // a log left pending, as a crash leaves a new one, and back
            ASSERT_TRUE(s.db().exec(QStringLiteral("UPDATE logfile.LogFile SET Pending = 1 - Pending WHERE SYSID = %1").arg(log())));
        } else if (what < 89) {   // an entry deleted with its logs
            m->notes.rec().sysId = entry();
            ASSERT_EQ(m->relations.deleteEntry(), DbOk);
            addEntry(int32_t(rng() % 3));
        } else if (what < 90) {   // an entry gone while its logs stay
            Cursor<NotesRecord> notes(s, NotesRecord::def(), QStringLiteral("gone"));
            notes.rec().sysId = entry();
            ASSERT_EQ(notes.fetch(SysIdKey), DbOk);
            ASSERT_EQ(notes.remove(), DbOk);
            addEntry(int32_t(rng() % 3));
        } else if (what < 91) {   // the blank log of no entry
            m->logFile.rec() = LogFileRecord{};
            ASSERT_EQ(m->logFile.insert(), DbOk);
        } else if (what < 96) {   // an entry moved to another category (none, shown, hidden, one that does not exist)
            m->notes.rec().sysId = entry();
            ASSERT_EQ(m->notes.tryFetch(SysIdKey), DbOk);
            m->notes.rec().category = int32_t(rng() % 4);
            ASSERT_EQ(m->notes.update(), DbOk);
        } else if (what < 97) {   // the entry of logs that had none comes, or goes again
            const bool there = single(s, QStringLiteral("SELECT count(*) FROM notes.Notes WHERE SysID = 9999")) == QLatin1String("1");
            ASSERT_TRUE(s.db().exec(there ? QStringLiteral("DELETE FROM notes.Notes WHERE SysID = 9999")
                                          : QStringLiteral("INSERT INTO notes.Notes(SysID, NDate, Category, NName) VALUES(9999, 3, %1, 'late')")
                                                .arg(1 + rng() % 2)));
        } else if (what < 98) {   // several writes in one transaction that is rolled back
            SqlTransaction tx(s.db());
            ASSERT_TRUE(s.db().exec(QStringLiteral("UPDATE notes.Notes SET Category = 3 - Category WHERE Category IN (1, 2)")));
            ASSERT_TRUE(s.db().exec(QStringLiteral("DELETE FROM logfile.LogFile WHERE LogDate %3 = 0")));
        } else {   // a category hidden or shown: the kept totals stay, the browse's totals follow
            const int32_t id = int32_t(1 + rng() % 2);
            CategoryRecord c = *program.tables().categories.find([id](const CategoryRecord& r) { return r.sysId == id; });
            c.hidden = uint8_t(1 - c.hidden);
            program.tables().categories.put([id](const CategoryRecord& r) { return r.sysId == id; }, c);
        }
        if (step % 100 == 99) {
            ASSERT_EQ(keptTotals(s), totalsFromLogs(s));
            ASSERT_EQ(rowsOf(s, QLatin1String(keptNames) + QStringLiteral(" ORDER BY 1")),
                      rowsOf(s, QLatin1String(namesFromLogs) + QStringLiteral(" ORDER BY 1")));
            for (const LogBrowseFilter& f : {LogBrowseFilter{3, 0, 0, 0}, LogBrowseFilter{3, year + 100, year + 500, 0}}) {
                EXPECT_EQ(totalsText(*store.browseTotals(f, false)), totalsText(totalsWalked(s, program.tables(), f, false)));
                EXPECT_EQ(store.browseCount(f), totalsWalked(s, program.tables(), f, false).count);
            }
        }
    }
    s.removePendingRecords();
    EXPECT_EQ(keptTotals(s), totalsFromLogs(s));
    ASSERT_GT(single(s, QStringLiteral("SELECT count(*) FROM logfile.LogFile")).toInt(), 100);

    // The browse's totals over ranges of every length and edge.
    const int may = dateFromParts(5, 1, 2024);
    const LogBrowseFilter pages[] = {
        {3, 0, 0, 0},                                       // every date
        {3, dateFromParts(1, 1, 1900), year + 800, 0},      // "Any" as the browse opens it
        {3, year, year + 364, 0},                           // a year
        {3, may, may + 30, 0},                              // a month
        {3, year + 200, year + 200, 0},                     // a day
        {3, year + 900, year + 930, 0},                     // a month with no logs
        {3, 0, 0, 1},                                       // a category
        {3, year, year + 364, 2},                           // the hidden category when asked for
        {4, 0, 0, 0},                                       // the other drawer
        {4, may, may + 30, 0},
        {0, 0, 0, 0},                                       // the blank logs
    };
    for (const LogBrowseFilter& f : pages) {
        SCOPED_TRACE(QStringLiteral("drawer %1, %2..%3, category %4").arg(f.drawer).arg(f.begin).arg(f.end).arg(f.category).toStdString());
        const auto t = store.browseTotals(f, false);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(totalsText(*t), totalsText(totalsWalked(s, program.tables(), f, false)));
    }
    // Without the kept totals the browse sums the logs, to the same totals.
    makeEarlierVersion(s, 4);
    for (const LogBrowseFilter& f : {pages[0], pages[3], pages[7]})
        EXPECT_EQ(totalsText(*store.browseTotals(f, false)), totalsText(totalsWalked(s, program.tables(), f, false)));
}

// Deleting an entry takes each of its logs out of the kept totals by its own
// rows: a row its logs leave finds its new lowest and highest readings by
// walking the day's kept readings from the ones it had, past those between
// the old and the new ones only, never the whole day. An entry whose 20 logs
// hold the top readings of a day of 100 logs of other categories, above
// another entry's reading of its category (which keeps the row and becomes
// its lowest and highest), costs about what one on a day of 1,000 such logs
// does (reading the day's logs cost ten times as much), and the totals stay
// what the logs give. The work counted is the delete's own connection's.
TEST_F(KeptLogTotals, DeletingAnEntryCostsEachLogTheSameHoweverManyLogsItsDayHolds)
{
    const int day = dateFromParts(3, 1, 2024);
    Storage& s = program.storage();
    const int32_t others[] = {addEntry(0), addEntry(2)};
    const int32_t sameCategory = addEntry(1);
    const auto addLog = [&](int32_t entry, int date, int32_t reading) {
        m->logFile.rec() = LogFileRecord{0, entry, 3};
        m->logFile.rec().logDate = date;
        m->logFile.rec().logTime = reading;
        m->logFile.rec().billable = 1;
        m->logFile.rec().elapsedTime = 10;
        ASSERT_EQ(m->logFile.insert(), DbOk);
    };
    ktest::SqlWork work(s.db(), 100);
    int64_t cost[2] = {};
    for (const int size : {100, 1000}) {
        const int date = day + size;
        for (int i = 0; i < size; ++i)
            addLog(others[i % 2], date, 1000 + i);
        addLog(sameCategory, date, 890000);
        const int32_t victim = addEntry(1);
        for (int i = 0; i < 20; ++i)
            addLog(victim, date, 900000 - i);
        m->notes.rec().sysId = victim;
        ASSERT_EQ(m->notes.tryFetch(SysIdKey), DbOk);
        work.take();
        ASSERT_EQ(m->relations.deleteEntry(false), DbOk);
        cost[size == 1000] = work.take();
        ASSERT_EQ(keptTotals(s), totalsFromLogs(s));
        EXPECT_EQ(single(s, QStringLiteral("SELECT LOWREADING || ' ' || HIGHREADING FROM logfile.LogPeriodTotals "
                                           "WHERE SPAN = 0 AND PERIOD = %1 AND CATEGORY = 1").arg(date)),
                  QStringLiteral("890000 890000"));
    }
    EXPECT_LT(double(cost[1]), 1.5 * double(cost[0])) << cost[0] << " then " << cost[1];
}

// Deleting an entry sets the log file's own delete triggers aside while its
// logs leave the totals and the name order together. Inside a caller's
// transaction, on the storage's own connection, the triggers are back once
// the delete is done, whether the transaction then commits or is rolled
// back: a log deleted or added alone afterwards still moves the totals.
TEST_F(KeptLogTotals, AnEntryDeletedInsideATransactionLeavesTheLogTriggersInPlace)
{
    const int day = dateFromParts(3, 1, 2024);
    Storage& s = program.storage();
    const int32_t victim = addEntry(1), other = addEntry(1);
    for (int i = 0; i < 4; ++i)
        addLog(victim, day + i % 2, 2000 + i);   // the day's highest readings
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        const int32_t kept = addLog(other, day, 1500);
        {
            SqlTransaction tx(s.db());
            m->notes.rec().sysId = victim;
            ASSERT_EQ(m->notes.tryFetch(SysIdKey), DbOk);
            ASSERT_EQ(m->relations.deleteEntry(false), DbOk);
            if (commit) {
                ASSERT_TRUE(tx.commit());
            }
        }
        ASSERT_EQ(single(s, QStringLiteral("SELECT count(*) FROM logfile.LogFile WHERE MYNSYSID = %1").arg(victim)), QLatin1String(commit ? "0" : "4"));
        ASSERT_EQ(fetchLog(kept), DbOk);
        ASSERT_EQ(m->logFile.remove(), DbOk);
        addLog(other, day + 1, 1700);
        EXPECT_EQ(keptTotals(s), totalsFromLogs(s));
        EXPECT_EQ(rowsOf(s, QLatin1String(keptNames) + QStringLiteral(" ORDER BY 1")),
                  rowsOf(s, QLatin1String(namesFromLogs) + QStringLiteral(" ORDER BY 1")));
    }
}

// An entry's name and category reach its logs' name keys and kept totals
// right after the statement that changed it, inside the transaction it runs
// in: entries with logs renamed, moved between categories by one statement,
// deleted, and an entry added under a number logs still point to, among log
// writes of the same transaction. A statement that fails leaves nothing of
// its entries' changes in the logs, inside a transaction or outside one.
TEST_F(KeptLogTotals, EntryChangesReachTheirLogsInTheSameTransaction)
{
    const int day = dateFromParts(3, 1, 2024);
    Storage& s = program.storage();
    const auto exact = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(keptTotals(s), totalsFromLogs(s));
        EXPECT_EQ(rowsOf(s, QLatin1String(keptNames) + QStringLiteral(" ORDER BY 1")),
                  rowsOf(s, QLatin1String(namesFromLogs) + QStringLiteral(" ORDER BY 1")));
    };
    const int32_t renamed = addEntry(1), moved = addEntry(2), gone = addEntry(1), plain = addEntry(0);
    for (int i = 0; i < 3; ++i)
        for (const int32_t entry : {renamed, moved, gone})
            addLog(entry, day + i, 1000 + 100 * entry + i);
    addLog(9000, day, 1500);   // a gone entry's log, whose number comes back
    exact("before");
    {
        SqlTransaction tx(s.db());
        m->notes.rec().sysId = renamed;
        ASSERT_EQ(m->notes.tryFetch(SysIdKey), DbOk);
        m->notes.rec().nName = QStringLiteral("Renamed");
        ASSERT_EQ(m->notes.update(), DbOk);
        exact("renamed, inside the transaction");
        addLog(renamed, day + 5, 700);
        ASSERT_TRUE(s.db().exec(QStringLiteral("UPDATE notes.Notes SET Category = 3 - Category WHERE Category IN (1, 2); "
                                               "DELETE FROM notes.Notes WHERE SysID = %1").arg(gone)));
        exact("moved and deleted by one call of two statements");
        ASSERT_TRUE(s.db().exec(QStringLiteral("INSERT INTO notes.Notes(SysID, NDate, Category, NName) VALUES(9000, 3, 1, 'Back')")));
        addLog(plain, day, 1200);
        ASSERT_TRUE(tx.commit());
    }
    exact("committed");

    // A statement that fails half-way: its first entry's change is undone,
    // and nothing of it reaches the logs.
    ASSERT_TRUE(s.db().exec(QStringLiteral("CREATE TEMP TRIGGER refuse AFTER UPDATE ON notes.Notes WHEN new.SysID = %1 "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(gone + 1)));
    const QString both = QStringLiteral("UPDATE notes.Notes SET Category = Category + 1, NName = NName || '+' WHERE SysID IN (%1, %2)")
                             .arg(renamed).arg(gone + 1);
    ASSERT_LT(renamed, gone + 1);
    for (const bool inTransaction : {true, false}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        const std::string names = rowsOf(s, QLatin1String(keptNames) + QStringLiteral(" ORDER BY 1")).toStdString();
        std::optional<SqlTransaction> tx;
        if (inTransaction)
            tx.emplace(s.db());
        EXPECT_FALSE(s.db().exec(both));
        EXPECT_EQ(rowsOf(s, QLatin1String(keptNames) + QStringLiteral(" ORDER BY 1")).toStdString(), names);
        if (tx) {
            ASSERT_TRUE(tx->commit());
        }
        exact("after the refused statement");
    }
}

// Every statement the kept totals' and name order's triggers run (and their
// conditions), with the changed row's values as parameters, reads the kept
// tables, the logs and the entries through an index: none walks a table or
// sorts, so a log's write costs the same however large the log file is.
TEST_F(KeptLogTotals, EveryStatementOfTheLogTriggersSeeksByAnIndex)
{
    Storage& s = program.storage();
    SqlStatement* triggers = s.db().prepare(QStringLiteral("SELECT name, sql FROM sqlite_temp_master WHERE type = 'trigger' ORDER BY name"));
    ASSERT_TRUE(triggers);
    std::vector<std::pair<QString, QString>> all;
    while (triggers->step() == 1)
        all.emplace_back(triggers->columnText(0), triggers->columnText(1));
    triggers->reset();
    ASSERT_GE(all.size(), size_t(12));
    // What the entries' triggers hand over is written by statements of their own.
    for (const QString& sql : followEntryStatements())
        all.emplace_back(QStringLiteral("an entry's logs following it"), QStringLiteral(" BEGIN ") + sql + QStringLiteral(" END"));
    const QRegularExpression rowValue(QStringLiteral("\\b(old|new)\\.\\w+|\\?\\d"));
    int statements = 0;
    for (const auto& [name, sql] : all) {
        QStringList parts;
        // The condition, as a query of its own.
        const qsizetype when = sql.indexOf(QLatin1String(" WHEN ")), begin = sql.indexOf(QLatin1String(" BEGIN "));
        if (when > 0 && when < begin)
            parts << QStringLiteral("SELECT ") + sql.mid(when + 6, begin - when - 6);
        parts += sql.mid(begin + 7, sql.lastIndexOf(QLatin1String(" END")) - begin - 7).split(u';', Qt::SkipEmptyParts);
        for (QString part : parts) {
            part = part.trimmed().replace(rowValue, QStringLiteral("?"));
            if (part.isEmpty())
                continue;
            ++statements;
            const QString plan = rowsOf(s, QStringLiteral("EXPLAIN QUERY PLAN ") + part);
            for (const QString& step : plan.split(u';')) {
                const QString detail = step.section(u',', 3);
                // A sort of what an index found (an entry's logs grouped by
                // day) is bounded by what it found; one for an order is not.
                EXPECT_FALSE((detail.startsWith(QLatin1String("SCAN ")) && !detail.startsWith(QLatin1String("SCAN (subquery")) && detail != QLatin1String("SCAN CONSTANT ROW"))
                             || detail.contains(QLatin1String("TEMP B-TREE FOR ORDER BY")) || plan.startsWith(QLatin1String("<error>")))
                    << name.toStdString() << ": " << detail.toStdString() << "\n  in " << part.toStdString();
            }
        }
    }
    EXPECT_GT(statements, 40);
}

// Logs added one by one in one transaction (the log window, the import's log
// catch-up) each undo-journal up to 38 pages their triggers change again: a
// statement whose journal went to a temporary file sent every later one of
// the transaction there too, two writes a page, and the adds took three times
// as long.
TEST_F(KeptLogTotals, LogsAddedInOneTransactionKeepEachStatementsJournalInMemory)
{
    Storage& s = program.storage();
    std::vector<int32_t> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back(addEntry(i % 3));
    const int fileWritesBefore = statementJournalFileWrites();
    Cursor<LogFileRecord> logs(s, LogFileRecord::def(), QStringLiteral("LogFile"));
    SqlTransaction tx(s.db());
    for (int i = 0; i < 1500; ++i) {
        logs.rec() = LogFileRecord{0, entries[size_t(i) % entries.size()], 3};
        logs.rec().billable = uint8_t(i % 2);
        logs.rec().logDate = 80000 + i % 700;
        logs.rec().logTime = 1000 + i;
        logs.rec().elapsedTime = 150;
        logs.rec().description = QStringLiteral("Log %1").arg(i % 97);
        ASSERT_EQ(logs.add(), DbOk) << i;
    }
    ASSERT_TRUE(tx.commit()) << tx.errorText().toStdString();
    EXPECT_EQ(statementJournalFileWrites(), fileWritesBefore);
    EXPECT_EQ(keptTotals(s), totalsFromLogs(s));
}

TEST_F(KeptLogTotals, SumsTooLargeForTheirFieldsShowTheOverflowMarkAsTheLogsDo)
{
    // Billable amounts near the top of 64 bits: a group's kept sum passes
    // them and the totals then come from the logs, each overflowing.
    const int32_t a = addEntry(0), b = addEntry(1);
    const int64_t huge = int64_t(1) << 62;
    for (const int32_t e : {a, a, b}) {
        m->logFile.rec() = LogFileRecord{0, e, 3, 1, 80000, 500, huge, 150};
        ASSERT_EQ(m->logFile.insert(), DbOk);
    }
    Storage& s = program.storage();
    EXPECT_EQ(single(s, QStringLiteral("SELECT group_concat(DISTINCT typeof(AMOUNT)) FROM logfile.LogPeriodTotals WHERE CATEGORY = 0")),
              QStringLiteral("real"));
    LogStore store(s, program.tables());
    for (const LogBrowseFilter& f : {LogBrowseFilter{3, 0, 0, 0}, LogBrowseFilter{3, 0, 0, 1}}) {
        const auto t = store.browseTotals(f, false);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(totalsText(*t), totalsText(totalsWalked(s, program.tables(), f, false)));
        EXPECT_FALSE(t->amount.has_value());
        EXPECT_EQ(t->expense->toString(), f.category == 0 ? QStringLiteral("4.50") : QStringLiteral("1.50"));
    }
}

} // namespace
