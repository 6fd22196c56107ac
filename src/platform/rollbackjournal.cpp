// A table file's rollback journal written in large pieces. SQLite journals
// each page a transaction changes with three small appends (the page number,
// the page, a checksum); a delete that changes 20,000 pages made 60,000 calls
// to the system for its journal alone. Here the appends are gathered in
// memory and written in pieces of up to kPiece bytes.
//
// Nothing that can depend on the journal's contents sees them late: the piece
// in memory is written before the journal is synced (so a commit's sync, and
// every write of the database file that a synced journal allows, finds it on
// the file), read, sized, truncated or closed, and before its database file is
// written, synced or truncated (so a connection that does not sync still has
// every original page in the journal before the page is overwritten). A kill
// or a power cut that takes the piece in memory takes only writes that no
// sync had made durable yet: the database file is untouched at that point.
//
// On a connection that asks for it (one that keeps every changed page in its
// cache until the commit), a journal's pieces and the pages the commit then
// writes to the database file start on their way to the disk every few
// megabytes, so that the syncs wait for the last of them only. Not on the
// others: a cache that spills writes the same pages again and again in one
// transaction, and each start waited for the pages already on their way
// (100,000 log inserts spent a second in them).
#include "platform/rollbackjournal.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace kn::rollbackjournal {

namespace {

// SQLite's own file layer writes at most 128 KiB less one byte per call.
constexpr int kPiece = 127 * 1024;
// How much of a database file is written before the system is asked to start
// writing it out.
constexpr sqlite3_int64 kStartWriteOut = 4 << 20;
// The layer's own file control: early write-out for this database file.
constexpr int kWriteOutEarlyControl = 0x4b4e5701;

std::atomic<long long> g_journalWrites{0};

struct Gathered;

// The database files open here, which their journals find by name.
std::mutex g_openMutex;
std::vector<Gathered*> g_openDatabases;

struct Gathered {
    sqlite3_file base;
    bool isJournal;
    sqlite3_filename name;  // the database's name as SQLite gave it
    // The system's descriptor of the file (or -1), whether its connection
    // asked for early write-out (a database file's flag serves its journal
    // too), and what was written since the last write-out was started.
    int descriptor;
    bool writeOutEarly;
    sqlite3_int64 notStarted;
    // A database file: its journal while that is open.
    Gathered* journal;
    // A journal: its database file, and the appends not yet written.
    Gathered* database;
    char* piece;
    sqlite3_int64 pieceAt;  // the file offset of piece[0]
    int pieceLength;
    int failed;             // the error a write of the piece met, kept until the journal is closed
};

constexpr int kHeader = int((sizeof(Gathered) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
                            * alignof(std::max_align_t));

Gathered* gathered(sqlite3_file* f) { return reinterpret_cast<Gathered*>(f); }
sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kHeader); }
const sqlite3_io_methods* innerMethods(sqlite3_file* f) { return inner(f)->pMethods; }

