#pragma once
// What an entry's write means for its logs: the name keys (lognamekeys.h) and
// the kept totals (logtotals.h) of the logs of an entry follow its name and
// category. The entries' temporary triggers that keep them write nothing
// themselves: when the entry has logs, they hand the change to the
// connection (SqlDatabase::leaveWork), which writes it in the log file right
// after the entry's statement, in the same transaction. A trigger that could
// write the log file would take the file into every commit of the entries,
// whether the entry has logs or not (SQLite opens every file a statement's
// triggers can write before any condition is looked at), and each such
// commit goes through a super-journal: some eight syncs instead of five.
#include "platform/sqlite.h"

#include <QString>
#include <QStringList>

namespace kn {

// The statement of a trigger's body that has the logs of `entry` take the
// name key `key` and the category `category` (SQL expressions of the row).
QString followEntryNameKey(const QString& entry, const QString& key, const QString& category);
// ... that moves the kept totals of the completed logs of `entry` from
// category `from` to category `to`.
QString followEntryCategory(const QString& entry, const QString& from, const QString& to);

// The statements that write what the triggers handed over (the entry ?1,
// then the key and category, or the categories from and to, ?2 and ?3).
QStringList followEntryStatements();

// Makes the connection's temporary triggers, with the function of the
// program's they call: each connection to the stored tables runs this once
// its files are up to date. False when SQLite refused a statement (the error
// is the connection's).
bool makeConnectionTriggers(SqlDatabase& db);

} // namespace kn
