#include "dates/appointments/purge.h"

#include "core/dictionary/records.h"
#include "core/startup/program.h"
#include "dates/appointments/appointmentslist.h"
#include "dates/repeatdates.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "platform/trace.h"

#include <set>

namespace kn {

namespace {

QString notesTable() { return qualifiedTable(NotesRecord::def()); }

} // namespace

OldDatesPurge::OldDatesPurge(Context& ctx, int days)
    : m_ctx(ctx), m_days(days), m_cutoff(purgeCutoff(dayNumberFromDate(ctx.program().clock().today()), days))
{
    if (refused()) {
        m_finished = true;
        return;
    }
    for (const CategoryRecord& c : ctx.program().tables().categories.rows([](const CategoryRecord& c) { return c.hidden != 0; }))
        m_hidden.push_back(int64_t(c.sysId));
    std::vector<SqlValue> args;
    SqlStatement* st = ctx.program().storage().db().prepare(QStringLiteral("SELECT count(*) FROM ") + notesTable() + where(args));
    if (st) {
        st->bind(args);
        if (st->step() == 1)
            m_total = int(st->columnInt(0));
        st->reset();
    }
}

// Dated entries up to the cut-off whose category is not hidden; undated
// drawers (1 to 10) never.
QString OldDatesPurge::where(std::vector<SqlValue>& args) const
{
    QString w = QStringLiteral(" WHERE Pending=0 AND NDate>10 AND NDate<=?");
    args.push_back(int64_t(m_cutoff));
    if (!m_hidden.empty()) {
        w += QStringLiteral(" AND Category NOT IN (?") + QStringLiteral(",?").repeated(int(m_hidden.size()) - 1) + QStringLiteral(")");
        args.insert(args.end(), m_hidden.begin(), m_hidden.end());
    }
    return w;
}

bool OldDatesPurge::runBatch(int n)
{
    if (m_finished || failed())
        return false;
    SqlDatabase& db = m_ctx.program().storage().db();
    // The next entries in date order; deleted ones are gone, so each batch
    // starts from the beginning.
    std::vector<SqlValue> args;
    QString sql = QStringLiteral("SELECT SysID FROM ") + notesTable() + where(args);
    sql += QStringLiteral(" ORDER BY NDate,TIME,NName,rowid LIMIT ?");
    args.push_back(int64_t(n));
    std::vector<int32_t> ids;
    if (SqlStatement* st = db.prepare(sql)) {
        st->bind(args);
        while (st->step() == 1)
            ids.push_back(int32_t(st->columnInt(0)));
        st->reset();
    } else {
        m_error = db.errorText();
        return false;
    }
    if (ids.empty()) {
        m_finished = true;
        return false;
    }

    SqlStatement* read = db.prepare(QStringLiteral("SELECT ParentSysID,RepeatThisDate FROM ") + notesTable() + QStringLiteral(" WHERE SysID=?"));
    SqlStatement* del = db.prepare(QStringLiteral("DELETE FROM ") + notesTable() + QStringLiteral(" WHERE SysID=?"));
    if (!read || !del) {
        m_error = db.errorText();
        return false;
    }
    std::vector<int32_t> deleted;
    int reparented = 0;
    SqlTransaction tx(db);
    if (!tx.ok()) {
        m_error = db.errorText();
        return false;
    }
    for (int32_t id : ids) {
        // Whether it is a base entry is read now: an earlier re-parenting in
        // this run may have made it one.
        read->bind({int64_t(id)});
        if (read->step() != 1) {
            read->reset();
            continue;
        }
        const bool base = isBaseEntry(id, int32_t(read->columnInt(0)), uint8_t(read->columnInt(1)));
        read->reset();
        del->bind({int64_t(id)});
        const int rc = del->step();
        del->reset();
        if (rc < 0) {
            m_error = db.errorText();
            break;
        }
        deleted.push_back(id);
        if (base && resetGenerated(m_ctx, id) != 0)
            ++reparented;
    }
    if (failed() || !tx.commit()) {
        if (!failed())
            m_error = db.errorText();
        tx.rollback();
        writeTrace(QStringLiteral("Pro:DelOlddates"), QStringLiteral("batch rolled back: ") + m_error);
        return false;
    }
    m_deleted += int(deleted.size());
    m_reparented += reparented;
    const std::set<int32_t> gone(deleted.begin(), deleted.end());
    m_ctx.program().tables().remind.remove([&gone](const RemindRecord& r) { return gone.count(r.sysId) != 0; });
    if (int(ids.size()) < n)
        m_finished = true;
    return !m_finished;
}

QString purgeQuestion(int today, int days)
{
    return QStringLiteral("Delete dates older than: ") + formatDate(purgeCutoff(today, days), u"D4").trimmed()
        + QStringLiteral(" days?||PURGED DATES MAY NOT BE RECOVERED!!");
}

void purgeOldDates(OldDatesPurge& purge, const std::function<bool(int, int)>& between)
{
    while (purge.runBatch()) {
        if (between && !between(purge.done(), purge.total()))
            return;
    }
    if (between && !purge.refused())
        between(purge.done(), purge.total());
}

} // namespace kn
