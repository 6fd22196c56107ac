#pragma once
// One statement run with its values, for the code that makes a world of
// data in bulk (the tests' and the benchmarks'): true when it ran to its end.
#include "platform/sqlite.h"

#include <QString>

#include <vector>

namespace ktest {

inline bool runSql(kn::SqlDatabase& db, const QString& sql, const std::vector<kn::SqlValue>& args = {})
{
    return db.run(sql, args);
}

} // namespace ktest
