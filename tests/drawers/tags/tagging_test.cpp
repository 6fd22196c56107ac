// Tagging over the whole entry list: next and previous tagged entry, tag all, flip all.
#include "drawers/tags/tagging.h"

#include "drawers/drawerfixture.h"
#include "drawers/tags/tagmanager.h"

#include <sqlite3.h>

using namespace kn;
using ktest::q;

namespace {

class Tagging : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        tagManager().freeAllTags();
        addCategory(50, 3, q("Work"));
        // 250 entries of drawer 3, named so that their list order is their number.
        for (int i = 0; i < 250; ++i)
            ids.push_back(addEntry(3, QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), i % 2 ? 50 : 0));
        query.drawer = 3;
    }
    void TearDown() override
    {
        tagManager().freeAllTags();
        DrawerFixture::TearDown();
    }
    std::vector<int32_t> ids;
    ListQuery query;
};

TEST_F(Tagging, NextAndPreviousTaggedAcrossPagesWithoutWrapping)
{
    for (int row : {3, 120, 240})
        tagManager().setTag(kMainTagTable, ids[size_t(row)]);
    int pumps = 0;
    const auto pump = [&pumps] { ++pumps; };
    struct Case { int from; bool forward; int found; };
    for (const Case& c : {Case{0, true, 3}, Case{3, true, 120}, Case{120, true, 240}, Case{240, true, -1},
                          Case{249, false, 240}, Case{240, false, 120}, Case{119, false, 3}, Case{3, false, -1}}) {
        SCOPED_TRACE(testing::Message() << c.from << (c.forward ? " down" : " up"));
        EXPECT_EQ(findTaggedRow(program.storage(), query, c.from, c.forward, pump), c.found);
    }
    EXPECT_GT(pumps, 0);
    tagManager().freeTags(kMainTagTable);
    EXPECT_EQ(findTaggedRow(program.storage(), query, -1, true), -1);
}

// Next and Prev flag from a row whose entry is known: with few tags the walk
// finds the row by the tags' ids in one step, with more than it looks up it
// reads the list; both find the same rows, in a list filtered by category
// too (an entry tagged but not shown is passed over).
TEST_F(Tagging, NextAndPreviousFindTheSameRowsByTheTagsIdsAndByReadingTheList)
{
    struct Case { int from; bool forward; int found; };
    const auto check = [&](const std::vector<int>& rowIds, const std::vector<Case>& cases) {
        for (const bool manyTags : {false, true}) {
            if (manyTags)
                for (int32_t i = 1; i <= TaggedWalk::kSeekTags; ++i)
                    tagManager().setTag(kMainTagTable, 1000000 + i);   // entries that do not exist
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.from << (c.forward ? " down" : " up") << (manyTags ? ", many tags" : ""));
                TaggedWalk walk(program.storage(), query, c.from, c.from < 0 ? 0 : ids[size_t(rowIds[size_t(c.from)])], c.forward);
                int steps = 1;
                while (walk.step())
                    ++steps;
                EXPECT_EQ(walk.found(), c.found);
                if (!manyTags) {
                    EXPECT_EQ(steps, 1);
                }
            }
        }
    };
    std::vector<int> all(250), odd(125);
    for (int i = 0; i < 250; ++i)
        all[size_t(i)] = i;
    for (int i = 0; i < 125; ++i)
        odd[size_t(i)] = 2 * i + 1;
    for (int row : {3, 120, 240})
        tagManager().setTag(kMainTagTable, ids[size_t(row)]);
    check(all, {{-1, true, 3}, {0, true, 3}, {3, true, 120}, {120, true, 240}, {240, true, -1},
                {249, false, 240}, {240, false, 120}, {119, false, 3}, {3, false, -1}, {-1, false, -1}});

    tagManager().freeTags(kMainTagTable);
    query.categoryFilter = 50;   // the odd entries: entry 2k+1 is row k
    for (int entry : {3, 120, 121})
        tagManager().setTag(kMainTagTable, ids[size_t(entry)]);
    check(odd, {{0, true, 1}, {1, true, 60}, {60, true, -1}, {124, false, 60}, {60, false, 1}, {1, false, -1}});

    // Every category but a hidden one: the list is the shown categories' runs
    // merged in name order (entry i is hidden when i % 10 is 4).
    tagManager().freeTags(kMainTagTable);
    addCategory(60, 3, ktest::q("Hidden"), true);
    SqlDatabase& db = program.storage().db();
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE notes.Notes SET Category = 60 WHERE NDate = 3 AND (SysID - %1) % 10 = 4").arg(ids[0])));
    query.categoryFilter = 0;
    query.hiddenCategories = {60};
    std::vector<int> shown;
    for (int i = 0; i < 250; ++i)
        if (i % 10 != 4)
            shown.push_back(i);
    for (int entry : {4, 5, 124, 125, 241})
        tagManager().setTag(kMainTagTable, ids[size_t(entry)]);
    check(shown, {{0, true, 4}, {4, true, 112}, {112, true, 217}, {217, true, -1},
                  {224, false, 217}, {217, false, 112}, {111, false, 4}, {4, false, -1}});
}

