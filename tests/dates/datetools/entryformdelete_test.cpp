// The entry form's delete keeps a repeating series whole: a deleted base
// entry hands its series on to its earliest date in the delete's own
// transaction, so every window that deletes through the form (the main
// window, the day view, the desktop note, the appointments browse) is covered.
#include "notes/noteformsession.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/registry/registry.h"
#include "dates/datesfixture.h"
#include "support/fakewindow.h"

#include <gtest/gtest.h>

using namespace kn;
using ktest::dn;
using ktest::dns;
using ktest::rule;

namespace {

using ktest::FakeWindow;

class EntryFormDeleteTest : public ktest::DatesFixture {
protected:
    void TearDown() override
    {
        setMessageHook({});
        DatesFixture::TearDown();
    }
    // A base entry on Sunday 25 February 2024, weekly on Sundays to 17 March,
    // with a log of its own.
    int32_t weeklyBase()
    {
        const int32_t id = storeBase(rule({2024, 2, 25}, {2024, 3, 17}, 1, "1", 1));
        EXPECT_TRUE(repeatRun(*ctx, base(id), false, true).ok);
        Managers& m = managers(*ctx);
        m.primeLogFor(id);
        m.logFile.rec().description = QStringLiteral("Minutes");
        EXPECT_EQ(m.logFile.insert(), DbOk);
        return id;
    }
    // The entry form called with request 3 on an entry, as any window calls it.
    int deleteThroughForm(int32_t id)
    {
        ctx->cursors().notes.rec() = base(id);
        ctx->request = DeleteRecord;
        FakeWindow window;
        NoteFormSession s(*ctx, {QString(), ctx->cursors().notes.rec().nDate, 0});
        EXPECT_FALSE(s.open(window));   // a delete opens no window
        s.close();
        return s.response();
    }
    int logsOf(int32_t id)
    {
        SqlStatement* st = program.storage().db().prepare(QStringLiteral("SELECT count(*) FROM LogFile WHERE MYNSYSID = ?"));
        st->bind({int64_t(id)});
        const int n = st->step() == 1 ? int(st->columnInt(0)) : -1;
        st->reset();
        return n;
    }
    bool exists(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        return c.fetch(SysIdKey) == DbOk;
    }
    int32_t idOn(int32_t parent, int date)
    {
        for (const NotesRecord& r : series(parent))
            if (r.nDate == date)
                return r.sysId;
        return 0;
    }
};

TEST_F(EntryFormDeleteTest, DeletedBaseHandsItsSeriesToTheEarliestDate)
{
    const int32_t old = weeklyBase();
    const int32_t first = idOn(old, dn({2024, 3, 3}));
    ASSERT_NE(first, 0);
    EXPECT_EQ(deleteThroughForm(old), RequestCompleted);
    EXPECT_FALSE(exists(old));
    EXPECT_EQ(logsOf(old), 0);
    EXPECT_TRUE(series(old).empty());
    const NotesRecord b = base(first);
    EXPECT_EQ(b.parentSysId, first);
    EXPECT_EQ(b.repeatThisDate, 1);
    EXPECT_EQ(seriesDates(first), dns({{2024, 3, 10}, {2024, 3, 17}}));
}

TEST_F(EntryFormDeleteTest, OnlyADeletedBaseMovesTheSeries)
{
    // A generated date goes alone; a "No" to "Confirm Delete" changes nothing.
    const int32_t old = weeklyBase();
    const int32_t second = idOn(old, dn({2024, 3, 10}));
    EXPECT_EQ(deleteThroughForm(second), RequestCompleted);
    EXPECT_FALSE(exists(second));
    EXPECT_EQ(seriesDates(old), dns({{2024, 3, 3}, {2024, 3, 17}}));

    setMessageHook([](const MessageRequest& r) { return r.caption == QStringLiteral("Confirm Delete") ? MessageButton::No : messageUnattendedAnswer(r); });
    EXPECT_EQ(deleteThroughForm(old), RequestCancelled);
    EXPECT_TRUE(exists(old));
    EXPECT_EQ(logsOf(old), 1);
    EXPECT_EQ(seriesDates(old), dns({{2024, 3, 3}, {2024, 3, 17}}));
}

TEST_F(EntryFormDeleteTest, SeriesAndDeleteStandOrFallTogether)
{
    // What is written inside the delete goes back with it when a later step
    // fails, so the series never points to a base that is still there.
    const int32_t old = weeklyBase();
    Managers& m = managers(*ctx);
    m.notes.rec() = base(old);
    const int rc = m.relations.deleteEntry(false, [&](SqlDatabase& db) {
        resetGenerated(db, old);
        return int(DbFailed);
    });
    EXPECT_NE(rc, DbOk);
    EXPECT_TRUE(exists(old));
    EXPECT_EQ(logsOf(old), 1);
    EXPECT_EQ(seriesDates(old), dns({{2024, 3, 3}, {2024, 3, 10}, {2024, 3, 17}}));
}

} // namespace
