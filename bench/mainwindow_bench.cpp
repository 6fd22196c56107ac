// Speed of the main window's entry list with 100,000 entries in one note
// drawer, 20,000 contacts and 20,000 dated entries: opening a drawer and
// showing its first page, switching drawers (by the logic and by the Alt+digit,
// F8 and F9 keys), locating by letter (warm, and the first locate after a
// switch), and jumping to the end.
#include "benchwindow.h"
#include "core/dictionary/cursor.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "drawers/mainlogic.h"
#include "drawers/ui/mainwindow.h"
#include "platform/daynumber.h"
#include "platform/sqlite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kn;

namespace {

constexpr int kEntries = 100000;
constexpr int kContacts = 20000;
constexpr int kDated = 20000;
constexpr int kVisibleRows = 30;   // what the list shows at once

struct Fixture {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    std::unique_ptr<MainWindowLogic> logic;

    Fixture()
    {
        // Message boxes (the screen font's) are logged and answered.
        qputenv("KESTRELON_MESSAGE_LOG", dir.filePath(QStringLiteral("messages.log")).toLocal8Bit());
        appPaths().dataPath = dir.path();
        program.openData(dir.path());
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        SqlTransaction tx(program.storage().db());
        for (int i = 0; i < kEntries; ++i) {
            c.clear();
            c.rec().nDate = 3;
            c.rec().nName = QStringLiteral("%1 entry %2").arg(QChar(u'A' + (i * 7) % 26)).arg(i, 6, 10, QLatin1Char('0'));
            c.rec().nNote = QByteArray("Some text of the entry");
            c.add();
        }
        for (int i = 0; i < kContacts; ++i) {
            c.clear();
            c.rec().nDate = 2;
            c.rec().nName = QStringLiteral("%1 contact %2").arg(QChar(u'A' + (i * 11) % 26)).arg(i, 6, 10, QLatin1Char('0'));
            c.rec().city = QStringLiteral("Springfield");
            c.add();
        }
        // Three years of dated entries around the working date, about 18 a day.
        const int first = dayNumberFromDate(QDate(2023, 1, 1));
        const int days = dayNumberFromDate(QDate(2026, 1, 1)) - first;
        for (int i = 0; i < kDated; ++i) {
            c.clear();
            c.rec().nDate = first + i % days;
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
    void showFirstPage() { showRows(0); }
    // What the list reads to show the rows around `row` (it centres the row).
    void showRows(int row)
    {
        EntryListModel& m = logic->model();
        const int first = std::max(0, row - kVisibleRows / 2);
        const int end = std::min(m.rowCount(), first + kVisibleRows);
        for (int r = first; r < end; ++r)
            for (int col = 0; col < m.columnCount(); ++col)
                benchmark::DoNotOptimize(m.cellText(r, col));
    }
    void switchTo(int drawer)
    {
        logic->selectDrawer(drawer);
        logic->listFormats();
        showFirstPage();
    }
    // A change to the Notes table, so no count kept from before stands.
    void touchTable()
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = 1;
        if (c.fetch(SysIdKey) == DbOk)
            c.put();
    }
};

// Made at first use and ended before the application object, which the
// window needs to its end.
std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The main window on a context of its own, shown and active, so that its
// shortcuts take keys.
struct WindowFixture {
    Context* ctx = nullptr;
    std::unique_ptr<MainWindow> window;

    WindowFixture() { window = bench::showMainWindow(fixture().program, ctx); }
    // Presses a key as the desktop would and waits until the drawer is
    // switched and the list painted; false when it did not switch within 2 s.
    bool press(int key, Qt::KeyboardModifiers mods, int drawer)
    {
        if (key)
            bench::pressKey(window.get(), key, mods);
        QElapsedTimer t;
        t.start();
        while (ctx->currentDrawer != drawer && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();   // the list's repaint
        return ctx->currentDrawer == drawer;
    }
};

std::unique_ptr<WindowFixture> g_window;

WindowFixture& windowFixture()
{
    if (!g_window)
        g_window = std::make_unique<WindowFixture>();
    return *g_window;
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
        f.switchTo(8);   // a month of appointments
        f.switchTo(3);
    }
}
BENCHMARK(BM_SwitchDrawers)->Unit(benchmark::kMillisecond);

// A drawer button's key: Alt+2 (100,000 notes), F9 (20,000 contacts) or F8
// (a month of the dated entries), from the empty drawer of Alt+1; 3 clicks the
// Alt+2 button as the mouse does, for comparison. With the second argument 1,
// the table changed before the key (nothing kept from an earlier visit of the
// drawer helps).
void BM_ShortcutSwitch(benchmark::State& state)
{
    struct Key {
        int key;
        Qt::KeyboardModifiers mods;
        int drawer;
        const char* label;
    };
    const Key keys[] = {{Qt::Key_2, Qt::AltModifier, 3, "Alt+2, 100k notes"},
                        {Qt::Key_F9, Qt::NoModifier, 2, "F9, 20k contacts"},
                        {Qt::Key_F8, Qt::NoModifier, 8, "F8, 20k dated"},
                        {0, Qt::NoModifier, 3, "mouse on button 2, 100k notes"}};
    const Key& k = keys[state.range(0)];
    const bool changed = state.range(1) != 0;
    WindowFixture& w = windowFixture();
    for (auto _ : state) {
        state.PauseTiming();
        w.window->selectDrawer(7);
        QCoreApplication::processEvents();
        if (changed)
            fixture().touchTable();
        state.ResumeTiming();
        if (!k.key)
            static_cast<QAbstractButton*>(w.window->control(QStringLiteral("ORANGE")))->click();
        if (!w.press(k.key, k.mods, k.drawer)) {
            state.SkipWithError("the key did not switch the drawer");
            break;
        }
    }
    state.SetLabel(k.label);
}
BENCHMARK(BM_ShortcutSwitch)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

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

// The first letter locate after switching to the drawer of 100,000 entries,
// with the rows it shows: no page of the list is read yet. The argument is
// the letter tab (0 "A", 12 "M", 25 "Z"); with the second argument 1 the
// table changed before the switch.
void BM_FirstLocateAfterSwitch(benchmark::State& state)
{
    Fixture& f = fixture();
    const int tab = int(state.range(0));
    const bool changed = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.switchTo(8);
        if (changed)
            f.touchTable();
        f.switchTo(3);
        state.ResumeTiming();
        const int row = f.logic->letterLocate(tab);
        f.logic->newSelection(row);
        f.showRows(row);
        benchmark::DoNotOptimize(f.logic->selected().nName);
    }
    state.counters["pagesRead"] = f.logic->model().pagesRead();
}
// The untimed switches take far longer than the locate: a fixed number of rounds.
BENCHMARK(BM_FirstLocateAfterSwitch)->ArgsProduct({{0, 12, 25}, {0, 1}})->Iterations(200)->Unit(benchmark::kMicrosecond);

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
    bench::useOffscreenDesktop();
    QApplication app(argc, argv);
    bench::runBenchmarks(argc, argv);
    g_window.reset();
    g_fixture.reset();
    return 0;
}
