#include "core/dictionary/storage.h"

#include "core/dictionary/fieldaccess.h"
#include "platform/durablefile.h"
#include "platform/threadshare.h"
#include "platform/trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <mutex>
#include <span>
#include <thread>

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
        // The numbered key is the row id itself (INTEGER PRIMARY KEY): an
        // index of it would only cost every insert a second write.
        if (k.autonumber)
            continue;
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
    for (const ReadIndexDef& r : def.readIndexes)
        out << QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1String(def.schema) + QLatin1Char('.')
                + QLatin1String(def.prefix) + QLatin1Char('_') + QLatin1String(r.name) + QStringLiteral(" ON ")
                + QLatin1String(def.table) + QStringLiteral("(") + QLatin1String(r.columns) + QStringLiteral(")");
    // The records a crash left pending, found at start without reading the table.
    if (def.autonumberField() >= 0)
        out << QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1String(def.schema) + QLatin1Char('.')
                + QLatin1String(def.prefix) + QStringLiteral("_PENDING ON ") + QLatin1String(def.table)
                + QStringLiteral("(Pending) WHERE Pending<>0");
    return out;
}

// What PRAGMA quick_check says is wrong with the database of db (or with its
// file attached as schema); empty when it is whole. The whole check
// (integrity_check) also holds every key against the rows, which a read that
// met a key out of step with its table needs.
QString quickCheckProblem(SqlDatabase& db, bool whole = false, const QString& schema = QString())
{
    SqlStatement* q = db.prepare(QStringLiteral("PRAGMA ") + (schema.isEmpty() ? QString() : schema + QLatin1Char('.'))
                                 + (whole ? QStringLiteral("integrity_check") : QStringLiteral("quick_check")));
    if (!q)
        return db.errorText();
    q->bind({});
    QStringList lines;
    int rc = 0;
    while ((rc = q->step()) == 1)
        if (const QString line = q->columnText(0); !line.startsWith(QLatin1String("***")))
            lines << line;
    if (rc < 0)
        lines << db.errorText();
    q->reset();
    return lines == QStringList{QStringLiteral("ok")} ? QString() : lines.value(0, QStringLiteral("unknown damage"));
}

// Takes the keys out of the file at path when its tables read whole and only
// its keys (or its free pages) are damaged: the keys leave the schema and the
// file is written anew without them. The opening then makes every key the
// schema asks for again from the rows (see makeMissingKeys), so a rebuild
// broken off at any step is finished by the next start. (A key whose pages
// cannot be read cannot be rebuilt in place: REINDEX and DROP INDEX must walk
// its pages to free them.) False when the tables do not read whole.
bool dropKeys(const QString& path)
{
    SqlDatabase db;
    // Each commit also syncs the folder, as every connection of the storage's:
    // a journal a power cut brings back would undo the VACUUM's truncation.
    const auto open = [&db, &path] { return db.open(path) && db.exec(QStringLiteral("PRAGMA synchronous=EXTRA")); };
    if (!open())
        return false;
    QStringList tables;
    SqlStatement* q = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'"));
    if (!q)
        return false;
    q->bind({});
    while (q->step() == 1)
        tables << q->columnText(0);
    q->reset();
    for (const QString& t : tables) {
        SqlStatement* count = db.prepare(QStringLiteral("SELECT count(*) FROM \"") + t + QStringLiteral("\" NOT INDEXED"));
        if (!count)
            return false;
        count->bind({});
        const bool whole = count->step() == 1;
        count->reset();
        if (!whole)
            return false;
    }
    if (!db.exec(QStringLiteral("PRAGMA writable_schema=ON")))
        return false;
    const bool ok = db.exec(QStringLiteral("DELETE FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"));
    db.exec(QStringLiteral("PRAGMA writable_schema=OFF"));
    // A new connection reads the schema without the keys.
    db.close();
    return ok && open() && db.exec(QStringLiteral("VACUUM"));
}

// What the header of the table file at path says is wrong with it, read
// without SQLite: a file shorter than the pages its header counts was cut
// short (a copy broken off, a disk that filled). Empty when nothing is.
struct HeaderLook {
    QString problem;
    int version = 0;   // the schema version the file was last brought to
};

