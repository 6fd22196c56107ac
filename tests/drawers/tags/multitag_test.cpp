// Changing, moving and deleting the tagged entries of the main window's list.
#include "drawers/tags/multitag.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/dictionary/logtotals.h"
#include "core/dictionary/namegroups.h"
#include "core/registry/registry.h"
#include "dates/repeatdates.h"
#include "drawers/drawerfixture.h"
#include "drawers/tags/tagmanager.h"
#include "support/bulksql.h"
#include "support/fulldisk.h"
#include "support/storecheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <sqlite3.h>

#include <atomic>
#include <utility>
#include <vector>

using namespace kn;

namespace {

// Runs changes, moves and deletes over the tagged entries of the main list and checks what is left
// in the SQLite files. A test adds entries, tags them under kMainTagTable and starts a run, either
// by a one-call function or by a MultiTagRun whose slice size and progress call it sets. A run
// works slice by slice: a slice commits, its stored entries lose their tags, and then the progress
// call comes, which is where tests cancel the run or take the disk away. With a MultiTagRun,
// runToEnd does the work and report shows the box afterwards. Tests then compare the outcome
// counts, stored rows, remaining tags and recorded messages.
class MultiTagTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        // Tags are reached through a free function and not through the fixture, so they are
        // emptied before and after a test; a leftover tag would change the counts and could turn a
        // one-tag case into a two-tag one.
        tagManager().freeAllTags();
        // The hook stands in for the message box: it records caption and text and answers 1 at
        // once, so a run that reports does not wait for a user. Tests that need to look at the
        // state while the box is up replace it.
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QStringLiteral(": ") + r.text;
            return 1;
        });
    }
    void TearDown() override
    {
        // The hook captures this, so it has to go before the fixture does.
        setMessageHook({});
        tagManager().freeAllTags();
        DrawerFixture::TearDown();
    }
    // Reads the stored row through a cursor of its own, which leaves the context's current notes
    // record alone; several tests check that record after a run. An id without a row gives a
    // default record, and exists() relies on its sysId differing from the id asked for.
    NotesRecord entry(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        if (c.fetch(SysIdKey) != DbOk)
            return {};
        return c.rec();
    }
    bool exists(int32_t id) { return entry(id).sysId == id; }
    // Adds one log to the entry: primeLogFor prepares the log record from the entry, then the
    // insert stores it, and the new id is read back from the same record. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    int32_t addLog(int32_t entryId)
    {
        Managers& m = managers(*ctx);
        EXPECT_EQ(m.primeLogFor(entryId), DbOk);
        m.logFile.rec().description = QStringLiteral("call");
        EXPECT_EQ(m.logFile.insert(), DbOk);
        return m.logFile.rec().sysId;
    }
    // Walks the whole log file in LogSysIdKey order and counts by the entry id stored in the log.
    // It does not look at the entry, so it still counts the logs of an entry that was deleted.
    int logsOf(int32_t entryId)
    {
        Cursor<LogFileRecord> c(program.storage(), LogFileRecord::def(), QStringLiteral("LogFile"));
        int n = 0;
        c.set(LogSysIdKey);
        while (c.next() == DbOk)
            n += c.rec().mynSysId == entryId ? 1 : 0;
        return n;
    }
    // Sets tags by id without asking whether an entry exists, which is how tests get a missing
    // tagged entry such as 9999 or 4242.
    void tag(std::initializer_list<int32_t> ids)
    {
        for (int32_t id : ids)
            tagManager().setTag(kMainTagTable, id);
    }
    void selectEntry(int32_t id)
    {
        // Fetches into the context's own notes record, the one the main window's selection lives
        // in, so a test can check that a run puts it back. A failed ASSERT here leaves this helper
        // but not the calling test.
        managers(*ctx).notes.rec().sysId = id;
        ASSERT_EQ(managers(*ctx).notes.tryFetch(SysIdKey), DbOk);
    }
    // The entries' reminders of today, as the reminder loader keeps them.
    void remindOf(int32_t id)
    {
        // Adds the row straight to the in-memory table, so a test can see by hasRemind whether the
        // run's update or delete hooks took it out again.
        RemindRecord r;
        r.sysId = id;
        r.nDate = day(2024, 3, 13);
        program.tables().remind.add(r);
    }
    bool hasRemind(int32_t id)
    {
        return program.tables().remind.find([id](const RemindRecord& r) { return r.sysId == id; }).has_value();
    }
    // n notes of drawer 1 named "Entry 1".. in one statement, tagged.
    std::vector<int32_t> taggedNotes(int n)
    {
        // The ids come back in the order made, so ids[0] is "Entry 1" and ids[4] is "Entry 5", all
        // in category 5. Tests that cut the run into slices depend on this order.
        std::vector<int32_t> ids;
        for (int i = 1; i <= n; ++i) {
            ids.push_back(addEntry(1, QStringLiteral("Entry %1").arg(i), 5));
            tag({ids.back()});
        }
        return ids;
    }
    QStringList messages;
};

