// The entries' changes that their logs follow, handed from the triggers to
// the connection and written after the entry's statement.
#include "core/dictionary/entrylogs.h"

#include "core/dictionary/lognamekeys.h"
#include "core/dictionary/logtotals.h"
#include "core/dictionary/storage.h"

#include <sqlite3.h>

namespace kn {

namespace {

constexpr const char* kFollowFunction = "kn_entry_logs";

enum EntryFollow : int { FollowNameKey = 0, FollowCategory = 1 };

QString followCall(EntryFollow what, const QString& entry, const QString& a, const QString& b)
{
    return QStringLiteral("SELECT %1(%2, %3, %4, %5);").arg(QLatin1String(kFollowFunction), QString::number(what), entry, a, b);
}

SqlValue followValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return int64_t(sqlite3_value_int64(v));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    case SQLITE_NULL:
        return std::monostate{};
    default:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    }
}

QString nameKeyWork() { return QStringLiteral("UPDATE %1 SET NAMEKEY = CAST(?2 AS TEXT), CATEGORY = ?3 WHERE MYNSYSID = ?1").arg(logNameKeysTable()); }

bool writeFollow(SqlDatabase& db, int what, const std::vector<SqlValue>& values)
{
    if (what == FollowNameKey)
        return db.run(nameKeyWork(), values);
    for (const QString& sql : logTotalsMoveEntryLogs())
        if (!db.run(sql, values))
            return false;
    return true;
}

// kn_entry_logs(what, entry, a, b): the change `what` (EntryFollow) of the logs of
// `entry`, left to the connection.
void followEntry(sqlite3_context* context, int, sqlite3_value** args)
{
    auto* db = static_cast<SqlDatabase*>(sqlite3_user_data(context));
    const int what = sqlite3_value_int(args[0]);
    // A name key goes on as its bytes, which the statement takes back as
    // text: a name stored with bytes that are no UTF-8 keeps them in its
    // logs' key, as the key made in SQL from the entry's row holds them.
    SqlValue key = followValue(args[2]);
    if (what == FollowNameKey && sqlite3_value_type(args[2]) == SQLITE_TEXT)
        key = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(args[2])), sqlite3_value_bytes(args[2]));
    std::vector<SqlValue> values{followValue(args[1]), std::move(key), followValue(args[3])};
    if (!db->leaveWork([what, values = std::move(values)](SqlDatabase& on) { return writeFollow(on, what, values); })) {
        // The work's own statement noted its failure (a damaged file named
        // there): the entry's statement fails with its words.
        const int code = db->errorCode();
        const QByteArray text = db->failure().sqliteText.toUtf8();
        sqlite3_result_error(context, text.constData(), int(text.size()));
        const int category = code & 0xff;
        sqlite3_result_error_code(context, category == SQLITE_CORRUPT || category == SQLITE_NOTADB || code == SQLITE_OK ? SQLITE_ERROR : code);
        return;
    }
    sqlite3_result_null(context);
}

} // namespace

QString followEntryNameKey(const QString& entry, const QString& key, const QString& category)
{
    return followCall(FollowNameKey, entry, key, category);
}

QString followEntryCategory(const QString& entry, const QString& from, const QString& to) { return followCall(FollowCategory, entry, from, to); }

QStringList followEntryStatements() { return QStringList{nameKeyWork()} + logTotalsMoveEntryLogs(); }

bool makeConnectionTriggers(SqlDatabase& db)
{
    if (sqlite3_create_function_v2(db.handle(), kFollowFunction, 4, SQLITE_UTF8, &db, &followEntry, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // Temporary objects live with the connection, outside any file.
    for (QStringList (*statements)() : {NotesRecord::def().connectionStatements, LogFileRecord::def().connectionStatements})
        if (statements)
            for (const QString& sql : statements())
                if (!db.exec(sql))
                    return false;
    return true;
}

} // namespace kn
