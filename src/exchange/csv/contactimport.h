#pragma once
// Contact import from a CSV file: the columns of the file beside the 19
// contact fields, their assignment (by hand or from a header line), the
// options, and the run that turns each line into a new contact, an update of
// the contact of the same display name and category, or a skipped line. The
// run stores its lines in slices, each slice one transaction, so a window can
// show progress and offer Cancel between slices; a slice ends after a number
// of lines or of milliseconds, so its commit is paid a few times a second
// however fast the lines go. A slice can run on a connection of its own on
// another thread (a window hands it over with SlicedWrite).
#include "core/dictionary/storage.h"
#include "exchange/csv/contactfields.h"
#include "exchange/csv/csvfile.h"

#include <QSet>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace kn {

struct ImportColumn {
    QString name;      // "Field_1", "Field_2", ...
    QString picture;   // "@S1000", "@N30.9" or one the user typed
    QString value;     // the column's field in the line shown (first 100 characters)
    QString displayPicture() const { return importDisplayPicture(picture); }
};

struct ImportOptions {
    bool stripHeader = false;
    bool noUpdate = false;
    bool autoFormat = true;
    bool toCategory = false;
    int32_t category = 0;   // the import category, 0 = none
};

// The assignment window's state without the window.
class ImportSetup {
public:
    ImportSetup() { source.fill(-1); }

    // Builds the columns from the file's first line (pictures from its second)
    // and shows line 1; false when the first line yields no field.
    bool build(CsvReader& reader);
    // The same in steps that each read at most about `bytes` of the file
    // (a window reads a first line of megabytes in slices): true once the
    // columns are built; built() then says whether there are any.
    bool buildStep(CsvReader& reader, qint64 bytes);
    bool built() const { return m_stage == Stage::Built; }
    // How far the building has read, 0 to 100.
    int buildPercent(const CsvReader& reader) const;
    // Prev and Next; false when there is nothing to step to (the button is then disabled).
    bool prevRow(CsvReader& reader);
    bool nextRow(CsvReader& reader);

    void assign(int target, int column);
    void unassign(int target);
    void autoAssign();
    void setPicture(int column, const QString& picture);
    bool anyAssigned() const;
    // The column assigned to a target, -1 for none; the first target a column feeds, -1 for none.
    int columnOf(int target) const { return source[size_t(target)]; }
    int targetOf(int column) const;

    std::vector<ImportColumn> columns;
    std::array<int, kContactFieldCount> source;   // column per contact field, -1 = none
    ImportOptions options;
    int rowShown = 1;
    bool prevEnabled = false, nextEnabled = true, autoEnabled = true;

private:
    void refreshValues(CsvReader& reader);
    enum class Stage { Start, FirstLine, SecondLine, FirstAgain, Built, Empty };
    Stage m_stage = Stage::Start;
    qint64 m_firstLineEnd = 0;
};

// How much of a field the import keeps: what the contact field it feeds can
// hold (a column that feeds none keeps nothing), so a field of megabytes
// costs what is kept.
qsizetype importFieldKeep(const ImportSetup& setup, int column);

// How long a slice of an import in a window runs, its commit included. The
// slices run on a thread of their own, so the window paints and answers
// during them; the progress moves while they run, and Cancel ends the
// running slice at its next line. Every commit rewrites (and first
// journals) each page the slice changed, and the name keys spread a slice's
// rows over most of their pages, so longer slices write less: at a second
// the commits are a small part of the run, and a kill loses at most that.
inline constexpr int kImportSliceMs = 1000;
// How much of the file one look reads before the time is checked again.
inline constexpr qint64 kImportReadPiece = 256 * 1024;

struct ImportCounts {
    qint64 added = 0;
    qint64 updated = 0;
    qint64 skipped = 0;
    qint64 phonesKept = 0;   // contacts whose long or "+" phone number went into the note
    qint64 notesShortened = 0;   // contacts whose note was longer than an entry's text holds
};

// One line mapped to a contact, before it is stored.
struct StagedContact {
    NotesRecord rec;
    QString note;            // the note column as read: "|" still stands for a line break
    bool noteCut = false;    // the note column held more than a note can
    QStringList keptPhones;  // "Phone: +44 20 7946 0958": numbers the phone fields cannot hold
};

// The fields of one record mapped and formatted (steps 2 to 6 of reading a
// line); false when display, first and last name are all blank.
bool mapContactLine(CsvReader& reader, const ImportSetup& setup, StagedContact& staged, int currentYear);

class ContactImportRun {
public:
    ContactImportRun(Storage& storage, CsvReader& reader, const ImportSetup& setup, int today);
    ~ContactImportRun();
    ContactImportRun(const ContactImportRun&) = delete;
    ContactImportRun& operator=(const ContactImportRun&) = delete;

    // Rewinds the file; the first step drops the header line when asked.
    void start();
    // Stores up to maxLines lines (blank-name lines count) in one
    // transaction, ending it early so that the slice with its commit takes
    // about maxMs milliseconds (0 = no time limit); false once the file is done or the storage failed. The
    // counts take a slice's lines only when its commit succeeded. A record
    // of megabytes is read over as many slices as it takes.
    bool step(int maxLines, int maxMs = 0);
    // The same on db, a connection to the same files (one of another
    // thread: nothing of the storage's own connection is used meanwhile).
    bool stepOn(SqlDatabase& db, int maxLines, int maxMs = 0);
    // Asked between the lines of a slice: true ends the slice there, its
    // lines stored (Cancel pressed while it runs).
    void setStopAsked(std::function<bool()> asked) { m_stopAsked = std::move(asked); }
    bool finished() const { return m_done; }

