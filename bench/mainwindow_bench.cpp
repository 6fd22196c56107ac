// Speed of the main window's entry list with 100,000 entries in one note
// drawer (and a month of appointments): opening the drawer and showing its
// first page, switching drawers, locating by letter, and jumping to the end.
#include "core/dictionary/cursor.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "drawers/mainlogic.h"
#include "platform/daynumber.h"
#include "platform/sqlite.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kn;

namespace {

constexpr int kEntries = 100000;
constexpr int kVisibleRows = 30;   // what the list shows at once

struct Fixture {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    std::unique_ptr<MainWindowLogic> logic;

    Fixture()
    {
        appPaths().dataPath = dir.path();
        program.openData(dir.path());
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        SqlTransaction tx(program.storage().db());
        const int march = dayNumberFromDate(QDate(2024, 3, 1));
        for (int i = 0; i < kEntries; ++i) {
            c.clear();
            c.rec().nDate = 3;
            c.rec().nName = QStringLiteral("%1 entry %2").arg(QChar(u'A' + (i * 7) % 26)).arg(i, 6, 10, QLatin1Char('0'));
            c.rec().nNote = QByteArray("Some text of the entry");
            c.add();
        }
        for (int i = 0; i < 300; ++i) {
            c.clear();
            c.rec().nDate = march + i % 31;
            c.rec().time = (i % 48) * 180000 + 1;
            c.rec().nName = QStringLiteral("Appointment %1").arg(i);
            c.add();
        }
        tx.commit();
        ctx = program.contexts().start();
        loadSettings(*ctx);
        logic = std::make_unique<MainWindowLogic>(*ctx);
        logic->init();
    }

    // What the list does to show its first page.
    void showFirstPage()
    {
        EntryListModel& m = logic->model();
        const int n = std::min(kVisibleRows, m.rowCount());
        for (int r = 0; r < n; ++r)
            for (int col = 0; col < m.columnCount(); ++col)
                benchmark::DoNotOptimize(m.cellText(r, col));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_OpenDrawerFirstPage(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.logic->selectDrawer(3);   // the drawer of 100,000 entries
        f.logic->listFormats();
        f.showFirstPage();
        f.logic->newSelection(0);
    }
    state.counters["rows"] = f.logic->model().rowCount();
    state.counters["pagesRead"] = f.logic->model().pagesRead();
}
BENCHMARK(BM_OpenDrawerFirstPage)->Unit(benchmark::kMillisecond);

void BM_SwitchDrawers(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.logic->selectDrawer(8);   // a month of appointments
        f.logic->listFormats();
        f.showFirstPage();
        f.logic->selectDrawer(3);
        f.logic->listFormats();
        f.showFirstPage();
    }
}
BENCHMARK(BM_SwitchDrawers)->Unit(benchmark::kMillisecond);

void BM_LocateByLetter(benchmark::State& state)
{
    Fixture& f = fixture();
    f.logic->selectDrawer(3);
    int tab = 0;
    for (auto _ : state) {
        const int row = f.logic->letterLocate(tab);
        f.logic->newSelection(row);
        benchmark::DoNotOptimize(f.logic->selected().nName);
        tab = (tab + 7) % 26;
    }
}
BENCHMARK(BM_LocateByLetter)->Unit(benchmark::kMicrosecond);

void BM_JumpToLastPage(benchmark::State& state)
{
    Fixture& f = fixture();
    f.logic->selectDrawer(3);
    for (auto _ : state) {
        f.logic->refill();   // an empty cache, as after a refill
        benchmark::DoNotOptimize(f.logic->model().entryAt(kEntries - 1).nName);
    }
}
BENCHMARK(BM_JumpToLastPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
