#pragma once
// A thin layer over the SQLite C API: one connection, prepared statements with
// bound parameters (outside text never becomes SQL), and transactions.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace kn {

// A value as a row holds it, whatever its type and bytes (a text that is no
// UTF-8, a number with a fraction in a number column): bound again, it
// compares equal to the row's own, where the record's field may not.
class SqlRowValue {
public:
    friend bool operator==(const SqlRowValue& a, const SqlRowValue& b) { return a.m_value == b.m_value; }

private:
    friend class SqlStatement;
    std::shared_ptr<sqlite3_value> m_value;
};

// A value bound to or read from a statement.
using SqlValue = std::variant<std::monostate, int64_t, QString, QByteArray, SqlRowValue>;

class SqlStatement;

// What the last failure on a connection was, as SQLite and the file system
// tell it. The platform words nothing for the user: the layer above does, from
// these facts (SqlDatabase::setWording).
struct SqlFailure {
    int code = 0;              // SQLite's extended code
    int category = 0;          // its primary code (SQLITE_FULL, SQLITE_READONLY, ...)
    QString sqliteText;        // SQLite's own words
    QString mainPath;          // the connection's main file
    // A write refused (SQLITE_READONLY): the first of the connection's files
    // (its main file, then each attached one) that is no longer on disk;
    // empty when every one is there, and for any other failure.
    QString missingFile;
    // The failure was a write refused, or a read stopped, by damage met in the
    // session: the damaged files (their names) and SQLite's words for the damage.
    bool damage = false;
    QStringList damagedFiles;
    QString damageReason;
    // The failure was a write refused while the connection's writes are held
    // (SqlDatabase::holdWrites): the words the holder gave for it.
    bool held = false;
    QString heldReason;
};

class SqlDatabase {
public:
    SqlDatabase() = default;
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // Opens (creating when missing) the database file; ":memory:" for none.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs SQL without parameters (schema statements). False on error.
    bool exec(const QString& sql);
    // Prepares (and caches) a statement; null on error.
    SqlStatement* prepare(const QString& sql);
    // Runs a prepared (cached) statement once with the values bound to ?1..
    // in order; false on error.
    bool run(const QString& sql, const std::vector<SqlValue>& values);
    // The same for a statement that gives one number: its first row's first
    // column, 0 without a row; *ok (when given) is false on error.
    int64_t intValue(const QString& sql, const std::vector<SqlValue>& values = {}, bool* ok = nullptr);

    int errorCode() const;          // SQLite's extended code of the last failure
    int errorCategory() const;      // its primary code (SQLITE_CORRUPT, SQLITE_NOTADB, ...)
    // The last failure's message: the wording's, when one is set; else
    // SQLite's own words.
    QString errorText() const;
    // The facts of the last failure (see SqlFailure).
    SqlFailure failure() const;
    // Words a failure for the user (set by the layer that says it); kept by close().
    using Wording = QString (*)(const SqlFailure& failure);
    void setWording(Wording wording) { m_wording = wording; }
    int64_t lastInsertRowId() const;
    // The rows the last statement changed (the work it left, below, not counted).
    int changes() const;
    bool inTransaction() const;
    // True when the attached file under this schema name was opened read-only.
    bool isReadOnly(const QString& schema) const;

    sqlite3* handle() const { return m_db; }

    // Damage met in a session (while a handler is set). A statement that meets a damaged file
    // (SQLITE_CORRUPT, SQLITE_NOTADB) marks the attached file it reads: from
    // then on nothing is written to that file on this connection (every
    // write to it is refused, and failure() names the file), and
    // the handler hears of it once, with the file's path and SQLite's words.
    using DamageHandler = std::function<void(const QString& schema, const QString& path, const QString& reason)>;
    void setDamageHandler(DamageHandler handler) { m_damageHandler = std::move(handler); }
    bool isDamaged(const QString& schema) const { return m_damaged.contains(schema); }
    // The path of the file attached under this schema name.
    QString pathOf(const QString& schema) const;
    // Marks attached files damaged as a read that met damage in them does:
    // nothing more is written to them, and the handler hears of each once.
    void markDamaged(const QStringList& schemas, const QString& reason);

    // Runs once, before the first write on this connection (a statement that
    // writes, or SQL given to exec() other than a transaction's begin and
    // end): a look at the files that must answer before anything is written
    // to them, and may mark some damaged. Dropped once run, and by close().
    void setBeforeFirstWrite(std::function<void()> gate) { m_beforeWrite = std::move(gate); }

    // While another connection of the program writes the same files (a long
    // write on a thread of its own), nothing is written here: every write is
    // refused at once, with the holder's words as its error text, and
    // no statement waits on that connection's locks for a write of its own.
    void holdWrites(const QString& reason);
    void releaseWrites();
    bool writesHeld() const { return m_writesHeld; }
    // Whether any connection of the process holds its writes now.
    static bool writesHeldAnywhere();

