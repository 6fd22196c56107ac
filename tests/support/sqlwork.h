#pragma once
// The work SQLite does while a SqlWork is alive, counted in its virtual
// machine's steps (`every` at a time), triggers included: a test holds the
// work of an action at two sizes of the data against each other. It counts
// the connection it is given and every connection a write away runs on
// meanwhile (a delete, a save or a slice of a run), whose work would
// otherwise pass uncounted. One SqlWork at a time.
#include "core/dictionary/storage.h"
#include "platform/sqlite.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>

namespace ktest {

class SqlWork {
public:
    explicit SqlWork(kn::SqlDatabase& db, int every = 1000) : m_db(db)
    {
        s_every = every;
        s_steps = &m_steps;
        sqlite3_progress_handler(m_db.handle(), every, &SqlWork::count, nullptr);
        kn::Storage::setWriterOpened(&SqlWork::writerOpened);
    }
    ~SqlWork()
    {
        kn::Storage::setWriterOpened(nullptr);
        sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
        s_steps = nullptr;   // a writer's connection kept for later counts nothing more
    }
    SqlWork(const SqlWork&) = delete;
    SqlWork& operator=(const SqlWork&) = delete;
    int64_t take() { return m_steps.exchange(0); }

private:
    static int count(void*)
    {
        if (std::atomic<int64_t>* steps = s_steps.load())
            ++*steps;
        return 0;
    }
    static void writerOpened(kn::SqlDatabase& db) { sqlite3_progress_handler(db.handle(), s_every, &SqlWork::count, nullptr); }

    kn::SqlDatabase& m_db;
    std::atomic<int64_t> m_steps{0};
    static inline std::atomic<std::atomic<int64_t>*> s_steps{nullptr};
    static inline std::atomic<int> s_every{1000};
};

} // namespace ktest
