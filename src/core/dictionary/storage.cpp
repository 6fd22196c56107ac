// The opening of the stored tables as one sequence of steps (Storage::open),
// the files' tables and keys brought up to this version, and the clean-up of
// what a crash left pending. The look at the files for damage is in
// storagelook.cpp; the user's words for what failed, in storagemessages.cpp.
#include "core/dictionary/storage.h"

#include "core/dictionary/entrylogs.h"
#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/storagefiles.h"
#include "platform/durablefile.h"
#include "platform/trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <map>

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
        for (const AttachedFile& a : kAttachedFiles)
            db.exec(QStringLiteral("ATTACH DATABASE ':memory:' AS ") + QLatin1String(a.schema));
        forEachTableDef([&db](const auto& def) {
            db.exec(createTableSql(def));
            for (const QString& sql : createIndexSql(def))
                db.exec(sql);
            for (const SchemaStepDef& step : def.schemaSteps)
                for (const QString& sql : step.statements())
                    db.exec(sql);
        });
        for (const AttachedFile& a : kAttachedFiles) {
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

// How far the long steps' work has come (Storage::setUpgradeShare), kept by
// SQLite's progress handler, which is also where a statement under way
// hears of a cancel.
struct LongWork {
    static constexpr int kStepsPerCall = 1000;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(int)> told;
    int64_t total = 0;     // the steps of every statement, as estimated
    int64_t done = 0;      // of the statements that have ended
    int64_t current = 0;   // the estimate of the statement under way
    int64_t counted = 0;   // the steps it has taken
    int reported = -1;

    void report()
    {
        if (!told || total <= 0)
            return;
        // A statement that runs past its estimate waits at its end.
        const int64_t now = done + std::min(counted, current - current / 100);
        const int share = int(std::clamp<int64_t>(now * 1000 / total, 0, 999));
        if (share > reported) {
            reported = share;
            told(share);
        }
    }
    static int step(void* self)
    {
        auto* w = static_cast<LongWork*>(self);
        w->counted += kStepsPerCall;
        w->report();
        return w->cancel->load() ? 1 : 0;
    }
};

// The steps SQLite's machine takes for each row the statement's loops walk:
// the length of each loop of its program, added up (a statement without a
// loop, 0). -1 when it cannot be prepared.
int64_t loopStepsPerRow(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, (QStringLiteral("EXPLAIN ") + sql).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return -1;
    }
    int64_t steps = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray op(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        const int64_t addr = sqlite3_column_int64(st, 0);
        const int64_t top = sqlite3_column_int64(st, 3);
        if ((op == "Next" || op == "Prev" || op == "SorterNext" || op == "VNext") && top <= addr)
            steps += addr - top + 1;
    }
    sqlite3_finalize(st);
    return steps;
}

// The loop steps of each statement (loopStepsPerRow) as it will run: the
// statements are rehearsed in their order on empty copies, in memory, of
// the tables, keys and triggers the files of db hold, so each is prepared
// on what those before it made or dropped (an index dropped and made again
// is prepared where it is not there yet).
std::vector<int64_t> rehearsedLoopSteps(sqlite3* db, const std::vector<QStringList>& statements)
{
    static const QRegularExpression head(QStringLiteral("^(CREATE\\s+(?:UNIQUE\\s+)?(?:TABLE|INDEX|TRIGGER|VIEW)\\s+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    SqlDatabase copy;
    copy.open(QStringLiteral(":memory:"));
    for (const AttachedFile& a : kAttachedFiles) {
        const QString schema = QLatin1String(a.schema);
        copy.exec(QStringLiteral("ATTACH DATABASE ':memory:' AS ") + schema);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite%' "
                                                  "ORDER BY type = 'table' DESC").arg(schema).toUtf8().constData(),
                               -1, &st, nullptr)
            == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                copy.exec(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                              .replace(head, QStringLiteral("\\1") + schema + QLatin1Char('.')));
        sqlite3_finalize(st);
    }
    std::vector<int64_t> out;
    for (const QStringList& step : statements)
        for (const QString& sql : step) {
            out.push_back(loopStepsPerRow(copy.handle(), sql));
            copy.exec(sql);
        }
    return out;
}