HeaderLook lookAtHeader(const QString& path)
{
    HeaderLook out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;   // the opening has said so already
    const QByteArray h = f.read(100);
    if (h.isEmpty())
        return out;   // an empty file is an empty database
    if (h.size() < 100 || !h.startsWith(QByteArrayView("SQLite format 3\0", 16))) {
        out.problem = QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB));
        return out;
    }
    const auto u32 = [&h](int at) {
        return quint32(quint8(h[at])) << 24 | quint32(quint8(h[at + 1])) << 16 | quint32(quint8(h[at + 2])) << 8 | quint8(h[at + 3]);
    };
    const quint32 unit = quint32(quint8(h[16])) << 8 | quint8(h[17]);
    const qint64 pageSize = unit == 1 ? 65536 : unit;
    const quint32 pages = u32(28);
    // The page count is kept by every commit that also stamped its change
    // counter beside it; an older writer's count is not to be trusted.
    if (pages > 0 && u32(92) == u32(24) && f.size() < qint64(pages) * pageSize)
        out.problem = QStringLiteral("%1 (it holds %2 of its %3 bytes)")
                          .arg(QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)))
                          .arg(f.size())
                          .arg(qint64(pages) * pageSize);
    out.version = int(u32(60));
    return out;
}

struct Attached {
    const char* schema;
    const char* file;
};

constexpr Attached kFileList[] = {
    {"notes", "MyNotes.nkf"},     {"logfile", "LogFile.nkf"},  {"category", "category.nkf"},
    {"formulas", "Formulas.nkf"}, {"tagset", "Tagset_.nkf"},   {"tagfile", "Tagfile_.nkf"},
    {"tagfilep", "Tagfilep.nkf"},
};
constexpr std::span<const Attached> kFiles(kFileList);

// Calls f with the definition of each stored table, in attach order.
template <class F>
void forEachTableDef(F&& f)
{
    f(NotesRecord::def());
    f(LogFileRecord::def());
    f(categoriesDiskDef());
    f(CalcTokenRecord::def());
    f(TagSetRecord::def());
    f(TagFileRecord::def());
    f(TagFilePosRecord::def());
}

// A key or trigger a table file of this version holds.
struct SchemaObject {
    QString schema;
    QString name;
    QString sql;   // as SQLite keeps it: "CREATE INDEX name ON ..."
};

// Every key and trigger the files of this version hold: what a new data
// folder is given, made once on files in memory (every step of every
// version, so a key a later version dropped is not among them).
const std::vector<SchemaObject>& keysOfThisVersion()
{
    static const std::vector<SchemaObject> objects = [] {
        std::vector<SchemaObject> out;
        SqlDatabase db;
        if (!db.open(QStringLiteral(":memory:")))
            return out;
        for (const Attached& a : kFiles)
            db.exec(QStringLiteral("ATTACH DATABASE ':memory:' AS ") + QLatin1String(a.schema));
        forEachTableDef([&db](const auto& def) {
            db.exec(createTableSql(def));
            for (const QString& sql : createIndexSql(def))
                db.exec(sql);
            for (const SchemaStepDef& step : def.schemaSteps)
                for (const QString& sql : step.statements())
                    db.exec(sql);
        });
        for (const Attached& a : kFiles) {
            SqlStatement* q = db.prepare(QStringLiteral("SELECT name, sql FROM ") + QLatin1String(a.schema)
                                         + QStringLiteral(".sqlite_master WHERE type IN ('index','trigger') AND sql IS NOT NULL"));
            if (!q)
                continue;
            q->bind({});
            while (q->step() == 1)
                out.push_back({QLatin1String(a.schema), q->columnText(0), q->columnText(1)});
            q->reset();
        }
        return out;
    }();
    return objects;
}

} // namespace

QStringList Storage::fileNames()
{
    QStringList out;
    for (const Attached& a : kFiles)
        out << QLatin1String(a.file);
    return out;
}

QString Storage::mainFileName() { return QStringLiteral("Kestrelon.db"); }

Storage::~Storage() { close(); }

void Storage::close()
{
    stopStartCheck();
    m_db.close();
    m_dataDir.clear();
}

