#pragma once
// The power-cut model the crash tests share: a layer (an SQLite file layer,
// and the plain-file calls of the durable saves) that keeps, for every file,
// what its last sync made durable and what was written since, and for every
// folder which names its last sync made durable (a new folder itself is such
// a name, in the folder that holds it). At the N-th sync the layer cuts the
// power: it ends the process after throwing away what was not synced (or
// only some of it, in a different order). A child process installs the
// layers, arms the disk and does its work; the parent counts its syncs
// through the pipe g_fd writes an 's' to for each.
#include "platform/durablefile.h"
#include "support/sqlitelayer.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace ktest::powercut {

using kn::DurableFileOps;
using kn::durableFileOps;
using kn::systemFileOps;

// ---- The model of what the disk holds ------------------------------------

// How the power cut treats what was not synced.
enum class Cut {
    Kill,     // the process ends; the system keeps every write (no power cut)
    Lose,     // every unsynced write and folder change is lost
    Reorder,  // the folder changes reached the disk, and only every other
              // unsynced write of each file did (later ones before earlier)
};

struct Op {
    bool truncate = false;
    int64_t offset = 0;     // or the new size
    QByteArray bytes;
};

struct Inode {
    QByteArray durable;     // the contents as of the file's last sync
    std::vector<Op> pending;
    bool dirSyncOnSync = false;   // a new journal: its first sync also syncs its folder
};

inline QByteArray applied(QByteArray data, const std::vector<Op>& ops, bool everyOther)
{
    for (size_t i = 0; i < ops.size(); ++i) {
        if (everyOther && i % 2 == 0)
            continue;
        const Op& op = ops[i];
        if (op.truncate) {
            data.resize(qsizetype(op.offset));
            continue;
        }
        if (data.size() < op.offset + op.bytes.size())
            data.resize(qsizetype(op.offset + op.bytes.size()), '\0');
        std::memcpy(data.data() + op.offset, op.bytes.constData(), size_t(op.bytes.size()));
    }
    return data;
}

