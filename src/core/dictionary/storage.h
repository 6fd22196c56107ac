#pragma once
// The stored tables of one data directory. Each table is an SQLite database
// file under its own name ("MyNotes.nkf", "LogFile.nkf", ...); one connection
// attaches them all to a main database file of its own ("Kestrelon.db", which
// holds nothing), so a write that spans two tables is one transaction that
// commits all its files or none (SQLite's super-journal, rollback journals).
#include "core/dictionary/records.h"
#include "core/dictionary/storagemessages.h"
#include "platform/sqlite.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

// A table file that keeps the stored tables from opening, for the question
// the start-up asks about it.
struct TableProblem {
    enum Kind {
        None,
        Damaged,         // not an SQLite database, or its structure is broken
        Unreadable,      // it cannot be opened or read
        ReadOnly,        // it can be read but not written
        MissingEntries,  // MyNotes.nkf is gone (or holds no bytes) while other table files are there
    };
    Kind kind = None;
    QString fileName;    // e.g. "LogFile.nkf"
    QString path;        // in the data directory
    QString reason;      // SQLite's or the system's words
    // MissingEntries: the file is there but holds no bytes.
    bool emptyFile = false;
    // MissingEntries: the copies of the file an earlier Start empty set aside
    // ("MyNotes.nkf.damaged", ...), which may be all that is left of the entries.
    QStringList setAside;
};

class Storage {
public:
    // 1: the tables and their keys.
    // 2: the non-unique keys of numbered tables also carry the pending mark,
    //    so lists count and walk their rows from the key alone.
    // 3: numbered tables keep an index of their pending records alone, so the
    //    clean-up at start reads only those, whatever the size of the table.
    // 4: the logs keep an index that holds what their totals read, so the
    //    totals of a drawer's logs never visit the table's rows.
    // 5: the log file keeps the totals of each entry's logs in each drawer
    //    (LogTotals), kept up to date by triggers on the logs.
    // 6: a numbered key is the row id alone: its separate index is dropped.
    // 7: the entries' file keeps how many entries of each drawer fall in each
    //    letter group of the name order (NameGroups), kept by triggers.
    // 8: the log file keeps the totals of each drawer's logs by category and
    //    period of days (LogPeriodTotals) in place of those of each entry,
    //    kept by temporary triggers that every connection makes, since a
    //    log's category lives in the entries' file.
    // 9: the log file keeps each completed log's entry name and category in
    //    the order the log browse sorts by name (LogNameKeys), kept by
    //    temporary triggers like the totals of version 8.
    // 10: the entries keep an index by category, drawer and name, so a note
    //    drawer's list filtered to one category reads its pages and letters
    //    in order from the index instead of sorting the category each time.
    // 11: the log file keeps an index per column the log browse sorts by
    //    (time, amount, rate, expense, description), so a long list sorted
    //    by any column reads its pages in order from an index.
    // 12: each log's row of LogNameKeys also holds its reading, with an index
    //    by drawer, date, the category its totals count under and reading,
    //    so a day's lowest and highest reading of a category, which the kept
    //    totals read again when a log that held one goes, is one step of an
    //    index however many logs that day has.
    // 13: that index holds a day's readings without the category (drawer,
    //    date, reading): an entry's change of category no longer moves an
    //    entry of it for each of its logs, spread over nearly all its pages.
    //    A day's reading of a category is looked up again from the one the
    //    kept totals had, past the logs of other categories from there.
    // 14: the index of the logs' name order holds no category (drawer, name,
    //    date): an entry's change of category no longer moves an entry of it
    //    for each of its logs; the browse's category filter in name order
    //    reads the category from the log's row.
    static constexpr int kSchemaVersion = 14;

    // The file names of the stored tables, in the order they are attached.
    static QStringList fileNames();
    // The main database file the tables are attached to: it holds no data,
    // but a commit that spans several files keeps its super-journal beside it.
    static QString mainFileName();

    // At every opening, the header of each table file is held against its
    // size (a file cut short stops the opening), and PRAGMA quick_check
    // reads the table files, in attach order, each whose size still fits in
    // this many bytes with those read before it (about a fifth of a second
    // at 100,000 entries). That reading runs on a thread of its own beside
    // the rest of the start, so the window does not wait for it; the first
    // write waits for its answer instead, and damage it finds is met as
    // damage met in a session (nothing more is written to the file, the
    // user is told, and the next opening reads the file whole). When a file
    // is to be brought up to date, the reading comes first, before the
    // opening writes. A file in which a session met damage is read whole at
    // the next opening, before anything else, whatever its size, with its
    // keys held against its rows (PRAGMA integrity_check).
    static constexpr qint64 kStartCheckBytes = 64ll << 20;
    // The mark a session leaves beside a table file it met damage in.
    static QString damageMarkName(const QString& fileName) { return fileName + QStringLiteral(".check"); }

