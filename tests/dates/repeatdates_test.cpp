// Repeat-date generation against dates read off a calendar by hand, the
// weekend rules, and the messages of a run, on real SQLite files.
#include "dates/repeatdates.h"

#include "core/dictionary/managers.h"
#include "dates/datesfixture.h"

#include <gtest/gtest.h>

using namespace kn;
using ktest::DrawerFixture;
using ktest::q;

namespace {

using RepeatDatesTest = ktest::DatesFixture;
using ktest::dn;
using ktest::dns;
using ktest::rule;

// One rule and the dates it must give. The same case checks both the computed schedule and the
// entries a run stores.
struct GenerationCase {
    const char* what;
    // Built by rule() from the base date, the until date, the kind, the weekend code and the masks
    // for weekdays, occurrences and months. In the masks 2 is Monday and 32 Friday, 8 the fourth
    // and 16 the last occurrence, 1 January and 64 July.
    NotesRecord rule;
    // The base date itself is not among them, as its entry already exists. Empty means the run
    // succeeds but writes nothing.
    std::vector<int> expected;   // in the order written
};

TEST_F(RepeatDatesTest, GenerationWritesTheDatesOfTheCalendar)
{
    // The base and until dates bound the date before the weekend rule moves it, so a moved date
    // may fall outside them: with an until date of 31 August 2024, a Saturday, code 4 still writes
    // Monday 2 September. The masks do not count for every kind: a zero mask empties kind 1, a
    // zero month mask also empties kind 3, and kind 2 goes on regardless.
    const GenerationCase cases[] = {
        // Kind 1 never passes the weekend rule: Saturday the 16th stays.
        {"every day, Saturday kept", rule({2024, 3, 13}, {2024, 3, 16}, 1, "5"), dns({{2024, 3, 14}, {2024, 3, 15}, {2024, 3, 16}})},
        {"Mondays and Wednesdays, until on a selected day", rule({2024, 3, 13}, {2024, 3, 27}, 1, "1", 2 | 8),
         dns({{2024, 3, 18}, {2024, 3, 20}, {2024, 3, 25}, {2024, 3, 27}})},
        {"Mondays and Wednesdays, until off a selected day", rule({2024, 3, 13}, {2024, 3, 26}, 1, "1", 2 | 8),
         dns({{2024, 3, 18}, {2024, 3, 20}, {2024, 3, 25}})},
        {"last Friday: the fourth or the fifth", rule({2024, 1, 1}, {2024, 6, 30}, 1, "1", 32, 16),
         dns({{2024, 1, 26}, {2024, 2, 23}, {2024, 3, 29}, {2024, 4, 26}, {2024, 5, 31}, {2024, 6, 28}})},
        {"fourth Friday, also when it is the last", rule({2024, 1, 1}, {2024, 6, 30}, 1, "1", 32, 8),
         dns({{2024, 1, 26}, {2024, 2, 23}, {2024, 3, 22}, {2024, 4, 26}, {2024, 5, 24}, {2024, 6, 28}})},
        {"first week of March only", rule({2024, 2, 20}, {2024, 3, 31}, 1, "1", kAllWeekdays, 1, 4),
         dns({{2024, 3, 1}, {2024, 3, 2}, {2024, 3, 3}, {2024, 3, 4}, {2024, 3, 5}, {2024, 3, 6}, {2024, 3, 7}})},
        {"every day, weekday mask 0", rule({2024, 3, 13}, {2024, 4, 30}, 1, "1", 0), {}},
        {"every day, week mask 0", rule({2024, 3, 13}, {2024, 4, 30}, 1, "1", kAllWeekdays, 0), {}},
        {"every day, month mask 0", rule({2024, 3, 13}, {2024, 4, 30}, 1, "1", kAllWeekdays, kAllOccurrences, 0), {}},
        {"annual on 29 February: leap years only", rule({2024, 2, 29}, {2032, 12, 31}, 2), dns({{2028, 2, 29}, {2032, 2, 29}})},
        {"annual on 1 March of a common year takes 29 February too", rule({2023, 3, 1}, {2025, 3, 31}, 2),
         dns({{2024, 2, 29}, {2024, 3, 1}, {2025, 3, 1}})},
        {"annual ignores the months", rule({2023, 3, 1}, {2024, 3, 31}, 2, "1", 0, 0, 0), dns({{2024, 2, 29}, {2024, 3, 1}})},
        {"1st on a Sunday, rule 3: the last Friday before", rule({2024, 8, 15}, {2024, 10, 31}, 3, "3"),
         dns({{2024, 8, 30}, {2024, 10, 1}})},
        {"1st, rule 5 drops Saturday and Sunday", rule({2024, 5, 15}, {2024, 10, 31}, 3, "5"),
         dns({{2024, 7, 1}, {2024, 8, 1}, {2024, 10, 1}})},
        {"1st, rule 4 moves both to Monday", rule({2024, 5, 15}, {2024, 9, 30}, 3, "4"),
         dns({{2024, 6, 3}, {2024, 7, 1}, {2024, 8, 1}, {2024, 9, 2}})},
        {"1st, rule 2 moves Saturday back and Sunday on", rule({2024, 5, 15}, {2024, 9, 30}, 3, "2"),
         dns({{2024, 5, 31}, {2024, 7, 1}, {2024, 8, 1}, {2024, 9, 2}})},
        {"1st, chosen months only", rule({2024, 1, 15}, {2024, 12, 31}, 3, "1", 0, 0, 1 | 64), dns({{2024, 7, 1}})},
        {"1st, no month chosen", rule({2024, 1, 15}, {2024, 12, 31}, 3, "1", 0, 0, 0), {}},
        {"15th, rule 2", rule({2024, 6, 1}, {2024, 9, 30}, 4, "2"),
         dns({{2024, 6, 14}, {2024, 7, 15}, {2024, 8, 15}, {2024, 9, 16}})},
        {"end of month on a Saturday, rule 4: the Monday after", rule({2024, 8, 1}, {2024, 9, 30}, 5, "4"),
         dns({{2024, 9, 2}, {2024, 9, 30}})},
        {"end of month across the year, February of a leap year", rule({2023, 12, 15}, {2024, 3, 31}, 5, "1"),
         dns({{2023, 12, 31}, {2024, 1, 31}, {2024, 2, 29}, {2024, 3, 31}})},
        {"moved before the base date", rule({2024, 8, 31}, {2024, 9, 1}, 3, "3"), dns({{2024, 8, 30}})},
        {"moved past the until date", rule({2024, 8, 1}, {2024, 8, 31}, 5, "4"), dns({{2024, 9, 2}})},
        {"this day on the 31st: short months get none", rule({2024, 1, 31}, {2024, 12, 31}, 6),
         dns({{2024, 3, 31}, {2024, 5, 31}, {2024, 7, 31}, {2024, 8, 31}, {2024, 10, 31}, {2024, 12, 31}})},
        {"this day on the 30th: no February", rule({2024, 1, 30}, {2024, 4, 30}, 6), dns({{2024, 3, 30}, {2024, 4, 30}})},
        {"this day on the 29th: February of a leap year", rule({2023, 12, 29}, {2024, 3, 31}, 6),
         dns({{2024, 1, 29}, {2024, 2, 29}, {2024, 3, 29}})},
        {"this day on the 29th: no February of a common year", rule({2024, 12, 29}, {2025, 3, 31}, 6),
         dns({{2025, 1, 29}, {2025, 3, 29}})},
    };
    for (const GenerationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The schedule is worked out from the rule alone, before anything is stored, so a failure
        // here points to the date arithmetic and one further down to the writing.
        EXPECT_EQ(repeatSchedule(c.rule).dates, c.expected);
        const int32_t id = storeBase(c.rule);
        // Read back from storage, so that the run starts from the entry as stored, under its own
        // id.
        NotesRecord b = base(id);
        const DateRunResult r = repeatRun(*ctx, b, false, true);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(r.written, int(c.expected.size()));
        EXPECT_EQ(seriesDates(id), c.expected);
    }
    // Checked once after the loop: no case may have raised a message, not even those that write
    // nothing.
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(RepeatDatesTest, WeekendRuleTable)
{
    // A Friday, Saturday and Sunday in a row, so sun + 1 is Monday the 18th. Code 2 goes to the
    // nearer weekday, 3 back to Friday, 4 on to Monday, and 5 gives 0 for "no date". An empty or
    // unknown code leaves the day alone, as code 1 does.
    const int fri = day(2024, 3, 15), sat = day(2024, 3, 16), sun = day(2024, 3, 17);
    const struct {
        const char* code;
        int sat, sun;
    } rules[] = {
        {"1", sat, sun}, {"2", fri, sun + 1}, {"3", fri, fri}, {"4", sun + 1, sun + 1}, {"5", 0, 0}, {"", sat, sun}, {"9", sat, sun},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.code);
        // A weekday passes unchanged under each code, even under 5.
        EXPECT_EQ(noWeekends(fri, q(r.code)), fri);
        EXPECT_EQ(noWeekends(sat, q(r.code)), r.sat);
        EXPECT_EQ(noWeekends(sun, q(r.code)), r.sun);
    }
}

TEST_F(RepeatDatesTest, OccurrenceBits)
{
    // The bits go by the day of the month: 1 for the first seven days, 8 for the 22nd to the 28th,
    // 16 when the same weekday does not come again that month. On 22 March the 29th is still to
    // come, so 8 alone; on 23 February 2024 a week later would be the 30th, so both bits are set.
    // There is no bit for a fifth occurrence: it counts as the last.
    EXPECT_EQ(occurrenceBits(day(2024, 3, 1)), 1);
    EXPECT_EQ(occurrenceBits(day(2024, 3, 22)), 8);       // a fifth Friday follows
    EXPECT_EQ(occurrenceBits(day(2024, 3, 29)), 16);
    EXPECT_EQ(occurrenceBits(day(2024, 2, 23)), 8 | 16);  // the fourth is the last
    EXPECT_EQ(occurrenceBits(day(2024, 2, 29)), 16);      // a fifth Thursday in a leap February
}

TEST_F(RepeatDatesTest, NothingToAddAndInvalidKindsWriteNothingAndSaySo)
{
    const struct {
        NotesRecord rule;
        const char* message;
    } cases[] = {
        {rule({2024, 3, 13}, {2024, 3, 13}, 1), "Dates were the same/There are no repeat dates to add."},
        {rule({2024, 3, 13}, {2024, 3, 1}, 1), "Dates were the same/There are no repeat dates to add."},
        {rule({2024, 3, 13}, {0, 0, 0}, 1), "Dates were the same/There are no repeat dates to add."},
        {rule({2024, 3, 13}, {2024, 4, 1}, 0), "Debug/Invalid Special = 0"},
        {rule({2024, 3, 13}, {2024, 4, 1}, 7), "Debug/Invalid Special = 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case is compared with the whole log, so messages of the case before must go first.
        log.clear();
        const int32_t id = storeBase(c.rule);
        // The base entry is put in the context's current notes record before the call, as well as
        // being named by its id.
        managers(*ctx).notes.rec() = base(id);
        generateDates(*ctx, id);
        EXPECT_TRUE(series(id).empty());
        EXPECT_EQ(log.messages(), QStringList{q(c.message)});
    }
    NotesRecord off = rule({2024, 3, 13}, {2024, 4, 1}, 1);
    // With repeatThisDate at 0 there is nothing to add, although the until date is later and the
    // kind valid.
    off.repeatThisDate = 0;
    EXPECT_TRUE(repeatSchedule(off).nothingToAdd);
}

TEST_F(RepeatDatesTest, AGeneratedEntryIsAFullCopyOnItsOwnDate)
{
    NotesRecord r = rule({2024, 3, 13}, {2024, 3, 14}, 1);
    r.category = 7;
    r.time = 360001;
    r.timeUntil = 396001;
    r.phoneNumber = QStringLiteral("5551234567");
    r.city = QStringLiteral("Springfield");
    r.encrypt = 1;
    // The length is given because of the zero byte: without it the array would end after the first
    // byte, and a copy that cuts notes at a zero would pass unseen.
    r.nNote = QByteArray("\x01\x00\xff secret", 10);
    // An old date on purpose: if the copy took it over instead of being stamped anew, the check
    // below would fail.
    r.createdOn = day(2020, 1, 1);
    const int32_t id = storeBase(r);
    ASSERT_TRUE(repeatRun(*ctx, base(id), false, true).ok);
    // Asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(series(id).size(), 1u);
    const NotesRecord g = series(id)[0];
    EXPECT_NE(g.sysId, id);
    EXPECT_EQ(g.parentSysId, id);
    EXPECT_EQ(g.nDate, day(2024, 3, 14));
    EXPECT_EQ(g.dayNumber, 14);
    EXPECT_EQ(g.createdOn, day(2024, 3, 13));   // today
    EXPECT_EQ(g.lastGenerate, day(2024, 3, 13));
    EXPECT_EQ(g.category, 7);
    EXPECT_EQ(g.time, 360001);
    EXPECT_EQ(g.timeUntil, 396001);
    EXPECT_EQ(g.phoneNumber, r.phoneNumber);
    EXPECT_EQ(g.city, r.city);
    EXPECT_EQ(g.encrypt, 1);
    EXPECT_EQ(g.nNote, r.nNote);
    EXPECT_TRUE(repeatGroupEquals(g, r));
}

TEST_F(RepeatDatesTest, AnUntilDateBeyondTheLastDayGeneratesNoDateBeyondIt)
{
    // An until date stored past 31 December 9999: the series ends on that day.
    NotesRecord r = rule({9999, 12, 28}, {9999, 12, 31}, 1);
    // Added to the stored number directly. Followed to its end, this until date would give 403
    // dates instead of three.
    r.repeatUntil += 400;
    const std::vector<int> expected = dns({{9999, 12, 29}, {9999, 12, 30}, {9999, 12, 31}});
    EXPECT_EQ(repeatSchedule(r).dates, expected);
    const int32_t id = storeBase(r);
    EXPECT_TRUE(repeatRun(*ctx, base(id), false, true).ok);
    EXPECT_EQ(seriesDates(id), expected);
}

TEST_F(RepeatDatesTest, ARefusedInsertIsReportedAfterTheRunAndTheNextDateFollows)
{
    // Four dates are due, the 14th to the 17th. The trigger refuses the 16th alone, and ABORT
    // undoes just that insert while the transaction stays open, so the dates around it can still
    // be written. As a TEMP trigger it belongs to the connection and not to the database file.
    const int32_t id = storeBase(rule({2024, 3, 13}, {2024, 3, 17}, 1));
    // The third date's insert is refused by the database.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON notes.Notes WHEN NEW.NDate = %1 "
        "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END").arg(day(2024, 3, 16))));
    // Once set it stays set, whichever message came inside a transaction. A box shown there would
    // keep the transaction open until it was answered.
    bool messageInsideTransaction = false;
    setMessageHook([&](const MessageRequest& m) {
        messageInsideTransaction = messageInsideTransaction || program.storage().db().inTransaction();
        // The hook hands the message on to the log, which is how it can still be counted below.
        return answerFromMessageLog(m).value_or(0);
    });
    managers(*ctx).notes.rec() = base(id);
    generateDates(*ctx, id);
    // Taken out before the test ends, as the hook refers to a local variable.
    setMessageHook({});
    EXPECT_FALSE(messageInsideTransaction);
    EXPECT_EQ(seriesDates(id), dns({{2024, 3, 14}, {2024, 3, 15}, {2024, 3, 17}}));
    // This also shows that the hook ran; without a message the flag above would be false for no
    // good reason.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith(q("Debug/2 Error = "))) << log.messages()[0].toStdString();
}

} // namespace
