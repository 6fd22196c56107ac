/*
 * Does a main window's periodic work, passes the selection on to follower threads and keeps a tray
 * icon in place. A tick reads the clock once and gives that reading to both halves. The follower
 * slots in Context hold the thread to notify, 0 for none, while the mailbox holds the last block
 * for each kind: senders compare with it to leave out repeats, and put the new block in before
 * they notify. TrayKeeper uses the same kind of clock value to space its attempts.
 */
#include "drawers/mainevents.h"

#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <cstdlib>

namespace kn {

// ---- Timer ------------------------------------------------------------------------

MainTimer::MainTimer(Context& ctx, Reminders& reminders, Hooks hooks)
    : m_ctx(ctx), m_reminders(reminders), m_hooks(std::move(hooks))
{
}

void MainTimer::tick()
{
    const QDateTime now = m_ctx.program().clock().now();
    showClock(now);
    passOrCheck(now);
}

void MainTimer::showClock(const QDateTime& now)
{
    // The clock control is redrawn only when its text changes.
    QString picture = m_ctx.settings.registry.timeFormat.trimmed();
    // A blank format in the settings falls back to @T7; the formatted text is cut to 17
    // characters.
    if (picture.isEmpty())
        picture = QStringLiteral("@T7");
    const QString text = formatTime(clockFromTime(now.time()), picture).trimmed().left(17);
    if (text != m_clockText) {
        m_clockText = text;
        if (m_hooks.showClock)
            m_hooks.showClock(text);
    }
}

void MainTimer::passOrCheck(const QDateTime& now)
{
    const int clock = clockFromTime(now.time());
    const int today = dayNumberFromDate(now.date());
    const bool newDay = today != m_reminders.todayMark();
    // 4000000 hundredths are 11 h 6 min 40 s. The difference is signed, so after midnight, when
    // the clock starts low again, it is the changed day number that brings the pass.
    if (clock - m_lastFullPass > kFullPassSpan || newDay) {
        if (newDay && m_hooks.selectAppointments)
            m_hooks.selectAppointments();
        m_reminders.fullPass();
        // A full pass counts as a check too, so the next check waits its whole span from here.
        m_lastFullPass = m_lastRemindCheck = clock;
        if (m_hooks.redrawMonth)
            m_hooks.redrawMonth();
    } else if (std::abs(clock - m_lastRemindCheck) > kCheckSpan) {
        // Due after more than 20 seconds. The absolute difference also lets a check run when the
        // clock has gone back.
        m_reminders.check();
        m_lastRemindCheck = clock;
    }
}

// ---- Followers ----------------------------------------------------------------------

namespace {

struct FollowerSlot {
    int32_t Context::*slot;
    FollowerKind kind;
    int release;
};

// Both codes of a pair lead to the same slot; release is the code sent to a follower that loses
// it. Other codes give nullopt, which handleFollowerNotify answers with false.
std::optional<FollowerSlot> slotOf(int code)
{
    switch (code) {
    case Notify::FollowPostIt:
    case Notify::UnfollowPostIt: return FollowerSlot{&Context::followPostIt, FollowerKind::PostIt, Notify::UnfollowPostIt};
    case Notify::FollowImage:
    case Notify::UnfollowImage: return FollowerSlot{&Context::followImage, FollowerKind::Image, Notify::UnfollowImage};
    case Notify::FollowDayView:
    case Notify::UnfollowDayView: return FollowerSlot{&Context::followDayView, FollowerKind::DayView, Notify::UnfollowDayView};
    default: return std::nullopt;
    }
}

} // namespace

bool handleFollowerNotify(Context& ctx, FollowerMailbox& mailbox, int code, int senderThread, int32_t parameter)
{
    const auto s = slotOf(code);
    if (!s)
        return false;
    int32_t& slot = ctx.*(s->slot);
    const bool announce = code == Notify::FollowPostIt || code == Notify::FollowImage || code == Notify::FollowDayView;
    if (announce) {
        // An announcement without a thread is taken as handled but leaves the slot and the mailbox
        // alone.
        if (parameter == 0)
            return true;
        // The follower it replaces is told to stop following.
        if (slot != 0 && slot != parameter)
            sendNotify(ctx, slot, s->release, 0);
        slot = parameter;
        // What the former follower was sent says nothing about what the new one has seen.
        mailbox.clear(s->kind);
    } else if (slot == senderThread) {
        // Only the thread in the slot can free it. If 7 has replaced 4, a late release from 4
        // changes nothing.
        slot = 0;
        mailbox.clear(s->kind);
    }
    return true;
}

namespace {

ViewerBlock followerBlock(Context& ctx, const NotesRecord& selected, int32_t leaderThread)
{
    ViewerBlock b;
    b.imageName = selected.imageName;
    b.imageTitle = selected.nName;
    b.imagePrefix = QStringLiteral("MYN");
    b.imageSysId = selected.sysId;
    b.callbackId = 0;
    b.caller = leaderThread;
    b.category = ctx.currentDrawer;
    return b;
}

} // namespace

void sendEntryFollowers(Context& ctx, FollowerMailbox& mailbox, const NotesRecord& selected, int32_t leaderThread)
{
    // The image view hears of a new image.
    if (ctx.followImage != 0) {
        // Names are compared, not entries: two entries with the same image cause one notification,
        // and an entry without an image sends nothing.
        const QString image = selected.imageName.trimmed();
        if (!image.isEmpty() && image != mailbox.take(FollowerKind::Image).imageName.trimmed()) {
            const ViewerBlock b = followerBlock(ctx, selected, leaderThread);
            mailbox.put(FollowerKind::Image, b);
            sendNotify(ctx, ctx.followImage, Notify::FollowImage, b.imageSysId);
        }
    }
    // The desktop note of a new entry.
    if (ctx.followPostIt != 0 && mailbox.take(FollowerKind::PostIt).imageSysId != selected.sysId) {
        const ViewerBlock b = followerBlock(ctx, selected, leaderThread);
        mailbox.put(FollowerKind::PostIt, b);
        sendNotify(ctx, ctx.followPostIt, Notify::FollowPostIt, b.imageSysId);
    }
}

void sendFollowers(Context& ctx, FollowerMailbox& mailbox, const NotesRecord& selected, int workingDate)
{
    const int32_t mainThread = ctx.program().mainThread;
    sendEntryFollowers(ctx, mailbox, selected, mainThread);
    // The day view of a new working date, in the appointments drawer only.
    if (ctx.currentDrawer == 8 && ctx.followDayView > 0 && mailbox.take(FollowerKind::DayView).imageSysId != workingDate) {
        ViewerBlock b = followerBlock(ctx, selected, mainThread);
        b.imageName.clear();
        // For the day view this field carries the working date instead of an entry's id, and the
        // comparison above relies on that.
        b.imageSysId = workingDate;
        mailbox.put(FollowerKind::DayView, b);
        sendNotify(ctx, ctx.followDayView, Notify::FollowDayView, b.imageSysId);
    }
}

void releaseFollowers(Context& ctx)
{
    if (ctx.followPostIt != 0)
        sendNotify(ctx, ctx.followPostIt, Notify::UnfollowPostIt, 0);
    if (ctx.followImage != 0)
        sendNotify(ctx, ctx.followImage, Notify::UnfollowImage, 0);
    // The slots are the addresses of the notices, so they are cleared only after sending.
    ctx.followPostIt = ctx.followImage = 0;
    dropLeaderMailbox(ctx.threadNumber());
}

// ---- Tray icon ----------------------------------------------------------------------

void TrayKeeper::addOrChange(int clock, bool alwaysAdd)
{
    // A missing add function counts as a failed attempt.
    if (!m_hasIcon || alwaysAdd)
        m_hasIcon = m_add && m_add();
    else if (m_change)
        m_change();
    // m_retry is both flag and time of the last failure: 0 means nothing is pending, so a clock of
    // 0 is stored as 1.
    m_retry = m_hasIcon ? 0 : std::max(clock, 1);
}

void TrayKeeper::addAtStart(int clock)
{
    addOrChange(clock, true);
}

void TrayKeeper::retryIfDue(int clock)
{
    // The absolute difference keeps retries going past midnight: a failure at 8639000 is due again
    // at clock 100, instead of waiting almost a day.
    if (m_retry != 0 && std::abs(clock - m_retry) > kRetrySpan)
        addOrChange(clock, false);
}

void TrayKeeper::trayRecreated(int clock)
{
    addOrChange(clock, false);
}

} // namespace kn
