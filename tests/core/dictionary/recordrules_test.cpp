/*
 * Runs the record rules on records built in memory, with no database open. applyNoteRules rewrites
 * the record it is given, so the first three tests fill a NotesRecord, call it and compare the
 * fields afterwards. Its flag marks an insert, and its last argument is the day number an insert
 * stores as the creation date. The last test covers the field checks, which answer with a
 * FieldCheck holding a verdict, a caption and the full message text.
 */
#include "core/dictionary/recordrules.h"

#include "platform/daynumber.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

// QString counts a null and an empty string as equal, so an expected "" also matches a field that
// was never set.
QString s(const char* t) { return QString::fromUtf8(t); }

// The cases fill this by position, so the order of the members matters: what goes in first, then
// what is wanted back.
struct NameCase {
    const char* what;
    int nDate;
    const char* first;
    const char* last;
    const char* name;
    const char* wantFirst;
    const char* wantLast;
    const char* wantName;
};

TEST(RecordRules, ContactNamesAreComposed)
{
    // Three words of 10, three blanks and a last word of 11 make 44. A cut at 40 leaves 7 letters
    // of the last word, "Abcdefg".
    const char* longName = "Abcdefghij Abcdefghij Abcdefghij Abcdefghijk"; // 44 characters, no comma
    const NameCase cases[] = {
        {"first name only", 2, "  John ", "", "", "", "John", "John"},
        {"last name only", 2, "", "Smith", "", "", "Smith", "Smith"},
        {"both names", 2, "John ", " Smith", "old", "John ", " Smith", "Smith, John"},
        {"display name split", 2, "", "", "Smith, John", "John", "Smith", "Smith, John"},
        {"no blank after the comma keeps the first name whole", 2, "", "", "Smith,John", "John", "Smith", "Smith, John"},
        {"display name beginning with a comma", 2, "", "", ", John", "John", "", "John"},
        {"no comma: all of it is the last name", 2, "", "", " Cher ", "", " Cher", "Cher"},
        {"long name without a comma is cut to 40", 2, "", "", longName, "", "Abcdefghij Abcdefghij Abcdefghij Abcdefg", "Abcdefghij Abcdefghij Abcdefghij Abcdefg"},
        {"nothing at all", 2, " ", "", "  ", " ", "", ""},
        {"a note loses its names and keeps its name", 5, "John", "Smith", "Shopping", "", "", "Shopping"},
    };
    for (const NameCase& c : cases) {
        NotesRecord r;
        r.nDate = c.nDate;
        r.firstName = s(c.first);
        r.lastName = s(c.last);
        r.nName = s(c.name);
        applyNoteRules(r, false, 0);
        EXPECT_EQ(r.firstName, s(c.wantFirst)) << c.what;
        // Last names are compared trimmed, so blanks around them are not pinned down. First names
        // are compared exactly: "John " keeps its blank beside a last name, while "  John " alone
        // comes back as "John".
        EXPECT_EQ(r.lastName.trimmed(), s(c.wantLast).trimmed()) << c.what;
        EXPECT_EQ(r.nName, s(c.wantName)) << c.what;
    }
}

TEST(RecordRules, PhonesHoldingExactlyZeroAreBlanked)
{
    // Trailing blanks don't count but leading ones do: "0   " is blanked and " 0" stays.
    const std::pair<const char*, const char*> cases[] = {{"0", ""}, {"0   ", ""}, {"00", "00"}, {" 0", " 0"}, {"5550100", "5550100"}, {"", ""}};
    for (const auto& [in, want] : cases) {
        NotesRecord r;
        r.phoneNumber = r.phoneNumber2 = r.faxNumber = r.cellNumber = s(in);
        applyNoteRules(r, false, 0);
        for (const QString& p : {r.phoneNumber, r.phoneNumber2, r.faxNumber, r.cellNumber})
            EXPECT_EQ(p, s(want)) << "'" << in << "'";
    }
}

