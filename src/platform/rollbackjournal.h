#pragma once
// A table file's rollback journal (what undoes a whole transaction after a
// crash), written in large pieces: the program's SQLite layer opens each
// database file and its journal through here. The journal's many small
// appends are gathered in memory and reach the file before anything can
// depend on them: before the journal is synced, read, sized, truncated or
// closed, and before its database file is written, synced or truncated.
// A database file's pages start on their way to the disk as they are written.
#include <sqlite3.h>

namespace kn::rollbackjournal {

// Whether a file opened with these flags goes through here.
bool handles(int flags);

// Bytes a file opened here needs before the layer's own file.
int headerSize();

// Opens a database file or its rollback journal with base, the file layer
// below, kept right after the header in f.
int open(sqlite3_vfs* base, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags);

} // namespace kn::rollbackjournal

namespace kn {

// How many writes have reached rollback journals' files since the program
// started.
long long rollbackJournalFileWrites();

} // namespace kn
