// Writes that span two table files survive a crash whole or not at all. A child
// process does the work on real files through an SQLite file layer that counts
// every write, truncate, sync and file removal; it is killed (SIGKILL) or made
// to fail at each of them, and the parent then opens the data and checks it.
#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/startup/program.h"
#include "support/sqlitelayer.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace kn;

namespace {

// ---- A file layer over the system's that counts, kills and fails ----------

enum class Fault { None, Kill, Fail };

struct FaultPlan {
    Fault fault = Fault::None;
    int at = 0;            // the disk event (from 1) before which the fault strikes
    int progressFd = -1;   // each event is written here as one letter: w t s d
    bool armed = false;
    int events = 0;
};

FaultPlan g_plan;

// Returns the error to give instead of doing the event, or SQLITE_OK.
int diskEvent(char kind, int error)
{
    if (!g_plan.armed)
        return SQLITE_OK;
    ++g_plan.events;
    if (g_plan.progressFd >= 0)
        [[maybe_unused]] const ssize_t n = ::write(g_plan.progressFd, &kind, 1);
    if (g_plan.events != g_plan.at)
        return SQLITE_OK;
    if (g_plan.fault == Fault::Kill)
        ::raise(SIGKILL);
    return g_plan.fault == Fault::Fail ? error : SQLITE_OK;
}

using ktest::integrity;
using ktest::realFile;
using ktest::scalar;

int layerWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    if (const int rc = diskEvent('w', SQLITE_IOERR_WRITE))
        return rc;
    return realFile(f)->pMethods->xWrite(realFile(f), p, n, o);
}
int layerTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (const int rc = diskEvent('t', SQLITE_IOERR_TRUNCATE))
        return rc;
    return realFile(f)->pMethods->xTruncate(realFile(f), size);
}
// A killed process loses nothing it has written: the system keeps it. The
// syncs are counted but not made, which keeps the hundreds of runs quick.
int layerSync(sqlite3_file*, int)
{
    return diskEvent('s', SQLITE_IOERR_FSYNC);
}
int layerDelete(sqlite3_vfs*, const char* name, int)
{
    if (const int rc = diskEvent('d', SQLITE_IOERR_DELETE))
        return rc;
    return ktest::systemDelete(name, 0);
}

// Makes the counting layer the default for every connection opened after it.
void installFaultLayer()
{
    ktest::SqliteLayer layer;
    layer.write = layerWrite;
    layer.truncate = layerTruncate;
    layer.sync = layerSync;
    layer.remove = layerDelete;
    ktest::installSqliteLayer(layer, "kestrelon-faults");
}

// ---- Child processes ----------------------------------------------------

struct ChildRun {
    bool killed = false;
    int exitCode = -1;
    QByteArray output;     // the event letters and the lines the child wrote
    int events() const
    {
        int n = 0;
        for (char c : output)
            n += (c == 'w' || c == 't' || c == 's' || c == 'd') ? 1 : 0;
        return n;
    }
};

// The program's tables and a context, as the main window has them.
struct Session {
    explicit Session(const QString& dataDir)
    {
        opened = program.openData(dataDir);
        ctx = program.contexts().start();
        program.mainThread = ctx->threadNumber();
        ctx->currentDrawer = 3;
    }
    Managers& m() { return managers(*ctx); }
    Program program;
    Context* ctx = nullptr;
    bool opened = false;
};

// Runs work in a child process on dataDir with the fault plan; the child's
// exit code is work's result. With killAfterEvents, the parent kills the child
// itself once it has seen that many disk events.
ChildRun runChild(const QString& dataDir, FaultPlan plan, const std::function<int(Session&, int fd)>& work,
                  int killAfterEvents = 0)
{
    ktest::beforeFork();
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        setMessageHook([](const MessageRequest&) { return 0; });
        installFaultLayer();
        Session s(dataDir);
        if (!s.opened)
            ::_exit(90);
        plan.progressFd = fds[1];
        plan.armed = true;
        g_plan = plan;
        ::_exit(work(s, fds[1]));
    }
    ::close(fds[1]);
    ChildRun run;
    char buf[4096];
    bool sentKill = false;
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        run.output.append(buf, n);
        if (killAfterEvents > 0 && !sentKill && run.events() >= killAfterEvents) {
            ::kill(pid, SIGKILL);
            sentKill = true;
        }
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void report(int fd, char what, int32_t id)
{
    const QByteArray line = what + QByteArray::number(id) + '\n';
    [[maybe_unused]] const ssize_t n = ::write(fd, line.constData(), size_t(line.size()));
}

// ---- Checking what a crash left ----------------------------------------