TEST(RecordRules, DayNumberCreationDateParentAndWeekendRule)
{
    const int jan31 = dayNumberFromDate(QDate(2024, 1, 31));
    const int mar15 = dayNumberFromDate(QDate(2024, 3, 15));
    // The small values 3 and 7 give day 0, while real dates give their day of the month.
    const std::pair<int, int> days[] = {{3, 0}, {7, 0}, {jan31, 31}, {mar15, 15}};
    for (const auto& [nDate, want] : days) {
        NotesRecord r;
        r.nDate = nDate;
        applyNoteRules(r, false, mar15);
        EXPECT_EQ(r.dayNumber, want) << nDate;
        EXPECT_EQ(r.createdOn, 0) << "only an insert sets the creation date";
        EXPECT_EQ(r.noWeekends, QStringLiteral("1"));
    }

    // One record goes through three calls whose order matters: the first fills the empty parent
    // from sysId 40, the second must leave 12 alone, and the third clears it because the entry no
    // longer repeats.
    NotesRecord r;
    r.sysId = 40;
    r.repeatThisDate = 1;
    r.noWeekends = QStringLiteral("3");
    applyNoteRules(r, true, mar15);
    EXPECT_EQ(r.createdOn, mar15);
    EXPECT_EQ(r.parentSysId, 40) << "a repeating entry without a parent is its own base";
    EXPECT_EQ(r.noWeekends, QStringLiteral("3"));
    r.parentSysId = 12;
    applyNoteRules(r, false, mar15);
    EXPECT_EQ(r.parentSysId, 12) << "a generated date keeps its base";
    r.repeatThisDate = 0;
    applyNoteRules(r, false, mar15);
    EXPECT_EQ(r.parentSysId, 0);
}

TEST(RecordRules, FieldChecksGiveTheirMessages)
{
    // The uneven blanks inside the quotes are part of the expected message, which is compared
    // character for character.
    const QString programs = QStringLiteral("' None ',' Internet ','  Document ',' Application'");
    NotesRecord n;
    // Each value is the highest one accepted; 4 and 15 below are one past the limit.
    n.executeProgram = 3;
    n.minutesPrior = 99999999;
    n.daysPrior = 14;
    for (int f : {int(MynExecuteProgram), int(MynMinutesPrior), int(MynDaysPrior)})
        EXPECT_TRUE(checkNotesField(n, f).ok) << f;

    n.executeProgram = 4;
    FieldCheck c = checkNotesField(n, MynExecuteProgram);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.caption, QStringLiteral("Value Error"));
    EXPECT_EQ(c.text, QStringLiteral("The value of MYN:ExecuteProgram must be in the list : ") + programs + QStringLiteral("."));
    // executeProgram still holds the bad 4 here, so the range message also shows that a check
    // looks only at the field asked for.
    n.daysPrior = 15;
    c = checkNotesField(n, MynDaysPrior);
    EXPECT_EQ(c.caption, QStringLiteral("Range Error"));
    EXPECT_EQ(c.text, QStringLiteral("The value of MYN:DaysPrior must be in range 0 .. 14."));
    n.minutesPrior = -1;
    EXPECT_EQ(checkNotesField(n, MynMinutesPrior).text, QStringLiteral("The value of MYN:MinutesPrior must be in range 0 .. 99999999."));

    RemindRecord r;
    r.daysPrior = -1;
    EXPECT_EQ(checkRemindField(r, RemDaysPrior).text, QStringLiteral("The value of REM:DaysPrior must be in range 0 .. 14."));
    r.executeProgram = 9;
    EXPECT_EQ(checkRemindField(r, RemExecuteProgram).text,
              QStringLiteral("The value of REM:ExecuteProgram must be in the list : ") + programs + QStringLiteral("."));

    // Blanks around a code are ignored, but an empty code is refused.
    const std::pair<const char*, bool> codes[] = {{"1", true}, {" 5 ", true}, {"6", false}, {"", false}, {"0", false}};
    for (const auto& [code, ok] : codes) {
        WeekendRecord w;
        w.code = s(code);
        const FieldCheck wc = checkWeekendField(w, WeeCode);
        EXPECT_EQ(wc.ok, ok) << code;
        if (!ok) {
            EXPECT_EQ(wc.text, QStringLiteral("The value of WEE:Code must be in the list : '1 Allow Weekends','2 Move Sat to "
                                              "Fri and Sun to Mon','3 Move to Friday','4 Move to Monday','5 Remove any Weekends'."));
        }
    }
}

} // namespace
