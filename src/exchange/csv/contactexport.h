#pragma once
// Contact export to a CSV file: the fields the user chose, in their order and
// with their display pictures, an optional header line of field names, one
// line per contact of the contacts drawer in date, time and name order. An
// encrypted text is written empty; a note is written whole. The window runs
// it on a thread of its own (ContactExportThread).
#include "core/dictionary/cursor.h"
#include "exchange/csv/contactfields.h"
#include "exchange/csv/csvfile.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kn {

struct ExportField {
    QString field;     // a name of the contact field list
    QString picture;   // the display picture it is written with
    bool operator==(const ExportField&) const = default;
};

// The 19 contact fields with their default pictures.
std::vector<ExportField> defaultExportFields();

// The export list: the chosen fields in file order.
class ExportList {
public:
    // Appends the given fields unless a field of that name is there already;
    // returns the rows that hold them (to be marked).
    std::vector<int> add(const std::vector<ExportField>& fields);
    // Removes the given rows; returns the new current row for the old one.
    int remove(std::vector<int> rowsToRemove, int current);
    // Swaps the row with the one above / below; the row it moved to.
    int up(int row);
    int down(int row);
    std::vector<ExportField> rows;
};

class ContactExportRun {
public:
    // Learns the number of contacts at once, on the storage's connection.
    ContactExportRun(Storage& storage, CsvWriter& writer, std::vector<ExportField> fields, bool header);
    // A run that reads on a connection of its own: it learns the number of
    // contacts there, by count().
    ContactExportRun(CsvWriter& writer, std::vector<ExportField> fields, bool header);
    void count(SqlDatabase& db);
    // Writes the header line when asked; false when the user gave it up (the
    // export then ends before any contact).
    bool start();
    // Writes up to maxContacts lines; false once every contact is done.
    bool step(int maxContacts);
    // The same on db, in two halves: the contacts are read first, at most
    // maxContacts, fewer when maxMs have passed or stop is set, and the read
    // ends before any line is written, so the files are not held while a
    // line that cannot be written waits for the user. A stop set meanwhile
    // also ends the writing at the next line; the run is then not finished.
    bool step(SqlDatabase& db, int maxContacts, int maxMs = -1, const std::atomic<bool>* stop = nullptr);
    bool finished() const { return m_done; }
    int percent() const;
    qint64 written() const { return m_written; }
    // Why the contacts could not all be read (a damaged file), or empty: the
    // export then ends at the contact it could not read.
    const QString& readError() const { return m_readError; }
    qint64 total() const { return m_total; }

private:
    void writeContact(const NotesRecord& r);

    CsvWriter& m_writer;
    std::vector<ExportField> m_fields;
    std::vector<int> m_rows;
    std::vector<CsvFieldPicture> m_pictures;   // each field's picture, read once
    bool m_noteAsText = true;          // the note is written by a text picture
    QString m_note;                    // the note of the contact written, kept from line to line
    bool m_header;
    Storage* m_storage = nullptr;      // the connection step(int) reads on
    QString m_pageSql;                 // a page of contacts after the last one read
    std::vector<int> m_readFields;     // the fields a page reads, in its columns' order
    std::vector<NotesRecord> m_page;   // the contacts read and not yet written, kept from page to page
    std::vector<SqlValue> m_after;     // time, name and row id of the last contact read
    bool m_done = false;
    qint64 m_read = 0;
    qint64 m_written = 0;
    qint64 m_total = 0;
    QString m_readError;
};

// The export of a run on a thread of its own, which reads the contacts on a
// connection of its own to the entries' file (read only) and writes the
// file, so that no page of the files is read, nor a line written, on the
// window's thread. The window's thread hears of its progress and its end by
// queued signals. A line that cannot be written, or a close that failed, is
// asked about on the window's thread through ask, with no read open, while
// the run waits for the answer.
class ContactExportThread final : public QObject {
    Q_OBJECT
public:
    // On the window's thread: caption and text of the failure, and whether it
    // is a line that cannot be written (Retry or Abort; true = Retry) rather
    // than a close that failed (only told).
    using Ask = std::function<bool(const QString& caption, const QString& text, bool retryOrAbort)>;

    // The writer holds the created file; storage is used on this thread only.
    ContactExportThread(Storage& storage, std::unique_ptr<CsvWriter> writer, std::vector<ExportField> fields, bool header,
                        Ask ask, QObject* parent = nullptr);
    // Stops the run (a question it waits on is answered Abort) and waits for it.
    ~ContactExportThread() override;

    void start();
    // Cancel: the run ends at its next contact; the lines written stay.
    void stop();
    bool running() const { return m_thread.joinable(); }

    // Once ended: the file (closed), the run, and why contacts are missing
    // from the file because they could not be read, or empty.
    const CsvWriter& writer() const { return *m_writer; }
    const ContactExportRun& run() const { return m_run; }
    QString readError() const { return m_notOpened.isEmpty() ? m_run.readError() : m_notOpened; }

    // The contacts a page reads at most, and how long its read may hold the
    // file (a write of the window's thread waits for it meanwhile).
    static constexpr int kPageContacts = 500;
    static constexpr int kPageMs = 20;
    // Told of each connection a run opens, on its thread, before it reads
    // (tests hold the read there).
    static void setReaderOpened(void (*told)(SqlDatabase& db));

signals:
    void progressed(int percent);
    void ended();

private:
    void work();
    // On the run's thread: asks on the window's thread and waits.
    bool askAndWait(const QString& caption, const QString& text, bool retryOrAbort);
    // On the window's thread.
    void answer();
    void finish();

    Storage& m_storage;
    std::unique_ptr<CsvWriter> m_writer;
    ContactExportRun m_run;
    Ask m_ask;
    QString m_notesPath;
    QString m_notOpened;
    QStringList m_damaged;    // files the run met damaged (their schema names)
    QString m_damageReason;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop = false;
    bool m_asking = false;    // under m_lock
    bool m_answered = false;
    bool m_retry = false;
    bool m_retryOrAbort = false;
    QString m_caption, m_text;
};

} // namespace kn
