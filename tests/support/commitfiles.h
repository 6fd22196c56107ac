#pragma once
// The attached files each commit on a connection writes, while a CommitFiles
// is alive. A commit that writes two files goes through a super-journal and
// syncs about three times as often as one of a single file, so a test holds
// the commits of a long action to the files the action must write.
#include "platform/sqlite.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <vector>

namespace ktest {

class CommitFiles {
public:
    explicit CommitFiles(kn::SqlDatabase& db) : m_db(db) { sqlite3_commit_hook(m_db.handle(), &CommitFiles::hook, this); }
    ~CommitFiles() { sqlite3_commit_hook(m_db.handle(), nullptr, nullptr); }
    CommitFiles(const CommitFiles&) = delete;
    CommitFiles& operator=(const CommitFiles&) = delete;
    // The attached files (by schema name) each commit wrote, in attach order, a commit a row.
    const std::vector<QStringList>& commits() const { return m_commits; }

private:
    static int hook(void* self)
    {
        auto* me = static_cast<CommitFiles*>(self);
        QStringList written;
        // The temporary schema (1: the connection's triggers) is no file of
        // the commit's: SQLite never takes it into a super-journal.
        for (int i = 0; const char* name = sqlite3_db_name(me->m_db.handle(), i); ++i)
            if (i != 1 && sqlite3_txn_state(me->m_db.handle(), name) == SQLITE_TXN_WRITE)
                written << QString::fromUtf8(name);
        me->m_commits.push_back(written);
        return 0;
    }
    kn::SqlDatabase& m_db;
    std::vector<QStringList> m_commits;
};

} // namespace ktest