// The logs of an entry, or -1 when the entry is gone.
int64_t logsOfEntry(Storage& st, int32_t id)
{
    if (scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes WHERE SysID=?"), id) != 1)
        return -1;
    return scalar(st, QStringLiteral("SELECT count(*) FROM logfile.LogFile WHERE MYNSYSID=?"), id);
}

// Problems that no state after a crash may have; empty when there are none.
QStringList wholeStateProblems(Storage& st)
{
    QStringList out;
    for (const char* schema : {"notes", "logfile"})
        if (const QString v = integrity(st, schema); v != QLatin1String("ok"))
            out << QStringLiteral("%1: %2").arg(QLatin1String(schema), v);
    if (const int64_t n = scalar(st, QStringLiteral("SELECT count(*) FROM logfile.LogFile WHERE MYNSYSID NOT IN (SELECT SysID FROM notes.Notes)")))
        out << QStringLiteral("%1 logs without their entry").arg(n);
    if (const int64_t n = scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes WHERE Pending<>0")))
        out << QStringLiteral("%1 pending entries after the clean-up").arg(n);
    // A stale rollback journal may stay until its file is next written; a
    // super-journal that no journal names any more is removed at the opening.
    for (const QString& f : QDir(st.dataDir()).entryList(QDir::Files))
        if (f.startsWith(Storage::mainFileName() + QStringLiteral("-mj")))
            out << QStringLiteral("%1 is left after opening").arg(f);
    return out;
}

void copyDir(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
}

int32_t addEntryWithLogs(Session& s, const QString& name, int logs)
{
    Managers& m = s.m();
    SqlTransaction tx(s.program.storage().db());
    if (m.notes.primeRecord() != DbOk)
        return 0;
    m.notes.rec().nDate = 3;
    m.notes.rec().nName = name;
    m.notes.rec().nNote = QByteArray(300, 'x');
    if (m.notes.insert() != DbOk)
        return 0;
    const int32_t id = m.notes.rec().sysId;
    for (int i = 0; i < logs; ++i) {
        if (m.primeLogFor(id) != DbOk)
            return 0;
        m.logFile.rec().logDate = 82000 + i;
        m.logFile.rec().description = QStringLiteral("call %1").arg(i);
        if (m.logFile.insert() != DbOk)
            return 0;
    }
    return tx.commit() ? id : 0;
}

int deleteEntry(Session& s, int32_t id)
{
    Managers& m = s.m();
    m.notes.rec().sysId = id;
    if (m.notes.tryFetch(SysIdKey) != DbOk)
        return 2;
    return m.relations.deleteEntry() == DbOk ? 0 : 1;
}

class CrashSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageHook([](const MessageRequest&) { return 0; });
        Session s(original());
        ASSERT_TRUE(s.opened);
        victim = addEntryWithLogs(s, QStringLiteral("Victim"), 3);
        bystander = addEntryWithLogs(s, QStringLiteral("Bystander"), 2);
        ASSERT_NE(victim, 0);
        ASSERT_NE(bystander, 0);
    }
    void TearDown() override { setMessageHook({}); }

    QString original() const { return dir.file(QStringLiteral("original")); }
    QString work() const { return dir.file(QStringLiteral("work")); }

    ktest::TempDataDir dir;
    int32_t victim = 0;
    int32_t bystander = 0;
};

TEST_F(CrashSafetyTest, CascadeDeleteIsWholeOrUndoneAtEveryDiskEvent)
{
    const auto deleteVictim = [this](Session& s, int) { return deleteEntry(s, victim); };

    // A run without faults: how many disk events the delete makes.
    copyDir(original(), work());
    const ChildRun clean = runChild(work(), {}, deleteVictim);
    ASSERT_EQ(clean.exitCode, 0);
    const int events = clean.events();
    ASSERT_GE(clean.output.count('s'), 4) << "the entries and the logs are both synced";

    std::map<QString, int> outcomes;
    for (Fault fault : {Fault::Kill, Fault::Fail}) {
        for (int at = 1; at <= events; ++at) {
            // Killed before every disk event; made to fail at every sync.
            if (fault == Fault::Fail && clean.output.at(at - 1) != 's')
                continue;
            const QString where = QStringLiteral("%1 at disk event %2 (%3) of %4")
                                      .arg(fault == Fault::Kill ? QStringLiteral("killed") : QStringLiteral("failed"))
                                      .arg(at)
                                      .arg(QLatin1Char(clean.output.at(at - 1)))
                                      .arg(events);
            SCOPED_TRACE(where.toStdString());
            copyDir(original(), work());
            FaultPlan plan;
            plan.fault = fault;
            plan.at = at;
            const ChildRun run = runChild(work(), plan, deleteVictim);
            ASSERT_EQ(run.killed, fault == Fault::Kill);

            Storage st;
            ASSERT_TRUE(st.open(work())) << st.errorText().toStdString();
            EXPECT_EQ(wholeStateProblems(st).join(QLatin1Char('\n')).toStdString(), "");
            const int64_t logs = logsOfEntry(st, victim);
            EXPECT_TRUE(logs == -1 || logs == 3) << "the entry and its logs are both there or both gone, not " << logs;
            EXPECT_EQ(logsOfEntry(st, bystander), 2);
            if (run.exitCode == 0) {
                EXPECT_EQ(logs, -1) << "a delete reported done is done";
            }
            ++outcomes[logs == -1 ? QStringLiteral("gone") : QStringLiteral("kept")];
        }
    }
    // The faults struck on both sides of the commit.
    EXPECT_GT(outcomes[QStringLiteral("gone")], 0);
    EXPECT_GT(outcomes[QStringLiteral("kept")], 0);
}

