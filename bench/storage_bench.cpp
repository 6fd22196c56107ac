// Speed of the stored tables with 100,000 entries in a temporary data directory.
#include "core/dictionary/cursor.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
    static void fill(Storage& s)
    {
        Cursor<NotesRecord> c(s, NotesRecord::def(), QStringLiteral("Notes"));
        SqlTransaction tx(s.db());
        for (int i = 0; i < kEntries; ++i) {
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

} // namespace

BENCHMARK_MAIN();