// The texts need no storage, so this is a plain TEST. It fixes the rule the runs follow: with no
// tag or one, a change means the selected record and a delete is refused; from two tags on, both
// mean the tagged records.
TEST(MultiTagTexts, CountsAndHeadings)
{
    struct Case { int tags; int count; const char* change; const char* del; const char* delHeading; bool canDelete; };
    // The rows for 0 and 1 are the same on purpose: one tag still counts as "current record
    // selected". The large counts check the thousands separator, as in 1,234.
    const Case cases[] = {
        {0, 1, "Change current record selected", "No records selected", "No records were tagged!", false},
        {1, 1, "Change current record selected", "No records selected", "No records were tagged!", false},
        {2, 2, "Change 2 tagged records", "Delete 2 tagged records", "Select OK to delete records", true},
        {1234, 1234, "Change 1,234 tagged records", "Delete 1,234 tagged records", "Select OK to delete records", true},
        {833334, 833334, "Change 833,334 tagged records", "Delete 833,334 tagged records", "Select OK to delete records", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        EXPECT_EQ(multiTagChangeCount(c.tags), c.count);
        EXPECT_EQ(multiTagChangeText(c.tags), QString::fromUtf8(c.change));
        EXPECT_EQ(multiTagDeleteText(c.tags), QString::fromUtf8(c.del));
        EXPECT_EQ(multiTagDeleteHeading(c.tags), QString::fromUtf8(c.delHeading));
        EXPECT_EQ(multiTagDeleteAllowed(c.tags), c.canDelete);
    }
    // Drawers 2 and 8 may not be moved, because their nDate or kind of entry ties them to their
    // drawer; the others share one heading that offers both changes.
    for (int drawer : {1, 3, 4, 5, 6, 7}) {
        EXPECT_TRUE(multiTagMoveAllowed(drawer));
        EXPECT_EQ(multiTagHeading(drawer), QStringLiteral("Move to new drawer or change category"));
    }
    for (int drawer : {2, 8}) {
        EXPECT_FALSE(multiTagMoveAllowed(drawer));
        EXPECT_EQ(multiTagHeading(drawer), QStringLiteral("Contacts and Appointments may only change category"));
    }
}

// Two tags make the run take the tagged entries, so the selected b keeps category 6 although its
// id is the one passed in. The run goes through other records on its way and has to bring b back
// as the current record, name included.
TEST_F(MultiTagTest, CategoryGoesToEveryTaggedEntryAndTheSelectionStaysCurrent)
{
    const int32_t a = addEntry(1, QStringLiteral("A"), 5);
    const int32_t b = addEntry(1, QStringLiteral("B"), 6);
    const int32_t c = addEntry(1, QStringLiteral("C"), 7);
    tag({a, c});
    selectEntry(b);
    int steps = 0;
    // The progress call gets the whole count as total. Two entries fit in one slice at the default
    // size, so it comes once and not once per entry.
    const MultiTagOutcome out = changeTaggedEntries(*ctx, b, MultiTagChange::Category, -1, [&](int, int total) {
        ++steps;
        EXPECT_EQ(total, 2);
    });
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.done, 2);
    EXPECT_EQ(steps, 1) << "told once a slice";
    EXPECT_EQ(entry(a).category, -1);
    EXPECT_EQ(entry(b).category, 6) << "the selected entry is not tagged";
    EXPECT_EQ(entry(c).category, -1);
    EXPECT_EQ(managers(*ctx).notes.rec().sysId, b);
    EXPECT_EQ(managers(*ctx).notes.rec().nName, QStringLiteral("B"));
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), 0) << "what was changed leaves the tags";
    EXPECT_TRUE(messages.isEmpty());
}

// One tag is below the limit of two, so the run ignores it and changes the selected entry: from
// drawer 3 to 6. A move also clears the category, here from 9 to 0, while the tagged entry keeps
// drawer 1 and category 5.
TEST_F(MultiTagTest, WithOneTagOnlyTheSelectedEntryMovesAndLosesItsCategory)
{
    const int32_t tagged = addEntry(1, QStringLiteral("Tagged"), 5);
    const int32_t selected = addEntry(3, QStringLiteral("Selected"), 9);
    tag({tagged});
    const MultiTagOutcome out = changeTaggedEntries(*ctx, selected, MultiTagChange::Move, 6);
    EXPECT_EQ(out.done, 1);
    EXPECT_EQ(entry(selected).nDate, 6);
    EXPECT_EQ(entry(selected).category, 0);
    EXPECT_EQ(entry(tagged).nDate, 1);
    EXPECT_EQ(entry(tagged).category, 5);
}

// An id without an entry counts in missing and not as a failure, so ok stays true and the two
// others move. A change tells the user about it with one message, unlike a delete, which skips it
// silently.
TEST_F(MultiTagTest, AMissingTaggedEntryIsReportedAndTheOthersChange)
{
    const int32_t a = addEntry(1, QStringLiteral("A"), 5);
    const int32_t b = addEntry(1, QStringLiteral("B"), 5);
    tag({a, 9999, b});
    const MultiTagOutcome out = changeTaggedEntries(*ctx, a, MultiTagChange::Move, 4);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.done, 2);
    EXPECT_EQ(out.missing, 1);
    EXPECT_EQ(entry(a).nDate, 4);
    EXPECT_EQ(entry(b).nDate, 4);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error: No change was performed - Record Not found")});
}

TEST_F(MultiTagTest, AnEntryThatCannotBeWrittenIsNamedAndStaysTaggedWhileTheOthersMove)
{
    std::vector<int32_t> ids;
    for (const char* name : {"A", "B", "Blocked", "D", "E"})
        ids.push_back(addEntry(1, QString::fromUtf8(name), 5));
    const int32_t blocked = ids[2];
    // The trigger makes SQLite refuse one row with a message the test can look for. ABORT undoes
    // just the failing statement and leaves the transaction open, so the other entries of the
    // slice can still commit. It is stored in the notes file, not temporary, so it also holds for
    // other connections to that file.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TRIGGER notes.refuse BEFORE UPDATE ON Notes WHEN OLD.NNAME = 'Blocked' BEGIN SELECT RAISE(ABORT, 'disk failure'); END")));
    for (int32_t id : ids)
        tag({id});
    // No message box while a transaction is open: another window could save into it.
    setMessageHook([this](const MessageRequest& r) {
        EXPECT_FALSE(program.storage().db().inTransaction()) << r.text.toStdString();
        messages << r.caption + QStringLiteral(": ") + r.text;
        return 1;
    });
    const MultiTagOutcome out = changeTaggedEntries(*ctx, ids[0], MultiTagChange::Move, 7);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.done, 4);
    // Four entries reach drawer 7. The blocked one keeps drawer 1 and also its category, so the
    // move's two changes fail together.
    for (int32_t id : ids)
        EXPECT_EQ(entry(id).nDate, id == blocked ? 1 : 7) << id;
    EXPECT_EQ(entry(blocked).category, 5);
    EXPECT_EQ(tagManager().ids(kMainTagTable), std::vector<int32_t>{blocked}) << "only what was not changed stays tagged";
    ASSERT_EQ(messages.size(), 1);
    // A bar in the text is a line break, so two bars set off a paragraph. The box has three of
    // them: the heading, the names with their reasons in brackets, and the count.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: No change was performed for||Blocked ("))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("disk failure")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("||4 of 5 records were changed. The records not changed stay tagged.")));
    // The selected entry was itself among those moved, and it is current again after the failure
    // further on.
    EXPECT_EQ(managers(*ctx).notes.rec().sysId, ids[0]);
}

