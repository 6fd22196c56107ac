// Speed of repeating appointments: ten years of daily dates (3,650 entries)
// and one year of a weekly rule, each run replacing the series before it (the
// entry form's regeneration), in a temporary data directory of real files;
// and a new appointment of ten years of daily dates saved through the entry
// form, from its OK to its close (offscreen).
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "dates/repeatdates.h"
#include "dates/ui/repeattab.h"
#include "notes/ui/noteform.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
    }
    // A stored base entry from 1 January 2024 with this rule.
    NotesRecord base(uint8_t days, int years)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().nName = QStringLiteral("Stand-up meeting");
        c.rec().nNote = QByteArray("Room 4, bring the weekly figures.");
        c.rec().nDate = dayNumberFromDate(QDate(2024, 1, 1));
        c.rec().time = 900 * 3600 + 1;
        c.rec().repeatThisDate = 1;
        c.rec().specialGroup = RepeatEveryDay;
        c.rec().dayGroup = days;
        c.rec().weekGroup = kAllOccurrences;
        c.rec().monthGroup = kAllMonths;
        c.rec().noWeekends = QStringLiteral("1");
        c.rec().repeatUntil = c.rec().nDate + 365 * years;
        c.add();
        c.rec().parentSysId = c.rec().sysId;
        c.put();
        return c.rec();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Generation alone (the old series removed outside the timing), or the
// regeneration of the entry form: removal and generation in one run.
void runSeries(benchmark::State& state, uint8_t days, int years, bool regenerate)
{
    Fixture& f = fixture();
    const NotesRecord b = f.base(days, years);
    int written = 0;
    for (auto _ : state) {
        if (!regenerate) {
            state.PauseTiming();
            repeatRun(*f.ctx, b, true, false);
            state.ResumeTiming();
        }
        const DateRunResult r = repeatRun(*f.ctx, b, regenerate, true);
        written = r.written;
        benchmark::DoNotOptimize(written);
    }
    state.counters["entries"] = written;
    state.SetItemsProcessed(state.iterations() * written);
}

void BM_TenYearsOfDailyDates(benchmark::State& state) { runSeries(state, kAllWeekdays, 10, false); }
BENCHMARK(BM_TenYearsOfDailyDates)->Unit(benchmark::kMillisecond);

void BM_TenYearsOfDailyDatesRegenerated(benchmark::State& state) { runSeries(state, kAllWeekdays, 10, true); }
BENCHMARK(BM_TenYearsOfDailyDatesRegenerated)->Unit(benchmark::kMillisecond);

void BM_OneYearWeekly(benchmark::State& state) { runSeries(state, 2 /* Mondays */, 1, false); }
BENCHMARK(BM_OneYearWeekly)->Unit(benchmark::kMillisecond);

// The entry form of a new appointment on 1 January 2024, Repeat this date
// ticked, until ten years on, OK: timed from OK to the form's close, this
// thread running its events meanwhile. Each round's series is taken out
// again, untimed.
void BM_FormSaveTenYearsOfDailyDates(benchmark::State& state)
{
    Fixture& f = fixture();
    QWidget caller;
    const int first = dayNumberFromDate(QDate(2024, 1, 1));
    for (auto _ : state) {
        state.PauseTiming();
        f.ctx->request = InsertRecord;
        bool ended = false;
        NoteForm* form = openNoteForm(*f.ctx, &caller, QStringLiteral("Morning walk"), first, 0, [&ended](int) { ended = true; });
        if (!form) {
            state.SkipWithError("the entry form did not open");
            break;
        }
        RepeatTab* tab = form->repeatTab();
        tab->repeatBox()->click();
        tab->untilEdit()->setText(formatDate(first + 3652, u"D17b"));
        emit tab->untilEdit()->editingFinished();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        form->pressOk();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.program.storage().db().exec(QStringLiteral("DELETE FROM notes.Notes WHERE NName = 'Morning walk'"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FormSaveTenYearsOfDailyDates)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
