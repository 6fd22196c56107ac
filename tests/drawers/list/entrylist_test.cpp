#include "drawers/list/entrylist.h"
#include "drawers/list/listformat.h"

#include "drawers/drawerfixture.h"
#include "platform/clockvalue.h"
#include "platform/sqlite.h"
#include "support/storecheck.h"

#include <map>
#include <random>
#include <set>
#include <sqlite3.h>

using namespace kn;
using ktest::q;

namespace {

class EntryListTest : public ktest::DrawerFixture {
protected:
    QStringList names(EntryListModel& m)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.entryAt(r).nName;
        return out;
    }
    // Entries "n0000" to "n0999" in drawer 4, in one transaction; the id of "n0500".
    int32_t addThousandNumbered()
    {
        SqlTransaction t(program.storage().db());
        int32_t id500 = 0;
        for (int i = 0; i < 1000; ++i) {
            const int32_t id = addEntry(4, QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')));
            if (i == 500)
                id500 = id;
        }
        t.commit();
        return id500;
    }
    EntryListModel model{program.storage(), program.tables()};
};

TEST_F(EntryListTest, NameOrderIgnoresCaseAndLeavesOutHiddenCategories)
{
    addCategory(50, 3, q("Secret"), /*hidden=*/true);
    addEntry(3, q("cherry"));
    addEntry(3, q("Banana"));
    addEntry(3, q("apple"));
    addEntry(3, q("aardvark"), 50);
    addEntry(1, q("other drawer"));
    ListQuery query;
    query.drawer = 3;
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
    for (const Case& c : cases) {
        ListQuery query;
        query.drawer = 3;
        query.categoryFilter = c.filter;
        query.noCategory = c.noCategory;
        query.hiddenCategories = hidden;
        model.setQuery(query);
        EXPECT_EQ(names(model), c.expected) << c.text;
        EXPECT_EQ(listFilterText(query), QString::fromLatin1(c.text));
    }
}

TEST_F(EntryListTest, DateOrderBetweenTheRangeLimits)
{
    const int d1 = day(2024, 3, 4), d2 = day(2024, 3, 20);
    addEntry(d2, q("late"), 0, clockFromParts(8, 0));
    addEntry(d1, q("afternoon"), 0, clockFromParts(15, 0));
    addEntry(d1, q("morning"), 0, clockFromParts(9, 0));
    addEntry(day(2024, 4, 1), q("next month"));
    addEntry(day(2024, 2, 29), q("last month"));
    ListQuery query;
    query.drawer = 8;
    query.firstDate = day(2024, 3, 1);
    query.endDate = day(2024, 3, 31);
    model.setQuery(query);
    EXPECT_EQ(names(model), (QStringList{q("morning"), q("afternoon"), q("late")}));
    EXPECT_EQ(model.rowOfDate(d2), 2);
    EXPECT_EQ(model.rowOfName(q("Z")), 0);   // no letter locating in date order
}

TEST_F(EntryListTest, ReadsAPageAtATimeAndFindsRowsById)
{
    const int32_t id500 = addThousandNumbered();
    ListQuery query;
    query.drawer = 4;
    model.setQuery(query);
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.pagesRead(), 0);
    EXPECT_EQ(model.entryAt(0).nName, q("n0000"));
    const auto name = [](int i) { return QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')); };
    EXPECT_EQ(model.entryAt(EntryListModel::kPageSize - 1).nName, name(EntryListModel::kPageSize - 1));
    EXPECT_EQ(model.pagesRead(), 1);
    // A page after a read one continues from its last row; a far page is read directly.
    EXPECT_EQ(model.entryAt(EntryListModel::kPageSize).nName, name(EntryListModel::kPageSize));
    EXPECT_EQ(model.entryAt(999).nName, q("n0999"));   // read from the end
    EXPECT_EQ(model.entryAt(650).nName, q("n0650"));
    EXPECT_EQ(model.entryAt(651).nName, q("n0651"));
    EXPECT_EQ(model.pagesRead(), 4);
    EXPECT_EQ(model.rowOfSysId(id500), 500);
    EXPECT_EQ(model.rowOfSysId(999999), -1);
}

// The list's condition written out plainly, as a check on the reader's.
std::pair<QString, std::vector<SqlValue>> plainWhere(const ListQuery& query)
{
    QString sql = QStringLiteral(" FROM notes.Notes WHERE Pending=0");
    std::vector<SqlValue> args;
    if (query.sortOrder() == 1) {
        sql += QStringLiteral(" AND NDate=?");
        args.push_back(int64_t(query.drawer));
    } else {
        sql += QStringLiteral(" AND NDate BETWEEN ? AND ?");
        args.push_back(int64_t(query.firstDate));
        args.push_back(int64_t(query.endDate));
    }
    if (query.categoryFilter) {
        sql += QStringLiteral(" AND Category=?");
        args.push_back(int64_t(query.categoryFilter));
    }
    for (int32_t hidden : query.hiddenCategories) {
        sql += QStringLiteral(" AND Category<>?");
        args.push_back(int64_t(hidden));
    }
    return {sql, args};
}

// The list read one simple way, the order every read of the model must give.
std::vector<int32_t> idsInOrder(kn::Storage& storage, const ListQuery& query)
{
    auto [where, args] = plainWhere(query);
    const QString order = query.sortOrder() == 1 ? QStringLiteral(" ORDER BY NName COLLATE NOCASE, SysID")
                                                 : QStringLiteral(" ORDER BY NDate, TIME, NName COLLATE NOCASE, SysID");
    SqlStatement* st = storage.db().prepare(QStringLiteral("SELECT SysID") + where + order);
    EXPECT_NE(st, nullptr);
    std::vector<int32_t> out;
    if (!st)
        return out;
    st->bind(args);
    while (st->step() == 1)
        out.push_back(int32_t(st->columnInt(0)));
    st->reset();
    return out;
}

// How many entries of the list have a name below the text.
int namesBelow(kn::Storage& storage, const ListQuery& query, const QString& text)
{
    auto [where, args] = plainWhere(query);
    args.push_back(text);
    SqlStatement* st = storage.db().prepare(QStringLiteral("SELECT count(*)") + where + QStringLiteral(" AND NName<?"));
    EXPECT_NE(st, nullptr);
    if (!st)
        return -1;
    st->bind(args);
    const int n = st->step() == 1 ? int(st->columnInt(0)) : -1;
    st->reset();
    return n;
}

// Names that sort together without regard to case, groups before "A" and
// after "Z", and runs of equal names longer than a page.
QString awkwardName(int i)
{
    static const char* names[] = {"same", "Same", "SAME", "apple", "Apple", "", "1st", "[bracket", "~tilde",
                                  "\xC3\xA9t\xC3\xA9", "zebra", "Zulu", "m", "M", "mango", "Nut", "b", "Bz"};
    if (i % 3 == 0)
        return QString::fromUtf8(names[(i / 3) % 3]);   // "same" in three cases: ties across pages
    return QString::fromUtf8(names[size_t(i) % std::size(names)]) + (i % 5 == 0 ? QString() : QString::number(i % 7));
}

class EntryListOrderTest : public EntryListTest {
protected:
    // The ids of every row, reading the pages in the given order of rows.
    std::vector<int32_t> readInOrder(EntryListModel& m, const std::vector<int>& firstRows)
    {
        std::vector<int32_t> ids(size_t(m.rowCount()), 0);
        for (int r : firstRows)
            for (int i = r; i < std::min(m.rowCount(), r + 7); ++i)
                ids[size_t(i)] = m.entryAt(i).sysId;
        for (int r = 0; r < m.rowCount(); ++r)
            if (!ids[size_t(r)])
                ids[size_t(r)] = m.entryAt(r).sysId;
        return ids;
    }
    // Every way of reading the list gives the same rows as the plain order,
    // and the letters and entries are found where that order puts them.
    void expectSameListEveryWay(const ListQuery& query, const char* what)
    {
        SCOPED_TRACE(what);
        const std::vector<int32_t> expected = idsInOrder(program.storage(), query);
        EntryListModel fresh(program.storage(), program.tables());
        fresh.setQuery(query);
        ASSERT_EQ(fresh.rowCount(), int(expected.size()));
        const int n = fresh.rowCount();
        std::vector<int> forward, backward, jumps;
        for (int r = 0; r < n; r += 7)
            forward.push_back(r);
        backward.assign(forward.rbegin(), forward.rend());
        for (int i = 0; i < 40 && n > 0; ++i)
            jumps.push_back(int((i * 7919L) % n));
        for (const auto& order : {forward, backward, jumps}) {
            EntryListModel m(program.storage(), program.tables());
            m.setQuery(query);
            EXPECT_EQ(readInOrder(m, order), expected);
        }
        // Letters: the first row at or after the letter, or the last row
        // when none is; scrolling up and down from there reads the same rows.
        for (int tab = 0; tab < 26 && query.sortOrder() == 1; ++tab) {
            const QString letter(QChar(u'A' + tab));
            const int expectedRow = namesBelow(program.storage(), query, letter);
            EntryListModel located(program.storage(), program.tables());
            located.setQuery(query);
            const int row = located.rowOfName(letter);
            EXPECT_EQ(row, n == 0 ? -1 : std::min(expectedRow, n - 1)) << letter.toStdString();
            if (row < 0)
                continue;
            std::vector<int> around;
            for (int r = row; r < std::min(n, row + 300); r += 5)
                around.push_back(r);
            for (int r = row; r >= 0; r -= 5)
                around.push_back(r);
            EXPECT_EQ(readInOrder(located, around), expected) << letter.toStdString();
        }
        EntryListModel m(program.storage(), program.tables());
        m.setQuery(query);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(m.rowOfSysId(expected[i]), int(i));
        // Pages around an entry just located are read from its place.
        for (size_t i = 0; i < expected.size(); i += 97) {
            EntryListModel at(program.storage(), program.tables());
            at.setQuery(query);
            const int row = at.rowOfSysId(expected[i]);
            ASSERT_EQ(row, int(i));
            EXPECT_EQ(readInOrder(at, {row, std::max(0, row - 5), row + 11}), expected) << "entry at row " << row;
        }
    }
};

TEST_F(EntryListOrderTest, EveryReadKeepsTheOrderWithTiesCaseAndOddNames)
{
    addCategory(70, 4, q("Hidden"), /*hidden=*/true);
    addCategory(71, 4, q("Work"));
    SqlTransaction t(program.storage().db());
    for (int i = 0; i < 1100; ++i)
        addEntry(4, awkwardName(i), i % 11 == 0 ? 70 : i % 4 == 0 ? 71 : 0);
    t.commit();
    ListQuery query;
    query.drawer = 4;
    expectSameListEveryWay(query, "no filter");
    query.hiddenCategories = hiddenCategoryIds(program.tables(), 4);
    expectSameListEveryWay(query, "hidden category left out");
    query.categoryFilter = 71;
    expectSameListEveryWay(query, "category filter");
}

TEST_F(EntryListOrderTest, DateOrderReadsTheSameFromEveryPlace)
{
    addCategory(72, 8, q("Hidden"), /*hidden=*/true);
    SqlTransaction t(program.storage().db());
    for (int i = 0; i < 700; ++i)
        addEntry(day(2024, 3, 1) + i % 40, awkwardName(i), i % 9 == 0 ? 72 : 0, (i % 3) * 360000 + 1);
    t.commit();
    ListQuery query;
    query.drawer = 8;
    query.firstDate = day(2024, 3, 1);
    query.endDate = day(2024, 3, 31);
    expectSameListEveryWay(query, "a month");
    // Located dates are places pages are read from.
    EntryListModel m(program.storage(), program.tables());
    m.setQuery(query);
    const std::vector<int32_t> expected = idsInOrder(program.storage(), query);
    const int row = m.rowOfDate(day(2024, 3, 20));
    ASSERT_GT(row, 0);
    EXPECT_EQ(m.entryAt(row).nDate, day(2024, 3, 20));
    EXPECT_EQ(m.entryAt(row - 1).nDate, day(2024, 3, 19));
    EXPECT_EQ(readInOrder(m, {row, row - 1, row + 150}), expected);
    query.hiddenCategories = hiddenCategoryIds(program.tables(), 8);
    expectSameListEveryWay(query, "a month, hidden category left out");
}

TEST_F(EntryListOrderTest, EmptyListsAndLettersPastTheEnd)
{
    ListQuery query;
    query.drawer = 5;
    model.setQuery(query);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.rowOfName(q("M")), -1);
    EXPECT_EQ(model.entryAt(0).sysId, 0);
    EXPECT_EQ(model.rowOfSysId(12345), -1);

