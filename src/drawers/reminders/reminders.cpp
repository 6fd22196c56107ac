/*
 * Keeps the Remind table in memory and fires its rows when their moments come. load() fills the
 * table from dated entries, checkSince() picks the due rows, marks them and hands copies to
 * execute(), and check() and fullPass() are the ways in, the latter with a reload. m_lastCheck
 * ties one check to the next: the span from it to now decides what is due. The mark in
 * documentName keeps a row from firing again, and load() leaves rows already present alone, so the
 * mark survives a reload.
 */
#include "drawers/reminders/reminders.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"
#include "platform/trace.h"

#include <QFileInfo>

namespace kn {

namespace {

const QString kProc = QStringLiteral("MainWindow");

QDateTime startOfDay(int day)
{
    return QDateTime(dateFromDayNumber(day), QTime(0, 0));
}

// A clock value (hundredths + 1; 0 no time) as milliseconds after midnight.
qint64 clockMs(int32_t clock)
{
    // Value 1 is midnight itself, so one is taken off first: 3600001 gives 36,000,000 ms, ten
    // o'clock.
    return clock > 0 ? qint64(clock - 1) * 10 : 0;
}

QDateTime firstMoment(int nDate, int daysPrior, int32_t time, int32_t minutesPrior)
{
    // The minutes are widened before the multiplication, which would overflow 32 bits above 35791
    // minutes.
    return startOfDay(nDate - daysPrior).addMSecs(clockMs(time) - qint64(minutesPrior) * 60000);
}

// Whether some instant t with since < t <= now lies less than 100 seconds from the moment.
bool nearIn(const QDateTime& moment, const QDateTime& since, const QDateTime& now)
{
    const qint64 m = moment.toMSecsSinceEpoch();
    const qint64 n = now.toMSecsSinceEpoch();
    if (!since.isValid() || since >= now)
        return n > m - kReminderNearMs && n < m + kReminderNearMs;
    const qint64 s = since.toMSecsSinceEpoch();
    // The span since..now is tested for overlap with the 100 seconds either side of the moment.
    // Last check 9:50, moment 10:00, now 10:30: the span covers the moment, so the row fires late.
    // The 1 ms is there because since itself does not count.
    return n > m - kReminderNearMs && s + 1 < m + kReminderNearMs;
}

bool isFired(const RemindRecord& r)
{
    return r.documentName.trimmed() == reminderDoneMarker();
}

} // namespace

ReminderMoments reminderMoments(const RemindRecord& r)
{
    ReminderMoments m;
    m.first = firstMoment(r.nDate, r.daysPrior, r.time, r.minutesPrior);
    if (r.remindAt != 0)
        m.remindAt = startOfDay(r.nDate - r.daysPrior).addMSecs(clockMs(r.remindAt));
    return m;
}

bool reminderDue(const RemindRecord& r, const QDateTime& since, const QDateTime& now)
{
    const ReminderMoments m = reminderMoments(r);
    if (nearIn(m.first, since, now))
        return true;
    return m.remindAt && nearIn(*m.remindAt, since, now);
}

int reminderDay(const NotesRecord& e)
{
    const QDate d = firstMoment(e.nDate, e.daysPrior, e.time, e.minutesPrior).date();
    // Entry on day 100, one day prior, time 0:05, ten minutes prior: the first moment is 23:55 on
    // day 98, so 98 wins over 99.
    return std::min(e.nDate - e.daysPrior, dayNumberFromDate(d));
}

Reminders::Reminders(Context& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {}

void Reminders::load()
{
    writeTrace(kProc, QStringLiteral("Remind:Load - In"));
    m_todayMark = dayNumberFromDate(m_ctx.program().clock().today());
    m_remindUntil = m_todayMark + 14;
    MemoryTable<RemindRecord>& table = m_ctx.program().tables().remind;
    const int today = m_todayMark;
    // Past rows go whether they fired or not, which is why fullPass checks once before it loads.
    table.remove([today](const RemindRecord& r) { return r.nDate < today; });

    Managers& m = managers(m_ctx);
    auto& view = m_ctx.cursors().notes3;
    Cursor<NotesRecord>::View v;
    v.key = DateKey;
    v.low = SqlValue(int64_t(m_todayMark));
    v.high = SqlValue(int64_t(m_remindUntil));
    v.filters.push_back({7 /* REMINDER */, FilterOp::Equal, SqlValue(int64_t(1))});
    view.setView(std::move(v));
    while (view.next() == DbOk) {
        const NotesRecord& e = view.rec();
        // With today at 1000, an entry dated 1005 with three days prior belongs to day 1002 and is
        // passed over until then.
        if (e.nDate != m_todayMark && reminderDay(e) > m_todayMark)
            continue;
        const int32_t id = e.sysId;
        if (table.find([id](const RemindRecord& r) { return r.sysId == id; }))
            continue;
        // A new row primed from the entry in the view's buffer, checked, and
        // added unless a window added one for the entry meanwhile.
        m.remind.primeRecord();
        if (m.remind.checkAllFields(false) != DbOk) {
            myMessage(QStringLiteral("Error Remind Insert ") + m_ctx.errorText, QStringLiteral("Debug"));
            continue;
        }
        const RemindRecord row = m.remind.rec();
        table.transact([&](std::vector<RemindRecord>& rows) {
            for (const RemindRecord& r : rows)
                if (r.sysId == row.sysId)
                    return;
            // Inserting at the upper bound keeps the rows in primary order without a new sort.
            rows.insert(std::upper_bound(rows.begin(), rows.end(), row, table.primaryOrder()), row);
        });
    }
    view.resetPosition();
}

int Reminders::check()
{
    return checkSince(m_lastCheck);
}

int Reminders::fullPass()
{
    // Saved because the first checkSince moves m_lastCheck to now. With the moved value the second
    // pass would miss newly loaded rows whose moment lay in the gap.
    const QDateTime since = m_lastCheck;
    int fired = checkSince(since);
    load();
    fired += checkSince(since);
    return fired;
}

// since is taken by value: check() passes m_lastCheck itself, which is overwritten below before
// since is used.
int Reminders::checkSince(QDateTime since)
{
    writeTrace(kProc, QStringLiteral("Remind:Check - In"));
    const QDateTime now = m_ctx.program().clock().now();
    m_lastCheck = now;
    // Finding the due rows and marking them fired is one step, so a reminder
    // fires once whatever other windows write meanwhile.
    const std::vector<RemindRecord> due = m_ctx.program().tables().remind.transact([&](std::vector<RemindRecord>& rows) {
        std::vector<RemindRecord> out;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (isFired(*it) || !reminderDue(*it, since, now))
                continue;
            // The copy is taken before the mark goes in, because execute() may need the real
            // documentName as the link to open.
            out.push_back(*it);
            it->documentName = reminderDoneMarker();
        }
        return out;
    });
    // The actions run after the transaction has ended, on the copies, from the table's last due
    // row to its first.
    for (const RemindRecord& r : due)
        execute(r);
    return int(due.size());
}

void Reminders::execute(const RemindRecord& r)
{
    writeTrace(kProc, QStringLiteral("Remind:Execute - In"));
    // The sound twice, 0.8 seconds apart; the pause is a timer.
    if (r.playSound == 1 && m_actions.playSound) {
        const QString file = m_ctx.settings.registry.playSound.trimmed();
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            m_actions.playSound(file);
            m_ctx.program().clock().singleShot(kReminderSoundPauseMs, this, [this, file] {
                // Tested again because setActions may have replaced the hook during the pause.
                if (m_actions.playSound)
                    m_actions.playSound(file);
            });
        }
    }
    if (r.popupNote != 0) {
        if (r.sysId <= 0 && r.nDate > 0)
            return;
        ViewerBlock block;
        block.imagePrefix = QStringLiteral("MYM");
        block.imageSysId = r.sysId;
        block.caller = m_ctx.threadNumber();
        block.category = m_ctx.currentDrawer;
        if (m_actions.popUpNote)
            m_actions.popUpNote(block);
    }
    QString link;
    switch (r.executeProgram) {
    case 1: link = r.internet; break;
    case 2: link = r.documentName; break;
    case 3: link = r.appName; break;
    default: break;
    }
    if (!link.trimmed().isEmpty() && m_actions.openLink)
        m_actions.openLink(link.trimmed());
}

} // namespace kn
