// The read scope: one read transaction over the reads of an action, which a
// write or a transaction always ends first, so no write waits in it.
#include "platform/sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kn;

namespace {

int64_t rowsIn(SqlDatabase& db)
{
    SqlStatement* st = db.prepare(QStringLiteral("SELECT count(*) FROM t"));
    if (!st)
        return -1;
    const int64_t n = st->step() == 1 ? st->columnInt(0) : -1;
    st->reset();
    return n;
}

bool addRow(SqlDatabase& db, int64_t x)
{
    SqlStatement* st = db.prepare(QStringLiteral("INSERT INTO t VALUES(?)"));
    if (!st)
        return false;
    st->bind({x});
    const bool ok = st->step() == 0;
    st->reset();
    return ok;
}

struct TwoConnections : ::testing::Test {
    QTemporaryDir dir;
    SqlDatabase a, b;
    void SetUp() override
    {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("t.db"));
        ASSERT_TRUE(a.open(file));
        ASSERT_TRUE(a.exec(QStringLiteral("CREATE TABLE t(x)")));
        ASSERT_TRUE(addRow(a, 1));
        ASSERT_TRUE(b.open(file));
        // The other connection gives up at once on a locked file.
        sqlite3_busy_timeout(b.handle(), 0);
    }
};

} // namespace

TEST_F(TwoConnections, AReadScopeHoldsOneTransactionUntilAWriteEndsIt)
{
    {
        const SqlReadScope reads(a);
        EXPECT_TRUE(a.inTransaction());
        EXPECT_EQ(rowsIn(a), 1);
        // The other connection cannot write while the files are read.
        EXPECT_FALSE(addRow(b, 9));
        // A write of its own ends the scope first: it is committed at once,
        // not held until the scope ends.
        ASSERT_TRUE(addRow(a, 2));
        EXPECT_FALSE(a.inTransaction());
        EXPECT_EQ(rowsIn(b), 2);
    }
    EXPECT_FALSE(a.inTransaction());
    EXPECT_EQ(rowsIn(a), 2);
}

TEST_F(TwoConnections, ATransactionInsideAReadScopeIsATransactionOfItsOwn)
{
    const SqlReadScope reads(a);
    EXPECT_EQ(rowsIn(a), 1);
    {
        SqlTransaction tx(a);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(addRow(a, 2));
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(rowsIn(b), 2);
    {
        SqlTransaction tx(a);
        ASSERT_TRUE(addRow(a, 3));
    }   // rolled back
    EXPECT_EQ(rowsIn(b), 2);
}

TEST_F(TwoConnections, AReadScopeInsideATransactionLeavesItAlone)
{
    SqlTransaction tx(a);
    ASSERT_TRUE(addRow(a, 2));
    {
        const SqlReadScope reads(a);
        EXPECT_EQ(rowsIn(a), 2);
    }
    EXPECT_TRUE(a.inTransaction());
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(rowsIn(b), 2);
}

// The SQLite layer words nothing for the user: with no wording set, a failed
// write says SQLite's own words, and its facts name what the layer above
// words it from (the disk that is full, the file that was moved away). A
// file held to a few pages stands for a full disk here.
TEST(SqlDatabaseErrors, AFailureIsToldAsFactsInSqlitesOwnWords)
{
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "the file moved away" : "a full disk");
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("t.db"));
        SqlDatabase db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE t(x)")));
        if (moved)
            ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved")));
        else
            ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA max_page_count = 3")));
        EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO t VALUES(zeroblob(100000))")));
        const SqlFailure f = db.failure();
        EXPECT_EQ(f.category, moved ? SQLITE_READONLY : SQLITE_FULL);
        EXPECT_EQ(f.sqliteText, QString::fromUtf8(sqlite3_errstr(f.category)));
        EXPECT_EQ(db.errorText(), f.sqliteText);
        EXPECT_EQ(QFileInfo(f.mainPath).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
        EXPECT_EQ(f.missingFile, moved ? f.mainPath : QString());
        EXPECT_FALSE(f.damage);
    }
}
