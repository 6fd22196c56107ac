/*
 * Checks the entry list model and the formatting of its rows against a storage that the fixture
 * supplies. The list tests add categories and entries first, then describe the wanted list in a
 * ListQuery, hand it to the model with setQuery and read rows back by index or look up a row by
 * name, date or id. The ListRowTest cases need no storage: they pass plain records and settings to
 * the formatting functions and compare the results.
 */
#include "drawers/entrylist.h"
#include "drawers/listformat.h"

#include "drawerfixture.h"
#include "platform/clockvalue.h"
#include "platform/sqlite.h"

using namespace kn;
using ktest::q;

namespace {

class EntryListTest : public ktest::DrawerFixture {
protected:
    // Reads through entryAt row by row, so the comparison covers the model's paging as well as its
    // order.
    QStringList names(EntryListModel& m)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.entryAt(r).nName;
        return out;
    }
    // Members are built after the base class and destroyed before it, so the fixture's program
    // outlives the model that uses it.
    EntryListModel model{program.storage(), program.tables()};
};

TEST_F(EntryListTest, NameOrderIgnoresCaseAndLeavesOutHiddenCategories)
{
    addCategory(50, 3, q("Secret"), /*hidden=*/true);
    addEntry(3, q("cherry"));
    addEntry(3, q("Banana"));
    addEntry(3, q("apple"));
    // This name would sort before "apple", so if the hidden category leaked in, every expected row
    // below would shift by one.
    addEntry(3, q("aardvark"), 50);
    addEntry(1, q("other drawer"));
    ListQuery query;
    query.drawer = 3;
    // The ids are collected here, so the hidden category must already have been added.
    query.hiddenCategories = hiddenCategoryIds(program.tables());
    model.setQuery(query);
    EXPECT_EQ(names(model), (QStringList{q("apple"), q("Banana"), q("cherry")}));
    EXPECT_EQ(model.rowOfName(q("C")), 2);
    EXPECT_EQ(model.rowOfName(q("b")), 1);
}

TEST_F(EntryListTest, CategoryFilterPrecedence)
{
    addCategory(50, 3, q("Secret"), true);
    addCategory(51, 3, q("Work"));
    addEntry(3, q("hidden one"), 50);
    addEntry(3, q("work one"), 51);
    addEntry(3, q("loose one"));
    const auto hidden = hiddenCategoryIds(program.tables());
    struct Case {
        int32_t filter;
        bool noCategory;
        QStringList expected;
        const char* text;
    } cases[] = {
        {0, false, {q("loose one"), q("work one")}, "CAT:Hidden = 0"},
        {51, false, {q("work one")}, "MYN:Category = 51"},
        // A filter on a hidden category shows its entries: the hidden rule applies only without a filter.
        {50, false, {q("hidden one")}, "MYN:Category = 50"},
        // The no-category flag wins over the category id.
        {51, true, {q("loose one")}, "MYN:Category = 0"},
    };
    // One model serves all cases, so each setQuery must fully replace the list of the case before
    // it.
    for (const Case& c : cases) {
        ListQuery query;
        query.drawer = 3;
        query.categoryFilter = c.filter;
        query.noCategory = c.noCategory;
        // The hidden ids are passed in every case, which shows that an explicit filter on 50
        // overrides them.
        query.hiddenCategories = hidden;
        model.setQuery(query);
        EXPECT_EQ(names(model), c.expected) << c.text;
        EXPECT_EQ(listFilterText(query), QString::fromLatin1(c.text));
    }
}

TEST_F(EntryListTest, DateOrderBetweenTheRangeLimits)
{
    const int d1 = day(2024, 3, 4), d2 = day(2024, 3, 20);
    // Entries go in out of order, so insertion order cannot pass for date and time order.
    addEntry(d2, q("late"), 0, clockFromParts(8, 0));
    addEntry(d1, q("afternoon"), 0, clockFromParts(15, 0));
    addEntry(d1, q("morning"), 0, clockFromParts(9, 0));
    // This entry and the next lie one day outside the range on either side; 2024 has a 29
    // February.
    addEntry(day(2024, 4, 1), q("next month"));
    addEntry(day(2024, 2, 29), q("last month"));
    ListQuery query;
    // In this drawer an entry's first value is a day, where the other list tests put the drawer
    // number.
    query.drawer = 8;
    query.firstDate = day(2024, 3, 1);
    query.endDate = day(2024, 3, 31);
    model.setQuery(query);
    EXPECT_EQ(names(model), (QStringList{q("morning"), q("afternoon"), q("late")}));
    // The two entries of 4 March fill rows 0 and 1.
    EXPECT_EQ(model.rowOfDate(d2), 2);
    EXPECT_EQ(model.rowOfName(q("Z")), 0);   // no letter locating in date order
}

