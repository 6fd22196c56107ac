// The program's answers as the data grows: N entries in one note drawer,
// 0.6 N contacts, 0.2 N dated entries and 5 N logs of the note drawer (N is
// KESTRELON_BENCH_ENTRIES, 100,000 unless set; run it again with 1000000).
// The switches and the letter locate are timed on the real main window, from
// the key or click to the end of its repaint (offscreen); the log totals by
// the logic; the peak memory of a session that sorts the logs once in a
// process of its own; the labels preview of every contact from the read labels
// to its first sheet painted.
//
// The data is made by bulk SQL in one transaction and kept under /tmp
// (kestrelon-scale-<N>, or KESTRELON_BENCH_DIR) for the next run; remove the
// folder to make it again.
#include "benchwindow.h"
#include "core/dictionary/storage.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "drawers/mainlogic.h"
#include "drawers/ui/mainwindow.h"
#include "exchange/printhelp/labels.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "exchange/printhelp/ui/labelprint.h"
#include "notes/logs/logstore.h"
#include "platform/daynumber.h"
#include "platform/sqlite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTabBar>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

using namespace kn;

namespace {

int entries()
{
    const int n = qEnvironmentVariableIntValue("KESTRELON_BENCH_ENTRIES");
    return n > 0 ? n : 100000;
}

constexpr int kFirstLogDay = 80000;
constexpr int kLogDays = 3000;

// KESTRELON_BENCH_DIR names another folder for the data.
QString dataDir()
{
    const QString dir = qEnvironmentVariable("KESTRELON_BENCH_DIR");
    return dir.isEmpty() ? QStringLiteral("/tmp/kestrelon-scale-%1").arg(entries()) : dir;
}

bool run(SqlDatabase& db, const QString& sql, const std::vector<SqlValue>& args = {})
{
    SqlStatement* st = db.prepare(sql);
    if (!st)
        return false;
    st->bind(args);
    const bool ok = st->step() >= 0;
    st->reset();
    return ok;
}

// The data's layout: data made by an older layout is made again.
constexpr char kDataVersion[] = "2";

// Makes the data once; later runs find it ready.
bool makeData()
{
    const QString dir = dataDir();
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
    const int n = entries();
    const QString numbers = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < ?-1) ");
    SqlTransaction tx(db);
    bool ok = true;
    // Five categories of the note drawer; the fifth is hidden.
    for (int c = 1; c <= 5; ++c)
        ok = ok && run(db, QStringLiteral("INSERT INTO category.CategoriesDisk(SYSID, CATEGORYTYPE, DECRIPTION, HIDDEN) VALUES(?,3,?,?)"),
                       {int64_t(100 + c), QStringLiteral("Category %1").arg(c), int64_t(c == 5)});
    // The note drawer's entries first, so that their ids are 1..N.
    ok = ok && run(db, numbers + QStringLiteral("INSERT INTO notes.Notes(NDate, Category, NName, NNote) SELECT 3, "
                                                "CASE WHEN i%6=0 THEN 0 ELSE 100+i%6 END, char(65+(i*7)%26) || printf(' entry %07d', i), "
                                                "CAST('Some text of the entry' AS BLOB) FROM c"),
                   {int64_t(n)});
    ok = ok && run(db, numbers + QStringLiteral("INSERT INTO notes.Notes(NDate, NName, FirstName, LastName, Address1, City, STATE, ZIP) "
                                                "SELECT 2, char(65+(i*11)%26) || printf(' contact %07d', i), 'Ann', printf('Contact %d', i), "
                                                "printf('%d Main Street', i%900+1), 'Springfield', 'IL', '62701' FROM c"),
                   {int64_t(n * 6 / 10)});
    // Three years of dated entries, about 18 a day at N = 100,000.
    const int first = dayNumberFromDate(QDate(2023, 1, 1));
    const int days = dayNumberFromDate(QDate(2026, 1, 1)) - first;
    ok = ok && run(db, numbers + QStringLiteral("INSERT INTO notes.Notes(NDate, TIME, NName) SELECT ?+i%?, (i%48)*180000+1, "
                                                "printf('Appointment %d', i) FROM c"),
                   {int64_t(n / 5), int64_t(first), int64_t(days)});
    ok = ok && run(db, numbers + QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, BILLABLE, LogDate, LOGTIME, "
                                                "ELAPSEDTIME, EXPENSE, Description) SELECT 1+i%?, 3, i%2, ?+i%?, 1000+i, 150, 1050, "
                                                "printf('Log %d', i%97) FROM c"),
                   {int64_t(n * 5), int64_t(n), int64_t(kFirstLogDay), int64_t(kLogDays)});
    ok = ok && tx.commit();
    storage.close();
    if (!ok)
        return false;
    QFile f(ready);
    if (f.open(QIODevice::WriteOnly))
        f.write(kDataVersion);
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

struct Session {
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    std::unique_ptr<MainWindow> window;
    PaintCount* listPaints = nullptr;

    Session()
    {
        qputenv("KESTRELON_MESSAGE_LOG", QDir(dataDir()).filePath(QStringLiteral("messages.log")).toLocal8Bit());
        appPaths().dataPath = dataDir();
        program.openData(dataDir());
        window = bench::showMainWindow(program, ctx);
        auto* list = window->findChild<QTableView*>();
        listPaints = new PaintCount(list->viewport());
        list->viewport()->installEventFilter(listPaints);
    }
    // Waits until the drawer is switched and the window painted with it;
    // false when that did not happen within 5 s.
    bool painted(int drawer, int paintsBefore)
    {
        QElapsedTimer t;
        t.start();
        while ((ctx->currentDrawer != drawer || listPaints->paints == paintsBefore) && t.elapsed() < 5000)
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
        run(program.storage().db(), QStringLiteral("UPDATE notes.Notes SET TIMEUNTIL = TIMEUNTIL + 1 WHERE SysID = 1"));
    }
};

