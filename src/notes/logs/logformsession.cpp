// The log form's session. A new log's rate starts at 0: the context's
// program-wide default rate is left as it is, so no later settings save can
// store a changed value.
#include "notes/logs/logformsession.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"
#include "notes/logs/logrules.h"
#include "notes/logs/logstore.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

namespace kn {

// The request is copied in the initialiser list, before the body resets it in the context; a later
// reader of the context finds NoRequest. m_ns is the session's own copy of the drawer settings.
LogFormSession::LogFormSession(Context& ctx)
    : m_ctx(ctx), m_request(ctx.request)
{
    ctx.request = NoRequest;
    ctx.response = NoResponse;
    m_ns = ctx.settings.ns;
}

bool LogFormSession::viewOnly() const
{
    return m_request == ViewRecord;
}

// Reads the id from the context's log cursor and not from m_log, which stays unfilled until
// prepare(), so it can run first. Inserting and viewing pass without a lock test.
bool LogFormSession::lockFree() const
{
    if (m_request != ChangeRecord && m_request != DeleteRecord)
        return true;
    const int32_t id = m_ctx.cursors().logFile.rec().sysId;
    if (!isEditLocked(m_ctx.program(), WinLogUpdate, id))
        return true;
    if (m_request == ChangeRecord)
        myMessage(QStringLiteral("You may only change one copy of a log at a time.||Log currently being edited"),
                  QStringLiteral("Unable to edit log"), QStringLiteral("Exclamation"), MessageButton::Ok);
    else
        myMessage(QStringLiteral("You may not delete this log from here.||Log currently being edited."),
                  QStringLiteral("Unable to delete log"), QStringLiteral("Exclamation"), MessageButton::Ok);
    return false;
}

// Fills m_log, the working copy the form edits. The file manager's buffer sees those edits only
// when accept() copies them back.
void LogFormSession::prepare()
{
    Managers& m = managers(m_ctx);
    if (m_request == InsertRecord) {
        // A copy of the owning entry, taken before the manager primes the new log.
        const NotesRecord owner = m_ctx.cursors().notes.rec();
        m.primeLogFor(owner.sysId);
        LogFileRecord& r = m.logFile.rec();
        const Clock& clock = m_ctx.program().clock();
        r.logDate = dayNumberFromDate(clock.today());
        r.categoryType = m_ctx.currentDrawer;
        r.mynSysId = owner.sysId;
        r.rate = 0;
        r.logTime = newLogTime(clockFromTime(clock.now().time()), m_ctx.settings.registry.timeStep);
        r.description = defaultLogDescription(m_ns, clock);
        r.lrScroll = r.udScroll = 0;
        // Marks the log as primed but not stored. The defaults below, billableTicked() and
        // cancel() depend on it.
        m_new = true;
        m_log = r;
    } else {
        m_log = m_ctx.cursors().logFile.rec();
        // Clears the scroll positions in the working copy only; viewing never writes them back.
        if (m_request == ViewRecord)
            m_log.lrScroll = m_log.udScroll = 0;
    }
    // Only a drawer that records readings gets here. The clock time set above means nothing as a
    // reading, so a new log drops to 0 and stays there unless findLatestReading() finds an earlier
    // one.
    if (logUnit(m_ns) != LogUnit::Time && m_ns.logTime != 1) {
        if (m_new)
            m_log.logTime = 0;
        findLatestReading();
    }
    if (m_new && m_ns.logExpense == 1)
        m_log.rate = 0;

    // The owner is looked up through notes2, so the notes cursor that a new log takes its owner
    // from keeps its record.
    Cursor<NotesRecord>& owner = m_ctx.cursors().notes2;
    owner.rec().sysId = m_log.mynSysId;
    if (owner.fetch(SysIdKey) == DbOk) {
        m_entryName = owner.rec().nName;
        m_entryCategory = owner.rec().category;
    }
}

void LogFormSession::findLatestReading()
{
    LogStore store(m_ctx.program().storage(), m_ctx.program().tables());
    const int drawer = m_new ? m_ctx.currentDrawer : m_log.categoryType;
    const auto latest = store.latestReading(drawer);
    // When the log being changed is itself the latest reading, there is nothing to compare it with
    // and the display stays blank.
    if (!latest || (!m_new && latest->sysId == m_log.sysId))
        return;
    const QString high = formatDate(latest->logDate, u"D17") + QStringLiteral(" - ")
        + formatNumber(engineHours(latest->logTime, m_ns), u"N9.1").trimmed();
    m_displayHigh = high.trimmed();
    if (m_new)
        m_log.logTime = latest->logTime;
}

QString LogFormSession::caption() const
{
    switch (m_request) {
    case ViewRecord: return QStringLiteral("View Log");
    case InsertRecord: return QStringLiteral("Log Will Be Added");
    case ChangeRecord: return QStringLiteral("Log Will Be Changed");
    default: return QString();
    }
}

// A rate other than 0 is kept, and unticking leaves the rate as it is.
void LogFormSession::billableTicked(bool ticked)
{
    m_log.billable = ticked ? 1 : 0;
    if (ticked && m_new && m_log.rate == 0)
        m_log.rate = m_ns.rate;
}

// The fields hold hundredths: an amount of 150 (1.50) at a rate of 4000 (40.00) gives 6000
// (60.00). An amount or rate too wide for its own digits fails in the same way as a product that
// is too large.
bool LogFormSession::computeExpense()
{
    const auto amount = Decimal::fromUnits(m_log.elapsedTime, 7, 2);
    const auto rate = Decimal::fromUnits(m_log.rate, 9, 2);
    const auto expense = amount && rate ? Decimal::multiply(*amount, *rate, 9, 2) : std::nullopt;
    if (!expense)
        return false;
    m_log.expense = expense->units();
    return true;
}

bool LogFormSession::accept()
{
    Managers& m = managers(m_ctx);
    int rc = DbOk;
    if (m_request == InsertRecord) {
        m.logFile.rec() = m_log;
        rc = m.logFile.insert();
    } else if (m_request == ChangeRecord) {
        m.logFile.rec() = m_log;
        rc = m.logFile.positionOn(m_log.sysId);
        if (rc == DbOk)
            rc = m.logFile.update();
    } else if (m_request == DeleteRecord) {
        m.logFile.rec() = m_log;
        rc = m.logFile.positionOn(m_log.sysId);
        if (rc == DbOk)
            rc = m.logFile.remove();
    } else {
        // Viewing writes nothing and sets no response.
        return true;
    }
    // After a failure m_new and both responses are untouched, so the form can try again or cancel.
    if (rc != DbOk)
        return false;
    // The log is stored now, so a later cancel() must not call cancelAutoInc for it.
    m_new = false;
    m_response = RequestCompleted;
    m_ctx.response = RequestCompleted;
    return true;
}

void LogFormSession::cancel()
{
    if (m_new)
        managers(m_ctx).logFile.cancelAutoInc();
    m_new = false;
    m_response = RequestCancelled;
    m_ctx.response = RequestCancelled;
}

} // namespace kn