// A save made while the failure box is up must survive the run. That works only if the run has
// closed its transaction before the box shows; otherwise the save would share the transaction's
// fate.
TEST_F(MultiTagTest, ASaveFromAnotherWindowDuringTheRunsMessageIsKept)
{
    const int32_t a = addEntry(1, QStringLiteral("A"));
    const int32_t blocked = addEntry(1, QStringLiteral("Blocked"));
    const int32_t other = addEntry(3, QStringLiteral("Other window's entry"));
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TRIGGER notes.refuse BEFORE UPDATE ON Notes WHEN OLD.NNAME = 'Blocked' BEGIN SELECT RAISE(ABORT, 'disk failure'); END")));
    tag({a, blocked});
    // While the box is up, the user saves an entry in another window (its own context).
    Context* second = program.contexts().start();
    setMessageHook([&](const MessageRequest&) {
        // The other window has its own managers and so its own notes record; fetching and updating
        // through it does not disturb the record of the context that runs the change.
        Managers& m = managers(*second);
        m.notes.rec().sysId = other;
        EXPECT_EQ(m.notes.tryFetch(SysIdKey), DbOk);
        m.notes.rec().nName = QStringLiteral("Saved meanwhile");
        EXPECT_EQ(m.notes.update(), DbOk);
        return 1;
    });
    // Two tags are needed to make the run reach the blocked entry, whose failure brings up the box
    // and with it the save in the hook.
    changeTaggedEntries(*ctx, a, MultiTagChange::Category, -1);
    program.contexts().end(second);
    EXPECT_EQ(entry(other).nName, QStringLiteral("Saved meanwhile"));
    EXPECT_EQ(entry(a).category, -1);
}

// Three ids are tagged and two of them exist, which gives done 2 and missing 1 with ok still true.
// Logs outlive their entry: both logs of a are still counted after a is gone. The id that had no
// entry keeps its tag, since nothing was deleted for it.
TEST_F(MultiTagTest, DeletingTakesTheTaggedEntriesKeepsTheirLogsAndTheTags)
{
    const int32_t a = addEntry(1, QStringLiteral("A"));
    const int32_t b = addEntry(1, QStringLiteral("B"));
    const int32_t keep = addEntry(1, QStringLiteral("Keep"));
    addLog(a);
    addLog(a);
    addLog(keep);
    tag({a, 4242, b});
    const MultiTagOutcome out = deleteTaggedEntries(*ctx);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.done, 2);
    EXPECT_EQ(out.missing, 1);
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
    EXPECT_TRUE(exists(keep));
    EXPECT_EQ(logsOf(a), 2) << "the drawer's logs keep what was logged";
    EXPECT_EQ(logsOf(keep), 1);
    EXPECT_TRUE(messages.isEmpty()) << "a missing entry is skipped silently";
    EXPECT_EQ(tagManager().ids(kMainTagTable), std::vector<int32_t>{4242}) << "the deleted entries leave the tags";
}

// Unlike a change, a delete with one tag does not fall back to the selected entry; it does
// nothing, and the tagged entry stays.
TEST_F(MultiTagTest, DeletingNeedsTwoTags)
{
    const int32_t a = addEntry(1, QStringLiteral("A"));
    tag({a});
    EXPECT_EQ(deleteTaggedEntries(*ctx).done, 0);
    EXPECT_TRUE(exists(a));
}

// The delete counterpart of the blocked update: the refused row keeps its entry, its log and its
// tag, while the entries before and after it in the same run go. The hook again checks that no
// transaction is open when the box shows.
TEST_F(MultiTagTest, AFailedDeleteIsNamedAndTheOthersAreDeleted)
{
    const int32_t a = addEntry(1, QStringLiteral("A"));
    const int32_t b = addEntry(1, QStringLiteral("Blocked"));
    const int32_t c = addEntry(1, QStringLiteral("C"));
    addLog(a);
    addLog(b);
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TRIGGER notes.refuse BEFORE DELETE ON Notes WHEN OLD.NNAME = 'Blocked' BEGIN SELECT RAISE(ABORT, 'disk failure'); END")));
    tag({a, b, c});
    setMessageHook([this](const MessageRequest& r) {
        EXPECT_FALSE(program.storage().db().inTransaction());
        messages << r.caption + QStringLiteral(": ") + r.text;
        return 1;
    });
    const MultiTagOutcome out = deleteTaggedEntries(*ctx);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.done, 2);
    EXPECT_FALSE(exists(a));
    EXPECT_TRUE(exists(b));
    EXPECT_FALSE(exists(c));
    EXPECT_EQ(logsOf(a), 1);
    EXPECT_EQ(logsOf(b), 1);
    EXPECT_EQ(tagManager().ids(kMainTagTable), std::vector<int32_t>{b});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: Deleting record caused an error!||Blocked (")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("disk failure")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("||2 of 3 tagged records were deleted. The records not deleted stay tagged.")));
}

