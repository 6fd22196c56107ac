#pragma once
// A cursor on a stored table: its own record buffer and position, reads by key
// and in key order, views with range limits and typed filters, and the three
// writes. Every value reaches SQLite as a bound parameter.
#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/storage.h"

#include <algorithm>
#include <optional>

namespace kn {

enum class FilterOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// How a record's stored row stands against its buffer's name and category
// (the entries' NName and Category).
enum class StoredNameAndCategory { Kept, Changed, NoRow, NotRead };

// Whether row rowId still holds, to the byte, rec's name and category: a
// rewrite then leaves both out, so the triggers that hang on them (they write
// the log file) are no part of it. A table without them: NotRead.
template <class Rec>
StoredNameAndCategory storedNameAndCategory(SqlDatabase& db, const TableDef<Rec>& def, const Rec& rec, int64_t rowId)
{
    const int name = def.fieldIndex("NName"), category = def.fieldIndex("Category");
    if (name < 0 || category < 0)
        return StoredNameAndCategory::NotRead;
    SqlStatement* st = db.prepare(QStringLiteral("SELECT NName IS ?1 COLLATE BINARY AND Category IS ?2 FROM ") + qualifiedTable(def)
                                  + QStringLiteral(" WHERE rowid = ?3"));
    if (!st)
        return StoredNameAndCategory::NotRead;
    st->bind({fieldValue(rec, def.fields[size_t(name)]), fieldValue(rec, def.fields[size_t(category)]), rowId});
    const int found = st->step();
    const bool same = found == 1 && st->columnInt(0) == 1;
    st->reset();
    if (found < 0)
        return StoredNameAndCategory::NotRead;
    if (found == 0)
        return StoredNameAndCategory::NoRow;
    return same ? StoredNameAndCategory::Kept : StoredNameAndCategory::Changed;
}

// The UPDATE that rewrites row rowId from rec: every field (but the name and
// category with keepNameAndCategory), and Pending=0 with complete in a table
// that numbers its records. Its parameters go into *args, the rowid last.
template <class Rec>
QString rowUpdateSql(const TableDef<Rec>& def, const Rec& rec, int64_t rowId, bool keepNameAndCategory, bool complete,
                     std::vector<SqlValue>* args)
{
    const int name = keepNameAndCategory ? def.fieldIndex("NName") : -1;
    const int category = keepNameAndCategory ? def.fieldIndex("Category") : -1;
    QString sets;
    args->clear();
    for (size_t i = 0; i < def.fields.size(); ++i) {
        if (int(i) == name || int(i) == category)
            continue;
        sets += (sets.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1String(def.fields[i].name) + QStringLiteral("=?");
        args->push_back(fieldValue(rec, def.fields[i]));
    }
    if (complete && def.autonumberField() >= 0)
        sets += QStringLiteral(",Pending=0");
    args->push_back(rowId);
    return QStringLiteral("UPDATE ") + qualifiedTable(def) + QStringLiteral(" SET ") + sets + QStringLiteral(" WHERE rowid=?");
}

template <class Rec>
class Cursor {
public:
    struct Filter {
        int field;
        FilterOp op;
        SqlValue value;
    };
    // Which records a walk sees, and in which order.
    struct View {
        int key = 0;
        std::vector<SqlValue> equal;       // the leading key components held to these values
        std::optional<SqlValue> low, high; // limits on the next component
        std::vector<Filter> filters;
    };

    Cursor(Storage& storage, const TableDef<Rec>& def, QString name)
        : m_storage(storage), m_def(def), m_name(std::move(name))
    {
        m_view.key = 0;
    }

    const TableDef<Rec>& def() const { return m_def; }
    const QString& name() const { return m_name; }
    Storage& storage() { return m_storage; }

    Rec& rec() { return m_rec; }
    const Rec& rec() const { return m_rec; }
    void clear() { m_rec = Rec{}; }

    // The id (rowid) of the current record, 0 when there is none.
    int64_t currentRowId() const { return m_rowId; }

    // Fetches the first record whose key equals the key fields of the buffer.
    int fetch(int key)
    {
        const KeyDef& k = m_def.keys[size_t(key)];
        if (k.optional && keyIsEmpty(m_rec, m_def, k))
            return notFound();
        QString where;
        std::vector<SqlValue> args;
        for (int c : k.components) {
            if (!where.isEmpty())
                where += QStringLiteral(" AND ");
            where += col(c) + QStringLiteral("=?");
            args.push_back(fieldValue(m_rec, m_def.fields[size_t(c)]));
        }
        // Holds for a key that is not empty; named, so that the key's
        // partial index serves the lookup.
        if (k.optional)
            where += QStringLiteral(" AND ") + optionalCondition(k);
        return readOne(where, args, orderBy(key, false));
    }

    // Sets the view (order, limits, filters) and puts the position before its first record.
    void setView(View v)
    {
        m_view = std::move(v);
        resetPosition();
    }
    const View& view() const { return m_view; }

    // Walks the whole table in the key's order from its start.
    void set(int key)
    {
        View v;
        v.key = key;
        setView(std::move(v));
    }

    // Keeps the view and puts the position just before the first record whose
    // key is at or after the buffer's key fields.
    void setFromBuffer()
    {
        const KeyDef& k = m_def.keys[size_t(m_view.key)];
        m_pos.clear();
        for (int c : k.components)
            m_pos.push_back(fieldValue(m_rec, m_def.fields[size_t(c)]));
        m_rowId = 0;
        m_fromBuffer = true;
    }

    // Puts the position before the first (or after the last) record of the view.
    void resetPosition()
    {
        m_pos.clear();
        m_rowId = 0;
        m_fromBuffer = false;
    }

    int next() { return step(true); }
    int previous() { return step(false); }

    // Reads up to n further records in view order, moving the position past them.
    std::vector<Rec> nextPage(int n)
    {
        std::vector<Rec> out;
        auto [where, args] = stepWhere(true);
        const QString sql = selectSql() + where + orderBy(m_view.key, false) + QStringLiteral(" LIMIT ") + QString::number(n);
        SqlStatement* st = m_storage.db().prepare(sql);
        if (!st) {
            m_storage.fail(DbFailed, m_storage.db().errorText());
            return out;
        }
        st->bind(args);
        while (st->step() == 1) {
            Rec r;
            readRow(*st, r);
            out.push_back(std::move(r));
        }
        st->reset();
        if (!out.empty()) {
            m_rec = out.back();
            rememberReadPosition();
        }
        return out;
    }

    // Number of records in the view.
    int count()
    {
        auto [where, args] = viewWhere();
        SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(m_def) + where);
        if (!st)
            return 0;
        st->bind(args);
        const int n = st->step() == 1 ? int(st->columnInt(0)) : 0;
        st->reset();
        return n;
    }

    // Adds the buffer as a new record. An autonumbered table numbers it when its
    // id is 0 and writes the number back into the buffer. A pending record is a
    // new one that is numbered but not yet completed.
    int add(bool pending = false)
    {
        QString cols, marks;
        std::vector<SqlValue> args;
        args.reserve(m_def.fields.size() + 1);
        const int auto_ = m_def.autonumberField();
        const bool build = m_insertSql.isEmpty();
        for (size_t i = 0; i < m_def.fields.size(); ++i) {
            SqlValue v = fieldValue(m_rec, m_def.fields[i]);
            if (int(i) == auto_ && std::get<int64_t>(v) == 0)
                v = std::monostate{};
            if (build) {
                cols += (i ? QStringLiteral(",") : QString()) + col(int(i));
                marks += i ? QStringLiteral(",?") : QStringLiteral("?");
            }
            args.push_back(std::move(v));
        }
        if (auto_ >= 0) {
            cols += QStringLiteral(",Pending");
            marks += QStringLiteral(",?");
            args.push_back(int64_t(pending ? 1 : 0));
        }
        if (m_insertSql.isEmpty())
            m_insertSql = QStringLiteral("INSERT INTO ") + qualifiedTable(m_def) + QStringLiteral("(") + cols
                + QStringLiteral(") VALUES(") + marks + QStringLiteral(")");
        const int rc = write(m_insertSql, args, &m_insertStmt);
        if (rc != DbOk)
            return rc;
        const int64_t id = m_storage.db().lastInsertRowId();
        if (auto_ >= 0)
            std::visit([&](auto member) {
                using T = std::remove_cvref_t<decltype(m_rec.*member)>;
                if constexpr (std::is_integral_v<T>)
                    m_rec.*member = T(id);
            }, m_def.fields[size_t(auto_)].member);
        rememberPosition(id);
        return DbOk;
    }

    // Rewrites the current record from the buffer. complete = true also marks a
    // pending record as completed.
    int put(bool complete = false)
    {
        if (m_rowId == 0)
            return m_storage.fail(DbNoRecord, QStringLiteral("%1: no current record to change").arg(m_name));
        // An entry whose name and category stay leaves them out: the
        // triggers that hang on them (they write the log file) are then not
        // part of the write, and its commit is one of the entries' file alone.
        const bool keepNameAndCategory
            = isEntries() && storedNameAndCategory(m_storage.db(), m_def, m_rec, m_rowId) == StoredNameAndCategory::Kept;
        std::vector<SqlValue> args;
        const int rc = write(rowUpdateSql(m_def, m_rec, m_rowId, keepNameAndCategory, complete, &args), args);
        if (rc == DbOk && m_storage.db().changes() == 0)
            return m_storage.fail(DbNoRecord, QStringLiteral("%1: the record was removed meanwhile").arg(m_name));
        if (rc == DbOk && m_def.autonumberField() >= 0)
            rememberPosition(std::get<int64_t>(fieldValue(m_rec, m_def.fields[size_t(m_def.autonumberField())])));
        return rc;
    }

    // Deletes the current record.
    int remove()
    {
        if (m_rowId == 0)
            return m_storage.fail(DbNoRecord, QStringLiteral("%1: no current record to delete").arg(m_name));
        const int rc = write(QStringLiteral("DELETE FROM ") + qualifiedTable(m_def) + QStringLiteral(" WHERE rowid=?"), {m_rowId});
        if (rc == DbOk && m_storage.db().changes() == 0)
            return m_storage.fail(DbNoRecord, QStringLiteral("%1: the record was removed meanwhile").arg(m_name));
        return rc;
    }

    // Whether the current record is a numbered new record not yet completed.
    bool currentIsPending()
    {
        if (m_rowId == 0 || m_def.autonumberField() < 0)
            return false;
        SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT Pending FROM ") + qualifiedTable(m_def) + QStringLiteral(" WHERE rowid=?"));
        if (!st)
            return false;
        st->bind({m_rowId});
        const bool p = st->step() == 1 && st->columnInt(0) != 0;
        st->reset();
        return p;
    }

private:
    QString col(int field) const { return QLatin1String(m_def.fields[size_t(field)].name); }

    static constexpr bool isEntries() { return std::is_same_v<Rec, NotesRecord>; }

    QString selectSql() const
    {
        QString s = QStringLiteral("SELECT rowid");
        for (size_t i = 0; i < m_def.fields.size(); ++i)
            s += QLatin1Char(',') + col(int(i));
        return s + QStringLiteral(" FROM ") + qualifiedTable(m_def);
    }

    QString orderBy(int key, bool descending) const
    {
        const char* dir = descending ? " DESC" : "";
        QString s = QStringLiteral(" ORDER BY ");
        for (int c : m_def.keys[size_t(key)].components)
            s += col(c) + QLatin1String(dir) + QLatin1Char(',');
        return s + QStringLiteral("rowid") + QLatin1String(dir);
    }

    static QString opText(FilterOp op)
    {
        switch (op) {
        case FilterOp::Equal: return QStringLiteral("=");
        case FilterOp::NotEqual: return QStringLiteral("<>");
        case FilterOp::Less: return QStringLiteral("<");
        case FilterOp::LessEqual: return QStringLiteral("<=");
        case FilterOp::Greater: return QStringLiteral(">");
        case FilterOp::GreaterEqual: return QStringLiteral(">=");
        }
        return QStringLiteral("=");
    }

    // The condition of the optional key: not every component zero or blank.
    QString optionalCondition(const KeyDef& k) const
    {
        QString s;
        for (int c : k.components) {
            const auto& f = m_def.fields[size_t(c)];
            if (!s.isEmpty())
                s += QStringLiteral(" AND ");
            s += col(c) + (fieldIsText(f) ? QStringLiteral("=''") : fieldIsBlob(f) ? QStringLiteral("=x''") : QStringLiteral("=0"));
        }
        return QStringLiteral("NOT (") + s + QStringLiteral(")");
    }

    std::pair<QString, std::vector<SqlValue>> viewWhere() const
    {
        QStringList terms;
        std::vector<SqlValue> args;
        const KeyDef& k = m_def.keys[size_t(m_view.key)];
        if (m_def.autonumberField() >= 0)
            terms << QStringLiteral("Pending=0");
        if (k.optional)
            terms << optionalCondition(k);
        size_t i = 0;
        for (; i < m_view.equal.size() && i < k.components.size(); ++i) {
            terms << col(k.components[i]) + QStringLiteral("=?");
            args.push_back(m_view.equal[i]);
        }
        if (i < k.components.size()) {
            if (m_view.low) {
                terms << col(k.components[i]) + QStringLiteral(">=?");
                args.push_back(*m_view.low);
            }
            if (m_view.high) {
                terms << col(k.components[i]) + QStringLiteral("<=?");
                args.push_back(*m_view.high);
            }
        }
        for (const Filter& f : m_view.filters) {
            terms << col(f.field) + opText(f.op) + QStringLiteral("?");
            args.push_back(f.value);
        }
        QString where = terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
        return {where, args};
    }

    std::pair<QString, std::vector<SqlValue>> stepWhere(bool forward) const
    {
        auto [where, args] = viewWhere();
        if (m_pos.empty())
            return {where, args};
        const KeyDef& k = m_def.keys[size_t(m_view.key)];
        // Components the view holds to one value are left out of the
        // comparison, so that the rest is a range on the key's index.
        const size_t fixed = std::min(m_view.equal.size(), k.components.size());
        QString lhs = QStringLiteral("(");
        QString rhs = QStringLiteral("(");
        for (size_t i = fixed; i < k.components.size(); ++i) {
            lhs += col(k.components[i]) + QLatin1Char(',');
            rhs += QStringLiteral("?,");
            args.push_back(m_pos[i]);
        }
        QString op;
        if (m_fromBuffer && fixed == k.components.size())
            return {where, args};
        if (m_fromBuffer) {
            // Positioned from the buffer: the first record at or after (or before) that key.
            lhs.chop(1);
            rhs.chop(1);
            op = forward ? QStringLiteral(">=") : QStringLiteral("<=");
        } else {
            lhs += QStringLiteral("rowid");
            rhs += QStringLiteral("?");
            args.push_back(m_rowId);
            op = forward ? QStringLiteral(">") : QStringLiteral("<");
        }
        const QString term = lhs + QStringLiteral(")") + op + rhs + QStringLiteral(")");
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + term;
        return {where, args};
    }

    int step(bool forward)
    {
        auto [where, args] = stepWhere(forward);
        return readOne(where.isEmpty() ? QString() : where.mid(7), args, orderBy(m_view.key, !forward), /*isView=*/true);
    }

    int readOne(const QString& condition, const std::vector<SqlValue>& args, const QString& order, bool isView = false)
    {
        const QString sql = selectSql() + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition) + order + QStringLiteral(" LIMIT 1");
        SqlStatement* st = m_storage.db().prepare(sql);
        if (!st)
            return m_storage.fail(DbFailed, m_name + QStringLiteral(": ") + m_storage.db().errorText());
        st->bind(args);
        const int rc = st->step();
        if (rc == 1) {
            readRow(*st, m_rec);
            st->reset();
            rememberReadPosition();
            return DbOk;
        }
        st->reset();
        if (rc < 0)
            return m_storage.fail(DbFailed, m_name + QStringLiteral(": ") + m_storage.db().errorText());
        return isView ? m_storage.fail(DbNoRecord, m_name + QStringLiteral(": no further record")) : notFound();
    }

