// Speed of the appointments browse and the purge of old dates in a temporary
// data directory of real files: the first page of one month among 20,000
// dated entries (meant to stay under 10 ms), a purge of 50,000 old entries
// with weekly series among them, and purges of n old dates of one daily
// series and of n single dates (10,000 of each meant to stay under 2 s in a
// Release build), batch by batch as the progress window runs them.
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "dates/appointments/appointmentslist.h"
#include "dates/appointments/purge.h"
#include "dates/repeatdates.h"
#include "platform/daynumber.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace kn;

namespace {

struct Fixture {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;

    Fixture()
    {
        appPaths().dataPath = dir.path();
        program.openData(dir.path());
        ctx = program.contexts().start();
        loadSettings(*ctx);
        for (int i = 1; i <= 5; ++i)
            program.tables().categories.add({800 + i, 8, QStringLiteral("Category %1").arg(i), 0x0000FF * i, 0xFFFFFF, 0});
    }
    // n plain entries spread over the days from `first` on, in one write;
    // every `seriesEvery`-th of them (0: none) a weekly series base of a year.
    void addDates(int n, int first, int days, int seriesEvery = 0)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        std::vector<NotesRecord> bases;
        {
            SqlTransaction tx(program.storage().db());
            for (int i = 0; i < n; ++i) {
                c.clear();
                c.rec().nDate = first + i % days;
                c.rec().time = 1 + (i * 7919) % 8640000;
                c.rec().nName = QStringLiteral("Appointment %1").arg(i);
                c.rec().category = 801 + i % 5;
                c.add();
                if (seriesEvery && i % seriesEvery == 0) {
                    c.rec().parentSysId = c.rec().sysId;
                    c.rec().repeatThisDate = 1;
                    c.rec().specialGroup = RepeatEveryDay;
                    c.rec().dayGroup = uint8_t(1 << weekday(c.rec().nDate));
                    c.rec().weekGroup = kAllOccurrences;
                    c.rec().monthGroup = kAllMonths;
                    c.rec().noWeekends = QStringLiteral("1");
                    c.rec().repeatUntil = c.rec().nDate + 364;
                    c.put();
                    bases.push_back(c.rec());
                }
            }
            tx.commit();
        }
        for (const NotesRecord& b : bases)
            repeatRun(*ctx, b, false, true);
    }
    // n dates from `first` on, one a day: a base entry and n - 1 generated
    // entries pointing at it (series), or n plain entries.
    void addDaily(int n, int first, bool series)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        SqlTransaction tx(program.storage().db());
        int32_t base = 0;
        for (int i = 0; i < n; ++i) {
            c.clear();
            c.rec().nDate = first + i;
            c.rec().time = 1 + 9 * 360000;
            c.rec().nName = QStringLiteral("Stand-up");
            c.rec().category = 801;
            if (series) {
                c.rec().parentSysId = base;
                c.rec().repeatThisDate = 1;
                c.rec().specialGroup = RepeatEveryDay;
                c.rec().dayGroup = kAllWeekdays;
                c.rec().weekGroup = kAllOccurrences;
                c.rec().monthGroup = kAllMonths;
                c.rec().noWeekends = QStringLiteral("1");
                c.rec().repeatUntil = first + n - 1;
            }
            c.add();
            if (series && base == 0) {
                base = c.rec().sysId;
                c.rec().parentSysId = base;
                c.put();
            }
        }
        tx.commit();
    }
};

void BM_BrowseFirstPageOfOneMonth(benchmark::State& state)
{
    Fixture f;
    f.addDates(20000, dayNumberFromDate(QDate(2024, 1, 1)), 366);
    const AppointmentsRange march{dayNumberFromDate(QDate(2024, 3, 1)), dayNumberFromDate(QDate(2024, 3, 31)), false};
    size_t rows = 0;
    for (auto _ : state) {
        AppointmentsQuery q(*f.ctx, march);
        rows = q.page(0, 200).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BrowseFirstPageOfOneMonth)->Unit(benchmark::kMillisecond);

// A purge of 120 days in a fresh data folder that fill() prepares (not timed),
// in the progress window's time-boxed batches. Counters: the batches and the
// median and longest one with its commit (what the window waits for between
// two ticks).
void timePurge(benchmark::State& state, const std::function<void(Fixture&)>& fill)
{
    int deleted = 0;
    std::vector<double> batches;
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fixture>();
        fill(*f);
        state.ResumeTiming();
        OldDatesPurge purge(*f->ctx, 120);
        QElapsedTimer batch;
        batch.start();
        batches.clear();
        purgeOldDates(purge, [&](int, int) {
            batches.push_back(double(batch.nsecsElapsed()) / 1e6);
            batch.start();
            return true;
        });
        deleted = purge.done();
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
    state.counters["deleted"] = deleted;
    std::sort(batches.begin(), batches.end());
    state.counters["batches"] = double(batches.size());
    state.counters["medianBatchMs"] = batches.empty() ? 0 : batches[batches.size() / 2];
    state.counters["longestBatchMs"] = batches.empty() ? 0 : batches.back();
}

void BM_PurgeFiftyThousandOldEntries(benchmark::State& state)
{
    // 50,000 entries in 2022 and 2023, a weekly series every 2,500th.
    timePurge(state, [](Fixture& f) { f.addDates(50000, dayNumberFromDate(QDate(2022, 1, 1)), 600, 2500); });
}
BENCHMARK(BM_PurgeFiftyThousandOldEntries)->Unit(benchmark::kMillisecond)->Iterations(2);

// The dates lie in the 1990s and 2000s, all older than 120 days.
void purgeDaily(benchmark::State& state, bool series)
{
    const int n = int(state.range(0));
    timePurge(state, [n, series](Fixture& f) { f.addDaily(n, dayNumberFromDate(QDate(1990, 1, 1)), series); });
}

void BM_PurgeOldDatesOfOneSeries(benchmark::State& state) { purgeDaily(state, true); }
BENCHMARK(BM_PurgeOldDatesOfOneSeries)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PurgeSingleOldDates(benchmark::State& state) { purgeDaily(state, false); }
BENCHMARK(BM_PurgeSingleOldDates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