TEST_F(MultiTagTest, ARepeatingBaseHandsOnItsDatesOnlyInTheAppointmentsDrawer)
{
    // A series of five dates: the base and the next date are deleted with
    // another entry, in one slice; the earliest date left becomes the base.
    for (int drawer : {8, 1}) {
        SCOPED_TRACE(drawer);
        // The second pass starts without the tags of the first.
        tagManager().freeTags(kMainTagTable);
        NotesRecord base;
        base.nDate = day(2024, 3, 13);
        base.nName = QStringLiteral("Weekly");
        base.repeatThisDate = 1;
        const int32_t id = addEntry(base);
        // A base names itself as parent, and its id is known only after the insert, so the link is
        // written by SQL afterwards. The later dates are given the base's id when they are made.
        ASSERT_TRUE(ktest::runSql(program.storage().db(), QStringLiteral("UPDATE notes.Notes SET ParentSysID=? WHERE SysID=?"),
                                  {int64_t(id), int64_t(id)}));
        std::vector<int32_t> dates;
        // The base is on 13 March 2024, so the dates fall on 20 and 27 March and 3 and 10 April.
        // The base and 20 March are tagged, which leaves 27 March, dates[1], as the earliest.
        for (int week = 1; week <= 4; ++week) {
            NotesRecord d = base;
            d.nDate = base.nDate + 7 * week;
            d.parentSysId = id;
            dates.push_back(addEntry(d));
        }
        const int32_t other = addEntry(day(2024, 3, 14), QStringLiteral("Other"));
        tag({id, dates[0], other});
        // The run reads the drawer from the context, and this alone decides whether the series
        // gets a new base; the entries are the same in both passes.
        ctx->currentDrawer = drawer;
        QStringList filters;
        // The real service does the work and the wrapper notes the filter of each call, so the
        // test sees both the new parent links and how often the series was handled.
        const auto service = resetGeneratedService();
        const MultiTagOutcome out = deleteTaggedEntries(*ctx, [&](SqlDatabase& db, int32_t baseId, const QString& filter) {
            filters << filter;
            return service(db, baseId, filter);
        });
        EXPECT_EQ(out.done, 3);
        EXPECT_FALSE(exists(id));
        EXPECT_FALSE(exists(dates[0]));
        if (drawer == 8) {
            EXPECT_EQ(filters, QStringList{QStringLiteral("NOT3:SySID <> %1").arg(id)}) << "once for the series, not per date";
            for (int32_t d : {dates[1], dates[2], dates[3]})
                EXPECT_EQ(entry(d).parentSysId, dates[1]) << "the earliest date left is the base";
        } else {
            EXPECT_TRUE(filters.isEmpty());
            // Outside the appointments drawer the service is not called, so the dates left still
            // name the deleted base as their parent.
            EXPECT_EQ(entry(dates[1]).parentSysId, id);
        }
    }
}

TEST_F(MultiTagTest, EachSliceCommitsApartAndAFailedEntryUndoesNoOtherOfItsSlice)
{
    // Seven entries in slices of three make {1,2,3}, {4,5,6} and {7}. ids[4] is Entry 5, the
    // middle of the second slice, so it has a neighbour on either side that must be deleted all
    // the same.
    const std::vector<int32_t> ids = taggedNotes(7);
    const int32_t blocked = ids[4];
    ASSERT_TRUE(program.storage().db().exec(
        QStringLiteral("UPDATE notes.Notes SET NName='Blocked' WHERE SysID=%1").arg(blocked)));
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TRIGGER notes.refuse BEFORE DELETE ON Notes WHEN OLD.NNAME = 'Blocked' BEGIN SELECT RAISE(ABORT, 'disk failure'); END")));
    for (int32_t id : ids)
        remindOf(id);
    // The commits of the slices' connections, and the tags left after each slice.
    static std::atomic<int> commits;
    // SQLite takes a plain function pointer as commit hook, so the lambda cannot capture and the
    // counter has to be static. It is set back to 0 because a static outlives the test body.
    commits = 0;
    // The callback is set before the run starts, so that the connection the run opens for writing
    // gets the commit hook. Returning 0 from the hook lets the commit go on.
    Storage::setWriterOpened([](SqlDatabase& db) {
        sqlite3_commit_hook(db.handle(), [](void*) { ++commits; return 0; }, nullptr);
    });
    std::vector<int> tagsAfter;
    auto run = MultiTagRun::remove(*ctx, {});
    run->setSliceEntries(3);
    run->setProgress([&](int, int) { tagsAfter.push_back(tagManager().tagCount(kMainTagTable)); });
    run->runToEnd();
    // Taken off right after the run, so that connections opened later are not counted.
    Storage::setWriterOpened(nullptr);
    run->report();
    EXPECT_EQ(commits, 3) << "one commit a slice";
    // Seven tags less three gives 4, less the two deleted of the second slice gives 2, less the
    // last gives 1: the blocked entry.
    EXPECT_EQ(tagsAfter, (std::vector<int>{4, 2, 1})) << "each slice's entries leave the tags once it has committed";
    const MultiTagOutcome& out = run->outcome();
    EXPECT_EQ(out.done, 6);
    EXPECT_EQ(out.failedCount, 1);
    EXPECT_EQ(out.left, 0);
    for (int32_t id : ids) {
        EXPECT_EQ(exists(id), id == blocked) << id;
        // The reminder of the blocked entry must still be there; a hook that acted before the
        // delete was known to succeed would have lost it.
        EXPECT_EQ(hasRemind(id), id == blocked) << "the before-delete hook ran for what was deleted";
    }
    EXPECT_EQ(tagManager().ids(kMainTagTable), std::vector<int32_t>{blocked});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Error: Deleting record caused an error!||Blocked (Notes: disk failure)||"
                                          "6 of 7 tagged records were deleted. The records not deleted stay tagged."));
}

// Cancelling in the first progress call stops the run before its second slice: with slices of two,
// 2 of 7 are done and 5 are left. What has committed stays, and the entries not reached keep their
// tags so the user can start again.
TEST_F(MultiTagTest, CancelKeepsWhatWasDoneAndLeavesTheRestTagged)
{
    const std::vector<int32_t> ids = taggedNotes(7);
    for (MultiTagChange kind : {MultiTagChange::Move, MultiTagChange::Category}) {
        SCOPED_TRACE(int(kind));
        messages.clear();
        // All seven are tagged again in the second pass although five still are; a tag set twice
        // counts once, since the box says "2 of 7" both times.
        for (int32_t id : ids)
            tag({id});
        auto run = MultiTagRun::change(*ctx, ids[0], kind, kind == MultiTagChange::Move ? 4 : 9);
        run->setSliceEntries(2);
        // The progress call is held by the run itself, so it captures a plain pointer and not the
        // unique_ptr. It is valid as long as the run calls it.
        MultiTagRun* r = run.get();
        run->setProgress([r](int, int) { r->cancel(); });
        run->runToEnd();
        run->report();
        const MultiTagOutcome& out = run->outcome();
        EXPECT_TRUE(out.cancelled);
        EXPECT_EQ(out.done, 2);
        EXPECT_EQ(out.left, 5);
        EXPECT_EQ(tagManager().ids(kMainTagTable), (std::vector<int32_t>{ids.begin() + 2, ids.end()}));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("Notice: The change was cancelled.||2 of 7 records were changed. 5 were left. "
                                              "The records not changed stay tagged."));
    }
    // The first pass put ids[0] in drawer 4 and cleared its category, and the second gave it
    // category 9. ids[2] was not reached in either pass and still has drawer 1 and category 5.
    EXPECT_EQ(entry(ids[0]).nDate, 4);
    EXPECT_EQ(entry(ids[0]).category, 9) << "moved, then given the category";
    EXPECT_EQ(entry(ids[2]).nDate, 1);
    EXPECT_EQ(entry(ids[2]).category, 5);

    messages.clear();
    for (int32_t id : ids)
        tag({id});
    // The same for a delete, whose box has its own wording: one slice of three is gone, and 7 - 3
    // leaves four tags.
    auto del = MultiTagRun::remove(*ctx, {});
    del->setSliceEntries(3);
    MultiTagRun* d = del.get();
    del->setProgress([d](int, int) { d->cancel(); });
    del->runToEnd();
    del->report();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Notice: The delete was cancelled.||3 of 7 tagged records were deleted. "
                                                   "4 were left. The records not deleted stay tagged.")});
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), 4);
}

