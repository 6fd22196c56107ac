// Saved tag sets: numbering, the lists of a drawer, loading and saving table 1.
#include "drawers/tags/tagsets.h"

#include "core/dictionary/managers.h"
#include "drawers/drawerfixture.h"
#include "drawers/tags/tagmanager.h"
#include "support/commitfiles.h"
#include "support/fulldisk.h"
#include "support/sqlwork.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>

using namespace kn;

namespace {

std::vector<int32_t> idsFrom(int32_t first, int n)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i)
        out.push_back(first + i);
    return out;
}

std::vector<int32_t> everyThird(int n)
{
    std::vector<int32_t> out;
    for (int32_t id = 1; id <= n; ++id)
        out.push_back(id * 3);
    return out;
}

// The files each commit of a writer's connection wrote.
std::vector<QStringList> g_writerCommits;
int writtenFiles(void* handle)
{
    auto* db = static_cast<sqlite3*>(handle);
    QStringList written;
    for (int i = 2; const char* name = sqlite3_db_name(db, i); ++i)
        if (sqlite3_txn_state(db, name) == SQLITE_TXN_WRITE)
            written << QString::fromUtf8(name);
    written.sort();
    std::reverse(written.begin(), written.end());
    g_writerCommits.push_back(written);
    return 0;
}
// The run that its writer's connection cancels once it has written g_cancelAt ids.
std::atomic<TagListWrite*> g_cancelling{nullptr};
std::atomic<int> g_cancelAt{0};
void cancelPartWay(SqlDatabase& db)
{
    sqlite3_progress_handler(db.handle(), 100, [](void*) {
        if (TagListWrite* run = g_cancelling; run && run->reached() >= g_cancelAt)
            run->cancel();
        return 0;
    }, nullptr);
}

class TagSets : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        // Every connection, the window's too, on a disk that can fill.
        ktest::fulldisk::install();
        DrawerFixture::SetUp();
        tagManager().freeAllTags();
    }
    void TearDown() override
    {
        tagManager().freeAllTags();
        DrawerFixture::TearDown();
    }
    // The saved ids of the list, read by its id key (the value key's walk
    // reads them one at a time).
    // Ids kept under a number that no list has.
    int64_t leftovers()
    {
        SqlStatement* st = program.storage().db().prepare(QStringLiteral(
            "SELECT count(*) FROM tagfile.TagFile_ WHERE NOT EXISTS (SELECT 1 FROM tagset.TagSet_ s WHERE s.TBL = TagFile_.Tbl)"));
        const int64_t n = st->step() == 1 ? st->columnInt(0) : -1;
        st->reset();
        return n;
    }
    std::vector<int32_t> saved(int32_t list)
    {
        std::vector<int32_t> out;
        SqlStatement* st = program.storage().db().prepare(QStringLiteral("SELECT PTR FROM tagfile.TagFile_ WHERE Usr=0 AND Tbl=? ORDER BY PTR"));
        st->bind({int64_t(list)});
        while (st->step() == 1)
            out.push_back(int32_t(st->columnInt(0)));
        st->reset();
        return out;
    }
    void tag(std::initializer_list<int32_t> ids)
    {
        tagManager().freeTags(kMainTagTable);
        for (int32_t id : ids)
            tagManager().setTag(kMainTagTable, id);
    }
    TagSetRecord setRecord(int16_t list)
    {
        for (int d = 1; d <= 9; ++d)
            for (const TagSetRecord& r : tagSetsOf(*ctx, d))
                if (r.tbl == list)
                    return r;
        return {};
    }
    const int today = day(2024, 3, 13);
};

TEST_F(TagSets, NumbersGoDownAndStartAgainWhenAllAreGone)
{
    EXPECT_EQ(addTagSet(*ctx, 3, QStringLiteral("a"), today), -1);
    EXPECT_EQ(addTagSet(*ctx, 3, QStringLiteral("b"), today), -2);
    EXPECT_EQ(addTagSet(*ctx, 3, QStringLiteral("c"), today), -3);
    ASSERT_TRUE(deleteTagSet(*ctx, -2));
    EXPECT_EQ(addTagSet(*ctx, 3, QStringLiteral("d"), today), -4);
    for (int16_t n : {-1, -3, -4})
        ASSERT_TRUE(deleteTagSet(*ctx, n));
    EXPECT_EQ(newTagSetNumber(*ctx), -1);
}

