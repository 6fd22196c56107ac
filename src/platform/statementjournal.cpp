// A statement's own journal: a file layer over SQLite's own that keeps the
// first part of each statement's journal in memory, for every statement of a
// transaction, and only the rest in a temporary file. The same layer opens
// the table files and their rollback journals, whose appends it writes in
// large pieces (rollbackjournal.cpp).
#include "platform/statementjournal.h"

#include "platform/pagememory.h"
#include "platform/rollbackjournal.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kn {

namespace {

// A statement that fires triggers keeps a journal of its own so that it can be
// undone alone: each page it changes that an earlier statement of the same
// transaction had changed. A log's insert changes 18 to 38 pages of the log
// file (the log and its indexes, its name order and readings, the totals of
// three spans), 74 to 156 KB; SQLite starts each statement's journal at its
// beginning again.
//
// SQLite keeps up to kSqliteInMemory of it in memory and then moves it to a
// file for the rest of the transaction: every later statement wrote there,
// two calls a page, and 100,000 log inserts in one transaction took three
// times as long. That file is this layer's: the first kInMemory of it stay in
// memory, for every statement of the transaction, and only what lies beyond
// goes to a temporary file. A large statement then writes its tail to the
// file while the statements after it stay in memory.
//
// kSqliteInMemory is also the piece SQLite allocates for each statement, and
// the size in memory of a temporary table's journal, which moves to its file
// in pieces of that size written in one call each. SQLite's own file layer
// writes at most 128 KiB less one byte per call (it keeps only the low 17
// bits of the length): a larger piece was written short and reported as a
// full disk, "database or disk is full" on any disk. Must be set before
// SQLite starts.
constexpr int kSqliteInMemory = 127 * 1024;
static_assert(kSqliteInMemory < 128 * 1024);
constexpr sqlite3_int64 kInMemory = 1024 * 1024;

constexpr char kLayerName[] = "kestrelon-journal";

sqlite3_vfs* g_base = nullptr; // SQLite's own file layer
sqlite3_vfs g_layer{};
std::atomic<int> g_fileWrites{0};

// A statement journal: the first kInMemory bytes in memory, the rest at the
// same offsets of a temporary file opened when first needed. SQLite's own
// file is kept right after it.
struct JournalFile {
    sqlite3_file base;
    char* memory;
    sqlite3_int64 capacity;  // bytes allocated at memory
    sqlite3_int64 inMemory;  // bytes of memory written (the rest up to capacity is unused)
    sqlite3_int64 size;      // the journal's size
    bool fileOpen;
    int flags;
};

constexpr int kInnerOffset = int((sizeof(JournalFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
                                 * alignof(std::max_align_t));

JournalFile* journal(sqlite3_file* f) { return reinterpret_cast<JournalFile*>(f); }
sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kInnerOffset); }

int fileWrite(sqlite3_file* f, const char* at, sqlite3_int64 amount, sqlite3_int64 offset)
{
    JournalFile* j = journal(f);
    sqlite3_file* file = inner(f);
    if (!j->fileOpen) {
        const int rc = g_base->xOpen(g_base, nullptr, file, j->flags, nullptr);
        if (rc != SQLITE_OK) {
            if (file->pMethods)
                file->pMethods->xClose(file);
            return rc;
        }
        j->fileOpen = true;
    }
    ++g_fileWrites;
    return file->pMethods->xWrite(file, at, int(amount), offset);
}

int journalWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    JournalFile* j = journal(f);
    const char* at = static_cast<const char*>(data);
    const sqlite3_int64 end = offset + amount;
    if (offset < kInMemory) {
        const sqlite3_int64 memoryEnd = std::min(end, kInMemory);
        if (memoryEnd > j->capacity) {
            const sqlite3_int64 grown = std::min(kInMemory, std::max({memoryEnd, 2 * j->capacity, sqlite3_int64(64 * 1024)}));
            char* memory = static_cast<char*>(std::realloc(j->memory, size_t(grown)));
            if (!memory)
                return SQLITE_IOERR_NOMEM;
            j->memory = memory;
            j->capacity = grown;
        }
        if (offset > j->inMemory)
            std::memset(j->memory + j->inMemory, 0, size_t(offset - j->inMemory));
        std::memcpy(j->memory + offset, at, size_t(memoryEnd - offset));
        j->inMemory = std::max(j->inMemory, memoryEnd);
        at += memoryEnd - offset;
        offset = memoryEnd;
    }
    if (offset < end)
        if (const int rc = fileWrite(f, at, end - offset, offset); rc != SQLITE_OK)
            return rc;
    j->size = std::max(j->size, end);
    return SQLITE_OK;
}

