// An appointment saved with its series on a connection of its own, off the
// window's thread, on real SQLite files: saved whole, or not at all when it
// is cancelled, fails, meets its entry deleted or is killed part way, also
// after its changed pages went out to the file.
#include "dates/seriessave.h"

#include "core/dictionary/managers.h"
#include "core/dictionary/recordrules.h"
#include "core/startup/program.h"
#include "dates/datesfixture.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

using namespace kn;
using ktest::dn;
using ktest::rule;

namespace {

// What the test's SQL function does when a trigger of the file calls it on a
// save's connection: stop the save, or end the process there.
SeriesSave* g_stopping = nullptr;
void stopHere(sqlite3_context*, int, sqlite3_value**)
{
    if (g_stopping)
        g_stopping->stop();
}
void dieHere(sqlite3_context*, int, sqlite3_value**) { _exit(3); }

// Each connection a save opens gets the test's functions and a cache of 64
// KiB, so that a series of a few hundred dates already writes its changed
// pages out to the file before its commit.
void onWriterOpened(SqlDatabase& db)
{
    sqlite3_create_function(db.handle(), "kn_stop_here", 0, SQLITE_UTF8, nullptr, &stopHere, nullptr, nullptr);
    sqlite3_create_function(db.handle(), "kn_die_here", 0, SQLITE_UTF8, nullptr, &dieHere, nullptr, nullptr);
    db.exec(QStringLiteral("PRAGMA notes.cache_size=-64"));
}

class SeriesSaveTest : public ktest::DatesFixture {
protected:
    void SetUp() override
    {
        DatesFixture::SetUp();
        Storage::setWriterOpened(&onWriterOpened);
    }
    void TearDown() override
    {
        Storage::setWriterOpened(nullptr);
        g_stopping = nullptr;
        DatesFixture::TearDown();
    }
    // A stored base entry, daily from 1 March 2024 for `days` days, with its dates.
    int32_t storedSeries(int days)
    {
        NotesRecord r = rule({2024, 3, 1}, {2024, 3, 1}, 1);
        r.repeatUntil += days;
        const int32_t id = storeBase(r);
        EXPECT_TRUE(repeatRun(*ctx, base(id), false, true).ok);
        return id;
    }
    // The entry as the form hands it to the save: its rule changed to `days`
    // days, its series' fields set, the record rules applied.
    SeriesSaveInput regenerate(int32_t id, int days)
    {
        SeriesSaveInput in;
        in.entry = base(id);
        in.entry.repeatUntil = in.entry.nDate + days;
        in.action = RepeatAction::Regenerate;
        in.today = dn({2024, 3, 13});
        applySeriesFields(in.entry, in.action, in.today);
        applyNoteRules(in.entry, false, in.today);
        return in;
    }
    // A trigger of the file that calls the test's function on the date.
    void callAt(const char* function, int date)
    {
        ASSERT_TRUE(program.storage().db().exec(QStringLiteral("CREATE TRIGGER notes.test_at AFTER INSERT ON Notes WHEN NEW.NDate = %1 "
                                                               "BEGIN SELECT %2(); END")
                                                    .arg(date)
                                                    .arg(QLatin1String(function))));
    }
    QString journal() const { return dir.file(QStringLiteral("MyNotes.nkf-journal")); }
};

TEST_F(SeriesSaveTest, TheEntryAndItsNewDatesAreSavedTogetherWhileTheWindowsThreadRuns)
{
    const int32_t id = storedSeries(5);
    SeriesSave save(program.storage(), regenerate(id, 400));
    bool ended = false;
    save.start([&ended] { ended = true; });
    // The window's connection writes nothing while the save runs.
    EXPECT_TRUE(program.storage().db().writesHeld());
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(save.outcome(), SeriesSave::Outcome::Saved);
    EXPECT_EQ(save.done(), save.total());
    EXPECT_EQ(series(id).size(), 400u);
    EXPECT_EQ(base(id).repeatUntil, base(id).nDate + 400);
    EXPECT_EQ(base(id).lastGenerate, dn({2024, 3, 13}));
    EXPECT_FALSE(program.storage().db().writesHeld());
}

// Cancel, a failure that ends the run and an entry deleted meanwhile each
// leave the entry and its old dates as they were, after the new dates'
// changed pages had gone out to the file; the files take the next save.
TEST_F(SeriesSaveTest, ASaveThatDoesNotEndInItsCommitLeavesEverythingAsItWas)
{
    const struct {
        const char* what;
        const char* trigger;   // the file's trigger on the 300th new date
        bool deleteEntry;
        SeriesSave::Outcome outcome;
    } cases[] = {
        {"Cancel", "kn_stop_here", false, SeriesSave::Outcome::Stopped},
        {"a failure that ends the run", "RAISE(ROLLBACK, 'the disk gave up')", false, SeriesSave::Outcome::Failed},
        {"the entry deleted meanwhile", nullptr, true, SeriesSave::Outcome::EntryGone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t id = storedSeries(5);
        const std::vector<int> old = seriesDates(id);
        const NotesRecord before = base(id);
        SeriesSave save(program.storage(), regenerate(id, 600));
        g_stopping = &save;
        if (c.trigger && QByteArray(c.trigger).startsWith("RAISE"))
            ASSERT_TRUE(program.storage().db().exec(QStringLiteral("CREATE TRIGGER notes.test_at AFTER INSERT ON Notes WHEN NEW.NDate = %1 "
                                                                   "BEGIN SELECT %2; END")
                                                        .arg(before.nDate + 300)
                                                        .arg(QLatin1String(c.trigger))));
        else if (c.trigger)
            callAt(c.trigger, before.nDate + 300);
        if (c.deleteEntry)
            ASSERT_TRUE(program.storage().db().exec(QStringLiteral("DELETE FROM notes.Notes WHERE SysID = %1").arg(id)));
        save.runToEnd();
        program.storage().db().exec(QStringLiteral("DROP TRIGGER IF EXISTS notes.test_at"));
        EXPECT_EQ(save.outcome(), c.outcome);
        if (c.outcome == SeriesSave::Outcome::Failed)
            EXPECT_TRUE(save.errorText().contains(QStringLiteral("the disk gave up"))) << save.errorText().toStdString();
        EXPECT_EQ(seriesDates(id), old);
        if (!c.deleteEntry)
            EXPECT_EQ(base(id).repeatUntil, before.repeatUntil);
        EXPECT_FALSE(program.storage().db().writesHeld());
        g_stopping = nullptr;
    }
    // The files are whole and take a save.
    const int32_t id = storedSeries(5);
    SeriesSave save(program.storage(), regenerate(id, 50));
    save.runToEnd();
    EXPECT_EQ(save.outcome(), SeriesSave::Outcome::Saved);
    EXPECT_EQ(series(id).size(), 50u);
}

TEST_F(SeriesSaveTest, AKillPartWayLeavesTheFilesAsTheyWereBeforeOk)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const int32_t id = storedSeries(5);
    const std::vector<int> old = seriesDates(id);
    const NotesRecord before = base(id);
    callAt("kn_die_here", before.nDate + 700);
    const QString file = dir.file(QStringLiteral("MyNotes.nkf"));
    const qint64 size = QFileInfo(file).size();
    // The child dies in the middle of the save, its pages partly written out.
    EXPECT_EXIT(
        {
            SeriesSave save(program.storage(), regenerate(id, 800));
            save.runToEnd();
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_GT(QFileInfo(file).size(), size) << "the save's pages had gone out to the file";
    EXPECT_TRUE(QFileInfo::exists(journal()));
    program.storage().db().exec(QStringLiteral("DROP TRIGGER IF EXISTS notes.test_at"));
    // The journal it left behind undid the save when the files were read again.
    EXPECT_FALSE(QFileInfo::exists(journal()));
    EXPECT_EQ(QFileInfo(file).size(), size);
    EXPECT_EQ(seriesDates(id), old);
    EXPECT_EQ(base(id).repeatUntil, before.repeatUntil);
    SeriesSave save(program.storage(), regenerate(id, 50));
    save.runToEnd();
    EXPECT_EQ(save.outcome(), SeriesSave::Outcome::Saved);
}

} // namespace