TEST_F(MultiTagTest, TheFailureBoxNamesTheFirstTwentyAndCountsTheRest)
{
    const std::vector<int32_t> ids = taggedNotes(26);
    // Everything but ids[3], which is Entry 4, is refused. That gives 25 failures: Entries 1 to 3
    // and 5 to 26.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TRIGGER notes.refuse BEFORE UPDATE ON Notes WHEN OLD.SysID <> %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                                .arg(ids[3])));
    const MultiTagOutcome out = changeTaggedEntries(*ctx, ids[0], MultiTagChange::Move, 6);
    EXPECT_EQ(out.done, 1);
    EXPECT_EQ(out.failedCount, 25);
    // failedCount counts all failures, but the list of names stops at kMultiTagNamedFailures, so a
    // large run does not fill the box.
    EXPECT_EQ(out.failed.size(), kMultiTagNamedFailures);
    ASSERT_EQ(messages.size(), 1);
    // Whole lines are compared, so "Entry 1" is not found in "Entry 10". The named ones are
    // Entries 1 to 3 and 5 to 21, 3 + 17 = 20; Entries 22 to 26 are the "5 more".
    const QStringList lines = messages[0].split(QLatin1Char('|'));
    EXPECT_EQ(lines.count(QStringLiteral("Entry 1 (Notes: disk full)")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("Entry 21 (Notes: disk full)")), 1) << "the 20th failure";
    EXPECT_EQ(lines.count(QStringLiteral("Entry 22 (Notes: disk full)")), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("and 5 more")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("1 of 26 records were changed. The records not changed stay tagged.")));
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), 25);
}

// A commit that fails is no entry's fault, so the whole slice counts as left and not as failed,
// and the run ends there. Nothing of the slice may show elsewhere either: its reminders, its tags
// and other windows must all look as if it had not been tried.
TEST_F(MultiTagTest, ASliceThatCannotCommitChangesNothingAndEndsTheRun)
{
    const std::vector<int32_t> ids = taggedNotes(6);
    for (int32_t id : ids)
        remindOf(id);
    // The second slice's commit fails (the commit hook turns it into a rollback).
    static std::atomic<int> commits;
    commits = 0;
    Storage::setWriterOpened([](SqlDatabase& db) {
        // A result other than 0 makes SQLite roll the transaction back. With ++commits == 2 the
        // first slice is stored and the second undone.
        sqlite3_commit_hook(db.handle(), [](void*) { return ++commits == 2 ? 1 : 0; }, nullptr);
    });
    // A second window, whose announcements the run makes: it hears of the
    // first slice's entries only.
    Context* other = program.contexts().start();
    // Two rows ask for news of entry updates on behalf of the other window: one for ids[3], in the
    // slice that is rolled back, and one for ids[0], in the slice that commits. Both are set up
    // alike, so the difference in what is heard comes from the commit.
    ThreadQRecord row;
    row.sysId = 1;
    row.threadId = other->threadNumber();
    row.wType = WinNoteUpdate;
    row.primaryId = ids[3];
    program.tables().threadQ.add(row);
    row.sysId = 2;
    row.primaryId = ids[0];
    program.tables().threadQ.add(row);
    QStringList heard;
    // Notes the parameter of each NotifyEvent that reaches the other context. The type is checked
    // before the cast, as other events pass here too, and false lets the event go on to its
    // receiver.
    struct Ear : QObject {
        QStringList* heard;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == NotifyEvent::eventType())
                *heard << QString::number(static_cast<NotifyEvent*>(e)->parameter);
            return false;
        }
    } ear;
    ear.heard = &heard;
    other->installEventFilter(&ear);
    auto run = MultiTagRun::change(*ctx, ids[0], MultiTagChange::Move, 7);
    run->setSliceEntries(3);
    run->runToEnd();
    Storage::setWriterOpened(nullptr);
    run->report();
    // Announcements wait in the event queue, so they are delivered here, before the context that
    // should get them is ended.
    QCoreApplication::sendPostedEvents(other);
    program.contexts().end(other);
    const MultiTagOutcome& out = run->outcome();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.done, 3);
    EXPECT_EQ(out.left, 3);
    // The first three have drawer 7, no category and no reminder; the last three have drawer 1,
    // category 5 and their reminder, as before the run.
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(entry(ids[i]).nDate, i < 3 ? 7 : 1) << i;
        EXPECT_EQ(entry(ids[i]).category, i < 3 ? 0 : 5) << i;
        EXPECT_EQ(hasRemind(ids[i]), i >= 3) << "the update hook kept the stored entries' reminders in step, and no other";
    }
    EXPECT_EQ(heard, QStringList{QString::number(ids[0])}) << "no window hears of what was not stored";
    EXPECT_EQ(tagManager().ids(kMainTagTable), (std::vector<int32_t>{ids.begin() + 3, ids.end()}));
    ASSERT_EQ(messages.size(), 1);
    // No entry failed: the box heads with why the run stopped, not with
    // "No change was performed for" and no name.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: The change stopped part way: "))) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QStringLiteral("No change was performed for"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("||3 of 6 records were changed. 3 were left. The records not changed stay tagged.")))
        << messages[0].toStdString();
}

