// The appointments list without its window: the range and its corrections,
// undated drawers left out, base entries alone, pages and orders, colours.
#include "appointmentsfixture.h"

#include "dates/appointments/appointmentslist.h"

namespace ktest {
namespace {

// Checks the rules that fix a date range and the rows a query then reads for it. Today is handed
// in as an argument, so the expected years do not depend on the clock. The list tests store
// entries through the fixture, build an AppointmentsQuery from a range and an order, and compare
// the pages it returns. What a query returns thus rests on its range, its base-only flag and its
// order, with no window involved.
TEST(AppointmentsRangeTest, CurrentYearAndCorrections)
{
    const AppointmentsRange y = currentYearRange(DrawerFixture::day(2024, 3, 13));
    EXPECT_EQ(y.begin, DrawerFixture::day(2024, 1, 1));
    EXPECT_EQ(y.end, DrawerFixture::day(2024, 12, 31));
    EXPECT_FALSE(y.baseOnly);

    struct Case {
        int begin, end;
        bool beginEdited;
        int wantBegin, wantEnd;
    } cases[] = {
        {100, 200, true, 100, 200},   // in order: nothing moves
        {300, 200, true, 300, 300},   // begin past the end pulls the end
        {100, 50, false, 50, 50},     // end before the begin pulls the begin
        {100, 100, false, 100, 100},
    };
    for (const Case& c : cases) {
        AppointmentsRange r{c.begin, c.end, false};
        // The date just edited stands and the other one gives way: 300..200 with the begin edited
        // becomes 300..300, while 100..50 with the end edited becomes 50..50.
        c.beginEdited ? beginDateChanged(r) : endDateChanged(r);
        EXPECT_EQ(r.begin, c.wantBegin) << c.begin << ".." << c.end;
        EXPECT_EQ(r.end, c.wantEnd) << c.begin << ".." << c.end;
    }
}

class AppointmentsListTest : public AppointmentsFixture {
protected:
    // The default page of 1000 is larger than anything stored here, so a call without offset and
    // size gives the whole result in query order.
    std::vector<QString> names(AppointmentsQuery& q, int offset = 0, int n = 1000)
    {
        std::vector<QString> out;
        for (const AppointmentRow& r : q.page(offset, n))
            out.push_back(r.nName);
        return out;
    }
};

TEST_F(AppointmentsListTest, RangeLeavesOutUndatedDrawersAndNextYear)
{
    // An undated entry carries its drawer number, 1 to 9, in the date field, which is why a range
    // from day 1 could catch it.
    for (int drawer = 1; drawer <= 9; ++drawer)
        addEntry(drawer, QStringLiteral("Note"));
    addEntry(dn({2023, 12, 31}), QStringLiteral("Old year"));
    addEntry(dn({2024, 12, 31}), QStringLiteral("New Year's Eve"));
    addEntry(dn({2025, 1, 1}), QStringLiteral("Next year"));
    // Same day, with the times running against the names: the default order puts "A first" (900)
    // ahead of "b first" (500), so the name decides within a day.
    addEntry(dn({2024, 1, 1}), QStringLiteral("b first"), 0, 500);
    addEntry(dn({2024, 1, 1}), QStringLiteral("A first"), 0, 900);
    AppointmentsQuery q(*ctx, currentYearRange(dn({2024, 3, 13})));
    EXPECT_EQ(names(q), (std::vector<QString>{QStringLiteral("A first"), QStringLiteral("b first"), QStringLiteral("New Year's Eve")}));
    EXPECT_EQ(q.count(), 3);
    // A range reaching back to day 1 still shows no undated entry.
    AppointmentsQuery wide(*ctx, {1, dn({2023, 12, 31}), false});
    EXPECT_EQ(names(wide), (std::vector<QString>{QStringLiteral("Old year")}));

    AppointmentsQuery byTime(*ctx, currentYearRange(dn({2024, 3, 13})), AppointmentsOrder::Time);
    EXPECT_EQ(names(byTime).front(), QStringLiteral("New Year's Eve"));   // no time first
    // By time, 500 comes before 900, the reverse of the default order above.
    EXPECT_EQ(names(byTime)[1], QStringLiteral("b first"));
}

TEST_F(AppointmentsListTest, BaseEntriesAloneAndPages)
{
    // The Mondays are 4, 11, 18 and 25 March: four rows, and the plain entry makes the count of 5.
    const int32_t series = addSeries(rule({2024, 3, 4}, {2024, 3, 25}, RepeatEveryDay, "1", 2 /* Monday */));
    addEntry(dn({2024, 3, 5}), QStringLiteral("Plain"));
    const AppointmentsRange year = currentYearRange(dn({2024, 3, 13}));
    AppointmentsQuery q(*ctx, year);
    EXPECT_EQ(q.count(), 5);
    // Pages join up without gaps or repeats.
    std::vector<QString> paged = names(q, 0, 2);
    for (const QString& n : names(q, 2, 2))
        paged.push_back(n);
    // The third page starts at 4 of 5 rows, so it comes back short with a single name.
    for (const QString& n : names(q, 4, 2))
        paged.push_back(n);
    EXPECT_EQ(paged, names(q));

    // Base-only drops the three generated Mondays and also the plain entry, which belongs to no
    // series.
    AppointmentsQuery bases(*ctx, {year.begin, year.end, true});
    const std::vector<AppointmentRow> rows = bases.page(0, 100);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sysId, series);
    EXPECT_TRUE(rows[0].isBase());
    EXPECT_EQ(rows[0].weekday, QStringLiteral("Mo"));
}

TEST_F(AppointmentsListTest, RowColoursAndCategoryOrder)
{
    addCategory(801, 8, QStringLiteral("Zoo"), false, 0x0000FF, 0xFFFFFF);
    // A category whose two colours are equal gives none to its rows; they take the drawer's
    // colours for uncategorised entries, set below.
    addCategory(802, 8, QStringLiteral("Alpha"), false, 0x123456, 0x123456);   // equal colours
    addEntry(dn({2024, 2, 1}), QStringLiteral("in zoo"), 801);
    addEntry(dn({2024, 2, 2}), QStringLiteral("in alpha"), 802);
    addEntry(dn({2024, 2, 3}), QStringLiteral("none"), 0);
    ctx->settings.drawers[7].browseUncatF = 0x111111;
    ctx->settings.drawers[7].browseUncat = 0x222222;
    AppointmentsQuery q(*ctx, currentYearRange(dn({2024, 3, 13})), AppointmentsOrder::Category);
    const std::vector<AppointmentRow> rows = q.page(0, 10);
    ASSERT_EQ(rows.size(), 3u);
    // Ids (801 is Zoo) and dates (Zoo's is the earliest) both run against the expected order, so
    // it can come from the category's name alone, with no category first.
    EXPECT_EQ(rows[0].nName, QStringLiteral("none"));
    EXPECT_EQ(rows[1].nName, QStringLiteral("in alpha"));
    EXPECT_EQ(rows[2].nName, QStringLiteral("in zoo"));
    EXPECT_EQ(rows[2].categoryText, QStringLiteral("Zoo"));
    EXPECT_EQ(std::pair(rows[2].fore, rows[2].back), std::pair(0x0000FF, 0xFFFFFF));
    EXPECT_EQ(std::pair(rows[1].fore, rows[1].back), std::pair(0x111111, 0x222222));
    EXPECT_EQ(std::pair(rows[0].fore, rows[0].back), std::pair(0x111111, 0x222222));
}

} // namespace
} // namespace ktest
