#pragma once
// The entry form's repeat tab without its window: what the tab enables for a
// rule, the values its boxes give the rule, and what OK does with the series
// (generate, regenerate after the two questions, or remove).
#include "core/dictionary/records.h"
#include "core/registry/context.h"
#include "dates/repeatdates.h"

namespace kn {

// What the tab enables for the rule in the record.
struct RepeatTabState {
    bool ruleEnabled = false;      // the until date, its calendar button and the kinds
    bool weekendEnabled = false;
    bool daysEnabled = false;
    bool weeksEnabled = false;
    bool monthsEnabled = false;
    bool forceEnabled = false;     // "Force repeat all dates"
};

// FrmMyNotes:RepeatTab on the record: the until default, the boxes a kind
// does not use unticked, the rule cleared when it does not repeat.
RepeatTabState applyRepeatTab(NotesRecord& rec, int futureDays);

// Ticking "&Repeat this date": every weekday, week and month ticked and the
// until default; unticking clears the rule.
void setRepeatThisDate(NotesRecord& rec, bool on, int futureDays);

// The until date's default: when it is before the entry's date it becomes
// that date plus futureDays when it was 0, else the entry's date.
void applyUntilDefault(NotesRecord& rec, int futureDays);

// What OK does with the series of the entry.
enum class RepeatAction { None, Generate, Regenerate, Remove };
// Whether the action removes the old dates, and whether it makes new ones.
inline bool removesDates(RepeatAction a) { return a == RepeatAction::Regenerate || a == RepeatAction::Remove; }
inline bool generatesDates(RepeatAction a) { return a == RepeatAction::Regenerate || a == RepeatAction::Generate; }

struct RepeatSaveInput {
    int request = 0;              // 1 insert, 2 change
    bool force = false;           // "Force repeat all dates" ticked
    NotesRecord savedGroup;       // SAV:MYN: (the repeat group as the entry was opened)
    int futureDays = 0;
};

// FrmMyNotes:RepeatChanged up to the writes: normalises the rule, asks
// "Generate New Dates?" (and "Save Changes?") when a base entry's rule
// changed, and decides. force may be ticked by the first answer.
RepeatAction decideRepeatSave(NotesRecord& rec, RepeatSaveInput& in);

// A decided save step, its questions answered, ready to be written.
struct RepeatSavePlan {
    RepeatAction action = RepeatAction::None;
};

// The entry's parent id and last generation day as the action leaves them
// (today a day number): a plain entry again, or a base entry generated today.
void applySeriesFields(NotesRecord& rec, RepeatAction action, int today);

// The writes of a decided save step: the one run (messages after it), then
// the entry's new parent id and last generation date. False when the run
// failed: nothing was changed and the form stays open.
bool runRepeatSave(Context& ctx, NotesRecord& rec, RepeatAction action, const DateRunProgress& progress = {});

// The whole save step: the decision, then the one run (messages after it),
// then the entry's new parent id and last generation date. False when the
// run failed: nothing was changed and the form stays open.
bool saveRepeatRule(Context& ctx, NotesRecord& rec, RepeatSaveInput& in, const DateRunProgress& progress = {});

} // namespace kn
