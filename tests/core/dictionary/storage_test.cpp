// Opening a data directory: data of older versions, and the start-up clean-up
// of pending records that must not read the whole table.
#include "core/dictionary/cursor.h"
#include "platform/statementjournal.h"
#include "support/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace kn;

namespace {

QString pragma(Storage& st, const QString& sql)
{
    SqlStatement* q = st.db().prepare(sql);
    if (!q)
        return QStringLiteral("error");
    q->bind({});
    const QString v = q->step() == 1 ? q->columnText(0) : QString();
    q->reset();
    return v;
}

bool exec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Data of the previous version: every file in WAL mode at schema version 2,
// without the pending index, and the last entry committed to the entries'
// WAL file only (the program ended without a checkpoint).
TEST(StorageTest, DataOfThePreviousVersionOpensWithEverythingItHeld)
{
    ktest::TempDataDir dir;
    {
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
    }
    const QStringList prefixes{QStringLiteral("MYN"), QStringLiteral("LOG"), QStringLiteral("CATD"), QStringLiteral("CAL")};
    for (const QString& f : Storage::fileNames()) {
        ASSERT_TRUE(exec(dir.file(f), "PRAGMA journal_mode=WAL; PRAGMA user_version=2;")) << f.toStdString();
        for (const QString& p : prefixes)
            exec(dir.file(f), QStringLiteral("DROP INDEX IF EXISTS %1_PENDING").arg(p).toUtf8().constData());
    }
    ASSERT_TRUE(exec(dir.file(QStringLiteral("MyNotes.nkf")), "INSERT INTO Notes(NDate, NName) VALUES(3, 'Checkpointed')"));
    const pid_t pid = ::fork();
    if (pid == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(dir.file(QStringLiteral("MyNotes.nkf")).toUtf8().constData(), &db);
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; INSERT INTO Notes(NDate, NName) VALUES(3, 'Only in the WAL')", nullptr,
                     nullptr, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(QFileInfo(dir.file(QStringLiteral("MyNotes.nkf-wal"))).size() > 0);

    Storage st;
    ASSERT_TRUE(st.open(dir.path())) << st.errorText().toStdString();
    EXPECT_EQ(pragma(st, QStringLiteral("SELECT group_concat(NName, ',') FROM notes.Notes")),
              QStringLiteral("Checkpointed,Only in the WAL"));
    for (const char* schema : {"notes", "logfile", "category", "formulas", "tagset", "tagfile", "tagfilep"}) {
        EXPECT_EQ(pragma(st, QStringLiteral("PRAGMA %1.journal_mode").arg(QLatin1String(schema))), QStringLiteral("delete")) << schema;
        EXPECT_EQ(pragma(st, QStringLiteral("PRAGMA %1.user_version").arg(QLatin1String(schema))),
                  QString::number(Storage::kSchemaVersion))
            << schema;
    }
    EXPECT_EQ(pragma(st, QStringLiteral("SELECT count(*) FROM notes.sqlite_master WHERE name='MYN_PENDING'")), QStringLiteral("1"));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*-wal")}, QDir::Files), QStringList());
}

// The main file holds no data: when it is spoilt it is made again, and no
// table file is taken for damaged.
TEST(StorageTest, ASpoiltMainFileIsMadeAgain)
{
    ktest::TempDataDir dir;
    {
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
        Cursor<NotesRecord> notes(st, NotesRecord::def(), QStringLiteral("Notes"));
        notes.rec().nName = QStringLiteral("Kept");
        ASSERT_EQ(notes.add(), DbOk);
    }
    QFile main(dir.file(Storage::mainFileName()));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    main.write(QByteArray(3000, 'm'));
    main.close();

    Storage st;
    ASSERT_TRUE(st.open(dir.path())) << st.errorText().toStdString();
    EXPECT_EQ(pragma(st, QStringLiteral("SELECT NName FROM notes.Notes")), QStringLiteral("Kept"));
}

// The clean-up at start reads a handful of pages, however many entries there are.
TEST(StorageTest, PendingCleanUpReadsOnlyThePendingRecords)
{
    ktest::TempDataDir dir;
    {
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
        Cursor<NotesRecord> notes(st, NotesRecord::def(), QStringLiteral("Notes"));
        Cursor<LogFileRecord> logs(st, LogFileRecord::def(), QStringLiteral("LogFile"));
        SqlTransaction tx(st.db());
        for (int i = 0; i < 5000; ++i) {
            notes.clear();
            notes.rec().nDate = 3;
            notes.rec().nName = QStringLiteral("Entry %1").arg(i);
            notes.rec().nNote = QByteArray(200, 'n');
            ASSERT_EQ(notes.add(i % 1000 == 7), DbOk);
            logs.clear();
            logs.rec().mynSysId = notes.rec().sysId;
            ASSERT_EQ(logs.add(), DbOk);
        }
        ASSERT_TRUE(tx.commit());
    }
    Storage st;
    ASSERT_TRUE(st.open(dir.path()));
    int current = 0, highest = 0;
    sqlite3_db_status(st.db().handle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
    st.removePendingRecords();
    sqlite3_db_status(st.db().handle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 0);
    EXPECT_LT(current, 120) << "pages read of the " << pragma(st, QStringLiteral("PRAGMA notes.page_count")).toStdString()
                            << " of the entries";
    EXPECT_EQ(pragma(st, QStringLiteral("SELECT count(*) FROM notes.Notes")), QStringLiteral("4995"));
    EXPECT_EQ(pragma(st, QStringLiteral("SELECT count(*) FROM logfile.LogFile")), QStringLiteral("4995")) << "with their logs";
}

// The numbered key of a table is its row id: no index of its own, in a new
// data directory or one of version 4, which keeps its rows and their lookups.
TEST(StorageTest, TheRowIdKeyHasNoIndexOfItsOwn)
{
    struct Table {
        const char* schema;
        const char* table;
        const char* index;
    } const tables[] = {{"notes", "Notes", "MYN_SYSIDKEY"},
                        {"logfile", "LogFile", "LOG_DydIDKey"},
                        {"category", "CategoriesDisk", "CATD_SYSIDKEY"},
                        {"formulas", "CalcTokens", "CAL_SYSIDKEY"}};
    auto indexCount = [](Storage& st, const Table& t) {
        return pragma(st, QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE name='%2'")
                              .arg(QLatin1String(t.schema), QLatin1String(t.index)));
    };
    ktest::TempDataDir dir;
    {
        Storage st;
        ASSERT_TRUE(st.open(dir.path()));
        for (const Table& t : tables)
            EXPECT_EQ(indexCount(st, t), QStringLiteral("0")) << t.index << " in a new directory";
        Cursor<NotesRecord> notes(st, NotesRecord::def(), QStringLiteral("Notes"));
        for (int i = 0; i < 30; ++i) {
            notes.clear();
            notes.rec().nDate = 2;
            notes.rec().nName = QStringLiteral("Contact %1").arg(i);
            ASSERT_EQ(notes.add(), DbOk);
        }
        // What version 4 held: a unique index of each numbered key.
        for (const Table& t : tables) {
            const QString column = QLatin1String(std::string_view(t.table) == "LogFile" ? "SYSID" : "SysID");
            ASSERT_TRUE(st.db().exec(QStringLiteral("CREATE UNIQUE INDEX %1.%2 ON %3(%4) WHERE NOT (%4=0)")
                                         .arg(QLatin1String(t.schema), QLatin1String(t.index), QLatin1String(t.table), column)));
        }
        for (const char* schema : {"notes", "logfile", "category", "formulas", "tagset", "tagfile", "tagfilep"})
            ASSERT_TRUE(st.db().exec(QStringLiteral("PRAGMA %1.user_version=4").arg(QLatin1String(schema))));
    }
    Storage st;
    ASSERT_TRUE(st.open(dir.path())) << st.errorText().toStdString();
    for (const Table& t : tables) {
        EXPECT_EQ(indexCount(st, t), QStringLiteral("0")) << t.index;
        EXPECT_EQ(pragma(st, QStringLiteral("PRAGMA %1.user_version").arg(QLatin1String(t.schema))),
                  QString::number(Storage::kSchemaVersion));
    }
    EXPECT_EQ(pragma(st, QStringLiteral("SELECT count(*) FROM notes.Notes")), QStringLiteral("30"));
    Cursor<NotesRecord> notes(st, NotesRecord::def(), QStringLiteral("Notes"));
    notes.rec().sysId = 17;
    ASSERT_EQ(notes.fetch(SysIdKey), DbOk);
    EXPECT_EQ(notes.rec().nName, QStringLiteral("Contact 16"));
    notes.set(SysIdKey);
    notes.rec().sysId = 28;
    notes.setFromBuffer();
    std::vector<int32_t> ids;
    for (const NotesRecord& r : notes.nextPage(5))
        ids.push_back(r.sysId);
    EXPECT_EQ(ids, (std::vector<int32_t>{28, 29, 30}));
    SqlStatement* plan = st.db().prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT NName FROM notes.Notes WHERE SysID=17"));
    ASSERT_TRUE(plan && plan->step() == 1);
    EXPECT_TRUE(plan->columnText(3).contains(QLatin1String("INTEGER PRIMARY KEY"))) << plan->columnText(3).toStdString();
    plan->reset();
}

// A statement that changes more than the part of its own journal kept in
// memory, inside a transaction, writes the rest to a temporary file and
// succeeds: a piece written there at once was written short and came back
// "database or disk is full".
TEST(StorageTest, ALargeStatementInATransactionMovesItsJournalToAFile)
{
    ktest::TempDataDir dir;
    Storage st;
    ASSERT_TRUE(st.open(dir.path()));
    const QString numbers = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1) ");
    const int fileWritesBefore = statementJournalFileWrites();
    SqlTransaction tx(st.db());
    ASSERT_TRUE(st.db().exec(numbers.arg(3999) + QStringLiteral("INSERT INTO notes.Notes(NDate, NName, NNote) SELECT 3, "
                                                                 "printf('Entry %d', i), zeroblob(300) FROM c")));
    // Every page of the entries written before is journalled again: about
    // 2 MB of the statement's own journal.
    ASSERT_TRUE(st.db().exec(numbers.arg(2999) + QStringLiteral("INSERT INTO notes.Notes(NDate, NName, LastName) SELECT 2, "
                                                                 "printf('Contact %d', i), 'Ann' FROM c")))
        << st.db().errorText().toStdString();
    ASSERT_TRUE(st.db().exec(QStringLiteral("UPDATE notes.Notes SET NName = NName || ' (changed)' WHERE NDate = 3")))
        << st.db().errorText().toStdString();
    ASSERT_TRUE(tx.commit()) << tx.errorText().toStdString();
    EXPECT_EQ(pragma(st, QStringLiteral("SELECT count(*) FROM notes.Notes WHERE NName LIKE '%(changed)'")), QStringLiteral("4000"));
    EXPECT_GT(statementJournalFileWrites(), fileWritesBefore) << "the journal stayed in memory: its file was not tried";
}

// A statement undone alone, and a savepoint rolled back to, read their pages
// back from both parts of their journal, the part in memory and the part on
// file; the transaction then commits what came before them.
TEST(StorageTest, AStatementUndoneAloneIsReadBackFromItsJournalInMemoryAndOnFile)
{
    ktest::TempDataDir dir;
    Storage st;
    ASSERT_TRUE(st.open(dir.path()));
    ASSERT_TRUE(st.db().exec(QStringLiteral("CREATE TABLE notes.Filler(id INTEGER PRIMARY KEY, v TEXT NOT NULL, pad BLOB)")));
    const QString sum = QStringLiteral("SELECT count(*) || ' ' || sum(length(v)) || ' ' || sum(v LIKE '%+') FROM notes.Filler");
    const int fileWritesBefore = statementJournalFileWrites();
    SqlTransaction tx(st.db());
    ASSERT_TRUE(st.db().exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < 5000) "
                                            "INSERT INTO notes.Filler SELECT i, printf('row %d', i), zeroblob(400) FROM c")));
    const QString written = pragma(st, sum);
    ASSERT_EQ(written, QStringLiteral("5000 38893 0"));
    // Every row is changed (2 MB of pages journalled) before the last one fails.
    EXPECT_FALSE(st.db().exec(QStringLiteral("UPDATE notes.Filler SET v = CASE WHEN id < 5000 THEN v || '+' END")));
    EXPECT_EQ(pragma(st, sum), written);
    {
        SqlTransaction inner(st.db());
        ASSERT_TRUE(st.db().exec(QStringLiteral("UPDATE notes.Filler SET v = v || '+', pad = zeroblob(300)")));
        EXPECT_EQ(pragma(st, sum), QStringLiteral("5000 43893 5000"));
        inner.rollback();
    }
    EXPECT_EQ(pragma(st, sum), written);
    ASSERT_TRUE(tx.commit()) << tx.errorText().toStdString();
    EXPECT_EQ(pragma(st, sum), written);
    EXPECT_EQ(pragma(st, QStringLiteral("PRAGMA notes.integrity_check")), QStringLiteral("ok"));
    EXPECT_GT(statementJournalFileWrites(), fileWritesBefore) << "the journals stayed in memory: their file was not read";
}

