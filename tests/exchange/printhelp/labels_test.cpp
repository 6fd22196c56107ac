// Label lines, the sheet's geometry, the return-label count and the labels a
// run collects from real tables.
#include "drawers/drawerfixture.h"
#include "exchange/printhelp/labels.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

namespace {

kn::NotesRecord contact(const char* first, const char* last, const char* a1, const char* a2, const char* city,
                        const char* st, const char* zip, const char* entryName = "Entry")
{
    kn::NotesRecord r;
    r.nDate = 1;
    r.firstName = QString::fromUtf8(first);
    r.lastName = QString::fromUtf8(last);
    r.nName = QString::fromUtf8(entryName);
    r.address1 = QString::fromUtf8(a1);
    r.address2 = QString::fromUtf8(a2);
    r.city = QString::fromUtf8(city);
    r.state = QString::fromUtf8(st);
    r.zip = QString::fromUtf8(zip);
    return r;
}

kn::LabelLines L(const char* a, const char* b, const char* c, const char* d)
{
    return {QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c), QString::fromUtf8(d)};
}

TEST(LabelLines, ClosesGapsAndKeepsTheZip)
{
    const struct {
        kn::NotesRecord in;
        kn::LabelLines out;
    } cases[] = {
        {contact("Ann", "Lee", "1 Elm St", "Apt 2", "Salem", "OR", "97301"),
         L("Ann Lee", "1 Elm St", "Apt 2", "Salem, OR  97301")},
        // no second line: the city line moves up
        {contact("Ann", "Lee", "1 Elm St", "", "Salem", "OR", "97301"), L("Ann Lee", "1 Elm St", "Salem, OR  97301", "")},
        // no names: the entry's name
        {contact("", "", "1 Elm St", "", "Salem", "OR", "97301", "Acme Corp"),
         L("Acme Corp", "1 Elm St", "Salem, OR  97301", "")},
        // city, state and ZIP all empty: no lone comma
        {contact("Ann", "", "1 Elm St", "Apt 2", "", "", ""), L("Ann", "1 Elm St", "Apt 2", "")},
        // a long city gives way to the ZIP
        {contact("Bo", "Ek", "9 Oak Rd", "", "Llanfairpwllgwyngyllgogerychwyrn", "WA", "98052-1234"),
         L("Bo Ek", "9 Oak Rd", "Llanfairpwllgwyngyl, WA  98052-1234", "")},
    };
    for (const auto& c : cases) {
        const kn::LabelLines got = kn::addressLabelLines(c.in);
        EXPECT_EQ(got, c.out) << got[0].toStdString() << " | " << got[3].toStdString() << " | " << got[2].toStdString();
        for (const QString& l : got)
            EXPECT_LE(l.size(), kn::kLabelLineChars);
    }
}

TEST(LabelSheet, OriginKeepsTheSheetOnThePaper)
{
    const QSize letter(8500, 11000), wide(11000, 17000);
    // On paper wide enough the Part's place and the offsets hold exactly.
    EXPECT_EQ(kn::labelSheetOrigin(wide, -50, 30), QPoint(530, 117));
    // On Letter the third column would leave the paper at 500: moved in.
    EXPECT_EQ(kn::labelSheetOrigin(letter, 0, 0), QPoint(250, 167));
    EXPECT_EQ(kn::labelSheetOrigin(letter, -50, -30), QPoint(220, 117));
    EXPECT_EQ(kn::labelSheetOrigin(letter, 5000, 5000), QPoint(250, 1000));
    EXPECT_EQ(kn::labelSheetOrigin(letter, -5000, -5000), QPoint(0, 0));
    for (const QPoint o : {kn::labelSheetOrigin(letter, 0, 0), kn::labelSheetOrigin(letter, 900, 900)}) {
        const kn::LabelPlace last = kn::labelPlace(o, 29);
        EXPECT_EQ(last.page, 0);
        EXPECT_LE(last.cell.right(), letter.width());
        EXPECT_LE(last.cell.bottom(), letter.height());
    }
    EXPECT_EQ(kn::labelPlace({0, 0}, 30).page, 1);
    EXPECT_EQ(kn::labelPlace({0, 0}, 4).cell, QRect(2750, 1000, 2750, 1000));
    EXPECT_EQ(kn::labelLineRect(QRect(0, 0, 2750, 1000), 3), QRect(146, 656, 2490, 198));
    EXPECT_EQ(kn::labelSheets(0), 0);
    EXPECT_EQ(kn::labelSheets(30), 1);
    EXPECT_EQ(kn::labelSheets(35), 2);
    EXPECT_EQ(kn::labelSheets(99999), 3334);
}