// A journal's pieces and a commit's pages are synced once all are written:
// the system starts writing them out every few megabytes instead of at the
// sync, while the rest are made and written. Nothing reaches the file earlier
// than SQLite writes it; it is on the disk sooner.
void startWriteOut(Gathered* g, int written)
{
    const Gathered* database = g->isJournal ? g->database : g;
    if (!database || !database->writeOutEarly)
        return;
    g->notStarted += written;
    if (g->descriptor >= 0 && g->notStarted >= kStartWriteOut) {
        g->notStarted = 0;
        sync_file_range(g->descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
}

// Writes the journal's gathered appends to its file.
int writePiece(Gathered* j)
{
    if (j->failed)
        return j->failed;
    if (j->pieceLength == 0)
        return SQLITE_OK;
    sqlite3_file* file = inner(&j->base);
    ++g_journalWrites;
    const int rc = file->pMethods->xWrite(file, j->piece, j->pieceLength, j->pieceAt);
    if (rc != SQLITE_OK)
        j->failed = rc;
    else
        startWriteOut(j, j->pieceLength);
    j->pieceLength = 0;
    return rc;
}

// The database file's journal written out before the file itself changes.
int beforeDatabaseChange(sqlite3_file* f)
{
    Gathered* j = gathered(f)->journal;
    return j ? writePiece(j) : SQLITE_OK;
}

// ---- The calls: each written piece first where it matters -----------------

int fileClose(sqlite3_file* f)
{
    Gathered* g = gathered(f);
    const int rc = g->isJournal ? writePiece(g) : SQLITE_OK;
    {
        const std::lock_guard lock(g_openMutex);
        if (g->isJournal) {
            if (g->database)
                g->database->journal = nullptr;
        } else {
            if (g->journal)
                g->journal->database = nullptr;
            g_openDatabases.erase(std::remove(g_openDatabases.begin(), g_openDatabases.end(), g), g_openDatabases.end());
        }
    }
    std::free(g->piece);
    g->piece = nullptr;
    const int closed = innerMethods(f)->xClose(inner(f));
    return rc != SQLITE_OK ? rc : closed;
}

int fileRead(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    if (gathered(f)->isJournal)
        if (const int rc = writePiece(gathered(f)); rc != SQLITE_OK)
            return rc;
    return innerMethods(f)->xRead(inner(f), data, amount, offset);
}

int journalWrite(Gathered* j, const void* data, int amount, sqlite3_int64 offset)
{
    if (j->failed)
        return j->failed;
    const bool follows = j->pieceLength > 0 && offset == j->pieceAt + j->pieceLength;
    if (!follows || j->pieceLength + amount > int(kPiece))
        if (const int rc = writePiece(j); rc != SQLITE_OK)
            return rc;
    if (amount >= kPiece) {
        ++g_journalWrites;
        return innerMethods(&j->base)->xWrite(inner(&j->base), data, amount, offset);
    }
    if (!j->piece) {
        j->piece = static_cast<char*>(std::malloc(kPiece));
        if (!j->piece)
            return innerMethods(&j->base)->xWrite(inner(&j->base), data, amount, offset);
    }
    if (j->pieceLength == 0)
        j->pieceAt = offset;
    std::memcpy(j->piece + j->pieceLength, data, size_t(amount));
    j->pieceLength += amount;
    return SQLITE_OK;
}

int fileWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    Gathered* g = gathered(f);
    if (g->isJournal)
        return journalWrite(g, data, amount, offset);
    if (const int rc = beforeDatabaseChange(f); rc != SQLITE_OK)
        return rc;
    const int rc = innerMethods(f)->xWrite(inner(f), data, amount, offset);
    if (rc == SQLITE_OK)
        startWriteOut(g, amount);
    return rc;
}

int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    Gathered* g = gathered(f);
    if (const int rc = g->isJournal ? writePiece(g) : beforeDatabaseChange(f); rc != SQLITE_OK)
        return rc;
    return innerMethods(f)->xTruncate(inner(f), size);
}

int fileSync(sqlite3_file* f, int flags)
{
    Gathered* g = gathered(f);
    if (const int rc = g->isJournal ? writePiece(g) : beforeDatabaseChange(f); rc != SQLITE_OK)
        return rc;
    return innerMethods(f)->xSync(inner(f), flags);
}

int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    if (gathered(f)->isJournal)
        if (const int rc = writePiece(gathered(f)); rc != SQLITE_OK)
            return rc;
    return innerMethods(f)->xFileSize(inner(f), size);
}

