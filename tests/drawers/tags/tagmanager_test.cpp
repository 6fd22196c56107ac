// The tag tables and the saved tags of a tag list.
#include "drawers/tags/tagmanager.h"

#include "core/dictionary/managers.h"
#include "drawers/drawerfixture.h"

#include <climits>
#include <thread>

using namespace kn;

namespace {

class TagTables : public ::testing::Test {
protected:
    void SetUp() override { tagManager().freeAllTags(); }
    void TearDown() override { tagManager().freeAllTags(); }
    TagManager& tm = tagManager();

    std::vector<int32_t> walk(int32_t table)
    {
        std::vector<int32_t> out;
        for (int32_t id = tm.firstTag(table); id != 0; id = tm.nextTag(table))
            out.push_back(id);
        return out;
    }
};

TEST_F(TagTables, SetClearFlipAndCount)
{
    EXPECT_TRUE(tm.setTag(1, 7));
    EXPECT_FALSE(tm.setTag(1, 7));
    EXPECT_EQ(tm.tagCount(1), 1);
    tm.flipTag(1, 8);
    tm.flipTag(1, 7);
    EXPECT_FALSE(tm.isTagged(1, 7));
    EXPECT_TRUE(tm.isTagged(1, 8));
    tm.clearTag(1, 8);
    tm.clearTag(1, 99);   // absent: nothing
    EXPECT_EQ(tm.tagCount(1), 0);
    // Tables are apart from one another; an unknown table is empty.
    tm.setTag(2, 8);
    EXPECT_FALSE(tm.isTagged(1, 8));
    EXPECT_FALSE(tm.isTagged(5, 1));
    EXPECT_EQ(tm.tagCount(5), 0);
}

TEST_F(TagTables, TableOrIdZeroDoesNothing)
{
    EXPECT_FALSE(tm.setTag(0, 5));
    EXPECT_FALSE(tm.setTag(1, 0));
    tm.flipTag(1, 0);
    EXPECT_EQ(tm.tagCount(1), 0);
    EXPECT_EQ(tm.tagCount(0), 0);
    EXPECT_EQ(tm.firstTag(0), 0);
    EXPECT_FALSE(tm.isTagged(0, 5));
}

TEST_F(TagTables, WalkIsAscendingAndStaysEnded)
{
    EXPECT_EQ(tm.firstTag(1), 0);
    EXPECT_EQ(tm.nextTag(1), 0);
    for (int32_t id : {30, 10, 20})
        tm.setTag(1, id);
    EXPECT_EQ(walk(1), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(tm.nextTag(1), 0);
    EXPECT_EQ(tm.nextTag(1), 0);
    EXPECT_EQ(tm.firstTag(1), 10);
}

TEST_F(TagTables, WalkFindsItsPlaceByValue)
{
    struct Case {
        const char* what;
        std::function<void(TagManager&)> change;   // made after the walk returned 10 and 20
        std::vector<int32_t> rest;
    };
    const std::vector<Case> cases = {
        {"25 tagged", [](TagManager& t) { t.setTag(1, 25); }, {25, 30}},
        {"20 cleared", [](TagManager& t) { t.clearTag(1, 20); }, {30}},
        {"15 tagged below", [](TagManager& t) { t.setTag(1, 15); }, {30}},
        {"tags freed", [](TagManager& t) { t.freeTags(1); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tm.freeTags(1);
        for (int32_t id : {10, 20, 30})
            tm.setTag(1, id);
        ASSERT_EQ(tm.firstTag(1), 10);
        ASSERT_EQ(tm.nextTag(1), 20);
        c.change(tm);
        std::vector<int32_t> rest;
        for (int32_t id = tm.nextTag(1); id != 0; id = tm.nextTag(1))
            rest.push_back(id);
        EXPECT_EQ(rest, c.rest);
    }
}

TEST_F(TagTables, ClearingTheLowestIdDuringAWalkKeepsTheRest)
{
    for (int32_t id : {10, 20, 30})
        tm.setTag(1, id);
    ASSERT_EQ(tm.firstTag(1), 10);
    tm.clearTag(1, 10);
    EXPECT_EQ(tm.nextTag(1), 20);
    EXPECT_EQ(tm.nextTag(1), 30);
    EXPECT_EQ(tm.nextTag(1), 0);
}

// Ids near and far apart, below zero and at the ends of the range: tagged one
// by one or a list at a time, tested, walked and copied in ascending order;
// flipped away again, none is left and the walk ends at once.
TEST_F(TagTables, IdsOfAnySpreadKeepTheirOrder)
{
    const std::vector<int32_t> ids = {INT32_MIN, -4097, -4096, -1, 1, 63, 64, 4095, 4096, 4097, 8191, 1 << 20, INT32_MAX};
    const std::vector<int32_t> shuffled = {4096, INT32_MAX, 1, -1, 8191, 64, INT32_MIN, 4097, 63, -4096, 1 << 20, 4095, -4097};
    for (const bool bulk : {false, true}) {
        SCOPED_TRACE(bulk ? "a list at a time" : "one by one");
        tm.freeTags(1);
        if (bulk)
            tm.setTags(1, shuffled);
        else
            for (int32_t id : shuffled)
                tm.setTag(1, id);
        EXPECT_EQ(tm.tagCount(1), int(ids.size()));
        EXPECT_EQ(tm.ids(1), ids);
        EXPECT_EQ(walk(1), ids);
        for (int32_t id : {2, 65, 4094, 4098, -2, INT32_MAX - 1})
            EXPECT_FALSE(tm.isTagged(1, id)) << id;
        // A walk goes on past a block emptied under it.
        ASSERT_EQ(tm.firstTag(1), INT32_MIN);
        for (int32_t id : {-4097, -4096, -1})
            tm.clearTag(1, id);
        EXPECT_EQ(tm.nextTag(1), 1);
        tm.flipTags(1, ids);
        EXPECT_EQ(tm.ids(1), (std::vector<int32_t>{-4097, -4096, -1}));
        tm.flipTags(1, {-4097, -4096, -1});
        EXPECT_EQ(tm.tagCount(1), 0);
        EXPECT_EQ(tm.firstTag(1), 0);
    }
}

TEST_F(TagTables, ThreadsFlippingTogetherLoseNoChange)
{
    // Each thread flips its own ids twice and tags one more: 4 x 500 remain.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 1; i <= 500; ++i) {
                const int32_t id = t * 1000 + i;
                tm.flipTag(1, id);
                tm.flipTag(1, id);
                EXPECT_TRUE(tm.setTag(1, id));
                tm.isTagged(1, id);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(tm.tagCount(1), 2000);
}

class SavedTags : public ktest::DrawerFixture {
protected:
    std::vector<int32_t> saved(int32_t list)
    {
        std::vector<int32_t> out;
        for (int32_t id = savedTagsFirst(*ctx, list); id != 0; id = savedTagsNext(*ctx, list))
            out.push_back(id);
        return out;
    }
    int fileRows()
    {
        Cursor<TagFileRecord> c(program.storage(), TagFileRecord::def(), QStringLiteral("TagFile_"));
        return c.count();
    }
};

TEST_F(SavedTags, AddStoresNumericValuesRightJustified)
{
    EXPECT_TRUE(savedTagsAdd(*ctx, -1, 42, QStringLiteral("42")));
    Cursor<TagFileRecord> c(program.storage(), TagFileRecord::def(), QStringLiteral("TagFile_"));
    c.set(0);
    ASSERT_EQ(c.next(), DbOk);
    EXPECT_EQ(c.rec().val, QStringLiteral("        42"));
    EXPECT_FALSE(savedTagsAdd(*ctx, -1, 42, QStringLiteral("abc")));
    c.set(0);
    ASSERT_EQ(c.next(), DbOk);
    EXPECT_EQ(c.rec().val, QStringLiteral("abc"));
    EXPECT_EQ(fileRows(), 1);
    EXPECT_FALSE(savedTagsAdd(*ctx, 0, 42));
    EXPECT_FALSE(savedTagsAdd(*ctx, -1, 0));
}

TEST_F(SavedTags, ReadingStaysWithinItsList)
{
    // Ids come back in the order of their values, in file order among equal ones.
    savedTagsAdd(*ctx, -1, 9, QStringLiteral("9"));
    savedTagsAdd(*ctx, -1, 5, QStringLiteral("5"));
    savedTagsAdd(*ctx, -3, 8);
    savedTagsAdd(*ctx, -3, 7);
    EXPECT_EQ(saved(-1), (std::vector<int32_t>{5, 9}));
    EXPECT_EQ(saved(-3), (std::vector<int32_t>{8, 7}));
    EXPECT_TRUE(saved(-2).empty());
    EXPECT_TRUE(saved(0).empty());
}

TEST_F(SavedTags, CountIsCachedAndKeptCurrent)
{
    savedTagsAdd(*ctx, -1, 5);
    savedTagsAdd(*ctx, -1, 9);
    EXPECT_EQ(savedTagsCount(*ctx, -1), 2);
    // Written behind the cache's back: the cached count stays.
    Cursor<TagFileRecord> c(program.storage(), TagFileRecord::def(), QStringLiteral("TagFile_"));
    c.rec() = {0, -1, 77, QString()};
    ASSERT_EQ(c.add(), DbOk);
    EXPECT_EQ(savedTagsCount(*ctx, -1), 2);
    // Its own insert keeps the cache current.
    savedTagsAdd(*ctx, -1, 12);
    EXPECT_EQ(savedTagsCount(*ctx, -1), 3);
    // An add to another list makes the next count read again.
    savedTagsAdd(*ctx, -2, 1);
    EXPECT_EQ(savedTagsCount(*ctx, -1), 4);
}

TEST_F(SavedTags, DeleteRemovesOnlyItsList)
{
    for (int32_t id : {1, 2, 3})
        savedTagsAdd(*ctx, -1, id);
    savedTagsAdd(*ctx, -2, 1);
    savedTagsDelete(*ctx, -1);
    EXPECT_TRUE(saved(-1).empty());
    EXPECT_EQ(savedTagsCount(*ctx, -1), 0);
    EXPECT_EQ(saved(-2), (std::vector<int32_t>{1}));
    savedTagsDelete(*ctx, -2);
    EXPECT_EQ(fileRows(), 0);
}

} // namespace
