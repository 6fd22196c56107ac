#pragma once
// One statement run with its values, for the code that makes a world of
// data in bulk (the tests' and the benchmarks'): true when it ran to its end.
#include "platform/sqlite.h"

#include <QString>

#include <vector>

namespace ktest {

inline bool runSql(kn::SqlDatabase& db, const QString& sql, const std::vector<kn::SqlValue>& args = {})
{
    kn::SqlStatement* st = db.prepare(sql);
    if (!st)
        return false;
    st->bind(args);
    const bool ok = st->step() >= 0;
    st->reset();
    return ok;
}

} // namespace ktest
