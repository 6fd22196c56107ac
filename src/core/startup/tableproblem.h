#pragma once
// The question the start-up asks when a table file keeps the stored tables
// from opening (damaged, unreadable, read-only, or the entries file missing):
// quit and leave everything as it is, or start with that table empty and keep
// the old file beside it under a new name. The entries go aside with every
// file whose rows are keyed by their ids, so no new entry meets an old row.
#include "core/dictionary/storage.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kn {

// The name a table file is kept under when its table starts empty:
// "<file>.<ending>", else "<file>.<ending>2", "<file>.<ending>3", ...
QString setAsideName(const QString& path, const QString& ending = QStringLiteral("damaged"));

// Renames the table file, and the journal files SQLite keeps beside it, to
// newPath. False with error when it cannot; nothing is moved then.
bool setTableFileAside(const QString& path, const QString& newPath, QString* error);

// The table files whose rows are keyed by the entries' ids (the logs and the
// saved tag sets): they cannot stay beside an entries file that starts empty.
QStringList entryKeyedFileNames();

// One table file that Start empty moves, and where to.
struct SetAsideFile {
    QString path;
    QString newPath;
};
// What Start empty moves for the problem: the problem file (unless it is
// missing) and, when it is the entries file, each entry-keyed file there is.
// They share one number, so the files of one set are found together: the
// problem file ends in ".damaged" (".readonly" when it is only read-only),
// the others in ".aside".
std::vector<SetAsideFile> setAsidePlan(const TableProblem& problem);
// Moves every file of the plan with its journals, or none. False with error.
bool setFilesAside(const std::vector<SetAsideFile>& plan, QString* error);

// Asks about the problem through the program's message box ("Start empty" or
// "Quit", Quit being the default) and, when the user starts empty, sets the
// files aside (for the missing entries file, makes an empty one). True when
// the tables may be opened again; false when the program must end (the user
// quit, or the files could not be moved, which a second box says).
bool offerEmptyTable(const TableProblem& problem);

// When the data folder exists and cannot be written, says so, naming it,
// with Quit the default ("Go on" or "Quit"). True when the program may go on:
// the folder can be written, or the user chose to go on and save nothing.
bool offerReadOnlyFolder(const QString& dataDir);

// Says that a disk is full and the start cannot go on (the opening's
// failure has diskFull): what could not be done (the keys made again; the
// files brought up to date, when one was of an older version; else the
// files made ready), that the files were left as they are, and that a start
// with room on the disk finishes it. The box offers Quit alone: a full disk
// is no reason to set any file aside.
void tellDiskFull(const Storage& storage);

// Says that bringing the log file up to date was cancelled: the file is
// whole, as it was before the step under way, and the next start goes on.
void tellUpgradeCancelled(const Storage& storage);

// Once the tables are open: says which file whose rows hang on another
// file's rows (the logs on the entries, the saved ids on the saved tag
// lists) the opening made anew (Storage::newFiles: missing, or of no bytes
// and not of the program's making, when a start first met it) and what that
// means, when the rows they hung on are there (entries; saved tag lists that
// count ids). A first start, with none, is not told anything.
void tellLostTableFiles(Storage& storage);

// Says that a read in the session met a damaged table file: what could not be
// read is not shown and nothing is written to the file until the next start,
// which reads the file whole and asks about it.
void tellDamageMet(const TableProblem& problem);

} // namespace kn
