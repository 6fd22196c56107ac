#include "platform/sqlite.h"

#include "platform/statementjournal.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <sqlite3.h>

#include <atomic>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kn {

SqlDatabase::~SqlDatabase() { close(); }

namespace {

// SQLite is set up (the statement journal's file layer) at the program's
// load, before anything can start it: a setting made once SQLite has started
// is refused.
[[maybe_unused]] const bool g_sqliteStarted = (startSqlite(), true);

#if defined(__GLIBC__)
// A page cache takes its pages one allocation at a time. On a thread of its
// own (a long write away from the window) the heap then grew a page at a
// time, each step a call that changes the process's memory map and makes
// every processor drop what it cached of it: a write that reads 100 MB of
// pages made some 20,000 of them, and took two to three times as long on a
// busy machine as with the heap grown in steps of 64 MB, the largest heap of
// a thread's own. The C library then keeps that much free memory for the
// next write; the write away hands it back when it ends.
constexpr int kHeapStep = 64 << 20;
[[maybe_unused]] const bool g_heapInSteps = (mallopt(M_TOP_PAD, kHeapStep), true);
#endif

// How many connections hold their writes now (see holdWrites).
std::atomic<int> g_connectionsHoldingWrites{0};

} // namespace

bool SqlDatabase::open(const QString& path)
{
    close();
    startSqlite();
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    return true;
}