std::unique_ptr<Session> g_session;

Session& session()
{
    if (!g_session)
        g_session = std::make_unique<Session>();
    return *g_session;
}

// Alt+2 into the drawer of N entries from the drawer of Alt+1, painted. With
// the argument 0 the drawer was shown before (a repeat visit); with 1 the
// entries changed in between (a first visit).
void BM_SwitchPainted(benchmark::State& state)
{
    Session& s = session();
    const bool first = state.range(0) != 0;
    // The drawer once before, so that the first round is no first start.
    s.press(Qt::Key_2, Qt::AltModifier, 3);
    for (auto _ : state) {
        state.PauseTiming();
        if (!s.press(Qt::Key_1, Qt::AltModifier, 7)) {
            state.SkipWithError("Alt+1 did not switch");
            break;
        }
        if (first)
            s.touchEntries();
        state.ResumeTiming();
        if (!s.press(Qt::Key_2, Qt::AltModifier, 3)) {
            state.SkipWithError("Alt+2 did not switch");
            break;
        }
    }
    state.SetLabel(first ? "first visit" : "repeat visit");
}
BENCHMARK(BM_SwitchPainted)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

// The letter tab "M" chosen just after a first visit to the drawer of N
// entries, to the end of the repaint.
void BM_FirstLocatePainted(benchmark::State& state)
{
    Session& s = session();
    for (auto _ : state) {
        state.PauseTiming();
        s.press(Qt::Key_1, Qt::AltModifier, 7);
        s.touchEntries();
        s.press(Qt::Key_2, Qt::AltModifier, 3);
        const int before = s.listPaints->paints;
        state.ResumeTiming();
        emit s.window->letterTabs()->tabBarClicked(12);
        if (!s.painted(3, before)) {
            state.SkipWithError("the list was not painted");
            break;
        }
    }
    // The letter's first entry is chosen: the data has entries under every letter.
    if (!s.window->logic().selected().nName.startsWith(u'M'))
        state.SkipWithError("the locate did not reach the entries under M");
}
BENCHMARK(BM_FirstLocatePainted)->Iterations(20)->Unit(benchmark::kMillisecond);

// The totals of the log browse's first page over the drawer's 5 N logs
// (argument 0: every date up to the last, as the "Any" page opens), over a
// month in the middle (1), and of one category over every date (2).
void BM_LogTotals(benchmark::State& state)
{
    Session& s = session();
    LogStore store(s.program.storage(), s.program.tables());
    const LogBrowseFilter filters[] = {
        {3, 1, kFirstLogDay + kLogDays, 0},
        {3, kFirstLogDay + 1517, kFirstLogDay + 1547, 0},
        {3, 1, kFirstLogDay + kLogDays, 102},
    };
    const LogBrowseFilter& filter = filters[state.range(0)];
    for (auto _ : state) {
        auto totals = store.browseTotals(filter, false);
        benchmark::DoNotOptimize(totals);
    }
    const char* labels[] = {"every date", "a month", "one category"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_LogTotals)->Arg(0)->Arg(1)->Arg(2)->Iterations(10)->Unit(benchmark::kMillisecond);

// A session in a process of its own: the main window on the note drawer and
// one sort of its logs by description; prints its peak resident memory in MB.
int sessionPeak()
{
    {
        Session s;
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
    for (auto _ : state) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--session-peak")});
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
BENCHMARK(BM_SessionPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The labels of every contact tagged (ids N+1 to 1.6 N), from the
// start of the run (the click) to the preview's first sheet on screen, as the
// print menu runs it: slices of the run until a sheet's labels are found, then
// the preview; the counter is the memory the run and the preview took with
// the whole run read behind the preview.
void BM_LabelsPreview(benchmark::State& state)
{
    Session& s = session();
    QPrinter printer(QPrinter::HighResolution);
    prepareLabelPrinter(printer);
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const int n = entries();
        auto run = std::make_shared<AddressLabelRun>(s.program.storage(), [n](int32_t id) { return id > n && id <= n + n * 6 / 10; }, 0, 0);
        while (run->step(4000) && run->count() < kLabelsPerSheet) {
        }
        auto* preview = new LabelPreview(&printer, run, 0, 0, s.window.get());
        preview->labelsGrew(run->finished());
        preview->resize(900, 1000);
        preview->open();
        QElapsedTimer t;
        t.start();
        while (preview->sheetsPainted() == 0 && t.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        while (run->step(4000)) {
        }
        preview->labelsGrew(true);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        state.counters["labels"] = double(run->count());
        state.counters["peakGrowthMB"] = double(after.ru_maxrss - before.ru_maxrss) / 1024;
        delete preview;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LabelsPreview)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::useOffscreenDesktop();
    if (!makeData()) {
        std::fprintf(stderr, "the data could not be made in %s\n", qPrintable(dataDir()));
        return 1;
    }
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--session-peak") == 0) {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return sessionPeak();
    }
    bench::runBenchmarks(argc, argv);
    g_session.reset();
    return 0;
}
