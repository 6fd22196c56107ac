/*
 * Checks the rules behind the main window without opening it: column layouts, the entry panel, the
 * month grid, date ranges, start data and the screen font. Many tests hand made-up records
 * straight to functions. Those on MainWindowLogic use a program on temporary files with its clock
 * set to 13 March 2024: init, then selectDrawer fills the list model, then newSelection reads the
 * chosen entry. One rule runs through several tests: nDate holds a drawer's number in the other
 * drawers and a day number for appointments, so dates must stay clear of the drawer numbers.
 */
#include "drawers/list/listformat.h"
#include "drawers/list/monthgrid.h"
#include "drawers/mainlogic.h"
#include "drawers/panel/entrypanel.h"
#include "drawers/startupdata.h"

#include "drawerfixture.h"
#include "platform/clockvalue.h"
#include "platform/picture.h"

#include <algorithm>

using namespace kn;
using ktest::q;

namespace {

// Lets the plain tests, which have no fixture, use the same day numbers as the others.
int day(int y, int m, int d) { return ktest::DrawerFixture::day(y, m, d); }

TEST(ListFormatTest, ColumnsAndTheirFields)
{
    const auto dates = parseListFormat(datesListFormat());
    ASSERT_EQ(dates.size(), 5);
    // A column's field number is not its position: the second column shows field 7, the third
    // field 12.
    const int fields[] = {1, 7, 12, 17, 22};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dates[i].field, fields[i]) << i;
    EXPECT_EQ(dates[0].heading, q("T"));
    EXPECT_TRUE(dates[0].icon);
    EXPECT_EQ(dates[3].picture, q("T7B"));
    EXPECT_EQ(dates[4].heading, q("Event"));
    EXPECT_EQ(dates[4].width, 500);
    const auto contacts = parseListFormat(defaultContactListFormat());
    ASSERT_EQ(contacts.size(), 5);
    EXPECT_EQ(contacts[2].field, 28);
    EXPECT_EQ(contacts[3].heading, q("ST"));
    EXPECT_TRUE(contacts[4].resizable);

    // Widths read back after the user resized columns.
    const QString wider = listFormatWithWidths(defaultContactListFormat(), {13, 150, -1, 20});
    // Four widths meet five columns. Name becomes 150 and ST 20; the -1 leaves City at its own 78,
    // and Zip, which has no width in the list, stays at 500.
    EXPECT_EQ(wider, q("13L(4)|*J~T~L(2)@s1@150L(4)|M*~Name~L(2)@s45@#22#78L(2)|M*~City~@s30@#28#20L(2)|M*~ST~@s4@#33#500L(2)|M*~Zip~@s10@#38#"));
}

TEST(ListFormatTest, KindsAndTheContactLayoutKeptAcrossSwitches)
{
    RegistrySettings r;
    r.contactFormat = 1;
    // The contact setting matters to drawer 2 alone here: with 1 it has the custom layout, with 0
    // names only, while drawers 8 and 5 keep their own kinds with 1 set.
    EXPECT_EQ(listFormatKind(8, 1), ListFormatKind::Dates);
    EXPECT_EQ(listFormatKind(2, 1), ListFormatKind::CustomContacts);
    EXPECT_EQ(listFormatKind(2, 0), ListFormatKind::NameOnly);
    EXPECT_EQ(listFormatKind(5, 1), ListFormatKind::Normal);

    ListFormatState s;
    // apply returns a layout only when the kind of list changes; its last argument is the layout
    // the list has at that moment.
    EXPECT_EQ(s.apply(2, r, {}), defaultContactListFormat());
    EXPECT_FALSE(s.apply(2, r, {}).has_value());   // same kind: nothing to do
    const QString resized = listFormatWithWidths(defaultContactListFormat(), {13, 160});
    // Leaving the contacts is the moment the state takes over the resized layout. The next call
    // returns it although the list then passes in the normal one.
    EXPECT_EQ(s.apply(5, r, resized), normalListFormat());
    EXPECT_EQ(s.apply(2, r, normalListFormat()), resized);   // back to contacts: the user's layout

    // Saving keeps the resized layout in the settings; the default is not stored.
    EXPECT_TRUE(saveContactFormat(2, r, s, resized));
    EXPECT_EQ(r.contactBrwFormat, resized);
    // The result tells whether the setting changed: the same layout a second time gives false, and
    // so does drawer 5, which has no contact layout to save.
    EXPECT_FALSE(saveContactFormat(2, r, s, resized));
    EXPECT_FALSE(saveContactFormat(5, r, s, q("whatever")));
    // Switching the custom layout off empties it.
    r.contactFormat = 0;
    // True again, because the setting goes from a layout to empty; the layout passed in is
    // ignored.
    EXPECT_TRUE(saveContactFormat(2, r, s, resized));
    EXPECT_TRUE(r.contactBrwFormat.isEmpty());
}

