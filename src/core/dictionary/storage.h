#pragma once
// The stored tables of one data directory. Each table is an SQLite database
// file under its own name ("MyNotes.nkf", "LogFile.nkf", ...); one connection
// attaches them all, so a write that spans two tables is one transaction.
#include "core/dictionary/records.h"
#include "platform/sqlite.h"

#include <QString>
#include <QStringList>

namespace kn {

// Error codes of table operations (0 = success).
enum DbError : int {
    DbOk = 0,
    DbNoRecord = 33,      // no current record, or the end of the view was reached
    DbNotFound = 35,      // no record has the key that was asked for
    DbDuplicateKey = 40,  // the write would give a unique key twice
    DbRefused = 50,       // a record rule or hook refused the write
    DbFailed = 90,        // the storage failed (disk, lock, damaged file)
};

class Storage {
public:
    // 1: the tables and their keys.
    // 2: the non-unique keys of numbered tables also carry the pending mark,
    //    so lists count and walk their rows from the key alone.
    static constexpr int kSchemaVersion = 2;

    // The file names of the stored tables, in the order they are attached.
    static QStringList fileNames();

    Storage() = default;
    ~Storage();

    // Opens every stored table in dataDir, creating missing files and bringing
    // older schemas up to date. False with errorText() when it cannot.
    bool open(const QString& dataDir);
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    QString dataDir() const { return m_dataDir; }
    QString errorText() const { return m_error; }

    SqlDatabase& db() { return m_db; }
    // Changes each time the files are opened, so cursors know when statements
    // they prepared went with a closed connection.
    int generation() const { return m_generation; }

    // Removes what a crash left behind: records that were numbered for a new
    // entry or log but never completed, with the logs of such entries.
    int removePendingRecords();

    // Sets the error of the last failed operation; returns the code.
    int fail(int code, const QString& text);
    int lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastErrorText; }
    void clearError() { m_lastError = DbOk; m_lastErrorText.clear(); }

private:
    template <class Rec>
    bool ensureTable(const TableDef<Rec>& def);

    SqlDatabase m_db;
    QString m_dataDir;
    QString m_error;
    int m_generation = 0;
    int m_lastError = DbOk;
    QString m_lastErrorText;
};

// SQL helpers shared by the cursors.
template <class Rec>
QString qualifiedTable(const TableDef<Rec>& def)
{
    return QLatin1String(def.schema) + QLatin1Char('.') + QLatin1String(def.table);
}

} // namespace kn
