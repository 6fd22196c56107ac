#pragma once
// How a stored table is laid out: its fields (each bound to a member of the
// record struct) and its keys. The cursors and the schema are built from this.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <variant>
#include <vector>

namespace kn {


template <class Rec>
using FieldPtr = std::variant<int32_t Rec::*, int16_t Rec::*, uint16_t Rec::*, uint8_t Rec::*,
                              int64_t Rec::*, QString Rec::*, QByteArray Rec::*>;

template <class Rec>
struct ColumnDef {
    const char* name;       // column name, the field's name without its prefix
    FieldPtr<Rec> member;
    int maxChars = 0;       // texts: most characters held (a CSTRING(n) holds n-1); blobs: most bytes
    bool decimal = false;   // an int64_t member that holds a DECIMAL in hundredths
};

struct KeyDef {
    const char* name;             // e.g. "DATEKEY"
    std::vector<int> components;  // field indexes, in key order
    bool unique = false;
    bool optional = false;        // leaves out records whose key fields are all zero or blank
    bool primary = false;
    bool autonumber = false;
    const char* description = ""; // the name the error messages give the key
};

// An index no cursor walks: it serves one read, holding every column the
// read needs so the table's rows are not visited.
struct ReadIndexDef {
    const char* name;     // e.g. "TotalsIndex"
    const char* columns;  // e.g. "CATEGORYTYPE,Pending,LogDate"
};

// Statements a table's file runs when it is brought up from a version below
// `version`: tables kept beside the records, their triggers, their first
// filling. Each must leave the same result when it runs again. A long step
// (one that reads every row of a big table) runs after the others, in a
// transaction of its own that also moves the file's version on to it.
struct SchemaStepDef {
    int version;
    QStringList (*statements)();
    bool longStep = false;
};

template <class Rec>
struct TableDef {
    const char* table;       // table name inside its file
    const char* prefix;      // record prefix, e.g. "MYN"
    const char* fileName;    // file in the data directory, e.g. "MyNotes.nkf"
    const char* schema;      // the name the file is attached under
    std::vector<ColumnDef<Rec>> fields;
    std::vector<KeyDef> keys;
    int schemaVersion = 1;
    std::vector<ReadIndexDef> readIndexes = {};
    std::vector<SchemaStepDef> schemaSteps = {};
    // Statements every connection runs once its files are up to date: the
    // temporary triggers that keep a table from rows of another file.
    QStringList (*connectionStatements)() = nullptr;

    // The autonumbered key's field, or -1.
    int autonumberField() const
    {
        for (const KeyDef& k : keys)
            if (k.autonumber)
                return k.components.front();
        return -1;
    }
    int fieldIndex(const char* n) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (qstricmp(fields[i].name, n) == 0)
                return int(i);
        return -1;
    }
    int keyIndex(const char* n) const
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (qstricmp(keys[i].name, n) == 0)
                return int(i);
        return -1;
    }
};

} // namespace kn
