/*
 * Drives the record managers of a context and the relations between their tables: entries with
 * logs and reminders, categories with their stored mirror, tag sets with their rows. The base
 * fixture opens a program on a temporary directory under a manual clock and catches message boxes
 * in a list. The managers work on record buffers, so a test fills or fetches a buffer first and
 * then calls insert, update or a delete on it. The cascade fixture adds listening windows and a
 * second context that does the writing. Notifications reach those windows through the event loop,
 * so a test calls deliver() before it reads them.
 */
#include "core/dictionary/managers.h"

#include "core/look/message.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// A window that only records what reaches it, in one list shared by all.
class Listener : public QObject, public NotifyTarget {
public:
    // Registers itself with the context and takes itself out again in the destructor, so the
    // context and the shared log must outlive it.
    Listener(Context& ctx, QString name, QStringList& log) : m_ctx(ctx), m_name(std::move(name)), m_log(log)
    {
        ctx.pushWindow(this);
    }
    ~Listener() override { m_ctx.removeWindow(this); }
    void notify(int code, int, int32_t parameter) override
    {
        // The middle argument is left out of the record. An entry such as "main 3 8" reads as
        // window, code, parameter.
        m_log << QStringLiteral("%1 %2 %3").arg(m_name).arg(code).arg(parameter);
    }

private:
    Context& m_ctx;
    QString m_name;
    QStringList& m_log;
};

// Runs the events until the condition holds, or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    // The condition is tested before any events run and once more at the end, so one that comes
    // true in the last round still counts.
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

class ManagersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.openData(dir.path())) << program.storageError().toStdString();
        // Replaces the message boxes: each request is noted as "caption: text" and answered here.
        // closes goes before answer, and an answer of 0 falls back to the reply for an unattended
        // program.
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QStringLiteral(": ") + r.text;
            if (closes)
                return messageCloseAnswer(r);
            return answer ? answer : messageUnattendedAnswer(r);
        });
        // The dictionary is installed on the contexts before the first one starts, and the
        // managers are taken from that context.
        installDictionary(program.contexts());
        ctx = program.contexts().start();
        program.mainThread = ctx->threadNumber();
        // New logs take their categoryType from this drawer, see
        // NewLogBelongsToTheEntryItIsMadeFor.
        ctx->currentDrawer = 3;
        m = &managers(*ctx);
    }
    // The hook holds a pointer to this fixture; left in place, a later message would call into a
    // destroyed object.
    void TearDown() override { setMessageHook({}); }

    int64_t count(const QString& sql)
    {
        SqlStatement* st = program.storage().db().prepare(sql);
        EXPECT_NE(st, nullptr) << sql.toStdString();
        // Expectations do not stop the function, so a statement that failed to prepare must leave
        // here. -1 cannot be mistaken for a real count of 0.
        if (!st)
            return -1;
        st->bind({});
        const int64_t n = st->step() == 1 ? st->columnInt(0) : -1;
        st->reset();
        return n;
    }
    // Counts the table's rows directly, primed ones included, where a cursor walk leaves those
    // out.
    int64_t entries() { return count(QStringLiteral("SELECT count(*) FROM notes.Notes")); }
    int64_t logs() { return count(QStringLiteral("SELECT count(*) FROM logfile.LogFile")); }

    // Looks in the in-memory table and returns a copy, so changing the result does not change the
    // row.
    std::optional<RemindRecord> remindOf(int32_t id)
    {
        return program.tables().remind.find([id](const RemindRecord& r) { return r.sysId == id; });
    }
    // Reads through a cursor of its own, so the result is what the table holds and not what a
    // manager's buffer still carries.
    NotesRecord stored(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("check"));
        c.rec().sysId = id;
        EXPECT_EQ(c.fetch(SysIdKey), DbOk) << id;
        return c.rec();
    }

    // An appointment with a reminder on the given day, added without priming.
    int32_t addAppointment(int day, bool reminder = true)
    {
        // Starts from an empty record, so neither the id nor any field of the entry before gets
        // into the new one. Afterwards the buffer holds the new entry, and callers rely on that.
        m->notes.rec() = NotesRecord{};
        m->notes.rec().nDate = day;
        m->notes.rec().nName = QStringLiteral("Dentist");
        m->notes.rec().time = 3600000;
        m->notes.rec().reminder = reminder ? 1 : 0;
        m->notes.rec().documentName = QStringLiteral("report.pdf");
        EXPECT_EQ(m->notes.insert(), DbOk);
        return m->notes.rec().sysId;
    }

    int32_t addLog(int32_t entry, int day)
    {
        // Priming already adds the row with its id; the insert() below completes that same row, so
        // one call makes one log.
        EXPECT_EQ(m->primeLogFor(entry), DbOk);
        m->logFile.rec().logDate = day;
        m->logFile.rec().description = QStringLiteral("visit");
        EXPECT_EQ(m->logFile.insert(), DbOk);
        return m->logFile.rec().sysId;
    }

    void deliver()
    {
        // Handling an event may post another; the further rounds deliver those as well.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    ManualClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    // The same date as the clock's, so values the program takes from the clock can be compared
    // with it.
    const int today = dayNumberFromDate(QDate(2024, 3, 15));
    ktest::TempDataDir dir;
    // Keeps the address of the clock, which is declared above it and therefore destroyed after it.
    Program program{&clock};
    Context* ctx = nullptr;
    Managers* m = nullptr;
    QStringList messages;
    int answer = 0;
    bool closes = false; // the user closes every box (Escape) instead of pressing a button
};

