#include "core/dictionary/entrydelete.h"

#include "core/dictionary/records.h"
#include "core/dictionary/storage.h"

namespace kn {

namespace {

// Runs one prepared statement to its end; false on an error.
bool runStatement(SqlDatabase& db, const QString& sql, int64_t value, std::vector<EntryDeleteWork::Log>* logs = nullptr)
{
    SqlStatement* q = db.prepare(sql);
    if (!q)
        return false;
    q->bind({value});
    int rc = 0;
    while ((rc = q->step()) == 1)
        if (logs)
            logs->push_back({int32_t(q->columnInt(0)), int32_t(q->columnInt(1))});
    q->reset();
    return rc == 0;
}

} // namespace

void runEntryDelete(SqlDatabase& db, EntryDeleteWork& work)
{
    work.logs.clear();
    const auto stop = [&](int rc, const QString& text) {
        work.rc = rc;
        work.errorText = text;
        work.logs.clear();
    };
    SqlTransaction tx(db);
    if (!tx.ok())
        return stop(DbFailed, db.errorText());
    const QString logs = qualifiedTable(LogFileRecord::def());
    const QString notes = qualifiedTable(NotesRecord::def());
    const int64_t id = work.entryId;
    // The logs, pending ones included: read for the windows, then gone in one
    // statement, each row through the log file's triggers.
    if (!runStatement(db, QStringLiteral("SELECT SYSID, CATEGORYTYPE FROM ") + logs
                              + QStringLiteral(" WHERE MYNSYSID=? ORDER BY LogDate, LOGTIME, SYSID"),
                      id, &work.logs)
        || !runStatement(db, QStringLiteral("DELETE FROM ") + logs + QStringLiteral(" WHERE MYNSYSID=?"), id))
        return stop(DbFailed, db.errorText());
    if (!runStatement(db, QStringLiteral("DELETE FROM ") + notes + QStringLiteral(" WHERE SysID=?"), id))
        return stop(DbFailed, db.errorText());
    if (db.changes() == 0)
        return stop(DbNoRecord, QStringLiteral("Notes: no current record to delete"));
    if (work.alsoInside) {
        if (const int rc = work.alsoInside(db); rc != DbOk)
            return stop(rc, db.errorText());
    }
    if (!tx.commit())
        return stop(DbFailed, tx.errorText());
    work.rc = DbOk;
    work.errorText.clear();
}

} // namespace kn
