#include "core/dictionary/storage.h"

#include "core/dictionary/fieldaccess.h"

#include <QDir>

namespace kn {

namespace {

template <class Rec>
QString createTableSql(const TableDef<Rec>& def)
{
    // Text fields that take part in a key compare without regard to case.
    std::vector<bool> inKey(def.fields.size(), false);
    for (const KeyDef& k : def.keys)
        for (int c : k.components)
            inKey[size_t(c)] = true;
    const int autoField = def.autonumberField();
    QString s = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + qualifiedTable(def) + QStringLiteral("(");
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const auto& f = def.fields[i];
        if (i)
            s += QLatin1Char(',');
        s += QLatin1String(f.name);
        if (int(i) == autoField)
            s += QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        else if (fieldIsText(f))
            s += QStringLiteral(" TEXT NOT NULL DEFAULT ''") + (inKey[i] ? QStringLiteral(" COLLATE NOCASE") : QString());
        else if (fieldIsBlob(f))
            s += QStringLiteral(" BLOB NOT NULL DEFAULT x''");
        else
            s += QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
    }
    if (autoField >= 0)
        s += QStringLiteral(",Pending INTEGER NOT NULL DEFAULT 0");
    return s + QStringLiteral(")");
}

template <class Rec>
QStringList createIndexSql(const TableDef<Rec>& def)
{
    QStringList out;
    for (const KeyDef& k : def.keys) {
        QString cols, empty;
        for (int c : k.components) {
            const auto& f = def.fields[size_t(c)];
            if (!cols.isEmpty()) {
                cols += QLatin1Char(',');
                empty += QStringLiteral(" AND ");
            }
            cols += QLatin1String(f.name);
            empty += QLatin1String(f.name) + (fieldIsText(f) ? QStringLiteral("=''") : QStringLiteral("=0"));
        }
        if (!k.unique && def.autonumberField() >= 0)
            cols += QStringLiteral(",Pending");
        QString s = QStringLiteral("CREATE ") + (k.unique ? QStringLiteral("UNIQUE ") : QString())
            + QStringLiteral("INDEX IF NOT EXISTS ") + QLatin1String(def.schema) + QLatin1Char('.')
            + QLatin1String(def.prefix) + QLatin1Char('_') + QLatin1String(k.name) + QStringLiteral(" ON ")
            + QLatin1String(def.table) + QStringLiteral("(") + cols + QStringLiteral(")");
        if (k.optional)
            s += QStringLiteral(" WHERE NOT (") + empty + QStringLiteral(")");
        out << s;
    }
    return out;
}

struct Attached {
    const char* schema;
    const char* file;
};

const Attached kFiles[] = {
    {"notes", "MyNotes.nkf"},     {"logfile", "LogFile.nkf"},  {"category", "category.nkf"},
    {"formulas", "Formulas.nkf"}, {"tagset", "Tagset_.nkf"},   {"tagfile", "Tagfile_.nkf"},
    {"tagfilep", "Tagfilep.nkf"},
};

} // namespace

QStringList Storage::fileNames()
{
    QStringList out;
    for (const Attached& a : kFiles)
        out << QLatin1String(a.file);
    return out;
}

Storage::~Storage() { close(); }

void Storage::close()
{
    m_db.close();
    m_dataDir.clear();
}

template <class Rec>
bool Storage::ensureTable(const TableDef<Rec>& def)
{
    const QString schema = QLatin1String(def.schema);
    SqlStatement* st = m_db.prepare(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".user_version"));
    if (!st || st->step() != 1)
        return false;
    const int version = int(st->columnInt(0));
    st->reset();
    if (version >= kSchemaVersion)
        return true;
    SqlTransaction tx(m_db);
    if (!tx.ok() || !m_db.exec(createTableSql(def)))
        return false;
    if (version == 1) {
        // Version 2 keys: made again below with the pending mark.
        for (const KeyDef& k : def.keys)
            if (!m_db.exec(QStringLiteral("DROP INDEX IF EXISTS ") + schema + QLatin1Char('.') + QLatin1String(def.prefix)
                           + QLatin1Char('_') + QLatin1String(k.name)))
                return false;
    }
    for (const QString& sql : createIndexSql(def))
        if (!m_db.exec(sql))
            return false;
    if (!m_db.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".user_version=") + QString::number(kSchemaVersion)))
        return false;
    return tx.commit();
}

bool Storage::open(const QString& dataDir)
{
    close();
    m_error.clear();
    if (!QDir().mkpath(dataDir)) {
        m_error = QStringLiteral("The data directory %1 cannot be created.").arg(dataDir);
        return false;
    }
    if (!m_db.open(QStringLiteral(":memory:"))) {
        m_error = QStringLiteral("The storage cannot be started.");
        return false;
    }
    for (const Attached& a : kFiles) {
        const QString path = QDir(dataDir).filePath(QLatin1String(a.file));
        SqlStatement* st = m_db.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + QLatin1String(a.schema));
        if (!st) {
            m_error = m_db.errorText();
            close();
            return false;
        }
        st->bind({path});
        if (st->step() < 0) {
            m_error = QStringLiteral("%1 cannot be opened: %2").arg(path, m_db.errorText());
            st->reset();
            close();
            return false;
        }
        st->reset();
        const QString schema = QLatin1String(a.schema);
        m_db.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".journal_mode=WAL"));
        m_db.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".synchronous=FULL"));
        // The entries and their logs carry seven and four keys: a larger page
        // cache keeps big writes from spilling half-done index pages.
        if (schema == QLatin1String("notes") || schema == QLatin1String("logfile"))
            m_db.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".cache_size=-32000"));
    }
    const bool ok = ensureTable(NotesRecord::def()) && ensureTable(LogFileRecord::def()) && ensureTable(categoriesDiskDef())
        && ensureTable(CalcTokenRecord::def()) && ensureTable(TagSetRecord::def()) && ensureTable(TagFileRecord::def())
        && ensureTable(TagFilePosRecord::def());
    if (!ok) {
        m_error = QStringLiteral("The tables in %1 cannot be prepared: %2").arg(dataDir, m_db.errorText());
        close();
        return false;
    }
    m_dataDir = dataDir;
    ++m_generation;
    return true;
}

int Storage::removePendingRecords()
{
    SqlTransaction tx(m_db);
    if (!tx.ok())
        return 0;
    m_db.exec(QStringLiteral("DELETE FROM logfile.LogFile WHERE MYNSYSID IN (SELECT SysID FROM notes.Notes WHERE Pending<>0)"));
    int removed = 0;
    for (const char* sql : {"DELETE FROM notes.Notes WHERE Pending<>0", "DELETE FROM logfile.LogFile WHERE Pending<>0",
                            "DELETE FROM category.CategoriesDisk WHERE Pending<>0", "DELETE FROM formulas.CalcTokens WHERE Pending<>0"}) {
        if (m_db.exec(QLatin1String(sql)))
            removed += m_db.changes();
    }
    return tx.commit() ? removed : 0;
}

int Storage::fail(int code, const QString& text)
{
    m_lastError = code;
    m_lastErrorText = text;
    return code;
}

} // namespace kn
