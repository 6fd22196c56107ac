#pragma once
// How many entries of each note drawer fall in each letter group of the name
// order, kept beside the entries (table NameGroups in the entries' file) by
// triggers on Notes, so that any write of an entry keeps them in the same
// transaction and a drawer's list learns its size and where each letter
// starts from a few rows instead of from its whole key.
//
// A row: NDATE (the drawer, below 8: the drawers listed by name), CATEGORY,
// GRP (0 before "A", 1 "A" .. 26 "Z" and whatever sorts after it, as the
// name order compares without regard to case) and N, the number of entries.
// Entries left pending by a crash do not count.
//
// A bulk write of new entries (the contact import) may set the insert trigger
// aside for its transaction, so that each row is written alone, and add its
// rows to the counts itself before the transaction ends; a bulk change of
// entries (the flagged move and category change) may set the update trigger
// aside the same way and change each group's count once.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kn {

// The entries the counts hold: not pending, in a drawer listed by name.
constexpr int64_t kNameGroupDrawersBelow = 8;
inline bool nameGroupCounts(int64_t pending, int64_t drawer) { return pending == 0 && drawer < kNameGroupDrawersBelow; }

// The kept table, qualified by the entries' schema.
QString nameGroupsTable();

// The group of the name column `column` as SQL.
QString nameGroupSql(const QString& column);

// Creates the table and its triggers and fills it from the entries there are;
// running it again gives the same table.
QStringList nameGroupsSchema();

// The trigger that counts each new entry: dropping it, creating it again.
QString dropNameGroupsInsertTrigger();
QString createNameGroupsInsertTrigger();
// Adds the entries whose row ids run from ?1 to ?2 to their counts.
QString nameGroupsAddRows();

// The trigger that follows a changed entry (three statements each time):
// dropping it, creating it again.
QString dropNameGroupsUpdateTrigger();
QString createNameGroupsUpdateTrigger();
// Adds ?4 entries to the count of drawer ?1, category ?2, group ?3 (adding),
// or takes ?4 away from it, the row going when none are left.
QStringList nameGroupsChangeCount(bool adding);

} // namespace kn