    // Work a statement's trigger leaves for once the statement has made its
    // changes: a function of the program's that the trigger calls hands it
    // here. So a trigger that only now and then has something to write in
    // another file names no write to that file itself, and a statement that
    // leaves nothing commits its own file alone (a trigger that writes a
    // file takes it into every commit of the statement, whether it writes
    // there or not). Inside a transaction the work runs right after the
    // statement, before step() (or exec(), after each of its statements)
    // returns, and a failure of the work is the statement's; the work of a
    // statement that fails is dropped with it. Outside one it runs at once,
    // inside the statement's own transaction, so that its commit holds both.
    // False when the work ran at once and failed (the error is the connection's).
    bool leaveWork(std::function<bool(SqlDatabase&)> work);

    // A read scope is open: no other connection can commit to the files it
    // has read until it ends, and a write here ends it. readScopeSerial()
    // tells one scope from the next.
    bool inReadScope() const { return m_readScope; }
    uint64_t readScopeSerial() const { return m_readScopeSerial; }

private:
    friend class SqlStatement;
    friend class SqlReadScope;
    // Ends the read scope's transaction (a write or a transaction is coming).
    void endReadScope();
    // After a failure: marks the file a statement met damaged in.
    void noteFailure(const char* sql);
    void passWriteGate();
    // After a statement's step: the work it left, run (rc SQLITE_ROW or
    // SQLITE_DONE) or dropped (a failure); false when the work failed.
    bool runLeftWork(int rc);
    static int authorize(void* self, int action, const char*, const char*, const char* schema, const char*);

    sqlite3* m_db = nullptr;
    QHash<QString, std::shared_ptr<SqlStatement>> m_cache;
    bool m_readScope = false;
    uint64_t m_readScopeSerial = 0;
    QSet<QString> m_damaged;          // schema names
    QStringList m_damageFiles;        // what the last refusal or damaged read names
    QString m_damageReason;
    bool m_lastFailureDamage = false; // the last failure met damage or a refusal for it
    DamageHandler m_damageHandler;
    std::function<void()> m_beforeWrite;
    Wording m_wording = nullptr;
    bool m_writesHeld = false;
    QString m_heldReason;
    bool m_lastFailureHeld = false;   // the last failure was a write refused by the hold
    std::vector<std::function<bool(SqlDatabase&)>> m_leftWork;
    int m_statementChanges = -1;      // the last statement's changes, when work after it changed rows since
    // The failure of work left by a statement that itself succeeded: kept
    // here, as resetting that statement tells SQLite all went well.
    int m_workErrorCode = 0;
    QString m_workErrorText;
};

class SqlStatement {
public:
    SqlStatement(SqlDatabase& db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Resets the statement and binds the values to ?1.. in order.
    void bind(const std::vector<SqlValue>& values);
    // Binds one value to ?index (1-based) without touching the others, for a
    // statement run many times over with a few values changed; reset() first
    // when it has been stepped. A text's UTF-8 form is kept in a buffer of the
    // statement that is reused, so binding row after row allocates nothing.
    void bindInt(int index, int64_t value);
    void bindText(int index, QStringView value);
    void bindBlob(int index, const QByteArray& value);
    void bindValue(int index, const SqlValue& value);
    // Steps once: 1 a row is ready, 0 done, -1 error (see the database's error).
    int step();
    void reset();

    int columnCount() const;
    int64_t columnInt(int i) const;
    QString columnText(int i) const;
    QByteArray columnBlob(int i) const;
    // A text's UTF-8 bytes in place, valid until the statement steps again.
    QByteArrayView columnBytes(int i) const;
    // A value's bytes in place as columnBlob gives them, valid until the statement steps again.
    QByteArrayView columnBlobView(int i) const;
    bool columnIsNull(int i) const;
    // Whether the value is stored as an integer (not a real, a text or a blob).
    bool columnIsInteger(int i) const;
    // The value of a column as the row holds it.
    SqlRowValue columnValue(int i) const;

private:
    SqlDatabase& m_db;
    sqlite3_stmt* m_stmt;
    std::vector<QByteArray> m_texts;   // UTF-8 of the texts bound with bindText, by index
};

// Holds one read transaction over the reads of one action, so that they see
// one state of the files and take the files' locks once rather than once per
// statement (each is a few system calls). A write on the connection, or a
// transaction begun on it, ends the scope first: no write is ever held in it.
// Does nothing when a transaction is open already.
class SqlReadScope {
public:
    explicit SqlReadScope(SqlDatabase& db);
    ~SqlReadScope();
    SqlReadScope(const SqlReadScope&) = delete;
    SqlReadScope& operator=(const SqlReadScope&) = delete;

private:
    SqlDatabase& m_db;
    bool m_open = false;
};

// Begins a transaction (a savepoint when one is already open) and rolls it back
// unless commit() succeeded.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlDatabase& db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    bool ok() const { return m_open; }
    bool commit();
    // SQLite's message when commit() failed (the rollback after it leaves none).
    const QString& errorText() const { return m_error; }
    void rollback();

private:
    SqlDatabase& m_db;
    QString m_name;
    QString m_error;
    bool m_open = false;
    bool m_nested = false;
};

} // namespace kn