TEST(ListFormatTest, StoredLayoutSettledWhenTheDrawersLoad)
{
    const struct {
        const char* stored;
        bool kept;
    } cases[] = {{"13L(4)|*J~T~", false}, {"13L(4)|*J~T~X", true}, {"", false}};
    // One character decides: the 12-character text gives way to the default, while the same text
    // with an X after it is kept. An empty setting gives the default too.
    for (const auto& c : cases) {
        RegistrySettings r;
        r.contactFormat = 1;
        r.contactBrwFormat = q(c.stored);
        ListFormatState s;
        settleContactFormat(r, s);
        EXPECT_EQ(s.contactFormat, c.kept ? q(c.stored) : defaultContactListFormat()) << c.stored;
    }
    RegistrySettings r;
    r.contactFormat = 1;
    // A stored layout that equals the names-only one is not taken as the user's contact layout.
    r.contactBrwFormat = nameListFormat();
    ListFormatState s;
    settleContactFormat(r, s);
    EXPECT_EQ(s.contactFormat, defaultContactListFormat());
    // With the custom layout off, loading empties the stored one, just as saving does.
    r.contactFormat = 0;
    r.contactBrwFormat = q("13L(4)|*J~T~L(2)@s1@");
    settleContactFormat(r, s);
    EXPECT_TRUE(r.contactBrwFormat.isEmpty());
}

TEST(EntryPanelTest, StatusLine)
{
    NotesRecord e;
    e.nDate = day(2024, 3, 13);
    e.time = clockFromParts(9, 0);
    e.timeUntil = clockFromParts(10, 30);
    // The expected times are made with the same formatter, so only the words around them and the
    // length are spelled out: 10:30 less 9:00 gives 1:30.
    const QString start = formatTime(e.time, u"T7").trimmed();
    const QString end = formatTime(e.timeUntil, u"T7").trimmed();
    EXPECT_EQ(appointmentText(e, true), q("At ") + start + q("  until ") + end + q(" / 1:30 hrs."));
    // An end equal to the start is no span, so both the "until" part and the length drop out.
    e.timeUntil = e.time;
    EXPECT_EQ(appointmentText(e, true), q("At ") + start);
    e.time = 0;
    EXPECT_EQ(appointmentText(e, true), q("All Day"));
    EXPECT_EQ(appointmentText(e, false), QString());
    // 2 is a drawer's number and not a day, so there is no appointment text even with the flag on.
    e.nDate = 2;
    EXPECT_EQ(appointmentText(e, true), QString());
}

TEST(EntryPanelTest, AddressBlock)
{
    NotesRecord e;
    e.nName = q("Smith, Ann");
    e.firstName = q("Ann");
    e.lastName = q("Smith");
    e.address1 = q("1 Main St");
    e.city = q("Springfield");
    e.state = q("IL");
    e.zip = q("62701");
    // The city line moves up under the first address line.
    EXPECT_EQ(addressBlock(e), q("Ann Smith\r\n1 Main St\r\nSpringfield, IL  62701"));
    e.address1.clear();
    // An empty address line takes its line break with it, so no blank line is left in the block.
    EXPECT_EQ(addressBlock(e), q("Ann Smith\r\nSpringfield, IL  62701"));
    e.firstName.clear();
    e.lastName.clear();
    e.city.clear();
    e.state.clear();
    e.zip.clear();
    EXPECT_EQ(addressBlock(e), q("Smith, Ann"));   // no names: the entry name; a lone "," is dropped
}

