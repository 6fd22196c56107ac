#pragma once
// An SQLite file layer over the system's, for tests that watch or disturb the
// disk events of a save: a test gives the calls it cares about (open, delete,
// write, truncate, sync) and every other call goes to the system's file. Each
// file of the layer is a LayerFile followed by the system's own file.
#include <sqlite3.h>

#include <cstring>

namespace ktest {

struct LayerFile {
    sqlite3_file base;
    char path[512];   // the file's name, or empty (temporary files, long names)
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

inline LayerFile* layerFile(sqlite3_file* f) { return reinterpret_cast<LayerFile*>(f); }
inline sqlite3_file* realFile(sqlite3_file* f) { return layerFile(f)->real(); }

struct SqliteLayer {
    int (*write)(sqlite3_file*, const void*, int, sqlite3_int64) = nullptr;
    int (*truncate)(sqlite3_file*, sqlite3_int64) = nullptr;
    int (*sync)(sqlite3_file*, int) = nullptr;
    int (*remove)(sqlite3_vfs*, const char*, int) = nullptr;
    // Called once the system's file is open; may be empty.
    void (*opened)(sqlite3_file*, int flags) = nullptr;
};

namespace detail {

inline SqliteLayer g_layer;
inline sqlite3_vfs* g_system = nullptr;
inline sqlite3_vfs g_vfs;
inline sqlite3_io_methods g_methods;

inline int close(sqlite3_file* f) { return realFile(f)->pMethods->xClose(realFile(f)); }
inline int read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return realFile(f)->pMethods->xRead(realFile(f), p, n, o); }
inline int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    return realFile(f)->pMethods->xWrite(realFile(f), p, n, o);
}
inline int truncate(sqlite3_file* f, sqlite3_int64 size) { return realFile(f)->pMethods->xTruncate(realFile(f), size); }
inline int sync(sqlite3_file* f, int flags) { return realFile(f)->pMethods->xSync(realFile(f), flags); }
inline int fileSize(sqlite3_file* f, sqlite3_int64* size) { return realFile(f)->pMethods->xFileSize(realFile(f), size); }
inline int lock(sqlite3_file* f, int l) { return realFile(f)->pMethods->xLock(realFile(f), l); }
inline int unlock(sqlite3_file* f, int l) { return realFile(f)->pMethods->xUnlock(realFile(f), l); }
inline int checkReserved(sqlite3_file* f, int* out) { return realFile(f)->pMethods->xCheckReservedLock(realFile(f), out); }
inline int fileControl(sqlite3_file* f, int op, void* arg) { return realFile(f)->pMethods->xFileControl(realFile(f), op, arg); }
inline int sectorSize(sqlite3_file* f) { return realFile(f)->pMethods->xSectorSize(realFile(f)); }
inline int device(sqlite3_file* f) { return realFile(f)->pMethods->xDeviceCharacteristics(realFile(f)); }

inline int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    // A statement's own journal is kept in memory by the program's layer
    // below, and is thrown away at the transaction's end: its writes are no
    // disk events.
    if (flags & SQLITE_OPEN_SUBJOURNAL)
        return g_system->xOpen(g_system, name, f, flags, outFlags);
    LayerFile* s = layerFile(f);
    s->path[0] = '\0';
    const int rc = g_system->xOpen(g_system, name, s->real(), flags, outFlags);
    s->base.pMethods = (rc == SQLITE_OK && s->real()->pMethods) ? &g_methods : nullptr;
    if (rc == SQLITE_OK && name && !(flags & SQLITE_OPEN_DELETEONCLOSE) && std::strlen(name) < sizeof s->path)
        std::strcpy(s->path, name);
    if (rc == SQLITE_OK && g_layer.opened)
        g_layer.opened(f, flags);
    return rc;
}

inline int remove(sqlite3_vfs*, const char* name, int dirSync) { return g_system->xDelete(g_system, name, dirSync); }

} // namespace detail

// The system's delete, for a layer's own remove().
inline int systemDelete(const char* name, int dirSync) { return detail::g_system->xDelete(detail::g_system, name, dirSync); }

// Makes the layer the default for every connection opened after it (in a
// child process: it stays until the process ends).
inline void installSqliteLayer(const SqliteLayer& layer, const char* name)
{
    using namespace detail;
    g_layer = layer;
    g_system = sqlite3_vfs_find(nullptr);
    g_vfs = *g_system;
    g_vfs.zName = name;
    g_vfs.szOsFile = int(sizeof(LayerFile)) + g_system->szOsFile;
    g_vfs.xOpen = detail::open;
    g_vfs.xDelete = layer.remove ? layer.remove : detail::remove;
    g_methods = {1,
                 detail::close,
                 detail::read,
                 layer.write ? layer.write : detail::write,
                 layer.truncate ? layer.truncate : detail::truncate,
                 layer.sync ? layer.sync : detail::sync,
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

} // namespace ktest