    addEntry(5, q("apple"));
    addEntry(5, q("Cherry"));
    addEntry(5, q("banana"));
    model.refill();   // the table changed: counted again
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowOfName(q("B")), 1);
    EXPECT_EQ(model.rowOfName(q("c")), 2);
    EXPECT_EQ(model.rowOfName(q("M")), 2);   // past the last entry: the last row
    EXPECT_EQ(model.rowOfName(q("Cherry")), 2);
    EXPECT_EQ(model.rowOfName(q("Cz")), 2);
    EXPECT_EQ(model.rowOfName(q("ba")), 1);
}

TEST_F(EntryListOrderTest, CountsKeptPerDrawerGoWhenTheTableChanges)
{
    addEntry(6, q("kiwi"));
    addEntry(1, q("one"));
    ListQuery six;
    six.drawer = 6;
    ListQuery one;
    one.drawer = 1;
    model.setQuery(six);
    model.setQuery(one);
    model.setQuery(six);   // kept from the first time
    EXPECT_EQ(model.rowCount(), 1);

    // A write on this connection, then a commit by another connection.
    addEntry(6, q("apple"));
    model.setQuery(one);
    model.setQuery(six);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowOfName(q("K")), 1);

    SqlDatabase other;
    ASSERT_TRUE(other.open(dir.file(QStringLiteral("MyNotes.nkf"))));
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO Notes(NDate,NName) VALUES(6,'banana')")));
    other.close();
    model.setQuery(one);
    model.setQuery(six);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowOfName(q("K")), 2);
    EXPECT_EQ(model.entryAt(1).nName, q("banana"));
}