bool Storage::failOpen(TableProblem::Kind kind, const QString& fileName, const QString& reason)
{
    const QString path = QDir(m_dataDir).filePath(fileName);
    m_problem = {kind, fileName, path, reason};
    switch (kind) {
    case TableProblem::Damaged:
        m_error = QStringLiteral("%1 is damaged: %2").arg(path, reason);
        break;
    case TableProblem::Unreadable:
        m_error = QStringLiteral("%1 cannot be read or written: %2").arg(path, reason);
        break;
    case TableProblem::ReadOnly:
        m_error = QStringLiteral("%1 cannot be written: %2").arg(path, reason);
        break;
    case TableProblem::MissingEntries:
        m_error = QStringLiteral("%1 cannot be used while the other table files are there: %2").arg(path, reason);
        break;
    case TableProblem::None:
        m_error = reason;
        break;
    }
    close();
    return false;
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
    if (!m_db.exec(createTableSql(def)))
        return false;
    if (version == 1) {
        // Version 2 keys: made again below with the pending mark.
        for (const KeyDef& k : def.keys)
            if (!m_db.exec(QStringLiteral("DROP INDEX IF EXISTS ") + schema + QLatin1Char('.') + QLatin1String(def.prefix)
                           + QLatin1Char('_') + QLatin1String(k.name)))
                return false;
    }
    if (version < 6) {
        // Version 6: the index older versions kept of the numbered key, which is the row id.
        for (const KeyDef& k : def.keys)
            if (k.autonumber
                && !m_db.exec(QStringLiteral("DROP INDEX IF EXISTS ") + schema + QLatin1Char('.') + QLatin1String(def.prefix)
                              + QLatin1Char('_') + QLatin1String(k.name)))
                return false;
    }
    for (const QString& sql : createIndexSql(def))
        if (!m_db.exec(sql))
            return false;
    // The long steps wait for the others to commit; the file's version here
    // is the one before the first of them, and each moves it on as it commits.
    int reached = kSchemaVersion;
    for (const SchemaStepDef& step : def.schemaSteps) {
        if (version >= step.version)
            continue;
        if (step.longStep) {
            if (reached == kSchemaVersion)
                reached = step.version - 1;
            else
                m_longSteps.back().versionAfter = step.version - 1;
            m_longSteps.push_back({schema, step.statements(), kSchemaVersion});
            continue;
        }
        for (const QString& sql : step.statements())
            if (!m_db.exec(sql))
                return false;
    }
    return m_db.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".user_version=") + QString::number(reached));
}

template <class Rec>
bool Storage::hasTable(const TableDef<Rec>& def)
{
    SqlStatement* st = m_db.prepare(QStringLiteral("SELECT 1 FROM ") + QLatin1String(def.schema)
                                    + QStringLiteral(".sqlite_master WHERE type='table' AND name=?"));
    if (!st)
        return false;
    st->bind({QString(QLatin1String(def.table))});
    const bool found = st->step() == 1;
    st->reset();
    return found;
}

