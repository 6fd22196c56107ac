// Speed of the stored tables with 100,000 entries in a temporary data directory.
#include "core/dictionary/cursor.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace kn;

namespace {

constexpr int kEntries = 100000;
constexpr int kFirstDay = 82000;   // appointments spread over about three years

struct Fixture {
    QTemporaryDir dir;
    Storage storage;
    Fixture()
    {
        storage.open(dir.path());
        fill(storage);
    }
    static void fill(Storage& s, int entries = kEntries)
    {
        Cursor<NotesRecord> c(s, NotesRecord::def(), QStringLiteral("Notes"));
        SqlTransaction tx(s.db());
        for (int i = 0; i < entries; ++i) {
            c.clear();
            // Half the entries in note drawer 3, half appointments in drawer 8.
            c.rec().nDate = (i % 2) ? 3 : kFirstDay + (i % 1000);
            c.rec().time = (i % 48) * 180000 + 1;
            c.rec().nName = QStringLiteral("Entry %1").arg((i * 7919) % kEntries, 6, 10, QLatin1Char('0'));
            c.rec().nNote = QByteArray("Some text of the entry");
            c.add();
        }
        tx.commit();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_BulkInsert100k(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        Storage s;
        s.open(dir.path());
        Fixture::fill(s);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_BulkInsert100k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FirstPageOfDrawerByName(benchmark::State& state)
{
    Storage& s = fixture().storage;
    Cursor<NotesRecord> c(s, NotesRecord::def(), QStringLiteral("Notes"));
    for (auto _ : state) {
        Cursor<NotesRecord>::View v;
        v.key = NameKey;
        v.equal = {int64_t(3)};
        c.setView(v);
        auto rows = c.nextPage(40);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FirstPageOfDrawerByName)->Unit(benchmark::kMicrosecond);

void BM_LocateByNamePrefix(benchmark::State& state)
{
    Storage& s = fixture().storage;
    Cursor<NotesRecord> c(s, NotesRecord::def(), QStringLiteral("Notes"));
    Cursor<NotesRecord>::View v;
    v.key = NameKey;
    v.equal = {int64_t(3)};
    c.setView(v);
    int n = 0;
    for (auto _ : state) {
        c.rec().nDate = 3;
        c.rec().nName = QStringLiteral("Entry 0%1").arg(n++ % 90 + 10);
        c.setFromBuffer();
        benchmark::DoNotOptimize(c.next());
    }
}
BENCHMARK(BM_LocateByNamePrefix)->Unit(benchmark::kMicrosecond);

void BM_MonthOfAppointments(benchmark::State& state)
{
    Storage& s = fixture().storage;
    Cursor<NotesRecord> c(s, NotesRecord::def(), QStringLiteral("Notes"));
    for (auto _ : state) {
        Cursor<NotesRecord>::View v;
        v.key = DateKey;
        v.low = int64_t(kFirstDay + 300);
        v.high = int64_t(kFirstDay + 330);
        c.setView(v);
        auto rows = c.nextPage(40);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_MonthOfAppointments)->Unit(benchmark::kMicrosecond);

// The insert form's pending entry and its removal when the form is left, as
// the window writes them (each its own commit), on 10,000 entries of which
// some have logs; syncs off, so the figure is the work of the statements and
// their triggers alone.
void BM_PendingEntryAndItsRemoval(benchmark::State& state)
{
    QTemporaryDir dir;
    Storage s;
    s.open(dir.path());
    Fixture::fill(s, 10000);
    Cursor<LogFileRecord> logs(s, LogFileRecord::def(), QStringLiteral("LogFile"));
    for (int i = 1; i <= 1000; ++i) {
        logs.clear();
        logs.rec().mynSysId = i;
        logs.rec().categoryType = 3;
        logs.rec().logDate = kFirstDay + i % 30;
        logs.add();
    }
    for (const char* schema : {"main", "notes", "logfile"})
        s.db().exec(QStringLiteral("PRAGMA %1.synchronous=OFF").arg(QLatin1String(schema)));
    Cursor<NotesRecord> notes(s, NotesRecord::def(), QStringLiteral("Notes"));
    for (auto _ : state) {
        notes.clear();
        notes.rec().nDate = 3;
        notes.add(true);
        SqlTransaction tx(s.db());
        notes.remove();
        tx.commit();
    }
}
BENCHMARK(BM_PendingEntryAndItsRemoval)->Unit(benchmark::kMicrosecond);

// The clean-up at every start of the records a crash left pending, on tables
// just opened as at start: arguments are the entries, the entries left pending
// (each with a log) and whether the index of pending records is there (0: the
// table scan it replaced, for comparison). With the index its time and the
// memory it takes stay the same at 10,000 and at 100,000 entries.
void BM_StartUpPendingCleanUp(benchmark::State& state)
{
    const int entries = int(state.range(0));
    const int pending = int(state.range(1));
    const bool indexed = state.range(2) != 0;
    QTemporaryDir dir;
    {
        Storage s;
        s.open(dir.path());
        Fixture::fill(s, entries);
        if (!indexed)
            s.db().exec(QStringLiteral("DROP INDEX notes.MYN_PENDING"));
    }
    double cacheKb = 0, heapKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Storage s;
            s.open(dir.path());
            Cursor<NotesRecord> notes(s, NotesRecord::def(), QStringLiteral("Notes"));
            Cursor<LogFileRecord> logs(s, LogFileRecord::def(), QStringLiteral("LogFile"));
            for (int i = 0; i < pending; ++i) {
                notes.clear();
                notes.rec().nDate = 3;
                notes.add(true);
                logs.clear();
                logs.rec().mynSysId = notes.rec().sysId;
                logs.add(true);
            }
        }
        Storage s;
        s.open(dir.path());
        int cacheBefore = 0, cacheAfter = 0, highest = 0;
        sqlite3_db_status(s.db().handle(), SQLITE_DBSTATUS_CACHE_USED, &cacheBefore, &highest, 0);
        const sqlite3_int64 heapBefore = sqlite3_memory_used();
        state.ResumeTiming();

        benchmark::DoNotOptimize(s.removePendingRecords());

        state.PauseTiming();
        sqlite3_db_status(s.db().handle(), SQLITE_DBSTATUS_CACHE_USED, &cacheAfter, &highest, 0);
        cacheKb = (cacheAfter - cacheBefore) / 1024.0;
        heapKb = double(sqlite3_memory_used() - heapBefore) / 1024.0;
        state.ResumeTiming();
    }
    state.counters["page_cache_growth_kB"] = cacheKb;
    state.counters["heap_growth_kB"] = heapKb;
}
BENCHMARK(BM_StartUpPendingCleanUp)
    ->ArgNames({"entries", "pending", "index"})
    ->Args({10000, 0, 1})
    ->Args({100000, 0, 1})
    ->Args({10000, 3, 1})
    ->Args({100000, 3, 1})
    ->Args({10000, 0, 0})
    ->Args({100000, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace

BENCHMARK_MAIN();