TEST_F(EntryListOrderTest, PlacesLocatedBeforeAChangeAreNotReadFromAfterIt)
{
    const int32_t id500 = addThousandNumbered();
    ListQuery query;
    query.drawer = 4;
    model.setQuery(query);
    ASSERT_EQ(model.rowOfSysId(id500), 500);
    // Ten entries come before it: the list read again finds it ten rows on.
    {
        SqlTransaction more(program.storage().db());
        for (int i = 0; i < 10; ++i)
            addEntry(4, QStringLiteral("a%1").arg(i));
        more.commit();
    }
    model.refill();
    EXPECT_EQ(model.entryAt(500).nName, q("n0490"));
    EXPECT_EQ(model.entryAt(510).sysId, id500);
    EXPECT_EQ(model.rowOfSysId(id500), 510);
}

// Entries as another version or the sqlite3 shell may leave them, whose name
// is no UTF-8 or is stored as bytes, whose time is a text or whose date has a
// fraction: the id walks (flag all, the next flag) meet each entry once, in
// slices of any size.
TEST_F(EntryListTest, IdWalksPassEntriesWhoseKeyTheRecordCannotHold)
{
    const int d0 = day(2024, 3, 1);
    ASSERT_TRUE(program.storage().db().exec(
        QStringLiteral("INSERT INTO notes.Notes(NDate,TIME,NName,Category) VALUES(1,0,'a',0),(1,0,x'6d6e',0),"
                       "(1,0,CAST(x'6dff' AS TEXT),0),(1,0,'zz',0),(1,0,x'6d6e',5),(%1,0,'a',0),(%1,'noon','b',0),"
                       "(%1 + 0.5,0,'c',0),(%1,0,x'6d6e',0),(%1,5,'z',0)")
            .arg(d0)));
    for (const int drawer : {1, 8}) {
        for (const bool filtered : {false, true}) {
            ListQuery q;
            q.drawer = drawer;
            q.firstDate = d0;
            q.endDate = d0 + 10;
            q.hiddenCategories = filtered ? std::vector<int32_t>{7} : std::vector<int32_t>{};
            EntryReader r(program.storage());
            r.setQuery(q);
            for (const int n : {1, 2, 3}) {
                SCOPED_TRACE(testing::Message() << "drawer " << drawer << ", filtered " << filtered << ", slices of " << n);
                EntryReader::IdWalk walk;
                std::set<int32_t> inOrder;
                size_t read = 0;
                for (int slices = 0; slices < 20; ++slices) {
                    const std::vector<int32_t> ids = r.nextIds(walk, n);
                    read += ids.size();
                    inOrder.insert(ids.begin(), ids.end());
                    if (int(ids.size()) < n)
                        break;
                }
                EXPECT_EQ(read, 5u);
                EXPECT_EQ(inOrder.size(), 5u);
                EntryReader::IdSetWalk set;
                std::set<int32_t> once;
                read = 0;
                for (int slices = 0; slices < 20 && !set.done; ++slices) {
                    const std::vector<int32_t> ids = r.nextIdsOfSet(set, n);
                    read += ids.size();
                    once.insert(ids.begin(), ids.end());
                }
                EXPECT_EQ(read, 5u);
                EXPECT_EQ(once.size(), 5u);
            }
        }
    }
}

