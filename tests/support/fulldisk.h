#pragma once
// A disk that fills: an SQLite file layer over the default one that gives
// every file the room left on a small disk, shared by all of them. A write
// that would grow a file past that room writes nothing and fails as a full
// disk does (SQLITE_FULL); a file cut shorter or removed gives its bytes
// back. Until a room is set the layer only passes every call on. It keeps
// globals of its own, so it may lie under another test layer (sqlitelayer.h).
#include <sqlite3.h>

#include <cstdint>
#include <sys/stat.h>

namespace ktest::fulldisk {

namespace detail {

struct File {
    sqlite3_file base;
    bool dropOnClose;   // a temporary file: its bytes come back when it closes
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

inline File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
inline sqlite3_file* real(sqlite3_file* f) { return self(f)->real(); }

inline int64_t g_room = -1;   // bytes left; -1: as much as wanted
inline sqlite3_vfs* g_below = nullptr;
inline sqlite3_vfs g_vfs;
inline sqlite3_io_methods g_methods;

inline sqlite3_int64 sizeOf(sqlite3_file* f)
{
    sqlite3_int64 size = 0;
    return real(f)->pMethods->xFileSize(real(f), &size) == SQLITE_OK ? size : 0;
}
inline void giveBack(sqlite3_int64 bytes)
{
    if (g_room >= 0 && bytes > 0)
        g_room += bytes;
}

inline int close(sqlite3_file* f)
{
    if (self(f)->dropOnClose)
        giveBack(sizeOf(f));
    return real(f)->pMethods->xClose(real(f));
}
inline int read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
inline int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    if (g_room >= 0) {
        const sqlite3_int64 growth = o + n - sizeOf(f);
        if (growth > g_room)
            return SQLITE_FULL;
        if (growth > 0)
            g_room -= growth;
    }
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
inline int truncate(sqlite3_file* f, sqlite3_int64 size)
{
    giveBack(sizeOf(f) - size);
    return real(f)->pMethods->xTruncate(real(f), size);
}
inline int sync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
inline int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
inline int lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
inline int unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int checkReserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
inline int fileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
inline int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

inline int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    // A statement's journal is kept in memory by the program's layer: no disk room.
    if (flags & SQLITE_OPEN_SUBJOURNAL)
        return g_below->xOpen(g_below, name, f, flags, outFlags);
    File* s = self(f);
    s->dropOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
    const int rc = g_below->xOpen(g_below, name, s->real(), flags, outFlags);
    s->base.pMethods = (rc == SQLITE_OK && s->real()->pMethods) ? &g_methods : nullptr;
    return rc;
}

inline int remove(sqlite3_vfs*, const char* name, int dirSync)
{
    struct stat st {};
    const bool known = ::stat(name, &st) == 0;
    const int rc = g_below->xDelete(g_below, name, dirSync);
    if (rc == SQLITE_OK && known)
        giveBack(st.st_size);
    return rc;
}

} // namespace detail

// Makes the layer the default for every connection opened after it; once a process.
inline void install()
{
    using namespace detail;
    if (g_below)
        return;
    g_below = sqlite3_vfs_find(nullptr);
    g_vfs = *g_below;
    g_vfs.zName = "kestrelon-fulldisk";
    g_vfs.szOsFile = int(sizeof(File)) + g_below->szOsFile;
    g_vfs.xOpen = detail::open;
    g_vfs.xDelete = detail::remove;
    g_methods = {1,
                 detail::close,
                 detail::read,
                 detail::write,
                 detail::truncate,
                 detail::sync,
                 detail::fileSize,
                 detail::lock,
                 detail::unlock,
                 detail::checkReserved,
                 detail::fileControl,
                 detail::sectorSize,
                 detail::device,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    sqlite3_vfs_register(&g_vfs, 1);
}

// The bytes the files may still grow by (-1: no limit), from now on.
inline void setRoom(int64_t bytes) { detail::g_room = bytes; }
inline int64_t room() { return detail::g_room; }

// The disk has the room for the object's life, and no limit after it.
class Room {
public:
    explicit Room(int64_t bytes)
    {
        install();
        setRoom(bytes);
    }
    ~Room() { setRoom(-1); }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
};

} // namespace ktest::fulldisk
