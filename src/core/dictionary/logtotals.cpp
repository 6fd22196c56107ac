// The kept log totals: the table, the triggers that keep it, and its first
// filling. A log taken out of a group subtracts its sums; the group's bounds
// (readings, dates) are read again from its logs only when the log held one.
#include "core/dictionary/logtotals.h"

#include "core/dictionary/records.h"

namespace kn {

namespace {

const QString kColumns = QStringLiteral("CATEGORYTYPE, MYNSYSID, LOGS, AMOUNT, EXPENSE, LOWREADING, HIGHREADING, FIRSTDATE, LASTDATE");

QString schema() { return QLatin1String(LogFileRecord::def().schema); }

// A log's share of a billable sum; r is "new" or "old".
QString billed(const QString& r, const char* column)
{
    return QStringLiteral("CASE WHEN %1.BILLABLE = 1 THEN %1.%2 ELSE 0 END").arg(r, QLatin1String(column));
}

// Adds the log r to its group when it is complete.
QString addStatement(const QString& r)
{
    return QStringLiteral(
               "INSERT INTO LogTotals(%2) SELECT %1.CATEGORYTYPE, %1.MYNSYSID, 1, %3, %4, %1.LOGTIME, %1.LOGTIME, %1.LogDate, %1.LogDate "
               "WHERE %1.Pending = 0 ON CONFLICT(CATEGORYTYPE, MYNSYSID) DO UPDATE SET LOGS = LOGS + 1, "
               "AMOUNT = AMOUNT + excluded.AMOUNT, EXPENSE = EXPENSE + excluded.EXPENSE, "
               "LOWREADING = CASE WHEN excluded.LOWREADING <> 0 AND (LOWREADING = 0 OR excluded.LOWREADING < LOWREADING) "
               "THEN excluded.LOWREADING ELSE LOWREADING END, "
               "HIGHREADING = CASE WHEN excluded.HIGHREADING <> 0 AND (HIGHREADING = 0 OR excluded.HIGHREADING > HIGHREADING) "
               "THEN excluded.HIGHREADING ELSE HIGHREADING END, "
               "FIRSTDATE = min(FIRSTDATE, excluded.FIRSTDATE), LASTDATE = max(LASTDATE, excluded.LASTDATE);")
        .arg(r, kColumns, billed(r, "ELAPSEDTIME"), billed(r, "EXPENSE"));
}

// Takes the completed log r out of its group. Nothing here can fail the
// write of the log: a bound that cannot be read again stays as it was.
QString removeStatements(const QString& r)
{
    const QString group = QStringLiteral("CATEGORYTYPE = %1.CATEGORYTYPE AND MYNSYSID = %1.MYNSYSID").arg(r);
    // The group's dates still there, read through the entry's key in date
    // order: the drawer is compared apart (+), or the drawer's keys, which
    // walk every log of the drawer, look cheaper. The last condition is the
    // entry key's own, so the key can serve; it leaves out only the blank log
    // of no entry, which is asked for apart.
    const QString logs = QStringLiteral(
        "FROM LogFile f WHERE f.MYNSYSID = %1.MYNSYSID AND +f.CATEGORYTYPE = %1.CATEGORYTYPE AND f.Pending = 0 "
        "AND NOT (f.MYNSYSID = 0 AND f.LogDate = 0 AND f.LOGTIME = 0)").arg(r);
    const QString blank = QStringLiteral(
        "(%1.MYNSYSID = 0 AND EXISTS (SELECT 1 FROM LogFile f WHERE f.CATEGORYTYPE = %1.CATEGORYTYPE AND f.Pending = 0 "
        "AND f.LogDate = 0 AND f.MYNSYSID = 0 AND f.LOGTIME = 0))").arg(r);
    // The group's readings, from the entry-and-reading index in its order.
    const auto reading = [&](const char* agg) {
        return QStringLiteral("coalesce((SELECT %1(f.LOGTIME) FROM LogFile f WHERE f.MYNSYSID = %2.MYNSYSID "
                              "AND f.CATEGORYTYPE = %2.CATEGORYTYPE AND f.Pending = 0 AND f.LOGTIME <> 0), 0)")
            .arg(QLatin1String(agg), r);
    };
    const auto date = [&](const char* agg) {
        const QString others = QStringLiteral("(SELECT %1(f.LogDate) %2)").arg(QLatin1String(agg), logs);
        return QStringLiteral("CASE WHEN %1 THEN %2(0, coalesce(%3, 0)) ELSE %3 END").arg(blank, QLatin1String(agg), others);
    };
    return QStringLiteral(
               "UPDATE LogTotals SET LOGS = LOGS - 1, AMOUNT = AMOUNT - %3, EXPENSE = EXPENSE - %4 WHERE %2 AND %1.Pending = 0;"
               "DELETE FROM LogTotals WHERE %2 AND LOGS <= 0;"
               "UPDATE LogTotals SET "
               "LOWREADING = CASE WHEN %1.LOGTIME <> 0 AND LOWREADING = %1.LOGTIME THEN %5 ELSE LOWREADING END, "
               "HIGHREADING = CASE WHEN %1.LOGTIME <> 0 AND HIGHREADING = %1.LOGTIME THEN %6 ELSE HIGHREADING END, "
               "FIRSTDATE = CASE WHEN FIRSTDATE = %1.LogDate THEN coalesce(%7, FIRSTDATE) ELSE FIRSTDATE END, "
               "LASTDATE = CASE WHEN LASTDATE = %1.LogDate THEN coalesce(%8, LASTDATE) ELSE LASTDATE END "
               "WHERE %2 AND %1.Pending = 0 "
               "AND ((%1.LOGTIME <> 0 AND %1.LOGTIME IN (LOWREADING, HIGHREADING)) OR %1.LogDate IN (FIRSTDATE, LASTDATE));")
        .arg(r, group, billed(r, "ELAPSEDTIME"), billed(r, "EXPENSE"), reading("min"), reading("max"), date("min"), date("max"));
}

// A sum that cannot fail: the exact integer while it fits 64 bits, else a
// REAL (SQLite's sum() would stop the statement with an error instead). The
// totals read a group whose sum is no integer from its logs.
QString safeSum(const QString& value)
{
    return QStringLiteral("sum((%1) >> 32) * 4294967296 + sum((%1) & 4294967295)").arg(value);
}

} // namespace

QString logTotalsTable() { return schema() + QStringLiteral(".LogTotals"); }

QStringList logTotalsSchema()
{
    const QString s = schema();
    const QString changed = QStringLiteral(
        "old.CATEGORYTYPE IS NOT new.CATEGORYTYPE OR old.MYNSYSID IS NOT new.MYNSYSID OR old.BILLABLE IS NOT new.BILLABLE "
        "OR old.LogDate IS NOT new.LogDate OR old.LOGTIME IS NOT new.LOGTIME OR old.ELAPSEDTIME IS NOT new.ELAPSEDTIME "
        "OR old.EXPENSE IS NOT new.EXPENSE OR old.Pending IS NOT new.Pending");
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.LogTotals(CATEGORYTYPE INTEGER NOT NULL, MYNSYSID INTEGER NOT NULL, "
                       "LOGS INTEGER NOT NULL, AMOUNT INTEGER NOT NULL, EXPENSE INTEGER NOT NULL, "
                       "LOWREADING INTEGER NOT NULL, HIGHREADING INTEGER NOT NULL, FIRSTDATE INTEGER NOT NULL, LASTDATE INTEGER NOT NULL, "
                       "PRIMARY KEY(CATEGORYTYPE, MYNSYSID)) WITHOUT ROWID").arg(s),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1.LOG_TotalsOnInsert AFTER INSERT ON LogFile WHEN new.Pending = 0 BEGIN %2 END")
            .arg(s, addStatement(QStringLiteral("new"))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1.LOG_TotalsOnDelete AFTER DELETE ON LogFile WHEN old.Pending = 0 BEGIN %2 END")
            .arg(s, removeStatements(QStringLiteral("old"))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1.LOG_TotalsOnUpdate AFTER UPDATE OF CATEGORYTYPE, MYNSYSID, BILLABLE, LogDate, "
                       "LOGTIME, ELAPSEDTIME, EXPENSE, Pending ON LogFile WHEN (old.Pending = 0 OR new.Pending = 0) AND (%2) BEGIN %3 %4 END")
            .arg(s, changed, removeStatements(QStringLiteral("old")), addStatement(QStringLiteral("new"))),
        QStringLiteral("DELETE FROM %1.LogTotals").arg(s),
        QStringLiteral("INSERT INTO %1.LogTotals(%2) SELECT CATEGORYTYPE, MYNSYSID, count(*), %3, %4, "
                       "coalesce(min(LOGTIME) FILTER (WHERE LOGTIME <> 0), 0), coalesce(max(LOGTIME) FILTER (WHERE LOGTIME <> 0), 0), "
                       "min(LogDate), max(LogDate) FROM %1.LogFile WHERE Pending = 0 GROUP BY CATEGORYTYPE, MYNSYSID")
            .arg(s, kColumns, safeSum(QStringLiteral("CASE WHEN BILLABLE = 1 THEN ELAPSEDTIME ELSE 0 END")),
                 safeSum(QStringLiteral("CASE WHEN BILLABLE = 1 THEN EXPENSE ELSE 0 END"))),
    };
}

} // namespace kn