TEST(ListRowTest, NameGroupsFollowTheListOrder)
{
    const std::pair<const char*, int> groups[] = {{"", 0},      {"1st", 0},  {"[x", 0},  {"`x", 0},   {"apple", 1},
                                                  {"Apple", 1}, {"M", 13},   {"mango", 13}, {"zz", 26}, {"~", 26},
                                                  {"\xC3\xA9t\xC3\xA9", 26}, {"{", 26}};
    for (const auto& [name, group] : groups)
        EXPECT_EQ(nameGroupOf(QString::fromUtf8(name)), group) << name;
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
    row = formatListRow(e, &equal, true, 8, e.nDate + 1, r, ns);
    EXPECT_EQ(row.dateColours.normalBg, -1);
    EXPECT_EQ(row.nameColours.normalFg, 0x202020);
    EXPECT_EQ(row.nameColours.normalBg, 0x101010);
    EXPECT_EQ(row.tagIcon, 11);   // drawer 8's flag

    // A contact: its address cells take the category colours; note drawers have no date colours.
    NotesRecord contact;
    contact.nDate = 2;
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
    const std::pair<const char*, int> tabs[] = {{"apple", 0}, {"Cherry", 2}, {"zebra", 25}, {"1st", 0}, {"~x", -1}, {"", -1}};
    for (const auto& [name, tab] : tabs)
        EXPECT_EQ(letterTabOf(q(name)), tab) << name;
}

