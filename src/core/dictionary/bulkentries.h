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

namespace kn {

// Sets the insert triggers of the entries aside inside the open transaction;
// false, with every trigger in place, when that cannot be done now.
bool setEntryInsertTriggersAside(SqlDatabase& db);

// Does for the new entries with row ids first..last (none when first is 0)
// what the insert triggers would have done, and puts the triggers back.
bool catchUpEntryInsertTriggers(SqlDatabase& db, int64_t first, int64_t last);

} // namespace kn
