// SQLite's page memory: a connection's cached pages come from the program's
// pieces of 2 MB and go back to the system with the connection.
#include "platform/pagememory.h"
#include "platform/sqlite.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kn;

namespace {

TEST(PageMemory, ACachesPagesComeFromThePiecesAndGoBackWithItsConnection)
{
    QTemporaryDir dir;
    const PageMemoryUse before = pageMemoryUse();
    {
        SqlDatabase db;
        ASSERT_TRUE(db.open(QDir(dir.path()).filePath(QStringLiteral("t.db"))));
        ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA cache_size=-20000")));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, pad TEXT)")));
        // About 5,000 pages of 4 KB, changed in one transaction and so all
        // in the cache at once.
        ASSERT_TRUE(db.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(db.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < 20000) "
                                           "INSERT INTO t SELECT i, printf('%.900d', i) FROM c")));
        const PageMemoryUse held = pageMemoryUse();
        EXPECT_GT(held.blocks - before.blocks, 4000);
        // Blocks of one piece are handed out before another is taken.
        EXPECT_LE(held.pieces - before.pieces, (held.blocks - before.blocks) / 400 + 2);
        ASSERT_TRUE(db.exec(QStringLiteral("COMMIT")));
        SqlStatement* sum = db.prepare(QStringLiteral("SELECT sum(length(pad)), count(*) FROM t"));
        ASSERT_TRUE(sum && sum->step() == 1);
        EXPECT_EQ(sum->columnInt(0), 20000 * 900);
        EXPECT_EQ(sum->columnInt(1), 20000);
        sum->reset();
    }
    const PageMemoryUse after = pageMemoryUse();
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_LE(after.pieces, before.pieces);
}

} // namespace