TEST_F(TagSets, ListsShowOnlyInTheirDrawerByDescription)
{
    addTagSet(*ctx, 3, QStringLiteral("Zeta"), today);
    addTagSet(*ctx, 3, QStringLiteral("Alpha"), today);
    addTagSet(*ctx, 4, QStringLiteral("Other"), today);
    const auto lists = tagSetsOf(*ctx, 3);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].description, QStringLiteral("Alpha"));
    EXPECT_EQ(lists[0].source, QStringLiteral("03"));
    EXPECT_EQ(lists[0].count, 0);
    EXPECT_EQ(lists[1].description, QStringLiteral("Zeta"));
    EXPECT_EQ(tagSetsOf(*ctx, 5).size(), 0u);
    ASSERT_TRUE(renameTagSet(*ctx, -3, QStringLiteral("Mine")));
    EXPECT_EQ(tagSetsOf(*ctx, 4)[0].description, QStringLiteral("Mine"));
}

TEST_F(TagSets, SaveReplacesOrMergesAndSetsCountAndDate)
{
    const int16_t list = addTagSet(*ctx, 3, QStringLiteral("a"), day(2024, 1, 1));
    tag({5, 9});
    ASSERT_TRUE(saveTagSet(*ctx, list, true, today));
    tag({9, 12});
    ASSERT_TRUE(saveTagSet(*ctx, list, false, today));   // merged
    EXPECT_EQ(saved(list), (std::vector<int32_t>{5, 9, 12}));
    EXPECT_EQ(setRecord(list).count, 3);
    EXPECT_EQ(setRecord(list).date, today);
    // Replaced: the list's new ids are kept under a number of their own,
    // and the old ones under the list's number before go.
    int16_t now = 0;
    ASSERT_TRUE(saveTagSet(*ctx, list, true, today, &now));
    EXPECT_NE(now, list);
    EXPECT_EQ(saved(now), (std::vector<int32_t>{9, 12}));
    EXPECT_EQ(setRecord(now).count, 2);
    EXPECT_EQ(setRecord(now).description, QStringLiteral("a"));
    EXPECT_EQ(savedTagsCount(*ctx, now), 2);
    EXPECT_TRUE(saved(list).empty());
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(TagSets, SaveToAVanishedListLeavesNothing)
{
    const int16_t list = addTagSet(*ctx, 3, QStringLiteral("a"), today);
    ASSERT_TRUE(deleteTagSet(*ctx, list));
    tag({5, 9});
    EXPECT_FALSE(saveTagSet(*ctx, list, true, today));
    EXPECT_TRUE(saved(list).empty());
    EXPECT_EQ(savedTagsCount(*ctx, list), 0);
}

TEST_F(TagSets, LoadMergesOrReplacesAndDeletingAListDropsItsIds)
{
    const int16_t list = addTagSet(*ctx, 3, QStringLiteral("a"), today);
    tag({5, 9});
    ASSERT_TRUE(saveTagSet(*ctx, list, true, today));
    tag({1});
    EXPECT_EQ(loadTagSet(*ctx, list, false), 2);
    EXPECT_EQ(tagManager().ids(kMainTagTable), (std::vector<int32_t>{1, 5, 9}));
    tag({1});
    loadTagSet(*ctx, list, true);
    EXPECT_EQ(tagManager().ids(kMainTagTable), (std::vector<int32_t>{5, 9}));
    ASSERT_TRUE(deleteTagSet(*ctx, list));
    EXPECT_TRUE(saved(list).empty());
}

TEST_F(TagSets, AListNumberUsedAgainAfterADeleteCountsItsOwnIds)
{
    const int16_t old = addTagSet(*ctx, 3, QStringLiteral("old"), today);
    tag({5, 9, 12});
    ASSERT_TRUE(saveTagSet(*ctx, old, true, today));
    ASSERT_EQ(setRecord(old).count, 3);
    ASSERT_TRUE(deleteTagSet(*ctx, old));
    // The next list gets the same number; its count is its own.
    const int16_t again = addTagSet(*ctx, 3, QStringLiteral("new"), today);
    ASSERT_EQ(again, old);
    tag({7});
    ASSERT_TRUE(saveTagSet(*ctx, again, false, today));
    EXPECT_EQ(setRecord(again).count, 1);
    EXPECT_EQ(savedTagsCount(*ctx, again), 1);

    // Deleted by the relation rules directly (not through this unit): the number's next list still counts right.
    tag({1, 2});
    int16_t replaced = 0;
    ASSERT_TRUE(saveTagSet(*ctx, again, true, today, &replaced));
    ASSERT_EQ(savedTagsCount(*ctx, replaced), 2);
    managers(*ctx).tagSet.rec().tbl = replaced;
    ASSERT_EQ(managers(*ctx).tagSet.tryFetch(0), DbOk);
    ASSERT_EQ(managers(*ctx).relations.deleteTagSet(), DbOk);
    ASSERT_EQ(addTagSet(*ctx, 3, QStringLiteral("third"), today), again);
    tag({3});
    ASSERT_TRUE(saveTagSet(*ctx, again, false, today));
    EXPECT_EQ(setRecord(again).count, 1);
}

// Ids that no list has any more (a program ended before they were cleared)
// keep their number from a new list and are cleared by the next clearing.
TEST_F(TagSets, IdsOfNoListKeepTheirNumberFromANewListUntilCleared)
{
    SqlDatabase& db = program.storage().db();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO tagfile.TagFile_(Usr,Tbl,PTR) VALUES(0,-1,5),(0,-1,6),(0,-2,7)")));
    EXPECT_EQ(addTagSet(*ctx, 3, QStringLiteral("a"), today), -3);
    tag({1, 2});
    ASSERT_TRUE(saveTagSet(*ctx, -3, true, today));
    ASSERT_TRUE(deleteTagSet(*ctx, -3));
    EXPECT_EQ(leftovers(), 0) << "cleared after the delete";
    EXPECT_EQ(addTagSet(*ctx, 3, QStringLiteral("b"), today), -1);
    // Off the window's thread, on a connection of its own.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO tagfile.TagFile_(Usr,Tbl,PTR) VALUES(0,-5,5),(0,-6,6)")));
    startClearingLeftoverTagIds(*ctx);
    QElapsedTimer t;
    t.start();
    while (clearingLeftoverTagIds(*ctx) && t.elapsed() < 60000)
        QThread::msleep(5);
    EXPECT_EQ(leftovers(), 0);
}

// A long save runs off the window's thread, as one transaction that commits
// once whatever the number of ids: a replace writes the new ids and gives
// the list their number in that commit, and the old ids go after it;
// loading the list back goes in steps that tag what they read.
TEST_F(TagSets, ALongListIsSavedInOneCommitAwayAndLoadedInSteps)
{
    const int16_t list = addTagSet(*ctx, 3, QStringLiteral("long"), day(2024, 1, 1));
    tagManager().setTags(kMainTagTable, idsFrom(100001, 3000));
    ASSERT_TRUE(saveTagSet(*ctx, list, true, day(2024, 1, 1)));
    const std::vector<int32_t> ids = everyThird(kTagSetRowsAStatement * 2 + 5000);
    tagManager().freeTags(kMainTagTable);
    tagManager().setTags(kMainTagTable, ids);
    g_writerCommits.clear();
    Storage::setWriterOpened([](SqlDatabase& db) { sqlite3_commit_hook(db.handle(), &writtenFiles, db.handle()); });
    const ktest::CommitFiles here(program.storage().db());
    int16_t now = 0;
    ASSERT_TRUE(saveTagSet(*ctx, list, true, today, &now));
    Storage::setWriterOpened(nullptr);
    ASSERT_FALSE(g_writerCommits.empty());
    EXPECT_EQ(g_writerCommits[0], QStringList({QStringLiteral("tagset"), QStringLiteral("tagfile")}))
        << "the new ids and the list's new number in one commit, away from the window's thread";
    for (size_t i = 1; i < g_writerCommits.size(); ++i)
        EXPECT_EQ(g_writerCommits[i], QStringList{QStringLiteral("tagfile")}) << "then the old ids";
    EXPECT_TRUE(here.commits().empty()) << "nothing committed on the window's connection";
    EXPECT_EQ(saved(now), ids);
    EXPECT_EQ(setRecord(now).count, int(ids.size()));
    EXPECT_EQ(setRecord(now).date, today);
    EXPECT_EQ(savedTagsCount(*ctx, now), int(ids.size()));
    EXPECT_EQ(leftovers(), 0);

    tag({1});
    TagListLoad load(*ctx, now, false);
    int loadSteps = 0;
    while (load.step(20000))
        ++loadSteps;
    EXPECT_EQ(loadSteps, 2);
    EXPECT_EQ(load.ids(), int(ids.size()));
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), int(ids.size()) + 1);
    EXPECT_TRUE(tagManager().isTagged(kMainTagTable, 1));
}