// The list's ids read a slice at a time, of any length, come in the list's
// own order, whatever categories it names: ties in the name (without regard to
// case) across categories go by id.
TEST_F(Tagging, TheListsIdsComeInItsOrderInSlicesOfAnyLength)
{
    addCategory(60, 3, q("Home"), true);
    addCategory(70, 3, q("Away"));
    for (int i = 0; i < 15; ++i)
        addEntry(3, i % 2 ? QStringLiteral("Same") : QStringLiteral("same"), i % 3 == 0 ? 60 : i % 3 == 1 ? 70 : 0);
    ListQuery oneCategory = query, noCategory = query, hidden = query;
    oneCategory.categoryFilter = 70;
    noCategory.noCategory = true;
    hidden.hiddenCategories = {60};
    for (const ListQuery& list : {query, oneCategory, noCategory, hidden}) {
        EntryReader reader(program.storage());
        reader.setQuery(list);
        std::vector<int32_t> want;
        for (const NotesRecord& e : reader.page(0, reader.count()))
            want.push_back(e.sysId);
        ASSERT_FALSE(want.empty());
        for (const int slice : {1, 2, 7, 1000}) {
            SCOPED_TRACE(testing::Message() << "filter " << list.categoryFilter << ", none " << list.noCategory << ", hidden "
                                            << list.hiddenCategories.size() << ", slices of " << slice);
            EntryReader::IdWalk walk;
            std::vector<int32_t> got;
            for (;;) {
                const std::vector<int32_t> part = reader.nextIds(walk, slice);
                got.insert(got.end(), part.begin(), part.end());
                if (int(part.size()) < slice)
                    break;
            }
            EXPECT_EQ(got, want);
        }
    }
}

TEST_F(Tagging, TagAllTakesOnlyTheShownEntriesAndFlipAllTwiceRestores)
{
    query.categoryFilter = 50;
    EXPECT_EQ(tagListEntries(program.storage(), query, false), 125);
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), 125);
    EXPECT_TRUE(tagManager().isTagged(kMainTagTable, ids[1]));
    EXPECT_FALSE(tagManager().isTagged(kMainTagTable, ids[0]));

    query.categoryFilter = 0;
    const auto before = tagManager().ids(kMainTagTable);
    tagListEntries(program.storage(), query, true);
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), 125);
    EXPECT_TRUE(tagManager().isTagged(kMainTagTable, ids[0]));
    tagListEntries(program.storage(), query, true);
    EXPECT_EQ(tagManager().ids(kMainTagTable), before);
}

// Flag all over a list of one category, or of every category but a hidden
// one, reads the ids from the category key and not one entry's row, and so
// does Next flag when it reads the whole list: the pages read from the file
// stay a few, where the rows, with their notes, fill a page or more each.
TEST_F(Tagging, TaggingAListOfChosenCategoriesReadsNoEntrysRow)
{
    addCategory(60, 3, q("Home"), true);
    SqlDatabase& db = program.storage().db();
    ASSERT_TRUE(db.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < 1999) "
                                       "INSERT INTO notes.Notes(NDate, Category, NName, NNote) "
                                       "SELECT 3, CASE WHEN i%3=0 THEN 60 ELSE 50 END, printf('N%05d', (i*7919)%2000), zeroblob(4000) FROM c")));
    ListQuery oneCategory = query, hidden = query;
    oneCategory.categoryFilter = 50;
    hidden.hiddenCategories = {60};
    // Of the 2,000 new entries, every third is in the hidden category.
    const struct { ListQuery list; int entries; } cases[] = {{oneCategory, 125 + 1333}, {hidden, 250 + 1333}};
    for (const auto& [list, entries] : cases) {
        SCOPED_TRACE(list.categoryFilter ? "one category" : "a hidden category");
        tagManager().freeTags(kMainTagTable);
        // Nothing read before stays in the connection's cache.
        sqlite3_db_release_memory(db.handle());
        int misses = 0, highest = 0;
        sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);
        EXPECT_EQ(tagListEntries(program.storage(), list, false), entries);
        sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        EXPECT_LT(misses, 100) << "pages read by Flag all";
        // More tags than are looked up one by one: Next flag from the last
        // row reads the list's ids to its end.
        for (int32_t i = 1; i <= TaggedWalk::kSeekTags; ++i)
            tagManager().setTag(kMainTagTable, 1000000 + i);
        sqlite3_db_release_memory(db.handle());
        sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);
        EXPECT_EQ(findTaggedRow(program.storage(), list, entries - 1, true), -1);
        sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        EXPECT_LT(misses, 100) << "pages read by Next flag";
    }
}

