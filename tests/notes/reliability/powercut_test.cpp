// A power cut in the middle of a save leaves every file whole or untouched.
// A child process makes the save on real files through a layer (an SQLite
// file layer, and the plain-file calls of the durable saves) that keeps, for
// every file, what its last sync made durable and what was written since, and
// for every folder which names its last sync made durable (a new folder
// itself is such a name, in the folder that holds it). At the N-th sync
// the layer cuts the power: it ends the child after throwing away what was
// not synced (or only some of it, in a different order), and the parent then
// opens the data and checks it. Every sync of the save is a crash point, and
// so is the end of the save (with what it left unsynced).
#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/look/themefiles.h"
#include "core/registry/context.h"
#include "core/settings/settings.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "dates/repeatdates.h"
#include "dates/repeatrule.h"
#include "notes/noteformsession.h"
#include "platform/daynumber.h"
#include "platform/clock.h"
#include "platform/durablefile.h"
#include "support/fakewindow.h"
#include "support/powercutdisk.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace kn;

using namespace ktest::powercut;
using ktest::scalar;

namespace {

// ---- Child processes ----------------------------------------------------------

const QString kSeriesName = QStringLiteral("Standup");
// Day numbers in these tests are counted from here: a series saved with until 6 has its own entry
// on kDay and repeats on kDay + 1 to kDay + 6.
const int kDay = dayNumberFromDate(QDate(2026, 12, 1));

// One opened program with one started context, used by the child for its save and by the parent
// for its checks. A failed open does not stop the constructor, so callers must look at opened
// before they use the data.
struct Session {
    explicit Session(const QString& dataDir) : program(&clock)
    {
        opened = program.openData(dataDir);
        ctx = program.contexts().start();
        program.mainThread = ctx->threadNumber();
        ctx->currentDrawer = 3;
    }
    Managers& m() { return managers(*ctx); }
    // Declared before program, which is given its address: the clock is then built first and
    // destroyed last. Child and parent start at the same moment, before kDay.
    ManualClock clock{QDateTime(QDate(2026, 11, 20), QTime(9, 0))};
    Program program;
    Context* ctx = nullptr;
    bool opened = false;
};

// What the parent learns of a child. An exitCode of -1 stays when no pipe could be made, and is
// also given to a child ended by a signal.
struct ChildRun {
    int exitCode = -1;
    int syncs = 0;
    bool reportedDone = false;   // the save returned done before the power went
};

// The save in a child on dataDir; its result 0 means done.
using Work = std::function<int(Session&)>;

// Runs the save in a forked child and hears from it through a pipe, as nothing the child changes
// in memory comes back. With cutAt 0 no cut happens; 1 up to the number of syncs cuts inside the
// save, and one more than that cuts after it has returned. The exit code is 90 when the data did
// not open, and otherwise the save's own result unless a cut ended the child first.
ChildRun runChild(const QString& dataDir, const Work& work, int cutAt, Cut cut)
{
    ktest::beforeFork();
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Set before the session is built, so that a message shown while the data opens is
        // answered too and the child cannot wait for a user.
        setMessageHook([](const MessageRequest& r) { return messageUnattendedAnswer(r); });
        // Bytes written to the pipe stay readable after the child is gone, so the syncs made
        // before a cut are still counted by the parent.
        g_fd = fds[1];
        appPaths().dataPath = dataDir;
        // Both layers go in before the session: SQLite binds a connection to its file layer when
        // it opens, so databases opened earlier would get past the cut.
        installSqliteLayer();
        installFileLayer();
        Session s(dataDir);
        if (!s.opened)
            ::_exit(90);
        // The cut is set up only once the data is open, so it strikes the save and not the
        // opening.
        g_disk.cutAt = cutAt;
        g_disk.cut = cut;
        g_disk.root = QDir(dataDir).absolutePath();
        g_disk.arm();
        // The session is still open when _exit ends the child. No destructor runs, so no tidy
        // closing of the databases can write or sync what the save itself left undone.
        const int rc = work(s);
        // The byte goes out before the cut that may follow the save, so a run cut at that last
        // point counts as reported done and its check demands the new state. A cut inside the save
        // ends the child before this line.
        if (rc == 0)
            [[maybe_unused]] const ssize_t n = ::write(fds[1], "D", 1);
        // The power may also go once the save is over, before anything else syncs.
        if (cutAt == g_disk.syncs + 1)
            g_disk.powerCut();
        ::_exit(rc);
    }
    ::close(fds[1]);
    ChildRun run;
    char buf[512];
    // Reading ends when no write end is open any more, which is why the parent closed its own
    // first; with it open, this loop would wait for ever. The pipe is emptied before waitpid, so a
    // child with many syncs cannot block on a full pipe while the parent waits for it.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        for (ssize_t i = 0; i < n; ++i) {
            // Each comparison adds 0 or 1: the bytes "sssD" give 3 syncs and a save reported done.
            run.syncs += buf[i] == 's';
            run.reportedDone |= buf[i] == 'D';
        }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that crashed gives -1, which is neither the 0 of a finished save nor the 77 expected
    // of a cut, so it fails the test.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// ---- Checking what the cut left ---------------------------------------------

