// The opening's look at the table files for damage: each file's header held
// against its length, PRAGMA quick_check over the files that fit the budget
// (beside the rest of the start, on a thread of its own, unless the opening
// writes), a file a session met damage in read whole, and a file whose keys
// alone are damaged given its keys again from the rows.
#include "core/dictionary/storage.h"
#include "core/dictionary/storagefiles.h"
#include "core/dictionary/storagemessages.h"
#include "platform/threadshare.h"
#include "platform/trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace kn {

namespace {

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
// What taking the keys out of a file came to.
struct KeysDropped {
    enum { Dropped, NotWhole, NotWritten } outcome = Dropped;
    int category = 0;   // NotWritten: SQLite's primary code
    QString reason;     // NotWritten: the user's words for it
};

// Takes the keys out of the file at path when its tables read whole and only
// its keys (or its free pages) are damaged: the keys leave the schema and the
// file is written anew without them. The opening then makes every key the
// schema asks for again from the rows (see makeMissingKeys), so a rebuild
// broken off at any step is finished by the next start. (A key whose pages
// cannot be read cannot be rebuilt in place: REINDEX and DROP INDEX must walk
// its pages to free them.) NotWhole when the tables do not read whole;
// NotWritten when the file could not be written (a full disk), which leaves
// it for the next start.
KeysDropped dropKeys(const QString& path)
{
    SqlDatabase db;
    db.setWording(&sqlFailureText);
    // Each commit also syncs the folder, as every connection of the storage's:
    // a journal a power cut brings back would undo the VACUUM's truncation.
    const auto open = [&db, &path] { return db.open(path) && db.exec(QStringLiteral("PRAGMA synchronous=EXTRA")); };
    const KeysDropped notWhole{KeysDropped::NotWhole};
    if (!open())
        return notWhole;
    QStringList tables;
    SqlStatement* q = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'"));
    if (!q)
        return notWhole;
    q->bind({});
    while (q->step() == 1)
        tables << q->columnText(0);
    q->reset();
    for (const QString& t : tables) {
        SqlStatement* count = db.prepare(QStringLiteral("SELECT count(*) FROM \"") + t + QStringLiteral("\" NOT INDEXED"));
        if (!count)
            return notWhole;
        count->bind({});
        const bool whole = count->step() == 1;
        count->reset();
        if (!whole)
            return notWhole;
    }
    // A write refused says why; damage met on the way is damage.
    const auto notWritten = [&db]() -> KeysDropped {
        const int category = db.errorCategory();
        if (category == SQLITE_CORRUPT || category == SQLITE_NOTADB)
            return {KeysDropped::NotWhole};
        return {KeysDropped::NotWritten, category, db.errorText()};
    };
    if (!db.exec(QStringLiteral("PRAGMA writable_schema=ON")))
        return notWhole;
    if (!db.exec(QStringLiteral("DELETE FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"))) {
        const KeysDropped failed = notWritten();
        db.exec(QStringLiteral("PRAGMA writable_schema=OFF"));
        return failed;
    }
    db.exec(QStringLiteral("PRAGMA writable_schema=OFF"));
    // A new connection reads the schema without the keys.
    db.close();
    if (!open() || !db.exec(QStringLiteral("VACUUM")))
        return notWritten();
    return {};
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

// What a rollback journal a crash left beside a table file holds: whether
// SQLite puts it back when the file is next read, and the version on its copy
// of the file's first page (the page as it was before the write that was cut
// off: the first copy of a page is the only one a journal keeps). The layout
// is SQLite's: segments of a header (magic, record count, checksum seed,
// sector and page size) padded to a sector, each followed by its records
// (page number, page, checksum); the name of a super-journal, when one
// framed the write, at the end.
struct JournalLook {
    bool hot = false;
    int version = -1;   // -1: the journal holds no copy of the first page
};

constexpr char kJournalMagic[8] = {char(0xd9), char(0xd5), char(0x05), char(0xf9), char(0x20), char(0xa1), char(0x63), char(0xd7)};

quint32 bigEndian32(const char* p)
{
    return quint32(quint8(p[0])) << 24 | quint32(quint8(p[1])) << 16 | quint32(quint8(p[2])) << 8 | quint8(p[3]);
}

bool isPowerOfTwoIn(quint32 n, quint32 low, quint32 high) { return n >= low && n <= high && (n & (n - 1)) == 0; }

JournalLook lookAtJournal(const QString& path)
{
    JournalLook out;
    QFile j(path + QStringLiteral("-journal"));
    // Unbuffered: the records are visited by their page numbers alone.
    if (QFileInfo(path).size() == 0 || !j.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return out;   // no journal, or none SQLite would put back
    const qint64 size = j.size();
    const QByteArray first = j.read(28);
    if (first.size() < 28 || !first.startsWith(QByteArrayView(kJournalMagic, 8)))
        return out;
    // A write that spanned several files is put back only while its
    // super-journal is there: without it the write was committed.
    if (size >= 44 && j.seek(size - 16)) {
        const QByteArray tail = j.read(16);
        const quint32 len = tail.size() == 16 ? bigEndian32(tail.constData()) : 0;
        if (tail.endsWith(QByteArrayView(kJournalMagic, 8)) && len > 0 && len < 4096 && qint64(len) < size - 16 && j.seek(size - 16 - len)) {
            const QByteArray name = j.read(len);
            quint32 sum = 0;
            for (char c : name)
                sum += quint8(c);
            if (name.size() == qint64(len) && sum == bigEndian32(tail.constData() + 4) && !QFile::exists(QFile::decodeName(name)))
                return out;
        }
    }
    out.hot = true;
    const quint32 sector = bigEndian32(first.constData() + 20);
    const quint32 page = bigEndian32(first.constData() + 24);
    if (!isPowerOfTwoIn(sector, 512, 65536) || !isPowerOfTwoIn(page, 512, 65536))
        return out;
    const qint64 record = 4 + qint64(page) + 4;
    qint64 header = 0;
    QByteArray h = first;
    while (true) {
        quint32 records = bigEndian32(h.constData() + 8);
        const quint32 seed = bigEndian32(h.constData() + 12);
        qint64 at = header + sector;
        if (records == 0xffffffffu)
            records = quint32((size - at) / record);
        for (quint32 i = 0; i < records; ++i, at += record) {
            if (at + record > size || !j.seek(at))
                return out;
            const QByteArray number = j.read(4);
            if (number.size() != 4)
                return out;
            if (bigEndian32(number.constData()) != 1)
                continue;
            const QByteArray r = number + j.read(record - 4);
            if (r.size() != record)
                return out;
            // SQLite's checksum: the seed and every 200th byte from the end;
            // a copy that fails it ends what SQLite puts back.
            quint32 sum = seed;
            for (qint64 k = qint64(page) - 200; k > 0; k -= 200)
                sum += quint8(r[4 + k]);
            if (sum == bigEndian32(r.constData() + 4 + page))
                out.version = int(bigEndian32(r.constData() + 4 + 60));
            return out;
        }
        header = (at + sector - 1) / sector * sector;
        if (header + 28 > size || !j.seek(header))
            return out;
        h = j.read(28);
        if (h.size() < 28 || !h.startsWith(QByteArrayView(kJournalMagic, 8)))
            return out;
    }
}

} // namespace

int committedSchemaVersion(const QString& path)
{
    const JournalLook journal = lookAtJournal(path);
    return journal.hot && journal.version >= 0 ? journal.version : lookAtHeader(path).version;
}

bool journalToPutBack(const QString& path) { return lookAtJournal(path).hot; }

bool Storage::readHeaders(bool& upgrade)
{
    // What costs next to nothing whatever the size: each file's header
    // against its length. It also says whether the opening will write (a
    // file to be brought up to date).
    const QDir dir(m_dataDir);
    upgrade = false;
    for (const AttachedFile& a : kAttachedFiles) {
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
        if (!read)
            return stopOpening(OpenFailure::FileNotOpened, path, reason);
        const HeaderLook look = lookAtHeader(path);
        if (!look.problem.isEmpty()) {
            writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: %2").arg(file, look.problem));
            return failOpen(TableProblem::Damaged, file, look.problem);
        }
        upgrade = upgrade || look.version < kSchemaVersion;
        // A file of version 0 holds no tables yet: one made anew.
        m_upgradeDue = m_upgradeDue || (look.version > 0 && look.version < kSchemaVersion);
    }
    return true;
}

bool Storage::lookForDamage(bool upgrade, std::vector<std::pair<QString, QString>>& later)
{
    const QDir dir(m_dataDir);
    qint64 budget = kStartCheckBytes;
    for (const AttachedFile& a : kAttachedFiles) {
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
            db.setWording(&sqlFailureText);
            problem = db.open(path) ? quickCheckProblem(db, marked) : db.errorText();
        }
        if (!problem.isEmpty()) {
            writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: %2").arg(file, problem));
            const KeysDropped dropped = dropKeys(path);
            if (dropped.outcome == KeysDropped::NotWhole)
                return failOpen(TableProblem::Damaged, file, problem);
            // The rows are whole: a disk that is full is said as such, and
            // the next start, with room, takes the keys out and makes them.
            if (dropped.outcome == KeysDropped::NotWritten)
                return keysNotMade(file, dropped.category, dropped.reason);
            writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: the keys were taken out, to be made again").arg(file));
            m_keysRebuilt << QLatin1String(a.schema);
        }
        // The mark goes once the file's keys are whole again.
        if (marked)
            m_marksToClear << mark;
    }
    return true;
}

bool Storage::keysNotMade(const QString& fileName, int category, const QString& reason)
{
    writeTrace(QStringLiteral("Storage"), QStringLiteral("%1: the keys cannot be made again: %2").arg(fileName, reason));
    stopOpening(OpenFailure::KeysNotMade, QDir(m_dataDir).filePath(fileName), reason);
    m_failure.diskFull = category == SQLITE_FULL;
    return false;
}

bool Storage::finishKeys()
{
    // A file that cannot be written (a read-only folder the user chose to
    // look at) keeps its mark, and the next start makes the keys. A disk
    // that is full stops the start: a session without keys would be slow,
    // and would not hold its unique keys.
    SqlFailure failure;
    if (!makeMissingKeys(&failure)) {
        if (failure.category == SQLITE_FULL)
            return keysNotMade(QFileInfo(failure.mainPath).fileName(), failure.category, sqlFailureText(failure));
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
        QString problem;    // what quick_check said; empty when whole
        bool read = false;  // quick_check ran to its end
    };
    std::vector<File> files;
    std::thread reader;
    std::mutex lock;
    sqlite3* reading = nullptr;   // the connection at work, for an interrupt
    bool stop = false;
    std::atomic<bool> stopAsked = false;

    // Reads the file at f.path; begin (when given) is told the connection
    // first, and the read does not start when it answers false.
    static void readFile(File& f, const std::function<bool(sqlite3*)>& begin)
    {
        SqlDatabase db;
        db.setWording(&sqlFailureText);
        const bool opened = db.open(f.path);
        if (begin && !begin(opened ? db.handle() : nullptr))
            return;
        f.problem = opened ? quickCheckProblem(db) : db.errorText();
    }

    void run()
    {
        takeASmallerShare();
        for (File& f : files) {
            if (g_startCheckFileReached)
                g_startCheckFileReached(stopAsked);
            readFile(f, [this](sqlite3* handle) {
                const std::lock_guard<std::mutex> hold(lock);
                reading = stop ? nullptr : handle;
                return !stop;
            });
            const std::lock_guard<std::mutex> hold(lock);
            reading = nullptr;
            // A read broken off says nothing of the file.
            if (stop) {
                f.problem.clear();
                break;
            }
            f.read = true;
        }
    }
    // Stops the reading thread where it is and waits for it.
    void stopReading()
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stop = true;
            stopAsked = true;
            if (reading)
                sqlite3_interrupt(reading);
        }
        if (reader.joinable())
            reader.join();
    }

    static inline void (*g_startCheckFileReached)(const std::atomic<bool>& stopAsked) = nullptr;
};

void Storage::setStartCheckFileReached(void (*reached)(const std::atomic<bool>& stopAsked))
{
    StartCheck::g_startCheckFileReached = reached;
}

void Storage::lookForDamageBeside(std::vector<std::pair<QString, QString>> files)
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
    // The reading thread has a smaller share of the processor: a write that
    // waited for it would hold the window for as long as a busy machine lets
    // it read. So this thread, which waits anyway, reads what is left at its
    // full share (the file being read again from its start).
    check->stopReading();
    for (StartCheck::File& f : check->files)
        if (!f.read)
            StartCheck::readFile(f, {});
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
    if (const std::shared_ptr<StartCheck> check = takeStartCheck())
        check->stopReading();
}

} // namespace kn