// About how many rows the table holds, from the ends of its row ids (one
// step of its tree each; a count would read it all).
int64_t rowsAbout(sqlite3* db, const QString& table)
{
    sqlite3_stmt* st = nullptr;
    int64_t rows = 0;
    if (sqlite3_prepare_v2(db, QStringLiteral("SELECT max(rowid) - min(rowid) + 1 FROM %1").arg(table).toUtf8().constData(), -1, &st,
                           nullptr)
            == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        rows = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return std::max<int64_t>(rows, 0);
}

} // namespace

QStringList Storage::fileNames()
{
    QStringList out;
    for (const AttachedFile& a : kAttachedFiles)
        out << QLatin1String(a.file);
    return out;
}

QString Storage::mainFileName() { return QStringLiteral("Kestrelon.db"); }

Storage::~Storage() { close(); }

void Storage::close()
{
    // A write away ends first; what was to follow it has no window left.
    finishWriteAway(false);
    stopStartCheck();
    m_db.close();
    m_dataDir.clear();
}

bool Storage::failOpen(TableProblem::Kind kind, const QString& fileName, const QString& reason)
{
    const QString path = QDir(m_dataDir).filePath(fileName);
    m_problem = {kind, fileName, path, reason};
    static constexpr OpenFailure::What kWhat[] = {OpenFailure::Plain, OpenFailure::Damaged, OpenFailure::Unreadable,
                                                  OpenFailure::ReadOnly, OpenFailure::MissingEntries};
    return stopOpening(kWhat[kind], path, reason);
}