TEST(EntryPanelTest, ButtonsFollowTheEntry)
{
    RegistrySettings r;
    DrawerSettings ns;
    NotesRecord e;
    // A contact: its date field holds 2, the number of its drawer.
    e.nDate = 2;
    e.phoneNumber = q("5551234567");
    e.city = q("Springfield");
    // After the entry come the number of rows in the list, the number of tagged entries and the
    // drawer.
    PanelButtons b = panelButtons(e, 3, 0, 2, ns, r);
    EXPECT_FALSE(b.sendEmail);
    EXPECT_TRUE(b.mapQuest);
    EXPECT_TRUE(b.dial[0]);
    EXPECT_FALSE(b.dial[1]);
    EXPECT_FALSE(b.dial[2]);
    // The ten digits get "+1" in front. Only the first number is filled, so the other two dial
    // buttons stay off.
    EXPECT_EQ(b.dialLink[0], q("CallTo://+15551234567"));
    EXPECT_FALSE(b.folder);
    EXPECT_TRUE(b.setAppointment);
    EXPECT_FALSE(b.dayView);
    // Two tagged entries show the e-mail button without an address (bulk e-mail).
    EXPECT_TRUE(panelButtons(e, 3, 2, 2, ns, r).sendEmail);
    // Calling switched off hides the dial buttons whatever the numbers.
    r.noSkype = 1;
    b = panelButtons(e, 3, 0, 2, ns, r);
    EXPECT_FALSE(b.dial[0]);
    EXPECT_TRUE(b.dialLink[0].isEmpty());
    // An empty list shows none of the entry's actions.
    b = panelButtons(e, 0, 0, 8, ns, r);
    EXPECT_FALSE(b.entryActions);
    EXPECT_FALSE(b.adjAppointment);
}

TEST(MonthGridTest, GridStartsTheWeekBeforeTheFirstWeek)
{
    // September 2024 begins on a Sunday: row 2, column 1; row 1 is the week before.
    const auto cells = monthGridDates(day(2024, 9, 17));
    // The grid has 49 cells, counted from 0, so row 2, column 1 is cell 7. Seven days before 1
    // September is 25 August in cell 0, and 41 days after it is 12 October in cell 48.
    EXPECT_EQ(cells[7], day(2024, 9, 1));
    EXPECT_EQ(cells[0], day(2024, 8, 25));
    EXPECT_EQ(cells[48], day(2024, 10, 12));
    // At the ends of the dates the cells beyond them hold none, so no click
    // takes them; up to 7 January 1801 the day numbers are drawer numbers.
    const auto first = monthGridDates(day(1801, 1, 15));
    // 1 January 1801 is a Thursday and would fall in cell 11. Cells 0 to 10 lie before it and
    // cells 11 to 17 would be the 1st to the 7th, which makes 18 empty cells; the 8th in cell 18
    // is the first one usable.
    EXPECT_EQ(std::count(first.begin(), first.end(), 0), 18);
    EXPECT_EQ(first[18], day(1801, 1, 8));
    const auto last = monthGridDates(day(9999, 12, 15));
    // 31 December 9999 is the last date, in cell 40. Cells 41 to 48, eight of them, stay 0.
    EXPECT_EQ(last[40], day(9999, 12, 31));
    EXPECT_EQ(std::count(last.begin(), last.end(), 0), 8);
}

