#pragma once
// The table files of the stored tables, in the order they are attached, each
// with the schema name it is attached under: shared by the opening's steps
// (storage.cpp) and its look at the files for damage (storagelook.cpp).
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

} // namespace kn