// A temporary table's journal (the program keeps log orders and category
// lists in temporary tables) is SQLite's own: past the part SQLite keeps in
// memory it is moved to a file in pieces of that part's size, each written
// in one call. A large statement on a temporary table that was filled
// before, committed and rolled back, reads back what it changed: a piece
// too large for one write came back "database or disk is full".
TEST(StorageTest, ALargeStatementOnATemporaryTableMovesItsJournalToAFile)
{
    ktest::TempDataDir dir;
    Storage st;
    ASSERT_TRUE(st.open(dir.path()));
    ASSERT_TRUE(st.db().exec(QStringLiteral("CREATE TEMP TABLE kn_filler(id INTEGER PRIMARY KEY, v TEXT NOT NULL, pad BLOB)")));
    ASSERT_TRUE(st.db().exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i < 5000) "
                                            "INSERT INTO temp.kn_filler SELECT i, printf('row %d', i), zeroblob(400) FROM c")));
    const QString sum = QStringLiteral("SELECT count(*) || ' ' || sum(length(v)) || ' ' || sum(v LIKE '%+') FROM temp.kn_filler");
    const QString written = pragma(st, sum);
    ASSERT_EQ(written, QStringLiteral("5000 38893 0"));
    // Every page of the table (2 MB) is journalled, in one statement and in a
    // transaction of several.
    ASSERT_TRUE(st.db().exec(QStringLiteral("UPDATE temp.kn_filler SET v = v || '+'"))) << st.db().errorText().toStdString();
    EXPECT_EQ(pragma(st, sum), QStringLiteral("5000 43893 5000"));
    {
        SqlTransaction tx(st.db());
        ASSERT_TRUE(st.db().exec(QStringLiteral("UPDATE temp.kn_filler SET v = v || '+', pad = zeroblob(300)")))
            << st.db().errorText().toStdString();
        ASSERT_TRUE(st.db().exec(QStringLiteral("UPDATE temp.kn_filler SET v = v || '+'"))) << st.db().errorText().toStdString();
        EXPECT_EQ(pragma(st, sum), QStringLiteral("5000 53893 5000"));
        tx.rollback();
    }
    EXPECT_EQ(pragma(st, sum), QStringLiteral("5000 43893 5000"));
    EXPECT_EQ(pragma(st, QStringLiteral("PRAGMA temp.integrity_check")), QStringLiteral("ok"));
}

} // namespace
