#pragma once
// Many new entries written in one transaction (the contact import) without
// the entries' insert triggers: each row then goes alone, with no statement
// journal written per row, and before the transaction ends what the triggers
// would have done is done once for all the new rows (their letter counts,
// the logs that already point at a new entry's id, the name order of those
// logs). An insert trigger on the entries that this does not know of keeps
// every trigger in place, so nothing kept beside the entries is ever missed.
#include "platform/sqlite.h"

#include <cstdint>
#include <initializer_list>

namespace kn {

// Sets the insert triggers of the entries aside inside the open transaction;
// false, with every trigger in place, when that cannot be done now.
bool setEntryInsertTriggersAside(SqlDatabase& db);

// Does for the new entries with row ids first..last (none when first is 0)
// what the insert triggers would have done, and puts the triggers back.
bool catchUpEntryInsertTriggers(SqlDatabase& db, int64_t first, int64_t last);

// Entries deleted one by one in a long run of transactions (the purge of old
// dates): the entries' delete triggers that write the log file are set
// aside for the transaction, and each delete is followed by what they would
// have done, which writes the log file only for an entry that has logs. A
// trigger's statement makes its file part of every transaction that runs
// the statement it hangs on, whether or not it fires, and a commit of two
// files goes through a super-journal with some three times the syncs.
// False, with every trigger in place, when they cannot be set aside now
// (a delete trigger on the entries this does not know of).
bool setEntryDeleteTriggersAside(SqlDatabase& db);
// What the set-aside triggers do once the entry (of this category) is deleted.
bool catchUpEntryDelete(SqlDatabase& db, int64_t entry, int64_t category);
// Puts them back, inside the same transaction (a rollback puts them back too).
bool restoreEntryDeleteTriggers(SqlDatabase& db);

// Entries changed in bulk (the flagged move and category change): the
// trigger that keeps the letter counts of each changed entry is set aside
// inside the open transaction, and the write changes each count once for all
// its entries (nameGroupsChangeCount). False, with the trigger in place, when
// an update trigger on the entries this does not know of is there (the
// connection's own log triggers are to be set aside first).
bool setEntryUpdateTriggersAside(SqlDatabase& db);
// Puts it back, inside the same transaction (a rollback puts it back too).
bool restoreEntryUpdateTriggers(SqlDatabase& db);

// The connection's temporary triggers that keep the logs' totals and name
// order, by name: set aside inside the open transaction, and put back from
// the statements that made them (a rollback puts them back too).
bool setLogTriggersAside(SqlDatabase& db, std::initializer_list<const char*> names);
bool restoreLogTriggers(SqlDatabase& db, std::initializer_list<const char*> names);

} // namespace kn
