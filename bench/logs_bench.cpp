// Speed of the log browse over 500,000 logs of 100,000 entries of one drawer
// (entries in a few categories, one of them hidden): its first page and its
// totals. The entries are many, as in a real drawer: work that grows with the
// entries' keys shows here.
#include "core/dictionary/cursor.h"
#include "core/dictionary/memorytables.h"
#include "core/dictionary/storage.h"
#include "notes/logs/logstore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kn;

namespace {

constexpr int kLogs = 500000;
constexpr int kEntries = 100000;
constexpr int kFirstDay = 80000;

struct Fixture {
    QTemporaryDir dir;
    Storage storage;
    MemoryTables tables;
    Fixture()
    {
        storage.open(dir.path());
        for (int c = 1; c <= 5; ++c)
            tables.categories.add(CategoryRecord{c, 3, QStringLiteral("Category %1").arg(c), 0, 0, uint8_t(c == 5)});
        Cursor<NotesRecord> notes(storage, NotesRecord::def(), QStringLiteral("Notes"));
        Cursor<LogFileRecord> logs(storage, LogFileRecord::def(), QStringLiteral("LogFile"));
        SqlTransaction tx(storage.db());
        for (int i = 0; i < kEntries; ++i) {
            notes.clear();
            notes.rec().nDate = 3;
            notes.rec().category = i % 6;   // 0 = none, 5 = hidden
            notes.rec().nName = QStringLiteral("Entry %1").arg(i);
            notes.add();
        }
        for (int i = 0; i < kLogs; ++i) {
            logs.clear();
            logs.rec().mynSysId = 1 + i % kEntries;
            logs.rec().categoryType = 3;
            logs.rec().logDate = kFirstDay + i % 3000;
            logs.rec().logTime = 1000 + i;
            logs.rec().billable = uint8_t(i % 2);
            logs.rec().elapsedTime = 150;
            logs.rec().expense = 1050;
            logs.rec().description = QStringLiteral("Log %1").arg(i % 97);
            logs.add();
        }
        tx.commit();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The browse as it opens on the "Any" page: every date up to the last.
LogBrowseFilter anyPage()
{
    return {3, 1, kFirstDay + 3000, 0};
}

void BM_LogBrowseFirstPage(benchmark::State& state)
{
    Fixture& f = fixture();
    LogStore store(f.storage, f.tables);
    for (auto _ : state) {
        auto rows = store.browsePage(anyPage(), 0, 200);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_LogBrowseFirstPage)->Unit(benchmark::kMillisecond);

// A page of the browse sorted by a column the user clicked: the first page
// (which orders the whole list) and a page deep in it, by description and by
// the entry's name; and a page as deep in the browse's own order (field 0).
// Each iteration of the first-page case starts the order over, as a header
// click does.
void sortedPage(benchmark::State& state, int field, bool firstPage)
{
    Fixture& f = fixture();
    LogStore store(f.storage, f.tables);
    LogBrowseFilter filter = anyPage();
    filter.sortField = field;
    const int offset = firstPage ? 0 : 300000;
    if (!firstPage)
        benchmark::DoNotOptimize(store.browsePage(filter, offset, 200));   // the order is made once, outside the timing
    for (auto _ : state) {
        if (firstPage)
            store.forgetBrowseOrder();
        auto rows = store.browsePage(filter, offset, 200);
        benchmark::DoNotOptimize(rows);
    }
}
void BM_LogBrowseSortedFirstPage(benchmark::State& state) { sortedPage(state, int(state.range(0)), true); }
void BM_LogBrowseSortedDeepPage(benchmark::State& state) { sortedPage(state, int(state.range(0)), false); }
BENCHMARK(BM_LogBrowseSortedFirstPage)->Arg(FieldDescription)->Arg(FieldName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogBrowseSortedDeepPage)->Arg(FieldDescription)->Arg(FieldName)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LogBrowseTotals(benchmark::State& state)
{
    Fixture& f = fixture();
    LogStore store(f.storage, f.tables);
    for (auto _ : state) {
        auto totals = store.browseTotals(anyPage(), false);
        benchmark::DoNotOptimize(totals);
    }
}
BENCHMARK(BM_LogBrowseTotals)->Unit(benchmark::kMillisecond);

// The totals of one year's page: most entries have logs inside and outside it.
void BM_LogBrowseTotalsYear(benchmark::State& state)
{
    Fixture& f = fixture();
    LogStore store(f.storage, f.tables);
    for (auto _ : state) {
        auto totals = store.browseTotals({3, kFirstDay + 1000, kFirstDay + 1364, 0}, false);
        benchmark::DoNotOptimize(totals);
    }
}
BENCHMARK(BM_LogBrowseTotalsYear)->Unit(benchmark::kMillisecond);

// Adds 1,000 logs to the drawer, after its last date, perTransaction logs to a
// transaction (the log form writes one).
void addThousand(Fixture& f, int perTransaction)
{
    Cursor<LogFileRecord> logs(f.storage, LogFileRecord::def(), QStringLiteral("LogFile"));
    for (int i = 0; i < 1000; i += perTransaction) {
        SqlTransaction tx(f.storage.db());
        for (int j = i; j < i + perTransaction; ++j) {
            logs.clear();
            logs.rec().mynSysId = 1 + j % kEntries;
            logs.rec().categoryType = 3;
            logs.rec().logDate = kFirstDay + 3000 + j % 30;
            logs.rec().logTime = 600000 + j;
            logs.rec().billable = 1;
            logs.rec().elapsedTime = 150;
            logs.rec().description = QStringLiteral("Added");
            logs.add();
        }
        tx.commit();
    }
}

// Deletes those logs one by one, in one transaction: each held its entry's
// last date and highest reading.
void deleteThousand(Fixture& f)
{
    SqlTransaction tx(f.storage.db());
    SqlStatement* ids = f.storage.db().prepare(QStringLiteral("SELECT SYSID FROM logfile.LogFile WHERE CATEGORYTYPE = 3 AND LogDate >= ?"));
    ids->bind({int64_t(kFirstDay + 3000)});
    std::vector<int64_t> added;
    while (ids->step() == 1)
        added.push_back(ids->columnInt(0));
    ids->reset();
    SqlStatement* del = f.storage.db().prepare(QStringLiteral("DELETE FROM logfile.LogFile WHERE SYSID = ?"));
    for (const int64_t id : added) {
        del->bind({id});
        del->step();
        del->reset();
    }
    tx.commit();
}

// Adding 1,000 logs: each in a transaction of its own (argument 1), or all in one (1000).
void BM_LogAddThousand(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        addThousand(f, int(state.range(0)));
        state.PauseTiming();
        deleteThousand(f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogAddThousand)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LogDeleteThousand(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        addThousand(f, 1000);
        state.ResumeTiming();
        deleteThousand(f);
    }
}
BENCHMARK(BM_LogDeleteThousand)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
