#pragma once
// Repeating appointments: the dates a repeat rule selects, the weekend rule
// that keeps, moves or drops a selected date, and the writes that keep a
// series in step with its base entry (generation, removal, re-parenting).
//
//   // the entry form's OK: old series out, new series in, one transaction
//   DateRunResult r = repeatRun(ctx, base, /*removeOld=*/true, /*generate=*/true);
//   showDateRunMessages(r);   // after the transaction, never inside it
//
//   // a deleted base entry: its earliest date carries the series on
//   resetGenerated(ctx, oldBaseId);
#include "core/dictionary/records.h"
#include "core/registry/context.h"
#include "platform/sqlite.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kn {

// The repeat kinds (MYN:SPECIALGROUP).
enum RepeatKind : uint8_t {
    RepeatEveryDay = 1,       // limited by the month, weekday and occurrence masks
    RepeatAnnual = 2,         // this month and day every year
    RepeatFirstOfMonth = 3,
    RepeatFifteenth = 4,
    RepeatEndOfMonth = 5,
    RepeatThisDayOfMonth = 6,
};

inline constexpr uint8_t kAllWeekdays = 127;
inline constexpr uint8_t kAllOccurrences = 31;
inline constexpr int16_t kAllMonths = 4095;

// The weekend rule: the date kept, moved off a Saturday or Sunday, or 0 when
// dropped. Codes "1" keep, "2" Sat to Fri / Sun to Mon, "3" both to Friday,
// "4" both to Monday, "5" drop; any other code keeps the date.
int noWeekends(int date, const QString& rule);

// The occurrence bits of a date in its month: 1, 2, 4, 8 or 16 for the first
// to fifth of its weekday, 24 for a fourth that is also the last.
int occurrenceBits(int date);

// Whether the rule selects candidate date d (before the weekend rule).
// Kinds 3 to 6 are also limited to the chosen months; kind 2 is not.
bool repeatSelects(const NotesRecord& base, int d);

// The dates one generation writes for a base entry, in the order written.
struct RepeatSchedule {
    std::vector<int> dates;
    bool nothingToAdd = false;          // not repeating, or the until date is not after the base date
    std::optional<int> invalidKind;     // a kind other than 1 to 6 stops the run
};
RepeatSchedule repeatSchedule(const NotesRecord& base);

// A generated entry for date d of the base entry (its id is left 0).
NotesRecord generatedEntry(const NotesRecord& base, int32_t baseId, int d, int today);

// ---- Writes --------------------------------------------------------------------

struct DateRunMessage {
    QString text;
    QString caption;
};

// Called now and then while a run walks its candidates.
using DateRunProgress = std::function<void(int done, int total)>;

// How far a run has come, read from another thread than the run's; a stop
// asked here ends the run at its next step (the caller then rolls its
// transaction back, so nothing of the run stays).
struct DateRunGauge {
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};
    std::atomic<bool> stop{false};
};

struct DateRunResult {
    bool ok = true;                       // false: the run's transaction failed (or was stopped) and nothing changed
    bool stopped = false;                 // a stop was asked
    int written = 0;
    int removed = 0;
    // The reminders of the series, kept in step once the transaction is
    // committed: the new dates due today (id and date), and the removed
    // dates that had a Remind row.
    std::vector<std::pair<int32_t, int>> remindAdded;
    std::vector<int32_t> remindRemoved;
    std::vector<DateRunMessage> messages; // to show once the transaction has ended
};

// Removes the generated entries of the base entry (removeOld) and generates its
// dates anew from `base` (generate), both in one transaction, so that a failure
// or a crash leaves the old series or the new one and never half of each. The
// removed dates lose their Remind rows; new dates whose reminder is due today
// get theirs, once the transaction is committed. No message is shown: the
// caller shows result.messages (showDateRunMessages) afterwards.
DateRunResult repeatRun(Context& ctx, const NotesRecord& base, bool removeOld, bool generate,
                        const DateRunProgress& progress = {});

// The writes of repeatRun inside a transaction the caller holds open, so that
// the base entry's own write can join them. A date whose insert fails is
// undone alone and the run goes on. ok false: the transaction is lost and the
// caller rolls it back. The caller hands the result to finishRepeatRun once
// its transaction has ended.
DateRunResult repeatWrites(Context& ctx, const NotesRecord& base, bool removeOld, bool generate,
                           const DateRunProgress& progress = {});
// The same writes on any connection of the storage (a save's own, on a thread
// of its own), with the day the run counts as today and the ids of the
// entries that have a Remind row now; gauge (may be null) tells how far the
// run has come and carries a stop. No context, no message: what the window's
// thread must do after the commit is in the result.
DateRunResult writeSeries(SqlDatabase& db, const NotesRecord& base, bool removeOld, bool generate, int today,
                          const std::vector<int32_t>& remindIds, DateRunGauge* gauge = nullptr,
                          const DateRunProgress& progress = {});
// After the caller's transaction: the reminders of the series when it was
// committed; otherwise the result says that nothing was changed, and why
// when the cause is known.
void finishRepeatRun(Context& ctx, const NotesRecord& base, DateRunResult& result, bool committed,
                     const QString& cause = {});
// The ids of the entries that have a Remind row now, for a run's removal.
std::vector<int32_t> remindedIds(Context& ctx);

// Each message of a run through the program's message box, in order.
void showDateRunMessages(const DateRunResult& result);

// Src:GenerateDates and Src:DelGenerated as single runs, with their messages.
// generateDates reads the base entry from the context's Notes buffer.
void generateDates(Context& ctx, int32_t baseId, const DateRunProgress& progress = {});
void delGenerated(Context& ctx, int32_t baseId);

// Src:ResetGenerated: the earliest generated entry of the old base (by date,
// then time) becomes the new base entry and every other one points to it. The
// old base entry itself is left out, whether it is still stored or not. Inside
// a transaction of the caller it joins it. Returns the new base id, 0 when the
// series had no generated entry. `done`, when given, is false when the series
// could not be read or rewritten.
int32_t resetGenerated(Context& ctx, int32_t oldBaseId, bool* done = nullptr);
// The same on a given connection of the storage (a delete's, on a thread of its own).
int32_t resetGenerated(SqlDatabase& db, int32_t oldBaseId, bool* done = nullptr);

// The filter text callers pass with the old base id ("NOT3:SySID <> 123"),
// read strictly: the id it leaves out, or nullopt for any other text.
std::optional<int32_t> parseResetGeneratedFilter(const QString& filter);

// The main window's entry point, on the connection the caller writes on (the
// delete of tagged entries runs on a write away's): the filter is read by
// parseResetGeneratedFilter and must leave out the old base itself; any other
// text changes nothing (and is traced). No text reaches SQL. False when the
// series could not be read or rewritten.
std::function<bool(SqlDatabase& db, int32_t baseId, const QString& filter)> resetGeneratedService();

} // namespace kn
