// Changing, moving and deleting the tagged entries of the main window's list.
#include "drawers/tags/multitag.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "drawers/drawerfixture.h"
#include "drawers/tags/tagmanager.h"

#include <QStringList>

#include <vector>

using namespace kn;

namespace {

class MultiTagTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        tagManager().freeAllTags();
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QStringLiteral(": ") + r.text;
            return 1;
        });
    }
    void TearDown() override
    {
        setMessageHook({});
        tagManager().freeAllTags();
        DrawerFixture::TearDown();
    }
    NotesRecord entry(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        if (c.fetch(SysIdKey) != DbOk)
            return {};
        return c.rec();
    }
    bool exists(int32_t id) { return entry(id).sysId == id; }
    int32_t addLog(int32_t entryId)
    {
        Managers& m = managers(*ctx);
        EXPECT_EQ(m.primeLogFor(entryId), DbOk);
        m.logFile.rec().description = QStringLiteral("call");
        EXPECT_EQ(m.logFile.insert(), DbOk);
        return m.logFile.rec().sysId;
    }
    int logsOf(int32_t entryId)
    {
        Cursor<LogFileRecord> c(program.storage(), LogFileRecord::def(), QStringLiteral("LogFile"));
        int n = 0;
        c.set(LogSysIdKey);
        while (c.next() == DbOk)
            n += c.rec().mynSysId == entryId ? 1 : 0;
        return n;
    }
    void tag(std::initializer_list<int32_t> ids)
    {
        for (int32_t id : ids)
            tagManager().setTag(kMainTagTable, id);
    }
    void selectEntry(int32_t id)
    {
        managers(*ctx).notes.rec().sysId = id;
        ASSERT_EQ(managers(*ctx).notes.tryFetch(SysIdKey), DbOk);
    }
    QStringList messages;
};

TEST(MultiTagTexts, CountsAndHeadings)
{
    struct Case { int tags; int count; const char* change; const char* del; const char* delHeading; bool canDelete; };
    const Case cases[] = {
        {0, 1, "Change current record selected", "No records selected", "No records were tagged!", false},
        {1, 1, "Change current record selected", "No records selected", "No records were tagged!", false},
        {2, 2, "Change 2 tagged records", "Delete 2 tagged records", "Select OK to delete records", true},
        {1234, 1234, "Change 1234 tagged records", "Delete 1234 tagged records", "Select OK to delete records", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        EXPECT_EQ(multiTagChangeCount(c.tags), c.count);
        EXPECT_EQ(multiTagChangeText(c.tags), QString::fromUtf8(c.change));
        EXPECT_EQ(multiTagDeleteText(c.tags), QString::fromUtf8(c.del));
        EXPECT_EQ(multiTagDeleteHeading(c.tags), QString::fromUtf8(c.delHeading));
        EXPECT_EQ(multiTagDeleteAllowed(c.tags), c.canDelete);
    }
    for (int drawer : {1, 3, 4, 5, 6, 7}) {
        EXPECT_TRUE(multiTagMoveAllowed(drawer));
        EXPECT_EQ(multiTagHeading(drawer), QStringLiteral("Move to new drawer or change category"));
    }
    for (int drawer : {2, 8}) {
        EXPECT_FALSE(multiTagMoveAllowed(drawer));
        EXPECT_EQ(multiTagHeading(drawer), QStringLiteral("Contacts and Appointments may only change category"));
    }
}

TEST_F(MultiTagTest, CategoryGoesToEveryTaggedEntryAndTheSelectionStaysCurrent)
{
    const int32_t a = addEntry(1, QStringLiteral("A"), 5);
    const int32_t b = addEntry(1, QStringLiteral("B"), 6);
    const int32_t c = addEntry(1, QStringLiteral("C"), 7);
    tag({a, c});
    selectEntry(b);
    int steps = 0;
    const MultiTagOutcome out = changeTaggedEntries(*ctx, b, MultiTagChange::Category, -1, [&](int, int total) {
        ++steps;
        EXPECT_EQ(total, 2);
    });
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.done, 2);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(entry(a).category, -1);
    EXPECT_EQ(entry(b).category, 6) << "the selected entry is not tagged";
    EXPECT_EQ(entry(c).category, -1);
    EXPECT_EQ(managers(*ctx).notes.rec().sysId, b);
    EXPECT_EQ(managers(*ctx).notes.rec().nName, QStringLiteral("B"));
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), 0) << "what was changed leaves the tags";
    EXPECT_TRUE(messages.isEmpty());
}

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
    for (int32_t id : ids)
        EXPECT_EQ(entry(id).nDate, id == blocked ? 1 : 7) << id;
    EXPECT_EQ(entry(blocked).category, 5);
    EXPECT_EQ(tagManager().ids(kMainTagTable), std::vector<int32_t>{blocked}) << "only what was not changed stays tagged";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error: No change was performed for||Blocked ("))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("disk failure")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("||4 of 5 records were changed. The records not changed stay tagged.")));
    EXPECT_EQ(managers(*ctx).notes.rec().sysId, ids[0]);
}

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
        Managers& m = managers(*second);
        m.notes.rec().sysId = other;
        EXPECT_EQ(m.notes.tryFetch(SysIdKey), DbOk);
        m.notes.rec().nName = QStringLiteral("Saved meanwhile");
        EXPECT_EQ(m.notes.update(), DbOk);
        return 1;
    });
    changeTaggedEntries(*ctx, a, MultiTagChange::Category, -1);
    program.contexts().end(second);
    EXPECT_EQ(entry(other).nName, QStringLiteral("Saved meanwhile"));
    EXPECT_EQ(entry(a).category, -1);
}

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

TEST_F(MultiTagTest, DeletingNeedsTwoTags)
{
    const int32_t a = addEntry(1, QStringLiteral("A"));
    tag({a});
    EXPECT_EQ(deleteTaggedEntries(*ctx).done, 0);
    EXPECT_TRUE(exists(a));
}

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
    for (int drawer : {8, 1}) {
        SCOPED_TRACE(drawer);
        NotesRecord base;
        base.nDate = day(2024, 3, 13);
        base.nName = QStringLiteral("Weekly");
        base.repeatThisDate = 1;
        const int32_t id = addEntry(base);
        base.parentSysId = id;
        base.sysId = id;
        {
            Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
            c.rec().sysId = id;
            ASSERT_EQ(c.fetch(SysIdKey), DbOk);
            c.rec().parentSysId = id;
            ASSERT_EQ(c.put(), DbOk);
        }
        const int32_t other = addEntry(day(2024, 3, 14), QStringLiteral("Other"));
        tagManager().freeTags(kMainTagTable);
        tag({id, other});
        ctx->currentDrawer = drawer;
        QStringList calls;
        deleteTaggedEntries(*ctx, [&](int32_t baseId, const QString& filter) {
            calls << QString::number(baseId) + QLatin1Char(' ') + filter;
            EXPECT_TRUE(exists(baseId)) << "handed on before the delete";
        });
        EXPECT_FALSE(exists(id));
        if (drawer == 8)
            EXPECT_EQ(calls, QStringList{QStringLiteral("%1 NOT3:SySID <> %1").arg(id)});
        else
            EXPECT_TRUE(calls.isEmpty());
    }
}

} // namespace