std::vector<int> childDates(Storage& st, int32_t baseId)
{
    std::vector<int> out;
    // A base entry has its own id as ParentSysID, so the second condition keeps it out of its
    // dates. The order lets the caller compare the result with a sorted list.
    SqlStatement* q = st.db().prepare(QStringLiteral("SELECT NDate FROM notes.Notes WHERE ParentSysID=? AND SysID<>? ORDER BY NDate"));
    q->bind({int64_t(baseId), int64_t(baseId)});
    while (q->step() == 1)
        out.push_back(int(q->columnInt(0)));
    q->reset();
    return out;
}

std::optional<NotesRecord> entry(Session& s, int32_t id)
{
    // A cursor of its own reads the row, so the row buffer of the session's managers is left as it
    // was. Any result but DbOk counts as no entry.
    Cursor<NotesRecord> c(s.program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
    c.rec().sysId = id;
    if (c.fetch(SysIdKey) != DbOk)
        return std::nullopt;
    return c.rec();
}

int32_t idOfName(Storage& st, const QString& name)
{
    SqlStatement* q = st.db().prepare(QStringLiteral("SELECT SysID FROM notes.Notes WHERE NName=?"));
    q->bind({name});
    // No such name gives 0, the id with which saveSeries adds a new entry instead of changing one.
    const int32_t id = q->step() == 1 ? int32_t(q->columnInt(0)) : 0;
    // Only one step was made, so the statement may still stand on a row; the reset ends its read.
    q->reset();
    return id;
}

// What no state after a cut may have; empty when there is none.
QStringList wholeStateProblems(Session& s)
{
    // Problems are gathered and not stopped at the first, so a failing cut shows all that is wrong
    // with its state. The checks go from the database structure to the links between rows, then to
    // the values derived from them.
    Storage& st = s.program.storage();
    QStringList out;
    // Entries and logs lie in two schemas, and one save can write to both, so each is checked for
    // itself before the queries that join them.
    for (const char* schema : {"notes", "logfile"})
        if (const QString v = ktest::integrity(st, schema); v != QLatin1String("ok"))
            out << QStringLiteral("%1: %2").arg(QLatin1String(schema), v);
    // Finds a delete that reached the entries but not the logs: the two schemas must change
    // together.
    if (const int64_t n = scalar(st, QStringLiteral("SELECT count(*) FROM logfile.LogFile WHERE MYNSYSID NOT IN (SELECT SysID FROM notes.Notes)")))
        out << QStringLiteral("%1 logs without their entry").arg(n);
    // 0 means that the entry belongs to no series. A base entry points to itself and passes as
    // long as it is there.
    if (const int64_t n = scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes WHERE ParentSysID<>0 AND ParentSysID NOT IN (SELECT SysID FROM notes.Notes)")))
        out << QStringLiteral("%1 dates without their entry").arg(n);
    // The kept totals of each day are what the logs give, readings included.
    const QString kept = ktest::textOf(st, QStringLiteral("SELECT group_concat(r, ';') FROM (SELECT CATEGORYTYPE || ',' || PERIOD || ',' || CATEGORY "
                                                 "|| ',' || LOGS || ',' || LOWREADING || ',' || HIGHREADING AS r FROM logfile.LogPeriodTotals "
                                                 "WHERE SPAN = 0 ORDER BY CATEGORYTYPE, PERIOD, CATEGORY)"));
    // Builds the same text from the logs alone, with the columns and the order of the kept totals,
    // so that equal texts mean equal totals. A LOGTIME of 0 is no reading: the log is counted, but
    // left out of the lowest and highest, which are 0 when the group has no reading at all.
    // Pending logs are not counted.
    const QString counted = ktest::textOf(st, QStringLiteral(
        "SELECT group_concat(r, ';') FROM (SELECT f.CATEGORYTYPE || ',' || f.LogDate || ',' || coalesce(n.Category, 0) || ',' || count(*) "
        "|| ',' || coalesce(min(f.LOGTIME) FILTER (WHERE f.LOGTIME <> 0), 0) || ',' || coalesce(max(f.LOGTIME) FILTER (WHERE f.LOGTIME <> 0), 0) "
        "AS r FROM logfile.LogFile f LEFT JOIN notes.Notes n ON n.SysID = f.MYNSYSID WHERE f.Pending = 0 "
        "GROUP BY f.CATEGORYTYPE, f.LogDate, coalesce(n.Category, 0) ORDER BY f.CATEGORYTYPE, f.LogDate, coalesce(n.Category, 0))"));
    if (kept != counted)
        out << QStringLiteral("kept day totals %1, the logs give %2").arg(kept, counted);
    // Every base entry's dates are the ones its rule gives.
    SqlStatement* q = st.db().prepare(QStringLiteral("SELECT SysID FROM notes.Notes WHERE ParentSysID=SysID"));
    q->bind({});
    // The ids are collected and the statement reset before the loop, which runs other queries for
    // each of them.
    std::vector<int32_t> bases;
    while (q->step() == 1)
        bases.push_back(int32_t(q->columnInt(0)));
    q->reset();
    for (int32_t id : bases) {
        const std::optional<NotesRecord> base = entry(s, id);
        // The rule as stored now decides, not the one the test asked for: a new until date beside
        // the old dates is reported, and so are new dates beside the old rule. A base that cannot
        // be read is expected to have none.
        std::vector<int> want = base ? repeatSchedule(*base).dates : std::vector<int>{};
        // childDates comes back in date order, so the rule's dates are sorted before the two lists
        // are compared element by element.
        std::sort(want.begin(), want.end());
        if (childDates(st, id) != want)
            out << QStringLiteral("entry %1 has %2 dates, its rule gives %3").arg(id).arg(childDates(st, id).size()).arg(want.size());
    }
    return out;
}

// A repeating appointment saved from the entry form.
int saveSeries(Session& s, int32_t id, int until, RepeatAction action)
{
    // An id of 0 adds a new series, any other id changes that entry; until is counted in days from
    // kDay. The result is 0 when the form accepted, 3 when the entry was not found, 4 when the
    // form did not open and 5 when it refused, so it can be handed on as the result of a child's
    // work.
    Context& ctx = *s.ctx;
    if (id) {
        // The form is given no id: for a change it works on the row that the context's managers
        // hold, so that row must be fetched first.
        s.m().notes.rec().sysId = id;
        if (s.m().notes.tryFetch(SysIdKey) != DbOk)
            return 3;
    }
    // Set before the form is built on this context, as it tells the form whether to add or to
    // change.
    ctx.request = id ? ChangeRecord : InsertRecord;
    NoteFormSession form(ctx, {{}, kDay, 0});
    ktest::FakeWindow window;
    if (!form.open(window))
        return 4;
    NotesRecord& r = form.rec();
    // Only a new entry gets a name and a rule, here every day with no weekday, week or month left
    // out. A changed one keeps its stored rule and gets nothing but another until date.
    if (!id) {
        r.nName = kSeriesName;
        r.repeatThisDate = 1;
        r.specialGroup = RepeatEveryDay;
        r.dayGroup = kAllWeekdays;
        r.weekGroup = kAllOccurrences;
        r.monthGroup = kAllMonths;
    }
    r.repeatUntil = kDay + until;
    // Stands in for the question about the dates, so the test chooses whether they are generated
    // or regenerated.
    form.repeatOnOk = [action](NoteFormSession&) { return RepeatSavePlan{action}; };
    // The result is kept while the form is closed, which is done after a refusal as well.
    const bool ok = form.accept();
    form.close();
    return ok ? 0 : 5;
}

// Fixed answers in place of the machine's own, so that two saves into the same folder can be
// compared byte by byte.
SettingsEnvironment settingsEnv(const QString& dir)
{
    SettingsEnvironment env;
    env.dataPath = dir;
    env.winVersion = QStringLiteral("Linux");
    env.picturesFolder = [] { return QStringLiteral("/home/u/Pictures"); };
    env.programsFolder = [] { return QStringLiteral("/usr/bin"); };
    return env;
}

// SetUp builds one original data folder for each test. The cuts are made on copies of it, so every
// one starts from the same files and the original stays as it was.
class PowerCutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageHook([](const MessageRequest& r) { return messageUnattendedAnswer(r); });
        appPaths().dataPath = original();
        // This session ends when SetUp returns, so the databases are closed before a test copies
        // the folder.
        Session s(original());
        ASSERT_TRUE(s.opened);
        // An entry with three logs, each the day's latest reading, beside
        // another entry's earlier one on the first day (the deleted logs'
        // day totals are read again from it); and a repeating appointment
        // with its dates.
        Managers& m = s.m();
        int32_t entries[2] = {};
        for (int32_t& e : entries) {
            ASSERT_EQ(m.notes.primeRecord(), DbOk);
            m.notes.rec().nDate = 3;
            // The address tells the first element from the second: the first becomes the entry to
            // delete, the other the one that must keep its log.
            m.notes.rec().nName = &e == &entries[0] ? QStringLiteral("Victim") : QStringLiteral("Witness");
            ASSERT_EQ(m.notes.insert(), DbOk);
            e = m.notes.rec().sysId;
            // The category is set before any log is added, so the totals kept for the logs and the
            // recount in wholeStateProblems both group them under 7.
            ASSERT_TRUE(s.program.storage().db().exec(QStringLiteral("UPDATE notes.Notes SET Category = 7 WHERE SysID = %1").arg(e)));
        }
        victim = entries[0];
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(m.primeLogFor(i < 3 ? victim : entries[1]), DbOk);
            // The fourth log falls on the first day again, as 3 % 3 is 0. That day then has two
            // logs with readings 1000 and 5000000; once the victim is deleted, one log is left and
            // 1000 must be both lowest and highest.
            m.logFile.rec().logDate = kDay + i % 3;
            m.logFile.rec().logTime = i < 3 ? 5000000 + i : 1000;
            m.logFile.rec().description = QStringLiteral("call %1").arg(i);
            ASSERT_EQ(m.logFile.insert(), DbOk);
        }
        ASSERT_EQ(saveSeries(s, 0, 6, RepeatAction::Generate), 0);
        base = idOfName(s.program.storage(), kSeriesName);
        // The entry's own day is not among its dates, so until 6 gives exactly six.
        ASSERT_EQ(childDates(s.program.storage(), base).size(), 6u);
        // The settings file and a theme file.
        Settings settings;
        // The first load writes the settings file, which the next line makes sure of; the settings
        // test needs an old file to compare with.
        regValuesLoad(settings, 0, settingsEnv(original()));
        ASSERT_TRUE(QFileInfo::exists(original() + QLatin1Char('/') + settingsFileName()));
        QDir().mkpath(original() + QStringLiteral("/Themes"));
        // The old and the new theme differ in length as well as in text, so a half overwritten or
        // cut off file equals neither.
        writeWhole(original() + QStringLiteral("/Themes/Sky.xml"), QByteArray("<theme>old sky</theme>\n"));
        writeWhole(dir.file(QStringLiteral("Sky.xml")), QByteArray("<theme>new sky, a longer one</theme>\n"));
    }
    void TearDown() override { setMessageHook({}); }

    QString original() const { return dir.file(QStringLiteral("original")); }
    QString work() const { return dir.file(QStringLiteral("work")); }

    // Cuts the power at every sync of the save and once after it, in each
    // way; check(session, reportedDone) looks at what is left. Returns the
    // number of cuts made.
    int cutEverywhere(const Work& save, const std::function<void(Session&, bool done)>& check)
    {
        // The clean run on a fresh copy only counts the syncs. Each later run must reach the same
        // ones, as the cut points are taken from this count.
        copyFolder(original(), work());
        const ChildRun clean = runChild(work(), save, 0, Cut::Kill);
        EXPECT_EQ(clean.exitCode, 0);
        EXPECT_GT(clean.syncs, 0);
        int cuts = 0;
        // With N syncs this makes 3 * N cuts inside the save and 2 after it: one sync gives 5
        // cuts, three give 11. The tests' lower limits on the number of cuts rest on this.
        for (int at = 1; at <= clean.syncs + 1; ++at) {
            for (Cut cut : {Cut::Kill, Cut::Lose, Cut::Reorder}) {
                if (at > clean.syncs && cut == Cut::Kill)
                    continue;   // the clean run itself
                const QString where = QStringLiteral("power cut (%1) at sync %2 of %3")
                                          .arg(QLatin1String(cut == Cut::Kill ? "kill" : cut == Cut::Lose ? "lose" : "reorder"))
                                          .arg(at)
                                          .arg(clean.syncs);
                SCOPED_TRACE(where.toStdString());
                // The last cut left its traces in the work folder, so it is replaced before the
                // next one.
                copyFolder(original(), work());
                const ChildRun run = runChild(work(), save, at, cut);
                // 77 is how a child ends when the power is cut. Any other code means that the save
                // ended without reaching this sync, and the state would prove nothing.
                EXPECT_EQ(run.exitCode, 77);
                ++cuts;
                // Opening is part of the test, as SQLite repairs an interrupted transaction from
                // its journal when the data is next used. The layers were installed in the child
                // only, so the parent reads the real files.
                Session s(work());
                EXPECT_TRUE(s.opened) << s.program.storage().errorText().toStdString();
                // Nothing can be queried without open data, so this cut is given up, but the
                // remaining ones are still tried.
                if (!s.opened)
                    continue;
                // Comparing with the empty text makes a failure print the problems themselves.
                EXPECT_EQ(wholeStateProblems(s).join(QLatin1Char('\n')).toStdString(), "");
                check(s, run.reportedDone);
            }
        }
        RecordProperty("power_cuts", cuts);
        return cuts;
    }

    ktest::TempDataDir dir;
    // Both ids are taken from the original folder and hold in every copy, as the database files
    // are copied whole.
    int32_t victim = 0;
    int32_t base = 0;
};