TEST(MonthGridTest, NavigationClampsToTheMonthsEnd)
{
    // Each row holds a start, the expected result and the step. A day the target month lacks
    // becomes its last day, as 31 March 2023 becomes 28 February. The last three rows stay where
    // they are: 5 January 1801 falls among the drawer numbers, and nothing follows December 9999.
    const struct {
        int from, to;
        int (*step)(int);
    } cases[] = {
        {day(2023, 3, 31), day(2023, 2, 28), prevMonthDate}, {day(2024, 3, 31), day(2024, 2, 29), prevMonthDate},
        {day(2023, 12, 15), day(2024, 1, 15), nextMonthDate}, {day(2024, 1, 15), day(2023, 12, 15), prevMonthDate},
        {day(2024, 1, 31), day(2024, 2, 29), nextMonthDate}, {day(2024, 2, 29), day(2023, 2, 28), prevYearDate},
        {day(2024, 2, 29), day(2025, 2, 28), nextYearDate},
        {day(1801, 2, 5), day(1801, 2, 5), prevMonthDate}, {day(1802, 1, 5), day(1802, 1, 5), prevYearDate},
        {day(9999, 12, 5), day(9999, 12, 5), nextMonthDate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.step(c.from), c.to) << c.from;
}

TEST(MonthGridTest, RangesAndCaptions)
{
    const int wed = day(2024, 3, 13);
    // Weeks run from Sunday to Saturday, so Wednesday the 13th lies in the 10th to the 16th.
    EXPECT_EQ(dateRangeFor(wed, RangeWeek).first, day(2024, 3, 10));
    EXPECT_EQ(dateRangeFor(wed, RangeWeek).end, day(2024, 3, 16));
    EXPECT_EQ(dateRangeFor(wed, RangeMonth).end, day(2024, 3, 31));
    // The end must be found without relying on the first day of the next month, which does not
    // exist here.
    EXPECT_EQ(dateRangeFor(day(9999, 12, 15), RangeMonth).end, day(9999, 12, 31));
    // No range of January 1801 reaches down to the drawer numbers.
    for (int choice : {RangeMonth, RangeWeek, RangeYear})
        EXPECT_EQ(dateRangeFor(day(1801, 1, 9), choice).first, day(1801, 1, 8)) << choice;
    EXPECT_EQ(dateRangeFor(wed, RangeYear).first, day(2024, 1, 1));
    EXPECT_EQ(dateRangeFor(wed, RangeDay).end, wed);
    // With choice 9 the range passed as the third argument comes back.
    EXPECT_EQ(dateRangeFor(wed, 9, {5, 6}).first, 5);
    const RangeCaptions c = rangeCaptions(wed);
    EXPECT_EQ(c.year, q("All Year  - 2024"));
    EXPECT_EQ(c.month, q("Month of - March 2024"));
    // The week is named by its Sunday, not by the date asked for.
    EXPECT_EQ(c.week, q("Week of  - March 10, 2024"));
    EXPECT_EQ(c.dayTip, q("One Day - March 13, 2024\n(Ctrl 4)"));
}

class StartupDataTest : public ktest::DrawerFixture {};

TEST_F(StartupDataTest, ReservedRowAndWeekendRulesOnce)
{
    QStringList messages;
    auto msg = [&](const QString& caption, const QString& text) { messages << caption + q(": ") + text; };
    // Run twice on the same storage: the second run must find the rows of the first and add none,
    // which the exact counts below depend on.
    setupData(program.storage(), program.tables(), ctx->settings, msg);
    setupData(program.storage(), program.tables(), ctx->settings, msg);
    EXPECT_EQ(program.tables().categories.count([](const CategoryRecord& c) { return c.sysId == 1; }), 1);
    const auto reserved = program.tables().categories.find([](const CategoryRecord& c) { return c.sysId == 1; });
    EXPECT_EQ(reserved->categoryType, 10);
    EXPECT_EQ(reserved->hidden, 1);
    EXPECT_EQ(reserved->backColor, 0xFFFFFF);
    // One "-- no category --" row per drawer besides it.
    EXPECT_EQ(program.tables().categories.count([](const CategoryRecord& c) { return c.sysId < 0; }), 9);
    const auto rules = program.tables().weekends.rows();
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules[1].description, q("Move Sat to Fri / Sun to Mon"));
    EXPECT_EQ(rules[4].description, q("Remove all Weekends"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(q("\n")).toStdString();
}

class MainLogicTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        // The base set-up comes first because the logic is built on the context it creates, and
        // init runs before any drawer is selected.
        logic = std::make_unique<MainWindowLogic>(*ctx);
        logic->init();
    }
    std::unique_ptr<MainWindowLogic> logic;
};

// The font that replaced a refused one is in the settings file, so the next
// start neither resets it again nor shows the box again.
TEST_F(MainLogicTest, ARefusedScreenFontsReplacementIsKeptForTheNextStart)
{
    int boxes = 0;
    auto message = [&](const QString&, const QString&) { ++boxes; };
    // Answers with the family that would really be used. An answer that differs from the name
    // asked for marks the font as refused; a known font comes back unchanged.
    auto known = [](const QString& family) { return family == q("Unknown Font") ? q("DejaVu Sans") : family; };
    ctx->settings.registry.screenFont = q("Unknown Font");
    EXPECT_TRUE(logic->checkScreenFont(known, message));
    EXPECT_EQ(boxes, 1);
    // A second context that loads the settings afresh plays the next start. It sees only what was
    // written out, and the test ends it itself, as the fixture ends only ctx.
    Context* next = program.contexts().start();
    loadSettings(*next);
    EXPECT_EQ(next->settings.registry.screenFont, q("Tahoma"));
    MainWindowLogic again(*next);
    EXPECT_FALSE(again.checkScreenFont(known, message));
    EXPECT_EQ(boxes, 1) << "no box at the next start";
    program.contexts().end(next);
}

