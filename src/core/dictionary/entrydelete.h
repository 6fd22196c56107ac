#pragma once
// The delete of an entry with its logs as one transaction on a connection of
// the storage, for the relation manager to run on a thread of its own: the
// entry's logs leave the kept totals and the name order together, then go in
// one statement, then the entry, then what the caller writes with it. What the windows must hear of each log is read in the same
// transaction, and told by the caller once it has committed.
#include "platform/sqlite.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kn {

// A write made inside the delete's transaction, on its connection; DbOk or an error code.
using EntryDeleteInside = std::function<int(SqlDatabase& db)>;

struct EntryDeleteWork {
    int32_t entryId = 0;
    EntryDeleteInside alsoInside;   // may be empty
    // What it did: DbOk, or the code and words of what stopped it (nothing written then).
    int rc = 0;
    QString errorText;
    // The logs deleted, in their key order (date, time, id): id and drawer.
    struct Log {
        int32_t sysId;
        int32_t categoryType;
    };
    std::vector<Log> logs;
};

// Runs the delete on db: one transaction, or a savepoint in one already open.
void runEntryDelete(SqlDatabase& db, EntryDeleteWork& work);

} // namespace kn
