#pragma once
// The file managers: one per table per window context. A file manager owns
// nothing but its rules; the record buffer is its cursor's (stored tables) or
// a buffer it is given (in-memory tables).
//
// Every write made through a file manager of Notes, LogFile or Categories
// passes that table's hooks: insert(), update() and the record operations
// add(), put() and remove(). Writes made on a cursor directly pass none, and so
// do the managers of the further cursors (Notes2, Notes3, Notes4, LogFile2),
// except that priming through a further cursor goes through its base table's
// manager, so the base table's insert hook runs on the new record.
//
// An autonumbered table numbers a new record when it is primed (it is then
// added at once as a pending record and its insert hook runs) or, without
// priming, when it is inserted. insert() of a primed record completes it and
// passes the update hook. cancelAutoInc() removes a primed record again.
#include "core/dictionary/cursor.h"
#include "core/dictionary/memorytables.h"
#include "core/look/message.h"
#include "core/registry/context.h"

#include <functional>

namespace kn {

// The outcome of checking one field: the message when it is not valid.
struct FieldCheck {
    bool ok = true;
    QString caption;
    QString text;
};

template <class Rec>
struct FileHooks {
    std::function<void(Rec&)> setDefaults;                 // after the buffer is cleared for a new record
    std::function<FieldCheck(const Rec&, int field)> checkField;
    int fieldCount = 0;                                    // fields checkAllFields() walks
    std::function<bool(Rec&)> beforeInsert, beforeUpdate, beforeDelete; // false refuses the write
    std::function<void(const Rec&)> afterDelete;
    std::function<int(Rec&)> onCancel;                     // more to undo when a primed record is abandoned
};

namespace detail {

// Keeps the storage's and the context's error state as the caller left them
// while a hook runs.
class ErrorStateGuard {
public:
    ErrorStateGuard(Context& ctx, Storage* storage)
        : m_ctx(ctx), m_storage(storage), m_code(ctx.errorCode), m_text(ctx.errorText)
    {
        if (storage) {
            m_storageCode = storage->lastError();
            m_storageText = storage->lastErrorText();
        }
    }
    ~ErrorStateGuard()
    {
        m_ctx.setError(m_code, m_text);
        if (m_storage) {
            if (m_storageCode == DbOk)
                m_storage->clearError();
            else
                m_storage->fail(m_storageCode, m_storageText);
        }
    }

private:
    Context& m_ctx;
    Storage* m_storage;
    int m_code;
    QString m_text;
    int m_storageCode = DbOk;
    QString m_storageText;
};

template <class Rec>
int64_t intField(const Rec& r, const ColumnDef<Rec>& f)
{
    const SqlValue v = fieldValue(r, f);
    const auto* n = std::get_if<int64_t>(&v);
    return n ? *n : 0;
}

template <class Rec>
void setIntField(Rec& r, const ColumnDef<Rec>& f, int64_t value)
{
    std::visit([&](auto member) {
        using T = std::remove_cvref_t<decltype(r.*member)>;
        if constexpr (std::is_integral_v<T>)
            r.*member = T(value);
    }, f.member);
}

} // namespace detail

template <class Rec>
class FileManager {
public:
    // base: the manager of the base table, for a further cursor.
    FileManager(Context& ctx, Cursor<Rec>& cursor, FileManager<Rec>* base = nullptr)
        : m_ctx(ctx), m_cursor(cursor), m_base(base)
    {
        const auto& def = cursor.def();
        for (size_t i = 0; i < def.keys.size(); ++i)
            if (def.keys[i].primary)
                m_primaryKey = int(i);
        m_autoField = def.autonumberField();
    }
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    Rec& rec() { return m_cursor.rec(); }
    Cursor<Rec>& cursor() { return m_cursor; }
    const QString& name() const { return m_cursor.name(); }
    bool isFurtherCursor() const { return m_base != nullptr; }
    bool isPrimed() const { return m_primedId != 0; }
    int64_t primedId() const { return m_primedId; }

    // The table's rules. A further cursor's own hooks are never used: it takes
    // its defaults and field checks from its base table and passes no write hook.
    FileHooks<Rec> hooks;

    // Clears the buffer, applies the defaults and, for an autonumbered table,
    // numbers the record and adds it as pending (passing the insert hook).
    int primeRecord()
    {
        if (m_base)
            return primeThroughBase();
        m_cursor.clear();
        if (hooks.setDefaults)
            hooks.setDefaults(rec());
        m_primedId = 0;
        if (m_autoField < 0)
            return done(DbOk);
        const int rc = numberAndAdd(true);
        if (rc == DbOk)
            m_primedId = idOf(rec());
        else
            report();
        return done(rc);
    }

