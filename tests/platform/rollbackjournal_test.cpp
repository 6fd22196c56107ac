// A table file's rollback journal written in large pieces: a transaction that
// changes thousands of pages writes its journal in a few calls, and the
// database file is never changed before the journal holds every page it
// overwrites, even on a connection that does not sync.
#include "platform/rollbackjournal.h"
#include "platform/sqlite.h"
#include "support/sqlitelayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace kn;

namespace {

constexpr int kRows = 20000;

int64_t valueOf(SqlDatabase& db, const QString& sql)
{
    SqlStatement* st = db.prepare(sql);
    if (!st)
        return -1;
    const int64_t v = st->step() == 1 ? st->columnInt(0) : -1;
    st->reset();
    return v;
}

// A table with an index whose order is not the rows': a change of every
// tenth row changes pages all over both.
bool makeTable(SqlDatabase& db)
{
    return db.exec(QStringLiteral("PRAGMA page_size=4096"))
           && db.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, pad TEXT, v INTEGER)"))
           && db.exec(QStringLiteral("CREATE INDEX t_k ON t(k, pad)"))
           && db.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
                                     "INSERT INTO t SELECT i, (i * 7919) % %1, printf('%.150d', i), 0 FROM c")
                          .arg(kRows));
}

// The calls that wrote to a file, of every thread of the process, as the system counts them.
long long writeCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

const QString kChange = QStringLiteral("UPDATE t SET k = k + 1, pad = 'x' || pad WHERE id % 10 = 0");
const QString kSum = QStringLiteral("SELECT sum(k) + sum(length(pad)) + sum(v) FROM t");

struct RollbackJournal : ::testing::Test {
    QTemporaryDir dir;
    QString file() const { return QDir(dir.path()).filePath(QStringLiteral("t.db")); }
};

TEST_F(RollbackJournal, ATransactionOfThousandsOfPagesWritesItsJournalInAFewPieces)
{
    SqlDatabase db;
    ASSERT_TRUE(db.open(file()));
    ASSERT_TRUE(makeTable(db));
    // The transaction's pages fit in the cache: none goes to the file before the commit.
    ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA synchronous=FULL")) && db.exec(QStringLiteral("PRAGMA cache_size=-40000")));
    const auto pagesWritten = [&db] {
        int pages = 0, highest = 0;
        sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &pages, &highest, 0);
        return pages;
    };
    const int pagesBefore = pagesWritten();
    const long long before = rollbackJournalFileWrites();
    const long long callsBefore = writeCalls();
    ASSERT_TRUE(db.exec(kChange));
    const long long calls = writeCalls() - callsBefore;
    const int pages = pagesWritten() - pagesBefore;
    // Each journaled page is three appends of SQLite's: a page number, the
    // page and its checksum; the commit then writes each page to the file,
    // one call each. Journaled in pieces, the journal adds a few calls.
    ASSERT_GT(pages, 1000);
    EXPECT_LT(calls, pages + pages / 10) << pages << " pages";
    EXPECT_GT(rollbackJournalFileWrites() - before, 0);
    EXPECT_EQ(valueOf(db, QStringLiteral("SELECT count(*) FROM t WHERE pad LIKE 'x%'")), kRows / 10);
    db.close();
    // What the commit left is whole when opened again.
    ASSERT_TRUE(db.open(file()));
    EXPECT_EQ(valueOf(db, QStringLiteral("SELECT count(*) FROM t WHERE pad LIKE 'x%'")), kRows / 10);
    SqlStatement* check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check && check->step() == 1);
    EXPECT_EQ(check->columnText(0), QStringLiteral("ok"));
    check->reset();
}

// The child's layer ends the process right after the first write of a
// table's page to the database file has reached it: what the journal holds
// then is all there is.
namespace killed {
bool g_armed = false;

bool isDatabase(const char* path)
{
    const size_t n = std::strlen(path);
    return n >= 5 && std::strcmp(path + n - 5, "/t.db") == 0;
}

int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    const int rc = ktest::realFile(f)->pMethods->xWrite(ktest::realFile(f), data, amount, offset);
    // Past the file's first page, which holds only its change counter.
    if (g_armed && offset > 0 && isDatabase(ktest::layerFile(f)->path))
        ::_exit(0);
    return rc;
}
} // namespace killed

TEST_F(RollbackJournal, AConnectionThatDoesNotSyncStillJournalsEveryPageBeforeTheFileChanges)
{
    int64_t sumBefore = 0;
    {
        SqlDatabase db;
        ASSERT_TRUE(db.open(file()));
        ASSERT_TRUE(makeTable(db));
        sumBefore = valueOf(db, kSum);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ktest::installSqliteLayer({killed::write}, "killed-at-the-first-write");
        SqlDatabase db;
        // Without a sync nothing makes the journal reach its file before the
        // commit writes the database file; a journal this small is one piece.
        const bool ok = db.open(file()) && db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        killed::g_armed = ok;
        db.exec(QStringLiteral("UPDATE t SET v = v + 1 WHERE id <= 400"));
        ::_exit(3); // the file was never written
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child ended before it wrote the database file";
    // The journal left behind undoes the page the file got.
    SqlDatabase db;
    ASSERT_TRUE(db.open(file()));
    SqlStatement* check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check && check->step() == 1);
    EXPECT_EQ(check->columnText(0), QStringLiteral("ok"));
    check->reset();
    EXPECT_EQ(valueOf(db, kSum), sumBefore);
    EXPECT_EQ(valueOf(db, QStringLiteral("SELECT count(*) FROM t WHERE v <> 0")), 0);
}

} // namespace