TEST_F(MainLogicTest, OpensOnTodaysAppointmentsAndTitlesTheDrawer)
{
    logic->selectDrawer(8);
    EXPECT_EQ(ctx->currentDrawer, 8);
    EXPECT_EQ(logic->workingDate, day(2024, 3, 13));
    // The opening range goes back to the first of the month, not just to today.
    EXPECT_EQ(logic->firstDate, day(2024, 3, 1));
    EXPECT_FALSE(logic->letterTabsVisible);
    logic->selectDrawer(7);
    EXPECT_TRUE(logic->title().endsWith(q("Notes 1")));
    // 14 is the length of "Kestrelon 1.80", so 31 - 14 + 38 gives 55 blanks before the drawer's
    // name.
    EXPECT_TRUE(logic->title().startsWith(q("Kestrelon 1.80") + QString(31 - 14 + 38, u' ')));
    // Outside the appointments the working date is the drawer's own number.
    EXPECT_EQ(logic->workingDate, 7);
    EXPECT_TRUE(logic->letterTabsVisible);
    // The switch leaves the tabs in state 3; settleLetterTabs then has to run before the tab can
    // be read.
    EXPECT_EQ(logic->letterTabState, 3);
    logic->settleLetterTabs();
    EXPECT_EQ(logic->letterTab, 0);   // tab "A" after a switch
}

TEST_F(MainLogicTest, AppointmentsOfEarlyJanuary1801LeaveTheOtherDrawersEntriesOut)
{
    // Entries of the other drawers hold their drawer's number as their date.
    NotesRecord note;
    note.nDate = 5;
    note.nName = q("Shopping");
    addEntry(note);
    NotesRecord appointment;
    appointment.nDate = day(1801, 1, 9);
    appointment.nName = q("Lunch with Ann");
    addEntry(appointment);
    logic->selectDrawer(8);
    logic->clickDate(day(1801, 1, 9));
    for (int choice : {RangeMonth, RangeWeek, RangeYear}) {
        // A range that began before 8 January would reach down to 5 and list the note "Shopping"
        // as well, so each choice must yield one row.
        logic->setDateRangeChoice(choice);
        ASSERT_EQ(logic->model().rowCount(), 1) << choice;
        EXPECT_EQ(logic->model().entryAt(0).nName, q("Lunch with Ann"));
    }
}

TEST(MainLogic, SeriesFilterLeavesTheDeletedBaseOut)
{
    // What the tagged delete hands the series' re-parenting for a deleted base.
    EXPECT_EQ(resetGeneratedFilter(4711), q("NOT3:SySID <> 4711"));
}

TEST_F(MainLogicTest, DeletingWithTwoTagsGoesToTheTaggedDelete)
{
    int tagged = 2;
    // The first callback reports how many entries are tagged and the last one frees them; both
    // work on the local counter.
    logic->setTagAccess({[&] { return tagged; }, [](int32_t) { return true; }, [&] { tagged = 0; }});
    // False stops the ordinary delete, and the pending flag tells that the tagged one is to run
    // instead. With a single tag the ordinary delete goes ahead.
    EXPECT_FALSE(logic->beforeUpdate(DeleteRecord));
    EXPECT_TRUE(logic->multiTagDeletePending());
    tagged = 1;
    EXPECT_TRUE(logic->beforeUpdate(DeleteRecord));
    // A drawer switch frees the tags first.
    tagged = 3;
    logic->selectDrawer(4);
    EXPECT_EQ(tagged, 0);
}

TEST_F(MainLogicTest, AppointmentsShowContactFieldsEvenAfterTheirSettingsAreFetchedAgain)
{
    // drawers is indexed from 0, so drawer 3 is element 2 and drawer 8 element 7.
    for (int d : {3, 8})
        ctx->settings.drawers[size_t(d - 1)].hideContact = 1;
    NotesRecord e;
    e.nDate = day(2024, 3, 13);
    e.nName = q("Lunch with Ann");
    e.eMail = q("ann@example.org");
    e.city = q("Springfield");
    addEntry(e);
    logic->selectDrawer(8);
    // The Move window, or an entry form run here, fetch the drawer's settings again.
    getNSettings(ctx->settings, 8);
    EXPECT_EQ(ctx->settings.ns.hideContact, 1) << "the stored settings are not changed";
    // hideContact is 1 again at this point, so the selection has to go by the drawer and not by
    // that setting alone.
    logic->newSelection(0);
    ASSERT_EQ(logic->selected().nName, q("Lunch with Ann"));
    EXPECT_TRUE(logic->buttons.sendEmail);
    EXPECT_TRUE(logic->buttons.mapQuest);
    EXPECT_TRUE(logic->contactFields.email);
    // A note drawer that hides them keeps them hidden.
    getNSettings(ctx->settings, 3);
    EXPECT_FALSE(contactFieldsShown(e, ctx->settings.ns).email);
    EXPECT_FALSE(panelButtons(e, 1, 0, 3, ctx->settings.ns, ctx->settings.registry).mapQuest);
}

