#pragma once
// Reading what a crash or a cut left in the table files: one number of a
// query, and SQLite's own integrity check of an attached file.
#include "core/dictionary/storage.h"

#include <QString>

namespace ktest {

// The query's first column of its first row, -1 when it gives none; a "?" in
// it takes `id`.
inline int64_t scalar(kn::Storage& st, const QString& sql, int64_t id = 0)
{
    kn::SqlStatement* q = st.db().prepare(sql);
    if (!q)
        return -1;
    if (sql.contains(QLatin1Char('?')))
        q->bind({id});
    const int64_t v = q->step() == 1 ? q->columnInt(0) : -1;
    q->reset();
    return v;
}

// "ok" for a whole file, else what the check found.
inline QString integrity(kn::Storage& st, const char* schema)
{
    kn::SqlStatement* q = st.db().prepare(QStringLiteral("PRAGMA ") + QLatin1String(schema) + QStringLiteral(".integrity_check"));
    const QString v = q && q->step() == 1 ? q->columnText(0) : QStringLiteral("no answer");
    if (q)
        q->reset();
    return v;
}

} // namespace ktest
