#pragma once
// A statement's own journal (what lets one statement of a transaction be
// undone alone): its first part kept in memory for every statement, the rest
// written safely to a temporary file. The SQLite layer (sqlite.cpp) sets it up.

namespace kn {

// Sets SQLite up: a statement's journal goes to a file layer of the
// program's, the default for every connection, which keeps it; the rollback
// journals are written in large pieces and the page caches take their memory
// from the page memory (pagememory.h). Must run
// before SQLite starts (before any connection is opened); the SQLite layer
// runs it at the program's load.
void startSqlite();

// How many writes of statement journals have reached a temporary file since
// the program started: the parts past what stays in memory.
int statementJournalFileWrites();

} // namespace kn