TEST_F(PowerCutTest, CascadeDeleteIsWholeOrUntouched)
{
    const int cuts = cutEverywhere(
        [this](Session& s) {
            // deleteEntry is given no id and works on the current row, so the victim is fetched
            // first.
            s.m().notes.rec().sysId = victim;
            if (s.m().notes.tryFetch(SysIdKey) != DbOk)
                return 2;
            return s.m().relations.deleteEntry() == DbOk ? 0 : 1;
        },
        [this](Session& s, bool done) {
            Storage& st = s.program.storage();
            const bool there = scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes WHERE SysID=?"), victim) == 1;
            // The entry must have all three of its logs or, once gone, none; one or two would be a
            // half-made delete.
            EXPECT_EQ(scalar(st, QStringLiteral("SELECT count(*) FROM logfile.LogFile WHERE MYNSYSID=?"), victim), there ? 3 : 0);
            // Without the report either state is right: the cut may strike after the delete became
            // durable but before the call returned.
            if (done) {
                EXPECT_FALSE(there) << "a delete reported done stays done";
            }
        });
    EXPECT_GT(cuts, 10);
}

TEST_F(PowerCutTest, NewSeriesIsWrittenWithItsEntryOrNotAtAll)
{
    const int cuts = cutEverywhere([](Session& s) { return saveSeries(s, 0, 9, RepeatAction::Generate); },
                                   [](Session& s, bool done) {
                                       Storage& st = s.program.storage();
                                       SqlStatement* q = st.db().prepare(QStringLiteral("SELECT count(*) FROM notes.Notes WHERE NName=? AND ParentSysID=SysID"));
                                       q->bind({kSeriesName});
                                       // A query that gives no row becomes -1, which fails the
                                       // check below instead of passing for no series.
                                       const int64_t bases = q->step() == 1 ? q->columnInt(0) : -1;
                                       q->reset();
                                       // The original already has one series of this name, so 1
                                       // means that the new one was not written and 2 that it was.
                                       // That it has all nine dates is checked by
                                       // wholeStateProblems.
                                       EXPECT_TRUE(bases == 1 || bases == 2) << bases;
                                       if (done) {
                                           EXPECT_EQ(bases, 2) << "a series reported saved stays";
                                       }
                                   });
    EXPECT_GT(cuts, 10);
}