// A run that stops part way says why and what was done, and the files hold
// exactly what it says: a disk that fills after the first slice is said as
// a full disk of the data folder, beside the count of what was stored (never
// "nothing could be saved"); a data folder moved away is named as moved
// (not only as SQLite's "unable to open database file").
TEST_F(MultiTagTest, ARunStoppedPartWaySaysWhyAndWhatWasDone)
{
    enum class Stop { DiskFull, FolderMoved };
    enum class Run { Delete, Move, Category };
    // The box names the data folder by its absolute path, so the expected text is built from the
    // same form. The second name lies beside the folder, which keeps the move a plain rename.
    const QString folder = QDir(dir.path()).absolutePath();
    const QString moved = folder + QStringLiteral(".moved");
    ktest::fulldisk::install();   // the runs' connections open after this
    for (const Stop stop : {Stop::DiskFull, Stop::FolderMoved}) {
        for (const Run kind : {Run::Delete, Run::Move, Run::Category}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(int(stop)).arg(int(kind)).toStdString());
            // The six passes share one storage. Entries of earlier passes stay in the files, so
            // messages and tags are cleared and nine new entries are made; the checks look at
            // these ids alone.
            messages.clear();
            tagManager().freeAllTags();
            const std::vector<int32_t> ids = taggedNotes(9);
            std::unique_ptr<MultiTagRun> run = kind == Run::Delete ? MultiTagRun::remove(*ctx, {})
                : MultiTagRun::change(*ctx, ids[0], kind == Run::Move ? MultiTagChange::Move : MultiTagChange::Category,
                                      kind == Run::Move ? 4 : 9);
            run->setSliceEntries(3);
            bool first = true;
            run->setProgress([&](int, int) {
                // exchange hands back the old value and clears the flag, so the disk fills or the
                // folder moves once, after the first slice of three has committed. The second
                // slice then meets the trouble.
                if (!std::exchange(first, false))
                    return;
                if (stop == Stop::DiskFull)
                    ktest::fulldisk::setRoom(0);
                else
                    ASSERT_TRUE(QDir().rename(folder, moved));
            });
            run->runToEnd();
            // The room is given back and the folder put in place before the report and the checks,
            // since entry() reads the files through the program's own storage.
            ktest::fulldisk::setRoom(-1);
            if (stop == Stop::FolderMoved)
                ASSERT_TRUE(QDir().rename(moved, folder));
            run->report();
            const MultiTagOutcome& out = run->outcome();
            EXPECT_EQ(out.done, 3);
            EXPECT_EQ(out.left, 6);
            // Entries 0 to 2 must be deleted, in drawer 4 or in category 9, by the kind of run;
            // entries 3 to 8 must still be there with drawer 1 or category 5. This ties the "3 of
            // 9" of the box to what is stored.
            for (size_t i = 0; i < ids.size(); ++i) {
                const NotesRecord e = entry(ids[i]);
                if (kind == Run::Delete)
                    EXPECT_EQ(e.sysId == ids[i], i >= 3) << i;
                else
                    EXPECT_EQ(kind == Run::Move ? e.nDate : e.category, i < 3 ? (kind == Run::Move ? 4 : 9) : (kind == Run::Move ? 1 : 5)) << i;
            }
            EXPECT_EQ(tagManager().ids(kMainTagTable), (std::vector<int32_t>{ids.begin() + 3, ids.end()}));
            ASSERT_EQ(messages.size(), 1);
            const QString& box = messages[0];
            const QString runName = kind == Run::Delete ? QStringLiteral("The delete") : QStringLiteral("The change");
            const QString why = stop == Stop::DiskFull
                ? QStringLiteral("a disk is full: the data folder %1 has no room for more").arg(folder)
                : QStringLiteral("the data folder %1 was moved or removed while Kestrelon runs").arg(folder);
            EXPECT_TRUE(box.startsWith(QStringLiteral("Error: %1 stopped part way: %2").arg(runName, why))) << box.toStdString();
            EXPECT_TRUE(box.endsWith(kind == Run::Delete
                                         ? QStringLiteral("||3 of 9 tagged records were deleted. 6 were left. The records not deleted stay tagged.")
                                         : QStringLiteral("||3 of 9 records were changed. 6 were left. The records not changed stay tagged.")))
                << box.toStdString();
            // These phrases would be false here: three entries were stored, and no single entry
            // was refused.
            for (const char* untrue : {"nothing could be saved", "No change was performed for"})
                EXPECT_FALSE(box.contains(QLatin1String(untrue))) << box.toStdString();
        }
    }
}

// The kept totals of the logs, row by row.
QStringList totalsRows(SqlDatabase& db)
{
    // The four sort columns give the rows a fixed order, so the lists read before and after a
    // recount can be compared as they are.
    QStringList rows;
    SqlStatement* q = db.prepare(QStringLiteral("SELECT CATEGORYTYPE, SPAN, PERIOD, CATEGORY, LOGS, AMOUNT, EXPENSE, LOWREADING, "
                                                "HIGHREADING FROM logfile.LogPeriodTotals ORDER BY 1, 2, 3, 4"));
    while (q && q->step() == 1) {
        QStringList row;
        for (int c = 0; c < 9; ++c)
            row << QString::number(q->columnInt(c));
        rows << row.join(QLatin1Char(' '));
    }
    if (q)
        q->reset();
    return rows;
}

