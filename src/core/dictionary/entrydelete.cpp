#include "core/dictionary/entrydelete.h"

#include "core/dictionary/bulkentries.h"
#include "core/dictionary/lognamekeys.h"
#include "core/dictionary/logtotals.h"
#include "core/dictionary/records.h"
#include "core/dictionary/storage.h"

namespace kn {

namespace {

// Runs one prepared statement to its end; false on an error.
bool runStatement(SqlDatabase& db, const QString& sql, const std::vector<SqlValue>& values,
                  std::vector<EntryDeleteWork::Log>* logs = nullptr)
{
    SqlStatement* q = db.prepare(sql);
    if (!q)
        return false;
    q->bind(values);
    int rc = 0;
    while ((rc = q->step()) == 1)
        if (logs)
            logs->push_back({int32_t(q->columnInt(0)), int32_t(q->columnInt(1))});
    q->reset();
    return rc == 0;
}

// The log file's triggers that follow each deleted log into the kept totals
// and the name order, set aside while the entry's logs go together.
constexpr std::initializer_list<const char*> kLogDeleteTriggers = {"kn_LogTotalsOnDelete", "kn_LogNameKeysOnDelete"};

// The category the entry's logs count under in the kept totals; -1 on an error.
int64_t categoryOfEntry(SqlDatabase& db, int64_t entry)
{
    SqlStatement* q = db.prepare(QStringLiteral("SELECT coalesce((SELECT Category FROM %1 WHERE SysID=?), 0)")
                                     .arg(qualifiedTable(NotesRecord::def())));
    if (!q)
        return -1;
    q->bind({entry});
    const int64_t category = q->step() == 1 ? q->columnInt(0) : -1;
    q->reset();
    return category;
}

// Deletes every log of the entry (pending ones too). Each log's own trigger
// would take it out of the kept totals and the name order one row at a time,
// with some ten statements per log; here the entry's logs leave the totals
// together first (a few statements over the entry's logs and the rows they
// are in), their name order goes in one statement, and the triggers are set
// aside for the delete, inside the transaction (a rollback puts them back too).
bool deleteLogsOf(SqlDatabase& db, int64_t entry)
{
    const int64_t category = categoryOfEntry(db, entry);
    if (category < 0)
        return false;
    for (const QString& sql : logTotalsTakeEntryLogsOut())
        if (!runStatement(db, sql, {entry, category}))
            return false;
    return setLogTriggersAside(db, kLogDeleteTriggers)
           && runStatement(db, QStringLiteral("DELETE FROM %1 WHERE MYNSYSID=?").arg(logNameKeysTable()), {entry})
           && runStatement(db, QStringLiteral("DELETE FROM %1 WHERE MYNSYSID=?").arg(qualifiedTable(LogFileRecord::def())), {entry})
           && restoreLogTriggers(db, kLogDeleteTriggers);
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
    // The logs, pending ones included: read for the windows, then gone. An
    // entry without logs leaves the log file out of the transaction.
    if (!runStatement(db, QStringLiteral("SELECT SYSID, CATEGORYTYPE FROM ") + logs
                              + QStringLiteral(" WHERE MYNSYSID=? ORDER BY LogDate, LOGTIME, SYSID"),
                      {id}, &work.logs)
        || (!work.logs.empty() && !deleteLogsOf(db, id)))
        return stop(DbFailed, db.errorText());
    if (!runStatement(db, QStringLiteral("DELETE FROM ") + notes + QStringLiteral(" WHERE SysID=?"), {id}))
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
