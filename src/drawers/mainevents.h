#pragma once
// The main window's events without its widgets: the timer (clock, reminder
// checks, the new-day switch), the follower protocol and the tray icon's
// retries. Everything reads the program's clock, so tests move time by hand.
#include "core/dictionary/records.h"
#include "drawers/reminders/reminders.h"
#include "drawers/viewers/viewerblock.h"

#include <functional>

namespace kn {

class Context;

// The main window's timer. The first tick comes about a second after the
// window opens, later ones every 5 hundredths.
class MainTimer {
public:
    struct Hooks {
        std::function<void(const QString& text)> showClock;   // the clock's text changed
        std::function<void()> selectAppointments;             // a new day: drawer 8
        std::function<void()> redrawMonth;                    // the month grid again
    };
    static constexpr int kFirstIntervalMs = 990;
    static constexpr int kIntervalMs = 50;
    // Hundredths between full passes, and between reminder checks.
    static constexpr int kFullPassSpan = 4000000;
    static constexpr int kCheckSpan = 2000;

    MainTimer(Context& ctx, Reminders& reminders, Hooks hooks);

    // One tick: the clock, then a full pass or a reminder check when one is due.
    void tick();
    // The tick's two halves, for a caller that must hold the second back (a
    // long write runs): the clock reads no file; the full pass and the check
    // read the entries. Both at `now`, the one reading of the clock for the
    // tick. A check held back runs at the next tick that lets it: reminders
    // whose moment passed meanwhile fire then.
    void showClock(const QDateTime& now);
    void passOrCheck(const QDateTime& now);

    const QString& clockText() const { return m_clockText; }
    int lastFullPass() const { return m_lastFullPass; }
    int lastRemindCheck() const { return m_lastRemindCheck; }

private:
    Context& m_ctx;
    Reminders& m_reminders;
    Hooks m_hooks;
    QString m_clockText;
    int m_lastFullPass = 0;
    int m_lastRemindCheck = 0;
};

// ---- Followers ----------------------------------------------------------------

// Handles a follower notification (codes 10 to 15) on the main window's
// context: a follower announcing itself takes its kind's slot (the one it
// replaces is told to stop following) and a release frees the slot of its
// sender; either clears the kind's last-sent block. Answers whether the code
// was one of these.
bool handleFollowerNotify(Context& ctx, FollowerMailbox& mailbox, int code, int senderThread, int32_t parameter);

// Sends the selection to the followers that need it: the image view a new
// image, the desktop note a new entry and (in the appointments drawer) the
// day view a new working date. Each block goes into the mailbox right before
// its notification.
void sendFollowers(Context& ctx, FollowerMailbox& mailbox, const NotesRecord& selected, int workingDate);

// The image view and desktop note part of it, for any leader (the main
// window, a day view): their blocks name leaderThread as the caller.
void sendEntryFollowers(Context& ctx, FollowerMailbox& mailbox, const NotesRecord& selected, int32_t leaderThread);

// A leader other than the main window closes: its desktop note and image view
// stop following (their Sync boxes clear) and its mailbox goes.
void releaseFollowers(Context& ctx);

// ---- Tray icon --------------------------------------------------------------

// Adding the tray icon, retried every 5 seconds while it fails.
class TrayKeeper {
public:
    static constexpr int kRetrySpan = 500;   // hundredths

    // add(): adds the icon, true when it is there. change(): sets its icon and tip again.
    TrayKeeper(std::function<bool()> add, std::function<void()> change) : m_add(std::move(add)), m_change(std::move(change)) {}

    // The start-up event: always adds.
    void addAtStart(int clock);
    // Every event: retries when one is pending and 5 seconds have passed.
    void retryIfDue(int clock);
    // The desktop re-created its tray: adds or changes.
    void trayRecreated(int clock);

    bool hasIcon() const { return m_hasIcon; }
    bool retryPending() const { return m_retry != 0; }

private:
    void addOrChange(int clock, bool alwaysAdd);

    std::function<bool()> m_add;
    std::function<void()> m_change;
    bool m_hasIcon = false;
    int m_retry = 0;
};

} // namespace kn
