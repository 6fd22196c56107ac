#pragma once
// A table file's rollback journal (what undoes a whole transaction after a
// crash), written in large pieces: the program's SQLite layer opens each
// database file and its journal through here. The journal's many small
// appends are gathered in memory and reach the file before anything can
// depend on them: before the journal is synced, read, sized, truncated or
// closed, and before its database file is written, synced or truncated.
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

// Asks that the file of the schema ("main" or an attached one) and its
// journal start on their way to the disk every few megabytes as they are
// written, instead of all at their syncs: for a connection that keeps every
// changed page in its cache until the commit (cache_spill off). False when
// the file is not the layer's.
bool writeOutEarly(sqlite3* db, const char* schema);

} // namespace kn