bool Storage::attachAll(const QString& dataDir)
{
    const QDir dir(dataDir);
    // No entries file beside other table files, or one of no bytes: the
    // entries were lost, this is no first start, and an empty table must not
    // quietly take their place (new entries would take the old logs).
    const QString entriesFile = QLatin1String(kFiles[0].file);
    const QFileInfo entries(dir.filePath(entriesFile));
    const bool noBytes = entries.isFile() && entries.size() == 0;
    if (!entries.exists() || noBytes) {
        for (const Attached& a : kFiles.subspan(1))
            if (QFileInfo::exists(dir.filePath(QLatin1String(a.file)))) {
                failOpen(TableProblem::MissingEntries, entriesFile,
                         noBytes ? QStringLiteral("the file is empty (0 bytes)") : QStringLiteral("the file is missing"));
                m_problem.emptyFile = noBytes;
                // What is there in its place: copies an earlier Start empty set aside.
                m_problem.setAside = dir.entryList({entriesFile + QStringLiteral(".damaged*"), entriesFile + QStringLiteral(".readonly*")},
                                                   QDir::Files | QDir::Hidden, QDir::Name);
                return false;
            }
    }
    // A real main file (not ":memory:") and rollback journals: SQLite then
    // commits a transaction that wrote several files through a super-journal,
    // so after a crash every file has the write or none has.
    const QString mainPath = dir.filePath(mainFileName());
    const auto mainUsable = [this]() {
        SqlStatement* q = m_db.prepare(QStringLiteral("SELECT count(*) FROM main.sqlite_master"));
        const bool ok = q && q->step() == 1;
        if (q)
            q->reset();
        return ok;
    };
    // The main file holds no data: one that cannot be read is made again.
    if (m_db.open(mainPath) && !mainUsable()) {
        m_db.close();
        QFile::remove(mainPath);
        m_db.open(mainPath);
    }
    if (!m_db.isOpen() || !mainUsable()) {
        m_error = QStringLiteral("The storage cannot be started in %1: %2").arg(dataDir, m_db.errorText());
        return false;
    }
    // EXTRA: a commit also syncs the folder once its journal is deleted, so a
    // power cut cannot bring the journal back and undo a write reported done.
    m_db.exec(QStringLiteral("PRAGMA main.synchronous=EXTRA"));
    for (const Attached& a : kFiles) {
        const QString file = QLatin1String(a.file);
        const QString path = dir.filePath(file);
        const QFileInfo info(path);
        if (info.exists() && !info.isFile())
            return failOpen(TableProblem::Unreadable, file, QStringLiteral("it is not a file"));
        if (info.exists() && !info.isReadable())
            return failOpen(TableProblem::Unreadable, file, QStringLiteral("permission denied"));
        SqlStatement* st = m_db.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + QLatin1String(a.schema));
        if (!st) {
            m_error = m_db.errorText();
            close();
            return false;
        }
        st->bind({path});
        if (st->step() < 0) {
            const int category = m_db.errorCategory();
            const QString reason = m_db.errorText();
            st->reset();
            if (category == SQLITE_NOTADB || category == SQLITE_CORRUPT)
                return failOpen(TableProblem::Damaged, file, QString::fromUtf8(sqlite3_errstr(category)));
            if (info.exists()
                && (category == SQLITE_CANTOPEN || category == SQLITE_IOERR || category == SQLITE_PERM || category == SQLITE_READONLY))
                return failOpen(TableProblem::Unreadable, file, reason);
            m_error = QStringLiteral("%1 cannot be opened: %2").arg(path, reason);
            close();
            return false;
        }
        st->reset();
        const QString schema = QLatin1String(a.schema);
        // Files of older versions ran in WAL mode: switching checkpoints them.
        SqlStatement* mode = m_db.prepare(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".journal_mode=DELETE"));
        const bool switched = mode && mode->step() == 1 && mode->columnText(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
        const int category = m_db.errorCategory();
        const QString reason = m_db.errorText();
        if (mode)
            mode->reset();
        if (m_db.isReadOnly(schema))
            return failOpen(TableProblem::ReadOnly, file, QStringLiteral("the file is read-only"));
        if (!switched) {
            if (category == SQLITE_NOTADB || category == SQLITE_CORRUPT)
                return failOpen(TableProblem::Damaged, file, QString::fromUtf8(sqlite3_errstr(category)));
            m_error = QStringLiteral("%1 cannot be opened: %2").arg(path, reason);
            close();
            return false;
        }
        m_db.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".synchronous=EXTRA"));
        // The entries and their logs carry seven and four keys: a page cache
        // of 8 MB keeps the keys' upper pages of a write and of a browse at
        // hand; a run of big writes (an import) raises it for its length. A
        // larger cache only fills with pages a long read walked once.
        if (schema == QLatin1String("notes") || schema == QLatin1String("logfile"))
            m_db.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".cache_size=-8000"));
    }
    return true;
}

bool Storage::connectTables()
{
    // Temporary objects live with the connection, outside any file: made
    // after the files are up to date, on every opening.
    for (QStringList (*statements)() : {NotesRecord::def().connectionStatements, LogFileRecord::def().connectionStatements})
        if (statements)
            for (const QString& sql : statements())
                if (!m_db.exec(sql))
                    return false;
    return true;
}

bool Storage::ensureTables()
{
    // Every file is brought up to date in one transaction: all or none.
    SqlTransaction tx(m_db);
    QString failedFile;      // the file whose table could not be prepared
    QString missingTable;    // ... because it holds no such table
    const auto ensure = [&](const auto& def) {
        if (!failedFile.isEmpty())
            return;
        if (!ensureTable(def))
            failedFile = QLatin1String(def.fileName);
        else if (!hasTable(def))
            failedFile = QLatin1String(def.fileName), missingTable = QLatin1String(def.table);
    };
    if (tx.ok()) {
        forEachTableDef(ensure);
        if (failedFile.isEmpty() && tx.commit() && runLongSteps() && connectTables())
            return true;
    }
    m_longSteps.clear();
    if (m_cancelled) {
        m_error = QStringLiteral("The tables in %1 were not brought up to date: the opening was cancelled.").arg(m_dataDir);
        close();
        return false;
    }
    const int category = m_db.errorCategory();
    const QString reason = m_db.errorText();
    tx.rollback();
    if (!missingTable.isEmpty())
        return failOpen(TableProblem::Damaged, failedFile, QStringLiteral("it holds no %1 table").arg(missingTable));
    if (!failedFile.isEmpty() && (category == SQLITE_NOTADB || category == SQLITE_CORRUPT))
        return failOpen(TableProblem::Damaged, failedFile, QString::fromUtf8(sqlite3_errstr(category)));
    m_error = QStringLiteral("The tables in %1 cannot be prepared: %2").arg(m_dataDir, reason);
    close();
    return false;
}