// A child adds entries with three logs each (one transaction) and deletes the
// oldest with its logs, reporting each commit; it is killed from outside after
// a random number of disk events, 100 times on the same data.
TEST_F(CrashSafetyTest, RandomKillStormLeavesNoHalfDoneWrite)
{
    copyDir(original(), work());
    const auto workload = [](Session& s, int fd) {
        std::deque<int32_t> live;
        Storage& st = s.program.storage();
        SqlStatement* q = st.db().prepare(QStringLiteral("SELECT SysID FROM notes.Notes WHERE NName LIKE 'Storm%' ORDER BY SysID"));
        q->bind({});
        while (q->step() == 1)
            live.push_back(int32_t(q->columnInt(0)));
        q->reset();
        for (int i = 0;; ++i) {
            // Deletes and adds take turns around a few live entries.
            if (live.size() >= 3 || (!live.empty() && i % 2 == 1)) {
                const int32_t id = live.front();
                report(fd, 'X', id);   // about to delete: the kill may leave it either way
                if (deleteEntry(s, id) != 0)
                    return 3;
                report(fd, 'D', id);
                live.pop_front();
            } else {
                const int32_t id = addEntryWithLogs(s, QStringLiteral("Storm %1").arg(i), 3);
                if (id == 0)
                    return 3;
                report(fd, 'A', id);
                live.push_back(id);
            }
        }
    };

    std::mt19937 random(20261214);
    // A delete hands its transaction to a connection of its own, and the kill
    // from outside lands some way after the event it was sent at: the range
    // reaches far enough past one add and one delete that runs end anywhere
    // in either, their commits included, and some deletes finish.
    std::uniform_int_distribution<int> killAfter(1, 240);
    std::set<int32_t> added, deleted, deleting;
    int insideWrite = 0;
    for (int kill = 1; kill <= 100; ++kill) {
        const int after = killAfter(random);
        SCOPED_TRACE(QStringLiteral("kill %1, after %2 disk events").arg(kill).arg(after).toStdString());
        const ChildRun run = runChild(work(), {}, workload, after);
        ASSERT_TRUE(run.killed) << "exit code " << run.exitCode;
        for (const QByteArray& line : run.output.split('\n')) {
            const qsizetype at = std::max({line.lastIndexOf('A'), line.lastIndexOf('D'), line.lastIndexOf('X')});
            if (at < 0)
                continue;
            const int32_t id = line.mid(at + 1).toInt();
            (line.at(at) == 'A' ? added : line.at(at) == 'D' ? deleted : deleting).insert(id);
        }
        if (!QDir(work()).entryList({QStringLiteral("*-journal")}, QDir::Files).isEmpty())
            ++insideWrite;

        Storage st;
        ASSERT_TRUE(st.open(work())) << st.errorText().toStdString();
        ASSERT_EQ(wholeStateProblems(st).join(QLatin1Char('\n')).toStdString(), "");
        SqlStatement* q = st.db().prepare(QStringLiteral("SELECT SysID FROM notes.Notes WHERE NName LIKE 'Storm%'"));
        q->bind({});
        std::set<int32_t> present;
        while (q->step() == 1)
            present.insert(int32_t(q->columnInt(0)));
        q->reset();
        for (int32_t id : present)
            ASSERT_EQ(logsOfEntry(st, id), 3) << "entry " << id << " has all its logs";
        for (int32_t id : added) {
            if (deleted.count(id)) {
                ASSERT_EQ(present.count(id), 0u) << "entry " << id << " was deleted";
            } else if (!deleting.count(id)) {
                ASSERT_EQ(present.count(id), 1u) << "entry " << id << " was added";
            }
        }
        ASSERT_EQ(logsOfEntry(st, victim), 3);
        ASSERT_EQ(logsOfEntry(st, bystander), 2);
    }
    // How many deletes finish before their kill depends on the build (the
    // sanitizer build writes fewer per run) and on how many pages a write
    // touches (each log also keeps its place in every sorted order); what
    // matters is that some did.
    EXPECT_GT(deleted.size(), 5u);
    EXPECT_GT(insideWrite, 30) << "the kills struck inside writes";
}

} // namespace
