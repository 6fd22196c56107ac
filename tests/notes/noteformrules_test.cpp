/*
 * Checks the rules behind the entry form as plain functions working on records and settings held
 * in memory, with no database and no window. Several tests walk a table of inputs and expected
 * results and stream the input, so that a failure names its row. Together they cover choosing the
 * drawer and planning the tabs, filling a new record, formatting, copying and pasting while it is
 * edited, and the checks and clean-up before saving. No state passes from one test to another.
 */
#include "notes/noteformrules.h"

#include "platform/clockvalue.h"
#include "platform/daynumber.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kn;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

TEST(NoteFormRules, DrawerOfTheCall)
{
    // One argument carries either a drawer or a day number. 1 to 7 stand for themselves; whatever
    // lies outside, such as 0, -3 or the day 80000, means the appointments in drawer 8.
    const struct { int arg; int drawer; } cases[] = {{1, 1}, {2, 2}, {7, 7}, {0, 8}, {8, 8}, {9, 8}, {80000, 8}, {-3, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(noteFormDrawer(c.arg), c.drawer) << c.arg;
}

TEST(NoteFormRules, VisibleTabsAreNumberedWithoutGaps)
{
    // The registry settings and the record keep their defaults throughout, so the differences
    // between the three plans come from the drawer number and ns alone.
    RegistrySettings r;
    DrawerSettings ns;
    NotesRecord rec;

    // Appointments with nothing hidden: all seven, 1 to 7.
    NoteFormPlan all = planNoteForm(8, ns, r, rec);
    // The loop below uses the position in this array as the tab index, so the order must match the
    // tab constants. The ampersand before the digit makes the number the tab's shortcut key.
    const char* expected[] = {" &1 Contact", " &2 Applications", " &3 Note", " &4 Reminder", " &5 Repeat Date", " &6 Image", " &7 Log"};
    for (int t = 0; t < NoteTabCount; ++t) {
        EXPECT_TRUE(all.tabVisible[size_t(t)]);
        EXPECT_EQ(all.tabCaption[size_t(t)], s(expected[t]));
    }
    EXPECT_EQ(all.logTabNumber, 7);
    EXPECT_TRUE(all.dateRowVisible);
    EXPECT_EQ(all.namePrompt, s("Eve&nt:"));

    // A note drawer without the contact tab: Applications, Note, Image, Log as 1..4.
    ns.hideContact = 1;
    // Only the contact tab is hidden by a setting here. Reminder and Repeat Date go because drawer
    // 3 holds notes, and the remaining tabs close up: Image drops from 6 to 3 and Log from 7 to 4.
    NoteFormPlan note = planNoteForm(3, ns, r, rec);
    EXPECT_FALSE(note.tabVisible[ContactTab]);
    EXPECT_FALSE(note.tabVisible[ReminderTab]);
    EXPECT_FALSE(note.tabVisible[RepeatDateTab]);
    EXPECT_EQ(note.tabCaption[ApplicationsTab], s(" &1 Applications"));
    EXPECT_EQ(note.tabCaption[NoteTextTab], s(" &2 Note"));
    EXPECT_EQ(note.tabCaption[ImageTab], s(" &3 Image"));
    EXPECT_EQ(note.tabCaption[LogTab], s(" &4 Log"));
    EXPECT_EQ(note.logTabNumber, 4);
    EXPECT_FALSE(note.dateRowVisible);
    EXPECT_TRUE(note.nameRowRaised);

    // Hidden log: no log number; contacts show first and last name instead of the name.
    ns = {};
    // The settings were reset first because a hideContact left over from the note case would
    // remove the Contact caption expected below.
    ns.hideLog = 1;
    NoteFormPlan contact = planNoteForm(2, ns, r, rec);
    // 0 means that there is no log tab, as visible tabs count from 1.
    EXPECT_EQ(contact.logTabNumber, 0);
    EXPECT_TRUE(contact.namesVisible);
    EXPECT_FALSE(contact.nameVisible);
    EXPECT_EQ(contact.tabCaption[ContactTab], s(" &1 Contact"));
}

TEST(NoteFormRules, GeneratedAppointmentShowsRepeatedAndNoRepeatTab)
{
    NotesRecord rec;
    rec.sysId = 20;
    // A parent other than the record itself marks an appointment generated by a repeating one: 20
    // made from 12.
    rec.parentSysId = 12;
    NoteFormPlan p = planNoteForm(8, {}, {}, rec);
    EXPECT_TRUE(p.messageVisible);
    EXPECT_EQ(p.message, s("Repeated!"));
    EXPECT_FALSE(p.tabVisible[RepeatDateTab]);
    // Without Repeat Date the numbers before it stay, Reminder keeping 4, and Image moves up from
    // 6 to 5.
    EXPECT_EQ(p.tabCaption[ImageTab], s(" &5 Image"));

    rec.parentSysId = 20; // a base entry keeps its repeat tab
    EXPECT_TRUE(planNoteForm(8, {}, {}, rec).tabVisible[RepeatDateTab]);
}

TEST(NoteFormRules, DialButtonsFollowApplicationsAndNoSkype)
{
    RegistrySettings r;
    DrawerSettings ns;
    // Contacts in drawer 2 show the dial buttons by default; each of the two settings below is
    // enough to remove them.
    EXPECT_TRUE(planNoteForm(2, ns, r, {}).dialButtonsVisible);
    r.noSkype = 1;
    EXPECT_FALSE(planNoteForm(2, ns, r, {}).dialButtonsVisible);
    // Switched back so that the last check depends on hideApplications alone.
    r.noSkype = 0;
    ns.hideApplications = 1;
    EXPECT_FALSE(planNoteForm(2, ns, r, {}).dialButtonsVisible);
}

TEST(NoteFormRules, Caption)
{
    NotesRecord rec;
    rec.nName = s("Smith, John");
    rec.createdOn = dayNumberFromDate(QDate(2010, 1, 5));
    // Request 1 prints (New) even though the record already has a name; requests 2 and 6 print the
    // name. Day and month appear without leading zeros.
    EXPECT_EQ(noteFormCaption(1, rec), s("Add  (New) - Created On: 1/5/2010"));
    EXPECT_EQ(noteFormCaption(2, rec), s("Change  (Smith, John) - Created On: 1/5/2010"));
    EXPECT_EQ(noteFormCaption(6, rec), s("View  (Smith, John) - Created On: 1/5/2010"));
}

TEST(NoteFormRules, NewRecord)
{
    const int today = dayNumberFromDate(QDate(2024, 3, 1));
    NotesRecord rec;
    // A category set beforehand shows that a new record given a name loses it.
    rec.category = 5;
    // The third argument is the drawer or day of the call and the fourth an overriding date, where
    // 0 means none, so the date comes out as today + 3.
    fillNewRecord(rec, s("Dentist"), today + 3, 0, today);
    EXPECT_EQ(rec.nName, s("Dentist"));
    EXPECT_EQ(rec.category, 0);
    EXPECT_EQ(rec.nDate, today + 3);
    EXPECT_EQ(rec.createdOn, today);
    EXPECT_EQ(rec.noWeekends, s("1"));
    EXPECT_EQ(rec.specialGroup, 1);

    NotesRecord other;
    other.category = 5;
    // Without the override the date would be the 3 of the call.
    fillNewRecord(other, {}, 3, today + 9, today);
    EXPECT_EQ(other.category, 5);        // no name: the category stays
    EXPECT_EQ(other.nDate, today + 9);   // the override wins
}

TEST(NoteFormRules, RequiredFieldsInTheirOrder)
{
    // The rows fix which complaint comes first. A contact passes with either a last name or a full
    // name, but not with a first name alone. An appointment lacking both date and name is told
    // about the date first; with date 80000 the complaint moves on to the name. A name of three
    // spaces counts as missing.
    const struct {
        int drawer;
        const char* name;
        const char* first;
        const char* last;
        int date;
        const char* message; // empty = may be saved
        NoteField focus;
    } cases[] = {
        {2, "", "John", "", 0, "A name for the contact is required!||The first name is optional.", NoteField::LastName},
        {2, "", "", "Smith", 0, "", NoteField::None},
        {2, "Smith, John", "", "", 0, "", NoteField::None},
        {8, "", "", "", 0, "A date for the event is required!", NoteField::Date},
        {8, "", "", "", 80000, "A name for the event is required!", NoteField::Name},
        {8, "Dentist", "", "", 0, "A date for the event is required!", NoteField::Date},
        {3, "   ", "", "", 3, "A name for the note is required!", NoteField::Name},
        {3, "Shopping", "", "", 3, "", NoteField::None},
    };
    for (const auto& c : cases) {
        NotesRecord rec;
        rec.nName = s(c.name);
        rec.firstName = s(c.first);
        rec.lastName = s(c.last);
        rec.nDate = c.date;
        const auto fail = checkRequiredFields(c.drawer, rec);
        // An empty message marks a row that must pass, so its focus column is not compared.
        if (*c.message == 0) {
            EXPECT_FALSE(fail.has_value()) << c.drawer << " " << c.name;
        } else {
            // Must stop the test here, as the next lines read through the optional.
            ASSERT_TRUE(fail.has_value()) << c.message;
            EXPECT_EQ(fail->text, s(c.message));
            EXPECT_EQ(fail->focus, c.focus);
        }
    }
}

TEST(NoteFormRules, BlankTextAndDeletedCategoryBeforeSave)
{
    NotesRecord rec;
    // Text of nothing but spaces counts as no text, so the encryption and scroll flags that
    // describe it are cleared too.
    rec.nNote = QByteArray("    ");
    rec.encrypt = 1;
    rec.lrScroll = rec.udScroll = 1;
    rec.category = 9;
    // The second argument tells whether the record's category still exists. With false, category 9
    // falls back to 0; with true, as below, it stays.
    prepareForSave(rec, false);
    EXPECT_EQ(rec.encrypt, 0);
    EXPECT_EQ(rec.lrScroll, 0);
    EXPECT_EQ(rec.udScroll, 0);
    EXPECT_EQ(rec.category, 0);

    NotesRecord kept;
    kept.nNote = QByteArray("text");
    kept.udScroll = 1;
    kept.category = 9;
    prepareForSave(kept, true);
    EXPECT_EQ(kept.udScroll, 1);
    EXPECT_EQ(kept.category, 9);
    // An enciphered block holds zero bytes and is never blank.
    EXPECT_FALSE(isBlankNoteText(QByteArray("\0\0", 2)));
}

TEST(NoteFormRules, UntilTimeBeforeStart)
{
    const int nine = clockFromParts(9, 0), ten = clockFromParts(10, 0);
    // An until time is corrected only when both times are set and it lies before the start. 0
    // means no time, so an until of 9:00 without a start is left alone.
    const struct { int time, until, expectedUntil; } cases[] = {
        {ten, nine, ten},   // earlier: takes the start
        {nine, ten, ten},   // later: kept
        {ten, 0, 0},        // none: stays none
        {0, nine, nine},
        {ten, ten, ten},
    };
    for (const auto& c : cases) {
        NotesRecord rec;
        rec.time = c.time;
        rec.timeUntil = c.until;
        acceptTimes(rec);
        EXPECT_EQ(rec.timeUntil, c.expectedUntil) << c.time << " " << c.until;
    }
}

TEST(NoteFormRules, SpinningRoundsTheStartToWholeSeconds)
{
    NotesRecord rec;
    // The fourth part, 37, is a fraction of a second and is dropped, leaving 10:00:05. The until
    // time of 9:00 is then earlier than the start and takes the rounded value, not the original
    // one.
    rec.time = clockFromParts(10, 0, 5, 37);
    rec.timeUntil = clockFromParts(9, 0);
    spinStart(rec);
    EXPECT_EQ(rec.time, clockFromParts(10, 0, 5));
    EXPECT_EQ(rec.timeUntil, rec.time);

    // Spinning the until time keeps the same rule: 8:00 is before 10:00:05 and is lifted to it.
    rec.timeUntil = clockFromParts(8, 0);
    spinUntil(rec);
    EXPECT_EQ(rec.timeUntil, rec.time);
}

TEST(NoteFormRules, Length)
{
    // Equal times give a length of 0:00, while a missing until time gives no text at all, not a
    // negative length.
    const struct { int time, until; const char* text; } cases[] = {
        {clockFromParts(9, 0), clockFromParts(10, 30), "1:30"},
        {clockFromParts(9, 0), clockFromParts(9, 0), "0:00"},
        {clockFromParts(22, 0), clockFromParts(23, 59), "1:59"},
        {clockFromParts(9, 0), 0, ""},                          // no until time
    };
    for (const auto& c : cases) {
        NotesRecord rec;
        rec.time = c.time;
        rec.timeUntil = c.until;
        EXPECT_EQ(lengthText(rec), s(c.text)) << c.text;
    }
}

TEST(NoteFormRules, PastedPhonesKeepTheirDigits)
{
    // Everything but digits is dropped, then at most ten digits are kept from the left: the
    // extension row has twelve, and its 89 is cut off. A shorter number such as 1555123 is stored
    // as it is.
    const struct { const char* clip; const char* stored; } cases[] = {
        {"(555) 123-4567", "5551234567"},
        {"  (555) 123-4567 ext. 89", "5551234567"},   // trailing letters and more digits: ten at most
        {"555.123.4567 home", "5551234567"},
        {"+1 555 123", "1555123"},
        {"none", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pastedPhone(s(c.clip)), s(c.stored)) << c.clip;
        NotesRecord rec;
        // The paste reports success even for "none", which leaves the field empty. The year only
        // matters to date fields.
        ASSERT_TRUE(pasteIntoField(NoteField::Cell, rec, s(c.clip), 2024));
        EXPECT_EQ(rec.cellNumber, s(c.stored));
    }
}

TEST(NoteFormRules, AddressAutoFormat)
{
    // Formatting needs the setting on and the entry's own tick box off. Streets and cities get
    // capital initials, while state and zip are put wholly in capitals.
    const struct { NoteField field; const char* typed; bool on, disabled; const char* stored; } cases[] = {
        {NoteField::Address1, "12 old mill road", true, false, "12 Old Mill Road"},
        {NoteField::City, "new york", true, false, "New York"},
        {NoteField::State, "ny", true, false, "NY"},
        {NoteField::Zip, "sw1a 1aa", true, false, "SW1A 1AA"},
        {NoteField::Address2, "apt 4b", true, true, "apt 4b"},   // "Disable auto formatting" ticked
        {NoteField::State, "ny", true, true, "ny"},
        {NoteField::Address1, "12 old mill road", false, false, "12 old mill road"},  // setting off
        {NoteField::Name, "john smith", true, false, "john smith"},                    // not an address field
    };
    for (const auto& c : cases)
        EXPECT_EQ(autoFormatField(c.field, s(c.typed), c.on, c.disabled), s(c.stored)) << c.typed;
}

TEST(NoteFormRules, UntickedReminderKeepsNoValues)
{
    NotesRecord rec;
    // With the reminder unticked, the values set below are leftovers that must not be saved.
    rec.reminder = 0;
    rec.minutesPrior = 15;
    rec.daysPrior = 2;
    rec.playSound = rec.popupNote = 1;
    rec.remindAt = 100;
    rec.executeProgram = 2;
    rec.repeatUntil = 5;
    rec.dayGroup = 3;
    clearUnusedParts(rec);
    EXPECT_EQ(rec.minutesPrior, 0);
    EXPECT_EQ(rec.daysPrior, 0);
    // One sum covers the three flags.
    EXPECT_EQ(rec.playSound + rec.popupNote + rec.executeProgram, 0);
    EXPECT_EQ(rec.remindAt, 0);
    EXPECT_EQ(rec.repeatUntil, 0);
    EXPECT_EQ(rec.dayGroup, 0);
    EXPECT_EQ(rec.specialGroup, 1);
}

TEST(NoteFormRules, LaunchChoiceFallsBackWhenItsTargetIsBlank)
{
    NotesRecord rec;
    // Choice 1 launches the web address, which is filled in, so it stands. Choice 3 below has no
    // target and falls back to 0, meaning nothing to launch.
    rec.internet = s("http://example.org");
    rec.executeProgram = 1;
    LaunchChoice c = checkLaunchChoice(rec);
    EXPECT_TRUE(c.webEnabled);
    EXPECT_FALSE(c.documentEnabled);
    EXPECT_EQ(c.value, 1);
    rec.executeProgram = 3;   // no application named
    EXPECT_EQ(checkLaunchChoice(rec).value, 0);
}

TEST(NoteFormRules, DialTexts)
{
    NotesRecord rec;
    rec.phoneNumber = s("5551112222");
    rec.cellNumber = s("5553334444");
    // The callto address carries the cell number, so the text appears at index 2 and the phone's
    // text at index 0 stays empty. Passing true as the last argument suppresses it.
    rec.internet = s("callto:5553334444");
    auto t = dialTexts(rec, false, false);
    EXPECT_EQ(t[0], QString());
    EXPECT_EQ(t[2], s("VOIP Out set"));
    EXPECT_EQ(dialTexts(rec, false, true)[2], QString());
    rec.internet.clear();   // clearing the web address removes the text
    EXPECT_EQ(dialTexts(rec, false, false)[2], QString());
}

TEST(NoteFormRules, CopyAndPasteThroughPictures)
{
    NotesRecord rec;
    rec.nDate = dayNumberFromDate(QDate(2024, 7, 4));
    rec.time = clockFromParts(14, 30);
    rec.phoneNumber = s("5551234567");
    // Copying gives the text as the form displays it, not the stored day number, clock value or
    // bare digits.
    EXPECT_EQ(fieldCopyText(NoteField::Date, rec), s("7/4/2024"));
    EXPECT_EQ(fieldCopyText(NoteField::Phone, rec), s("(555) 123-4567"));
    EXPECT_EQ(fieldCopyText(NoteField::Time, rec), s("2:30 PM"));

    NotesRecord pasted;
    ASSERT_TRUE(pasteIntoField(NoteField::Date, pasted, s("7/4/2024"), 2024));
    EXPECT_EQ(pasted.nDate, rec.nDate);
    ASSERT_TRUE(pasteIntoField(NoteField::TimeUntil, pasted, s("2:30 PM"), 2024));
    EXPECT_EQ(pasted.timeUntil, rec.time);
    // A two-digit year is completed around the year the program's clock reads.
    NotesRecord shortYear;
    // The same 24 becomes 2024 seen from 2090 and 1924 seen from 1990: both times the year 66
    // years back is taken, not the one 34 years ahead.
    ASSERT_TRUE(pasteIntoField(NoteField::Date, shortYear, s("7/4/24"), 2090));
    EXPECT_EQ(shortYear.nDate, rec.nDate);
    ASSERT_TRUE(pasteIntoField(NoteField::Date, shortYear, s("7/4/24"), 1990));
    EXPECT_EQ(shortYear.nDate, dayNumberFromDate(QDate(1924, 7, 4)));
    ASSERT_TRUE(pasteIntoField(NoteField::Name, pasted, s("Lunch"), 2024));
    EXPECT_EQ(pasted.nName, s("Lunch"));
    blankField(NoteField::Name, pasted);
    EXPECT_TRUE(pasted.nName.isEmpty());
    // A blank date is stored as 0, the value the required-field check treats as missing.
    blankField(NoteField::Date, pasted);
    EXPECT_EQ(pasted.nDate, 0);
}

} // namespace
