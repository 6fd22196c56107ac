/*
 * Runs the record cursor against real table files in a temporary directory. The fixture opens one
 * storage for each test, puts notes in through a short-lived cursor of its own and lets the test
 * read them back through another cursor on the same storage. Reading follows one path: fill the
 * record buffer where a search needs it, choose a key or a view, then step until something other
 * than DbOk comes back. The last test opens its own storage twice, to see an older file upgraded.
 */
#include "core/dictionary/cursor.h"
#include "support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kn;

namespace {

class CursorTest : public ::testing::Test {
protected:
    // A fatal failure here keeps googletest from running the test body, so no test works on a
    // storage that did not open.
    void SetUp() override { ASSERT_TRUE(storage.open(dir.path())) << storage.errorText().toStdString(); }

    // Adds through a cursor that lives only for this call, so the caller's cursors keep their
    // buffers and positions. The id returned is the one add() put into the buffer.
    int addNote(int32_t nDate, const QString& name, int32_t time = 0)
    {
        Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().nDate = nDate;
        c.rec().nName = name;
        c.rec().time = time;
        EXPECT_EQ(c.add(), DbOk);
        return c.rec().sysId;
    }

    // Goes on from where the cursor stands and does not rewind it: callers choose a key or call
    // resetPosition() first. Any code but DbOk ends the walk, so a read error shows only as a list
    // that is too short.
    QStringList walk(Cursor<NotesRecord>& c, bool forward = true)
    {
        QStringList names;
        while ((forward ? c.next() : c.previous()) == DbOk)
            names << c.rec().nName;
        return names;
    }

