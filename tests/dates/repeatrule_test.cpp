// What the repeat tab makes of a rule and what OK decides for the series,
// with the two questions answered in every way.
#include "dates/repeatrule.h"

#include "core/look/message.h"
#include "dates/datesfixture.h"

#include <gtest/gtest.h>

using namespace kn;
using ktest::dn;
using ktest::rule;

namespace {

// Checks how a repeat rule is put in order and what saving it does to the series. The first tests
// work on a record in memory: ticking the rule fills in its groups and an until date, and applying
// the tab clears what the chosen kind has no use for. The decision on OK is then driven by
// scripted answers given through the message hook. The last test stores entries in the fixture's
// database and compares the dates generated from them.
class RepeatRuleTest : public ktest::DatesFixture {};

TEST_F(RepeatRuleTest, TickingTheRuleTicksEveryBoxAndProposesTheUntilDate)
{
    NotesRecord r;
    r.nDate = dn({2024, 3, 13});
    setRepeatThisDate(r, true, 30);
    EXPECT_EQ(r.repeatThisDate, 1);
    EXPECT_EQ(r.dayGroup, kAllWeekdays);
    EXPECT_EQ(r.weekGroup, kAllOccurrences);
    EXPECT_EQ(r.monthGroup, kAllMonths);
    EXPECT_EQ(r.repeatUntil, dn({2024, 3, 13}) + 30);
    // An until date before the entry's own becomes that date.
    r.repeatUntil = dn({2024, 3, 1});
    // The tab is applied to the record as it stands, so 1 March, twelve days before the entry, is
    // raised to 13 March and not replaced by a new proposal of 30 days.
    applyRepeatTab(r, 30);
    EXPECT_EQ(r.repeatUntil, dn({2024, 3, 13}));
    setRepeatThisDate(r, false, 30);
    EXPECT_EQ(r.repeatThisDate, 0);
    EXPECT_EQ(r.repeatUntil, 0);
    EXPECT_EQ(r.dayGroup + r.weekGroup + r.monthGroup, 0);
    EXPECT_EQ(r.specialGroup, 1);
    EXPECT_EQ(r.noWeekends, QStringLiteral("1"));
}

TEST_F(RepeatRuleTest, TheProposedUntilDateStopsAtTheLastDayADateHolds)
{
    NotesRecord r;
    r.nDate = dn({9999, 12, 20});
    // 365 days from 20 December 9999 would run into the year 10000, so the proposal is cut to 31
    // December 9999.
    setRepeatThisDate(r, true, 365);
    EXPECT_EQ(r.repeatUntil, dn({9999, 12, 31}));
}

TEST_F(RepeatRuleTest, EachKindEnablesItsParts)
{
    const struct {
        uint8_t kind;
        bool weekend, days, weeks, months;
        uint8_t dayGroup, weekGroup;
        int16_t monthGroup;
    } cases[] = {
        {1, false, true, true, true, 126, 31, 4095},
        {2, true, false, false, false, 0, 0, 0},
        {3, true, false, false, true, 0, 0, 4095},
        {6, true, false, false, true, 0, 0, 4095},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Each case starts with weekend rule 4 and day bits 126, which are bits 1 to 6, Monday to
        // Saturday. Kind 1 keeps the days but falls back to weekend rule 1; the other kinds keep
        // the 4 and lose the days.
        NotesRecord r = rule({2024, 3, 13}, {2024, 6, 1}, c.kind, "4", 126);
        const RepeatTabState s = applyRepeatTab(r, 30);
        EXPECT_TRUE(s.ruleEnabled);
        EXPECT_EQ(s.weekendEnabled, c.weekend);
        EXPECT_EQ(s.daysEnabled, c.days);
        EXPECT_EQ(s.weeksEnabled, c.weeks);
        EXPECT_EQ(s.monthsEnabled, c.months);
        EXPECT_EQ(r.dayGroup, c.dayGroup);
        EXPECT_EQ(r.weekGroup, c.weekGroup);
        EXPECT_EQ(r.monthGroup, c.monthGroup);
        EXPECT_EQ(r.noWeekends, c.kind == 1 ? QStringLiteral("1") : QStringLiteral("4"));
        EXPECT_FALSE(s.forceEnabled);   // never generated yet
    }
}

TEST_F(RepeatRuleTest, OkDecidesWithTheQuestionsAnsweredEveryWay)
{
    const int yes = MessageButton::Yes, no = MessageButton::No;
    const struct {
        const char* what;
        int request;
        bool isBase;
        bool changed;
        bool off;
        bool force;
        std::vector<int> answers;
        RepeatAction action;
        int asked;
        bool keepsNewRule;
    } cases[] = {
        {"a new repeat", InsertRecord, false, true, false, false, {}, RepeatAction::Generate, 0, true},
        {"changed, Yes", ChangeRecord, true, true, false, false, {yes}, RepeatAction::Regenerate, 1, true},
        {"changed, No then Yes", ChangeRecord, true, true, false, false, {no, yes}, RepeatAction::None, 2, true},
        {"changed, No then No", ChangeRecord, true, true, false, false, {no, no}, RepeatAction::None, 2, false},
        {"forced, unchanged", ChangeRecord, true, false, false, true, {}, RepeatAction::Regenerate, 0, true},
        {"unchanged", ChangeRecord, true, false, false, false, {}, RepeatAction::None, 0, true},
        {"switched off", ChangeRecord, true, true, true, false, {}, RepeatAction::Remove, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NotesRecord old = rule({2024, 3, 13}, {2024, 6, 1}, 1, "1", 8);
        NotesRecord r = old;
        r.sysId = 40;
        // A base entry is its own parent, here 40 and 40, and carries the day it last generated; a
        // new repeat has 0 in both.
        r.parentSysId = c.isBase ? 40 : 0;
        r.lastGenerate = c.isBase ? dn({2024, 3, 1}) : 0;
        // Bit 3 is Wednesday and bit 5 is Friday, so the changed rule is 8 | 32 = 40 against the
        // stored 8.
        if (c.changed)
            r.dayGroup = 8 | 32;
        if (c.off)
            setRepeatThisDate(r, false, 30);
        RepeatSaveInput in;
        in.request = c.request;
        in.force = c.force;
        if (c.isBase)
            in.savedGroup = old;
        size_t asked = 0;
        // The number of answers used so far tells which question is due: with 0 used it must be
        // the one about new dates, after that the one about saving the changes.
        setMessageHook([&](const MessageRequest& m) {
            EXPECT_EQ(m.caption, asked == 0 ? QStringLiteral("Generate New Dates?") : QStringLiteral("Save Changes?"));
            EXPECT_EQ(m.defaultButton, yes);
            return asked < c.answers.size() ? c.answers[asked++] : 0;
        });
        EXPECT_EQ(decideRepeatSave(r, in), c.action);
        // The hook holds references to this pass's locals, so it must be gone before they are.
        setMessageHook({});
        EXPECT_EQ(int(asked), c.asked);
        // Switching off clears the day group, so there is no rule left to compare. Otherwise No to
        // both questions must put the stored rule back into the record: 40 becomes 8 again.
        if (!c.off) {
            EXPECT_EQ(r.dayGroup, c.keepsNewRule && c.changed ? 8 | 32 : 8);
        }
    }
}

TEST_F(RepeatRuleTest, SavingANewRepeatMakesABaseEntryWithItsDates)
{
    NotesRecord r = rule({2024, 3, 13}, {2024, 3, 27}, 1, "1", 8);
    // The entry is stored first because the series needs its id: the base becomes its own parent,
    // and its dates point to it.
    const int32_t id = addEntry(r);
    r.sysId = id;
    RepeatSaveInput in;
    in.request = InsertRecord;
    ASSERT_TRUE(saveRepeatRule(*ctx, r, in));
    EXPECT_EQ(r.parentSysId, id);
    EXPECT_EQ(r.lastGenerate, dn({2024, 3, 13}));
    // The base's own day, 13 March, is not among the series dates; the Wednesdays up to and
    // including the until date are.
    EXPECT_EQ(seriesDates(id), ktest::dns({{2024, 3, 20}, {2024, 3, 27}}));
    // Annual: the boxes are stored as 0.
    NotesRecord a = rule({2024, 3, 13}, {2026, 3, 31}, 2);
    a.sysId = addEntry(a);
    ASSERT_TRUE(saveRepeatRule(*ctx, a, in));
    EXPECT_EQ(a.dayGroup + a.weekGroup + a.monthGroup, 0);
    EXPECT_EQ(seriesDates(a.sysId), ktest::dns({{2025, 3, 13}, {2026, 3, 13}}));
}

} // namespace