// A save or a delete stopped at any chunk, by Cancel or by a write that
// fails, leaves the list as it was: its ids, its count and its date.
TEST_F(TagSets, AWriteStoppedPartWayLeavesTheListAsItWas)
{
    struct Case {
        const char* name;
        bool remove;
        bool clearFirst;
        const char* refuse;   // a trigger that fails the write part way, else Cancel
        int cancelAt;         // Cancel once this many ids are written
    };
    const Case cases[] = {
        {"replace, cancelled", false, true, nullptr, kTagSetRowsAStatement},
        {"replace, failing", false, true, "tagfile.refuse BEFORE INSERT ON TagFile_ WHEN NEW.PTR = 100050", 0},
        {"replace, failing as the list takes the new ids", false, true, "tagset.refuse BEFORE UPDATE ON TagSet_", 0},
        {"merge, cancelled", false, false, nullptr, kTagSetRowsAStatement},
        {"merge, failing", false, false, "tagfile.refuse BEFORE INSERT ON TagFile_ WHEN NEW.PTR = 100050", 0},
        {"delete, cancelled", true, false, nullptr, 0},
        {"delete, failing", true, false, "tagset.refuse BEFORE DELETE ON TagSet_", 0},
    };
    SqlDatabase& db = program.storage().db();
    // A chunk of ids a statement and a few more, old and new: a save stops in its second chunk.
    const std::vector<int32_t> old = idsFrom(1, kTagSetRowsAStatement + 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t list = addTagSet(*ctx, 3, QString::fromLatin1(c.name), day(2024, 1, 1));
        tagManager().freeTags(kMainTagTable);
        tagManager().setTags(kMainTagTable, old);
        ASSERT_TRUE(saveTagSet(*ctx, list, true, day(2024, 1, 1)));
        tagManager().freeTags(kMainTagTable);
        tagManager().setTags(kMainTagTable, idsFrom(80001, kTagSetRowsAStatement + 100));
        if (c.refuse)
            ASSERT_TRUE(db.exec(QStringLiteral("CREATE TRIGGER %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(QLatin1String(c.refuse))));
        const std::unique_ptr<TagListWrite> run = c.remove ? TagListWrite::remove(*ctx, list) : TagListWrite::save(*ctx, list, c.clearFirst, today);
        g_cancelling = c.refuse ? nullptr : run.get();
        g_cancelAt = c.cancelAt;
        Storage::setWriterOpened(cancelPartWay);
        run->runToEnd();
        Storage::setWriterOpened(nullptr);
        g_cancelling = nullptr;
        if (c.refuse)
            ASSERT_TRUE(db.exec(QStringLiteral("DROP TRIGGER ") + QString::fromLatin1(c.refuse).section(u' ', 0, 0)));
        EXPECT_EQ(run->outcome(), c.refuse ? TagListWrite::Outcome::Failed : TagListWrite::Outcome::Cancelled);
        if (!c.refuse && !c.remove)
            EXPECT_GE(run->reached(), kTagSetRowsAStatement) << "it was stopped part way";
        if (c.refuse)
            EXPECT_TRUE(run->failureText().contains(QStringLiteral("refused"))) << run->failureText().toStdString();
        EXPECT_EQ(run->savedAs(), list);
        EXPECT_EQ(saved(list), old);
        EXPECT_EQ(setRecord(list).count, int(old.size()));
        EXPECT_EQ(setRecord(list).date, day(2024, 1, 1));
        EXPECT_EQ(savedTagsCount(*ctx, list), int(old.size()));
        EXPECT_EQ(leftovers(), 0) << "nothing written under another number";
    }
}

// A full disk stops a replace of the ids before it commits: the list is as
// it was, and the run says the disk was full. (The room holds what clearing
// a chunk of old ids writes, not the whole replace.)
TEST_F(TagSets, AFullDiskLeavesTheListAsItWas)
{
    const int16_t list = addTagSet(*ctx, 3, QStringLiteral("Customers"), day(2024, 1, 1));
    const std::vector<int32_t> old = idsFrom(1, 30000);
    tagManager().setTags(kMainTagTable, old);
    ASSERT_TRUE(saveTagSet(*ctx, list, true, day(2024, 1, 1)));
    tagManager().freeTags(kMainTagTable);
    tagManager().setTags(kMainTagTable, idsFrom(40001, 150000));
    {
        const ktest::fulldisk::Room room(900 << 10);
        const std::unique_ptr<TagListWrite> run = TagListWrite::save(*ctx, list, true, today);
        run->runToEnd();
        EXPECT_EQ(run->outcome(), TagListWrite::Outcome::Failed);
        EXPECT_EQ(run->failure().category, SQLITE_FULL);
        EXPECT_EQ(run->count(), int(old.size()));
    }
    EXPECT_EQ(saved(list), old);
    EXPECT_EQ(setRecord(list).count, int(old.size()));
    EXPECT_EQ(setRecord(list).date, day(2024, 1, 1));
}

// Saved ids as another version or the sqlite3 shell may leave them, a text
// or a number with a fraction: the load reads each once and ends.
TEST_F(TagSets, ALoadPassesSavedIdsThatAreNoWholeNumbers)
{
    const int16_t list = addTagSet(*ctx, 3, QStringLiteral("odd"), day(2024, 1, 1));
    tagManager().setTags(kMainTagTable, {1, 3});
    ASSERT_TRUE(saveTagSet(*ctx, list, true, today));
    ASSERT_TRUE(program.storage().db().run(QStringLiteral("INSERT INTO ") + qualifiedTable(TagFileRecord::def())
                                               + QStringLiteral("(Usr,Tbl,PTR) VALUES(?1,?2,2.5),(?1,?2,'x'),(?1,?2,'y')"),
                                           {int64_t(tagManager().userNo()), int64_t(list)}));
    tagManager().freeTags(kMainTagTable);
    TagListLoad load(*ctx, list, false);
    int steps = 0;
    while (load.step(2) && steps < 10)
        ++steps;
    EXPECT_EQ(load.ids(), 5);
    EXPECT_TRUE(tagManager().isTagged(kMainTagTable, 3));
}

// Each saved id is found by the list's key: saving to a list, adding one id
// and counting cost about the same whatever other lists hold (a scan of the
// saved ids of every list cost ten times as much).
TEST_F(TagSets, SavingAListReadsOnlyItsOwnIdsWhateverOtherListsHold)
{
    int16_t other = addTagSet(*ctx, 3, QStringLiteral("other"), today);
    int16_t mine = addTagSet(*ctx, 3, QStringLiteral("mine"), today);
    SqlDatabase& db = program.storage().db();
    int64_t cost[2] = {};
    for (const int size : {1000, 10000}) {
        std::vector<int32_t> many;
        for (int32_t id = 1; id <= size; ++id)
            many.push_back(100000 + id);
        tagManager().freeTags(kMainTagTable);
        tagManager().setTags(kMainTagTable, many);
        ASSERT_TRUE(saveTagSet(*ctx, other, true, today, &other));
        tag({1, 2, 3});
        ASSERT_TRUE(saveTagSet(*ctx, mine, true, today, &mine));
        forgetSavedTagsCount(*ctx);
        ktest::SqlWork work(db, 100);
        tag({2, 3, 4, 5});
        ASSERT_TRUE(saveTagSet(*ctx, mine, false, today));   // merged: ids found and added
        for (int32_t id = 6; id < 56; ++id)
            EXPECT_TRUE(savedTagsAdd(*ctx, mine, id));
        EXPECT_FALSE(savedTagsAdd(*ctx, mine, 6));
        forgetSavedTagsCount(*ctx);
        EXPECT_EQ(savedTagsCount(*ctx, mine), 55);
        EXPECT_EQ(savedTagsFirst(*ctx, mine), 1);
        cost[size == 10000] = work.take();
    }
    EXPECT_LT(double(cost[1]), 1.5 * double(cost[0])) << cost[0] << " then " << cost[1];
}

} // namespace
