// The program's answers as the data grows, each size in the same process so
// that one can be held against another: an empty world, and N entries in one
// note drawer with 0.6 N contacts, 0.2 N dated entries and 5 N logs of the
// note drawer, at N = 100,000 and 1,000,000 (the benchmark's argument).
//
// - RepeatVisitListPainted, FirstVisitListPainted, LetterAfterSwitchListPainted:
//   the main window offscreen, from the key or the letter's click to the end
//   of the list's own paint (not the last repaint of the window on a real
//   screen; docs/performance.md gives those). A first visit goes
//   to a drawer that window has not shown yet: a new window each round. A
//   few milliseconds each, so five repetitions of the rounds: scripts/bench.sh
//   takes their median, which one late wake-up of the machine does not move.
// - LogTotals: the log browse's totals, by the logic.
// - SessionPeakMemory: the peak resident memory of a session that opens the
//   note drawer and sorts its logs once, in a process of its own.
// - LabelsFromClickToFirstSheet: every contact flagged, from the click on
//   the print window's labels button to the preview's first sheet painted.
// - LabelsPreviewHold: the same to the preview holding every label, with
//   the longest the window's thread was held.
// - DeleteEntryWith5000Logs: a note with 5,000 logs deleted with its logs.
// - TagListSave: every contact flagged, saved into a tag list off the
//   window's thread (and loaded back, as counters).
// - TagListReplace: a list of 0.6 N ids saved again with clear first, every
//   contact flagged.
// - TagSetDelete: a saved list of every contact deleted.
// - NextFlagWalk: Next flag from the top of the contacts to the only flag,
//   on the last row.
// - TaggedDelete, TaggedMove, TaggedCategory: 0.6 N flagged contacts deleted,
//   notes moved to another note drawer, contacts given another category,
//   through their windows, on a copy of the world.
// - FlagAll: Flag all in the note drawer (N notes, a sixth of them in a
//   hidden category) or the contacts, its slices run by the window's event
//   loop, with the longest the window was held.
// - NextFlagWalkNotes: Next flag over the whole note drawer, every note flagged.
// - ContactExportWindow: the export of every contact as its window runs it,
//   with the longest the window was held.
// - LogBrowseFilterName: the log browse with a category filter, sorted by
//   name each way, and a log deleted in that state: the first page's time
//   and the longest the window was held.
// - RepeatSeries3MDates: a new appointment repeated every day from 8 January
//   1801 to 31 December 9999 saved through the entry form into a copy of the
//   world, against the sqlite3 shell inserting the same rows into the same
//   table in one transaction, with the longest the window was held.
// - DayViewMove2025: every date of 2025 given another category through the
//   Move window with a day view of that year open, with the longest the
//   window was held.
//
// The data is made by bulk SQL in one transaction and kept under /tmp
// (kestrelon-scale-<N>, or under KESTRELON_BENCH_DIR) for the next run; remove
// the folder to make it again. The folder holds the table files of a world;
// the real program reads them from a copy put into its data folder
// ($XDG_DATA_HOME/Brackenfold/Kestrelon; docs/performance.md, "The worlds").
#include "benchwindow.h"
#include "peakmemory.h"
#include "worldslock.h"
#include "core/dictionary/managers.h"
#include "core/dictionary/storage.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "drawers/mainlogic.h"
#include "drawers/tags/tagging.h"
#include "drawers/tags/tagmanager.h"
#include "drawers/tags/tagsets.h"
#include "drawers/tags/ui/multitag.h"
#include "drawers/tags/ui/tagactions.h"
#include "drawers/ui/mainwindow.h"
#include "dates/ui/dayviewwindow.h"
#include "dates/ui/repeattab.h"
#include "exchange/csv/contactfields.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/email/bulkemail.h"
#include "exchange/printhelp/labels.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "exchange/printhelp/ui/labelprint.h"
#include "exchange/printhelp/ui/printhelpwindows.h"
#include "core/look/message.h"
#include "notes/logs/logstore.h"
#include "notes/logs/ui/logbrowse.h"
#include "notes/ui/noteform.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "platform/sqlite.h"
#include "support/bulksql.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTabBar>
#include <QThread>
#include <QAbstractItemView>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kn;
using ktest::runSql;

namespace {

constexpr int kFirstLogDay = 80000;
constexpr int kLogDays = 3000;

// The sizes every figure is taken at.
constexpr int kEmpty = 0;
constexpr int k100k = 100000;
constexpr int k1M = 1000000;

// The folder of the data of N entries.
QString dataDir(int n)
{
    const QString base = qEnvironmentVariable("KESTRELON_BENCH_DIR");
    return base.isEmpty() ? QStringLiteral("/tmp/kestrelon-scale-%1").arg(n) : QDir(base).filePath(QString::number(n));
}

// The data's layout: data made by an older layout is made again.
constexpr char kDataVersion[] = "2";

// Makes the data of N entries once; later runs find it ready.
bool makeData(int n)
{
    const QString dir = dataDir(n);
    const QString ready = QDir(dir).filePath(QStringLiteral("ready"));
    if (QFile f(ready); f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == kDataVersion)
        return true;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QElapsedTimer t;
    t.start();
    Storage storage;
    if (!storage.open(dir))
        return false;
    SqlDatabase& db = storage.db();
    for (const char* s : {"notes", "logfile", "category"})
        db.exec(QStringLiteral("PRAGMA %1.synchronous=OFF").arg(QLatin1String(s)));
    const QString numbers = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < ?-1) ");
    SqlTransaction tx(db);
    bool ok = true;
    // Five categories of the note drawer; the fifth is hidden.
    for (int c = 1; c <= 5; ++c)
        ok = ok && runSql(db, QStringLiteral("INSERT INTO category.CategoriesDisk(SYSID, CATEGORYTYPE, DECRIPTION, HIDDEN) VALUES(?,3,?,?)"),
                       {int64_t(100 + c), QStringLiteral("Category %1").arg(c), int64_t(c == 5)});
    if (n > 0) {
        // The note drawer's entries first, so that their ids are 1..N.
        ok = ok && runSql(db, numbers + QStringLiteral("INSERT INTO notes.Notes(NDate, Category, NName, NNote) SELECT 3, "
                                                    "CASE WHEN i%6=0 THEN 0 ELSE 100+i%6 END, char(65+(i*7)%26) || printf(' entry %07d', i), "
                                                    "CAST('Some text of the entry' AS BLOB) FROM c"),
                       {int64_t(n)});
        ok = ok && runSql(db, numbers + QStringLiteral("INSERT INTO notes.Notes(NDate, NName, FirstName, LastName, Address1, City, STATE, ZIP) "
                                                    "SELECT 2, char(65+(i*11)%26) || printf(' contact %07d', i), 'Ann', printf('Contact %d', i), "
                                                    "printf('%d Main Street', i%900+1), 'Springfield', 'IL', '62701' FROM c"),
                       {int64_t(n * 6 / 10)});
        // Three years of dated entries, about 18 a day at N = 100,000.
        const int first = dayNumberFromDate(QDate(2023, 1, 1));
        const int days = dayNumberFromDate(QDate(2026, 1, 1)) - first;
        ok = ok && runSql(db, numbers + QStringLiteral("INSERT INTO notes.Notes(NDate, TIME, NName) SELECT ?+i%?, (i%48)*180000+1, "
                                                    "printf('Appointment %d', i) FROM c"),
                       {int64_t(n / 5), int64_t(first), int64_t(days)});
        ok = ok && runSql(db, numbers + QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, BILLABLE, LogDate, LOGTIME, "
                                                    "ELAPSEDTIME, EXPENSE, Description) SELECT 1+i%?, 3, i%2, ?+i%?, 1000+i, 150, 1050, "
                                                    "printf('Log %d', i%97) FROM c"),
                       {int64_t(n * 5), int64_t(n), int64_t(kFirstLogDay), int64_t(kLogDays)});
    }
    ok = ok && tx.commit();
    storage.close();
    if (!ok)
        return false;
    // The world was written without syncs: it is on the disk before it is
    // marked ready (a crash leaves no half-written world marked ready), and
    // the measures that follow do not share the machine with its write-out.
    ::sync();
    QFile f(ready);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(kDataVersion);
        f.flush();
        ::fsync(f.handle());
    }
    std::fprintf(stderr, "made %s in %.1f s\n", qPrintable(dir), t.elapsed() / 1000.0);
    return true;
}