    // Declared before the storage and so destroyed after it.
    ktest::TempDataDir dir;
    Storage storage;
};

TEST_F(CursorTest, CreatesEveryTableFile)
{
    for (const QString& f : Storage::fileNames())
        EXPECT_TRUE(QFile::exists(dir.file(f))) << f.toStdString();
}

TEST_F(CursorTest, NameKeyIgnoresCaseAndKeepsDuplicates)
{
    addNote(3, QStringLiteral("banana"));
    addNote(3, QStringLiteral("Apple"));
    addNote(3, QStringLiteral("cherry"));
    addNote(3, QStringLiteral("apple"));
    addNote(5, QStringLiteral("Aardvark")); // another drawer

    Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
    Cursor<NotesRecord>::View v;
    v.key = NameKey;
    // Fixes the first part of the key, the drawer number, so the note in drawer 5 stays out and
    // four of the five rows remain.
    v.equal = {int64_t(3)};
    c.setView(v);
    const QStringList names = walk(c);
    // Stops the test on a wrong size, because the lines below index the list.
    ASSERT_EQ(names.size(), 4);
    // Compared in lower case because the order between "Apple" and "apple" is left open; only
    // their place before "banana" is fixed.
    EXPECT_EQ(names[0].toLower(), QStringLiteral("apple"));
    EXPECT_EQ(names[1].toLower(), QStringLiteral("apple"));
    EXPECT_EQ(names[2], QStringLiteral("banana"));
    EXPECT_EQ(names[3], QStringLiteral("cherry"));
    EXPECT_EQ(c.count(), 4);
}

TEST_F(CursorTest, NextAndPreviousStopAtBothEnds)
{
    addNote(1, QStringLiteral("a"));
    addNote(1, QStringLiteral("b"));
    Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
    c.set(NameKey);
    EXPECT_EQ(walk(c), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(c.next(), DbNoRecord);            // past the end stays there
    // Clears the position, so the next previous() starts from the last record of the key.
    c.resetPosition();
    EXPECT_EQ(walk(c, false), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(c.previous(), DbNoRecord);
    // Turning round in the middle.
    c.resetPosition();
    // Two steps forward stand on "b"; one step back must give "a", not "b" a second time.
    ASSERT_EQ(c.next(), DbOk);
    ASSERT_EQ(c.next(), DbOk);
    ASSERT_EQ(c.previous(), DbOk);
    EXPECT_EQ(c.rec().nName, QStringLiteral("a"));
}

TEST_F(CursorTest, OptionalKeyLeavesOutEmptyRecords)
{
    Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
    c.rec().nName = QStringLiteral("old");
    c.add();
    // Empties the buffer so the second record takes nothing over from the first.
    c.clear();
    c.rec().nName = QStringLiteral("new");
    c.rec().createdOn = 80000;
    c.add();
    // "old" was stored with an empty createdOn, so this key has no place for it; NameKey below
    // lists both records.
    c.set(CreatedOnKey);
    EXPECT_EQ(walk(c), QStringList{QStringLiteral("new")});
    c.set(NameKey);
    EXPECT_EQ(walk(c).size(), 2);
}

TEST_F(CursorTest, ViewWithDateRangeAndFilter)
{
    // Appointments: dates are day numbers above 10.
    struct { int date; int time; const char* name; } rows[] = {
        {80000, 900, "before"}, {80001, 500, "late"}, {80001, 100, "early"}, {80002, 0, "skipme"},
        {80003, 0, "last"}, {80004, 0, "after"},
    };
    for (auto& r : rows)
        addNote(r.date, QString::fromLatin1(r.name), r.time);
    addNote(3, QStringLiteral("a note"));

    Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
    Cursor<NotesRecord>::View v;
    v.key = DateKey;
    // Both bounds belong to the range: 80001 and 80003 stay, while 80000, 80004 and the note with
    // date 3 fall outside.
    v.low = int64_t(80001);
    v.high = int64_t(80003);
    // Written in capitals although the row holds "skipme", so the comparison must ignore case.
    // Four rows lie in the date range and this leaves three.
    v.filters.push_back({NotesRecord::def().fieldIndex("NName"), FilterOp::NotEqual, QStringLiteral("SKIPME")});
    c.setView(v);
    // "early" comes before "late" although it was added after it: within day 80001 the key orders
    // by time, 100 before 500.
    EXPECT_EQ(walk(c), (QStringList{QStringLiteral("early"), QStringLiteral("late"), QStringLiteral("last")}));
}

TEST_F(CursorTest, LocateFromBufferFindsFirstAtOrAfter)
{
    for (const char* n : {"alpha", "bravo", "charlie", "delta"})
        addNote(4, QString::fromLatin1(n));
    Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
    Cursor<NotesRecord>::View v;
    v.key = NameKey;
    v.equal = {int64_t(4)};
    c.setView(v);
    c.rec().nDate = 4;
    c.rec().nName = QStringLiteral("C");
    // Places the cursor by the buffer's values instead of at the view's start. "C" matches no
    // name, so the next record is the first one after it, "charlie". With case counted, "C" would
    // sort before "alpha" and the walk would begin there.
    c.setFromBuffer();
    ASSERT_EQ(c.next(), DbOk);
    EXPECT_EQ(c.rec().nName, QStringLiteral("charlie"));
    ASSERT_EQ(c.next(), DbOk);
    EXPECT_EQ(c.rec().nName, QStringLiteral("delta"));
}

TEST_F(CursorTest, IdsAreNeverGivenTwice)
{
    const int a = addNote(1, QStringLiteral("a"));
    const int b = addNote(1, QStringLiteral("b"));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
    c.rec().sysId = b;
    ASSERT_EQ(c.fetch(SysIdKey), DbOk);
    ASSERT_EQ(c.remove(), DbOk);
    // Row 2 is gone and 1 is the highest id left, yet the new note gets 3.
    EXPECT_EQ(addNote(1, QStringLiteral("c")), 3);
    // Also after the files are closed and opened again.
    storage.close();
    ASSERT_TRUE(storage.open(dir.path()));
    // The cursor made before the close is used again on the reopened storage.
    c.rec().sysId = 3;
    ASSERT_EQ(c.fetch(SysIdKey), DbOk);
    ASSERT_EQ(c.remove(), DbOk);
    EXPECT_EQ(addNote(1, QStringLiteral("d")), 4);
}

TEST_F(CursorTest, FetchByIdZeroFindsNothing)
{
    addNote(1, QStringLiteral("a"));
    Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
    c.rec().sysId = 0;
    EXPECT_EQ(c.fetch(SysIdKey), DbNotFound);
}

TEST_F(CursorTest, FailedWriteLeavesTableUnchanged)
{
    Cursor<TagSetRecord> c(storage, TagSetRecord::def(), QStringLiteral("TagSet_"));
    c.rec().tbl = -1;
    c.rec().description = QStringLiteral("first");
    ASSERT_EQ(c.add(), DbOk);
    // The buffer still holds tbl -1, so this add meets the unique key that the first record
    // occupies.
    c.rec().description = QStringLiteral("second");
    EXPECT_EQ(c.add(), DbDuplicateKey);
    EXPECT_TRUE(storage.lastErrorText().contains(QStringLiteral("TS_:TblKey")));
    c.set(0);
    // The refused record must neither be added nor replace the first one's description.
    EXPECT_EQ(c.count(), 1);
    ASSERT_EQ(c.next(), DbOk);
    EXPECT_EQ(c.rec().description, QStringLiteral("first"));

    // A transaction that fails half-way leaves nothing behind.
    addNote(1, QStringLiteral("keep"));
    {
        SqlTransaction tx(storage.db());
        // Written by a cursor of its own, but on the same connection, so the rollback takes it
        // back as well.
        addNote(1, QStringLiteral("gone"));
        c.rec().tbl = -1;
        EXPECT_EQ(c.add(), DbDuplicateKey);
        tx.rollback();
    }
    Cursor<NotesRecord> n(storage, NotesRecord::def(), QStringLiteral("Notes"));
    n.set(NameKey);
    EXPECT_EQ(n.count(), 1);
}

TEST_F(CursorTest, TextHoldsZeroBytesAndIsCutToItsWidth)
{
    Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
    // Zero bytes and 0xff check that the note is stored by its length and as raw bytes: neither a
    // terminator nor a text conversion may change it.
    QByteArray cipher(16, '\0');
    cipher[3] = char(0xff);
    cipher[9] = 'x';
    // Makes 7016 bytes, more than the field holds. The cut must fall at the end, since the first
    // 16 bytes are compared below.
    c.rec().nNote = cipher + QByteArray(7000, 'y');
    c.rec().nName = QString(60, QLatin1Char('n'));
    ASSERT_EQ(c.add(), DbOk);
    const int id = c.rec().sysId;
    // Without this the checks could pass on values left in the buffer by the add.
    c.clear();
    c.rec().sysId = id;
    ASSERT_EQ(c.fetch(SysIdKey), DbOk);
    EXPECT_EQ(c.rec().nNote.size(), NotesRecord::kNoteBytes);
    EXPECT_EQ(c.rec().nNote.left(16), cipher);
    EXPECT_EQ(c.rec().nName.size(), 45);
}

// Rows as another version or the sqlite3 shell may leave them: key values
// that the record cannot hold as stored. A walk meets each row once.
TEST_F(CursorTest, WalksPassRowsWhoseKeyTheRecordCannotHold)
{
    const struct {
        const char* what;
        const char* values;   // ParentSysID, NDate, TIME, NName
    } cases[] = {
        {"a name longer than its field", "7, 80000, 0, 'm' || printf('%060d', 0)"},
        {"a name with a trailing blank", "7, 80000, 0, 'm '"},
        {"a name that is no UTF-8", "7, 80000, 0, CAST(x'6dff' AS TEXT)"},
        {"a name with a zero byte", "7, 80000, 0, 'm' || char(0) || 'n'"},
        {"a name stored as bytes", "7, 80000, 0, x'6d6e'"},
        {"a date with a fraction", "7, 80000.5, 0, 'm'"},
        {"a text for a date", "7, 'soon', 0, 'm'"},
        {"a date past 32 bits", "7, 4294967296 + 80000, 0, 'm'"},
        {"a time past 32 bits", "7, 80000, 4294967296 + 5, 'm'"},
    };
    // Plain SQL goes round the cursor, which would fit the values to the record's fields first.
    // The values are pasted in as expressions, so SQLite itself evaluates the printf, CAST and
    // char calls.
    const QString insert = QStringLiteral("INSERT INTO ") + qualifiedTable(NotesRecord::def())
                           + QStringLiteral("(ParentSysID,NDate,TIME,NName) VALUES(%1)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(storage.db().run(QStringLiteral("DELETE FROM ") + qualifiedTable(NotesRecord::def()), {}));
        ASSERT_TRUE(storage.db().run(insert.arg(QStringLiteral("7, 80000, 0, 'a'")), {}));
        ASSERT_TRUE(storage.db().run(insert.arg(QLatin1String(c.values)), {})) << storage.db().errorText().toStdString();
        // SQLite sorts text after numbers, so in date order this row lies beyond the odd one. A
        // walk that loses its place at the odd row misses this one or repeats a row.
        ASSERT_TRUE(storage.db().run(insert.arg(QStringLiteral("7, 'zzz', 0, 'zz'")), {}));
        Cursor<NotesRecord> cur(storage, NotesRecord::def(), QStringLiteral("Notes"));
        for (const int key : {int(ParentIdKey), int(DateKey), int(NameKey), int(DateNameKey)}) {
            cur.set(key);
            int rows = 0;
            // The bound ends a walk that keeps meeting the same row: it stops at 4 and fails the
            // check instead of looping for ever.
            while (cur.next() == DbOk && rows <= 3)
                ++rows;
            EXPECT_EQ(rows, 3) << "key " << key;
        }
        // A series read in pages, as its removal reads it.
        Cursor<NotesRecord>::View series;
        series.key = ParentIdKey;
        series.equal = {int64_t(7)};
        cur.setView(series);
        size_t paged = 0;
        // An empty page marks the end. Three rows in pages of two make the cursor resume from a
        // page's last row at least once.
        for (auto page = cur.nextPage(2); !page.empty() && paged <= 3; page = cur.nextPage(2))
            paged += page.size();
        EXPECT_EQ(paged, 3u);
    }
}

TEST_F(CursorTest, PendingRecordsStayOutOfWalksAndGoAtCleanUp)
{
    Cursor<NotesRecord> c(storage, NotesRecord::def(), QStringLiteral("Notes"));
    c.rec().nDate = 1;
    // The row is in the table and has its id, but walks and counts pass over it.
    ASSERT_EQ(c.add(/*pending=*/true), DbOk);
    const int id = c.rec().sysId;
    Cursor<LogFileRecord> log(storage, LogFileRecord::def(), QStringLiteral("LogFile"));
    log.rec().mynSysId = id;
    ASSERT_EQ(log.add(), DbOk);
    c.set(NameKey);
    EXPECT_EQ(c.count(), 0);
    // The result counts the note alone, though its log goes too.
    EXPECT_EQ(storage.removePendingRecords(), 1);
    log.set(LogSysIdKey);
    EXPECT_EQ(log.count(), 0);
}

} // namespace

namespace {

// The first storage writes a current file and turns it back into an old one; its scope ends before
// the second storage opens the same directory and has to upgrade it.
TEST(StorageSchema, OlderFilesAreBroughtUpToDateWithTheirRows)
{
    ktest::TempDataDir dir;
    {
        Storage s;
        ASSERT_TRUE(s.open(dir.path()));
        Cursor<NotesRecord> c(s, NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().nDate = 3;
        c.rec().nName = QStringLiteral("kept");
        ASSERT_EQ(c.add(), DbOk);
        // Make the file what version 1 wrote: keys without the pending mark.
        ASSERT_TRUE(s.db().exec(QStringLiteral("DROP INDEX notes.MYN_NAMEKEY")));
        ASSERT_TRUE(s.db().exec(QStringLiteral("CREATE INDEX notes.MYN_NAMEKEY ON Notes(NDate,NName)")));
        // The stored version tells the next open that the file is older than kSchemaVersion.
        ASSERT_TRUE(s.db().exec(QStringLiteral("PRAGMA notes.user_version=1")));
    }
    Storage s;
    ASSERT_TRUE(s.open(dir.path()));
    // Reads the columns of the key as the file now has them, joined in key order. The upgrade must
    // have rebuilt it with Pending at the end.
    SqlStatement* st = s.db().prepare(QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('MYN_NAMEKEY', 'notes')"));
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(st->step(), 1);
    EXPECT_EQ(st->columnText(0), QStringLiteral("NDate,NName,Pending"));
    st->reset();
    st = s.db().prepare(QStringLiteral("PRAGMA notes.user_version"));
    ASSERT_EQ(st->step(), 1);
    EXPECT_EQ(st->columnInt(0), Storage::kSchemaVersion);
    st->reset();
    Cursor<NotesRecord> c(s, NotesRecord::def(), QStringLiteral("Notes"));
    // Reading through the rebuilt key shows that it covers the row stored before the upgrade.
    c.set(NameKey);
    ASSERT_EQ(c.next(), DbOk);
    EXPECT_EQ(c.rec().nName, QStringLiteral("kept"));
}

} // namespace
