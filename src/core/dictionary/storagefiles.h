#pragma once
// The table files of the stored tables, in the order they are attached, each
// with the schema name it is attached under: shared by the opening's steps
// (storage.cpp) and its look at the files for damage (storagelook.cpp).
#include <QString>

#include <span>

namespace kn {

struct AttachedFile {
    const char* schema;
    const char* file;
};

inline constexpr AttachedFile kAttachedFileList[] = {
    {"notes", "MyNotes.nkf"},     {"logfile", "LogFile.nkf"},  {"category", "category.nkf"},
    {"formulas", "Formulas.nkf"}, {"tagset", "Tagset_.nkf"},   {"tagfile", "Tagfile_.nkf"},
    {"tagfilep", "Tagfilep.nkf"},
};
inline constexpr std::span<const AttachedFile> kAttachedFiles(kAttachedFileList);

// The schema version the table file at path holds once a journal a crash
// left beside it is put back: that journal's copy of the file's first page
// when it holds one, else the file's own header; read without SQLite, which
// would put the journal back first. 0 for a file of no bytes or none.
int committedSchemaVersion(const QString& path);
// Whether a journal that SQLite would put back lies beside the file.
bool journalToPutBack(const QString& path);

} // namespace kn