TEST(LabelSheet, ThePageHoldsTheWholeSheetOrTheLabelsThatFitWhole)
{
    struct Case {
        QSize page;
        int across, down;
    } cases[] = {
        {{8500, 11000}, 3, 10},    // Letter
        {{8267, 11693}, 3, 10},    // A4
        {{11000, 8500}, 3, 8},     // Letter across: the lower two rows would run off
        {{5826, 8267}, 2, 8},      // A5
        {{2000, 900}, 1, 1},       // smaller than a label: one a page
    };
    for (const Case& c : cases) {
        const QPoint origin = kn::labelSheetOrigin(c.page, 0, 0);
        const kn::LabelGrid grid = kn::labelGrid(c.page, origin);
        EXPECT_EQ(grid.across, c.across) << c.page.width();
        EXPECT_EQ(grid.down, c.down) << c.page.width();
        const int perPage = grid.across * grid.down;
        EXPECT_EQ(kn::labelPlace(origin, perPage, grid).page, 1);
        if (c.across * kn::kLabelWidth <= c.page.width() && c.down * kn::kLabelHeight <= c.page.height()) {
            const kn::LabelPlace last = kn::labelPlace(origin, perPage - 1, grid);
            EXPECT_EQ(last.page, 0);
            EXPECT_LE(last.cell.right(), c.page.width());
            EXPECT_LE(last.cell.bottom(), c.page.height());
        }
    }
}

TEST(LabelCount, WholeNumbersUpToFiveDigits)
{
    EXPECT_EQ(kn::returnLabelCount(QStringLiteral("35")), 35);
    EXPECT_EQ(kn::returnLabelCount(QStringLiteral("99999")), 99999);
    EXPECT_EQ(kn::returnLabelCount(QStringLiteral("40000")), 40000);   // no 16-bit wrap
    for (const char* bad : {"", "0", "-3", "100000", "3.5", "1e3", "abc"})
        EXPECT_FALSE(kn::returnLabelCount(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(kn::labelsContactsText(7), QStringLiteral("Tagged list of 7 Contacts"));
    EXPECT_EQ(kn::labelsContactsText(0), QStringLiteral("Please tag a set of contacts first"));
}

class LabelRun : public ktest::DrawerFixture {};

TEST_F(LabelRun, TaggedContactsWithCityAndAddressInNameOrder)
{
    std::set<int32_t> tagged;
    tagged.insert(addEntry(contact("Zoe", "Zed", "1 A St", "", "Salem", "OR", "1", "Zed")));
    tagged.insert(addEntry(contact("Al", "Ant", "2 B St", "", "Eugene", "OR", "2", "Ant")));
    tagged.insert(addEntry(contact("Only", "City", "", "", "Bend", "OR", "3", "City")));   // no first address line
    addEntry(contact("Not", "Tagged", "3 C St", "", "Bend", "OR", "4", "Not"));
    const auto isTagged = [&](int32_t id) { return tagged.count(id) > 0; };
    const auto labels = kn::collectAddressLabels(program.storage(), isTagged, 0, 0);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0][0], QStringLiteral("Al Ant"));
    EXPECT_EQ(labels[1][0], QStringLiteral("Zoe Zed"));
    const auto ret = kn::collectAddressLabels(program.storage(), isTagged, 1, 40000);
    ASSERT_EQ(ret.size(), 40000u);
    EXPECT_EQ(ret.back()[0], QStringLiteral("Al Ant"));
}

TEST_F(LabelRun, ReadInSlicesWithItsShareOfTheTable)
{
    std::set<int32_t> tagged;
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = "Name" + QByteArray::number(i);
        const int32_t id = addEntry(contact("", "", "1 A St", "", "Salem", "OR", "1", name.constData()));
        if (i % 2 == 0)
            tagged.insert(id);
    }
    const auto isTagged = [&](int32_t id) { return tagged.count(id) > 0; };
    kn::AddressLabelRun run(program.storage(), isTagged, 0, 0);
    EXPECT_EQ(run.percent(), 0);
    std::vector<int> shares;
    while (run.step(3))
        shares.push_back(run.percent());
    EXPECT_EQ(shares, (std::vector<int>{30, 60, 90})) << "a slice of 3 of 10 entries";
    EXPECT_EQ(run.percent(), 100);
    EXPECT_FALSE(run.step(3)) << "a finished run reads nothing more";
    const auto labels = run.takeLabels();
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[4][0], QStringLiteral("Name8"));

    // Return labels stop at the first tagged contact; without tags nothing is read.
    kn::AddressLabelRun ret(program.storage(), isTagged, 1, 3);
    EXPECT_FALSE(ret.step(100));
    EXPECT_EQ(ret.takeLabels(), std::vector<kn::LabelLines>(3, labels[0]));
    kn::AddressLabelRun none(program.storage(), {}, 0, 0);
    EXPECT_TRUE(none.finished());
    EXPECT_TRUE(none.takeLabels().empty());
}

