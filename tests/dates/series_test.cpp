// A series kept in step with its base entry: removal, re-parenting after the
// base is deleted, regeneration as one transaction, and the reminders of the
// dates that go and come.
#include "dates/repeatdates.h"

#include "core/dictionary/managers.h"
#include "core/startup/program.h"
#include "dates/datesfixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kn;
using ktest::dn;
using ktest::dns;
using ktest::rule;

namespace {

// Checks that the generated dates follow their base entry when it is deleted, regenerated or left
// half done by a failed run. The helpers store a base, let the date run write its series, and read
// entries and reminder rows back from the fixture's database. A generated date is tied to its base
// by the parent id alone, so most checks compare the series under one id before and after a call.
// The two tests of broken runs expect the old dates back, which holds only if removal and writing
// share one transaction.
class SeriesTest : public ktest::DatesFixture {
protected:
    // A base entry on Sunday 25 February 2024, weekly on Sundays to 17 March.
    int32_t weeklyBase()
    {
        // Day group 1 is bit 0, Sunday. The run adds 3, 10 and 17 March; the base itself on 25
        // February is not counted in its series.
        const int32_t id = storeBase(rule({2024, 2, 25}, {2024, 3, 17}, 1, "1", 1));
        EXPECT_TRUE(repeatRun(*ctx, base(id), false, true).ok);
        return id;
    }
    // Removes the one row and leaves its dates pointing to the deleted id, which is the state the
    // re-parenting has to cope with. The cursor must fetch the row by id before it can remove it.
    void deleteEntry(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        ASSERT_EQ(c.fetch(SysIdKey), DbOk);
        ASSERT_EQ(c.remove(), DbOk);
    }
    int32_t idOn(int32_t parent, int date)
    {
        for (const NotesRecord& r : series(parent))
            if (r.nDate == date)
                return r.sysId;
        // 0 stands for no such date; stored entries have other ids.
        return 0;
    }
    void addRemind(int32_t id)
    {
        // A row with nothing but the id is enough, since hasRemind looks for the id alone.
        RemindRecord r;
        r.sysId = id;
        program.tables().remind.add(r);
    }
    bool hasRemind(int32_t id)
    {
        return program.tables().remind.find([id](const RemindRecord& r) { return r.sysId == id; }).has_value();
    }
};

TEST_F(SeriesTest, TheEarliestDateCarriesTheSeriesOnWhenTheBaseIsDeleted)
{
    // The main window re-parents after deleting the base; the deletion of
    // tagged entries just before.
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "re-parented before the delete" : "re-parented after the delete");
        const int32_t old = weeklyBase();
        ASSERT_EQ(seriesDates(old), dns({{2024, 3, 3}, {2024, 3, 10}, {2024, 3, 17}}));
        const int32_t third = idOn(old, dn({2024, 3, 3}));
        // The same service that the main window is given, called with the filter text it takes, so
        // the parsing of that text is covered as well.
        const auto reset = resetGeneratedService();
        if (!before)
            deleteEntry(old);
        reset(program.storage().db(), old, QStringLiteral("NOT3:SySID <> ") + QString::number(old));
        if (before)
            deleteEntry(old);
        EXPECT_TRUE(series(old).empty());
        const NotesRecord b = base(third);
        EXPECT_EQ(b.parentSysId, third);   // a base entry now
        EXPECT_EQ(b.repeatThisDate, 1);
        // The new base leaves the list of generated dates: of 3, 10 and 17 March, the 3rd now
        // heads the series and two dates remain under it.
        EXPECT_EQ(seriesDates(third), dns({{2024, 3, 10}, {2024, 3, 17}}));
    }
}