    Storage() = default;
    ~Storage();

    // Told once per file when a read in the session meets a damaged file;
    // every write to that file is refused from then on.
    void setDamageMet(std::function<void(const TableProblem&)> told) { m_damageMet = std::move(told); }

    // Opens every stored table in dataDir, creating missing files and bringing
    // older schemas up to date (in one transaction; the long steps after it,
    // each in one of its own). False with openFailure() and errorText()
    // when it cannot; problem() then names a damaged, unreadable or missing
    // table file, which is left as it is.
    bool open(const QString& dataDir);

    // Whether opening dataDir has long steps ahead: a file of an older
    // version that holds rows a long step reads. Looked at without opening
    // the tables, and without SQLite where a crash left a journal beside the
    // file (a write cut off, an upgrade killed part way): the version is then
    // the one the journal puts back, read from its copy of the file's first
    // page, and the putting back itself is left to the opening.
    static bool longStepsAhead(const QString& dataDir);
    // Told before each statement of the long steps (how many are done, of
    // how many), on the thread that opens.
    void setUpgradeProgress(std::function<void(int done, int total)> told) { m_upgradeProgress = std::move(told); }
    // Told, on the thread that opens, how much of the long steps' work is
    // done, in thousandths, each time that grows (never backwards; 1000 once
    // they are all committed). A statement's work is the steps SQLite's
    // machine takes in its loops, counted as it runs against what its
    // program and the rows of its file's table make of it; a statement
    // without a loop (a key dropped) counts as done when it ends.
    void setUpgradeShare(std::function<void(int thousandths)> told) { m_upgradeShare = std::move(told); }
    // Stops the long steps (from any thread; asked before an opening, stops
    // that opening's): the statement under way stops, its step is undone,
    // and open() fails with upgradeCancelled(). The file keeps the steps
    // done before, and the next opening goes on from there.
    void cancelUpgrade() { m_cancel = true; }
    bool upgradeCancelled() const { return m_cancelled; }
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    QString dataDir() const { return m_dataDir; }
    // Why the last opening failed: what the storage met, and the user's words for it.
    const OpenFailure& openFailure() const { return m_failure; }
    QString errorText() const { return openFailureText(m_failure); }
    const TableProblem& problem() const { return m_problem; }
    // Whether the last opening found a file of an older version to bring up
    // to date (not counting the files it made anew).
    bool upgradeDue() const { return m_upgradeDue; }

    // A table file that an opening made anew, because it was missing or held
    // no bytes. A mark in the data folder keeps the list from the opening
    // that met the file to the one that finishes, however many were broken
    // off between (a kill, a full disk, another file's problem), so the file
    // counts as it was when first met, not as a start cut off left it.
    struct NewFile {
        QString fileName;
        bool heldNoBytes = false;   // there, of no bytes, and not of the program's making; else missing
    };
    static QString newFilesMarkName() { return QStringLiteral("Kestrelon.newfiles"); }
    // The files the last opening's mark lists (also when it failed).
    const std::vector<NewFile>& newFiles() const { return m_newFiles; }
    // A whole opening removes the mark itself, unless the caller tells the
    // user of the files first: then the mark stays until forgetNewFiles().
    void setCallerTellsNewFiles(bool tells) { m_callerTellsNewFiles = tells; }
    // Once the user has been told what there was to tell: the mark goes.
    void forgetNewFiles();

    SqlDatabase& db() { return m_db; }
    // Changes each time the files are opened, so cursors know when statements
    // they prepared went with a closed connection.
    int generation() const { return m_generation; }

    // True while the opening's look at the files (see kStartCheckBytes) is
    // still reading on its thread.
    bool startCheckRunning() const { return m_startCheck != nullptr; }
    // Waits for that look to answer and meets what it found. The first write
    // does this itself; it is also run when the answer comes.
    void finishStartCheck();
    // For tests: called on the look's thread before it reads each file, with
    // the flag that says the look is asked to stop.
    static void setStartCheckFileReached(void (*reached)(const std::atomic<bool>& stopAsked));

    // A long write that runs on a thread of its own, so that the window does
    // not wait for it: work gets a connection of its own to the same files,
    // attached as this one's are, with the same temporary triggers, wording
    // and damaged files (closed when work returns; when it could not be
    // opened, work gets it closed, with the reason). Meanwhile
    // this connection writes nothing: each write is refused at once with
    // heldText. then runs on this storage's thread once work has ended (a
    // queued call, or waitForWriteAway()). One at a time: false, and nothing
    // runs, while another is away.
    //
    // With kept, work gets that connection, opened there the first time and
    // left open when work returns (unless work closed it), so that the
    // writes of a long run in slices keep one connection and its cache of
    // pages: between two writes it holds no transaction and no lock, and
    // its cache is dropped at its next transaction when another connection
    // changed the file meanwhile. Its owner closes it (on the writer's
    // thread, in work, when the run has ended).
    bool writeAway(std::function<void(SqlDatabase& db, const QString& notOpened)> work, std::function<void()> then, const QString& heldText,
                   std::shared_ptr<SqlDatabase> kept = {});
    bool writeAwayRunning() const { return m_away != nullptr; }
    // Waits (without an event loop) for the write away to end, and runs its then now.
    void waitForWriteAway();
    // Told each time writeAway hands work its connection (opened for it, or
    // kept from the write before), on its thread, before work uses it (tests
    // count the work done there).
    static void setWriterOpened(void (*told)(SqlDatabase& db));

