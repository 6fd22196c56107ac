#pragma once
// Reading what a crash or a cut left in the table files: one number of a
// query, and SQLite's own integrity check of an attached file; and damaging a
// page of a file, as a bad sector or a stray write would.
#include "core/dictionary/storage.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>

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

// The query's first column of its first row as text, empty when it gives none.
inline QString textOf(kn::Storage& st, const QString& sql)
{
    kn::SqlStatement* q = st.db().prepare(sql);
    const QString v = q && q->step() == 1 ? q->columnText(0) : QString();
    if (q)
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

// Overwrites the header (11 bytes) of the `nth` leaf page (from 0) of the
// b-tree `tree` (a table or a key) in the table file; false when it has none.
inline bool spoilLeafPage(const QString& file, const char* tree, int nth)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat "
                       "WHERE name=? AND pagetype='leaf' ORDER BY pageno LIMIT 1 OFFSET ?",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, tree, -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, nth);
    int64_t page = 0, size = 0;
    if (sqlite3_step(st) == SQLITE_ROW) {
        page = sqlite3_column_int64(st, 0);
        size = sqlite3_column_int64(st, 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    QFile f(file);
    if (page < 2 || !f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * size))
        return false;
    return f.write(QByteArray(11, '\xee')) == 11;
}

} // namespace ktest
