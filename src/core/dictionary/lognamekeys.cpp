// The kept name order of the logs: the table, the triggers that keep it from
// the logs and their entries, and its first filling.
#include "core/dictionary/lognamekeys.h"

#include "core/dictionary/entrylogs.h"
#include "core/dictionary/storage.h"

namespace kn {

namespace {

QString nameKeysSchemaName() { return QLatin1String(LogFileRecord::def().schema); }

// The key of a log whose entry is `n` (a LEFT JOIN's row): NULL columns of a
// gone entry give ''.
QString entryNameKey(const QString& n) { return QStringLiteral("CASE WHEN %1.SysID IS NULL THEN '' ELSE char(1) || %1.NName END").arg(n); }

// Adds the completed log `r` ("new") with its entry looked up.
QString addNameKeyOf(const QString& r)
{
    return QStringLiteral("INSERT OR REPLACE INTO LogNameKeys(SYSID, MYNSYSID, CATEGORYTYPE, LogDate, NAMEKEY, CATEGORY, LOGTIME) "
                          "SELECT %1.SYSID, %1.MYNSYSID, %1.CATEGORYTYPE, %1.LogDate, %2, n.Category, %1.LOGTIME "
                          "FROM (SELECT 1) LEFT JOIN Notes n ON n.SysID = %1.MYNSYSID WHERE %1.Pending = 0;")
        .arg(r, entryNameKey(QStringLiteral("n")));
}

// Whether logs of `entry` have rows here.
QString hasNameKeys(const QString& entry) { return QStringLiteral("EXISTS (SELECT 1 FROM LogNameKeys WHERE MYNSYSID = %1)").arg(entry); }

} // namespace

QString logNameKeysTable() { return nameKeysSchemaName() + QStringLiteral(".LogNameKeys"); }

QString logNameKeysIndex() { return QStringLiteral("LogNameKeys_Order"); }

QString logNameKeysEntryIndex() { return QStringLiteral("LogNameKeys_Entry"); }

QString logReadingsIndex() { return QStringLiteral("LogNameKeys_DayReadings"); }

namespace {

// A day's readings in their order, without the category: an entry's change
// of category then moves none of its logs' entries here, which would fall on
// nearly every page of a key by category (an entry's logs are spread over
// many days). The entry and the id let a reading looked up again pass over
// the logs that are leaving without visiting their rows.
QString createReadingsIndex()
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON LogNameKeys(CATEGORYTYPE, LogDate, LOGTIME, MYNSYSID)")
        .arg(nameKeysSchemaName(), logReadingsIndex());
}

// The browse's order by name. The category stays out of it: a move or a
// change of category gives an entry's logs another one, and an index
// holding it would move an entry for each of those logs, all over its pages
// (an entry's name has no tie to its logs' ids). A filter by category reads
// it from the log's row.
QString createOrderIndex()
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON LogNameKeys(CATEGORYTYPE, NAMEKEY, LogDate)").arg(nameKeysSchemaName(), logNameKeysIndex());
}

} // namespace

QString logTotalsCategoryColumn() { return QStringLiteral("TOTALSCATEGORY"); }

QStringList logNameKeysSchema()
{
    const QString s = nameKeysSchemaName();
    // Filled before its indexes are made: each index is then sorted once,
    // far quicker than growing it a row at a time over millions of logs.
    // A table of an older version (without the readings) is made anew.
    return {
        QStringLiteral("DROP TABLE IF EXISTS %1.LogNameKeys").arg(s),
        QStringLiteral("CREATE TABLE %1.LogNameKeys(SYSID INTEGER PRIMARY KEY, MYNSYSID INTEGER NOT NULL, "
                       "CATEGORYTYPE INTEGER NOT NULL, LogDate INTEGER NOT NULL, NAMEKEY TEXT NOT NULL COLLATE NOCASE, CATEGORY INTEGER, "
                       "LOGTIME INTEGER NOT NULL, %2 INTEGER GENERATED ALWAYS AS (coalesce(CATEGORY, 0)) VIRTUAL)")
            .arg(s, logTotalsCategoryColumn()),
        QStringLiteral("INSERT INTO %1.LogNameKeys(SYSID, MYNSYSID, CATEGORYTYPE, LogDate, NAMEKEY, CATEGORY, LOGTIME) "
                       "SELECT f.SYSID, f.MYNSYSID, f.CATEGORYTYPE, f.LogDate, %2, n.Category, f.LOGTIME FROM %1.LogFile f LEFT JOIN %3 n "
                       "ON n.SysID = f.MYNSYSID WHERE f.Pending = 0")
            .arg(s, entryNameKey(QStringLiteral("n")), qualifiedTable(NotesRecord::def())),
        createOrderIndex(),
        QStringLiteral("CREATE INDEX %1.%2 ON LogNameKeys(MYNSYSID)").arg(s, logNameKeysEntryIndex()),
        createReadingsIndex(),
    };
}