int fileLock(sqlite3_file* f, int level) { return innerMethods(f)->xLock(inner(f), level); }
int fileUnlock(sqlite3_file* f, int level) { return innerMethods(f)->xUnlock(inner(f), level); }
int fileCheckReserved(sqlite3_file* f, int* out) { return innerMethods(f)->xCheckReservedLock(inner(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg)
{
    if (op == kWriteOutEarlyControl) {
        gathered(f)->writeOutEarly = true;
        return SQLITE_OK;
    }
    return innerMethods(f)->xFileControl(inner(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) { return innerMethods(f)->xSectorSize(inner(f)); }
int fileDevice(sqlite3_file* f) { return innerMethods(f)->xDeviceCharacteristics(inner(f)); }

int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return innerMethods(f)->iVersion >= 2 ? innerMethods(f)->xShmMap(inner(f), region, size, extend, out) : SQLITE_IOERR;
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return innerMethods(f)->iVersion >= 2 ? innerMethods(f)->xShmLock(inner(f), offset, n, flags) : SQLITE_IOERR;
}
void fileShmBarrier(sqlite3_file* f)
{
    if (innerMethods(f)->iVersion >= 2)
        innerMethods(f)->xShmBarrier(inner(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return innerMethods(f)->iVersion >= 2 ? innerMethods(f)->xShmUnmap(inner(f), deleteFlag) : SQLITE_OK;
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    if (innerMethods(f)->iVersion >= 3)
        return innerMethods(f)->xFetch(inner(f), offset, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    return innerMethods(f)->iVersion >= 3 ? innerMethods(f)->xUnfetch(inner(f), offset, p) : SQLITE_OK;
}

const sqlite3_io_methods kMethods = {
    3,           fileClose,     fileRead,       fileWrite,      fileTruncate,     fileSync,
    fileSize,    fileLock,      fileUnlock,     fileCheckReserved, fileControl,   fileSectorSize,
    fileDevice,  fileShmMap,    fileShmLock,    fileShmBarrier, fileShmUnmap,     fileFetch,
    fileUnfetch,
};

// The system's descriptor of a file SQLite's own layer opened, or
// -1: os_unix.c's file keeps it right after three pointers (its methods, its
// file layer, its record of the file's locks). It is used only when it names
// this very file, and never closed here (a close would let go of the
// process's locks on the file).
int descriptorOf(sqlite3_file* file, const char* path)
{
    int fd = -1;
    std::memcpy(&fd, reinterpret_cast<const char*>(file) + 3 * sizeof(void*), sizeof fd);
    struct stat byDescriptor {};
    struct stat byName {};
    if (fd < 0 || !path || fstat(fd, &byDescriptor) != 0 || stat(path, &byName) != 0 || byDescriptor.st_dev != byName.st_dev
        || byDescriptor.st_ino != byName.st_ino)
        return -1;
    return fd;
}

} // namespace

bool handles(int flags) { return flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL); }

int headerSize() { return kHeader; }

int open(sqlite3_vfs* base, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    Gathered* g = gathered(f);
    std::memset(g, 0, sizeof *g);
    sqlite3_file* file = inner(f);
    file->pMethods = nullptr;
    const int rc = base->xOpen(base, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !file->pMethods) {
        if (file->pMethods)
            file->pMethods->xClose(file);
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    g->isJournal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    g->descriptor = descriptorOf(file, name);
    g->name = g->isJournal && name ? sqlite3_filename_database(name) : name;
    if (g->name) {
        const std::lock_guard lock(g_openMutex);
        if (g->isJournal) {
            // A journal belongs to the connection's own database file, the one
            // opened with the very name its own name was made from.
            const auto it = std::find_if(g_openDatabases.begin(), g_openDatabases.end(),
                                         [g](const Gathered* d) { return d->name == g->name; });
            if (it != g_openDatabases.end()) {
                g->database = *it;
                (*it)->journal = g;
            }
        } else {
            g_openDatabases.push_back(g);
        }
    }
    g->base.pMethods = &kMethods;
    return SQLITE_OK;
}

} // namespace kn::rollbackjournal

namespace kn {

long long rollbackJournalFileWrites() { return rollbackjournal::g_journalWrites; }

bool writeOutEarly(sqlite3* db, const char* schema)
{
    return sqlite3_file_control(db, schema, rollbackjournal::kWriteOutEarlyControl, nullptr) == SQLITE_OK;
}

} // namespace kn