// The letter counts kept beside the entries follow a move and a category
// change, which write each count once for their entries: the same rows as
// counting the entries again the way the table was first filled.
TEST_F(MultiTagTest, TheLetterCountsFollowAMoveAndACategoryChange)
{
    SqlDatabase& db = program.storage().db();
    // Reads any query of four number columns as text lines, so the kept counts and a fresh count
    // can be compared directly; both queries therefore sort by the first three columns.
    const auto rows = [&](const QString& sql) {
        QStringList out;
        SqlStatement* q = db.prepare(sql);
        while (q && q->step() == 1)
            out << QStringLiteral("%1 %2 %3 %4").arg(q->columnInt(0)).arg(q->columnInt(1)).arg(q->columnInt(2)).arg(q->columnInt(3));
        if (q)
            q->reset();
        return out;
    };
    // The recount leaves out pending entries and those with nDate 8 or more, which are the
    // appointments with their day numbers; the kept table has to leave out the same ones.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(rows(QStringLiteral("SELECT NDATE, CATEGORY, GRP, N FROM notes.NameGroups ORDER BY 1, 2, 3")),
                  rows(QStringLiteral("SELECT NDate, Category, %1, count(*) FROM notes.Notes WHERE Pending = 0 AND NDate < 8 "
                                      "GROUP BY 1, 2, 3 ORDER BY 1, 2, 3")
                           .arg(nameGroupSql(QStringLiteral("NName")))));
    };
    // Names of every kind of group (either case of a letter, signs either
    // side of the letters, non-ASCII, none) in two drawers and two
    // categories, half of them tagged, one tagged entry left pending as a
    // crash leaves a new one.
    const char* names[] = {"apple", "Apple", "Mango", "zebra", "1st", "[x", "`x", "{x", "\xc3\xa9t\xc3\xa9", ""};
    std::vector<int32_t> tagged;
    // Drawers go 1, 1, 3, 3 and every third entry has category 5. The even i are tagged, 20 in
    // all, ten from each drawer, so untagged entries share the counts and a wrong subtraction
    // would show.
    for (int i = 0; i < 40; ++i) {
        const int32_t id = addEntry(i % 4 < 2 ? 1 : 3, QString::fromUtf8(names[i % 10]), i % 3 == 0 ? 5 : 0);
        if (i % 2 == 0)
            tagged.push_back(id);
    }
    // tagged[3] is the entry made with i = 6. Its pending flag takes it out of the counts, and the
    // first check makes sure of that before any run.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE notes.Notes SET Pending = 1 WHERE SysID = %1").arg(tagged[3])));
    check("made");
    // The tags are set anew each time, because changed entries lose theirs. Slices of seven cut
    // the 20 into 7, 7 and 6, so a group's count is written by more than one slice.
    const auto run = [&](MultiTagChange kind, int32_t value) {
        for (int32_t id : tagged)
            tagManager().setTag(kMainTagTable, id);
        std::unique_ptr<MultiTagRun> r = MultiTagRun::change(*ctx, tagged[0], kind, value);
        r->setSliceEntries(7);
        r->runToEnd();
    };
    run(MultiTagChange::Move, 4);
    check("moved");
    EXPECT_EQ(entry(tagged[1]).nDate, 4);
    run(MultiTagChange::Category, 6);
    check("category");
    EXPECT_EQ(entry(tagged[1]).category, 6);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MultiTagTest, TheLogsOfChangedAndDeletedEntriesKeepTheirTotalsAndNameOrder)
{
    // Nine entries of three categories, three logs each on days they share
    // with untagged entries' logs, billable, with readings; one entry cannot
    // be written.
    SqlDatabase& db = program.storage().db();
    std::vector<int32_t> ids;
    // Twelve entries go through the categories 5, 6 and 0 in turn. The blocked one is entry 4, in
    // category 6.
    for (int i = 0; i < 12; ++i)
        ids.push_back(addEntry(1, i == 4 ? QStringLiteral("Blocked") : QStringLiteral("Entry %1").arg(i), std::vector<int32_t>{5, 6, 0}[size_t(i % 3)]));
    // Log i belongs to entry i % 12, so entry 0 has logs 0, 12 and 24, on days 80000, 80004 and
    // 80008. As 12 is even, the logs of odd entries are all billable and those of even entries are
    // not.
    for (int i = 0; i < 36; ++i)
        ASSERT_TRUE(ktest::runSql(db, QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, BILLABLE, LogDate, LOGTIME, "
                                                     "ELAPSEDTIME, EXPENSE, Description) VALUES(?, 1, ?, ?, ?, 150, 1050, 'call')"),
                                  {int64_t(ids[size_t(i % 12)]), int64_t(i % 2), int64_t(80000 + (i * 7) % 40), int64_t(1000 + (i * 37) % 500)}));
    // A log whose amount is stored as a real: its slice sums its logs in SQL.
    ASSERT_TRUE(ktest::runSql(db, QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, BILLABLE, LogDate, LOGTIME, ELAPSEDTIME) "
                                                 "VALUES(?, 1, 1, 80003, 1200, 2.5)"),
                              {int64_t(ids[1])}));
    // Two contacts stored under other names than their parts make: a change
    // writes each as "Last, First" (in one slice, each its own), and their
    // logs' name order follows.
    const auto addContact = [&](const char* first, const char* last) {
        NotesRecord contact;
        contact.nDate = 2;
        contact.firstName = QString::fromUtf8(first);
        contact.lastName = QString::fromUtf8(last);
        contact.nName = contact.firstName + QLatin1Char(' ') + contact.lastName;
        contact.category = 5;
        const int32_t id = addEntry(contact);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(ktest::runSql(db, QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, LOGTIME) VALUES(?, 2, ?, 0)"),
                                      {int64_t(id), int64_t(80000 + i)}));
        return id;
    };
    const int32_t renamed = addContact("Ann", "Zed");
    const int32_t renamedToo = addContact("Bea", "Yu");
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TRIGGER notes.refuse BEFORE UPDATE ON Notes WHEN OLD.NNAME = 'Blocked' "
                                       "BEGIN SELECT RAISE(ABORT, 'disk failure'); END")));
    // The kept totals are read first, because the schema's statements build them again in place.
    // The next step then starts from the recounted rows, so an error shows at the step that made
    // it.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const QStringList kept = totalsRows(db);
        for (const QString& sql : logTotalsSchema())
            ASSERT_TRUE(db.exec(sql)) << sql.toStdString();
        EXPECT_EQ(kept, totalsRows(db)) << "the kept totals are what counting the logs again gives";
        // Counts the logs' name keys that do not fit: a key is char(1) and the entry's name, or
        // empty once the entry is gone, and the category must be the entry's. IS NOT compares
        // nulls as values, so a deleted entry needs a null category here.
        EXPECT_EQ(ktest::scalar(program.storage(), QStringLiteral(
                      "SELECT count(*) FROM logfile.LogNameKeys k LEFT JOIN notes.Notes n ON n.SysID = k.MYNSYSID "
                      "WHERE k.NAMEKEY IS NOT CASE WHEN n.SysID IS NULL THEN '' ELSE char(1) || n.NName END OR k.CATEGORY IS NOT n.Category")),
                  0);
    };
    const auto run = [&](std::unique_ptr<MultiTagRun> r) {
        r->setSliceEntries(2);
        r->runToEnd();
    };
    // In slices of two these are {0,1}, {3,4} and {6}. Entry 4 is refused and keeps its tag, so it
    // joins the next two runs as well.
    tag({ids[0], ids[1], ids[3], ids[4], ids[6]});
    run(MultiTagRun::change(*ctx, ids[0], MultiTagChange::Move, 4));
    check("moved");
    EXPECT_EQ(entry(ids[0]).nDate, 4);
    EXPECT_EQ(entry(ids[4]).nDate, 1);
    tag({ids[2], ids[7], ids[8], renamed, renamedToo});   // with the blocked one, two slices of notes and one of contacts
    run(MultiTagRun::change(*ctx, ids[0], MultiTagChange::Category, 6));
    check("category");
    EXPECT_EQ(entry(ids[8]).category, 6);
    EXPECT_EQ(entry(renamed).nName, QStringLiteral("Zed, Ann"));
    EXPECT_EQ(entry(renamedToo).nName, QStringLiteral("Yu, Bea"));
    tag({ids[0], ids[5], ids[9], ids[10]});
    run(MultiTagRun::remove(*ctx, {}));
    check("deleted");
    EXPECT_FALSE(exists(ids[9]));
    // The trigger refuses updates and not deletes, so the blocked entry goes with the other four
    // in this run.
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), 0) << "the entry that could not be moved stayed tagged, and then went";
}