QStringList logReadingsSchema()
{
    // Version 12 kept a day's readings by category.
    return {QStringLiteral("DROP INDEX IF EXISTS %1.LogNameKeys_Readings").arg(nameKeysSchemaName()), createReadingsIndex()};
}

QStringList logNameOrderSchema()
{
    // Version 13's index also held the category.
    return {QStringLiteral("DROP INDEX IF EXISTS %1.%2").arg(nameKeysSchemaName(), logNameKeysIndex()), createOrderIndex()};
}

QStringList logNameKeysTriggers()
{
    const QString logs = qualifiedTable(LogFileRecord::def());
    const QString notes = qualifiedTable(NotesRecord::def());
    return {
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogNameKeysOnInsert AFTER INSERT ON %1 WHEN new.Pending = 0 BEGIN %2 END")
            .arg(logs, addNameKeyOf(QStringLiteral("new"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogNameKeysOnDelete AFTER DELETE ON %1 WHEN old.Pending = 0 BEGIN "
                       "DELETE FROM LogNameKeys WHERE SYSID = old.SYSID; END")
            .arg(logs),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogNameKeysOnUpdate AFTER UPDATE OF SYSID, MYNSYSID, CATEGORYTYPE, LogDate, "
                       "LOGTIME, Pending ON %1 WHEN old.SYSID IS NOT new.SYSID OR old.MYNSYSID IS NOT new.MYNSYSID "
                       "OR old.CATEGORYTYPE IS NOT new.CATEGORYTYPE OR old.LogDate IS NOT new.LogDate OR old.LOGTIME IS NOT new.LOGTIME "
                       "OR old.Pending IS NOT new.Pending BEGIN "
                       "DELETE FROM LogNameKeys WHERE SYSID = old.SYSID; %2 END")
            .arg(logs, addNameKeyOf(QStringLiteral("new"))),
        // An entry's name or category reaches its logs; a gone entry's logs
        // keep their place as logs of no entry. Looked for first (one step
        // of an index), and written after the entry's statement (entrylogs.h).
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogNameKeysOnEntryInsert AFTER INSERT ON %1 WHEN %2 BEGIN %3 END")
            .arg(notes, hasNameKeys(QStringLiteral("new.SysID")),
                 followEntryNameKey(QStringLiteral("new.SysID"), QStringLiteral("char(1) || new.NName"), QStringLiteral("new.Category"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogNameKeysOnEntryUpdate AFTER UPDATE OF NName, Category ON %1 "
                       "WHEN (old.NName IS NOT new.NName OR old.Category IS NOT new.Category) AND %2 BEGIN %3 END")
            .arg(notes, hasNameKeys(QStringLiteral("new.SysID")),
                 followEntryNameKey(QStringLiteral("new.SysID"), QStringLiteral("char(1) || new.NName"), QStringLiteral("new.Category"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogNameKeysOnEntryDelete AFTER DELETE ON %1 WHEN %2 BEGIN %3 END")
            .arg(notes, hasNameKeys(QStringLiteral("old.SysID")),
                 followEntryNameKey(QStringLiteral("old.SysID"), QStringLiteral("''"), QStringLiteral("NULL"))),
    };
}

QString logSortIndex(const char* column) { return QStringLiteral("LOG_SortBy") + QLatin1String(column); }

QStringList logSortIndexesSchema()
{
    const QString s = nameKeysSchemaName();
    QStringList out;
    for (const char* column : {"LOGTIME", "ELAPSEDTIME", "RATE", "EXPENSE", "Description"}) {
        const QString key = QLatin1String(column) == QLatin1String("Description") ? QStringLiteral("Description COLLATE NOCASE")
                                                                                    : QLatin1String(column);
        out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON LogFile(CATEGORYTYPE, %3, LogDate) WHERE Pending = 0")
                   .arg(s, logSortIndex(column), key);
    }
    return out;
}

} // namespace kn