bool Storage::runLongSteps()
{
    const std::vector<LongStep> steps = std::exchange(m_longSteps, {});
    if (steps.empty())
        return true;
    int total = 0;
    for (const LongStep& step : steps)
        total += int(step.statements.size());
    // A cancel stops the statement under way (SQLite asks every thousand
    // steps of its machine); its step is rolled back whole.
    sqlite3_progress_handler(
        m_db.handle(), 1000, [](void* cancel) { return static_cast<std::atomic<bool>*>(cancel)->load() ? 1 : 0; }, &m_cancel);
    bool ok = true;
    int done = 0;
    for (const LongStep& step : steps) {
        SqlTransaction tx(m_db);
        ok = tx.ok();
        for (const QString& sql : step.statements) {
            if (!ok)
                break;
            if (m_upgradeProgress)
                m_upgradeProgress(done, total);
            ok = !m_cancel && m_db.exec(sql);
            ++done;
        }
        ok = ok && !m_cancel
            && m_db.exec(QStringLiteral("PRAGMA ") + step.schema + QStringLiteral(".user_version=") + QString::number(step.versionAfter))
            && tx.commit();
        if (!ok) {
            tx.rollback();
            break;
        }
    }
    sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
    m_cancelled = !ok && m_cancel;
    if (ok && m_upgradeProgress)
        m_upgradeProgress(total, total);
    return ok;
}