// A run in slices of any length tags each entry of the list once, in the name
// order (ties in the name, a name stored in an older file's single bytes),
// with the list's categories named (one category, none, every category but
// hidden ones, read a category at a time) and in the date order of the
// appointments drawer (ties in date, time and name).
TEST_F(Tagging, ARunInSlicesOfAnyLengthTagsEveryEntryOfTheListOnce)
{
    SqlDatabase& db = program.storage().db();
    addCategory(60, 3, q("Home"), true);
    addCategory(70, 3, q("Away"));
    addCategory(80, 2, q("Clients"));
    for (int i = 0; i < 12; ++i) {
        addEntry(3, i % 3 == 0 ? QStringLiteral("Same") : QStringLiteral("same"), i % 4 == 0 ? 60 : i % 4 == 1 ? 70 : 0);
        addEntry(8, QStringLiteral("Tie"));
        addEntry(2, QStringLiteral("Same"), i % 2 ? 80 : 0);   // another drawer of the same categories' key
    }
    // An entry of a category no longer in the categories file shows unless it is hidden.
    addEntry(3, QStringLiteral("Gone"), 99);
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE notes.Notes SET NName = CAST(X'C96C616E' AS TEXT) WHERE SysID = %1").arg(ids[7])));
    // The appointments: three days, two times a day.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE notes.Notes SET NDate = 80000 + SysID % 3, TIME = (SysID % 2) * 180000 WHERE NDate = 8")));
    const auto listIds = [&db](const QString& where) {
        std::vector<int32_t> out;
        SqlStatement* st = db.prepare(QStringLiteral("SELECT SysID FROM notes.Notes WHERE Pending = 0 AND ") + where + QStringLiteral(" ORDER BY SysID"));
        while (st->step() == 1)
            out.push_back(int32_t(st->columnInt(0)));
        st->reset();
        return out;
    };
    ListQuery dates;
    dates.drawer = 8;
    dates.firstDate = 80000;
    dates.endDate = 80001;
    struct Case {
        const char* what;
        ListQuery query;
        std::vector<int32_t> want;
    };
    ListQuery oneCategory = query, noCategory = query, hidden = query, twoHidden = query;
    oneCategory.categoryFilter = 70;
    noCategory.noCategory = true;
    hidden.hiddenCategories = {60};
    twoHidden.hiddenCategories = {60, 70, 99};
    const Case cases[] = {{"name order", query, listIds(QStringLiteral("NDate = 3"))},
                          {"name order, one category", oneCategory, listIds(QStringLiteral("NDate = 3 AND Category = 70"))},
                          {"name order, no category", noCategory, listIds(QStringLiteral("NDate = 3 AND Category = 0"))},
                          {"name order, a hidden category", hidden, listIds(QStringLiteral("NDate = 3 AND Category <> 60"))},
                          {"name order, every category hidden", twoHidden, listIds(QStringLiteral("NDate = 3 AND Category IN (0, 50)"))},
                          {"date order, two of the three days", dates, listIds(QStringLiteral("NDate BETWEEN 80000 AND 80001"))}};
    for (const Case& c : cases) {
        for (const int slice : {1, 2, 5, 7, 1000}) {
            SCOPED_TRACE(testing::Message() << c.what << ", slices of " << slice);
            tagManager().freeTags(kMainTagTable);
            ListTagRun run(program.storage(), c.query, false);
            while (run.step(slice)) {
            }
            EXPECT_EQ(run.entries(), int(c.want.size())) << "each entry once";
            EXPECT_EQ(tagManager().ids(kMainTagTable), c.want);
        }
    }
}

} // namespace