// Counts the paints of a widget.
class PaintCount : public QObject {
public:
    using QObject::QObject;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The program on the data of N entries with its main window.
struct Session {
    int size;
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    std::unique_ptr<MainWindow> window;
    PaintCount* listPaints = nullptr;

    explicit Session(int n) : size(n)
    {
        qputenv("KESTRELON_MESSAGE_LOG", QDir(dataDir(n)).filePath(QStringLiteral("messages.log")).toLocal8Bit());
        appPaths().dataPath = dataDir(n);
        program.openData(dataDir(n));
        newWindow();
        // The opening's look at the smaller files reads on a thread of its
        // own in the session's first moments: the measures start after it.
        program.storage().finishStartCheck();
    }
    // A main window that has shown no drawer but its first.
    void newWindow()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window = bench::showMainWindow(program, ctx);
        auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("BROWSELIST"));
        listPaints = new PaintCount(list);
        list->viewport()->installEventFilter(listPaints);
    }
    // Waits until the drawer is switched and the list painted with it; false
    // when that did not happen within a minute.
    bool painted(int drawer, int paintsBefore)
    {
        QElapsedTimer t;
        t.start();
        while ((ctx->currentDrawer != drawer || listPaints->paints == paintsBefore) && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        return ctx->currentDrawer == drawer && listPaints->paints != paintsBefore;
    }
    bool press(int key, Qt::KeyboardModifiers mods, int drawer)
    {
        const int before = listPaints->paints;
        bench::pressKey(window.get(), key, mods);
        return painted(drawer, before);
    }
    // A change to the entries, so that nothing counted before stands.
    void touchEntries()
    {
        runSql(program.storage().db(), QStringLiteral("UPDATE notes.Notes SET TIMEUNTIL = TIMEUNTIL + 1 WHERE SysID = 1"));
    }
};

std::unique_ptr<Session> g_session;

// The session of N entries (one at a time: the one before is closed).
Session* session(benchmark::State& state, int n)
{
    if (g_session && g_session->size == n)
        return g_session.get();
    g_session.reset();
    if (!makeData(n)) {
        state.SkipWithError("the data could not be made");
        return nullptr;
    }
    g_session = std::make_unique<Session>(n);
    return g_session.get();
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Alt+2 into the note drawer from the drawer of Alt+1, which the window showed
// just before: the list painted.
void BM_RepeatVisitListPainted(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    s->press(Qt::Key_2, Qt::AltModifier, 3);
    for (auto _ : state) {
        state.PauseTiming();
        const bool away = s->press(Qt::Key_1, Qt::AltModifier, 7);
        state.ResumeTiming();
        if (!away || !s->press(Qt::Key_2, Qt::AltModifier, 3)) {
            state.SkipWithError("the drawer did not switch");
            break;
        }
    }
}
BENCHMARK(BM_RepeatVisitListPainted)->Arg(kEmpty)->Arg(k100k)->Arg(k1M)->Iterations(20)->Repetitions(5)->Unit(benchmark::kMillisecond);

// A visit at 1,000,000 against the same at 100,000, the two worlds opened by
// turns (five times each, `visits` visits each time): vs_100k is the median
// of the visits at 1,000,000 over the median at 100,000. Taken side by side,
// it does not move with how the machine differed between two benchmarks, nor
// with a session's first moments. Its time is not a figure. `visit` times one
// visit in ms, negative when the drawer did not switch.
void visitsByTurns(benchmark::State& state, int visits, double (*visit)(Session*))
{
    std::vector<double> at[2];
    for (auto _ : state) {
        for (int turn = 0; turn < 5; ++turn)
            for (int i = 0; i < 2; ++i) {
                Session* s = session(state, i ? k1M : k100k);
                if (!s)
                    return;
                for (int k = 0; k < visits; ++k) {
                    const double ms = visit(s);
                    if (ms < 0) {
                        state.SkipWithError("the drawer did not switch");
                        return;
                    }
                    at[i].push_back(ms);
                }
            }
    }
    state.counters["vs_100k"] = median(at[1]) / median(at[0]);
}

// The repeat visit (of BM_RepeatVisitListPainted), 20 each turn.
void BM_RepeatVisit1MVs100k(benchmark::State& state)
{
    visitsByTurns(state, 20, [](Session* s) {
        if (s->ctx->currentDrawer != 3)
            s->press(Qt::Key_2, Qt::AltModifier, 3);
        QElapsedTimer t;
        const bool away = s->press(Qt::Key_1, Qt::AltModifier, 7);
        t.start();
        return away && s->press(Qt::Key_2, Qt::AltModifier, 3) ? t.nsecsElapsed() / 1e6 : -1.0;
    });
}
BENCHMARK(BM_RepeatVisit1MVs100k)->Iterations(1)->Unit(benchmark::kMillisecond);

// Alt+2 into the note drawer, which this window has not shown yet (a new
// window each round, on the drawer of Alt+1, the entries changed just
// before so that nothing counted before stands): the list painted. Each
// round then goes back and visits the drawer again in the same window,
// untimed by the benchmark, after the same change: vs_repeat is the median
// of the rounds' first visit over their repeat visit. Each pair is taken
// side by side after the same change, so that the ratio shows what a first
// visit adds, not what follows a write and its sync (about a fifth of a
// repeat visit, and as much as the machine's disk makes it) nor how the
// machine differed between two moments: with only the first visit after a
// change and the first visits' median over the repeat visits', the figure
// moved between 0.62 and 1.26 from run to run on a host of load 7-10.
void BM_FirstVisitListPainted(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    std::vector<double> ratios;
    QElapsedTimer t;
    for (auto _ : state) {
        state.PauseTiming();
        s->newWindow();
        const bool away = s->press(Qt::Key_1, Qt::AltModifier, 7);
        s->touchEntries();
        state.ResumeTiming();
        t.start();
        const bool visited = away && s->press(Qt::Key_2, Qt::AltModifier, 3);
        const double first = t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        const bool again = visited && s->press(Qt::Key_1, Qt::AltModifier, 7);
        s->touchEntries();
        t.start();
        if (!again || !s->press(Qt::Key_2, Qt::AltModifier, 3)) {
            state.SkipWithError("the drawer did not switch");
            break;
        }
        ratios.push_back(first / (t.nsecsElapsed() / 1e6));
        state.ResumeTiming();
    }
    if (!ratios.empty())
        state.counters["vs_repeat"] = median(ratios);
}
BENCHMARK(BM_FirstVisitListPainted)->Arg(kEmpty)->Arg(k100k)->Arg(k1M)->Iterations(10)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The first visit (of BM_FirstVisitListPainted) at 1,000,000 against the one
// at 100,000, by turns, 20 each turn: taken from the two benchmarks' times,
// run seconds apart, the ratio moved between 0.78 and 1.35 from run to run
// on a host of load 7-10.
void BM_FirstVisit1MVs100k(benchmark::State& state)
{
    visitsByTurns(state, 20, [](Session* s) {
        s->newWindow();
        const bool away = s->press(Qt::Key_1, Qt::AltModifier, 7);
        s->touchEntries();
        QElapsedTimer t;
        t.start();
        return away && s->press(Qt::Key_2, Qt::AltModifier, 3) ? t.nsecsElapsed() / 1e6 : -1.0;
    });
}
BENCHMARK(BM_FirstVisit1MVs100k)->Iterations(1)->Unit(benchmark::kMillisecond);

// The letter tab "M" chosen just after a switch into the note drawer (the
// entries changed in between, so nothing counted before stands): the list
// painted.
void BM_LetterAfterSwitchListPainted(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        s->press(Qt::Key_1, Qt::AltModifier, 7);
        s->touchEntries();
        s->press(Qt::Key_2, Qt::AltModifier, 3);
        const int before = s->listPaints->paints;
        state.ResumeTiming();
        emit s->window->letterTabs()->tabBarClicked(12);
        if (!s->painted(3, before)) {
            state.SkipWithError("the list was not painted");
            break;
        }
    }
    // The letter's first entry is chosen: the data has entries under every letter.
    if (!s->window->logic().selected().nName.startsWith(u'M'))
        state.SkipWithError("the locate did not reach the entries under M");
}
BENCHMARK(BM_LetterAfterSwitchListPainted)->Arg(k100k)->Arg(k1M)->Iterations(20)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The totals of the log browse's first page over the drawer's 5 N logs
// (second argument 0: every date up to the last, as the "Any" page opens), over
// a month in the middle (1), and of one category over every date (2).
void BM_LogTotals(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    LogStore store(s->program.storage(), s->program.tables());
    const LogBrowseFilter filters[] = {
        {3, 1, kFirstLogDay + kLogDays, 0},
        {3, kFirstLogDay + 1517, kFirstLogDay + 1547, 0},
        {3, 1, kFirstLogDay + kLogDays, 102},
    };
    const LogBrowseFilter& filter = filters[state.range(1)];
    for (auto _ : state) {
        auto totals = store.browseTotals(filter, false);
        benchmark::DoNotOptimize(totals);
    }
    const char* labels[] = {"every date", "a month", "one category"};
    state.SetLabel(labels[state.range(1)]);
}
BENCHMARK(BM_LogTotals)->ArgsProduct({{k100k, k1M}, {0, 1, 2}})->Iterations(10)->Unit(benchmark::kMillisecond);

