/*
 * Drives whole form sessions against real SQLite files in a temporary folder, with a fake window
 * and a clock fixed at 1 March 2024. A test puts a request in the context, and for a change, view
 * or delete also loads the entry into that context's Notes buffer. It then constructs the session,
 * calls open, edits the record, calls accept or cancel, and finally close, after which the
 * context's response tells the outcome. Opening an insert already writes a pending row, which
 * accept completes and cancel removes. The tests read the tables back separately to see what was
 * really stored.
 */
#include "notes/noteformsession.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/registry/registry.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"
#include "support/commitfiles.h"
#include "support/testsupport.h"
#include "support/fakewindow.h"

#include <QDate>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace kn;

namespace {

using ktest::q;

using ktest::FakeWindow;

// Gives each test a fresh data folder, a running program and one context, and notes each message
// as caption/text. The member order matters: C++ destroys members in reverse, so the program goes
// before the clock it points to and the folder its files lie in.
class NoteFormSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appPaths().dataPath = dir.path();
        // A failed assertion in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null ctx.
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QLatin1Char('/') + r.text;
            // Answers at once, so that a message box cannot hold up the run.
            return messageUnattendedAnswer(r);
        });
    }
    // The hook captures this fixture and would outlive it if it stayed installed.
    void TearDown() override { setMessageHook({}); }

    int32_t addEntry(int nDate, const QString& name)
    {
        Managers& m = managers(*ctx);
        m.notes.primeRecord();
        m.notes.rec().nDate = nDate;
        m.notes.rec().nName = name;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_EQ(m.notes.insert(), DbOk);
        return m.notes.rec().sysId;
    }

    std::vector<int32_t> ids()
    {
        // A cursor of its own leaves the record buffers of the contexts, which the sessions work
        // on, where they are.
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.set(SysIdKey);
        std::vector<int32_t> out;
        while (c.next() == DbOk)
            out.push_back(c.rec().sysId);
        return out;
    }

    // Counts the table's rows in plain SQL, past the cursor layer, so that pending rows show up as
    // well. The table is given with its database name, as in notes.Notes, and joined into the text
    // because SQLite cannot bind a table name as a parameter.
    int rowsIncludingPending(const char* table)
    {
        SqlStatement* st = program.storage().db().prepare(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
        st->bind({});
        // -1 stands for a query that gave no row; no expected count is negative, so it makes the
        // check fail.
        const int n = st->step() == 1 ? int(st->columnInt(0)) : -1;
        // SQLite keeps a statement's read open until it is reset or finished, which could get in
        // the way of later writes.
        st->reset();
        return n;
    }

    ktest::TempDataDir dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    FakeWindow window;
    QStringList messages;
};

TEST_F(NoteFormSessionTest, InsertWritesTheEntryAndRestoresTheCallersDrawer)
{
    // Differs from the drawer of the call, 3, so that both the switch on opening and the return on
    // closing can be seen.
    ctx->currentDrawer = 5;
    ctx->request = InsertRecord;
    NoteFormSession s(*ctx, {{}, 3, 0});
    ASSERT_TRUE(s.open(window));
    EXPECT_EQ(ctx->currentDrawer, 3);
    // Opening takes the request out of the context, so each session needs it set anew.
    EXPECT_EQ(ctx->request, NoRequest);
    // The new entry is locked from opening until close, although nobody else knows its number yet.
    EXPECT_TRUE(isEditLocked(program, WinNoteUpdate, s.rec().sysId));
    EXPECT_EQ(s.caption(), q("Add  (New) - Created On: 3/1/2024"));
    s.rec().nName = q("Shopping");
    ASSERT_TRUE(s.accept());
    s.close();
    EXPECT_EQ(ctx->response, RequestCompleted);
    EXPECT_EQ(ctx->currentDrawer, 5);
    EXPECT_FALSE(isEditLocked(program, WinNoteUpdate, s.rec().sysId));

    // Reads the row through a second cursor, so that the check sees what was stored and not the
    // session's buffer.
    Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
    c.set(SysIdKey);
    ASSERT_EQ(c.next(), DbOk);
    EXPECT_EQ(c.rec().nName, q("Shopping"));
    // For drawers 1 to 7 the date field holds the drawer number itself.
    EXPECT_EQ(c.rec().nDate, 3);
    EXPECT_EQ(c.rec().createdOn, dayNumberFromDate(QDate(2024, 3, 1)));
}