// The letter-group counts the entries' file keeps, and the same counted from
// the entries themselves by the list's own rule (nameGroupOf).
using GroupCounts = std::map<std::tuple<int, int, int>, int>;

GroupCounts keptGroups(Storage& s)
{
    GroupCounts out;
    SqlStatement* st = s.db().prepare(QStringLiteral("SELECT NDATE, CATEGORY, GRP, N FROM notes.NameGroups"));
    while (st && st->step() == 1)
        out[{int(st->columnInt(0)), int(st->columnInt(1)), int(st->columnInt(2))}] = int(st->columnInt(3));
    if (st)
        st->reset();
    return out;
}

GroupCounts recountedGroups(Storage& s)
{
    GroupCounts out;
    SqlStatement* st = s.db().prepare(QStringLiteral("SELECT NDate, Category, NName FROM notes.Notes WHERE Pending = 0 AND NDate < 8"));
    while (st && st->step() == 1)
        ++out[{int(st->columnInt(0)), int(st->columnInt(1)), nameGroupOf(st->columnText(2))}];
    if (st)
        st->reset();
    return out;
}

TEST_F(EntryListTest, KeptLetterGroupCountsEqualARecountAfterARandomRunOfWrites)
{
    Storage& s = program.storage();
    s.db().exec(QStringLiteral("PRAGMA notes.synchronous=OFF"));
    addCategory(50, 3, q("Secret"), true);
    addCategory(51, 3, q("Work"));
    std::mt19937 rng(23);
    // First characters on every side of the letters: the case of each,
    // signs between "Z" and "a", after "z", non-ASCII, an empty name.
    const char* starts[] = {"a", "A", "m", "M", "z", "Z", "0", " ", "[", "_", "`", "{", "~", "\xc3\x89", "\xc3\xa9", "\xe2\x82\xac", ""};
    const auto name = [&]() -> QString {
        return q(starts[rng() % std::size(starts)]) + QStringLiteral("name %1").arg(rng() % 1000);
    };
    const int drawers[] = {1, 2, 3, 3, 3, 8, 9, 45000};
    const int32_t categories[] = {0, 50, 51};
    Cursor<NotesRecord> c(s, NotesRecord::def(), QStringLiteral("run"));
    const auto pickEntry = [&]() -> bool {
        const int64_t n = ktest::scalar(s, QStringLiteral("SELECT count(*) FROM notes.Notes"));
        if (n == 0)
            return false;
        c.rec().sysId = int32_t(ktest::scalar(s, QStringLiteral("SELECT SysID FROM notes.Notes LIMIT 1 OFFSET %1").arg(rng() % n)));
        return c.fetch(SysIdKey) == DbOk;
    };
    for (int step = 0; step < 1200; ++step) {
        SCOPED_TRACE(step);
        const uint32_t what = rng() % 100;
        if (what < 40) {
            c.clear();
            c.rec().nDate = drawers[rng() % std::size(drawers)];
            c.rec().category = categories[rng() % std::size(categories)];
            c.rec().nName = name();
            ASSERT_EQ(c.add(), DbOk);
        } else if (what < 75) {
            if (!pickEntry())
                continue;
            switch (rng() % 5) {
            case 0: c.rec().nName = name(); break;
            case 1: c.rec().nDate = drawers[rng() % std::size(drawers)]; break;
            case 2: c.rec().category = categories[rng() % std::size(categories)]; break;
            case 3: c.rec().nName = c.rec().nName.toUpper(); break;   // the same group
            default: c.rec().phoneNumber = QStringLiteral("555"); break;   // no part of a count
            }
            ASSERT_EQ(c.put(), DbOk);
        } else if (what < 90) {
            if (pickEntry()) {
                ASSERT_EQ(c.remove(), DbOk);
            }
        } else if (what < 95) {   // left pending, as a crash leaves a new entry, and back
            if (pickEntry()) {
                ASSERT_TRUE(s.db().exec(QStringLiteral("UPDATE notes.Notes SET Pending = 1 - Pending WHERE SysID = %1").arg(c.rec().sysId)));
            }
        } else {   // several in one transaction that is rolled back
            SqlTransaction tx(s.db());
            ASSERT_TRUE(s.db().exec(QStringLiteral("UPDATE notes.Notes SET NName = 'Q' || NName WHERE NDate = 3")));
            ASSERT_TRUE(s.db().exec(QStringLiteral("DELETE FROM notes.Notes WHERE NDate = 1")));
        }
        if (step % 100 == 99) {
            ASSERT_EQ(keptGroups(s), recountedGroups(s));
        }
    }
    ASSERT_EQ(keptGroups(s), recountedGroups(s));
    ASSERT_GT(ktest::scalar(s, QStringLiteral("SELECT count(*) FROM notes.Notes WHERE NDate = 3 AND Pending = 0")), 20);

    // The list of each filter starts each letter where its names do.
    struct Filter {
        int32_t category;
        bool noCategory;
    };
    for (const Filter f : {Filter{0, false}, Filter{51, false}, Filter{50, false}, Filter{0, true}}) {
        SCOPED_TRACE(f.category);
        ListQuery query;
        query.drawer = 3;
        query.categoryFilter = f.category;
        query.noCategory = f.noCategory;
        query.hiddenCategories = hiddenCategoryIds(program.tables());
        EntryListModel m(s, program.tables());
        m.setQuery(query);
        const QStringList all = names(m);
        for (int tab = 0; tab < 26; ++tab) {
            const int before = int(std::count_if(all.begin(), all.end(), [tab](const QString& n) { return nameGroupOf(n) <= tab; }));
            EXPECT_EQ(m.rowOfName(QString(QChar(u'A' + tab))), std::min(before, int(all.size()) - 1)) << tab;
        }
    }
}