bool Storage::stopOpening(OpenFailure::What what, const QString& path, const QString& reason)
{
    m_failure = {what, path, reason};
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
    // A file made anew (version 0) holds no rows for them to walk: they run
    // here, in its first commit.
    int reached = kSchemaVersion;
    for (const SchemaStepDef& step : def.schemaSteps) {
        if (version >= step.version)
            continue;
        if (step.longStep && version > 0) {
            if (reached == kSchemaVersion)
                reached = step.version - 1;
            else
                m_longSteps.back().versionAfter = step.version - 1;
            m_longSteps.push_back({schema, QLatin1String(def.table), step.statements(), kSchemaVersion});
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

bool Storage::makeDataFolder()
{
    return makePathDurably(m_dataDir).isEmpty() || stopOpening(OpenFailure::FolderNotMade, m_dataDir);
}

bool Storage::readNewFiles()
{
    QFile mark(QDir(m_dataDir).filePath(newFilesMarkName()));
    if (!mark.open(QIODevice::ReadOnly))
        return true;
    // One line a file: its name, a tab, and "missing" or "empty".
    for (const QByteArray& line : mark.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split('\t');
        if (parts.size() == 2 && !parts[0].isEmpty())
            m_newFiles.push_back({QString::fromUtf8(parts[0]), parts[1] == "empty"});
    }
    return true;
}

bool Storage::noteNewFiles()
{
    const QDir dir(m_dataDir);
    bool added = false;
    for (const AttachedFile& a : kAttachedFiles) {
        const QString file = QLatin1String(a.file);
        const QFileInfo info(dir.filePath(file));
        const bool listed = std::any_of(m_newFiles.begin(), m_newFiles.end(), [&file](const NewFile& f) { return f.fileName == file; });
        if (listed || (info.exists() && (!info.isFile() || info.size() > 0)))
            continue;
        m_newFiles.push_back({file, info.exists()});
        added = true;
    }
    if (!added)
        return true;
    QByteArray text;
    for (const NewFile& f : m_newFiles)
        text += f.fileName.toUtf8() + '\t' + (f.heldNoBytes ? "empty" : "missing") + '\n';
    // Kept before the files are made: a start cut off after it made one
    // leaves the mark, and the next start knows the file for what it was.
    // Without it (a disk that is full) the opening goes on: making the file
    // most likely fails the same way.
    if (const QString error = saveFileDurably(dir.filePath(newFilesMarkName()), text); !error.isEmpty())
        writeTrace(QStringLiteral("Storage"), QStringLiteral("%1 cannot be written: %2").arg(newFilesMarkName(), error));
    return true;
}

void Storage::forgetNewFiles()
{
    if (m_newFiles.empty() || m_dataDir.isEmpty())
        return;
    m_newFiles.clear();
    DurableFileOps& ops = durableFileOps();
    ops.remove(QDir(m_dataDir).filePath(newFilesMarkName()));
    ops.syncFolder(m_dataDir);
}

bool Storage::entriesNotLost()
{
    const QDir dir(m_dataDir);
    // No entries file beside other table files, or one of no bytes: the
    // entries were lost, this is no first start, and an empty table must not
    // quietly take their place (new entries would take the old logs). A file
    // of no bytes that an opening made itself (a first start cut off before
    // its tables were made) lost nothing.
    const QString entriesFile = QLatin1String(kAttachedFiles[0].file);
    const QFileInfo entries(dir.filePath(entriesFile));
    const bool noBytes = entries.isFile() && entries.size() == 0;
    const bool madeHere = std::any_of(m_newFiles.begin(), m_newFiles.end(),
                                      [&entriesFile](const NewFile& f) { return f.fileName == entriesFile; });
    if (entries.exists() && (!noBytes || madeHere))
        return true;
    for (const AttachedFile& a : kAttachedFiles.subspan(1))
        if (QFileInfo::exists(dir.filePath(QLatin1String(a.file)))) {
            failOpen(TableProblem::MissingEntries, entriesFile,
                     noBytes ? QStringLiteral("the file is empty (0 bytes)") : QStringLiteral("the file is missing"));
            m_problem.emptyFile = noBytes;
            // What is there in its place: copies an earlier Start empty set aside.
            m_problem.setAside = dir.entryList({entriesFile + QStringLiteral(".damaged*"), entriesFile + QStringLiteral(".readonly*")},
                                               QDir::Files | QDir::Hidden, QDir::Name);
            return false;
        }
    return true;
}

bool Storage::openMainFile()
{
    // A real main file (not ":memory:") and rollback journals: SQLite then
    // commits a transaction that wrote several files through a super-journal,
    // so after a crash every file has the write or none has.
    const QString mainPath = QDir(m_dataDir).filePath(mainFileName());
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
    if (!m_db.isOpen() || !mainUsable())
        return stopOpening(OpenFailure::StorageNotStarted, m_dataDir, m_db.errorText());
    // EXTRA: a commit also syncs the folder once its journal is deleted, so a
    // power cut cannot bring the journal back and undo a write reported done.
    m_db.exec(QStringLiteral("PRAGMA main.synchronous=EXTRA"));
    return true;
}

bool Storage::attachFiles()
{
    const QDir dir(m_dataDir);
    for (const AttachedFile& a : kAttachedFiles) {
        const QString file = QLatin1String(a.file);
        const QString path = dir.filePath(file);
        const QFileInfo info(path);
        if (info.exists() && !info.isFile())
            return failOpen(TableProblem::Unreadable, file, QStringLiteral("it is not a file"));
        if (info.exists() && !info.isReadable())
            return failOpen(TableProblem::Unreadable, file, QStringLiteral("permission denied"));
        SqlStatement* st = m_db.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + QLatin1String(a.schema));
        if (!st)
            return stopOpening(OpenFailure::Plain, path, m_db.errorText());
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
            return stopOpening(OpenFailure::FileNotOpened, path, reason);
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
            return stopOpening(OpenFailure::FileNotOpened, path, reason);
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
    return makeConnectionTriggers(m_db);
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
        // The long steps say themselves what stopped them.
        if (failedFile.isEmpty() && tx.commit())
            return runLongSteps() && (connectTables() || notPrepared(m_db.errorCategory(), m_db.errorText()));
    }
    m_longSteps.clear();
    const int category = m_db.errorCategory();
    const QString reason = m_db.errorText();
    tx.rollback();
    if (!missingTable.isEmpty())
        return failOpen(TableProblem::Damaged, failedFile, QStringLiteral("it holds no %1 table").arg(missingTable));
    if (!failedFile.isEmpty() && (category == SQLITE_NOTADB || category == SQLITE_CORRUPT))
        return failOpen(TableProblem::Damaged, failedFile, QString::fromUtf8(sqlite3_errstr(category)));
    return notPrepared(category, reason);
}

bool Storage::notPrepared(int category, const QString& reason)
{
    stopOpening(OpenFailure::NotPrepared, m_dataDir, reason);
    // A full disk leaves the files as they were: a start with room goes on.
    m_failure.diskFull = category == SQLITE_FULL;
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
    // The work of each statement, estimated before the first begins: the
    // steps of its loops for each row of its file's table. One that could
    // not be prepared even so is taken at the mean of the others.
    LongWork work;
    work.cancel = &m_cancel;
    work.told = m_upgradeShare;
    std::vector<QStringList> statements;
    std::map<QString, int64_t> rowsOf;
    for (const LongStep& step : steps) {
        statements.push_back(step.statements);
        const QString table = step.schema + QLatin1Char('.') + step.table;
        if (!rowsOf.count(table))
            rowsOf[table] = rowsAbout(m_db.handle(), table);
    }
    std::vector<int64_t> perRow = rehearsedLoopSteps(m_db.handle(), statements);
    int64_t known = 0, knownCount = 0;
    for (int64_t n : perRow)
        if (n > 0)
            known += n, ++knownCount;
    for (int64_t& n : perRow)
        if (n < 0)
            n = knownCount > 0 ? known / knownCount : 10;
    {
        size_t i = 0;
        for (const LongStep& step : steps)
            for (qsizetype k = 0; k < step.statements.size(); ++k, ++i)
                work.total += perRow[i] * rowsOf[step.schema + QLatin1Char('.') + step.table];
    }
    // A cancel stops the statement under way (SQLite asks every thousand
    // steps of its machine); its step is rolled back whole.
    sqlite3_progress_handler(m_db.handle(), LongWork::kStepsPerCall, &LongWork::step, &work);
    bool ok = true;
    int done = 0;
    size_t statement = 0;
    // What stopped a step, taken before its rollback: a rollback that works
    // leaves no error behind.
    int category = 0;
    QString reason;
    for (const LongStep& step : steps) {
        const int64_t rows = rowsOf[step.schema + QLatin1Char('.') + step.table];
        SqlTransaction tx(m_db);
        ok = tx.ok();
        for (const QString& sql : step.statements) {
            if (!ok)
                break;
            if (m_upgradeProgress)
                m_upgradeProgress(done, total);
            work.current = perRow[statement] * rows;
            work.counted = 0;
            ok = !m_cancel && m_db.exec(sql);
            work.done += work.current;
            work.current = work.counted = 0;
            work.report();
            ++done;
            ++statement;
        }
        ok = ok && !m_cancel
            && m_db.exec(QStringLiteral("PRAGMA ") + step.schema + QStringLiteral(".user_version=") + QString::number(step.versionAfter))
            && tx.commit();
        if (!ok) {
            category = m_db.errorCategory();
            reason = tx.errorText().isEmpty() ? m_db.errorText() : tx.errorText();
            tx.rollback();
            break;
        }
    }
    sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
    m_cancelled = !ok && m_cancel;
    if (m_cancelled)
        return stopOpening(OpenFailure::Cancelled, m_dataDir);
    if (!ok)
        return notPrepared(category, reason);
    if (m_upgradeProgress)
        m_upgradeProgress(total, total);
    if (m_upgradeShare)
        m_upgradeShare(1000);
    return true;
}

bool Storage::longStepsAhead(const QString& dataDir)
{
    bool ahead = false;
    forEachTableDef([&dataDir, &ahead](const auto& def) {
        int first = 0;
        for (const SchemaStepDef& step : def.schemaSteps)
            if (step.longStep && first == 0)
                first = step.version;
        const QString path = QDir(dataDir).filePath(QLatin1String(def.fileName));
        if (ahead || first == 0 || !QFileInfo(path).isFile() || committedSchemaVersion(path) >= kSchemaVersion)
            return;
        // A journal to put back is the opening's work, whose size grows with
        // the write that was cut off: no look at the rows before it.
        if (journalToPutBack(path)) {
            ahead = true;
            return;
        }
        // A file without rows has no long work ahead.
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            const QByteArray any = "SELECT 1 FROM " + QByteArray(def.table) + " LIMIT 1";
            ahead = sqlite3_prepare_v2(db, any.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    });
    return ahead;
}

bool Storage::makeMissingKeys(SqlFailure* failed)
{
    std::vector<const SchemaObject*> missing;
    for (const AttachedFile& a : kAttachedFiles) {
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
    QString schema;
    for (const SchemaObject* o : missing) {
        if (!ok)
            break;
        QString sql = o->sql;
        sql.replace(head, QStringLiteral("\\1") + o->schema + QLatin1Char('.'));
        schema = o->schema;
        ok = m_db.exec(sql);
        writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: %2 %3").arg(o->schema, o->name,
                                                                          ok ? QStringLiteral("was made again") : m_db.errorText()));
    }
    if (ok && tx.commit())
        return true;
    // Taken before the rollback, which leaves no error behind.
    if (failed) {
        *failed = m_db.failure();
        failed->mainPath = m_db.pathOf(schema);
    }
    return false;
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
    m_failure = {};
    m_problem = {};
    m_dataDir = dataDir;
    m_cancelled = false;
    m_upgradeDue = false;
    m_newFiles.clear();
    m_keysRebuilt.clear();
    m_marksToClear.clear();
    m_db.setDamageHandler({});
    m_db.setWording(&sqlFailureText);
    // Every way of starting is this one sequence; the first step that fails
    // says what it met (openFailure(), problem()) and leaves the files as
    // they are:
    // - a first start makes the folder, its files and their tables;
    // - a table file missing, or of no bytes, is listed in a mark before it
    //   is made (noteNewFiles), which stays until the caller has said what
    //   it had to say of it (forgetNewFiles);
    // - an entries file missing or of no bytes beside the other table files
    //   stops at entriesNotLost;
    // - a damaged, cut short, unreadable or read-only file stops at
    //   attachFiles or readHeaders (one that holds no table of its own, at
    //   ensureTables);
    // - a file a session met damage in is read whole by lookForDamage, its
    //   keys taken out when only they are damaged, and made again by
    //   finishKeys (as are any keys a rebuild broken off left out);
    // - older files are brought up to date by ensureTables, its long steps
    //   each committed alone (cancelled: it stops, whole);
    // - a full disk or a folder that cannot be written stops at the first
    //   write refused (a read-only folder the user chose to look at writes
    //   nothing, and finishKeys leaves the keys for the next start).
    // A whole start then looks for damage in the files not yet read, beside
    // the session (lookForDamageBeside).
    bool upgrade = false;   // some file is to be brought up to date
    std::vector<std::pair<QString, QString>> later;   // the files read beside: schema, path
    const bool opened = makeDataFolder() && readNewFiles() && entriesNotLost() && noteNewFiles() && openMainFile() && attachFiles()
        && readHeaders(upgrade) && lookForDamage(upgrade, later) && ensureTables() && finishKeys();
    // A cancel asked for before the long steps began stops them at once; it
    // lasts to the end of this opening.
    m_cancel = false;
    if (!opened) {
        close();
        return false;
    }
    if (!m_callerTellsNewFiles)
        forgetNewFiles();
    startSession();
    lookForDamageBeside(std::move(later));
    return true;
}

void Storage::startSession()
{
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