#include "core/dictionary/storagemessages.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace kn {

QString sqlFailureText(const SqlFailure& f)
{
    if (f.damage)
        return QStringLiteral("%1 is damaged (%2): nothing is written to it until Kestrelon starts again")
            .arg(f.damagedFiles.join(QStringLiteral(", ")), f.damageReason);
    // A journal that cannot be made beside the files (SQLite cannot open
    // it, or the folder's entries fail) is the folder gone when it is gone.
    const bool openFailed = f.category == SQLITE_CANTOPEN || f.category == SQLITE_IOERR;
    if (f.category != SQLITE_FULL && f.category != SQLITE_READONLY && !openFailed)
        return f.sqliteText;
    const QString folder = QFileInfo(f.mainPath).absolutePath();
    // A full disk: the user has to know which disk to make room on. What
    // was saved before it filled is for the message around this to say (a
    // long run saved part of its work).
    if (f.category == SQLITE_FULL)
        return QStringLiteral("a disk is full: the data folder %1 has no room for more (%2)").arg(folder, f.sqliteText);
    const bool folderGone =
        openFailed && !f.mainPath.isEmpty() && (!QFileInfo(folder).isDir() || !QFileInfo::exists(f.mainPath));
    if (openFailed && !folderGone)
        return f.sqliteText;
    // A write refused: files moved or removed while the program runs are no
    // question of rights, the user has to put them back; else the user has to
    // know which folder may not be written.
    if (f.mainPath.isEmpty() || f.missingFile == f.mainPath || folderGone)
        return QStringLiteral("the data folder %1 was moved or removed while Kestrelon runs: nothing can be "
                              "saved until it is back (%2)")
            .arg(folder, f.sqliteText);
    if (!f.missingFile.isEmpty())
        return QStringLiteral("the table file %1 was moved or removed while Kestrelon runs: nothing can be "
                              "saved to it until it is back (%2)")
            .arg(f.missingFile, f.sqliteText);
    return QStringLiteral("the data folder %1 cannot be written (%2)").arg(folder, f.sqliteText);
}

QString openFailureText(const OpenFailure& f)
{
    switch (f.what) {
    case OpenFailure::None:
        return QString();
    case OpenFailure::Plain:
        return f.reason;
    case OpenFailure::FolderNotMade:
        return QStringLiteral("The data directory %1 cannot be created.").arg(f.path);
    case OpenFailure::StorageNotStarted:
        return QStringLiteral("The storage cannot be started in %1: %2").arg(f.path, f.reason);
    case OpenFailure::FileNotOpened:
        return QStringLiteral("%1 cannot be opened: %2").arg(f.path, f.reason);
    case OpenFailure::NotPrepared:
        return QStringLiteral("The tables in %1 cannot be prepared: %2").arg(f.path, f.reason);
    case OpenFailure::Cancelled:
        return QStringLiteral("The tables in %1 were not brought up to date: the opening was cancelled.").arg(f.path);
    case OpenFailure::Damaged:
        return QStringLiteral("%1 is damaged: %2").arg(f.path, f.reason);
    case OpenFailure::Unreadable:
        return QStringLiteral("%1 cannot be read or written: %2").arg(f.path, f.reason);
    case OpenFailure::ReadOnly:
        return QStringLiteral("%1 cannot be written: %2").arg(f.path, f.reason);
    case OpenFailure::MissingEntries:
        return QStringLiteral("%1 cannot be used while the other table files are there: %2").arg(f.path, f.reason);
    case OpenFailure::KeysNotMade:
        return QStringLiteral("The keys of %1 cannot be made again: %2").arg(f.path, f.reason);
    }
    return f.reason;
}

} // namespace kn