    // Checks every field, then adds the record, or completes it when it was
    // primed. showMessages false: no message (a caller's transaction is open).
    int insert(bool showMessages = true)
    {
        int rc = checkAllFields(showMessages);
        if (rc != DbOk)
            return done(rc);
        if (m_primedId != 0 && idOf(rec()) == m_primedId) {
            rc = positionOn(m_primedId);
            if (rc == DbOk && !runBefore(writeHooks().beforeUpdate))
                rc = refuse();
            if (rc == DbOk)
                rc = m_cursor.put(true);
            if (rc == DbOk)
                m_primedId = 0;
        } else {
            rc = addRecord();
        }
        if (rc != DbOk && showMessages)
            report();
        return done(rc);
    }

    // Checks every field, then rewrites the current record.
    int update(bool showMessages = true)
    {
        int rc = checkAllFields(showMessages);
        if (rc == DbOk)
            rc = put();
        else
            return done(rc);
        if (rc != DbOk && showMessages)
            report();
        return done(rc);
    }

    // Fetches by a key from the key fields in the buffer; no message.
    int tryFetch(int key) { return done(m_cursor.fetch(key)); }

    // Removes a primed record that was not completed; 0 when there was nothing to undo.
    int cancelAutoInc()
    {
        if (m_primedId == 0)
            return done(DbOk);
        const int64_t id = m_primedId;
        int rc = positionOn(id);
        if (rc != DbOk || !m_cursor.currentIsPending()) {
            m_primedId = 0;
            return done(DbOk);
        }
        {
            SqlTransaction tx(m_cursor.storage().db());
            if (!m_base && hooks.onCancel)
                rc = hooks.onCancel(rec());
            if (rc == DbOk)
                rc = remove();
            if (rc == DbOk && !tx.commit())
                rc = m_cursor.storage().fail(DbFailed, m_cursor.storage().db().errorText());
            if (rc != DbOk) {
                const QString text = m_cursor.storage().lastErrorText();
                tx.rollback();
                m_cursor.storage().fail(rc, text);
            }
        }
        // Reported only once the transaction has ended.
        if (rc == DbOk)
            m_primedId = 0;
        else
            report();
        return done(rc);
    }

    int checkFieldValue(int field, bool showMessage)
    {
        const auto& check = ruleHooks().checkField;
        if (!check)
            return DbOk;
        const FieldCheck c = check(rec(), field);
        if (c.ok)
            return DbOk;
        if (showMessage)
            myMessage(c.text, c.caption);
        m_cursor.storage().fail(DbRefused, c.text);
        m_ctx.setError(DbRefused, c.text);
        return DbRefused;
    }

    int checkAllFields(bool showMessage)
    {
        for (int f = 0; f < ruleHooks().fieldCount; ++f)
            if (const int rc = checkFieldValue(f, showMessage); rc != DbOk)
                return rc;
        return DbOk;
    }

    // Record operations that still pass the table's hooks (no field checks, no message).
    int add() { return done(addRecord()); }
    int put()
    {
        int rc = runBefore(writeHooks().beforeUpdate) ? DbOk : refuse();
        if (rc == DbOk)
            rc = m_cursor.put(false);
        return done(rc);
    }
    int remove()
    {
        int rc = runBefore(writeHooks().beforeDelete) ? DbOk : refuse();
        if (rc == DbOk)
            rc = m_cursor.remove();
        if (rc == DbOk && !m_base && hooks.afterDelete) {
            detail::ErrorStateGuard guard(m_ctx, &m_cursor.storage());
            hooks.afterDelete(rec());
        }
        return done(rc);
    }

    // Makes the record with this id the cursor's current record, keeping the buffer's contents.
    int positionOn(int64_t id)
    {
        if (m_primaryKey < 0 || m_autoField < 0)
            return DbNotFound;
        const Rec saved = rec();
        detail::setIntField(rec(), m_cursor.def().fields[size_t(m_autoField)], id);
        const int rc = m_cursor.fetch(m_primaryKey);
        rec() = saved;
        return rc;
    }

private:
    // The write hooks that apply through this manager: none for a further cursor.
    const FileHooks<Rec>& writeHooks() const
    {
        static const FileHooks<Rec> none;
        return m_base ? none : hooks;
    }
    // Defaults and field checks: a further cursor's are its base table's.
    const FileHooks<Rec>& ruleHooks() const { return m_base ? m_base->hooks : hooks; }

    int64_t idOf(const Rec& r) const
    {
        return m_autoField < 0 ? 0 : detail::intField(r, m_cursor.def().fields[size_t(m_autoField)]);
    }

    bool runBefore(const std::function<bool(Rec&)>& hook)
    {
        if (!hook)
            return true;
        detail::ErrorStateGuard guard(m_ctx, &m_cursor.storage());
        return hook(rec());
    }