TEST_F(ManagersTest, PrimedEntryIsAddedAtOnceAndCompletedByInsert)
{
    // Priming writes a row at once to reserve its id. The row is marked pending, so it counts as
    // an entry but no walk lists it.
    ASSERT_EQ(m->notes.primeRecord(), DbOk);
    const int32_t id = m->notes.rec().sysId;
    ASSERT_NE(id, 0);
    EXPECT_EQ(m->notes.rec().createdOn, today) << "the insert hook ran at the priming";
    EXPECT_EQ(m->notes.rec().noWeekends, QStringLiteral("1"));
    EXPECT_EQ(entries(), 1);
    Cursor<NotesRecord> walk(program.storage(), NotesRecord::def(), QStringLiteral("walk"));
    walk.set(NameKey);
    EXPECT_EQ(walk.count(), 0) << "a primed entry is not listed";

    m->notes.rec().nDate = 2;
    // The insert splits this at the comma into last and first name and writes the full name back
    // with a blank after the comma. The cell number "0" below is stored as empty.
    m->notes.rec().nName = QStringLiteral("Smith,John");
    m->notes.rec().cellNumber = QStringLiteral("0");
    // Completes the primed row instead of adding a second one; the count is still 1 further down.
    ASSERT_EQ(m->notes.insert(), DbOk);
    EXPECT_FALSE(m->notes.isPrimed());
    EXPECT_EQ(walk.count(), 1);
    const NotesRecord r = stored(id);
    EXPECT_EQ(r.lastName, QStringLiteral("Smith"));
    EXPECT_EQ(r.firstName, QStringLiteral("John"));
    EXPECT_EQ(r.nName, QStringLiteral("Smith, John"));
    EXPECT_EQ(r.cellNumber, QString());
    EXPECT_EQ(r.createdOn, today);

    // A refused field check writes nothing.
    m->notes.rec() = NotesRecord{};
    m->notes.rec().nDate = 5;
    // One past the upper bound of 14. The check refuses the insert before anything is written, so
    // no id is used and no row appears.
    m->notes.rec().daysPrior = 15;
    EXPECT_NE(m->notes.insert(), DbOk);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Range Error: The value of MYN:DaysPrior must be in range 0 .. 14.")});
    EXPECT_EQ(ctx->errorCode, DbRefused);
}

TEST_F(ManagersTest, FurtherCursorsPrimeThroughTheBaseAndPassNoHooks)
{
    const int32_t base = addAppointment(today + 10, false);
    // The base cursor holds an entry being edited.
    m->notes.rec().nName = QStringLiteral("edited");

    ASSERT_EQ(m->notes3.primeRecord(), DbOk);
    const int32_t id = m->notes3.rec().sysId;
    EXPECT_NE(id, base);
    EXPECT_EQ(m->notes3.rec().createdOn, today) << "the Notes insert hook ran on the primed record";
    EXPECT_EQ(m->notes.rec().sysId, base);
    EXPECT_EQ(m->notes.rec().nName, QStringLiteral("edited"));

    NotesRecord& n3 = m->notes3.rec();
    n3.nDate = today;
    // The value shows whether the record rules ran: it has to come back as "0" and not as an empty
    // text.
    n3.phoneNumber = QStringLiteral("0");
    // Together with today's date this would give the entry a Remind row if it were inserted
    // through the base manager.
    n3.reminder = 1;
    ASSERT_EQ(m->notes3.insert(), DbOk);
    EXPECT_EQ(stored(id).phoneNumber, QStringLiteral("0")) << "no record rules through Notes3";
    EXPECT_FALSE(remindOf(id)) << "no Remind row through Notes3";

    // The base cursor still rewrites its own entry.
    ASSERT_EQ(m->notes.update(), DbOk);
    EXPECT_EQ(stored(base).nName, QStringLiteral("edited"));
    EXPECT_EQ(stored(id).nName, QString());
}