// A session in a process of its own: the main window on the note drawer and
// one sort of its logs by description; prints its peak resident memory in MB.
int sessionPeak(int n)
{
    {
        Session s(n);
        s.press(Qt::Key_2, Qt::AltModifier, 3);
        LogStore store(s.program.storage(), s.program.tables());
        LogBrowseFilter f{3, 1, kFirstLogDay + kLogDays, 0};
        f.sortField = FieldDescription;
        if (store.browsePage(f, 0, 200).empty())
            return 1;
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("%ld\n", u.ru_maxrss / 1024);
    return 0;
}

void BM_SessionPeakMemory(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!makeData(n)) {
        state.SkipWithError("the data could not be made");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--session-peak"), QString::number(n)});
        p.waitForFinished(600000);
        bool ok = false;
        const int mb = p.readAllStandardOutput().trimmed().toInt(&ok);
        if (!ok || p.exitCode() != 0) {
            state.SkipWithError("the session failed");
            break;
        }
        state.counters["peakMB"] = mb;
    }
}
BENCHMARK(BM_SessionPeakMemory)->Arg(k100k)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs this thread's events until ended, one pass at a time as a window's
// thread would, and gives the longest pass (the end's included) in ms.
double runEventsUntil(const bool& ended)
{
    double longest = 0;
    QElapsedTimer call;
    while (!ended) {
        QThread::msleep(1);
        call.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, double(call.nsecsElapsed()) / 1e6);
    }
    call.start();
    QCoreApplication::processEvents();
    return std::max(longest, double(call.nsecsElapsed()) / 1e6);
}

// One note of the note drawer with 5,000 logs, one a day from the first log
// day, each the latest reading of its day; deleted with its logs through the
// relation manager, as Yes in "Confirm Delete" does: its transaction on a
// thread of its own while this thread runs its events, to the windows' last
// notification. The note and its logs are made again (untimed) for each
// round. Counter holdMs: the longest this thread spent in one call (the
// start, or one pass of its events, the end's included).
void BM_DeleteEntryWith5000Logs(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    Managers& m = managers(*s->ctx);
    SqlDatabase& db = s->program.storage().db();
    double longestHold = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SqlTransaction tx(db);
        bool ok = runSql(db, QStringLiteral("INSERT INTO notes.Notes(NDate, Category, NName) VALUES(3, 102, 'M entry with many logs')"));
        const int64_t entry = db.lastInsertRowId();
        ok = ok && runSql(db, QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < 4999) "
                                          "INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, BILLABLE, LogDate, LOGTIME, "
                                          "ELAPSEDTIME, EXPENSE, Description) SELECT ?, 3, i%2, ?+i%?, 90000000+i, 150, 1050, "
                                          "printf('Log %d', i) FROM c"),
                       {entry, int64_t(kFirstLogDay), int64_t(kLogDays)});
        ok = ok && tx.commit();
        m.notes.rec().sysId = int32_t(entry);
        ok = ok && m.notes.tryFetch(0) == DbOk;
        if (!ok) {
            state.SkipWithError("the note with 5,000 logs could not be made");
            break;
        }
        state.ResumeTiming();
        int rc = DbFailed;
        bool ended = false;
        QElapsedTimer call;
        call.start();
        m.relations.deleteEntryThen(false, {}, [&](int r) {
            rc = r;
            ended = true;
        });
        longestHold = std::max({longestHold, double(call.nsecsElapsed()) / 1e6, runEventsUntil(ended)});
        if (rc != DbOk) {
            state.SkipWithError("the delete failed");
            break;
        }
    }
    state.counters["holdMs"] = longestHold;
}
BENCHMARK(BM_DeleteEntryWith5000Logs)->Arg(k100k)->Arg(k1M)->Iterations(3)->Unit(benchmark::kMillisecond);

// Runs a tag list's save or delete as the window runs it (off this thread,
// this thread running its events until it ends); the longest this thread
// spent in one call (the start, or one pass of its events) in ms, or -1 when
// the run did not end as asked.
double runTagListWrite(TagListWrite& run)
{
    bool ended = false;
    QElapsedTimer call;
    call.start();
    run.start([&ended] { ended = true; });
    const double started = double(call.nsecsElapsed()) / 1e6;
    const double hold = std::max(started, runEventsUntil(ended));
    return run.outcome() == TagListWrite::Outcome::Done ? hold : -1;
}

// The ids of 0.6 N entries from the first after `from` (the contacts: N).
std::vector<int32_t> idsAfter(int from, int count)
{
    std::vector<int32_t> ids;
    for (int i = 1; i <= count; ++i)
        ids.push_back(int32_t(from + i));
    return ids;
}

// The day the tag lists are saved on.
int benchToday()
{
    return dayNumberFromDate(QDate(2024, 3, 13));
}

// A new list of the contact drawer holding the ids (saved untimed); its
// number, 0 when it could not be saved. The tags are empty after it.
int16_t savedList(Session& s, const QString& description, const std::vector<int32_t>& ids)
{
    tagManager().freeAllTags();
    tagManager().setTags(kMainTagTable, ids);
    const int16_t list = addTagSet(*s.ctx, 2, description, benchToday());
    const bool saved = list != 0 && saveTagSet(*s.ctx, list, true, benchToday());
    tagManager().freeAllTags();
    return saved ? list : 0;
}
// ---- The log browse's category filter in name order ----------------------------