    int refuse() { return m_cursor.storage().fail(DbRefused, name() + QStringLiteral(": the write was refused")); }

    // Adds the buffer as a new record, numbering it first when it has no id, so
    // that the insert hook sees the record's number.
    int addRecord()
    {
        if (m_autoField >= 0 && idOf(rec()) == 0)
            return numberAndAdd(false);
        if (!runBefore(writeHooks().beforeInsert))
            return refuse();
        return m_cursor.add(false);
    }

    int numberAndAdd(bool pending)
    {
        Storage& st = m_cursor.storage();
        SqlTransaction tx(st.db());
        if (!tx.ok())
            return st.fail(DbFailed, st.db().errorText());
        int rc = m_cursor.add(true);
        if (rc != DbOk)
            return rc;
        const auto& before = writeHooks().beforeInsert;
        if (before) {
            if (!runBefore(before))
                return refuse();
        }
        if (before || !pending) {
            rc = m_cursor.put(!pending);
            if (rc != DbOk)
                return rc;
        }
        if (!tx.commit())
            return st.fail(DbFailed, st.db().errorText());
        return DbOk;
    }

    // A further cursor primes through its base table's manager and then takes
    // the new record; the base cursor's buffer, current record and primed
    // state are put back as they were.
    int primeThroughBase()
    {
        FileManager<Rec>& b = *m_base;
        const Rec savedRec = b.rec();
        const int64_t savedPrimed = b.m_primedId;
        const bool hadCurrent = b.m_cursor.currentRowId() != 0;
        int rc = b.primeRecord();
        if (rc == DbOk) {
            rec() = b.rec();
            m_primedId = b.m_primedId;
            rc = positionOn(m_primedId);
        }
        b.rec() = savedRec;
        b.m_primedId = savedPrimed;
        if (!hadCurrent || b.idOf(savedRec) == 0 || b.positionOn(b.idOf(savedRec)) != DbOk)
            b.m_cursor.resetPosition();
        return done(rc);
    }

    // The framework's message for a failed write.
    void report()
    {
        const Storage& st = m_cursor.storage();
        if (st.lastError() != DbOk && st.lastError() != DbRefused)
            myMessage(st.lastErrorText(), QStringLiteral("Error"));
    }

    int done(int rc)
    {
        m_ctx.setError(rc, rc == DbOk ? QString() : m_cursor.storage().lastErrorText());
        return rc;
    }

    Context& m_ctx;
    Cursor<Rec>& m_cursor;
    FileManager<Rec>* m_base;
    int m_primaryKey = -1;
    int m_autoField = -1;
    int64_t m_primedId = 0;
};

// The file manager of an in-memory table: the rows are the process's, the
// buffer is the one it is given.
template <class Rec>
class MemoryFileManager {
public:
    using SamePrimary = std::function<bool(const Rec&, const Rec&)>;

    // autoField: the autonumbered id, or null for a table without one.
    MemoryFileManager(Context& ctx, MemoryTable<Rec>& table, Rec& buffer, QString name, SamePrimary samePrimary,
                      int32_t Rec::*autoField = nullptr)
        : m_ctx(ctx), m_table(table), m_buffer(buffer), m_name(std::move(name)), m_same(std::move(samePrimary)),
          m_autoField(autoField)
    {
    }
    MemoryFileManager(const MemoryFileManager&) = delete;
    MemoryFileManager& operator=(const MemoryFileManager&) = delete;

    Rec& rec() { return m_buffer; }
    MemoryTable<Rec>& table() { return m_table; }
    const QString& name() const { return m_name; }
    bool isPrimed() const { return m_primed; }
    FileHooks<Rec> hooks;

    int primeRecord()
    {
        m_buffer = Rec{};
        if (hooks.setDefaults)
            hooks.setDefaults(m_buffer);
        m_primed = false;
        if (!m_autoField)
            return done(DbOk);
        const int rc = numberAndAdd();
        m_primed = rc == DbOk;
        if (rc != DbOk)
            report();
        return done(rc);
    }

    int insert()
    {
        int rc = checkAllFields(true);
        if (rc != DbOk)
            return done(rc);
        if (m_primed && m_table.find(matchBuffer())) {
            rc = put();
            if (rc == DbOk)
                m_primed = false;
        } else if (m_autoField && m_buffer.*m_autoField == 0) {
            rc = numberAndAdd();
        } else {
            rc = runBefore(hooks.beforeInsert) ? addUnique() : fail(DbRefused, QStringLiteral(": the write was refused"));
        }
        if (rc != DbOk)
            report();
        return done(rc);
    }