bool Storage::longStepsAhead(const QString& dataDir)
{
    // Only the log file has long steps: they read every log.
    const auto& def = LogFileRecord::def();
    int first = 0;
    for (const SchemaStepDef& step : def.schemaSteps)
        if (step.longStep && first == 0)
            first = step.version;
    const QString path = QDir(dataDir).filePath(QLatin1String(def.fileName));
    if (first == 0 || !QFileInfo(path).isFile())
        return false;
    sqlite3* db = nullptr;
    bool ahead = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        int version = kSchemaVersion;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        st = nullptr;
        const QByteArray any = "SELECT 1 FROM " + QByteArray(def.table) + " LIMIT 1";
        ahead = version < kSchemaVersion && sqlite3_prepare_v2(db, any.constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ahead;
}

bool Storage::checkFiles(std::vector<std::pair<QString, QString>>& later)
{
    const QDir dir(m_dataDir);
    // First what costs next to nothing whatever the size: each file's header
    // against its length. It also says whether the opening will write (a
    // file to be brought up to date).
    bool upgrade = false;
    for (const Attached& a : kFiles) {
        const QString file = QLatin1String(a.file);
        const QString path = dir.filePath(file);
        if (!QFileInfo(path).isFile())
            continue;
        // SQLite reads the file's first page and schema first: a journal a
        // crash left hot is rolled back, so the header is the committed one.
        SqlStatement* q = m_db.prepare(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(a.schema) + QStringLiteral(".sqlite_master"));
        const bool read = q && q->step() == 1;
        const int category = m_db.errorCategory();
        const QString reason = m_db.errorText();
        if (q)
            q->reset();
        if (!read && (category == SQLITE_NOTADB || category == SQLITE_CORRUPT))
            return failOpen(TableProblem::Damaged, file, QString::fromUtf8(sqlite3_errstr(category)));
        if (!read) {
            m_error = QStringLiteral("%1 cannot be opened: %2").arg(path, reason);
            close();
            return false;
        }
        const HeaderLook look = lookAtHeader(path);
        if (!look.problem.isEmpty()) {
            writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: %2").arg(file, look.problem));
            return failOpen(TableProblem::Damaged, file, look.problem);
        }
        upgrade = upgrade || look.version < kSchemaVersion;
    }
    qint64 budget = kStartCheckBytes;
    for (const Attached& a : kFiles) {
        const QString file = QLatin1String(a.file);
        const QString path = dir.filePath(file);
        const QString mark = dir.filePath(damageMarkName(file));
        const QFileInfo info(path);
        const bool marked = QFileInfo::exists(mark);
        if (!info.isFile() || (!marked && info.size() > budget))
            continue;
        if (!marked)
            budget -= info.size();
        // Read beside the rest of the start, unless the opening writes.
        if (!marked && !upgrade) {
            later.emplace_back(QLatin1String(a.schema), path);
            continue;
        }
        QString problem;
        {
            // A connection of its own: the file is read, and mended, before
            // this one uses it.
            SqlDatabase db;
            problem = db.open(path) ? quickCheckProblem(db, marked) : db.errorText();
        }
        if (!problem.isEmpty()) {
            writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: %2").arg(file, problem));
            if (!dropKeys(path))
                return failOpen(TableProblem::Damaged, file, problem);
            writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: the keys were taken out, to be made again").arg(file));
            m_keysRebuilt << QLatin1String(a.schema);
        }
        // The mark goes once the file's keys are whole again.
        if (marked)
            m_marksToClear << mark;
    }
    return true;
}

bool Storage::makeMissingKeys()
{
    std::vector<const SchemaObject*> missing;
    for (const Attached& a : kFiles) {
        const QString schema = QLatin1String(a.schema);
        QSet<QString> present;
        SqlStatement* q = m_db.prepare(QStringLiteral("SELECT name FROM ") + schema
                                       + QStringLiteral(".sqlite_master WHERE type IN ('index','trigger')"));
        if (!q)
            return false;
        q->bind({});
        while (q->step() == 1)
            present.insert(q->columnText(0));
        q->reset();
        for (const SchemaObject& o : keysOfThisVersion())
            if (o.schema == schema && !present.contains(o.name))
                missing.push_back(&o);
    }
    if (missing.empty())
        return true;
    // Made under the name of its file: SQLite keeps the statement without it.
    static const QRegularExpression head(QStringLiteral("^(CREATE\\s+(?:UNIQUE\\s+)?(?:INDEX|TRIGGER)\\s+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    SqlTransaction tx(m_db);
    bool ok = tx.ok();
    for (const SchemaObject* o : missing) {
        if (!ok)
            break;
        QString sql = o->sql;
        sql.replace(head, QStringLiteral("\\1") + o->schema + QLatin1Char('.'));
        ok = m_db.exec(sql);
        writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: %2 %3").arg(o->schema, o->name,
                                                                          ok ? QStringLiteral("was made again") : m_db.errorText()));
    }
    return ok && tx.commit();
}

bool Storage::finishKeys()
{
    // A file that cannot be written (a read-only folder the user chose to
    // look at) keeps its mark, and the next start makes the keys.
    if (!makeMissingKeys()) {
        m_keysRebuilt.clear();
        m_marksToClear.clear();
        return true;
    }
    for (const QString& schema : std::exchange(m_keysRebuilt, {}))
        if (const QString problem = quickCheckProblem(m_db, true, schema); !problem.isEmpty()) {
            const QString file = QFileInfo(m_db.pathOf(schema)).fileName();
            m_marksToClear.clear();
            return failOpen(TableProblem::Damaged, file, problem);
        }
    for (const QString& mark : std::exchange(m_marksToClear, {}))
        QFile::remove(mark);
    return true;
}

// The opening's look at the files that runs on a thread of its own: each
// file on a connection of its own, read by PRAGMA quick_check.
struct Storage::StartCheck {
    struct File {
        QString schema;
        QString path;
        QString problem;   // what quick_check said; empty when whole
    };
    std::vector<File> files;
    std::thread reader;
    std::mutex lock;
    sqlite3* reading = nullptr;   // the connection at work, for an interrupt
    bool stop = false;

    void run()
    {
        takeASmallerShare();
        for (File& f : files) {
            SqlDatabase db;
            const bool opened = db.open(f.path);
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (stop)
                    break;
                reading = opened ? db.handle() : nullptr;
            }
            f.problem = opened ? quickCheckProblem(db) : db.errorText();
            const std::lock_guard<std::mutex> hold(lock);
            reading = nullptr;
            if (stop)
                break;
        }
        const std::lock_guard<std::mutex> hold(lock);
        // A look broken off by the closing found nothing.
        if (stop)
            for (File& f : files)
                f.problem.clear();
    }
};