inline QByteArray readWhole(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeWhole(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

struct Disk {
    std::map<int, Inode> inodes;
    std::map<QString, int> current;   // path -> inode, as the process sees it
    std::map<QString, int> durable;   // path -> inode, as the folders' last syncs left them
    int nextInode = 1;

    QString root;                     // the data folder: the folders under it are watched
    std::set<QString> durableFolders; // folders whose name a sync of their parent made durable

    bool armed = false;
    int syncs = 0;                    // syncs seen while armed
    int cutAt = 0;                    // the sync (from 1) at which the power goes; 0 never
    Cut cut = Cut::Kill;

    // The inode at path, taking a file already there as durable.
    int inodeOf(const QString& path, bool creating)
    {
        if (auto it = current.find(path); it != current.end())
            return it->second;
        const int id = nextInode++;
        Inode& n = inodes[id];
        if (QFileInfo::exists(path) && !durable.count(path)) {
            n.durable = readWhole(path);
            durable[path] = id;
        } else {
            n.dirSyncOnSync = creating;
        }
        current[path] = id;
        return id;
    }

    // Every folder under the root, the deepest last.
    QStringList foldersUnderRoot() const
    {
        QStringList out;
        QStringList todo{root};
        while (!todo.isEmpty()) {
            const QString f = todo.takeFirst();
            for (const QString& sub : QDir(f).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
                out << f + QLatin1Char('/') + sub;
                todo << out.last();
            }
        }
        return out;
    }

    // Whatever is on the disk now counts as durable.
    void arm()
    {
        for (const QString& f : foldersUnderRoot())
            durableFolders.insert(f);
        armed = true;
    }

    void syncFolder(const QString& folder)
    {
        for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            durableFolders.insert(folder + QLatin1Char('/') + sub);
        for (auto it = durable.begin(); it != durable.end();)
            it = QFileInfo(it->first).absolutePath() == folder && !current.count(it->first) ? durable.erase(it) : std::next(it);
        for (const auto& [path, id] : current)
            if (QFileInfo(path).absolutePath() == folder)
                durable[path] = id;
    }

    void syncFile(const QString& path)
    {
        auto it = current.find(path);
        if (it == current.end())
            return;
        Inode& n = inodes[it->second];
        n.durable = applied(n.durable, n.pending, false);
        n.pending.clear();
        if (n.dirSyncOnSync) {
            n.dirSyncOnSync = false;
            syncFolder(QFileInfo(path).absolutePath());
        }
    }

    // Called before each sync takes effect: true when the power goes now.
    void syncEvent(int fd)
    {
        if (!armed)
            return;
        ++syncs;
        [[maybe_unused]] const ssize_t n = ::write(fd, "s", 1);
        if (syncs == cutAt)
            powerCut();
    }

    // Leaves on the disk what survives the cut, and ends the process.
    [[noreturn]] void powerCut()
    {
        if (cut != Cut::Kill) {
            const std::map<QString, int>& names = cut == Cut::Lose ? durable : current;
            for (const auto& [path, id] : current)
                if (!names.count(path))
                    QFile::remove(path);
            for (const auto& [path, id] : durable)
                if (!names.count(path))
                    QFile::remove(path);
            for (const auto& [path, id] : names) {
                const Inode& n = inodes[id];
                writeWhole(path, cut == Cut::Lose ? n.durable : applied(n.durable, n.pending, true));
            }
            // A new folder whose name no sync of its parent made durable is
            // gone, with everything in it.
            if (cut == Cut::Lose)
                for (const QString& f : foldersUnderRoot())
                    if (!durableFolders.count(f))
                        QDir(f).removeRecursively();
        }
        ::_exit(77);
    }
};

inline Disk g_disk;
inline int g_fd = -1;

// ---- The SQLite file layer -------------------------------------------------


inline QString pathOf(sqlite3_file* f) { return QString::fromUtf8(layerFile(f)->path); }
inline bool tracked(sqlite3_file* f) { return layerFile(f)->path[0] != '\0'; }

inline int layerWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    if (tracked(f))
        g_disk.inodes[g_disk.inodeOf(pathOf(f), false)].pending.push_back(
            {false, o, QByteArray(static_cast<const char*>(p), n)});
    return realFile(f)->pMethods->xWrite(realFile(f), p, n, o);
}
inline int layerTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (tracked(f))
        g_disk.inodes[g_disk.inodeOf(pathOf(f), false)].pending.push_back({true, size, {}});
    return realFile(f)->pMethods->xTruncate(realFile(f), size);
}
// The sync itself is not made: the model knows what it would make durable.
inline int layerSync(sqlite3_file* f, int)
{
    if (!tracked(f))
        return SQLITE_OK;
    g_disk.syncEvent(g_fd);
    g_disk.syncFile(pathOf(f));
    return SQLITE_OK;
}
inline void layerOpened(sqlite3_file* f, int flags)
{
    if (!tracked(f))
        return;
    const bool journal = flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL);
    g_disk.inodeOf(pathOf(f), journal && (flags & SQLITE_OPEN_CREATE));
}
inline int layerDelete(sqlite3_vfs*, const char* name, int dirSync)
{
    const QString path = QString::fromUtf8(name);
    const int rc = systemDelete(name, 0);
    g_disk.current.erase(path);
    if (dirSync) {
        g_disk.syncEvent(g_fd);
        g_disk.syncFolder(QFileInfo(path).absolutePath());
    }
    return rc;
}

inline void installSqliteLayer()
{
    ktest::SqliteLayer layer;
    layer.write = layerWrite;
    layer.truncate = layerTruncate;
    layer.sync = layerSync;
    layer.remove = layerDelete;
    layer.opened = layerOpened;
    ktest::installSqliteLayer(layer, "kestrelon-powercut");
}

// ---- The plain-file layer ---------------------------------------------------