void SqlDatabase::close()
{
    m_beforeWrite = {};
    m_readScope = false;
    m_damaged.clear();
    m_damageFiles.clear();
    m_damageReason.clear();
    m_lastFailureDamage = false;
    if (m_writesHeld)
        --g_connectionsHoldingWrites;
    m_writesHeld = false;
    m_heldReason.clear();
    m_lastFailureHeld = false;
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqlDatabase::exec(const QString& sql)
{
    if (!m_db)
        return false;
    endReadScope();
    if (m_beforeWrite) {
        // A transaction's begin and end write nothing themselves.
        static const QStringList kTransactionWords{QStringLiteral("BEGIN"), QStringLiteral("COMMIT"), QStringLiteral("END"),
                                                   QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
        const QString first = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        if (!kTransactionWords.contains(first))
            passWriteGate();
    }
    const QByteArray s = sql.toUtf8();
    // Each statement in turn (as sqlite3_exec runs them), so that the work a
    // statement leaves runs before the next.
    m_workErrorCode = 0;
    const char* at = s.constData();
    const char* const end = at + s.size();
    while (at < end) {
        sqlite3_stmt* st = nullptr;
        const char* next = end;
        if (sqlite3_prepare_v2(m_db, at, int(end - at), &st, &next) != SQLITE_OK) {
            noteFailure(s.constData());
            return false;
        }
        at = next;
        if (!st)
            continue;   // only a comment or space was left
        m_statementChanges = -1;
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(st);
        const bool worked = m_leftWork.empty() || runLeftWork(rc);
        const int finished = sqlite3_finalize(st);
        if (!worked)
            return false;
        if (finished != SQLITE_OK) {
            noteFailure(s.constData());
            return false;
        }
    }
    return true;
}

SqlStatement* SqlDatabase::prepare(const QString& sql)
{
    if (!m_db)
        return nullptr;
    m_workErrorCode = 0;
    if (auto it = m_cache.constFind(sql); it != m_cache.constEnd()) {
        (*it)->reset();
        return it->get();
    }
    const QByteArray s = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(m_db, s.constData(), int(s.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        noteFailure(s.constData());
        return nullptr;
    }
    auto stmt = std::make_shared<SqlStatement>(*this, raw);
    m_cache.insert(sql, stmt);
    return stmt.get();
}

bool SqlDatabase::run(const QString& sql, const std::vector<SqlValue>& values)
{
    SqlStatement* st = prepare(sql);
    if (!st)
        return false;
    st->bind(values);
    const bool ok = st->step() >= 0;
    st->reset();
    return ok;
}

int64_t SqlDatabase::intValue(const QString& sql, const std::vector<SqlValue>& values, bool* ok)
{
    SqlStatement* st = prepare(sql);
    int rc = -1;
    int64_t out = 0;
    if (st) {
        st->bind(values);
        rc = st->step();
        out = rc == 1 ? st->columnInt(0) : 0;
        st->reset();
    }
    if (ok)
        *ok = rc >= 0;
    return out;
}

int SqlDatabase::errorCode() const
{
    if (!m_db)
        return SQLITE_CANTOPEN;
    return m_workErrorCode ? m_workErrorCode : sqlite3_extended_errcode(m_db);
}
QString SqlDatabase::errorText() const
{
    if (!m_db)
        return QStringLiteral("database not open");
    const SqlFailure f = failure();
    if (f.held)
        return f.heldReason;
    return m_wording ? m_wording(f) : f.sqliteText;
}

SqlFailure SqlDatabase::failure() const
{
    SqlFailure f;
    if (!m_db)
        return f;
    f.code = errorCode();
    f.category = f.code & 0xff;
    f.sqliteText = m_workErrorCode ? m_workErrorText : QString::fromUtf8(sqlite3_errmsg(m_db));
    f.mainPath = pathOf(QStringLiteral("main"));
    f.damage = m_lastFailureDamage && (f.category == SQLITE_AUTH || f.category == SQLITE_CORRUPT || f.category == SQLITE_NOTADB);
    if (f.damage) {
        f.damagedFiles = m_damageFiles;
        f.damageReason = m_damageReason;
    }
    f.held = m_lastFailureHeld && f.category == SQLITE_AUTH;
    if (f.held)
        f.heldReason = m_heldReason;
    // Only a write refused asks which file went (a look at every file on disk).
    if (f.category != SQLITE_READONLY)
        return f;
    for (int i = 0; const char* schema = sqlite3_db_name(m_db, i); ++i) {
        const QString file = pathOf(QString::fromUtf8(schema));
        if (!file.isEmpty() && !QFileInfo::exists(file)) {
            f.missingFile = file;
            break;
        }
    }
    return f;
}

QString SqlDatabase::pathOf(const QString& schema) const
{
    const char* path = m_db ? sqlite3_db_filename(m_db, schema.toUtf8().constData()) : nullptr;
    return path ? QString::fromUtf8(path) : QString();
}

int SqlDatabase::authorize(void* self, int action, const char*, const char*, const char* schema, const char*)
{
    const auto* db = static_cast<SqlDatabase*>(self);
    // The connection's own temporary objects are no file of the program's.
    const bool held = db->m_writesHeld && schema && qstrcmp(schema, "temp") != 0;
    if (!held && (!schema || !db->m_damaged.contains(QString::fromUtf8(schema))))
        return SQLITE_OK;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

void SqlDatabase::noteFailure(const char* sql)
{
    const int rc = sqlite3_extended_errcode(m_db);
    const int category = rc & 0xff;
    m_lastFailureHeld = category == SQLITE_AUTH && m_writesHeld;
    m_lastFailureDamage = category == SQLITE_AUTH && !m_damaged.isEmpty() && !m_lastFailureHeld;
    // Only a session watches for damage: the opening reports it its own way.
    if (!m_damageHandler || (category != SQLITE_CORRUPT && category != SQLITE_NOTADB))
        return;
    m_lastFailureDamage = true;
    const QString reason = QString::fromUtf8(sqlite3_errstr(category));
    // The attached files the statement names. Only when that is not one file
    // are they checked to find the damaged one (slow, but only on damage).
    QStringList named, all;
    const QString text = QString::fromUtf8(sql ? sql : "");
    for (int i = 2; const char* n = sqlite3_db_name(m_db, i); ++i) {
        const QString schema = QString::fromUtf8(n);
        all << schema;
        const qsizetype at = text.indexOf(schema + QLatin1Char('.'), 0, Qt::CaseInsensitive);
        if (at >= 0 && (at == 0 || !text.at(at - 1).isLetterOrNumber()))
            named << schema;
    }
    QStringList damaged = named;
    if (named.size() != 1) {
        damaged.clear();
        for (const QString& schema : named.isEmpty() ? all : named) {
            const QByteArray check = "PRAGMA \"" + schema.toUtf8() + "\".quick_check(1)";
            bool ok = false;
            const int checked = sqlite3_exec(
                m_db, check.constData(),
                [](void* okp, int, char** values, char**) {
                    *static_cast<bool*>(okp) = values && values[0] && qstrcmp(values[0], "ok") == 0;
                    return 0;
                },
                &ok, nullptr);
            if (checked != SQLITE_OK || !ok)
                damaged << schema;
        }
        if (damaged.isEmpty())
            damaged = named;
    }
    markDamaged(damaged, reason);
}
void SqlDatabase::markDamaged(const QStringList& damaged, const QString& reason)
{
    QStringList files;
    bool newDamage = false;
    for (const QString& schema : damaged) {
        files << QFileInfo(pathOf(schema)).fileName();
        if (!m_damaged.contains(schema)) {
            m_damaged.insert(schema);
            newDamage = true;
        }
    }
    m_damageFiles = files;
    m_damageReason = reason;
    if (!newDamage)
        return;
    // Statements prepared before are made again under the refusal.
    sqlite3_set_authorizer(m_db, &SqlDatabase::authorize, this);
    if (m_damageHandler)
        for (const QString& schema : damaged)
            m_damageHandler(schema, pathOf(schema), reason);
}

bool SqlDatabase::writesHeldAnywhere() { return g_connectionsHoldingWrites > 0; }

void SqlDatabase::holdWrites(const QString& reason)
{
    if (!m_db)
        return;
    m_heldReason = reason;
    if (m_writesHeld)
        return;
    // The other connection's commit would wait for this one's read scope.
    endReadScope();
    m_writesHeld = true;
    ++g_connectionsHoldingWrites;
    // Statements prepared before are made again under the refusal.
    sqlite3_set_authorizer(m_db, &SqlDatabase::authorize, this);
}

void SqlDatabase::releaseWrites()
{
    if (!m_writesHeld)
        return;
    m_writesHeld = false;
    --g_connectionsHoldingWrites;
    if (m_db && m_damaged.isEmpty())
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

void SqlDatabase::passWriteGate()
{
    if (!m_beforeWrite)
        return;
    const std::function<void()> gate = std::move(m_beforeWrite);
    m_beforeWrite = {};
    gate();
}

int64_t SqlDatabase::lastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }
int SqlDatabase::changes() const
{
    if (!m_db)
        return 0;
    return m_statementChanges >= 0 ? m_statementChanges : sqlite3_changes(m_db);
}

bool SqlDatabase::leaveWork(std::function<bool(SqlDatabase&)> work)
{
    if (inTransaction()) {
        m_leftWork.push_back(std::move(work));
        return true;
    }
    // Outside a transaction the statement's commit comes as it ends: the
    // work runs now, as a statement inside the running one, whose own
    // transaction then commits (or undoes) both.
    const int64_t rowId = sqlite3_last_insert_rowid(m_db);
    const bool ok = work(*this);
    sqlite3_set_last_insert_rowid(m_db, rowId);
    return ok;
}

bool SqlDatabase::runLeftWork(int rc)
{
    std::vector<std::function<bool(SqlDatabase&)>> work;
    work.swap(m_leftWork);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return true;   // SQLite undid the statement: its work goes with it
    const int changed = sqlite3_changes(m_db);
    const int64_t rowId = sqlite3_last_insert_rowid(m_db);
    bool ok = true;
    for (size_t i = 0; ok && i < work.size(); ++i)
        ok = work[i](*this);
    // Work left meanwhile by the work itself runs after it.
    while (ok && !m_leftWork.empty()) {
        work.clear();
        work.swap(m_leftWork);
        for (size_t i = 0; ok && i < work.size(); ++i)
            ok = work[i](*this);
    }
    m_leftWork.clear();
    sqlite3_set_last_insert_rowid(m_db, rowId);
    m_statementChanges = changed;
    if (!ok) {
        m_workErrorCode = sqlite3_extended_errcode(m_db);
        m_workErrorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        if (m_workErrorCode == SQLITE_OK)
            m_workErrorCode = SQLITE_ERROR;
    }
    return ok;
}
bool SqlDatabase::inTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }
bool SqlDatabase::isReadOnly(const QString& schema) const
{
    return m_db && sqlite3_db_readonly(m_db, schema.toUtf8().constData()) == 1;
}
int SqlDatabase::errorCategory() const { return errorCode() & 0xff; }

SqlStatement::~SqlStatement() { sqlite3_finalize(m_stmt); }

void SqlStatement::bind(const std::vector<SqlValue>& values)
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    int i = 1;
    for (const SqlValue& v : values) {
        if (const auto* n = std::get_if<int64_t>(&v)) {
            sqlite3_bind_int64(m_stmt, i, *n);
        } else if (const auto* t = std::get_if<QString>(&v)) {
            const QByteArray u = t->toUtf8();
            sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else if (const auto* b = std::get_if<QByteArray>(&v)) {
            sqlite3_bind_blob(m_stmt, i, b->constData(), int(b->size()), SQLITE_TRANSIENT);
        } else if (const auto* r = std::get_if<SqlRowValue>(&v); r && r->m_value) {
            sqlite3_bind_value(m_stmt, i, r->m_value.get());
        } else {
            sqlite3_bind_null(m_stmt, i);
        }
        ++i;
    }
}

void SqlStatement::bindInt(int index, int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }

void SqlStatement::bindText(int index, QStringView value)
{
    if (index < 1)
        return;
    if (m_texts.size() < size_t(index))
        m_texts.resize(size_t(index));
    QByteArray& buffer = m_texts[size_t(index - 1)];
    // A UTF-16 unit becomes at most three UTF-8 bytes.
    const qsizetype most = value.size() * 3;
    if (buffer.size() < most)
        buffer.resize(most);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char* start = buffer.data();
    char* end = start ? utf8.appendToBuffer(start, value) : start;
    sqlite3_bind_text(m_stmt, index, start ? start : "", int(end - start), SQLITE_STATIC);
}

void SqlStatement::bindBlob(int index, const QByteArray& value)
{
    sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

void SqlStatement::bindValue(int index, const SqlValue& value)
{
    if (const auto* n = std::get_if<int64_t>(&value))
        bindInt(index, *n);
    else if (const auto* t = std::get_if<QString>(&value))
        bindText(index, *t);
    else if (const auto* b = std::get_if<QByteArray>(&value))
        bindBlob(index, *b);
    else if (const auto* r = std::get_if<SqlRowValue>(&value); r && r->m_value)
        sqlite3_bind_value(m_stmt, index, r->m_value.get());
    else
        sqlite3_bind_null(m_stmt, index);
}

int SqlStatement::step()
{
    if ((m_db.m_readScope || m_db.m_beforeWrite) && !sqlite3_stmt_readonly(m_stmt)) {
        m_db.endReadScope();
        // A gate that marks a file damaged refuses this statement too: the
        // new authorizer makes SQLite prepare it again under the refusal.
        m_db.passWriteGate();
    }
    m_db.m_statementChanges = -1;
    m_db.m_workErrorCode = 0;
    const int rc = sqlite3_step(m_stmt);
    // A failure of the work the statement left was noted by the work's own
    // statement, which names the file it failed in.
    if (!m_db.m_leftWork.empty() && !m_db.runLeftWork(rc))
        return -1;
    if (rc == SQLITE_ROW)
        return 1;
    if (rc == SQLITE_DONE)
        return 0;
    m_db.noteFailure(sqlite3_sql(m_stmt));
    return -1;
}

void SqlStatement::reset() { sqlite3_reset(m_stmt); }
int SqlStatement::columnCount() const { return sqlite3_column_count(m_stmt); }
int64_t SqlStatement::columnInt(int i) const { return sqlite3_column_int64(m_stmt, i); }
QString SqlStatement::columnText(int i) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    if (!p)
        return QString();
    // A text's own U+FEFF at its start is kept (fromUtf8 would drop it).
    const int n = sqlite3_column_bytes(m_stmt, i);
    if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        return QChar(0xFEFF) + QString::fromUtf8(p + 3, n - 3);
    return QString::fromUtf8(p, n);
}
QByteArray SqlStatement::columnBlob(int i) const
{
    const void* p = sqlite3_column_blob(m_stmt, i);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, i)) : QByteArray();
}
QByteArrayView SqlStatement::columnBlobView(int i) const
{
    const void* p = sqlite3_column_blob(m_stmt, i);
    return p ? QByteArrayView(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, i)) : QByteArrayView();
}
QByteArrayView SqlStatement::columnBytes(int i) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, i)) : QByteArrayView();
}
bool SqlStatement::columnIsNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
bool SqlStatement::columnIsInteger(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_INTEGER; }
SqlRowValue SqlStatement::columnValue(int i) const
{
    SqlRowValue v;
    v.m_value.reset(sqlite3_value_dup(sqlite3_column_value(m_stmt, i)), &sqlite3_value_free);
    return v;
}