TEST_F(NoteFormSessionTest, CancelledInsertLeavesNoRowNorLog)
{
    addEntry(3, q("kept"));
    const auto before = ids();
    // This is 1, the kept entry; with the form open it must read 2, and after cancelling 1 again.
    const int notesBefore = rowsIncludingPending("notes.Notes");
    {
        ctx->request = InsertRecord;
        NoteFormSession s(*ctx, {{}, 3, 0});
        ASSERT_TRUE(s.open(window));
        // A log made for the new entry while the form is open.
        Managers& m = managers(*ctx);
        // The log hangs on the number of an entry that is still pending, so cancelling has to
        // remove the log along with the entry.
        ASSERT_EQ(m.primeLogFor(s.rec().sysId), DbOk);
        ASSERT_EQ(m.logFile.insert(), DbOk);
        EXPECT_EQ(rowsIncludingPending("notes.Notes"), notesBefore + 1);
        s.cancel();
        s.close();
    }
    EXPECT_EQ(ctx->response, RequestCancelled);
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(rowsIncludingPending("notes.Notes"), notesBefore);
    EXPECT_EQ(rowsIncludingPending("logfile.LogFile"), 0);
}

TEST_F(NoteFormSessionTest, AFormLeftOpenByACrashIsRemovedAtTheNextStart)
{
    addEntry(3, q("kept"));
    // A child process opens a new entry's form and dies with it open: the
    // session is never closed and nothing is cleaned up.
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must see the same data folder
    // The statement runs in a child process. std::_Exit ends it without running destructors, which
    // is what leaves the form open as a crash would. The exit codes keep the failures apart: 2
    // when the data did not open, 3 when the form did not.
    EXPECT_EXIT(
        {
            Program crashing;
            if (!crashing.openData(dir.path()))
                std::_Exit(2);
            Context* c = crashing.contexts().start();
            c->request = InsertRecord;
            NoteFormSession s(*c, {{}, 3, 0});
            FakeWindow w;
            std::_Exit(s.open(w) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(rowsIncludingPending("notes.Notes"), 2);   // the crash left its pending row

    // A second start over the same folder; opening the data is what clears the leftover row.
    Program next;
    ASSERT_TRUE(next.openData(dir.path()));
    Cursor<NotesRecord> c(next.storage(), NotesRecord::def(), QStringLiteral("Notes"));
    EXPECT_EQ(c.count(), 1);
    // Counted in plain SQL too, so the row must be deleted and not merely passed over by the
    // cursor.
    EXPECT_EQ(rowsIncludingPending("notes.Notes"), 1);
}

TEST_F(NoteFormSessionTest, SecondChangeOfAnOpenEntryIsRefused)
{
    const int32_t id = addEntry(3, q("Groceries"));
    // A second context in the same program has its own record buffers, request and response, like
    // a second window of the user.
    Context* other = program.contexts().start();
    managers(*ctx).notes.rec().sysId = id;
    // A change works on the entry already in the context's buffer, so it must be fetched before
    // the session opens.
    managers(*ctx).notes.tryFetch(SysIdKey);
    ctx->request = ChangeRecord;
    NoteFormSession first(*ctx, {{}, 3, 0});
    ASSERT_TRUE(first.open(window));

    managers(*other).notes.rec().sysId = id;
    managers(*other).notes.tryFetch(SysIdKey);
    other->request = ChangeRecord;
    FakeWindow w2;
    NoteFormSession second(*other, {{}, 3, 0});
    // The first session still holds the edit lock on this entry, so the second is turned away with
    // a message.
    EXPECT_FALSE(second.open(w2));
    // Close is called after a refused opening as well, and the caller then finds the request
    // cancelled.
    second.close();
    EXPECT_EQ(other->response, RequestCancelled);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], q("Unable to edit note/You may only change one copy of a note at a time.||Note currently being edited."));

    // Deleting it meanwhile is refused as well, and nothing goes.
    other->request = DeleteRecord;
    // The delete meets the same lock, but with a text of its own.
    NoteFormSession del(*other, {{}, 3, 0});
    EXPECT_FALSE(del.open(w2));
    del.close();
    EXPECT_EQ(messages.last(), q("Unable to delete note/You may not delete the note from here.||Note currently being edited."));
    EXPECT_EQ(ids().size(), 1u);
}

TEST_F(NoteFormSessionTest, ChangeViewAndDelete)
{
    const int32_t id = addEntry(3, q("Groceries"));
    Managers& m = managers(*ctx);
    // Gives the entry a log, so that the delete at the end can show that logs go with it.
    ASSERT_EQ(m.primeLogFor(id), DbOk);
    ASSERT_EQ(m.logFile.insert(), DbOk);

    // Change.
    m.notes.rec().sysId = id;
    m.notes.tryFetch(SysIdKey);
    ctx->request = ChangeRecord;
    {
        NoteFormSession s(*ctx, {{}, 3, 0});
        ASSERT_TRUE(s.open(window));
        s.rec().nName = q("Groceries and milk");
        ASSERT_TRUE(s.accept());
        s.close();
    }
    EXPECT_EQ(ctx->response, RequestCompleted);

    // View changes nothing, even when the buffer was edited.
    ctx->request = ViewRecord;
    {
        // The entry is not fetched again: the view starts from what the change left in the
        // context's buffer.
        NoteFormSession s(*ctx, {{}, 3, 0});
        ASSERT_TRUE(s.open(window));
        s.rec().nName = q("edited in view");
        // In a view, OK just lets the form close and writes nothing.
        EXPECT_TRUE(s.accept());
        s.close();
    }
    Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
    c.rec().sysId = id;
    ASSERT_EQ(c.fetch(SysIdKey), DbOk);
    EXPECT_EQ(c.rec().nName, q("Groceries and milk"));

    // Delete: confirmed, with its log; no window opens.
    m.notes.rec().sysId = id;
    m.notes.tryFetch(SysIdKey);
    ctx->request = DeleteRecord;
    {
        NoteFormSession s(*ctx, {{}, 3, 0});
        // The whole deletion happens inside open, which returns false because there is no form to
        // show. Success can only be told from the response below.
        EXPECT_FALSE(s.open(window));
        s.close();
    }
    EXPECT_EQ(ctx->response, RequestCompleted);
    // The unattended answer to this question confirms the delete.
    EXPECT_TRUE(messages.contains(q("Confirm Delete/Are you sure you want to delete the highlighted record?")));
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(rowsIncludingPending("logfile.LogFile"), 0);
}

TEST_F(NoteFormSessionTest, OkChecksComeInOrderAndKeepTheFormOpen)
{
    ctx->request = InsertRecord;
    // Day 0 is not one of the drawers 1 to 7, so it leads to drawer 8 and leaves the date empty.
    NoteFormSession s(*ctx, {{}, 0, 0});   // drawer 8 without a date
    ASSERT_TRUE(s.open(window));
    EXPECT_EQ(s.drawer(), 8);
    // Each OK stops at the first failing check and names its field, so the session stays open and
    // is corrected step by step: date, then name, then range.
    EXPECT_FALSE(s.accept());
    EXPECT_EQ(s.failedField(), NoteField::Date);
    s.rec().nDate = dayNumberFromDate(QDate(2024, 3, 4));
    EXPECT_FALSE(s.accept());
    EXPECT_EQ(s.failedField(), NoteField::Name);
    s.rec().nName = q("Dentist");
    s.rec().reminder = 1;
    // Outside the allowed 0 to 14. This is only reached once date and name are in order.
    s.rec().daysPrior = 20;
    EXPECT_FALSE(s.accept());
    EXPECT_EQ(s.failedField(), NoteField::DaysPrior);
    s.rec().daysPrior = 1;
    EXPECT_TRUE(s.accept());
    s.close();
    // Guards the three indexes below; the number of further messages is left open.
    ASSERT_GE(messages.size(), 3);
    EXPECT_EQ(messages[0], q("Warning/A date for the event is required!"));
    EXPECT_EQ(messages[1], q("Warning/A name for the event is required!"));
    EXPECT_EQ(messages[2], q("Range Error/The value of MYN:DaysPrior must be in range 0 .. 14."));
}

TEST_F(NoteFormSessionTest, NewAppointmentFromAnotherEntryTakesItsNameAndNoCategory)
{
    const int today = dayNumberFromDate(QDate(2024, 3, 1));
    // A category chosen in the context would otherwise be a candidate for the new entry. A call
    // that brings a name clears it, both in the record and in the context.
    ctx->cat.sysId = 44;
    ctx->request = InsertRecord;
    NoteFormSession s(*ctx, {q("Call Bob"), today, 0});
    ASSERT_TRUE(s.open(window));
    EXPECT_EQ(s.rec().nName, q("Call Bob"));
    EXPECT_EQ(s.rec().nDate, today);
    EXPECT_EQ(s.rec().category, 0);
    EXPECT_EQ(ctx->cat.sysId, 0);
    s.cancel();
    s.close();
}

TEST_F(NoteFormSessionTest, OkOnAnEntryDeletedMeanwhileAsksWhatToDoWithTheForm)
{
    // Each answer of the question: back to the form, discard, save as a new entry.
    for (int answer : {int(NoteFormSession::EntryGoneBack), int(NoteFormSession::EntryGoneDiscard),
                       int(NoteFormSession::EntryGoneSaveAsNew)}) {
        // Names the answer in any failure, as the same checks run three times. Saving as new comes
        // last in the list because it leaves a row behind, and the other two answers expect an
        // empty table.
        SCOPED_TRACE(answer);
        const int32_t id = addEntry(3, q("Gone"));
        Managers& m = managers(*ctx);
        m.notes.rec().sysId = id;
        ASSERT_EQ(m.notes.tryFetch(SysIdKey), DbOk);
        ctx->request = ChangeRecord;
        NoteFormSession s(*ctx, {{}, 3, 0});
        ASSERT_TRUE(s.open(window));
        s.rec().nName = q("Edited");
        s.rec().nNote = QByteArray("kept text");
        s.rec().parentSysId = id;   // a repeating base: as a new entry it is a plain one
        {
            // Deletes the row through a separate cursor, past the session and its edit lock.
            Cursor<NotesRecord> other(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
            other.rec().sysId = id;
            ASSERT_EQ(other.fetch(SysIdKey), DbOk);
            ASSERT_EQ(other.remove(), DbOk);
        }
        messages.clear();
        // Replaces the fixture's hook for this test, to add the button texts and to give the
        // chosen answer in place of the unattended one.
        setMessageHook([&](const MessageRequest& r) {
            messages << r.caption + QLatin1Char('/') + r.text + QLatin1Char('/') + r.buttons;
            return answer;
        });
        const bool closes = s.accept();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], q("Entry deleted/") + entryGoneText() + q("/Save as &new entry|&Discard changes|&Back to the form"));
        // Only going back keeps the form open; discarding and saving as new both let it close.
        EXPECT_EQ(closes, answer != NoteFormSession::EntryGoneBack);
        if (answer == NoteFormSession::EntryGoneSaveAsNew) {
            // The old row is gone, so the new entry must be the only one, under the number the
            // session reports.
            EXPECT_EQ(ids(), std::vector<int32_t>{s.savedAsNew()});
            Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
            c.rec().sysId = s.savedAsNew();
            ASSERT_EQ(c.fetch(SysIdKey), DbOk);
            EXPECT_EQ(c.rec().nName, q("Edited"));
            EXPECT_EQ(c.rec().nNote, QByteArray("kept text"));
            EXPECT_EQ(c.rec().parentSysId, 0);
            // Asked of the session itself, because close has not yet run.
            EXPECT_EQ(s.response(), RequestCompleted);
        } else {
            EXPECT_TRUE(ids().empty());
            EXPECT_EQ(s.savedAsNew(), 0);
            // Holds for going back too: until something is saved, the session counts as cancelled.
            EXPECT_EQ(s.response(), RequestCancelled);
        }
        s.cancel();
        s.close();
    }
}

