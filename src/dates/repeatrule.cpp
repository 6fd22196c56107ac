/*
 * Keeps an entry's repeat rule consistent and turns it into at most one write run over its series.
 * The tab functions normalise the record in place, clearing whatever the chosen kind does not use.
 * On a save, decideRepeatSave applies the same normalisation, asks its questions and picks an
 * action; runRepeatSave then performs it, and the series fields change only after the run has
 * succeeded. The record is shared by all these steps, so the decision must come before the run.
 */
#include "dates/repeatrule.h"

#include "core/look/message.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"

#include <algorithm>
#include <utility>

namespace kn {

namespace {

const QString kQuestion = QStringLiteral("ICON:Question");

// The parent id and last generation day stay untouched, so decideRepeatSave can still find a
// series to remove after the rule is cleared.
void clearRule(NotesRecord& rec)
{
    rec.dayGroup = 0;
    rec.weekGroup = 0;
    rec.monthGroup = 0;
    rec.specialGroup = RepeatEveryDay;
    rec.noWeekends = QStringLiteral("1");
    rec.repeatUntil = 0;
}

// The id test matters for an entry not yet numbered: with both ids 0 it would otherwise pass as
// its own base.
bool isBase(const NotesRecord& rec) { return rec.parentSysId == rec.sysId && rec.sysId != 0; }

} // namespace

// With entry date 80000 and futureDays 365, an until date of 0 becomes 80365, 79990 becomes 80000,
// and 80100 stays.
void applyUntilDefault(NotesRecord& rec, int futureDays)
{
    // The default reaches no further than the last day a date can hold.
    if (rec.repeatUntil < rec.nDate)
        rec.repeatUntil = rec.repeatUntil == 0 ? std::min(rec.nDate + futureDays, lastDayNumber()) : rec.nDate;
}

RepeatTabState applyRepeatTab(NotesRecord& rec, int futureDays)
{
    RepeatTabState s;
    if (rec.repeatThisDate != 1) {
        clearRule(rec);
        return s;
    }
    s.ruleEnabled = true;
    s.forceEnabled = rec.lastGenerate > 0;
    applyUntilDefault(rec, futureDays);
    switch (rec.specialGroup) {
    case RepeatEveryDay:
        // The weekend choice is disabled for this kind, so a code left from another kind must not
        // go on moving or dropping dates.
        rec.noWeekends = QStringLiteral("1");
        s.daysEnabled = s.weeksEnabled = s.monthsEnabled = true;
        break;
    case RepeatAnnual:
        s.weekendEnabled = true;
        rec.dayGroup = 0;
        rec.weekGroup = 0;
        rec.monthGroup = 0;
        break;
    case RepeatFirstOfMonth:
    case RepeatFifteenth:
    case RepeatEndOfMonth:
    case RepeatThisDayOfMonth:
        s.weekendEnabled = true;
        rec.dayGroup = 0;
        rec.weekGroup = 0;
        s.monthsEnabled = true;
        break;
    // An unknown kind keeps its masks, and only the rule controls, with force if already
    // generated, are enabled.
    default:
        break;
    }
    return s;
}

void setRepeatThisDate(NotesRecord& rec, bool on, int futureDays)
{
    if (!on) {
        rec.repeatThisDate = 0;
        clearRule(rec);
        return;
    }
    rec.repeatThisDate = 1;
    rec.dayGroup = kAllWeekdays;
    rec.weekGroup = kAllOccurrences;
    rec.monthGroup = kAllMonths;
    if (rec.specialGroup == 0)
        rec.specialGroup = RepeatEveryDay;
    if (rec.noWeekends.trimmed().isEmpty())
        rec.noWeekends = QStringLiteral("1");
    applyUntilDefault(rec, futureDays);
}

RepeatAction decideRepeatSave(NotesRecord& rec, RepeatSaveInput& in)
{
    // 1-3: the rule as it is stored.
    if (rec.noWeekends.trimmed().isEmpty())
        rec.noWeekends = QStringLiteral("1");
    if (rec.repeatThisDate == 1)
        applyRepeatTab(rec, in.futureDays);
    // The kind alone is enough: an annual rule sums to 0+0+0+2. A repeating entry fails only when
    // its kind and all masks add up to nothing.
    if (!(rec.repeatThisDate == 1 && rec.dayGroup + rec.weekGroup + rec.monthGroup + rec.specialGroup > 0)) {
        rec.repeatThisDate = 0;
        clearRule(rec);
        in.force = false;
    }
    const bool repeats = rec.repeatThisDate == 1;
    // 4: a base entry whose rule changed.
    if (repeats && rec.lastGenerate != 0 && in.request == ChangeRecord && !repeatGroupEquals(rec, in.savedGroup)
        && isBase(rec) && !in.force) {
        const int answer = myMessage(QStringLiteral("Repeating Date criteria has been modified. Would you like to "
                                                    "regenerate all the future dates?"),
                                     QStringLiteral("Generate New Dates?"), kQuestion,
                                     MessageButton::Yes | MessageButton::No, MessageButton::Yes);
        if (answer == MessageButton::Yes) {
            // Makes the base entry test below choose Regenerate. After a No, either answer to the
            // second question leaves the existing dates alone.
            in.force = true;
        } else {
            const int keep = myMessage(QStringLiteral("Would you like to save the Repeating Date changes that you made?"),
                                       QStringLiteral("Save Changes?"), kQuestion, MessageButton::Yes | MessageButton::No,
                                       MessageButton::Yes);
            if (keep != MessageButton::Yes)
                copyRepeatGroup(rec, in.savedGroup);
        }
    }
    // 5-6.
    if (rec.repeatThisDate == 1) {
        if (isBase(rec) && in.force)
            return RepeatAction::Regenerate;
        // No series yet, so there is nothing to remove first. Generated entries and unforced base
        // entries fall through to None.
        if (rec.parentSysId == 0)
            return RepeatAction::Generate;
        return RepeatAction::None;
    }
    if (!repeatGroupEquals(rec, in.savedGroup) && rec.parentSysId != 0)
        return RepeatAction::Remove;
    return RepeatAction::None;
}

bool saveRepeatRule(Context& ctx, NotesRecord& rec, RepeatSaveInput& in, const DateRunProgress& progress)
{
    return runRepeatSave(ctx, rec, decideRepeatSave(rec, in), progress);
}

void applySeriesFields(NotesRecord& rec, RepeatAction action, int today)
{
    if (action == RepeatAction::Remove) {
        rec.parentSysId = 0;
    } else {
        rec.lastGenerate = today;
        rec.parentSysId = rec.sysId;
    }
}

bool runRepeatSave(Context& ctx, NotesRecord& rec, RepeatAction action, const DateRunProgress& progress)
{
    // Must return before applySeriesFields, which would stamp None as a base entry generated
    // today.
    if (action == RepeatAction::None)
        return true;
    const DateRunResult result = repeatRun(ctx, rec, removesDates(action), generatesDates(action), progress);
    // Shown before the result is tested, so a failed run's messages appear too.
    showDateRunMessages(result);
    if (!result.ok)
        return false;
    applySeriesFields(rec, action, dayNumberFromDate(ctx.program().clock().today()));
    return true;
}

} // namespace kn