TEST_F(ManagersTest, RemindRowFollowsTheEntrysReminder)
{
    const int32_t id = addAppointment(today);
    ASSERT_TRUE(remindOf(id));
    EXPECT_EQ(remindOf(id)->time, 3600000);

    // One change to the entry and the Remind row expected after it. Where row is false, time and
    // nDate are not looked at.
    struct Step {
        const char* what;
        std::function<void(NotesRecord&)> change;
        bool row;
        int32_t time;
        int32_t nDate;
    };
    // The steps build on each other. A row that exists is rewritten even when the entry moves to
    // tomorrow, but a cleared one comes back only if the reminder is due today. In the last step
    // tomorrow less one day prior is today, so the row returns; its nDate is still the entry's own
    // date, today + 1.
    const Step steps[] = {
        {"move the time", [](NotesRecord& r) { r.time = 3960000; }, true, 3960000, today},
        {"move to tomorrow: the row is rewritten", [&](NotesRecord& r) { r.nDate = today + 1; }, true, 3960000, today + 1},
        {"clear the reminder", [](NotesRecord& r) { r.reminder = 0; }, false, 0, 0},
        {"set it again, due tomorrow", [](NotesRecord& r) { r.reminder = 1; }, false, 0, 0},
        {"one day prior makes it due today", [](NotesRecord& r) { r.daysPrior = 1; }, true, 3960000, today + 1},
    };
    for (const Step& s : steps) {
        // Works on the manager's buffer, which keeps the entry from one step to the next.
        s.change(m->notes.rec());
        ASSERT_EQ(m->notes.update(), DbOk) << s.what;
        const auto row = remindOf(id);
        ASSERT_EQ(row.has_value(), s.row) << s.what;
        if (row) {
            EXPECT_EQ(row->time, s.time) << s.what;
            EXPECT_EQ(row->nDate, s.nDate) << s.what;
            EXPECT_EQ(row->documentName, QStringLiteral("report.pdf")) << s.what;
        }
    }

    // A new entry due tomorrow gets no row; deleting the entry removes its row.
    EXPECT_FALSE(remindOf(addAppointment(today + 1)));
    // Unless its warning reaches back before midnight: 00:05 tomorrow with ten minutes' warning is due tonight.
    m->notes.rec() = NotesRecord{};
    m->notes.rec().nDate = today + 1;
    m->notes.rec().time = 30001;
    // Ten minutes before 00:05 is 23:55 of the day before, which is today, so the row is made at
    // once.
    m->notes.rec().minutesPrior = 10;
    m->notes.rec().reminder = 1;
    ASSERT_EQ(m->notes.insert(), DbOk);
    EXPECT_TRUE(remindOf(m->notes.rec().sysId));
    // deleteEntry() removes the entry in the buffer, and that is now the one just inserted; the
    // first entry has to be fetched back.
    m->notes.rec().sysId = id;
    ASSERT_EQ(m->notes.tryFetch(SysIdKey), DbOk);
    ASSERT_EQ(m->relations.deleteEntry(), DbOk);
    EXPECT_FALSE(remindOf(id));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ManagersTest, EditingAFiredReminderDoesNotArmItAgain)
{
    const int32_t id = addAppointment(today);
    RemindRecord fired = *remindOf(id);
    // A fired reminder keeps its row and carries this marker in the place of the document name. If
    // the row were removed instead, the next update of the entry would make a new one.
    fired.documentName = reminderDoneMarker();
    program.tables().remind.put([id](const RemindRecord& r) { return r.sysId == id; }, fired);

    m->notes.rec().nName = QStringLiteral("Dentist, bring the card");
    // Only the name changed, so the update must leave the marker alone. With the new time below
    // the document name comes back, and the reminder can fire again.
    ASSERT_EQ(m->notes.update(), DbOk);
    EXPECT_EQ(remindOf(id)->documentName, reminderDoneMarker()) << "same moment: it stays fired";

    m->notes.rec().time = 4320000;
    ASSERT_EQ(m->notes.update(), DbOk);
    EXPECT_EQ(remindOf(id)->documentName, QStringLiteral("report.pdf")) << "a new moment arms it again";
}