// The entry forms' writes of an entry without logs (the insert form's
// pending entry, its removal or completion, a rename or new category) commit
// the entries' file alone: a commit of two files syncs about three times as
// often. An entry with logs takes its new name or category to the log file's
// name keys and totals in the same commit.
TEST_F(NoteFormSessionTest, EntryWritesCommitTheLogFileOnlyForAnEntryWithLogs)
{
    // The forms below assign categories 11 and 12, so both must exist first.
    for (int32_t id : {11, 12}) {
        CategoryRecord c;
        c.sysId = id;
        c.categoryType = 1;
        c.decription = QStringLiteral("Category %1").arg(id);
        program.tables().categories.add(c);
    }
    SqlDatabase& db = program.storage().db();
    Managers& m = managers(*ctx);
    // The entry number need not belong to an existing entry; the last part of the test uses this
    // to log on one not yet made.
    const auto addLog = [&](int32_t entry) {
        ASSERT_EQ(m.primeLogFor(entry), DbOk);
        m.logFile.rec().elapsedTime = 150;
        ASSERT_EQ(m.logFile.insert(), DbOk);
    };
    const auto count = [&](const QString& sql) {
        SqlStatement* st = db.prepare(sql);
        st->bind({});
        const int n = st->step() == 1 ? int(st->columnInt(0)) : -1;
        st->reset();
        return n;
    };
    // The kept name keys and day totals against the logs and their entries.
    const auto keptExact = [&] {
        // Counts the logs whose kept key is wrong. A key is char(1) followed by the entry's name,
        // or empty if the entry is gone. IS NOT compares nulls as values, so a gone entry's null
        // category matches a null key category, where <> would give null and hide differences.
        EXPECT_EQ(count(q("SELECT count(*) FROM logfile.LogFile f JOIN logfile.LogNameKeys k USING (SYSID) LEFT JOIN notes.Notes n "
                          "ON n.SysID = f.MYNSYSID WHERE k.NAMEKEY IS NOT CASE WHEN n.SysID IS NULL THEN '' ELSE char(1) || n.NName END "
                          "OR k.CATEGORY IS NOT n.Category")),
                  0);
        // The join above passes over a log without a key row, so the number of keys is compared as
        // well.
        EXPECT_EQ(count(q("SELECT count(*) FROM logfile.LogFile WHERE Pending = 0")), count(q("SELECT count(*) FROM logfile.LogNameKeys")));
        // Recomputes the number of logs per type, day and category, with a gone entry counted
        // under category 0.
        const QString days = q("SELECT f.CATEGORYTYPE, f.LogDate, coalesce(n.Category, 0), count(*) FROM logfile.LogFile f "
                               "LEFT JOIN notes.Notes n ON n.SysID = f.MYNSYSID WHERE f.Pending = 0 GROUP BY 1, 2, 3");
        // Rows with SPAN 0 are the day totals. Those that have dropped to no logs are left out, as
        // the recomputed side has no row for them.
        const QString kept = q("SELECT CATEGORYTYPE, PERIOD, CATEGORY, LOGS FROM logfile.LogPeriodTotals WHERE SPAN = 0 AND LOGS <> 0");
        // EXCEPT finds only rows missing on the right, so it runs both ways; two empty results
        // mean that the sets agree.
        EXPECT_EQ(count(q("SELECT count(*) FROM (%1 EXCEPT %2)").arg(days, kept)), 0);
        EXPECT_EQ(count(q("SELECT count(*) FROM (%1 EXCEPT %2)").arg(kept, days)), 0);
    };
    using Commits = std::vector<QStringList>;
    const QStringList alone{q("notes")}, both{q("logfile"), q("notes")};
    const auto sorted = [](const ktest::CommitFiles& files) {
        Commits out;
        // Sorts the file names within a commit, since their order does not matter, but keeps the
        // commits in sequence. That is why the lists above are written alphabetically.
        for (QStringList w : files.commits()) {
            w.sort();
            out.push_back(w);
        }
        return out;
    };
    const auto insertForm = [&](const QString& name, bool ok) {
        // Watching starts before the form opens, so the commit of the pending row is counted too.
        ktest::CommitFiles files(db);
        ctx->request = InsertRecord;
        NoteFormSession s(*ctx, {{}, 3, 0});
        EXPECT_TRUE(s.open(window));
        const int32_t id = s.rec().sysId;
        s.rec().nName = name;
        s.rec().category = 11;
        if (ok)
            EXPECT_TRUE(s.accept());
        else
            s.cancel();
        s.close();
        return std::pair{id, sorted(files)};
    };
    const auto changeForm = [&](int32_t id, const QString& name, int32_t category) {
        m.notes.rec().sysId = id;
        EXPECT_EQ(m.notes.tryFetch(SysIdKey), DbOk);
        // Starts after the fetch and before the session, so that only the form's own commits are
        // recorded.
        ktest::CommitFiles files(db);
        ctx->request = ChangeRecord;
        NoteFormSession s(*ctx, {{}, 3, 0});
        EXPECT_TRUE(s.open(window));
        s.rec().nName = name;
        s.rec().category = category;
        EXPECT_TRUE(s.accept());
        s.close();
        return sorted(files);
    };

    // The insert form: opened and left, opened and completed.
    EXPECT_EQ(insertForm(q("Left"), false).second, (Commits{alone, alone}));
    // Two commits of the entries' file: the pending row on opening, then its completion. Leaving
    // the form gives the same pair, the second being the removal.
    const auto [plain, added] = insertForm(q("Plain"), true);
    EXPECT_EQ(added, (Commits{alone, alone}));
    const int32_t logged = insertForm(q("Logged"), true).first;
    addLog(logged);
    keptExact();

    // The change form, each a commit of its own.
    const struct {
        const char* what;
        int32_t entry;
        const char* name;
        int32_t category;
        QStringList files;
    } cases[] = {
        {"no logs, nothing changed", plain, "Plain", 11, alone},
        {"no logs, renamed", plain, "Plain renamed", 11, alone},
        {"no logs, recategorised", plain, "Plain renamed", 12, alone},
        {"no logs, nothing changed again", plain, "Plain renamed", 12, alone},
        {"logs, nothing changed", logged, "Logged", 11, alone},
        {"logs, renamed", logged, "Logged renamed", 11, both},
        {"logs, recategorised", logged, "Logged renamed", 12, both},
        {"logs, renamed and no category", logged, "Logged again", 0, both},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly one commit is expected, even when nothing changed; opening a change writes
        // nothing.
        EXPECT_EQ(changeForm(c.entry, q(c.name), c.category), Commits{c.files});
        keptExact();
    }

    // A new entry given the number that logs of a gone entry still point to
    // takes them over: its commits write both files.
    const int32_t next = logged + 1;
    addLog(next);
    const auto [taken, takenCommits] = insertForm(q("Taken over"), true);
    // Without this number the form would not meet the waiting log, and the commits below would
    // prove nothing.
    ASSERT_EQ(taken, next);
    EXPECT_EQ(takenCommits, (Commits{both, both}));
    // The log's key must have gone from empty to the new name, and its day total from category 0
    // to 11.
    keptExact();
}

} // namespace
