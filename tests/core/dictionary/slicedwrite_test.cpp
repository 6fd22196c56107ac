// A write in slices, each one transaction away from this thread on a
// connection of its own, with this connection's writes held meanwhile.
#include "core/dictionary/slicedwrite.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace kn;

namespace {

bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Waits (off this thread) until the flag is up.
void waitForFlag(const std::atomic<bool>& flag)
{
    QElapsedTimer t;
    t.start();
    while (!flag && t.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class SlicedWriteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(st.open(dir.path())); }

    // One slice: one entry named name, in a transaction of its own.
    static bool addEntry(SqlDatabase& db, const QString& name)
    {
        SqlTransaction tx(db);
        SqlStatement* add = db.prepare(QStringLiteral("INSERT INTO notes.Notes(NDate, NName) VALUES(3, ?)"));
        if (!add)
            return false;
        add->bind({name});
        const bool added = add->step() == 0;
        add->reset();
        return added && tx.commit();
    }
    int64_t entries(const QString& name)
    {
        SqlStatement* q = st.db().prepare(QStringLiteral("SELECT count(*) FROM notes.Notes WHERE NName = ?"));
        q->bind({name});
        const int64_t n = q->step() == 1 ? q->columnInt(0) : -1;
        q->reset();
        return n;
    }
    bool writeHere() { return st.db().exec(QStringLiteral("UPDATE notes.Notes SET NName = NName WHERE SysID = 0")); }

    ktest::TempDataDir dir;
    Storage st;
};

TEST_F(SlicedWriteTest, SlicesRunOneAfterAnotherOffThisThreadUntilTheLast)
{
    SlicedWrite write(st, QStringLiteral("held for the slices"));
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<int> slices = 0;
    std::atomic<bool> elsewhere = true, added = true;
    int after = 0, ended = 0;
    QString endedWith = QStringLiteral("not ended");
    write.start(
        [&](SqlDatabase& db) {
            elsewhere = elsewhere && std::this_thread::get_id() != self && &db != &st.db();
            added = added && addEntry(db, QStringLiteral("sliced"));
            return ++slices < 3;
        },
        [&] { ++after; },
        [&](const QString& notOpened) {
            ++ended;
            endedWith = notOpened;
        });
    EXPECT_TRUE(write.running());
    EXPECT_FALSE(writeHere());
    EXPECT_EQ(st.db().errorText(), QStringLiteral("held for the slices"));
    ASSERT_TRUE(waitFor([&] { return ended > 0; }));
    EXPECT_FALSE(write.running());
    EXPECT_EQ(slices, 3);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(endedWith.isEmpty());
    EXPECT_TRUE(elsewhere);
    EXPECT_TRUE(added);
    EXPECT_EQ(entries(QStringLiteral("sliced")), 3);
    EXPECT_TRUE(writeHere()) << "writes go again once the slices have ended";
}

// The slices keep one connection (and its cache of pages) from one to the
// next; between them it holds no lock, even where a slice left a read
// stepped, so this connection writes, and the next slice reads what it wrote.
TEST_F(SlicedWriteTest, TheSlicesKeepOneConnectionThatSeesWhatWasWrittenBetweenThem)
{
    SlicedWrite write(st, QStringLiteral("held"));
    std::atomic<int> slices = 0;
    std::atomic<bool> same = true, seen = true;
    bool between = true, ended = false;
    write.start(
        [&](SqlDatabase& db) {
            const int n = slices++;
            // A table of the connection's own lives as long as the connection.
            if (n == 0)
                same = db.exec(QStringLiteral("CREATE TEMP TABLE kn_slices_mark(x)"));
            SqlStatement* mark = db.prepare(QStringLiteral("SELECT count(*) FROM temp.sqlite_master WHERE name = 'kn_slices_mark'"));
            same = same && mark && mark->step() == 1 && mark->columnInt(0) == 1;
            if (mark)
                mark->reset();
            SqlStatement* q = db.prepare(QStringLiteral("SELECT count(*) FROM notes.Notes WHERE NName = 'between'"));
            seen = seen && q && q->step() == 1 && q->columnInt(0) == n;
            if (q)
                q->reset();
            addEntry(db, QStringLiteral("sliced"));
            // A read the slice leaves stepped and not reset.
            if (SqlStatement* open = db.prepare(QStringLiteral("SELECT SysID FROM notes.Notes")))
                open->step();
            return slices < 3;
        },
        [&] {
            between = between && st.db().exec(QStringLiteral("INSERT INTO notes.Notes(NDate, NName) VALUES(3, 'between')"));
        },
        [&](const QString&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_EQ(slices, 3);
    EXPECT_TRUE(same) << "one connection for all the slices";
    EXPECT_TRUE(between) << "between two slices this connection writes";
    EXPECT_TRUE(seen) << "each slice reads what was written before it";
    EXPECT_EQ(entries(QStringLiteral("sliced")), 3);
    EXPECT_EQ(entries(QStringLiteral("between")), 3);
}

// A stop asked while a slice runs lets that slice end (it sees the stop) and
// starts no slice after it, whatever the slice answered.
TEST_F(SlicedWriteTest, StopAskedDuringASliceEndsTheWriteWithThatSlice)
{
    SlicedWrite write(st, QStringLiteral("held"));
    std::atomic<bool> inSlice = false, stopSeen = false;
    std::atomic<int> slices = 0;
    bool ended = false;
    write.start(
        [&](SqlDatabase& db) {
            ++slices;
            inSlice = true;
            QElapsedTimer t;
            t.start();
            while (!write.stopAsked() && t.elapsed() < 60000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stopSeen = write.stopAsked();
            addEntry(db, QStringLiteral("stopped"));
            return true;
        },
        {}, [&](const QString&) { ended = true; });
    ASSERT_TRUE(waitFor([&] { return inSlice.load(); }));
    write.stop();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(slices, 1);
    EXPECT_EQ(entries(QStringLiteral("stopped")), 1) << "the slice that saw the stop is stored";
}

// A write already away (a delete from another window) is waited for: the
// slices start after it, in turn.
TEST_F(SlicedWriteTest, AnotherWriteAwayIsWaitedFor)
{
    std::atomic<bool> release = false;
    std::mutex lock;
    QStringList order;
    const auto note = [&](const QString& what) {
        const std::lock_guard<std::mutex> hold(lock);
        order << what;
    };
    bool otherDone = false;
    ASSERT_TRUE(st.writeAway(
        [&](SqlDatabase&, const QString&) {
            waitForFlag(release);
            note(QStringLiteral("other"));
        },
        [&] { otherDone = true; }, QStringLiteral("other")));
    SlicedWrite write(st, QStringLiteral("held"));
    std::atomic<int> slices = 0;
    bool ended = false;
    write.start(
        [&](SqlDatabase& db) {
            note(QStringLiteral("slice"));
            addEntry(db, QStringLiteral("after"));
            return ++slices < 2;
        },
        {}, [&](const QString&) { ended = true; });
    EXPECT_TRUE(write.running());
    release = true;
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_TRUE(otherDone);
    EXPECT_EQ(order, (QStringList{QStringLiteral("other"), QStringLiteral("slice"), QStringLiteral("slice")}));
    EXPECT_EQ(entries(QStringLiteral("after")), 2);
}

} // namespace

// A data folder moved away before the write's connection is opened is named
// as moved, as one moved during the write is: never a bare "could not be
// opened" that leaves the user to guess.
TEST_F(SlicedWriteTest, AFolderMovedAwayBeforeTheWriteIsNamedAsMoved)
{
    const QString moved = dir.path() + QStringLiteral(".moved");
    ASSERT_TRUE(QDir().rename(dir.path(), moved));
    const auto back = qScopeGuard([&] { QDir().rename(moved, dir.path()); });
    SlicedWrite write(st, QStringLiteral("held for the slices"));
    int slices = 0;
    bool ended = false;
    QString endedWith;
    write.start([&](SqlDatabase&) { return ++slices < 3; }, [] {},
                [&](const QString& notOpened) {
                    ended = true;
                    endedWith = notOpened;
                });
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_EQ(slices, 0);
    EXPECT_TRUE(endedWith.contains(QStringLiteral("was moved or removed while Kestrelon runs"))) << endedWith.toStdString();
}