// Builds one entry with a reminder and three logs, the windows that show them, and a writer in a
// context of its own. Tests act through the writer's managers and read the windows' events, which
// start out empty.
class CascadeTest : public ManagersTest {
protected:
    void SetUp() override
    {
        ManagersTest::SetUp();
        entry = addAppointment(today);
        // The logs are dated today - 3, today - 2 and today - 1, in the order of logIds.
        for (int i = 0; i < 3; ++i)
            logIds.push_back(addLog(entry, today - 3 + i));
        // Opens a window as the program knows it: a context with its own drawer, a listener, and a
        // ThreadQ row that tells which kind of window it is and which record it shows. Senders
        // find the windows to notify through those rows.
        auto open = [&](const QString& name, int32_t type, int32_t primary, int drawer) {
            Context* c = program.contexts().start();
            c->currentDrawer = drawer;
            windows.push_back(std::make_unique<Listener>(*c, name, events));
            ThreadQRecord r;
            // The main listener is already in the list, so these rows get the ids 2, 3 and 4; the
            // main window's own row has 100.
            r.sysId = int32_t(windows.size());
            r.threadId = c->threadNumber();
            r.wType = type;
            r.primaryId = primary;
            r.categoryType = drawer;
            program.tables().threadQ.add(r);
        };
        windows.push_back(std::make_unique<Listener>(*ctx, QStringLiteral("main"), events));
        program.tables().threadQ.add(ThreadQRecord{100, ctx->threadNumber(), 0, 0, 3, QStringLiteral("Main window")});
        open(QStringLiteral("logs"), WinDrawerLogs, 0, 3);
        // Shows the second log only, so of the three log deletes just one concerns this window.
        open(QStringLiteral("image"), WinLogImage, logIds[1], 3);
        open(QStringLiteral("note"), WinPostIt, entry, 8);
        writer = program.contexts().start();
        // Differs from the main window's drawer 3, so an 8 in an event can only come from the
        // writer.
        writer->currentDrawer = 8;
        // Adding the entry and its logs may have told the windows something; that is delivered and
        // thrown away so the tests see their own events alone.
        deliver();
        events.clear();
        messages.clear();
        // The writer's managers hold the entry.
        wm = &managers(*writer);
        wm->notes.rec().sysId = entry;
        ASSERT_EQ(wm->notes.tryFetch(SysIdKey), DbOk);
    }

    int32_t entry = 0;
    std::vector<int32_t> logIds;
    // Belongs to the derived fixture and is destroyed before the program in the base, so the
    // listeners still find their contexts when they sign off.
    std::vector<std::unique_ptr<Listener>> windows;
    QStringList events;
    Context* writer = nullptr;
    Managers* wm = nullptr;
};

