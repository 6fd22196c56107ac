// Entries written in bulk: the insert triggers set aside and caught up.
#include "core/dictionary/bulkentries.h"

#include "core/dictionary/lognamekeys.h"
#include "core/dictionary/logtotals.h"
#include "core/dictionary/namegroups.h"
#include "core/dictionary/storage.h"

#include <utility>
#include <vector>

namespace kn {

namespace {

struct SetAsideTrigger {
    const char* name;
    QString (*drop)();
    QString (*create)();
};

QString createLogNameKeysEntryInsertTrigger()
{
    for (const QString& sql : logNameKeysTriggers())
        if (sql.contains(QLatin1String(" kn_LogNameKeysOnEntryInsert ")))
            return sql;
    return QString();
}

QString dropLogNameKeysEntryInsertTrigger() { return QStringLiteral("DROP TRIGGER IF EXISTS temp.kn_LogNameKeysOnEntryInsert"); }

const SetAsideTrigger kTriggers[] = {
    {"MYN_GroupsOnInsert", dropNameGroupsInsertTrigger, createNameGroupsInsertTrigger},
    {"kn_LogTotalsOnEntryInsert", dropLogTotalsEntryInsertTrigger, createLogTotalsEntryInsertTrigger},
    {"kn_LogNameKeysOnEntryInsert", dropLogNameKeysEntryInsertTrigger, createLogNameKeysEntryInsertTrigger},
};

bool restoreTriggers(SqlDatabase& db)
{
    bool ok = true;
    for (const SetAsideTrigger& t : kTriggers)
        ok = db.exec(t.create()) && ok;
    return ok;
}

// Whether the entries have no trigger on this event (INSERT, DELETE) but the
// one named `kept`; false also when that cannot be looked at.
bool noOtherTriggers(SqlDatabase& db, const char* event, const char* kept)
{
    const QString on = QLatin1String(event);
    SqlStatement* left = db.prepare(
        QStringLiteral("SELECT count(*) FROM (SELECT name, sql FROM %1.sqlite_master WHERE type = 'trigger' AND tbl_name = 'Notes' "
                       "UNION ALL SELECT name, sql FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = 'Notes') "
                       "WHERE (sql LIKE '%AFTER %2%' OR sql LIKE '%BEFORE %2%' OR sql LIKE '%INSTEAD OF %2%') AND name <> ?")
            .arg(QLatin1String(NotesRecord::def().schema), on));
    if (!left)
        return false;
    left->bind({QString::fromLatin1(kept)});
    const bool none = left->step() == 1 && left->columnInt(0) == 0;
    left->reset();
    return none;
}

// The entries' delete triggers that write the log file, by name.
constexpr std::initializer_list<const char*> kDeleteTriggers = {"kn_LogTotalsOnEntryDelete", "kn_LogNameKeysOnEntryDelete"};

QString triggerSql(const QStringList& statements, const char* name)
{
    for (const QString& sql : statements)
        if (sql.contains(QLatin1Char(' ') + QLatin1String(name) + QLatin1Char(' ')))
            return sql;
    return QString();
}

// Whether the row of `sql` (bound to the entry) is there; -1 when it cannot be looked for.
int exists(SqlDatabase& db, const QString& sql, int64_t entry)
{
    SqlStatement* st = db.prepare(sql);
    if (!st)
        return -1;
    st->bind({entry});
    const int found = st->step() == 1 ? int(st->columnInt(0)) : -1;
    st->reset();
    return found;
}

} // namespace

bool setLogTriggersAside(SqlDatabase& db, std::initializer_list<const char*> names)
{
    bool dropped = true;
    for (const char* name : names)
        dropped = dropped && db.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + QLatin1String(name));
    return dropped;
}

bool restoreLogTriggers(SqlDatabase& db, std::initializer_list<const char*> names)
{
    const QStringList statements = logTotalsTriggers() + logNameKeysTriggers();
    bool ok = true;
    for (const char* name : names) {
        const QString sql = triggerSql(statements, name);
        ok = !sql.isEmpty() && db.exec(sql) && ok;
    }
    return ok;
}

bool setEntryDeleteTriggersAside(SqlDatabase& db)
{
    // The entries' own letter counts stay in the entries' file: their trigger
    // stays. Any other delete trigger on the entries is one this does not know of.
    if (setLogTriggersAside(db, kDeleteTriggers) && noOtherTriggers(db, "DELETE", "MYN_GroupsOnDelete"))
        return true;
    restoreEntryDeleteTriggers(db);
    return false;
}

