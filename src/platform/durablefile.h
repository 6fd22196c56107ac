#pragma once
// Saving a plain file so that a crash or a power cut leaves the old file or
// the new one whole, and a save reported done stays done: the new contents go
// to a file beside the target, are synced, replace the target in one rename,
// and the folder is synced so the rename itself reaches the disk. Folders are
// made through makePathDurably, which syncs the folder that holds each new
// one, so a new folder cannot vanish with the files saved in it.
//
//   if (const QString error = saveFileDurably(path, bytes); !error.isEmpty())
//       ... nothing was changed; error holds the system's words ...
#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

namespace kn {

// The system calls the saves make. Each returns an empty text on success,
// else the system's words. Tests replace them to see every step.
struct DurableFileOps {
    std::function<QString(const QString& path, const QByteArray& bytes)> write;  // create or truncate, then write all
    std::function<QString(const QString& path)> sync;                            // the file's contents to the disk
    std::function<QString(const QString& from, const QString& to)> rename;       // replaces `to` in one step
    std::function<QString(const QString& folder)> syncFolder;                    // the folder's entries to the disk
    std::function<QString(const QString& folder)> makeFolder;                    // one new folder in an existing one
    std::function<void(const QString& path)> remove;
};
DurableFileOps& durableFileOps();
// The system's own calls.
DurableFileOps systemFileOps();

// Whether the system's words are those of a disk with no room left (a full
// disk, or the user's quota of it reached): the save failed for want of room.
bool isNoRoomError(const QString& systemWords);

// The temporary name a save writes first: ".<name>.new" in the target's folder.
QString durableTempPath(const QString& path);

// Makes the folder and any missing folders above it, syncing the folder that
// holds each new one, so every folder made is on the disk once this returns.
// Empty on success (also when the folder was there), else the system's words.
// Every folder the program makes is made through this.
QString makePathDurably(const QString& folder);

// Writes bytes as the file at path, in a folder that exists; empty on
// success. On failure the file at path is as it was and no temporary file is
// left.
QString saveFileDurably(const QString& path, const QByteArray& bytes);

// Copies the file `source` over (or to) `target` the same way.
QString copyFileDurably(const QString& source, const QString& target);

// Reads an open file to its end, never more than `limit` bytes kept: true
// with its bytes, or false with `tooLarge` set when it holds more (also one
// that grows while it is read), or with it unset when a read failed. The
// buffer grows with what the file holds, not with the limit.
bool readUpTo(QFile& file, qint64 limit, QByteArray* bytes, bool* tooLarge);

} // namespace kn