// The log browse (its window, offscreen) over every log of the note drawer
// (5 N), a category filter on and the list sorted by name, ascending, then
// descending; with categories 1 and 2, whose entries' names never begin
// with the first letter (1) or the last (2): each way, the first page is
// deep in the drawer's name order. The first by every other column, each
// way. Then, in each name order of the first, the first log deleted (Yes
// to "Confirm Delete"), and put back untimed.
// Counters: firstPageMs, the longest from a click (the filter, a header
// click, Yes) to the list painted with its first page (otherOrdersMs: of
// the other columns' clicks alone); holdMs, the longest
// the window's thread spent in one call (the click, or one pass of its events).
void BM_LogBrowseFilterName(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    setMessageHook([](const MessageRequest&) { return int(MessageButton::Yes); });
    LogBrowse* browse = startLogBrowse(s->program, QStringLiteral("3"), QStringLiteral("0"));
    if (!browse) {
        state.SkipWithError("the log browse did not open");
        return;
    }
    auto* paints = new PaintCount(browse->list());
    browse->list()->viewport()->installEventFilter(paints);
    browse->selectPage(RangePage::Any);
    browse->setBeginDate(kFirstLogDay);
    browse->setEndDate(kFirstLogDay + kLogDays);
    int nameColumn = -1;
    for (int c = 0; c < browse->list()->model()->columnCount(); ++c)
        if (browse->list()->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Name"))
            nameColumn = c;
    double firstPage = 0, hold = 0, otherOrders = 0;
    // Runs `click` and the window's events until the list painted its first page.
    const auto timed = [&](const std::function<void()>& click) {
        const int before = paints->paints;
        QElapsedTimer t, call;
        t.start();
        call.start();
        click();
        hold = std::max(hold, double(call.nsecsElapsed()) / 1e6);
        while ((paints->paints == before || browse->rowCount() == 0) && t.elapsed() < 120000) {
            call.start();
            QCoreApplication::processEvents();
            hold = std::max(hold, double(call.nsecsElapsed()) / 1e6);
        }
        firstPage = std::max(firstPage, double(t.nsecsElapsed()) / 1e6);
        return browse->rowCount() > 0;
    };
    bool ok = nameColumn >= 0;
    for (auto _ : state) {
        for (const int32_t category : {101, 102}) {
            ok = ok && timed([&] { browse->setCategoryFilter(category); });
            ok = ok && timed([&] { browse->sortByColumn(nameColumn); });
            ok = ok && timed([&] { browse->sortByColumn(nameColumn); });
            ok = ok && timed([&] { browse->sortByColumn(nameColumn); });   // back to the browse's own order
        }
        // Every other column, each way, with the first category's filter.
        ok = ok && timed([&] { browse->setCategoryFilter(101); });
        for (int c = 0; c < browse->list()->model()->columnCount(); ++c) {
            if (c == nameColumn)
                continue;
            const double before = firstPage;
            firstPage = 0;
            for (int click = 0; click < 3; ++click)
                ok = ok && timed([&] { browse->sortByColumn(c); });
            otherOrders = std::max(otherOrders, firstPage);
            firstPage = std::max(before, firstPage);
        }
        browse->setCategoryFilter(0);
        // In each name order: the first log listed deleted, then put back
        // untimed as it was, with its id, and the list back to its own order.
        for (const int clicks : {1, 2}) {
            ok = ok && timed([&] { browse->setCategoryFilter(101); });
            for (int c = 0; c < clicks; ++c)
                ok = ok && timed([&] { browse->sortByColumn(nameColumn); });
            browse->list()->selectRow(0);
            const LogRow* first = browse->rowAt(0);
            const LogFileRecord gone = first ? first->log : LogFileRecord{};
            ok = ok && first && timed([&] { browse->pressDelete(); });
            state.PauseTiming();
            ok = ok && browse->rowAt(0) && browse->rowAt(0)->log.sysId != gone.sysId;
            ok = ok
                && runSql(s->program.storage().db(),
                          QStringLiteral("INSERT INTO logfile.LogFile(SYSID, MYNSYSID, CATEGORYTYPE, BILLABLE, LogDate, "
                                         "LOGTIME, ELAPSEDTIME, EXPENSE, Description) VALUES(?,?,?,?,?,?,?,?,?)"),
                          {int64_t(gone.sysId), int64_t(gone.mynSysId), int64_t(gone.categoryType), int64_t(gone.billable),
                           int64_t(gone.logDate), int64_t(gone.logTime), gone.elapsedTime, gone.expense, gone.description});
            for (int c = clicks; c < 3; ++c)
                browse->sortByColumn(nameColumn);
            browse->setCategoryFilter(0);
            state.ResumeTiming();
        }
        if (!ok) {
            state.SkipWithError("a page did not show, or the log was not deleted and put back");
            break;
        }
    }
    state.counters["firstPageMs"] = firstPage;
    state.counters["otherOrdersMs"] = otherOrders;
    state.counters["holdMs"] = hold;
    browse->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setMessageHook({});
}
BENCHMARK(BM_LogBrowseFilterName)->Arg(k100k)->Arg(k1M)->Iterations(3)->Unit(benchmark::kMillisecond);

// Every contact flagged (600,000 at 1M); Save tags into a new list of the
// contact drawer as the window runs it: one transaction off this thread while
// this thread runs its events. Counters: holdMs, the longest this thread
// spent in one call; loading the list back into an empty tag table (its time
// and longest step). The second argument 1: the tag file has no free pages
// left before each save (as in a world that never deleted a list), so the
// save grows it.
void BM_TagListSave(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    const int contacts = s->size * 6 / 10;
    const std::vector<int32_t> ids = idsAfter(s->size, contacts);
    const int today = benchToday();
    double longest = 0, loadMs = 0, loadLongest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tagManager().freeAllTags();
        tagManager().setTags(kMainTagTable, ids);
        if (state.range(1) == 1 && !s->program.storage().db().exec(QStringLiteral("VACUUM tagfile"))) {
            state.SkipWithError("the tag file could not be compacted");
            break;
        }
        const int16_t list = addTagSet(*s->ctx, 2, QStringLiteral("Every contact"), today);
        QElapsedTimer step;
        state.ResumeTiming();
        const auto save = TagListWrite::save(*s->ctx, list, true, today);
        const double hold = runTagListWrite(*save);
        state.PauseTiming();
        if (hold < 0 || savedTagsCount(*s->ctx, list) != contacts) {
            state.SkipWithError("the tags were not saved");
            break;
        }
        longest = std::max(longest, hold);
        tagManager().freeAllTags();
        QElapsedTimer whole;
        whole.start();
        TagListLoad load(*s->ctx, list, true);
        for (bool more = true; more;) {
            step.start();
            more = load.step();
            loadLongest = std::max(loadLongest, double(step.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents();
        }
        loadMs = double(whole.nsecsElapsed()) / 1e6;
        const bool loaded = tagManager().tagCount(kMainTagTable) == contacts;
        deleteTagSet(*s->ctx, list);
        tagManager().freeAllTags();
        if (!loaded) {
            state.SkipWithError("the list was not loaded back");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["holdMs"] = longest;
    state.counters["loadMs"] = loadMs;
    state.counters["loadLongestStepMs"] = loadLongest;
}
BENCHMARK(BM_TagListSave)->ArgsProduct({{k100k, k1M}, {0, 1}})->Iterations(3)->Unit(benchmark::kMillisecond);

// A list of 0.6 N notes (600,000 at 1M) saved again with "Clear previously
// saved tags first?" answered Yes while every contact is flagged (as many
// other ids): the new ids and the list's new number in one transaction off
// this thread, to the end of the run (the old ids, left to no list, are
// cleared after it on a thread of their own, untimed). Another list of a
// few ids stays in the file. Counter holdMs: the longest this thread spent
// in one call.
void BM_TagListReplace(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    const int count = s->size * 6 / 10;
    const std::vector<int32_t> notes = idsAfter(0, count), contacts = idsAfter(s->size, count);
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int16_t other = savedList(*s, QStringLiteral("A few"), {1, 2, 3});
        const int16_t list = savedList(*s, QStringLiteral("Replaced"), notes);
        tagManager().setTags(kMainTagTable, contacts);
        if (other == 0 || list == 0) {
            state.SkipWithError("the list to replace was not saved");
            break;
        }
        state.ResumeTiming();
        const auto save = TagListWrite::save(*s->ctx, list, true, benchToday());
        const double hold = runTagListWrite(*save);
        state.PauseTiming();
        const int16_t now = save->savedAs();
        const bool replaced = hold >= 0 && savedTagsFirst(*s->ctx, now) > s->size && savedTagsCount(*s->ctx, now) == count;
        longest = std::max(longest, hold);
        // The old ids, which no list has now, are cleared on a thread of their own.
        while (clearingLeftoverTagIds(*s->ctx))
            QThread::msleep(5);
        deleteTagSet(*s->ctx, now);
        deleteTagSet(*s->ctx, other);
        tagManager().freeAllTags();
        if (!replaced) {
            state.SkipWithError("the list was not replaced");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["holdMs"] = longest;
}
BENCHMARK(BM_TagListReplace)->Arg(k100k)->Arg(k1M)->Iterations(3)->Unit(benchmark::kMillisecond);

// A saved list of every contact (600,000 at 1M) deleted as Yes in "Confirm
// Delete" of the tag lists deletes it: one transaction off this thread, to
// the end of the clearing of its ids on a thread of their own. Counter
// holdMs: the longest this thread spent in one call.
void BM_TagSetDelete(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    const std::vector<int32_t> ids = idsAfter(s->size, s->size * 6 / 10);
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int16_t list = savedList(*s, QStringLiteral("Every contact"), ids);
        if (list == 0) {
            state.SkipWithError("the list was not saved");
            break;
        }
        state.ResumeTiming();
        const auto remove = TagListWrite::remove(*s->ctx, list);
        double hold = runTagListWrite(*remove);
        QElapsedTimer call;
        while (hold >= 0 && clearingLeftoverTagIds(*s->ctx)) {
            QThread::msleep(1);
            call.start();
            QCoreApplication::processEvents();
            hold = std::max(hold, double(call.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        if (hold < 0 || !tagSetsOf(*s->ctx, 2).empty() || savedTagsFirst(*s->ctx, list) != 0) {
            state.SkipWithError("the list was not deleted");
            break;
        }
        longest = std::max(longest, hold);
        state.ResumeTiming();
    }
    state.counters["holdMs"] = longest;
}
BENCHMARK(BM_TagSetDelete)->Arg(k100k)->Arg(k1M)->Iterations(3)->Unit(benchmark::kMillisecond);

// Next flag from the top of the contact drawer's list (600,000 rows at 1M)
// with only its last row flagged, to that row; the counter is Prev flag from
// that last row with none flagged before it.
void BM_NextFlagWalk(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    const int contacts = s->size * 6 / 10;
    ListQuery query;
    query.drawer = 2;
    query.hiddenCategories = hiddenCategoryIds(s->program.tables(), 2);
    EntryReader reader(s->program.storage());
    reader.setQuery(query);
    const std::vector<NotesRecord> first = reader.page(0, 1), last = reader.page(contacts - 1, 1);
    if (first.empty() || last.empty()) {
        state.SkipWithError("the contact list could not be read");
        return;
    }
    tagManager().freeAllTags();
    tagManager().setTag(kMainTagTable, last.front().sysId);
    double prevMs = 0;
    for (auto _ : state) {
        TaggedWalk next(s->program.storage(), query, 0, first.front().sysId, true);
        while (next.step())
            QCoreApplication::processEvents();
        if (next.found() != contacts - 1) {
            state.SkipWithError("the flag was not found");
            break;
        }
        state.PauseTiming();
        QElapsedTimer t;
        t.start();
        TaggedWalk prev(s->program.storage(), query, contacts - 1, last.front().sysId, false);
        while (prev.step())
            QCoreApplication::processEvents();
        prevMs = double(t.nsecsElapsed()) / 1e6;
        const bool none = prev.found() == -1;
        state.ResumeTiming();
        if (!none) {
            state.SkipWithError("a flag was found before the only one");
            break;
        }
    }
    tagManager().freeAllTags();
    state.counters["prevMs"] = prevMs;
}
BENCHMARK(BM_NextFlagWalk)->Arg(k100k)->Arg(k1M)->Iterations(10)->Unit(benchmark::kMillisecond);

// Flag all pressed in the note drawer (Alt+2; second argument 3) or in the
// contacts (F9; 2) of a main window wired as the program wires it, to the
// run's end and the list's repaint with its flags (833,334 of the 1,000,000
// notes are shown: their fifth category is hidden). Counters: holdMs, the
// longest the window's thread spent in one call (the click, or one pass of
// its events), which must stay within 100 ms; entries, the flags set; and
// unflagMs, Unflag all pressed after it, to the repaint (untimed).
void BM_FlagAll(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    const int drawer = int(state.range(1));
    MainWindowServices services;
    wireTags(services);
    Context* ctx = s->program.contexts().start();
    loadSettings(*ctx);
    auto window = std::make_unique<MainWindow>(*ctx, std::move(services));
    window->start();
    window->resize(980, 600);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("BROWSELIST"));
    auto* paints = new PaintCount(list);
    list->viewport()->installEventFilter(paints);
    auto* flagAll = window->findChild<QAbstractButton*>(QStringLiteral("TAGALL"));
    auto* unflagAll = window->findChild<QAbstractButton*>(QStringLiteral("UNTAGALL"));
    const auto runEvents = [](double& longest) {
        QElapsedTimer call;
        call.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, double(call.nsecsElapsed()) / 1e6);
    };
    // Waits for the list's next paint (and, after Flag all, the run's end).
    const auto untilPainted = [&](int before, double& longest) {
        QElapsedTimer t;
        t.start();
        while ((listTagRunGoing(window.get()) || paints->paints == before) && t.elapsed() < 120000)
            runEvents(longest);
        return paints->paints != before;
    };
    double longest = 0, ignored = 0, unflagMs = 0;
    bench::pressKey(window.get(), drawer == 2 ? Qt::Key_F9 : Qt::Key_2, drawer == 2 ? Qt::NoModifier : Qt::AltModifier);
    for (int i = 0; i < 50 && ctx->currentDrawer != drawer; ++i)
        runEvents(ignored);
    tagManager().freeAllTags();
    const int shown = window->tagList().model().rowCount();
    if (ctx->currentDrawer != drawer || !flagAll || !unflagAll || shown == 0) {
        state.SkipWithError("the drawer was not shown");
        return;
    }
    for (auto _ : state) {
        const int before = paints->paints;
        QElapsedTimer call;
        call.start();
        flagAll->click();
        longest = std::max(longest, double(call.nsecsElapsed()) / 1e6);
        const bool painted = untilPainted(before, longest);
        state.PauseTiming();
        const int flagged = painted ? tagManager().tagCount(kMainTagTable) : -1;
        state.counters["entries"] = flagged;
        const int beforeUnflag = paints->paints;
        call.start();
        unflagAll->click();
        const bool unflagged = untilPainted(beforeUnflag, ignored) && tagManager().tagCount(kMainTagTable) == 0;
        unflagMs = std::max(unflagMs, double(call.nsecsElapsed()) / 1e6);
        tagManager().freeAllTags();
        state.ResumeTiming();
        if (flagged != shown || !unflagged) {
            state.SkipWithError("not every entry shown was flagged, or the flags stayed");
            break;
        }
    }
    state.counters["holdMs"] = longest;
    state.counters["unflagMs"] = unflagMs;
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_FlagAll)->ArgsProduct({{k100k, k1M}, {3, 2}})->Iterations(3)->Unit(benchmark::kMillisecond);

// Next flag in the note drawer (833,334 notes shown at 1M, the fifth category
// hidden) with every note flagged, from the last row but one: more flags than
// are looked up one by one, so the walk reads the list's ids from its top to
// the last row. Counter longestStepMs: the longest step, which the window
// runs between its events.
void BM_NextFlagWalkNotes(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    ListQuery query;
    query.drawer = 3;
    query.hiddenCategories = hiddenCategoryIds(s->program.tables(), 3);
    EntryReader reader(s->program.storage());
    reader.setQuery(query);
    const int shown = reader.count();
    const std::vector<NotesRecord> from = reader.page(shown - 2, 1);
    if (from.empty()) {
        state.SkipWithError("the note list could not be read");
        return;
    }
    tagManager().freeAllTags();
    tagListEntries(s->program.storage(), query, false);
    double longest = 0;
    for (auto _ : state) {
        TaggedWalk next(s->program.storage(), query, shown - 2, from.front().sysId, true);
        QElapsedTimer step;
        for (bool more = true; more;) {
            step.start();
            more = next.step();
            longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents();
        }
        if (next.found() != shown - 1) {
            state.SkipWithError("the last row was not found");
            break;
        }
    }
    tagManager().freeAllTags();
    state.counters["longestStepMs"] = longest;
}
BENCHMARK(BM_NextFlagWalkNotes)->Arg(k100k)->Arg(k1M)->Iterations(3)->Unit(benchmark::kMillisecond);

// The contact export of every contact (600,000 at 1M) with every field and a
// header line, as its window runs it: from OK (the file chosen) to the window
// closed, the run on a thread of its own under the progress window.
// Counter holdMs: the longest this thread spent in one call (OK, or one pass
// of its events), which must stay within 100 ms; written: the lines.
void BM_ContactExportWindow(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    const QString path = QDir(dataDir(s->size)).filePath(QStringLiteral("export.csv"));
    csvFileDialogs().chooseExport = [path](QWidget*) { return path; };
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool done = false;
        auto* w = new ExportWindow(*s->ctx, s->window.get(), [&done] { done = true; });
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->open();
        w->allFields()->selectAll();
        w->pressAdd();
        w->includeHeader()->setChecked(true);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer call, whole;
        whole.start();
        call.start();
        w->pressOk();
        longest = std::max(longest, double(call.nsecsElapsed()) / 1e6);
        while (!done && whole.elapsed() < 600000) {
            call.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, double(call.nsecsElapsed()) / 1e6);
        }
        call.start();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        longest = std::max(longest, double(call.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        QFile f(path);
        qint64 lines = 0;
        if (f.open(QIODevice::ReadOnly))
            while (!f.atEnd())
                lines += f.readLine().isEmpty() ? 0 : 1;
        f.close();
        QFile::remove(path);
        state.counters["written"] = double(lines - 1);
        state.ResumeTiming();
        if (!done || lines - 1 != s->size * 6 / 10) {
            state.SkipWithError("the export did not write every contact");
            break;
        }
    }
    csvFileDialogs().chooseExport = {};
    state.counters["holdMs"] = longest;
}
BENCHMARK(BM_ContactExportWindow)->Arg(k100k)->Arg(k1M)->Iterations(2)->Unit(benchmark::kMillisecond);

// Every contact flagged; from the click on the print window's labels button
// to the preview's first sheet painted. The counter is the growth of the
// process's peak memory over the run.
void BM_LabelsFromClickToFirstSheet(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    const int contacts = s->size * 6 / 10;
    printTags() = {[contacts] { return contacts; }, [](int32_t) { return true; }, [] {}};
    for (auto _ : state) {
        state.PauseTiming();
        PrintReportsWindow* menu = startPrintReports(s->program, QStringLiteral("2"));
        QCoreApplication::processEvents();
        const PeakMemory peak;
        state.ResumeTiming();
        menu->printLabels();
        QElapsedTimer t;
        t.start();
        LabelPreview* preview = nullptr;
        while ((!preview || preview->sheetsPainted() == 0) && t.elapsed() < 600000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!preview)
                preview = menu->findChild<LabelPreview*>();
        }
        state.PauseTiming();
        const bool shown = preview && preview->sheetsPainted() > 0;
        state.counters["contacts"] = contacts;
        state.counters["peakGrowthMB"] = peak.moreMb();
        if (preview)
            preview->close();
        menu->close();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (!shown) {
            state.SkipWithError("no sheet was painted");
            break;
        }
        state.ResumeTiming();
    }
    printTags() = {};
}
BENCHMARK(BM_LabelsFromClickToFirstSheet)->Arg(k100k)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every contact flagged; from the click on the print window's labels button
// until the preview holds every label (the run read to its end while the
// preview shows its first sheets), this thread running its events one pass
// at a time as the window's thread does. Counter holdMs: the longest this
// thread spent in one call (the click, or one pass of its events).
void BM_LabelsPreviewHold(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    const int contacts = s->size * 6 / 10;
    printTags() = {[contacts] { return contacts; }, [](int32_t) { return true; }, [] {}};
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PrintReportsWindow* menu = startPrintReports(s->program, QStringLiteral("2"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer call, whole;
        whole.start();
        call.start();
        menu->printLabels();
        double hold = double(call.nsecsElapsed()) / 1e6;
        LabelPreview* preview = nullptr;
        while ((!preview || !preview->complete()) && whole.elapsed() < 600000) {
            QThread::msleep(1);
            call.start();
            QCoreApplication::processEvents();
            hold = std::max(hold, double(call.nsecsElapsed()) / 1e6);
            if (!preview)
                preview = menu->findChild<LabelPreview*>();
        }
        state.PauseTiming();
        const bool whole_ = preview && preview->complete() && preview->sheetsPainted() > 0;
        longest = std::max(longest, hold);
        if (preview)
            preview->close();
        menu->close();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (!whole_) {
            state.SkipWithError("the preview did not hold every label");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["holdMs"] = longest;
    printTags() = {};
}
BENCHMARK(BM_LabelsPreviewHold)->Arg(k100k)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Moving and deleting flagged entries --------------------------------------

// The world of N copied into a folder beside it and opened there with a
// context as the main window has it; the copy goes with the object, so a
// run that changes 600,000 entries leaves the shared world as it was.
struct WorldCopy {
    QString dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    SystemClock systemClock;   // the program's own, for a run whose cost it is part of
    std::unique_ptr<Program> program;
    Context* ctx = nullptr;
    QWidget window;   // what the windows open over
    bool opened = false;

    explicit WorldCopy(int n, bool withSystemClock = false) : dir(dataDir(n) + QStringLiteral("-flagged"))
    {
        g_session.reset();   // one world in memory at a time
        QDir(dir).removeRecursively();
        if (!makeData(n) || QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), dataDir(n), dir}) != 0)
            return;
        // The copy goes to the disk before anything is timed: a user's files
        // were written long before a command, and the first commit's sync
        // would otherwise wait for the whole copy (some 2 GB at 1M).
        ::sync();
        qputenv("KESTRELON_MESSAGE_LOG", QDir(dir).filePath(QStringLiteral("messages.log")).toLocal8Bit());
        appPaths().dataPath = dir;
        program = std::make_unique<Program>(withSystemClock ? static_cast<const Clock*>(&systemClock) : &clock);
        opened = program->openData(dir);
        ctx = program->contexts().start();
        loadSettings(*ctx);
        program->mainThread = ctx->threadNumber();
        program->storage().finishStartCheck();
    }
    ~WorldCopy()
    {
        tagManager().freeAllTags();
        program.reset();
        QDir(dir).removeRecursively();
    }
};

// What a move or delete of flagged entries asks of the benchmark.
// DayViewCategory: every date of 2025 (66,430 at 1M) given another category,
// as the day view's Move does, with the day views of its first two days open
// (the run tells them once for each turn of its entries; the registry tells
// nobody while one window alone is in it).
enum class FlaggedAction { Delete, Move, Category, DayViewCategory };

// The ids of the dates of 2025, in id order.
std::vector<int32_t> datesOf2025(SqlDatabase& db)
{
    SqlStatement* q = db.prepare(QStringLiteral("SELECT SysID FROM notes.Notes WHERE NDate BETWEEN ?1 AND ?2 ORDER BY SysID"));
    q->bind({int64_t(dayNumberFromDate(QDate(2025, 1, 1))), int64_t(dayNumberFromDate(QDate(2025, 12, 31)))});
    std::vector<int32_t> ids;
    while (q->step() == 1)
        ids.push_back(int32_t(q->columnInt(0)));
    q->reset();
    return ids;
}

// 0.6 N entries flagged (600,000 at 1M): the contacts for the delete and the
// category, the first notes of the note drawer for the move (to drawer 7);
// from OK in the window to its close, the window's events run between the
// slices. Counter holdMs: the longest this thread spent in one call (OK, or
// one pass of its events, the end's included).
void runFlagged(benchmark::State& state, FlaggedAction action)
{
    const int n = int(state.range(0));
    const int count = n * 6 / 10;
    double longestHold = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool dates = action == FlaggedAction::DayViewCategory;
        // The entries' update hook reads today for each date: on the program's clock.
        auto world = std::make_unique<WorldCopy>(n, dates);
        if (!world->opened) {
            state.SkipWithError("the world could not be copied and opened");
            break;
        }
        Context& ctx = *world->ctx;
        const bool notes = action == FlaggedAction::Move;
        ctx.currentDrawer = notes ? 3 : dates ? 8 : 2;
        getNSettings(ctx.settings, ctx.currentDrawer);
        std::vector<int32_t> ids;
        if (dates)
            ids = datesOf2025(world->program->storage().db());
        else
            for (int i = 1; i <= count; ++i)
                ids.push_back(int32_t(notes ? i : n + i));
        std::vector<DayViewWindow*> dayViews;
        if (dates) {
            const int first = dayNumberFromDate(QDate(2025, 1, 1));
            for (int day : {first, first + 1})
                dayViews.push_back(startDayView(*world->program, day, ctx.threadNumber()));
            QCoreApplication::processEvents();
        }
        tagManager().freeAllTags();
        tagManager().setTags(kMainTagTable, ids);
        Managers& m = managers(ctx);
        m.notes.rec().sysId = ids.front();
        m.notes.tryFetch(SysIdKey);
        bool ended = false;
        const auto done = [&ended](int) { ended = true; };
        QElapsedTimer call;
        state.ResumeTiming();
        call.start();
        if (action == FlaggedAction::Delete) {
            openMultiTagDelete(ctx, &world->window, {}, done)->pressOk();
        } else {
            MultiTagHooks hooks;
            hooks.categoryLookup = [](Context& c, QWidget*, std::function<void(int)> answer) {
                c.cat.sysId = 102;   // another category than the one the contacts have
                c.cat.decription = QStringLiteral("Category 2");
                answer(RequestCompleted);
            };
            hooks.pickDrawer = [](Context&, QWidget*, int, std::function<void(int, int)> answer) { answer(7, RequestCompleted); };
            MultiTagWindow* w = openMultiTag(ctx, &world->window, std::move(hooks), done);
            w->moveOption()->setChecked(action == FlaggedAction::Move);
            w->pressOk();
        }
        longestHold = std::max({longestHold, double(call.nsecsElapsed()) / 1e6, runEventsUntil(ended)});
        state.PauseTiming();
        const int left = tagManager().tagCount(kMainTagTable);
        state.counters["entries"] = double(ids.size());
        if (left != 0) {
            state.SkipWithError("flagged entries were left");
            break;
        }
        for (DayViewWindow* w : dayViews)
            if (w)
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        world.reset();
        state.ResumeTiming();
    }
    state.counters["holdMs"] = longestHold;
}

void BM_TaggedDelete(benchmark::State& state) { runFlagged(state, FlaggedAction::Delete); }
void BM_TaggedMove(benchmark::State& state) { runFlagged(state, FlaggedAction::Move); }
void BM_TaggedCategory(benchmark::State& state) { runFlagged(state, FlaggedAction::Category); }
void BM_DayViewMove2025(benchmark::State& state) { runFlagged(state, FlaggedAction::DayViewCategory); }
BENCHMARK(BM_TaggedDelete)->Arg(k100k)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedMove)->Arg(k100k)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedCategory)->Arg(k100k)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayViewMove2025)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- The bulk mail's walk of the flags -------------------------------------------
// Every contact flagged (600,000 at 1M, none with an address) and mailed
// through the bulk mail's tagged mode: the walk of the tags as they are,
// each contact read by its id and passed over for its address, run as the
// window's thread runs it. Counters: holdMs, the longest this thread spent
// in one pass of its events (prepare included); notSent, the contacts the
// run reported.
void BM_BulkMailWalk(benchmark::State& state)
{
    Session* s = session(state, int(state.range(0)));
    if (!s)
        return;
    const std::vector<int32_t> ids = idsAfter(s->size, s->size * 6 / 10);
    double longest = 0;
    int notSent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tagManager().freeAllTags();
        tagManager().setTags(kMainTagTable, ids);
        RegistrySettings& r = s->ctx->settings.registry;
        r.myServer = QStringLiteral("127.0.0.1");
        r.myEmailPort = 2;   // never reached: no contact has an address
        r.myFrom = QStringLiteral("office@example.com");
        r.smtpSecurity = 3;
        s->ctx->email.subject = QStringLiteral("News");
        s->ctx->email.messageText = QStringLiteral("Hello");
        EmailTags tags{[] { return tagManager().tagCount(kMainTagTable); },
                       [](int32_t id) { return tagManager().isTagged(kMainTagTable, id); },
                       [] { tagManager().freeTags(kMainTagTable); },
                       [](int32_t id) { tagManager().clearTag(kMainTagTable, id); },
                       [] { return tagManager().ids(kMainTagTable); },
                       [](int32_t id) { return tagManager().tagAfter(kMainTagTable, id); }};
        BulkEmailRun run(*s->ctx, tags, std::nullopt);
        run.setTickInterval(1);
        state.ResumeTiming();
        QElapsedTimer call, whole;
        call.start();
        whole.start();
        run.prepare();
        double hold = double(call.nsecsElapsed()) / 1e6;
        while (!run.finished() && whole.elapsed() < 600000) {
            QThread::msleep(1);
            call.start();
            QCoreApplication::processEvents();
            hold = std::max(hold, double(call.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        notSent = int(run.notSent().size());
        longest = std::max(longest, hold);
        tagManager().freeAllTags();
        if (!run.finished()) {
            state.SkipWithError("the run did not end");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["holdMs"] = longest;
    state.counters["notSent"] = notSent;
}
BENCHMARK(BM_BulkMailWalk)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);
// ---- A repeating appointment of three million dates ----------------------------

// The sqlite3 shell running a script file on a database, as a process,
// stopping at the first error; its time in ms (the shell's start and the
// file's opening included), -1 on failure.
double shellMs(const QString& database, const QString& scriptFile)
{
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), database, QStringLiteral(".read ") + scriptFile});
    return rc == 0 ? double(t.nsecsElapsed()) / 1e6 : -1;
}