inline void installFileLayer()
{
    const DurableFileOps system = systemFileOps();
    DurableFileOps& ops = durableFileOps();
    ops.write = [system](const QString& path, const QByteArray& bytes) {
        Inode& n = g_disk.inodes[g_disk.inodeOf(path, false)];
        n.pending.push_back({true, 0, {}});
        n.pending.push_back({false, 0, bytes});
        return system.write(path, bytes);
    };
    ops.sync = [](const QString& path) {
        g_disk.syncEvent(g_fd);
        g_disk.syncFile(path);
        return QString();
    };
    ops.rename = [system](const QString& from, const QString& to) {
        const int id = g_disk.inodeOf(from, false);
        g_disk.inodeOf(to, false);
        const QString error = system.rename(from, to);
        if (error.isEmpty()) {
            g_disk.current.erase(from);
            g_disk.current[to] = id;
        }
        return error;
    };
    ops.syncFolder = [](const QString& folder) {
        g_disk.syncEvent(g_fd);
        g_disk.syncFolder(folder);
        return QString();
    };
    ops.remove = [system](const QString& path) {
        system.remove(path);
        g_disk.current.erase(path);
    };
}


// ---- A child process on the layers ------------------------------------------

// What a child run made: its exit code (77: the power went), the syncs it
// made while the disk was armed, and what its work said to the parent.
struct ChildRun {
    int exitCode = -1;
    int syncs = 0;
    QByteArray said;
};

// Runs work in a child process whose files go through both layers, in the
// data folder root. prepare (when given) runs first, on a disk not yet
// armed (opening the data, say); then the disk is armed and work runs, the
// power going at its sync cutAt (0: never) in the way cut, or right after
// work when cutAt is one more than the syncs it made. work's answer is the
// child's exit code, and what it puts in said reaches the parent.
inline ChildRun runInChild(const QString& root, int cutAt, Cut cut, const std::function<int(QByteArray& said)>& work,
                           const std::function<void()>& prepare = {})
{
    ktest::beforeFork();
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        g_fd = fds[1];
        installSqliteLayer();
        installFileLayer();
        if (prepare)
            prepare();
        g_disk.cutAt = cutAt;
        g_disk.cut = cut;
        g_disk.root = QDir(root).absolutePath();
        g_disk.arm();
        QByteArray said;
        const int rc = work(said);
        if (cutAt == g_disk.syncs + 1)
            g_disk.powerCut();
        // After every sync's 's', and a line feed that ends them.
        said.prepend('\n');
        [[maybe_unused]] const ssize_t n = ::write(fds[1], said.constData(), size_t(said.size()));
        ::_exit(rc);
    }
    ::close(fds[1]);
    ChildRun run;
    QByteArray out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    while (run.syncs < out.size() && out[run.syncs] == 's')
        ++run.syncs;
    run.said = out.mid(run.syncs + 1);
    return run;
}

// Every point and way a run of `syncs` syncs can be cut at: each sync in
// each way, and once after the last (but by a kill: that is the whole run),
// each with the words a test's trace names it by.
inline void forEveryCut(int syncs, const std::function<void(int at, Cut cut, const std::string& where)>& cutThere)
{
    for (int at = 1; at <= syncs + 1; ++at)
        for (Cut cut : {Cut::Kill, Cut::Lose, Cut::Reorder}) {
            if (at > syncs && cut == Cut::Kill)
                continue;
            cutThere(at, cut,
                     QStringLiteral("%1 at sync %2 of %3")
                         .arg(QLatin1String(cut == Cut::Kill ? "kill" : cut == Cut::Lose ? "power cut, unsynced lost" : "power cut, reordered"))
                         .arg(at)
                         .arg(syncs)
                         .toStdString());
        }
}

// Copies the files of a folder, and of the folders in it, to `to`, made anew.
inline void copyFolder(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
    for (const QString& sub : QDir(from).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        copyFolder(from + QLatin1Char('/') + sub, to + QLatin1Char('/') + sub);
}

} // namespace ktest::powercut