TEST_F(EntryListTest, ReadsAPageAtATimeAndFindsRowsById)
{
    SqlTransaction t(program.storage().db());
    int32_t id500 = 0;
    for (int i = 0; i < 1000; ++i) {
        // Padding to four digits makes text order equal number order; unpadded, "n10" would sort
        // before "n2".
        const int32_t id = addEntry(4, QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')));
        if (i == 500)
            id500 = id;
    }
    // Without the commit the inserts would be rolled back when the transaction ends.
    t.commit();
    ListQuery query;
    query.drawer = 4;
    model.setQuery(query);
    EXPECT_EQ(model.rowCount(), 1000);
    // Counting the rows reads no page.
    EXPECT_EQ(model.pagesRead(), 0);
    EXPECT_EQ(model.entryAt(0).nName, q("n0000"));
    EXPECT_EQ(model.entryAt(EntryListModel::kPageSize - 1).nName, q("n0099"));
    EXPECT_EQ(model.pagesRead(), 1);
    // A page after a read one continues from its last row; a far page is read directly.
    EXPECT_EQ(model.entryAt(EntryListModel::kPageSize).nName, q("n0100"));
    EXPECT_EQ(model.entryAt(999).nName, q("n0999"));   // read from the end
    EXPECT_EQ(model.entryAt(650).nName, q("n0650"));
    EXPECT_EQ(model.entryAt(651).nName, q("n0651"));
    // With 100 rows a page, rows 0, 100, 999 and 650 each needed one page, and 651 shared the page
    // of 650.
    EXPECT_EQ(model.pagesRead(), 4);
    EXPECT_EQ(model.rowOfSysId(id500), 500);
    EXPECT_EQ(model.rowOfSysId(999999), -1);
}

TEST(ListRowTest, ColoursByCategoryWeekdayAndWorkingDate)
{
    RegistrySettings r;
    r.sunColor = 1, r.monColor = 2, r.tueColor = 3, r.wedColor = 4, r.thrColor = 5, r.friColor = 6, r.satColor = 7;
    r.currentDayColor = 99;
    DrawerSettings ns;
    ns.browseUncat = 0x101010;
    ns.browseUncatF = 0x202020;
    ns.selectText = 0x303030;
    ns.selectBack = 0x404040;
    NotesRecord e;
    e.nDate = ktest::DrawerFixture::day(2024, 3, 13);   // Wednesday
    e.reminder = 1;
    CategoryRecord cat{7, 8, q("Work"), 0x0000FF, 0x00FF00, 0};
    CategoryRecord equal{8, 8, q("Odd"), 0x111111, 0x111111, 0};

    ListRow row = formatListRow(e, &cat, false, 8, e.nDate, r, ns);
    EXPECT_EQ(row.nameColours, (CellColours{0x0000FF, 0x00FF00, 0x303030, 0x404040}));
    EXPECT_EQ(row.dateColours, (CellColours{4, 99, 0x303030, 0x404040}));   // the working date's back colour
    EXPECT_EQ(row.tagColours, (CellColours{-1, -1, 0x303030, 0x404040}));
    EXPECT_EQ(row.nameIcon, 1);
    EXPECT_EQ(row.tagIcon, 3);
    EXPECT_EQ(row.weekday, q("We"));

    // Another date, transparent list; a category with equal colours counts as uncategorised.
    ns.browseTransparent = 1;
    // The working date is now a day later than the entry, so 99 no longer applies, and the date
    // background becomes -1 while the name keeps its own.
    row = formatListRow(e, &equal, true, 8, e.nDate + 1, r, ns);
    EXPECT_EQ(row.dateColours.normalBg, -1);
    EXPECT_EQ(row.nameColours.normalFg, 0x202020);
    EXPECT_EQ(row.nameColours.normalBg, 0x101010);
    EXPECT_EQ(row.tagIcon, 11);   // drawer 8's flag

    // A contact: its address cells take the category colours; note drawers have no date colours.
    NotesRecord contact;
    contact.nDate = 2;
    // The entry's value equals the working date here too, yet the date colours stay at their
    // defaults; without a category the uncategorised colours are used.
    row = formatListRow(contact, nullptr, true, 2, 2, r, ns);
    EXPECT_EQ(row.addressColours, (CellColours{0x202020, 0x101010, 0x303030, 0x404040}));
    EXPECT_EQ(row.dateColours, CellColours{});
    EXPECT_EQ(row.tagIcon, 5);
}

TEST(ListRowTest, TagCountTextAndLetterTabs)
{
    EXPECT_EQ(tagCountText(0), QString());
    EXPECT_EQ(tagCountText(1), QString());
    EXPECT_EQ(tagCountText(2), q("2 tagged records"));
    EXPECT_EQ(tagCountText(12345), q("12,345 tagged records"));
    // Tabs run from 0 for A to 25 for Z; a name starting with a digit goes to the first tab, while
    // "~x" and an empty name have none.
    const std::pair<const char*, int> tabs[] = {{"apple", 0}, {"Cherry", 2}, {"zebra", 25}, {"1st", 0}, {"~x", -1}, {"", -1}};
    for (const auto& [name, tab] : tabs)
        EXPECT_EQ(letterTabOf(q(name)), tab) << name;
}

} // namespace