TEST_F(EntryListTest, AnEntriesFileOfTheVersionBeforeGainsTheKeptCountsWhenItOpens)
{
    addEntry(3, q("apple"));
    addEntry(3, q("Banana"));
    addEntry(3, q("berry"));
    Storage& s = program.storage();
    ASSERT_TRUE(s.db().exec(QStringLiteral("DROP TABLE notes.NameGroups")));
    for (const char* t : {"MYN_GroupsOnInsert", "MYN_GroupsOnDelete", "MYN_GroupsOnUpdate"})
        ASSERT_TRUE(s.db().exec(QStringLiteral("DROP TRIGGER notes.") + QLatin1String(t)));
    ASSERT_TRUE(s.db().exec(QStringLiteral("PRAGMA notes.user_version=6")));
    addEntry(3, q("cherry"));   // written by the version before
    s.close();
    ASSERT_TRUE(s.open(dir.path())) << s.errorText().toStdString();
    EXPECT_EQ(keptGroups(s), (GroupCounts{{{3, 0, 1}, 1}, {{3, 0, 2}, 2}, {{3, 0, 3}, 1}}));
    addEntry(3, q("date"));
    EXPECT_EQ(keptGroups(s), recountedGroups(s));
}

// A note drawer filtered to one category, and a letter in it, are read in
// the list's order from an index: no read of the list sorts the category's
// entries or walks the whole drawer. The plans are SQLite's own for the
// statements the list ran.
TEST_F(EntryListTest, AFilteredListAndItsLettersAreReadInOrderFromAnIndex)
{
    addCategory(51, 3, q("Work"));
    addCategory(52, 3, q("Home"));
    for (int i = 0; i < 300; ++i)
        addEntry(3, QStringLiteral("%1 entry %2").arg(QChar(u'A' + i % 26)).arg(i), 51 + i % 2);
    Storage& s = program.storage();
    std::set<std::string> ran;
    sqlite3_trace_v2(
        s.db().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* seen, void* stmt, void*) {
            if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)))
                static_cast<std::set<std::string>*>(seen)->insert(sql);
            return 0;
        },
        &ran);
    ListQuery query;
    query.drawer = 3;
    query.categoryFilter = 51;
    model.setQuery(query);
    ASSERT_EQ(model.rowCount(), 150);
    const int m = model.rowOfName(q("M"));
    EXPECT_TRUE(model.entryAt(m).nName.startsWith(u'M'));
    EXPECT_EQ(model.entryAt(m + 1).category, 51);
    EXPECT_TRUE(model.entryAt(model.rowOfName(q("M entry 1"))).nName.startsWith(q("M entry 1")));
    EXPECT_EQ(model.entryAt(120).category, 51);
    sqlite3_trace_v2(s.db().handle(), 0, nullptr, nullptr);
    int reads = 0;
    for (const std::string& sql : ran) {
        if (sql.find("notes.Notes") == std::string::npos || sql.rfind("SELECT", 0) != 0)
            continue;
        ++reads;
        SqlStatement* plan = s.db().prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromStdString(sql));
        ASSERT_NE(plan, nullptr) << sql;
        // The rows of a page are chosen in the subquery (the outer query puts
        // the few chosen back in order); a count has no subquery.
        QString steps, choosing;
        std::set<int64_t> chooser;
        while (plan->step() == 1) {
            const QString step = plan->columnText(3);
            steps += step + QLatin1Char('\n');
            if (step.startsWith(QLatin1String("LIST SUBQUERY")) || chooser.count(plan->columnInt(1)))
                chooser.insert(plan->columnInt(0));
            if (chooser.count(plan->columnInt(1)) || sql.find("IN (SELECT") == std::string::npos)
                choosing += step + QLatin1Char('\n');
        }
        plan->reset();
        EXPECT_FALSE(choosing.contains(QLatin1String("TEMP B-TREE"))) << sql << "\n" << steps.toStdString();
        EXPECT_FALSE(steps.contains(QLatin1String("SCAN Notes"))) << sql << "\n" << steps.toStdString();
        EXPECT_TRUE(steps.contains(QLatin1String("CategoryNameIndex")) || steps.contains(QLatin1String("PRIMARY KEY")))
            << sql << "\n" << steps.toStdString();
    }
    EXPECT_GT(reads, 1);
}

// An entries' file of the version before gains the index of the filtered list when it opens.
TEST_F(EntryListTest, AnEntriesFileOfTheVersionBeforeGainsTheFilteredListIndex)
{
    addEntry(3, q("apple"));
    Storage& s = program.storage();
    const auto indexes = [&s] {
        SqlStatement* st = s.db().prepare(QStringLiteral("SELECT count(*) FROM notes.sqlite_master WHERE name='MYN_CategoryNameIndex'"));
        const int64_t n = st && st->step() == 1 ? st->columnInt(0) : -1;
        if (st)
            st->reset();
        return n;
    };
    EXPECT_EQ(indexes(), 1);
    ASSERT_TRUE(s.db().exec(QStringLiteral("DROP INDEX notes.MYN_CategoryNameIndex")));
    ASSERT_TRUE(s.db().exec(QStringLiteral("PRAGMA notes.user_version=9")));
    s.close();
    ASSERT_TRUE(s.open(dir.path())) << s.errorText().toStdString();
    EXPECT_EQ(indexes(), 1);
}

} // namespace