TEST_F(SeriesTest, OfTwoDatesOnOneDayTheEarlierTimeBecomesTheBase)
{
    const int32_t old = storeBase(rule({2024, 3, 1}, {2024, 3, 31}, 1));
    NotesRecord g = rule({2024, 3, 1}, {2024, 3, 31}, 1);
    g.parentSysId = old;
    g.nDate = dn({2024, 3, 8});
    g.time = 540001;   // later, stored first
    // Storing the later time first gives it the lower place in the table, so a choice by storage
    // order would pick the wrong entry.
    const int32_t late = addEntry(g);
    g.time = 360001;
    const int32_t early = addEntry(g);
    EXPECT_EQ(resetGenerated(*ctx, old), early);
    EXPECT_EQ(base(early).parentSysId, early);
    // The entry not chosen must follow to the new base, or it would be left pointing to the old
    // one.
    EXPECT_EQ(base(late).parentSysId, early);
}

TEST_F(SeriesTest, NoIdTouchesThePlainEntries)
{
    // A plain entry's parent id is 0: 0 names no series.
    const int32_t plain = addEntry(dn({2024, 3, 13}), QStringLiteral("Dentist"));
    const int32_t other = addEntry(dn({2024, 3, 14}), QStringLiteral("Haircut"));
    // A removal that simply matched the parent id would take both plain entries here, as their
    // parent id is 0 too.
    delGenerated(*ctx, 0);
    EXPECT_EQ(resetGenerated(*ctx, 0), 0);
    EXPECT_EQ(base(plain).parentSysId, 0);
    EXPECT_EQ(base(other).parentSysId, 0);
    EXPECT_EQ(series(0).size(), 2u);
}

TEST_F(SeriesTest, TheFilterTextIsReadStrictly)
{
    EXPECT_EQ(parseResetGeneratedFilter(QStringLiteral("NOT3:SySID <> 42")), 42);
    // Letter case and the spaces around the operator do not matter; all else in the text does.
    EXPECT_EQ(parseResetGeneratedFilter(QStringLiteral("not3:sysid<>42")), 42);
    // The bad texts cover an empty filter, trailing SQL, another operator, another column, a
    // negative id, and 99999999999, which does not fit a 32-bit id.
    for (const char* bad : {"", "NOT3:SySID <> 42 OR 1=1", "NOT3:SySID = 42", "NOT3:NName <> 42", "NOT3:SySID <> -4",
                            "NOT3:SySID <> 99999999999", "NOT3:SySID <> 42; DROP TABLE Notes"})
        EXPECT_FALSE(parseResetGeneratedFilter(QString::fromLatin1(bad)).has_value()) << bad;
    // A filter that would not leave the old base out changes nothing.
    const int32_t old = weeklyBase();
    resetGeneratedService()(program.storage().db(), old, QStringLiteral("NOT3:SySID <> 0"));
    EXPECT_EQ(series(old).size(), 3u);
}

TEST_F(SeriesTest, RemovalLeavesTheBaseAndTakesMovedDatesAndTheirReminders)
{
    // Rule 3 moves Sunday 1 September back to Friday 30 August, before the base.
    const int32_t id = storeBase(rule({2024, 8, 31}, {2024, 10, 31}, 3, "3"));
    ASSERT_TRUE(repeatRun(*ctx, base(id), false, true).ok);
    ASSERT_EQ(seriesDates(id), dns({{2024, 8, 30}, {2024, 10, 1}}));
    const int32_t other = weeklyBase();
    for (const NotesRecord& r : series(id))
        addRemind(r.sysId);
    // The base's own reminder and one from another series must survive, which shows that the
    // removal goes by the series and not by the whole reminder table.
    addRemind(id);
    addRemind(idOn(other, dn({2024, 3, 3})));
    // The list is copied before the removal, since afterwards the series can no longer be read to
    // learn which ids had reminders.
    const std::vector<NotesRecord> gone = series(id);
    delGenerated(*ctx, id);
    EXPECT_TRUE(series(id).empty());
    EXPECT_EQ(base(id).sysId, id);
    for (const NotesRecord& r : gone)
        EXPECT_FALSE(hasRemind(r.sysId));
    EXPECT_TRUE(hasRemind(id));
    EXPECT_TRUE(hasRemind(idOn(other, dn({2024, 3, 3}))));
    EXPECT_EQ(series(other).size(), 3u);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(SeriesTest, ANewDateDueTodayGetsItsReminder)
{
    // Today is Wednesday 13 March 2024.
    NotesRecord r = rule({2024, 3, 12}, {2024, 3, 15}, 1);
    r.reminder = 1;
    r.popupNote = 1;
    r.time = 360001;
    const int32_t id = storeBase(r);
    const DateRunResult run = repeatRun(*ctx, base(id), false, true);
    // The count is checked first, because idOn gives 0 for a date that was not written and the
    // checks for no reminder below would then prove nothing.
    ASSERT_EQ(run.written, 3);
    EXPECT_TRUE(hasRemind(idOn(id, dn({2024, 3, 13}))));
    EXPECT_FALSE(hasRemind(idOn(id, dn({2024, 3, 14}))));
    EXPECT_FALSE(hasRemind(idOn(id, dn({2024, 3, 15}))));
    const int32_t due = idOn(id, dn({2024, 3, 13}));
    const auto row = program.tables().remind.find([&](const RemindRecord& x) { return x.sysId == due; });
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->popupNote, 1);
    // The reminder carries the new date's own day, not the 12th of the base it was made from.
    EXPECT_EQ(row->nDate, dn({2024, 3, 13}));
}

