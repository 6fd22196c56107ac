#pragma once
// Contact export to a CSV file: the fields the user chose, in their order and
// with their display pictures, an optional header line of field names, one
// line per contact of the contacts drawer in date, time and name order. An
// encrypted text is written empty; a note is written whole.
#include "core/dictionary/cursor.h"
#include "exchange/csv/contactfields.h"
#include "exchange/csv/csvfile.h"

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
    ContactExportRun(Storage& storage, CsvWriter& writer, std::vector<ExportField> fields, bool header);
    // Writes the header line when asked; false when the user gave it up (the
    // export then ends before any contact).
    bool start();
    // Writes up to maxContacts lines; false once every contact is done.
    bool step(int maxContacts);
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
    Storage& m_storage;
    QString m_pageSql;                 // a page of contacts after the last one read
    std::vector<int> m_readFields;     // the fields a page reads, in its columns' order
    std::vector<SqlValue> m_after;     // time, name and row id of the last contact read
    bool m_done = false;
    qint64 m_read = 0;
    qint64 m_written = 0;
    qint64 m_total = 0;
    QString m_readError;
};

} // namespace kn
