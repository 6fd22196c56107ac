#include "dates/appointments/purge.h"

#include "core/dictionary/bulkentries.h"
#include "core/dictionary/records.h"
#include "core/startup/program.h"
#include "dates/appointments/appointmentslist.h"
#include "dates/repeatdates.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "platform/trace.h"

#include <QElapsedTimer>

#include <algorithm>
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

bool OldDatesPurge::runBatch(int n, int timeBoxMs)
{
    if (m_finished || failed())
        return false;
    QElapsedTimer clock;
    clock.start();
    SqlDatabase& db = m_ctx.program().storage().db();
    // The next entries in date order, a few hundred at a time; deleted ones
    // are gone, so each read starts from the beginning.
    std::vector<SqlValue> args;
    QString sql = QStringLiteral("SELECT SysID,ParentSysID,RepeatThisDate,Category FROM ") + notesTable() + where(args);
    sql += QStringLiteral(" ORDER BY NDate,TIME,NName,rowid LIMIT ?");
    SqlStatement* next = db.prepare(sql);
    SqlStatement* del = db.prepare(QStringLiteral("DELETE FROM ") + notesTable() + QStringLiteral(" WHERE SysID=?"));
    if (!next || !del) {
        m_error = db.errorText();
        return false;
    }
    SqlTransaction tx(db);
    if (!tx.ok()) {
        m_error = db.errorText();
        return false;
    }
    // The deletes write the entries' file alone; what the delete triggers
    // would write to the log file is done only for an entry that has logs,
    // so most batches commit one file.
    const bool aside = setEntryDeleteTriggersAside(db);
    std::vector<int32_t> deleted;
    // The series whose base this batch deleted: each is re-parented once, at
    // the end of the batch, not once per date. Until then the later dates of
    // such a series keep pointing at the deleted base, so none of them counts
    // as a base when it is deleted in turn.
    std::vector<int32_t> bases;
    bool exhausted = false, timeUp = false;
    const qint64 deletesMs = std::max<qint64>(timeBoxMs - m_commitMs, timeBoxMs / 3);
    while (!exhausted && !timeUp && !failed() && int(deleted.size()) < n) {
        struct Row {
            int32_t id;
            bool base;
            int64_t category;
        };
        std::vector<Row> rows;
        const int want = std::min(kPurgeRead, n - int(deleted.size()));
        std::vector<SqlValue> a = args;
        a.push_back(int64_t(want));
        next->bind(a);
        int rc = 0;
        while ((rc = next->step()) == 1) {
            const int32_t id = int32_t(next->columnInt(0));
            rows.push_back({id, isBaseEntry(id, int32_t(next->columnInt(1)), uint8_t(next->columnInt(2))), next->columnInt(3)});
        }
        next->reset();
        if (rc < 0) {
            m_error = db.errorText();
            break;
        }
        size_t i = 0;
        for (; i < rows.size() && !timeUp; ++i) {
            del->bind({int64_t(rows[i].id)});
            const int drc = del->step();
            del->reset();
            if (drc < 0) {
                m_error = db.errorText();
                break;
            }
            // Half of what the triggers do is no state to keep: the batch goes whole.
            if (aside && !catchUpEntryDelete(db, rows[i].id, rows[i].category)) {
                m_error = db.errorText();
                tx.rollback();
                writeTrace(QStringLiteral("Pro:DelOlddates"), QStringLiteral("batch rolled back: ") + m_error);
                return false;
            }
            deleted.push_back(rows[i].id);
            if (rows[i].base)
                bases.push_back(rows[i].id);
            timeUp = timeBoxMs > 0 && clock.elapsed() >= deletesMs;
        }
        exhausted = !failed() && i == rows.size() && int(rows.size()) < want;
    }
    if (failed() && !db.inTransaction()) {
        // SQLite gave the whole batch up with the failed delete.
        deleted.clear();
        bases.clear();
    }
    // The earliest date left of each series becomes its base, also when a
    // delete failed: the dates deleted before it stay deleted.
    int reparented = 0;
    bool repointed = true;
    for (int32_t base : bases) {
        bool done = true;
        if (resetGenerated(m_ctx, base, &done) != 0)
            ++reparented;
        repointed = repointed && done;
    }
    // Back before the commit (a rollback puts them back itself).
    if (aside && !restoreEntryDeleteTriggers(db)) {
        if (!failed())
            m_error = db.errorText();
        tx.rollback();
        writeTrace(QStringLiteral("Pro:DelOlddates"), QStringLiteral("batch rolled back: ") + m_error);
        return false;
    }
    if (!repointed) {
        if (!failed())
            m_error = QStringLiteral("The dates of a deleted series could not be given a new base entry.");
        tx.rollback();
        writeTrace(QStringLiteral("Pro:DelOlddates"), QStringLiteral("batch rolled back: ") + m_error);
        return false;
    }
    const qint64 committing = clock.elapsed();
    const bool committed = tx.commit();
    m_commitMs = clock.elapsed() - committing;
    if (!committed) {
        if (!failed())
            m_error = tx.errorText();
        writeTrace(QStringLiteral("Pro:DelOlddates"), QStringLiteral("batch rolled back: ") + m_error);
        return false;
    }
    m_deleted += int(deleted.size());
    m_reparented += reparented;
    const std::set<int32_t> gone(deleted.begin(), deleted.end());
    m_ctx.program().tables().remind.remove([&gone](const RemindRecord& r) { return gone.count(r.sysId) != 0; });
    if (failed())
        return false;
    if (exhausted)
        m_finished = true;
    return !m_finished;
}

QString purgeQuestion(int today, int days)
{
    return QStringLiteral("Delete dates older than: ") + formatDate(purgeCutoff(today, days), u"D4").trimmed()
        + QStringLiteral(" days?||PURGED DATES MAY NOT BE RECOVERED!!");
}

void purgeOldDates(OldDatesPurge& purge, const std::function<bool(int, int)>& between, int n, int timeBoxMs)
{
    while (purge.runBatch(n, timeBoxMs)) {
        if (between && !between(purge.done(), purge.total()))
            return;
    }
    if (between && !purge.refused())
        between(purge.done(), purge.total());
}

} // namespace kn