int journalRead(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
    JournalFile* j = journal(f);
    char* at = static_cast<char*>(data);
    // What was never written, or lies past the journal's end, reads as zeros.
    std::memset(at, 0, size_t(amount));
    const sqlite3_int64 readable = std::min(offset + amount, j->size);
    if (offset < j->inMemory)
        std::memcpy(at, j->memory + offset, size_t(std::min(readable, j->inMemory) - offset));
    const sqlite3_int64 fromFile = std::max(offset, kInMemory);
    if (j->fileOpen && fromFile < readable) {
        const int rc = inner(f)->pMethods->xRead(inner(f), at + (fromFile - offset), int(readable - fromFile), fromFile);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
            return rc;
    }
    return readable < offset + amount ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int journalTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    JournalFile* j = journal(f);
    j->size = std::min(j->size, size);
    j->inMemory = std::min(j->inMemory, size);
    // The file holds nothing below the part in memory.
    if (j->fileOpen)
        return inner(f)->pMethods->xTruncate(inner(f), std::max(size, kInMemory));
    return SQLITE_OK;
}

int journalClose(sqlite3_file* f)
{
    JournalFile* j = journal(f);
    std::free(j->memory);
    j->memory = nullptr;
    int rc = SQLITE_OK;
    if (j->fileOpen)
        rc = inner(f)->pMethods->xClose(inner(f));
    j->fileOpen = false;
    return rc;
}

const sqlite3_io_methods kJournalMethods = {
    1,
    journalClose,
    journalRead,
    journalWrite,
    journalTruncate,
    [](sqlite3_file*, int) { return SQLITE_OK; }, // thrown away at the end: never synced
    [](sqlite3_file* f, sqlite3_int64* size) {
        *size = journal(f)->size;
        return SQLITE_OK;
    },
    [](sqlite3_file*, int) { return SQLITE_OK; },
    [](sqlite3_file*, int) { return SQLITE_OK; },
    [](sqlite3_file*, int* reserved) {
        *reserved = 0;
        return SQLITE_OK;
    },
    [](sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; },
    [](sqlite3_file*) { return 4096; },
    [](sqlite3_file*) { return 0; },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// A statement journal is ours, a database file and its rollback journal go
// through the journal's gathering; every other file is SQLite's own, opened in place.
int layerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    if (rollbackjournal::handles(flags))
        return rollbackjournal::open(g_base, name, f, flags, outFlags);
    if (!(flags & SQLITE_OPEN_SUBJOURNAL))
        return g_base->xOpen(g_base, name, f, flags, outFlags);
    JournalFile* j = journal(f);
    j->memory = nullptr;
    j->capacity = j->inMemory = j->size = 0;
    j->fileOpen = false;
    j->flags = flags;
    j->base.pMethods = &kJournalMethods;
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}

void makeLayer()
{
    g_base = sqlite3_vfs_find(nullptr);
    if (!g_base)
        return;
    g_layer = *g_base;
    g_layer.pNext = nullptr;
    g_layer.zName = kLayerName;
    g_layer.szOsFile = g_base->szOsFile + std::max(kInnerOffset, rollbackjournal::headerSize());
    g_layer.xOpen = layerOpen;
    // The rest is SQLite's own, handed its own layer.
    g_layer.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return g_base->xDelete(g_base, name, sync); };
    g_layer.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); };
    g_layer.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
        return g_base->xFullPathname(g_base, name, size, out);
    };
    g_layer.xDlOpen = [](sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); };
    g_layer.xDlError = [](sqlite3_vfs*, int size, char* out) { g_base->xDlError(g_base, size, out); };
    g_layer.xDlSym = [](sqlite3_vfs*, void* lib, const char* sym) { return g_base->xDlSym(g_base, lib, sym); };
    g_layer.xDlClose = [](sqlite3_vfs*, void* lib) { g_base->xDlClose(g_base, lib); };
    g_layer.xRandomness = [](sqlite3_vfs*, int size, char* out) { return g_base->xRandomness(g_base, size, out); };
    g_layer.xSleep = [](sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); };
    g_layer.xCurrentTime = [](sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); };
    g_layer.xGetLastError = [](sqlite3_vfs*, int size, char* out) { return g_base->xGetLastError(g_base, size, out); };
    if (g_layer.iVersion >= 2 && g_base->xCurrentTimeInt64)
        g_layer.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return g_base->xCurrentTimeInt64(g_base, out); };
    if (g_layer.iVersion >= 3) {
        g_layer.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
            return g_base->xSetSystemCall(g_base, name, call);
        };
        g_layer.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return g_base->xGetSystemCall(g_base, name); };
        g_layer.xNextSystemCall = [](sqlite3_vfs*, const char* name) { return g_base->xNextSystemCall(g_base, name); };
    }
    // The default: every connection opened after it uses it, whoever opens
    // it, and a layer made default later (a test's) sits over it.
    if (sqlite3_vfs_register(&g_layer, 1) != SQLITE_OK)
        g_base = nullptr;
}

} // namespace

void startSqlite()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Before SQLite starts, which the layer's lookup does.
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kSqliteInMemory);
        usePageMemory();
        makeLayer();
    });
}

int statementJournalFileWrites() { return g_fileWrites; }

} // namespace kn
