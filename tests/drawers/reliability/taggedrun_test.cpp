// A move of tagged entries killed in the middle of a slice: every entry is
// then wholly moved or untouched at the next start, with what is kept beside
// the entries (letter counts, the logs' name order) in step with them. A
// child process runs the move; its third slice ends it with SIGKILL a few
// entries into its transaction (had each entry a transaction of its own,
// those few would stay moved).
#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "drawers/tags/multitag.h"
#include "drawers/tags/tagmanager.h"
#include "support/bulksql.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace kn;
using ktest::scalar;

namespace {

constexpr int kEntries = 60;
constexpr int kSlice = 10;

// Kills the process once the slice's connection has changed some rows (a
// few entries of the slice, with what their triggers keep).
int killMidSlice(void* db)
{
    if (sqlite3_total_changes(static_cast<sqlite3*>(db)) >= 40)
        ::raise(SIGKILL);
    return 0;
}

// In the child: every entry tagged and moved to drawer 7, ten a slice; the
// third slice's connection is killed a few entries into its transaction.
[[noreturn]] void moveAndDie(const QString& dataDir)
{
    setMessageHook([](const MessageRequest&) { return 0; });
    Program program;
    if (!program.openData(dataDir))
        ::_exit(90);
    Context* ctx = program.contexts().start();
    ctx->currentDrawer = 1;
    for (int32_t id = 1; id <= kEntries; ++id)
        tagManager().setTag(kMainTagTable, id);
    Storage::setWriterOpened([](SqlDatabase& db) {
        static int slices = 0;
        if (++slices == 3)
            sqlite3_progress_handler(db.handle(), 20, &killMidSlice, db.handle());
    });
    auto run = MultiTagRun::change(*ctx, 1, MultiTagChange::Move, 7);
    run->setSliceEntries(kSlice);
    run->runToEnd();
    ::_exit(91);   // the kill did not come
}

TEST(TaggedRunKilled, EveryEntryIsWhollyMovedOrUntouchedAtTheNextStart)
{
    ktest::TempDataDir dir;
    {
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
        SqlDatabase& db = st.db();
        SqlTransaction tx(db);
        const QString numbers = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < ?) ");
        ASSERT_TRUE(ktest::runSql(db, numbers + QStringLiteral("INSERT INTO notes.Notes(NDate, Category, NName) "
                                                              "SELECT 1, 5, printf('Entry %02d', i) FROM c"),
                                  {int64_t(kEntries)}));
        // Two logs an entry: a move changes the logs' name order too, so each
        // slice commits two files.
        ASSERT_TRUE(ktest::runSql(db, numbers + QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, "
                                                              "LOGTIME, Description) SELECT 1+i%?, 1, 80000+i, 1000, 'call' FROM c"),
                                  {int64_t(2 * kEntries), int64_t(kEntries)}));
        ASSERT_TRUE(tx.commit());
    }
    const pid_t pid = ::fork();
    if (pid == 0)
        moveAndDie(dir.path());
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit code " << WEXITSTATUS(status);

    Program program;
    ASSERT_TRUE(program.openData(dir.path()));
    Storage& st = program.storage();
    program.storage().finishStartCheck();
    EXPECT_EQ(ktest::integrity(st, "notes"), QStringLiteral("ok"));
    EXPECT_EQ(ktest::integrity(st, "logfile"), QStringLiteral("ok"));
    EXPECT_EQ(scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes WHERE NDate=7 AND Category=0")), 2 * kSlice)
        << "the two slices that committed, and nothing of the third";
    EXPECT_EQ(scalar(st, QStringLiteral("SELECT count(*) FROM notes.Notes WHERE NDate=1 AND Category=5")), kEntries - 2 * kSlice);
    EXPECT_EQ(scalar(st, QStringLiteral("SELECT sum(N) FROM notes.NameGroups WHERE NDATE=7")), 2 * kSlice);
    EXPECT_EQ(scalar(st, QStringLiteral("SELECT sum(N) FROM notes.NameGroups WHERE NDATE=1")), kEntries - 2 * kSlice);
    EXPECT_EQ(scalar(st, QStringLiteral("SELECT count(*) FROM logfile.LogNameKeys k JOIN notes.Notes n ON n.SysID = k.MYNSYSID "
                                        "WHERE coalesce(k.CATEGORY, 0) <> n.Category")),
              0)
        << "the logs' name order holds each entry's category as stored";
}

} // namespace