TEST_F(MainLogicTest, TheListKeepsItsOwnColumnsAndTheSelectedEntryIsReadWhole)
{
    NotesRecord e;
    e.nDate = 3;
    e.nName = q("Shopping");
    e.city = q("Springfield");
    e.phoneNumber = q("5551234567");
    e.nNote = QByteArray("Milk and bread");
    addEntry(e);
    logic->selectDrawer(3);
    ASSERT_EQ(logic->model().rowCount(), 1);
    const NotesRecord& row = logic->model().entryAt(0);
    EXPECT_EQ(row.nName, q("Shopping"));
    EXPECT_EQ(row.city, q("Springfield"));
    EXPECT_TRUE(row.nNote.isEmpty()) << "a page of the list reads only the list's columns";
    // Selecting reads the complete record by itself and leaves it both in selected() and in the
    // context's notes cursor.
    logic->newSelection(0);
    EXPECT_EQ(logic->selected().nNote, QByteArray("Milk and bread"));
    EXPECT_EQ(logic->selected().phoneNumber, q("5551234567"));
    EXPECT_EQ(ctx->cursors().notes.rec().nNote, QByteArray("Milk and bread"));
}

TEST(EntryPanelTest, PaneTextIsDecodedOnceAndNeverShowsAnEncipheredBlock)
{
    NotesRecord e;
    // C3 A9 and C3 A8 are é and è in UTF-8. Decoding them twice would give two characters for
    // each; the blanks at both ends are trimmed.
    e.nNote = QByteArray("  Caf\xC3\xA9 cr\xC3\xA8me  ");
    EXPECT_EQ(panelNoteText(e), q("Café crème"));
    // A lone E9 is not valid UTF-8, so the text is read with one byte per character, where E9 is
    // é.
    e.nNote = QByteArray("Caf\xE9");
    EXPECT_EQ(panelNoteText(e), q("Café"));
    // With the flag set the pane shows nothing at all, where the fallback above would turn these
    // bytes into characters.
    e.encrypt = 1;
    e.nNote = QByteArray(6144, '\x9C');
    EXPECT_EQ(panelNoteText(e), QString());
}

TEST(ScreenFontTest, RefusedFontIsResetToTahomaWithItsMessage)
{
    QStringList shown;
    auto message = [&](const QString& caption, const QString& text) { shown << caption << text; };
    auto known = [](const QString& family) { return family == q("Unknown Font") ? q("DejaVu Sans") : family; };
    RegistrySettings r;
    r.screenFont = q("Unknown Font");
    EXPECT_TRUE(checkScreenFont(r, known, message));
    EXPECT_EQ(shown, (QStringList{q("SCreen font error"), q("The defined screen font was invalid and was reset to Tahoma")}));
    EXPECT_EQ(r.screenFont, q("Tahoma"));
    shown.clear();
    // No font set is not an error: it becomes Tahoma without a message, and the result is false as
    // for a known font.
    r.screenFont.clear();
    EXPECT_FALSE(checkScreenFont(r, known, message));
    EXPECT_EQ(r.screenFont, q("Tahoma"));
    r.screenFont = q("Verdana");
    EXPECT_FALSE(checkScreenFont(r, known, message));
    EXPECT_TRUE(shown.isEmpty());
}

TEST(DrawerButtonTest, BigBoxUnlessOwnIconOrCurrent)
{
    // The big box belongs to the current drawer. Any other drawer set to it shows the small box,
    // while an icon of the drawer's own is left as it is.
    EXPECT_EQ(drawerButtonIcon(7, q("~Box2R-16-256.ico"), false), q("~Box1R-32.ico"));
    EXPECT_EQ(drawerButtonIcon(7, q("~Box2R-16-256.ico"), true), q("~Box2R-16-256.ico"));
    EXPECT_EQ(drawerButtonIcon(3, q("mine.ico"), false), q("mine.ico"));
}

} // namespace
