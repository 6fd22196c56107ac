#pragma once
// The work SQLite does on a connection while a SqlWork is alive, counted in
// its virtual machine's steps (`every` at a time), triggers included: a test
// holds the work of an action at two sizes of the data against each other.
#include "platform/sqlite.h"

#include <sqlite3.h>

#include <cstdint>
#include <utility>

namespace ktest {

class SqlWork {
public:
    explicit SqlWork(kn::SqlDatabase& db, int every = 1000) : m_db(db)
    {
        sqlite3_progress_handler(m_db.handle(), every, &SqlWork::count, &m_steps);
    }
    ~SqlWork() { sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr); }
    SqlWork(const SqlWork&) = delete;
    SqlWork& operator=(const SqlWork&) = delete;
    int64_t take() { return std::exchange(m_steps, 0); }

private:
    static int count(void* steps)
    {
        ++*static_cast<int64_t*>(steps);
        return 0;
    }
    kn::SqlDatabase& m_db;
    int64_t m_steps = 0;
};

} // namespace ktest
