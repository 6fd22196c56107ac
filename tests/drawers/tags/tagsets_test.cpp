// Saved tag sets: numbering, the lists of a drawer, loading and saving table 1.
#include "drawers/tags/tagsets.h"

#include "core/dictionary/managers.h"
#include "drawers/drawerfixture.h"
#include "drawers/tags/tagmanager.h"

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

} // namespace