    // Removes what a crash left behind: records that were numbered for a new
    // entry or log but never completed, with the logs of such entries.
    int removePendingRecords();

    // Sets the error of the last failed operation; returns the code.
    int fail(int code, const QString& text);
    int lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastErrorText; }
    void clearError() { m_lastError = DbOk; m_lastErrorText.clear(); }

private:
    // The steps of open(), in their order (see there); each false when the
    // opening stops, with what it met.
    bool makeDataFolder();
    // The mark of the files made anew, read; and written with the files
    // this opening is to make anew, before they are made. Neither stops
    // the opening.
    bool readNewFiles();
    bool entriesNotLost();
    bool noteNewFiles();
    bool openMainFile();
    bool attachFiles();
    // Each file's header against its length; upgrade: some file is older.
    bool readHeaders(bool& upgrade);
    // Reads the files that fit the budget now (a marked file whole, every
    // one when the opening writes) or leaves them for later; takes out the
    // keys of a file whose keys alone are damaged.
    bool lookForDamage(bool upgrade, std::vector<std::pair<QString, QString>>& later);
    bool ensureTables();
    // Each long step in a transaction of its own; stops the opening itself.
    bool runLongSteps();
    // The tables could not be brought up to date: what stopped it.
    bool notPrepared(int category, const QString& reason);
    bool connectTables();
    // The keys made, the rebuilt files read whole and their marks removed.
    bool finishKeys();
    // Makes every key and trigger this version's files hold that a file
    // lacks (a key rebuild broken off, an older program's drop). False
    // with what stopped it (the file it was making keys of as mainPath).
    bool makeMissingKeys(SqlFailure* failed = nullptr);
    // The keys of a table file whose rows are whole could not be made again.
    bool keysNotMade(const QString& fileName, int category, const QString& reason);
    // The session's watch for damage, once the files are open.
    void startSession();
    // Reads the files left for later on a thread of its own (StartCheck),
    // beside the session: the first write waits for its answer.
    struct StartCheck;
    void lookForDamageBeside(std::vector<std::pair<QString, QString>> files);
    void stopStartCheck();
    // Takes the look at the files out of the storage and lets writes go without it.
    std::shared_ptr<StartCheck> takeStartCheck();
    void removeOrphanSuperJournals();
    struct AwayWrite;
    void finishWriteAway(bool runThen);
    template <class Rec>
    bool ensureTable(const TableDef<Rec>& def);
    template <class Rec>
    bool hasTable(const TableDef<Rec>& def);
    // The opening stops: a table file's problem, or what else it met.
    bool failOpen(TableProblem::Kind kind, const QString& fileName, const QString& reason);
    bool stopOpening(OpenFailure::What what, const QString& path, const QString& reason = QString());

    SqlDatabase m_db;
    QString m_dataDir;
    OpenFailure m_failure;
    TableProblem m_problem;
    int m_generation = 0;
    int m_lastError = DbOk;
    QString m_lastErrorText;
    std::function<void(const TableProblem&)> m_damageMet;
    // The long steps ensureTables left for after its transaction.
    struct LongStep {
        QString schema;
        QString table;   // the file's table, whose rows the step walks
        QStringList statements;
        int versionAfter = 0;
    };
    std::vector<LongStep> m_longSteps;
    std::function<void(int, int)> m_upgradeProgress;
    std::function<void(int)> m_upgradeShare;
    bool m_upgradeDue = false;
    std::vector<NewFile> m_newFiles;
    bool m_callerTellsNewFiles = false;
    std::atomic<bool> m_cancel = false;
    bool m_cancelled = false;
    std::shared_ptr<StartCheck> m_startCheck;
    std::shared_ptr<AwayWrite> m_away;
    QStringList m_keysRebuilt;    // schemas whose keys the opening took out
    QStringList m_marksToClear;   // damage marks that go once the keys are whole
};

// SQL helpers shared by the cursors.
template <class Rec>
QString qualifiedTable(const TableDef<Rec>& def)
{
    return QLatin1String(def.schema) + QLatin1Char('.') + QLatin1String(def.table);
}

} // namespace kn