TEST_F(SeriesTest, RegenerationReplacesTheSeriesInOneRun)
{
    const int32_t id = weeklyBase();
    NotesRecord b = base(id);
    // The changed rule is set in the record handed to the run, not stored first, so the run must
    // work from what it is given. From Sunday 25 February the Wednesdays up to 17 March are 28
    // February, 6 and 13 March.
    b.dayGroup = 8;   // Wednesdays
    const DateRunResult run = repeatRun(*ctx, b, true, true);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.removed, 3);
    EXPECT_EQ(seriesDates(id), dns({{2024, 2, 28}, {2024, 3, 6}, {2024, 3, 13}}));
}

TEST_F(SeriesTest, AWriteFailingMidRunLeavesTheOldSeriesWhole)
{
    const int32_t id = weeklyBase();
    const std::vector<int> old = seriesDates(id);
    // The database gives up the whole transaction at the fifth new row.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TEMP TRIGGER fail5 BEFORE INSERT ON notes.Notes WHEN NEW.NDate = %1 "
        "BEGIN SELECT RAISE(ROLLBACK, 'disk gave up'); END").arg(dn({2024, 3, 1}))));
    NotesRecord b = base(id);
    // Daily from 25 February, the new rows are 26, 27, 28 and 29 February and then 1 March, as
    // 2024 is a leap year; the trigger fires on that fifth row.
    b.dayGroup = kAllWeekdays;
    const DateRunResult run = repeatRun(*ctx, b, true, true);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(seriesDates(id), old);
    // RAISE(ROLLBACK) ends the transaction inside SQLite, so the run must cope with one that is
    // already gone and leave none open.
    EXPECT_FALSE(program.storage().db().inTransaction());
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.back().caption, QStringLiteral("Error"));
}

TEST_F(SeriesTest, ARunKilledMidWayLeavesTheOldSeriesWhole)
{
    // In the fast style the child is forked at the statement itself and inherits the stored series
    // and the open connection; the threadsafe style would run the test again from its start.
    GTEST_FLAG_SET(death_test_style, "fast");
    const int32_t id = weeklyBase();
    const std::vector<int> old = seriesDates(id);
    NotesRecord b = base(id);
    b.dayGroup = kAllWeekdays;
    // Daily to 17 March 2026 makes 751 dates, long enough for the run to be well under way when
    // the callback ends it at 300.
    b.repeatUntil = dn({2026, 3, 17});
    // The child process dies in the middle of the run, its transaction open.
    EXPECT_EXIT(repeatRun(*ctx, b, true, true, [](int done, int) {
                    // _exit runs no destructors and no exit handlers, so nothing gets the chance
                    // to commit or roll back in good order.
                    if (done >= 300)
                        _exit(3);
                }),
                ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(seriesDates(id), old);
    // The files are whole and writable.
    EXPECT_TRUE(repeatRun(*ctx, b, true, true).ok);
    EXPECT_GT(series(id).size(), 700u);
}

} // namespace
