#pragma once
// The user's words for what went wrong with the stored tables. The SQLite
// layer and the storage say what happened (codes, files, SQLite's words);
// this is where it is worded, once, for every message that names it.
#include "platform/sqlite.h"

#include <QString>

namespace kn {

// A failed statement, as the user is told: a full disk names the data folder
// (and not what was kept: the message around it says that), a file or
// folder moved away while the program runs is named as moved, a
// refused write names the folder that may not be written, and a file a session
// met damage in is named with what is kept from it. The wording every
// connection of the storage is given (SqlDatabase::setWording).
QString sqlFailureText(const SqlFailure& failure);

// What kept the stored tables from opening, as the storage saw it.
struct OpenFailure {
    enum What {
        None,
        Plain,             // the reason says it all
        FolderNotMade,     // the data folder could not be made
        StorageNotStarted, // the main file could not be opened
        FileNotOpened,     // a table file could not be opened (path)
        NotPrepared,       // the tables could not be brought up to date
        Cancelled,         // the user cancelled bringing them up to date
        Damaged,           // a table file is damaged (path)
        Unreadable,        // a table file cannot be read or written (path)
        ReadOnly,          // a table file cannot be written (path)
        MissingEntries,    // the entries file is missing or empty beside the others (path)
        KeysNotMade,       // the keys of a table file could not be made again from its rows (path)
    };
    What what = None;
    QString path;     // the data folder, or the table file
    QString reason;   // SQLite's or the system's words
    // A disk was full: nothing was changed that a start with room on the
    // disk does not finish (NotPrepared, KeysNotMade).
    bool diskFull = false;
};

// The storage's error text for a failed opening.
QString openFailureText(const OpenFailure& failure);

} // namespace kn
