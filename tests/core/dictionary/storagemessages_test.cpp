// The user's words for a failed statement, worded from the SQLite layer's
// facts: the folder whose disk is full, what was moved away while the program
// runs, the folder that may not be written, the file damage was met in.
#include "core/dictionary/storagemessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kn;

namespace {

// A write that meets a full disk names the folder whose disk is full, and
// says nothing of what was kept: a long run saved part of its work (a file
// held to a few pages stands for the disk here).
TEST(StorageMessages, AFullDiskNamesTheDataFolder)
{
    QTemporaryDir dir;
    SqlDatabase db;
    db.setWording(&sqlFailureText);
    ASSERT_TRUE(db.open(QDir(dir.path()).filePath(QStringLiteral("t.db"))));
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE t(x)")));
    ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA max_page_count = 3")));
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO t VALUES(zeroblob(100000))")));
    EXPECT_EQ(db.errorText(), QStringLiteral("a disk is full: the data folder %1 has no room for more "
                                             "(database or disk is full)")
                                  .arg(QDir(dir.path()).absolutePath()));
}

// A journal that cannot be made (SQLite cannot open a file) is a folder
// moved away when the folder is gone, and SQLite's words otherwise.
TEST(StorageMessages, AFileThatCannotBeOpenedIsTheFolderMovedWhenItIsGone)
{
    QTemporaryDir dir;
    const QString here = QDir(dir.path()).filePath(QStringLiteral("Kestrelon.db"));
    QFile(here).open(QIODevice::WriteOnly);
    const QString gone = QDir(dir.path()).filePath(QStringLiteral("moved/Kestrelon.db"));
    const auto cantOpen = [](const QString& main, int category) {
        SqlFailure f;
        f.code = f.category = category;
        f.sqliteText = QString::fromUtf8(sqlite3_errstr(category));
        f.mainPath = main;
        return f;
    };
    EXPECT_EQ(sqlFailureText(cantOpen(gone, SQLITE_CANTOPEN)),
              QStringLiteral("the data folder %1 was moved or removed while Kestrelon runs: nothing can be saved until it is back "
                             "(unable to open database file)").arg(QFileInfo(gone).absolutePath()));
    EXPECT_TRUE(sqlFailureText(cantOpen(gone, SQLITE_IOERR)).startsWith(QStringLiteral("the data folder %1 was moved").arg(QFileInfo(gone).absolutePath())));
    EXPECT_EQ(sqlFailureText(cantOpen(here, SQLITE_CANTOPEN)), QStringLiteral("unable to open database file"));
    EXPECT_EQ(sqlFailureText(cantOpen(QString(), SQLITE_CANTOPEN)), QStringLiteral("unable to open database file"));
}

TEST(StorageMessages, AWriteRefusedSaysWhatWasMovedOrMayNotBeWritten)
{
    const QString main = QStringLiteral("/data/Kestrelon.db");
    const QString refused = QStringLiteral("attempt to write a readonly database");
    const auto readOnly = [&](const QString& missing) {
        SqlFailure f;
        f.code = f.category = SQLITE_READONLY;
        f.sqliteText = refused;
        f.mainPath = main;
        f.missingFile = missing;
        return f;
    };
    SqlFailure damaged;
    damaged.category = SQLITE_AUTH;
    damaged.sqliteText = QStringLiteral("not authorized");
    damaged.damage = true;
    damaged.damagedFiles = {QStringLiteral("MyNotes.nkf")};
    damaged.damageReason = QStringLiteral("database disk image is malformed");
    SqlFailure other;
    other.category = SQLITE_CONSTRAINT;
    other.sqliteText = QStringLiteral("UNIQUE constraint failed");
    const struct {
        SqlFailure failure;
        QString said;
    } cases[] = {
        {readOnly(main), QStringLiteral("the data folder /data was moved or removed while Kestrelon runs: nothing can be saved "
                                        "until it is back (%1)").arg(refused)},
        {readOnly(QStringLiteral("/data/MyNotes.nkf")),
         QStringLiteral("the table file /data/MyNotes.nkf was moved or removed while Kestrelon runs: nothing can be saved "
                        "to it until it is back (%1)").arg(refused)},
        {readOnly(QString()), QStringLiteral("the data folder /data cannot be written (%1)").arg(refused)},
        {damaged, QStringLiteral("MyNotes.nkf is damaged (database disk image is malformed): nothing is written to it "
                                 "until Kestrelon starts again")},
        {other, QStringLiteral("UNIQUE constraint failed")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlFailureText(c.failure), c.said);
}

} // namespace