// How many dates of a series after its base date a file has, with the sums
// of their dates and days of the month.
QString seriesFigures(SqlDatabase& db, const QString& table, int32_t base, int baseDate)
{
    SqlStatement* q = db.prepare(QStringLiteral("SELECT count(*), sum(NDate), sum(DAYNUMBER) FROM ") + table
                                 + QStringLiteral(" WHERE ParentSysID = ?1 AND NDate > ?2"));
    if (!q)
        return {};
    q->bind({int64_t(base), int64_t(baseDate)});
    QString out;
    if (q->step() == 1)
        out = QStringLiteral("%1/%2/%3").arg(q->columnInt(0)).arg(q->columnInt(1)).arg(q->columnInt(2));
    q->reset();
    return out;
}

// A new appointment on 8 January 1801 (the first date the form takes),
// repeated every day until 31 December 9999 (2,994,615 dates): Repeat this
// date ticked and the until date typed in the entry form, OK pressed, to the
// form's close, in a copy of the world; this thread runs its events between
// the steps of the save as the window's thread does. Then the sqlite3 shell
// inserts the same rows (their values and the series' id) into the same
// table of another copy of the entries' file, in one transaction. Counters:
// vs_sqlite3_same_table, the save over the shell's time; holdMs, the longest
// one pass of this thread's events took (OK's own included); peakGrowthMB,
// the process's memory at its peak beyond what it held before OK; same_rows,
// 1 when both wrote as many dates with the same dates and days of the month.
void BM_RepeatSeries3MDates(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<WorldCopy>(n);
        const QString floorFile = world->dir + QStringLiteral("/floor.nkf");
        if (!world->opened || QProcess::execute(QStringLiteral("cp"), {world->dir + QStringLiteral("/MyNotes.nkf"), floorFile}) != 0) {
            state.SkipWithError("the world could not be copied and opened");
            break;
        }
        ::sync();
        Context& ctx = *world->ctx;
        const int first = dayNumberFromDate(QDate(1801, 1, 8));
        const int last = dayNumberFromDate(QDate(9999, 12, 31));
        ctx.request = InsertRecord;
        bool ended = false;
        NoteForm* form = openNoteForm(ctx, &world->window, QStringLiteral("Daily walk"), first, 0, [&ended](int) { ended = true; });
        if (!form) {
            state.SkipWithError("the entry form did not open");
            break;
        }
        RepeatTab* tab = form->repeatTab();
        tab->repeatBox()->click();
        tab->untilEdit()->setText(formatDate(last, u"D17b"));
        emit tab->untilEdit()->editingFinished();
        QCoreApplication::processEvents();
        const PeakMemory peak;
        state.ResumeTiming();
        QElapsedTimer call;
        call.start();
        form->pressOk();
        const double okMs = double(call.nsecsElapsed()) / 1e6;   // taken before the events run
        const double hold = std::max(okMs, runEventsUntil(ended));
        const double saveMs = double(call.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        state.counters["peakGrowthMB"] = peak.moreMb();
        state.counters["holdMs"] = hold;
        SqlDatabase& db = world->program->storage().db();
        SqlStatement* id = db.prepare(QStringLiteral("SELECT SysID FROM notes.Notes WHERE NName = 'Daily walk' AND ParentSysID = SysID"));
        id->bind({});
        const int32_t base = id->step() == 1 ? int32_t(id->columnInt(0)) : 0;
        id->reset();
        const QString saved = seriesFigures(db, QStringLiteral("notes.Notes"), base, first);
        state.counters["entries"] = saved.section(u'/', 0, 0).toDouble();
        world->program.reset();
        // The same rows, from the shell, into the other copy of the file.
        const int today = dayNumberFromDate(world->clock.now().date());
        const QString script =
            QStringLiteral("BEGIN;\nWITH RECURSIVE c(d) AS (SELECT %1 UNION ALL SELECT d+1 FROM c WHERE d < %2)\n"
                           "INSERT INTO Notes(ParentSysID,NDate,DAYNUMBER,CREATEDON,MAKEDATE,LASTGENERATE,NName,RepeatThisDate,"
                           "DAYGROUP,WEEKGROUP,MONTHGROUP,SPECIALGROUP,NOWEEKENDS,REPEATUNTIL,NNote)\n"
                           "SELECT %3, d, CAST(strftime('%d', julianday('1800-12-28') + d) AS INTEGER), %4, %4, %4, 'Daily walk', "
                           "1, 127, 31, 4095, 1, '1', %2, x'' FROM c;\nCOMMIT;\n")
                .arg(first + 1)
                .arg(last)
                .arg(base)
                .arg(today);
        const QString scriptFile = world->dir + QStringLiteral("/floor.sql");
        QFile f(scriptFile);
        const bool written = f.open(QIODevice::WriteOnly) && f.write(script.toUtf8()) > 0;
        f.close();
        const double floorMs = written ? shellMs(floorFile, scriptFile) : -1;
        SqlDatabase floorDb;
        const QString floorFigures = floorDb.open(floorFile) ? seriesFigures(floorDb, QStringLiteral("Notes"), base, first) : QString();
        const bool same = !saved.isEmpty() && floorFigures == saved;
        if (!same)
            std::fprintf(stderr, "the series' dates differ: saved %s, the shell %s\n", qPrintable(saved), qPrintable(floorFigures));
        floorDb.close();
        world.reset();
        state.ResumeTiming();
        if (floorMs <= 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
        state.counters["saveMs"] = saveMs;
        state.counters["floorMs"] = floorMs;
        state.counters["vs_sqlite3_same_table"] = saveMs / floorMs;
        state.counters["same_rows"] = same ? 1 : 0;
    }
}
BENCHMARK(BM_RepeatSeries3MDates)->Arg(k1M)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenDesktop();
    QApplication app(argc, argv);
    // The session of the peak memory figure runs in a process of its own,
    // started by this one, which holds the worlds' lock for it.
    if (argc > 2 && qstrcmp(argv[1], "--session-peak") == 0) {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return sessionPeak(QByteArray(argv[2]).toInt());
    }
    if (!bench::holdWorlds())
        return 1;
    // --make-data N: makes (or finds) the data of N entries and ends.
    if (argc > 2 && qstrcmp(argv[1], "--make-data") == 0) {
        const int n = QByteArray(argv[2]).toInt();
        if (!makeData(n)) {
            std::fprintf(stderr, "the data could not be made in %s\n", qPrintable(dataDir(n)));
            return 1;
        }
        std::printf("%s\n", qPrintable(dataDir(n)));
        return 0;
    }
    bench::runBenchmarks(argc, argv);
    g_session.reset();
    return 0;
}