    int percent() const;
    // The percentage as the running slice last left it, for a window that
    // shows the progress while the slice runs on another thread.
    int percentSoFar() const { return m_percentSoFar.load(std::memory_order_relaxed); }
    qint64 bytesRead() const { return m_bytesRead; }
    qint64 linesRead() const { return m_linesRead; }
    const ImportCounts& counts() const { return m_counts; }
    const QString& firstError() const { return m_firstError; }
    // The storage's error when a slice could not be stored and the run stopped.
    const QString& stopError() const { return m_stopError; }
    // Stops the run with that error (a slice that could not be started).
    void stopWith(const QString& error);

private:
    // A new contact as it is written, waiting to be added with the ones after it.
    struct WaitingContact {
        std::array<QString, kContactFieldCount> texts;   // every field but the note
        QByteArray note;
        bool wholeNote = true;
        bool keptPhones = false;
    };

    enum class LineRead { Line, Paused, End };
    // Reads lines up to the next one to store, the header first when it is
    // still to be dropped; Paused when timeUp() said so before it was read.
    LineRead readLine(const std::function<bool()>& timeUp);
    void store();
    // Counts one stored contact (or its refusal) by the write's result.
    void countWrite(int result, qint64& written, bool wholeNote, bool keptPhones);
    void countBytes(qint64 bytes);
    bool findDuplicate(const QString& name);
    // The staged line as a new contact, added now or with the next ones.
    void addContact();
    // Adds the waiting contacts: whole batches through one statement, any
    // others one by one.
    void addWaiting();
    bool addBatch();
    void addOne(const WaitingContact& c);
    bool prepareStatements();
    // The contact of that row into m_found; its rewrite from m_found.
    bool fetchFound(int64_t row);
    int putFound();
    // A write that failed: its error, as the storage words it, for the counts.
    int failWrite(const QString& text);
    void showPercent() { m_percentSoFar.store(percent(), std::memory_order_relaxed); }
    // A slice writes its new contacts without the insert triggers of the
    // entries (each row then goes alone, with no statement journal) and
    // keeps their letter counts and log totals itself before it commits.
    bool setTriggersAside();
    bool keepCountsAndRestoreTriggers();

    Storage& m_storage;
    CsvReader& m_reader;
    const ImportSetup& m_setup;
    int m_today;
    SqlDatabase* m_db = nullptr;          // the connection the slice writes through
    NotesRecord m_found;                  // the contact of the same name, to be updated
    int64_t m_foundRow = 0;
    QString m_writeError;                 // what the last refused write met
    std::function<bool()> m_stopAsked;
    std::atomic<int> m_percentSoFar = 0;
    SqlStatement* m_fetch = nullptr;      // a contact by its row id
    SqlStatement* m_update = nullptr;     // every column of a contact by its row id
    SqlStatement* m_insert = nullptr;     // every column of a new contact, bound per line
    SqlStatement* m_batch = nullptr;      // the same for kBatchContacts contacts at once
    SqlStatement* m_lastRow = nullptr;    // the highest row id of the entries
    SqlStatement* m_duplicate = nullptr;  // contacts of a display name in the import category
    std::array<int, kContactFieldCount> m_insertParam{};   // parameter of each contact field
    int m_batchColumns = 0;               // the batch's parameters per contact
    std::vector<int> m_columnField;       // contact field of each of them, -1 for none
    std::vector<SqlValue> m_shared;       // what every new contact holds in each of them
    NotesRecord m_template;               // what every new contact holds besides its fields
    QString m_cacheSize;                  // the entries file's page cache before the run
    int64_t m_firstAdded = 0, m_lastAdded = 0;   // row ids of the slice's new contacts
    qint64 m_closeMs = 30;                // what the last slice's catching up and commit took
    // New contacts of the slice not yet written, and their display names (a
    // later line of the same name must find them written). They are written
    // in batches only while the entries' insert triggers are set aside.
    static constexpr int kBatchContacts = 64;
    std::vector<WaitingContact> m_waiting;
    QSet<QString> m_waitingNames;
    bool m_batching = false;
    bool m_sliceFailed = false;           // a write left the slice half done: it is not stored
    StagedContact m_staged;
    bool m_haveLine = false;
    bool m_headerLeft = false;
    bool m_done = false;
    qint64 m_bytesRead = 0;
    qint64 m_linesRead = 0;
    int m_percent = 0;
    ImportCounts m_counts;
    QString m_firstError;
    QString m_stopError;
};

// ---- Texts ------------------------------------------------------------------

// The duplicate question: its text for the option and the category's name (blank = none).
QString askDuplicatesText(bool noUpdate, const QString& categoryName);
// Why a write is refused while an import's slice runs.
QString importingText();
// The closing message: caption and text. A run that stopped (the storage
// failed) is "Import Stopped", whether or not Cancel was pressed too.
QString importResultCaption(bool cancelled, bool stopped = false);
// What the reader met in the file that the closing message names: lines with
// an unclosed quote, with something other than a comma after a closing
// quote, too long to read, or holding an end-of-file mark before the end.
struct ImportReaderNotes {
    QList<int> unclosedQuoteLines;
    QList<int> afterQuoteLines;
    QList<int> longLines;
    QList<int> endMarkLines;
};
ImportReaderNotes importReaderNotes(const CsvReader& reader);
// A run stopped by the storage says why (stopError) and what was stored.
QString importResultText(const ImportCounts& counts, bool cancelled, const ImportReaderNotes& notes = {},
                         const QString& stopError = {});

} // namespace kn