TEST_F(PowerCutTest, RegeneratedSeriesFollowsTheStoredRule)
{
    const int cuts = cutEverywhere([this](Session& s) { return saveSeries(s, base, 3, RepeatAction::Regenerate); },
                                   [this](Session& s, bool done) {
                                       const std::optional<NotesRecord> b = entry(s, base);
                                       ASSERT_TRUE(b.has_value());
                                       const size_t dates = childDates(s.program.storage(), base).size();
                                       // Six dates are the old series and three the new one.
                                       // Either count must also fit the stored until date, which
                                       // wholeStateProblems has compared by then.
                                       EXPECT_TRUE(dates == 6 || dates == 3) << dates;
                                       if (done) {
                                           EXPECT_EQ(dates, 3u) << "a regeneration reported done stays";
                                       }
                                   });
    EXPECT_GT(cuts, 10);
}

TEST_F(PowerCutTest, SettingsFileIsOldOrNewWhole)
{
    const QString file = QStringLiteral("/") + settingsFileName();
    const QByteArray before = readWhole(original() + file);
    const auto save = [](Session& s) {
        Settings settings;
        const SettingsEnvironment env = settingsEnv(s.program.storage().dataDir());
        // The stored settings are loaded first, so the save differs from the old file by the one
        // value changed below.
        regValuesLoad(settings, 0, env);
        settings.registry.futureDays = 777;
        return regValuesSave(settings, env).ok ? 0 : 1;
    };
    // One uncut save gives the bytes of the new file. They must differ from the old ones, or the
    // check for old or new could not tell a save from none.
    copyFolder(original(), work());
    ASSERT_EQ(runChild(work(), save, 0, Cut::Kill).exitCode, 0);
    const QByteArray after = readWhole(work() + file);
    ASSERT_NE(after, before);
    const int cuts = cutEverywhere(save, [&](Session&, bool done) {
        const QByteArray now = readWhole(work() + file);
        EXPECT_TRUE(now == before || now == after) << now.size() << " bytes";
        if (done) {
            EXPECT_EQ(now, after) << "a save reported done stays";
        }
    });
    // A single sync already gives five cuts: three at the sync and two after the save.
    EXPECT_GE(cuts, 5);
}