TEST_F(CascadeTest, DeletingAnEntryTakesItsLogsAndTellsTheWindowsInOrder)
{
    ASSERT_EQ(entries(), 1);
    ASSERT_EQ(logs(), 3);
    ASSERT_TRUE(remindOf(entry));
    // Takes the entry from the writer's buffer. The log list gets code 2 once for each of the
    // three logs; windows that show a deleted record, and the main window, get code 3.
    ASSERT_EQ(wm->relations.deleteEntry(), DbOk);
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(logs(), 0);
    EXPECT_FALSE(remindOf(entry));
    deliver();
    // Each log as it goes (its drawer's log list, the image view of the second),
    // then the entry (the main window with the writer's drawer, its desktop note).
    EXPECT_EQ(events, (QStringList{QStringLiteral("logs 2 0"), QStringLiteral("logs 2 0"), QStringLiteral("image 3 0"),
                                   QStringLiteral("logs 2 0"), QStringLiteral("main 3 8"), QStringLiteral("note 3 0")}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CascadeTest, AFailureHalfWayLeavesEveryRowInPlace)
{
    // The logs are deleted before the entry, so a trigger on Notes makes the last step fail. ABORT
    // undoes only its own statement in SQLite; bringing the logs back is up to the transaction
    // round the whole delete.
    ASSERT_TRUE(program.storage().db().exec(
        QStringLiteral("CREATE TRIGGER notes.refuse BEFORE DELETE ON Notes BEGIN SELECT RAISE(ABORT, 'disk failure'); END")));
    EXPECT_NE(wm->relations.deleteEntry(), DbOk);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(logs(), 3) << "the logs deleted before the failure are back";
    EXPECT_TRUE(remindOf(entry)) << "so is the entry's reminder";
    deliver();
    EXPECT_TRUE(events.isEmpty()) << "nobody hears of a delete that did not happen: " << events.join(QLatin1Char(',')).toStdString();
    // One failure gives one message, however many rows had to be put back.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: ")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("disk failure")));

    // Once the storage works again the same delete goes through.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral("DROP TRIGGER notes.refuse")));
    // The writer's buffer still holds the entry after the failure, so the delete can be repeated
    // without fetching it again.
    EXPECT_EQ(wm->relations.deleteEntry(), DbOk);
    EXPECT_EQ(logs(), 0);
}

TEST_F(CascadeTest, ChangingAnEntryOrALogTellsItsWindowsBeforeTheWrite)
{
    wm->notes.rec().nName = QStringLiteral("Dentist at 10");
    ASSERT_EQ(wm->notes.update(), DbOk);
    // The second log is the one the image window shows, so both the log list and that window have
    // to hear of its update.
    wm->logFile.rec().sysId = logIds[1];
    ASSERT_EQ(wm->logFile.tryFetch(LogSysIdKey), DbOk);
    wm->logFile.rec().description = QStringLiteral("second visit");
    ASSERT_EQ(wm->logFile.update(), DbOk);
    // A new log of the entry, made while the writer works in drawer 3: primed
    // with a number, it is announced when it is completed.
    writer->currentDrawer = 3;
    ASSERT_EQ(wm->primeLogFor(entry), DbOk);
    deliver();
    // The main window gets the writer's drawer, the note and the image the id of the record they
    // show, the log list 0. The single "logs 2 0" stems from the update; the log that is only
    // primed has caused none.
    EXPECT_EQ(events, (QStringList{QStringLiteral("main 2 8"), QStringLiteral("note 2 %1").arg(entry),
                                   QStringLiteral("logs 2 0"), QStringLiteral("image 2 %1").arg(logIds[1])}));
    events.clear();
    wm->logFile.rec().logDate = today;
    ASSERT_EQ(wm->logFile.insert(), DbOk);
    deliver();
    EXPECT_EQ(events, QStringList{QStringLiteral("logs 2 0")});
}

// The delete's transaction runs on a connection and a thread of its own; this
// thread goes on with its events meanwhile and hears of the end by done.
TEST_F(CascadeTest, TheDeleteRunsOffThisThreadAndTellsTheWindowsOnceItHasCommitted)
{
    SqlDatabase& db = program.storage().db();
    // Stands for "done has not been called"; the wait further down depends on no result being -1.
    int rc = -1;
    wm->relations.deleteEntryThen(false, {}, [&](int r) { rc = r; });
    EXPECT_EQ(rc, -1) << "done comes from the event loop, once the delete has ended";
    // Holds from the call until the delete has ended, and closes this connection to writes for
    // that time.
    EXPECT_TRUE(program.storage().writeAwayRunning());
    EXPECT_FALSE(remindOf(entry)) << "the reminder leaves at once";
    // Meanwhile this connection writes nothing, and a second delete is refused, both saying why.
    EXPECT_FALSE(db.exec(QStringLiteral("UPDATE notes.Notes SET NName = 'changed' WHERE SysID = %1").arg(entry)));
    EXPECT_TRUE(db.errorText().startsWith(QStringLiteral("An entry is still being deleted"))) << db.errorText().toStdString();
    int second = -1;
    m->notes.rec().sysId = entry;
    ASSERT_EQ(m->notes.tryFetch(SysIdKey), DbOk);
    m->relations.deleteEntryThen(false, {}, [&](int r) { second = r; });
    // The refusal comes through done before the call returns, without a turn of the event loop,
    // unlike the end of a delete that was started.
    EXPECT_EQ(second, DbRefused);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: An entry is still being deleted")));
    messages.clear();
    // Runs the event loop while waiting, since done is called from there; a loop that only slept
    // would never see it. The minute is an upper limit, not a delay.
    ASSERT_TRUE(waitFor([&] { return rc != -1; }, 60000));
    EXPECT_EQ(rc, DbOk);
    EXPECT_FALSE(program.storage().writeAwayRunning());
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(logs(), 0);
    // The totals are kept in a table beside the logs and must fall to zero in the same
    // transaction.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM logfile.LogPeriodTotals WHERE LOGS <> 0")), 0) << "the kept totals follow";
    deliver();
    EXPECT_EQ(events, (QStringList{QStringLiteral("logs 2 0"), QStringLiteral("logs 2 0"), QStringLiteral("image 3 0"),
                                   QStringLiteral("logs 2 0"), QStringLiteral("main 3 8"), QStringLiteral("note 3 0")}));
    EXPECT_TRUE(messages.isEmpty());
    // Writes go again.
    EXPECT_TRUE(db.exec(QStringLiteral("UPDATE notes.Notes SET NName = 'changed' WHERE SysID = 0")));
}

// A failure on the delete's connection undoes it whole: every row, the
// totals and the reminder are back, nobody is told, and the error is shown.
TEST_F(CascadeTest, AFailureOffThisThreadLeavesEverythingInPlaceAndIsShown)
{
    // spoil breaks the storage before the delete and mend repairs it for the next case. The damage
    // mark has no mend, so that case has to stay last. The trigger on today - 1 meets the third
    // log, when two logs and their totals have already been changed.
    const struct {
        const char* what;
        std::function<void(SqlDatabase&)> spoil;
        std::function<void(SqlDatabase&)> mend;
        const char* shown;
    } cases[] = {
        {"a trigger of the entries' file fails",
         [](SqlDatabase& db) { db.exec(QStringLiteral("CREATE TRIGGER notes.refuse BEFORE DELETE ON Notes BEGIN SELECT RAISE(ABORT, 'disk failure'); END")); },
         [](SqlDatabase& db) { db.exec(QStringLiteral("DROP TRIGGER notes.refuse")); }, "disk failure"},
        {"the last log's kept totals cannot be written",
         [this](SqlDatabase& db) { db.exec(QStringLiteral("CREATE TRIGGER logfile.refuse BEFORE DELETE ON LogFile WHEN old.LogDate = %1 BEGIN SELECT RAISE(ABORT, 'no room for the totals'); END").arg(today - 1)); },
         [](SqlDatabase& db) { db.exec(QStringLiteral("DROP TRIGGER logfile.refuse")); }, "no room for the totals"},
        {"the log file was met damaged: nothing is written to it",
         [](SqlDatabase& db) { db.markDamaged({QStringLiteral("logfile")}, QStringLiteral("database disk image is malformed")); }, {},
         "LogFile.nkf is damaged"},
    };
    // Taken while all three logs are stored; each failed delete must leave the same sum.
    const int64_t totals = count(QStringLiteral("SELECT sum(LOGS) FROM logfile.LogPeriodTotals"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(program.storage().db());
        deliver();   // damage met is told once, by itself
        messages.clear();
        int rc = -1;
        // The Remind row leaves memory as soon as the delete starts, so after a failure it has to
        // be put back; the transaction covers only the files.
        wm->relations.deleteEntryThen(false, {}, [&](int r) { rc = r; });
        ASSERT_TRUE(waitFor([&] { return rc != -1; }, 60000));
        EXPECT_NE(rc, DbOk);
        EXPECT_EQ(entries(), 1);
        EXPECT_EQ(logs(), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT sum(LOGS) FROM logfile.LogPeriodTotals")), totals);
        EXPECT_TRUE(remindOf(entry)) << "the reminder is back";
        deliver();
        EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(',')).toStdString();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: ")) && messages[0].contains(QLatin1String(c.shown)))
            << messages[0].toStdString();
        // Calling an empty std::function throws, so the case without a repair is passed over.
        if (c.mend)
            c.mend(program.storage().db());
    }
}

TEST_F(CascadeTest, ConfirmationAndDirectDeletes)
{
    answer = MessageButton::No;
    // The argument asks for the question first. Any answer but yes must give a code other than
    // DbOk and leave the entry alone.
    EXPECT_NE(wm->relations.deleteEntry(true), DbOk);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Confirm Delete: Are you sure you want to delete the highlighted record?")});
    EXPECT_EQ(entries(), 1);
    // Escape on the question keeps the entry too, though Enter would delete it.
    answer = 0;
    // The hook now gives the answer for a closed box, which need not be that of the default
    // button.
    closes = true;
    EXPECT_NE(wm->relations.deleteEntry(true), DbOk);
    EXPECT_EQ(entries(), 1);
    closes = false;
    // A direct delete passes the entry's hook but applies no relation: the logs stay.
    ASSERT_EQ(wm->notes.remove(), DbOk);
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(logs(), 3);
    EXPECT_FALSE(remindOf(entry));
}

TEST_F(ManagersTest, NewLogBelongsToTheEntryItIsMadeFor)
{
    const int32_t a = addAppointment(today + 5, false);
    const int32_t b = addAppointment(today + 6, false);
    m->notes.rec().sysId = a;
    ASSERT_EQ(m->notes.tryFetch(SysIdKey), DbOk); // the buffer holds entry a
    // The id comes from the argument, not from the entry in the buffer: the buffer holds a, the
    // log must belong to b.
    ASSERT_EQ(m->primeLogFor(b), DbOk);
    EXPECT_EQ(m->logFile.rec().mynSysId, b);
    EXPECT_EQ(m->logFile.rec().categoryType, 3);
    EXPECT_EQ(m->logFile.rec().lrScroll, 1);
    EXPECT_EQ(m->logFile.rec().udScroll, 1);
}

TEST_F(ManagersTest, AbandonedNewEntryTakesItsLogsAlong)
{
    ASSERT_EQ(m->notes.primeRecord(), DbOk);
    const int32_t id = m->notes.rec().sysId;
    addLog(id, today);                 // a completed log of the new entry
    ASSERT_EQ(m->primeLogFor(id), DbOk); // and one still being made
    ASSERT_EQ(logs(), 2);
    // The new entry has two logs by now, one completed and one only primed, and both go with it.
    ASSERT_EQ(m->notes.cancelAutoInc(), DbOk);
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(logs(), 0);
    EXPECT_FALSE(m->notes.isPrimed());
    EXPECT_EQ(m->notes.cancelAutoInc(), DbOk) << "nothing left to undo";

    // A completed entry is not touched by a late cancel.
    const int32_t kept = addAppointment(today);
    // The insert ended the priming, so there is nothing to cancel, and the stored entry must
    // survive the call.
    EXPECT_EQ(m->notes.cancelAutoInc(), DbOk);
    EXPECT_EQ(stored(kept).sysId, kept);
}

// Categories live in a table in memory and are mirrored to a stored one. The two lookups below
// read each side on its own, so a test can tell which of them a change has reached.
class CategoryTest : public ManagersTest {
protected:
    std::optional<CategoryRecord> disk(int32_t id)
    {
        Cursor<CategoryRecord> c(program.storage(), categoriesDiskDef(), QStringLiteral("check"));
        c.rec().sysId = id;
        // Any failure to fetch counts as "not stored", a read error included.
        if (c.fetch(0) != DbOk)
            return std::nullopt;
        return c.rec();
    }
    std::optional<CategoryRecord> memory(int32_t id)
    {
        return program.tables().categories.find([id](const CategoryRecord& r) { return r.sysId == id; });
    }
    // Primes and then completes the category, so its row is mirrored twice: as an empty one at the
    // priming and with its values at the insert. The fields are set in ctx->cat, which is the
    // manager's own record.
    int32_t addCategory(const QString& name, int drawer = 9)
    {
        EXPECT_EQ(m->categories.primeRecord(), DbOk);
        ctx->cat.decription = name;
        ctx->cat.categoryType = drawer;
        EXPECT_EQ(m->categories.insert(), DbOk);
        return ctx->cat.sysId;
    }
};

TEST_F(CategoryTest, CategoriesAreMirroredToTheStoredTable)
{
    ASSERT_EQ(m->categories.primeRecord(), DbOk);
    const int32_t id = ctx->cat.sysId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(ctx->cat.backColor, 16777215);
    ASSERT_TRUE(disk(id)) << "mirrored at the priming";
    // The mirror is written before the category has a name; the insert then changes that row.
    EXPECT_EQ(disk(id)->decription, QString());
    ctx->cat.decription = QStringLiteral("Work");
    ctx->cat.categoryType = 3;
    ASSERT_EQ(m->categories.insert(), DbOk);
    EXPECT_EQ(disk(id)->decription, QStringLiteral("Work"));
    ctx->cat.foreColor = 255;
    ASSERT_EQ(m->categories.update(), DbOk);
    EXPECT_EQ(disk(id)->foreColor, 255);
    EXPECT_EQ(memory(id)->foreColor, 255);

    // A "-- no category --" row lives in memory only.
    ctx->cat = CategoryRecord{-4, 4, QStringLiteral("-- no category --  "), 0, 0, 0};
    ASSERT_EQ(m->categories.insert(), DbOk);
    EXPECT_TRUE(memory(-4));
    EXPECT_FALSE(disk(-4));

    // A primed category abandoned goes from both.
    ASSERT_EQ(m->categories.primeRecord(), DbOk);
    const int32_t gone = ctx->cat.sysId;
    ASSERT_TRUE(disk(gone));
    // Cancelling has to undo the mirror too, or the stored table would keep a category without a
    // name.
    ASSERT_EQ(m->categories.cancelAutoInc(), DbOk);
    EXPECT_FALSE(disk(gone));
    EXPECT_FALSE(memory(gone));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CategoryTest, AFailedMirrorIsReported)
{
    const int32_t id = addCategory(QStringLiteral("Home"));
    // Empties the stored table behind the manager's back, so the update finds the category in
    // memory but no row to mirror it to.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral("DELETE FROM category.CategoriesDisk")));
    ctx->cat.foreColor = 5;
    // Still DbOk: a failed mirror is told to the user but does not undo or refuse the change in
    // memory.
    ASSERT_EQ(m->categories.update(), DbOk);
    EXPECT_EQ(memory(id)->foreColor, 5) << "the in-memory change goes ahead";
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error: Unable to Access CategoriesDisk")});

    messages.clear();
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TRIGGER category.full BEFORE INSERT ON CategoriesDisk BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const int32_t other = addCategory(QStringLiteral("Garden"));
    EXPECT_TRUE(memory(other));
    // Mirrored when primed (refused and reported), then again at the insert (no stored row to change).
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: Unable to Add CategoriesDisk|")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("disk full")));
    EXPECT_EQ(messages[1], QStringLiteral("Error: Unable to Access CategoriesDisk"));
}

TEST_F(CategoryTest, UsedCategoriesCannotBeDeleted)
{
    // A category's use by a token or an entry, and the file the refusal must name. Each case makes
    // a new category, so rows left by earlier cases do not count against it.
    struct Case {
        const char* what;
        bool token;
        bool entry;
        const char* refusedBy; // null: deleted
    };
    const Case cases[] = {
        {"used by a token", true, false, "CalcTokens"},
        {"used by an entry", false, true, "Notes2"},
        {"used by both: the tokens are checked first", true, true, "CalcTokens"},
        {"unused", false, false, nullptr},
    };
    for (const Case& c : cases) {
        messages.clear();
        const int32_t id = addCategory(QString::fromUtf8(c.what));
        if (c.token) {
            ASSERT_EQ(m->calcTokens.primeRecord(), DbOk);
            m->calcTokens.rec().category = id;
            m->calcTokens.rec().name = QStringLiteral("pi");
            ASSERT_EQ(m->calcTokens.insert(), DbOk);
        }
        if (c.entry) {
            m->notes.rec() = NotesRecord{};
            m->notes.rec().nDate = 9;
            m->notes.rec().category = id;
            ASSERT_EQ(m->notes.insert(), DbOk);
        }
        // deleteCategory() works on the category in ctx->cat, so the one under test is read in
        // again by its id.
        ctx->cat.sysId = id;
        ASSERT_EQ(m->categories.tryFetch(), DbOk);
        const int rc = m->relations.deleteCategory();
        if (c.refusedBy) {
            EXPECT_NE(rc, DbOk) << c.what;
            EXPECT_EQ(messages, QStringList{QStringLiteral("Referential Integrity Delete Error: This record is referenced from the file ")
                                            + QLatin1String(c.refusedBy)
                                            + QStringLiteral(". This record cannot be deleted while these references exist.")})
                << c.what;
            // A refused delete must leave both sides as they were, the memory row and its mirror.
            EXPECT_TRUE(memory(id)) << c.what;
            EXPECT_TRUE(disk(id)) << c.what;
        } else {
            EXPECT_EQ(rc, DbOk) << c.what;
            EXPECT_FALSE(memory(id)) << c.what;
            EXPECT_FALSE(disk(id)) << c.what;
            EXPECT_TRUE(messages.isEmpty()) << c.what;
        }
    }
}

TEST_F(ManagersTest, TagSetRowsFollowTheirSet)
{
    // Stores one set with a file row for each pointer and a single position row, all tied together
    // by tbl.
    auto addSet = [&](int16_t tbl, std::initializer_list<int32_t> ptrs) {
        m->tagSet.rec() = TagSetRecord{tbl, 0, QStringLiteral("03"), today, int32_t(ptrs.size()), QStringLiteral("set")};
        ASSERT_EQ(m->tagSet.insert(), DbOk);
        for (int32_t p : ptrs) {
            m->tagFile.rec() = TagFileRecord{0, tbl, p, QStringLiteral("1")};
            ASSERT_EQ(m->tagFile.insert(), DbOk);
        }
        m->tagFilePos.rec() = TagFilePosRecord{0, tbl, QStringLiteral("pos"), QStringLiteral("1")};
        ASSERT_EQ(m->tagFilePos.insert(), DbOk);
    };
    addSet(-2, {7, 8, 9});
    // Added last, so the tag set buffer holds -1, and that is the set the change below renumbers
    // to -3.
    addSet(-1, {4, 5});
    ASSERT_EQ(m->relations.changeTagSet(0, -3), DbOk);
    // Both file rows of set -1 follow it to the new number, and so does its position row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tagfile.TagFile_ WHERE Tbl=-3")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tagfilep.TagFilePos_ WHERE Tbl=-3")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tagset.TagSet_ WHERE TBL=-3")), 1);

    // The buffer holds the renumbered set, so -3 goes with its two file rows and its position row.
    // What stays is set -2 with three file rows and one position row.
    ASSERT_EQ(m->relations.deleteTagSet(), DbOk);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tagset.TagSet_")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tagfile.TagFile_")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tagfilep.TagFilePos_")), 1);
}

TEST_F(ManagersTest, ManagersLiveWithTheirContext)
{
    Context* c = program.contexts().start();
    Managers& cm = managers(*c);
    EXPECT_NE(&cm, m);
    // A manager works on its context's cursor and record instead of a copy, so a value set in
    // c->cat is what the category manager writes.
    EXPECT_EQ(&cm.notes.cursor(), &c->cursors().notes);
    EXPECT_EQ(&cm.categories.rec(), &c->cat);
    // From here on cm refers to freed managers and must not be used.
    program.contexts().end(c); // the end hook frees them
}

} // namespace
