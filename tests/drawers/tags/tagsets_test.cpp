// Saved tag sets: numbering, the lists of a drawer, loading and saving table 1.
#include "drawers/tags/tagsets.h"

#include "core/dictionary/managers.h"
#include "drawers/drawerfixture.h"
#include "drawers/tags/tagmanager.h"
#include "support/sqlwork.h"

using namespace kn;

namespace {

class TagSets : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        tagManager().freeAllTags();
    }
    void TearDown() override
    {
        tagManager().freeAllTags();
        DrawerFixture::TearDown();
    }
    std::vector<int32_t> saved(int32_t list)
    {
        std::vector<int32_t> out;
        for (int32_t id = savedTagsFirst(*ctx, list); id != 0; id = savedTagsNext(*ctx, list))
            out.push_back(id);
        std::sort(out.begin(), out.end());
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
    ASSERT_TRUE(saveTagSet(*ctx, list, true, today));    // replaced
    EXPECT_EQ(saved(list), (std::vector<int32_t>{9, 12}));
    EXPECT_EQ(setRecord(list).count, 2);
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
    ASSERT_TRUE(saveTagSet(*ctx, again, true, today));
    ASSERT_EQ(savedTagsCount(*ctx, again), 2);
    managers(*ctx).tagSet.rec().tbl = again;
    ASSERT_EQ(managers(*ctx).tagSet.tryFetch(0), DbOk);
    ASSERT_EQ(managers(*ctx).relations.deleteTagSet(), DbOk);
    ASSERT_EQ(addTagSet(*ctx, 3, QStringLiteral("third"), today), again);
    tag({3});
    ASSERT_TRUE(saveTagSet(*ctx, again, false, today));
    EXPECT_EQ(setRecord(again).count, 1);
}

// A long save goes in batches, each one transaction that leaves the list
// whole and counting the ids it holds; the last one holds them all. Loading
// it back goes in steps that tag what they read.
TEST_F(TagSets, ALongListIsSavedAndLoadedInStepsEachLeavingTheListWhole)
{
    const int16_t list = addTagSet(*ctx, 3, QStringLiteral("long"), day(2024, 1, 1));
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= 12000; ++id)
        ids.push_back(id * 3);
    tagManager().setTags(kMainTagTable, ids);
    TagListSave save(*ctx, list, true, today);
    int steps = 0;
    const auto rows = [&] {
        SqlStatement* st = program.storage().db().prepare(QStringLiteral("SELECT count(*) FROM tagfile.TagFile_ WHERE Tbl=?"));
        st->bind({int64_t(list)});
        const int n = st->step() == 1 ? int(st->columnInt(0)) : -1;
        st->reset();
        return n;
    };
    for (bool more = true; more; ++steps) {
        more = save.step(0);
        EXPECT_EQ(setRecord(list).count, rows());
        EXPECT_EQ(save.written(), rows());
    }
    EXPECT_FALSE(save.failed());
    EXPECT_GT(steps, 1);
    EXPECT_EQ(saved(list), ids);
    EXPECT_EQ(setRecord(list).date, today);

    // Saved again with Yes to clearing first: the old ids go in steps too.
    tag({7, 5});
    ASSERT_TRUE(saveTagSet(*ctx, list, true, today));
    EXPECT_EQ(saved(list), (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(setRecord(list).count, 2);

    tagManager().freeTags(kMainTagTable);
    tagManager().setTags(kMainTagTable, ids);
    ASSERT_TRUE(saveTagSet(*ctx, list, true, today));
    tag({1});
    TagListLoad load(*ctx, list, false);
    int loadSteps = 0;
    while (load.step(5000))
        ++loadSteps;
    EXPECT_EQ(loadSteps, 2);
    EXPECT_EQ(load.ids(), 12000);
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), 12001);
    EXPECT_TRUE(tagManager().isTagged(kMainTagTable, 1));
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

// A save that fails part way keeps the batches it committed, whole, and the
// list counts what it then holds.
TEST_F(TagSets, ASaveThatFailsPartWayCountsWhatTheListHolds)
{
    const int16_t list = addTagSet(*ctx, 3, QStringLiteral("cut"), day(2024, 1, 1));
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= 12000; ++id)
        ids.push_back(id);
    tagManager().setTags(kMainTagTable, ids);
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON TagFile_ WHEN NEW.PTR = 9000 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    TagListSave save(*ctx, list, true, today);
    while (save.step(0))
        ;
    program.storage().db().exec(QStringLiteral("DROP TRIGGER temp.refuse"));
    EXPECT_TRUE(save.failed());
    const std::vector<int32_t> kept = saved(list);
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.back(), 9000);
    EXPECT_EQ(kept.size(), size_t(save.written()));
    EXPECT_EQ(setRecord(list).count, int(kept.size()));
    EXPECT_EQ(setRecord(list).date, today);
}

// Each saved id is found by the list's key: saving to a list, adding one id
// and counting cost about the same whatever other lists hold (a scan of the
// saved ids of every list cost ten times as much).
TEST_F(TagSets, SavingAListReadsOnlyItsOwnIdsWhateverOtherListsHold)
{
    const int16_t other = addTagSet(*ctx, 3, QStringLiteral("other"), today);
    const int16_t mine = addTagSet(*ctx, 3, QStringLiteral("mine"), today);
    SqlDatabase& db = program.storage().db();
    int64_t cost[2] = {};
    for (const int size : {1000, 10000}) {
        std::vector<int32_t> many;
        for (int32_t id = 1; id <= size; ++id)
            many.push_back(100000 + id);
        tagManager().freeTags(kMainTagTable);
        tagManager().setTags(kMainTagTable, many);
        ASSERT_TRUE(saveTagSet(*ctx, other, true, today));
        tag({1, 2, 3});
        ASSERT_TRUE(saveTagSet(*ctx, mine, true, today));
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