    int update()
    {
        int rc = checkAllFields(true);
        if (rc != DbOk)
            return done(rc);
        rc = put();
        if (rc != DbOk)
            report();
        return done(rc);
    }

    // Reads the row whose primary key equals the buffer's; no message.
    int tryFetch()
    {
        const auto row = m_table.find(matchBuffer());
        if (!row)
            return done(fail(DbNotFound, QStringLiteral(": record not found")));
        m_buffer = *row;
        return done(DbOk);
    }

    int put()
    {
        if (!runBefore(hooks.beforeUpdate))
            return done(fail(DbRefused, QStringLiteral(": the write was refused")));
        const Rec row = m_buffer;
        if (!m_table.put(matchBuffer(), row))
            return done(fail(DbNoRecord, QStringLiteral(": no current record to change")));
        return done(DbOk);
    }

    int remove()
    {
        if (!runBefore(hooks.beforeDelete))
            return done(fail(DbRefused, QStringLiteral(": the write was refused")));
        if (m_table.remove(matchBuffer()) == 0)
            return done(fail(DbNoRecord, QStringLiteral(": no current record to delete")));
        if (hooks.afterDelete) {
            detail::ErrorStateGuard guard(m_ctx, nullptr);
            hooks.afterDelete(m_buffer);
        }
        return done(DbOk);
    }

    int cancelAutoInc()
    {
        if (!m_primed)
            return done(DbOk);
        m_primed = false;
        if (!m_table.find(matchBuffer()))
            return done(DbOk);
        return remove();
    }

    int checkFieldValue(int field, bool showMessage)
    {
        if (!hooks.checkField)
            return DbOk;
        const FieldCheck c = hooks.checkField(m_buffer, field);
        if (c.ok)
            return DbOk;
        if (showMessage)
            myMessage(c.text, c.caption);
        m_ctx.setError(DbRefused, c.text);
        return DbRefused;
    }

    int checkAllFields(bool showMessage)
    {
        for (int f = 0; f < hooks.fieldCount; ++f)
            if (const int rc = checkFieldValue(f, showMessage); rc != DbOk)
                return rc;
        return DbOk;
    }

private:
    typename MemoryTable<Rec>::Pred matchBuffer() const
    {
        const Rec key = m_buffer;
        const SamePrimary same = m_same;
        return [key, same](const Rec& r) { return same(r, key); };
    }

    bool runBefore(const std::function<bool(Rec&)>& hook)
    {
        if (!hook)
            return true;
        detail::ErrorStateGuard guard(m_ctx, nullptr);
        return hook(m_buffer);
    }

    // Numbers the buffer (one more than the highest id), runs the insert hook and adds it.
    int numberAndAdd()
    {
        const int32_t id = m_table.transact([&](std::vector<Rec>& rows) {
            int32_t top = 0;
            for (const Rec& r : rows)
                top = std::max(top, r.*m_autoField);
            Rec placeholder = m_buffer;
            placeholder.*m_autoField = top + 1;
            rows.insert(std::upper_bound(rows.begin(), rows.end(), placeholder, m_table.primaryOrder()), placeholder);
            return top + 1;
        });
        m_buffer.*m_autoField = id;
        if (!runBefore(hooks.beforeInsert)) {
            m_table.remove(matchBuffer());
            return fail(DbRefused, QStringLiteral(": the write was refused"));
        }
        m_table.put(matchBuffer(), m_buffer);
        return DbOk;
    }

    int addUnique()
    {
        const Rec row = m_buffer;
        const SamePrimary same = m_same;
        const bool added = m_table.transact([&](std::vector<Rec>& rows) {
            if (std::any_of(rows.begin(), rows.end(), [&](const Rec& r) { return same(r, row); }))
                return false;
            rows.insert(std::upper_bound(rows.begin(), rows.end(), row, m_table.primaryOrder()), row);
            return true;
        });
        return added ? DbOk : fail(DbDuplicateKey, QStringLiteral(": Creates Duplicate Key"));
    }

    int fail(int code, const QString& what)
    {
        m_lastError = code;
        m_lastErrorText = m_name + what;
        return code;
    }

    void report()
    {
        if (m_lastError != DbOk && m_lastError != DbRefused)
            myMessage(m_lastErrorText, QStringLiteral("Error"));
    }

    int done(int rc)
    {
        if (rc == DbOk)
            m_lastError = DbOk;
        m_ctx.setError(rc, rc == DbOk ? QString() : m_lastErrorText);
        return rc;
    }

    Context& m_ctx;
    MemoryTable<Rec>& m_table;
    Rec& m_buffer;
    QString m_name;
    SamePrimary m_same;
    int32_t Rec::*m_autoField;
    bool m_primed = false;
    int m_lastError = DbOk;
    QString m_lastErrorText;
};

} // namespace kn
