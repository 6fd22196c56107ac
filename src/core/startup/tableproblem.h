#pragma once
// The question the start-up asks when a table file keeps the stored tables
// from opening (damaged, unreadable, or the entries file missing): quit and
// leave everything as it is, or start with that table empty and keep the old
// file beside it under a new name.
#include "core/dictionary/storage.h"

#include <QString>

namespace kn {

// The name a table file is kept under when its table starts empty:
// "<file>.damaged", else "<file>.damaged2", "<file>.damaged3", ...
QString setAsideName(const QString& path);

// Renames the table file, and the journal files SQLite keeps beside it, to
// newPath. False with error when it cannot; nothing is moved then.
bool setTableFileAside(const QString& path, const QString& newPath, QString* error);

// Asks about the problem through the program's message box ("Start empty" or
// "Quit", Quit being the default) and, when the user starts empty, sets the
// file aside (or, for the missing entries file, makes an empty one). True when
// the tables may be opened again; false when the program must end (the user
// quit, or the file could not be moved, which a second box says).
bool offerEmptyTable(const TableProblem& problem);

} // namespace kn
