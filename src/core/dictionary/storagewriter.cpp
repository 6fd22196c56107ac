// A long write of the stored tables that runs on a thread of its own, on a
// connection of its own to the same files, while the window goes on painting:
// the connection is opened as the storage's own is (the table files attached
// under the same names, the same syncs, temporary triggers and wording), and
// the storage's connection writes nothing until the write has ended.
#include "core/dictionary/storage.h"

#include "core/dictionary/entrylogs.h"
#include "core/dictionary/storagefiles.h"
#include "platform/rollbackjournal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sqlite3.h>

#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kn {

namespace {

void (*g_writerOpened)(SqlDatabase& db) = nullptr;

// What a second connection needs to know of the storage's, copied on the
// storage's thread: the thread that opens it reads nothing of the storage.
struct WriterFiles {
    QString mainPath;
    std::vector<std::pair<QString, QString>> files;   // schema, path, in attach order
    QStringList damaged;                              // schemas nothing is written to
};

// Opens db on the files; empty, or what stopped it.
QString openWriter(const WriterFiles& w, SqlDatabase& db)
{
    db.setWording(&sqlFailureText);
    if (!db.open(w.mainPath)) {
        // A data folder moved away before the run began is said as the same
        // folder moved away during it is.
        SqlFailure gone;
        gone.category = gone.code = SQLITE_CANTOPEN;
        gone.sqliteText = QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN));
        gone.mainPath = w.mainPath;
        const QString text = sqlFailureText(gone);
        return text != gone.sqliteText ? text : QStringLiteral("%1: the file could not be opened").arg(w.mainPath);
    }
    // Each commit syncs the folder too, as the storage's own connection does.
    if (!db.exec(QStringLiteral("PRAGMA main.synchronous=EXTRA")))
        return db.errorText();
    for (const auto& [schema, path] : w.files) {
        SqlStatement* attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + schema);
        if (!attach)
            return db.errorText();
        attach->bind({path});
        const bool attached = attach->step() == 0;
        attach->reset();
        if (!attached || !db.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".synchronous=EXTRA")))
            return db.errorText();
        // The pages a write changes stay in this cache until the commit
        // whatever its size (nothing is spilled, below); past its size every
        // page only read is dropped as soon as it is let go, and the next
        // step of the write reads it again from the file: a delete of 5,000
        // logs over 3,000 days, which changes some 22,000 pages and reads as
        // many more, read 93,000 pages with 8 MB, 25,000 with this. The
        // memory is taken only as pages come and goes back with the
        // connection (the page memory of the SQLite layer).
        if (schema == QLatin1String("notes") || schema == QLatin1String("logfile"))
            db.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".cache_size=-200000"));
    }
    // The changed pages stay in memory until the commit: written out early,
    // they would lock the files against the window's reads for the rest of
    // the write (a paint that reads would wait), where now only the commit does.
    db.exec(QStringLiteral("PRAGMA cache_spill=OFF"));
    // So its journals and its commit's pages go to the disk as they are
    // written, and the commit's syncs wait for the last of them only.
    writeOutEarly(db.handle(), "main");
    for (const auto& [schema, path] : w.files)
        writeOutEarly(db.handle(), schema.toUtf8().constData());
    if (!makeConnectionTriggers(db))
        return db.errorText();
    if (!w.damaged.isEmpty())
        db.markDamaged(w.damaged, QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)));
    return {};
}

// A connection kept between two writes holds no lock meanwhile: a statement
// stepped and not reset would keep the files read-locked against the
// storage's own writes, and a transaction left open (the work's fault) is
// undone rather than carried into the next write.
void letGo(SqlDatabase& db)
{
    sqlite3* handle = db.handle();
    for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
        if (sqlite3_stmt_busy(st))
            sqlite3_reset(st);
    if (!sqlite3_get_autocommit(handle))
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace

struct Storage::AwayWrite {
    std::thread thread;
    std::function<void()> then;
};

void Storage::setWriterOpened(void (*told)(SqlDatabase& db)) { g_writerOpened = told; }

bool Storage::writeAway(std::function<void(SqlDatabase& db, const QString& notOpened)> work, std::function<void()> then, const QString& heldText,
                        std::shared_ptr<SqlDatabase> kept)
{
    if (m_away || !m_db.isOpen())
        return false;
    // The first write waits for the opening's look at the files, wherever it is made.
    finishStartCheck();
    WriterFiles files;
    files.mainPath = m_db.pathOf(QStringLiteral("main"));
    for (const AttachedFile& a : kAttachedFiles) {
        const QString schema = QLatin1String(a.schema);
        files.files.emplace_back(schema, m_db.pathOf(schema));
        if (m_db.isDamaged(schema))
            files.damaged << schema;
    }
    auto job = std::make_shared<AwayWrite>();
    job->then = std::move(then);
    m_db.holdWrites(heldText);
    m_away = job;
    const std::weak_ptr<AwayWrite> answer = job;
    job->thread = std::thread([this, files = std::move(files), work = std::move(work), answer, kept = std::move(kept)] {
        {
            SqlDatabase own;
            SqlDatabase& db = kept ? *kept : own;
            QString problem;
            if (!db.isOpen()) {
                problem = openWriter(files, db);
                if (!problem.isEmpty())
                    db.close();
            } else if (!files.damaged.isEmpty()) {
                // A file found damaged since the kept connection opened.
                db.markDamaged(files.damaged, QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)));
            }
            if (problem.isEmpty() && g_writerOpened)
                g_writerOpened(db);
            work(db, problem);
            if (kept && db.isOpen())
                letGo(db);
        }
#if defined(__GLIBC__)
        // The heap grows in large steps and keeps what was freed for the next
        // write (see the SQLite layer): the pages the write's cache used go
        // back to the system now that it has ended, here rather than on the
        // storage's thread. A connection kept for the next write keeps them.
        if (!kept || !kept->isOpen())
            malloc_trim(0);
#endif
        // Met on the storage's thread as soon as it can. A storage closed
        // meanwhile has let go of the job: its answer is dropped unread.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [this, answer] {
                    if (const auto j = answer.lock())
                        if (j == m_away)
                            finishWriteAway(true);
                },
                Qt::QueuedConnection);
    });
    return true;
}

void Storage::waitForWriteAway() { finishWriteAway(true); }

void Storage::finishWriteAway(bool runThen)
{
    const std::shared_ptr<AwayWrite> job = std::move(m_away);
    m_away.reset();
    if (!job)
        return;
    if (job->thread.joinable())
        job->thread.join();
    m_db.releaseWrites();
    if (runThen && job->then)
        job->then();
}

} // namespace kn