    void readRow(const SqlStatement& st, Rec& r)
    {
        m_lastRowId = st.columnInt(0);
        for (size_t i = 0; i < m_def.fields.size(); ++i)
            setFieldFromColumn(r, m_def.fields[i], st, int(i) + 1);
        // The row's key as it holds it: its record may not give it back (a
        // name longer than its field, a text in a number column), and a walk
        // from the record's key would meet the row again.
        m_readKey.clear();
        for (int c : m_def.keys[size_t(m_view.key)].components)
            m_readKey.push_back(st.columnValue(c + 1));
    }

    // The position at the row read last.
    void rememberReadPosition()
    {
        m_rowId = m_lastRowId;
        m_fromBuffer = false;
        m_pos = m_readKey;
    }

    void rememberPosition(int64_t rowId)
    {
        m_rowId = rowId;
        m_fromBuffer = false;
        m_pos.clear();
        for (int c : m_def.keys[size_t(m_view.key)].components)
            m_pos.push_back(fieldValue(m_rec, m_def.fields[size_t(c)]));
    }

    int notFound() { return m_storage.fail(DbNotFound, m_name + QStringLiteral(": record not found")); }

    int write(const QString& sql, const std::vector<SqlValue>& args, SqlStatement** cached = nullptr)
    {
        if (m_generation != m_storage.generation()) {
            m_generation = m_storage.generation();
            m_insertStmt = nullptr;
        }
        SqlStatement* st = cached && *cached ? *cached : m_storage.db().prepare(sql);
        if (cached)
            *cached = st;
        if (!st)
            return m_storage.fail(DbFailed, m_name + QStringLiteral(": ") + m_storage.db().errorText());
        st->bind(args);
        const int rc = st->step();
        st->reset();
        if (rc >= 0) {
            m_storage.clearError();
            return DbOk;
        }
        const int code = m_storage.db().errorCode();
        if (code == 2067 /* unique */ || code == 1555 /* primary key */)
            return m_storage.fail(DbDuplicateKey, duplicateText());
        return m_storage.fail(DbFailed, m_name + QStringLiteral(": ") + m_storage.db().errorText());
    }

    // "Creates Duplicate Key" naming the key by its description.
    QString duplicateText() const
    {
        const QString msg = m_storage.db().errorText();
        for (const KeyDef& k : m_def.keys) {
            if (!k.unique)
                continue;
            const QString idx = QLatin1String(m_def.prefix) + QLatin1Char('_') + QLatin1String(k.name);
            bool all = true;
            for (int c : k.components)
                all = all && msg.contains(QLatin1String(m_def.table) + QLatin1Char('.') + col(c));
            if (msg.contains(idx) || all)
                return QStringLiteral("Creates Duplicate Key in %1, key \"%2\"").arg(m_name, QLatin1String(k.description));
        }
        return QStringLiteral("Creates Duplicate Key in %1 (%2)").arg(m_name, msg);
    }

    Storage& m_storage;
    const TableDef<Rec>& m_def;
    QString m_name;
    Rec m_rec;
    View m_view;
    std::vector<SqlValue> m_pos;
    std::vector<SqlValue> m_readKey;
    int64_t m_rowId = 0;
    int64_t m_lastRowId = 0;
    bool m_fromBuffer = false;
    QString m_insertSql;
    SqlStatement* m_insertStmt = nullptr;
    int m_generation = -1;
};

} // namespace kn