// Every VM step the connection's statements took since the last call.
int64_t stepsTaken(kn::Storage& storage)
{
    int64_t steps = 0;
    for (sqlite3_stmt* st = sqlite3_next_stmt(storage.db().handle(), nullptr); st; st = sqlite3_next_stmt(storage.db().handle(), st))
        steps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    return steps;
}

// A slice goes on from where the last one stopped through the name key: one
// late in a large drawer reads no more than one at its start, so that the
// whole run grows with the entries, not with their square.
TEST_F(LabelRun, ASliceLateInTheDrawerCostsNoMoreThanTheFirst)
{
    // 4,000 contacts, a few names shared, and a later drawer.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
        "INSERT INTO notes.Notes(NDate, NName, Address1, City) "
        "SELECT 1, 'Contact ' || (i % 3700), i || ' A St', 'Salem' FROM n")));
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO notes.Notes(NDate, NName, Address1, City) SELECT 5, 'Later ' || i, 'x', 'y' FROM n")));
    const auto everyOne = [](int32_t) { return true; };
    const std::vector<kn::LabelLines> all = kn::collectAddressLabels(program.storage(), everyOne, 0, 0);
    ASSERT_EQ(all.size(), 4300u);

    kn::AddressLabelRun run(program.storage(), everyOne, 0, 0);
    stepsTaken(program.storage());
    std::vector<int64_t> slices;
    while (run.step(100))
        slices.push_back(stepsTaken(program.storage()));
    ASSERT_GE(slices.size(), 40u);
    const int64_t most = *std::max_element(slices.begin(), slices.end());
    EXPECT_LE(most, 2 * slices.front()) << "the first slice took " << slices.front() << " steps, the costliest " << most;
    EXPECT_EQ(run.takeLabels(), all);
}

// A slice ends anywhere in the name order, between entries of one name too,
// and the next one goes on from there: slices of every length give the same
// labels, each once, and a sheet's labels read on their own are those labels.
TEST_F(LabelRun, SlicesOfEveryLengthGiveTheSameLabelsEachOnce)
{
    std::set<int32_t> tagged;
    for (int i = 0; i < 23; ++i) {
        const QByteArray name = i % 3 == 0 ? QByteArray("Same") : i % 3 == 1 ? QByteArray("same") : "N" + QByteArray::number(i % 5);
        const QByteArray street = QByteArray::number(i) + " A St";
        const int32_t id = addEntry(contact("", "", street.constData(), "", "Salem", "OR", "1", name.constData()));
        if (i % 4 != 1)
            tagged.insert(id);
    }
    // A name stored in an older file's single bytes, and a note drawer's entry.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral("UPDATE notes.Notes SET NName = CAST(X'C96C616E' AS TEXT) WHERE SysID = 5")));
    addEntry(contact("", "", "9 B St", "", "Bend", "OR", "2", "Note"));
    const auto isTagged = [&](int32_t id) { return tagged.count(id) > 0; };
    const std::vector<kn::LabelLines> all = kn::collectAddressLabels(program.storage(), isTagged, 0, 0);
    ASSERT_EQ(all.size(), tagged.size());
    std::set<QString> streets;
    for (const kn::LabelLines& l : all)
        streets.insert(l[1]);
    EXPECT_EQ(streets.size(), all.size()) << "each label once";
    for (const int slice : {1, 2, 3, 5, 8}) {
        SCOPED_TRACE(slice);
        kn::AddressLabelRun run(program.storage(), isTagged, 0, 0);
        int before = 0;
        while (run.step(slice)) {
            EXPECT_GE(run.count(), before);
            before = run.count();
        }
        EXPECT_EQ(run.takeLabels(), all);
        EXPECT_EQ(run.read(4, 3), std::vector<kn::LabelLines>(all.begin() + 4, all.begin() + 7));
        EXPECT_EQ(run.read(int(all.size()) - 2, 30).size(), 2u);
    }
    // Slices bounded by time as well (a millisecond: wherever they happen to
    // stop, the addresses left for the next one included) give them too.
    kn::AddressLabelRun timed(program.storage(), isTagged, 0, 0);
    while (timed.step(4, 1)) {
    }
    EXPECT_EQ(timed.takeLabels(), all);
}

} // namespace