bool catchUpEntryDelete(SqlDatabase& db, int64_t entry, int64_t category)
{
    // The logs of a gone entry keep their place as logs of no entry, and
    // their totals move from its category to none. Each looked for first
    // (one step of an index): most entries have no logs.
    const int named = exists(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE MYNSYSID = ?)").arg(logNameKeysTable()), entry);
    if (named < 0)
        return false;
    if (named > 0 && !db.run(QStringLiteral("UPDATE %1 SET NAMEKEY = '', CATEGORY = NULL WHERE MYNSYSID = ?").arg(logNameKeysTable()), {entry}))
        return false;
    if (category == 0)
        return true;
    const int logged = exists(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 f WHERE f.MYNSYSID = ? AND f.Pending = 0)")
                                      .arg(qualifiedTable(LogFileRecord::def())), entry);
    if (logged < 0)
        return false;
    if (logged > 0)
        for (const QString& sql : logTotalsMoveEntryLogs())
            if (!db.run(sql, {entry, category, int64_t(0)}))
                return false;
    return true;
}

bool restoreEntryDeleteTriggers(SqlDatabase& db) { return restoreLogTriggers(db, kDeleteTriggers); }

bool setEntryInsertTriggersAside(SqlDatabase& db)
{
    bool dropped = true;
    for (const SetAsideTrigger& t : kTriggers)
        dropped = dropped && db.exec(t.drop());
    // Any insert trigger on the entries left now is one this does not know of.
    if (dropped && noOtherTriggers(db, "INSERT", ""))
        return true;
    restoreTriggers(db);
    return false;
}

bool setEntryUpdateTriggersAside(SqlDatabase& db)
{
    if (db.exec(dropNameGroupsUpdateTrigger()) && noOtherTriggers(db, "UPDATE", ""))
        return true;
    restoreEntryUpdateTriggers(db);
    return false;
}

bool restoreEntryUpdateTriggers(SqlDatabase& db) { return db.exec(createNameGroupsUpdateTrigger()); }

bool catchUpEntryInsertTriggers(SqlDatabase& db, int64_t first, int64_t last)
{
    if (first > 0) {
        if (!db.run(nameGroupsAddRows(), {first, last}))
            return false;
        // Logs that still point at a new entry's id (their entry gone) take
        // its name and, when it has one, its category. Looked for first: an
        // update, even of no row, makes the logs' file part of the commit,
        // which then syncs both files through a super-journal.
        const QString notes = qualifiedTable(NotesRecord::def());
        const QString keys = logNameKeysTable();
        const QString match = QStringLiteral(" WHERE %1.MYNSYSID = n.SysID AND n.rowid BETWEEN ?1 AND ?2").arg(keys);
        SqlStatement* any = db.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1, %2 n").arg(keys, notes) + match + QLatin1Char(')'));
        if (!any)
            return false;
        any->bind({first, last});
        const int found = any->step() == 1 ? int(any->columnInt(0)) : -1;
        any->reset();
        if (found < 0)
            return false;
        if (found > 0
            && !db.run(QStringLiteral("UPDATE %1 SET NAMEKEY = char(1) || n.NName, CATEGORY = n.Category FROM %2 n").arg(keys, notes) + match,
                        {first, last}))
            return false;
        SqlStatement* find = db.prepare(QStringLiteral("SELECT n.SysID, n.Category FROM %1 n WHERE n.rowid BETWEEN ?1 AND ?2 "
                                                       "AND n.Category <> 0 AND EXISTS (SELECT 1 FROM %2 f WHERE f.MYNSYSID = n.SysID "
                                                       "AND f.Pending = 0)")
                                            .arg(notes, qualifiedTable(LogFileRecord::def())));
        if (!find)
            return false;
        find->bind({first, last});
        std::vector<std::pair<int64_t, int64_t>> withLogs;
        int rc = 0;
        while ((rc = find->step()) == 1)
            withLogs.emplace_back(find->columnInt(0), find->columnInt(1));
        find->reset();
        if (rc < 0)
            return false;
        for (const auto& [entry, category] : withLogs)
            for (const QString& sql : logTotalsMoveEntryLogs())
                if (!db.run(sql, {entry, int64_t(0), category}))
                    return false;
    }
    return restoreTriggers(db);
}

} // namespace kn