void Storage::startCheckLater(std::vector<std::pair<QString, QString>> files)
{
    if (files.empty())
        return;
    auto check = std::make_shared<StartCheck>();
    for (auto& [schema, path] : files)
        check->files.push_back({schema, path, {}});
    m_startCheck = check;
    m_db.setBeforeFirstWrite([this] { finishStartCheck(); });
    const std::weak_ptr<StartCheck> answer = check;
    check->reader = std::thread([this, raw = check.get(), answer] {
        raw->run();
        // Met on the thread of the storage as soon as it can, so damage is
        // said even when nothing is written.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [this, answer] {
                    if (const auto c = answer.lock(); c && c == m_startCheck)
                        finishStartCheck();
                },
                Qt::QueuedConnection);
    });
}

std::shared_ptr<Storage::StartCheck> Storage::takeStartCheck()
{
    std::shared_ptr<StartCheck> check = std::move(m_startCheck);
    m_startCheck.reset();
    m_db.setBeforeFirstWrite({});
    return check;
}

void Storage::finishStartCheck()
{
    const std::shared_ptr<StartCheck> check = takeStartCheck();
    if (!check)
        return;
    if (check->reader.joinable())
        check->reader.join();
    for (const StartCheck::File& f : check->files) {
        if (f.problem.isEmpty())
            continue;
        writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: %2").arg(QFileInfo(f.path).fileName(), f.problem));
        // The keys of a file read whole are built again at the next opening.
        m_db.markDamaged({f.schema}, QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)));
    }
}

void Storage::stopStartCheck()
{
    const std::shared_ptr<StartCheck> check = takeStartCheck();
    if (!check)
        return;
    {
        const std::lock_guard<std::mutex> hold(check->lock);
        check->stop = true;
        if (check->reading)
            sqlite3_interrupt(check->reading);
    }
    if (check->reader.joinable())
        check->reader.join();
}

void Storage::removeOrphanSuperJournals()
{
    // Every file has been read by now, so a journal that a crash left hot has
    // been rolled back. A super-journal still here is one a crash left before
    // any journal named it: no file needs it, nothing else removes it.
    QDir dir(m_dataDir);
    for (const QString& f : dir.entryList({mainFileName() + QStringLiteral("-mj*")}, QDir::Files | QDir::Hidden))
        dir.remove(f);
}

bool Storage::open(const QString& dataDir)
{
    close();
    m_error.clear();
    m_problem = {};
    if (!makePathDurably(dataDir).isEmpty()) {
        m_error = QStringLiteral("The data directory %1 cannot be created.").arg(dataDir);
        return false;
    }
    m_dataDir = dataDir;
    m_cancelled = false;
    m_db.setDamageHandler({});
    std::vector<std::pair<QString, QString>> later;   // schema, path
    // A cancel asked for before the long steps began stops them at once; it
    // lasts to the end of this opening.
    m_keysRebuilt.clear();
    m_marksToClear.clear();
    const bool opened = attachAll(dataDir) && checkFiles(later) && ensureTables() && finishKeys();
    m_cancel = false;
    if (!opened) {
        close();
        return false;
    }
    removeOrphanSuperJournals();
    // From here on a read that meets damage refuses every write to the file,
    // marks it to be read whole at the next opening, and is told.
    m_db.setDamageHandler([this](const QString&, const QString& path, const QString& reason) {
        const QFileInfo info(path);
        writeTrace(QStringLiteral("Storage"), QStringLiteral("damage met in %1: %2").arg(info.fileName(), reason));
        QFile mark(info.dir().filePath(damageMarkName(info.fileName())));
        mark.open(QIODevice::WriteOnly);
        if (m_damageMet)
            m_damageMet({TableProblem::Damaged, info.fileName(), path, reason});
    });
    ++m_generation;
    startCheckLater(std::move(later));
    return true;
}

int Storage::removePendingRecords()
{
    // Mostly there are none: looking first (in the pending indexes) keeps the
    // start free of a write, and of the syncs of its commit.
    bool any = false;
    for (const char* table : {"notes.Notes", "logfile.LogFile", "category.CategoriesDisk", "formulas.CalcTokens"}) {
        SqlStatement* q = m_db.prepare(QStringLiteral("SELECT 1 FROM ") + QLatin1String(table) + QStringLiteral(" WHERE Pending<>0 LIMIT 1"));
        if (!q || q->step() != 0)
            any = true;
        if (q)
            q->reset();
    }
    if (!any)
        return 0;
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