// Several logs of a category on one day: the day's lowest and highest
// readings are looked for again only when the logs that leave held one,
// and then among the logs that stay.
TEST_F(MultiTagTest, LogsThatLeaveADayHandItsReadingsToTheLogsThatStay)
{
    SqlDatabase& db = program.storage().db();
    struct Case {
        const char* name;
        std::vector<int> readings;   // one log each of entries 0..n-1, all on one day
        std::vector<size_t> moved;   // the entries moved away (their category cleared)
        int low, high;               // the day's lowest and highest reading of category 5 after
        std::vector<int> others = {};   // one log each of entries of category 6 that stay, on the same day
    };
    // A reading of 0 counts as none. When -300, -100 and 400 leave {-300, -100, 0, 200, 400}, the
    // lowest is 200 and not 0; when no log with a reading stays, both values are 0. The logs of
    // category 6 lie on the same day to show that they are not taken for the category's own.
    const std::vector<Case> cases = {
        {"the lowest leaves", {100, 300, 500}, {0}, 300, 500},
        {"the highest leaves", {100, 300, 500}, {2}, 100, 300},
        {"neither leaves", {100, 300, 500}, {1}, 100, 500},
        {"both leave, with one in the middle", {100, 200, 300, 500}, {0, 1, 3}, 300, 300},
        {"the lowest leaves, another log stays on it", {100, 100, 500}, {0}, 100, 500},
        {"logs of another category lie between", {100, 300, 500, 700}, {0, 3}, 300, 500, {50, 150, 200, 250, 600, 800}},
        {"below 0, the lowest leaves", {-300, -100, 200}, {0}, -100, 200, {-400, -200, 0}},
        {"all below 0 leave", {-300, -100, 0, 200, 400}, {0, 1, 4}, 200, 200, {-250, 0, 100, 300}},
        {"all above 0 leave", {-300, -100, 200, 400}, {2, 3}, -300, -100, {-50, 300}},
        {"all with a reading leave", {-300, 0, 400}, {0, 2}, 0, 0, {-50, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are emptied for each case, as all cases use the same day and would otherwise
        // add to each other's totals.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM notes.Notes")));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM logfile.LogFile")));
        std::vector<int32_t> ids;
        for (size_t i = 0; i < c.readings.size(); ++i) {
            ids.push_back(addEntry(1, QStringLiteral("Entry %1").arg(i), 5));
            ASSERT_TRUE(ktest::runSql(db, QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, LOGTIME) VALUES(?, 1, 80000, ?)"),
                                      {int64_t(ids.back()), int64_t(c.readings[i])}));
        }
        for (size_t i = 0; i < c.others.size(); ++i) {
            const int32_t other = addEntry(1, QStringLiteral("Other %1").arg(i), 6);
            ASSERT_TRUE(ktest::runSql(db, QStringLiteral("INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, LOGTIME) VALUES(?, 1, 80000, ?)"),
                                      {int64_t(other), int64_t(c.others[i])}));
        }
        tagManager().freeAllTags();
        std::vector<int32_t> tagged;
        for (const size_t m : c.moved) {
            tagged.push_back(ids[m]);
            tag({ids[m]});
        }
        // Cases that move one entry have one tag, and then the run takes the selected entry;
        // passing the first tagged one makes both ways change the same entry. The move clears the
        // category, which is what takes the logs out of category 5.
        std::unique_ptr<MultiTagRun> r = MultiTagRun::change(*ctx, tagged.front(), MultiTagChange::Move, 4);
        r->runToEnd();
        // With SPAN 0 the period is the log date itself, so this is the row of day 80000 for
        // category 5.
        const QString row = QStringLiteral(" FROM logfile.LogPeriodTotals WHERE SPAN = 0 AND PERIOD = 80000 AND CATEGORY = 5");
        EXPECT_EQ(ktest::scalar(program.storage(), QStringLiteral("SELECT LOWREADING") + row), c.low);
        EXPECT_EQ(ktest::scalar(program.storage(), QStringLiteral("SELECT HIGHREADING") + row), c.high);
        const QStringList kept = totalsRows(db);
        for (const QString& sql : logTotalsSchema())
            ASSERT_TRUE(db.exec(sql)) << sql.toStdString();
        EXPECT_EQ(kept, totalsRows(db)) << "the kept totals are what counting the logs again gives";
    }
}

} // namespace
