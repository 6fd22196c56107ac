#pragma once
// Reminders: the Remind table filled with the reminders of the next two weeks,
// checked from the main window's timer, and carried out when their moment
// comes (a sound, the entry popped up as a desktop note, its link opened).
//
// A reminder has up to two moments: its time less its minutes prior, on its
// date less its days prior (a moment before midnight lies on the day before),
// and its remind-at time on that day. It fires once, at the first check that
// is less than 100 seconds from a moment, or at the first check after a gap
// (the machine slept, the program was busy, the clock jumped forward) in
// which such an instant lay; it is then marked "Already Done".
#include "core/dictionary/memorytables.h"
#include "core/dictionary/records.h"
#include "drawers/viewers/viewerblock.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace kn {

class Context;

// What firing a reminder does outside the logic. An empty hook does nothing.
struct ReminderActions {
    // Starts the sound file and returns at once.
    std::function<void(const QString& soundFile)> playSound;
    // Opens the entry of the block as a desktop note on a context of its own.
    std::function<void(const ViewerBlock& block)> popUpNote;
    // Opens a web address, document or application (Src:OpenDocument).
    std::function<void(const QString& target)> openLink;
};

// How near a check must come to a moment: less than 100 seconds.
inline constexpr qint64 kReminderNearMs = 100 * 1000;
// The pause between the two plays of the reminder sound.
inline constexpr int kReminderSoundPauseMs = 800;

// The reminder's moments as date-times: its time less its minutes prior, and
// its remind-at time (when it has one), both on its date less its days prior.
struct ReminderMoments {
    QDateTime first;
    std::optional<QDateTime> remindAt;
};
ReminderMoments reminderMoments(const RemindRecord& r);

// Whether a check at `now` fires the row: an instant less than 100 seconds
// from one of its moments lies after `since` (the previous check) and not
// after `now`. With no previous check, or one that lies at or after `now`
// (the clock went back), only `now` itself counts.
bool reminderDue(const RemindRecord& r, const QDateTime& since, const QDateTime& now);

// The day (day number) whose loading takes the entry: its date less its days
// prior, or the day before when its first moment falls before midnight.
int reminderDay(const NotesRecord& entry);

class Reminders : public QObject {
    Q_OBJECT
public:
    explicit Reminders(Context& ctx, QObject* parent = nullptr);

    void setActions(ReminderActions actions) { m_actions = std::move(actions); }
    const ReminderActions& actions() const { return m_actions; }

    // Remind:Load: drops the rows of past dates and adds a row for each entry
    // with a reminder dated within the next 14 days that is due today.
    void load();
    // Remind:Check: fires every due row once. Returns how many fired.
    int check();
    // The timer's full pass: rows still due from before are fired, the table
    // is loaded again, then checked, all against the same previous check, so
    // a reminder missed across midnight or a sleep fires instead of being
    // dropped by the load.
    int fullPass();
    // Remind:Execute: carries out one reminder.
    void execute(const RemindRecord& r);

    int todayMark() const { return m_todayMark; }
    int remindUntil() const { return m_remindUntil; }
    QDateTime lastCheck() const { return m_lastCheck; }

private:
    int checkSince(QDateTime since);

    Context& m_ctx;
    ReminderActions m_actions;
    int m_todayMark = 0;
    int m_remindUntil = 0;
    QDateTime m_lastCheck;
};

} // namespace kn