TEST_F(PowerCutTest, ThemeFileUpdateKeepsTheOldFileOrTheNewOneWhole)
{
    const QByteArray before = readWhole(original() + QStringLiteral("/Themes/Sky.xml"));
    const QByteArray after = readWhole(dir.file(QStringLiteral("Sky.xml")));
    const QString source = dir.file(QStringLiteral("Sky.xml"));
    const auto save = [source](Session& s) {
        const QString themes = s.program.storage().dataDir() + QStringLiteral("/Themes");
        // updateFile may change the field it is given, so each run works on its own copy of the
        // source path.
        QString field = source;
        // The callback answers yes to replacing the file that is there. Getting the old value back
        // means that the update failed, which becomes result 1.
        const QString value = updateFile(QStringLiteral("old"), field, themes, [](const QString&, const QString&) { return true; });
        return value == QStringLiteral("old") ? 1 : 0;
    };
    const int cuts = cutEverywhere(save, [&](Session&, bool done) {
        const QByteArray now = readWhole(work() + QStringLiteral("/Themes/Sky.xml"));
        EXPECT_TRUE(now == before || now == after) << "'" << now.toStdString() << "'";
        if (done) {
            EXPECT_EQ(now, after) << "an update reported done stays";
        }
    });
    EXPECT_GE(cuts, 5);
}

TEST_F(PowerCutTest, ThemeCopiedIntoANewFolderStaysWithTheFolder)
{
    const QString source = dir.file(QStringLiteral("Sky.xml"));
    const QByteArray after = readWhole(source);
    const auto save = [source](Session& s) {
        // The original has no such folder, so the save must make it. The file lasts only if the
        // folder's own name was made durable too.
        const QString themes = s.program.storage().dataDir() + QStringLiteral("/New Themes");
        QString field = source;
        const QString value = updateFile(QStringLiteral("old"), field, themes, [](const QString&, const QString&) { return true; });
        return value == QStringLiteral("old") ? 1 : 0;
    };
    const int cuts = cutEverywhere(save, [&](Session&, bool done) {
        const QByteArray now = readWhole(work() + QStringLiteral("/New Themes/Sky.xml"));
        // A cut before the copy is in place leaves nothing to read; a mere part of the new text is
        // refused.
        EXPECT_TRUE(now.isEmpty() || now == after) << "'" << now.toStdString() << "'";
        if (done) {
            EXPECT_EQ(now, after) << "a copy reported done stays, with the folder made for it";
        }
    });
    EXPECT_GE(cuts, 5);
}

} // namespace