namespace {
std::atomic<int> g_savepoint{0};
}

void SqlDatabase::endReadScope()
{
    if (!m_readScope)
        return;
    m_readScope = false;
    // Nothing was written in it: the commit only lets go of the locks.
    if (SqlStatement* commit = prepare(QStringLiteral("COMMIT"))) {
        commit->step();
        commit->reset();
    }
}

SqlReadScope::SqlReadScope(SqlDatabase& db) : m_db(db)
{
    if (!db.isOpen() || db.inTransaction())
        return;
    // Prepared once: each scope would otherwise parse its BEGIN and COMMIT.
    SqlStatement* begin = db.prepare(QStringLiteral("BEGIN"));
    m_open = begin && begin->step() == 0;
    if (begin)
        begin->reset();
    db.m_readScope = m_open;
    db.m_readScopeSerial += m_open;
}

SqlReadScope::~SqlReadScope()
{
    if (m_open)
        m_db.endReadScope();
}

SqlTransaction::SqlTransaction(SqlDatabase& db) : m_db(db)
{
    m_nested = db.inTransaction();
    if (m_nested) {
        m_name = QStringLiteral("sp%1").arg(++g_savepoint);
        m_open = db.exec(QStringLiteral("SAVEPOINT ") + m_name);
    } else {
        // Deferred: only the files the transaction writes take part in its
        // commit, so a write to one table commits that file alone, and a write
        // to several commits them together through SQLite's super-journal.
        m_open = db.exec(QStringLiteral("BEGIN"));
    }
}

SqlTransaction::~SqlTransaction()
{
    if (m_open)
        rollback();
}

bool SqlTransaction::commit()
{
    if (!m_open)
        return false;
    const bool ok = m_nested ? m_db.exec(QStringLiteral("RELEASE ") + m_name) : m_db.exec(QStringLiteral("COMMIT"));
    if (ok) {
        m_open = false;
    } else {
        m_error = m_db.errorText();
        rollback();
    }
    return ok;
}

void SqlTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    // A full disk or an I/O error may have made SQLite roll the whole
    // transaction back already: a ROLLBACK then fails ("no transaction is
    // active") and its error would take the place of what happened.
    if (!m_db.inTransaction())
        return;
    if (m_nested) {
        m_db.exec(QStringLiteral("ROLLBACK TO ") + m_name);
        m_db.exec(QStringLiteral("RELEASE ") + m_name);
    } else {
        m_db.exec(QStringLiteral("ROLLBACK"));
    }
}

} // namespace kn
