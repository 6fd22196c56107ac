#include "platform/durablefile.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kn {

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Writes every byte or says why not. A write that stops short (the disk
// filled part way) sets no error of its own: writing on from where it
// stopped meets the cause, which the system then names.
QString writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return systemError();
        if (n == 0)   // no error, and no byte taken: the disk has no room
            return QString::fromLocal8Bit(std::strerror(ENOSPC));
        p += n;
        left -= n;
    }
    return {};
}

QString syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    const int rc = ::fsync(fd);
    const QString error = rc == 0 ? QString() : systemError();
    ::close(fd);
    return error;
}

} // namespace

DurableFileOps systemFileOps()
{
    DurableFileOps ops;
    // Written through the system's calls, not QFile: a QFile write cut short
    // by a full disk reports no error, and its error text is then "Unknown error".
    ops.write = [](const QString& path, const QByteArray& bytes) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return systemError();
        const QString error = writeAll(fd, bytes);
        if (::close(fd) != 0 && error.isEmpty())
            return systemError();
        return error;
    };
    ops.sync = [](const QString& path) { return syncPath(path, O_RDONLY); };
    ops.rename = [](const QString& from, const QString& to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? QString()
                                                                                                       : systemError();
    };
    ops.syncFolder = [](const QString& folder) { return syncPath(folder, O_RDONLY | O_DIRECTORY); };
    ops.makeFolder = [](const QString& folder) {
        return ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 || errno == EEXIST ? QString() : systemError();
    };
    ops.remove = [](const QString& path) { QFile::remove(path); };
    return ops;
}

bool isNoRoomError(const QString& systemWords)
{
    return systemWords == QString::fromLocal8Bit(std::strerror(ENOSPC))
        || systemWords == QString::fromLocal8Bit(std::strerror(EDQUOT));
}

DurableFileOps& durableFileOps()
{
    static DurableFileOps ops = systemFileOps();
    return ops;
}

QString durableTempPath(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new");
}

QString makePathDurably(const QString& folder)
{
    DurableFileOps& ops = durableFileOps();
    // The missing folders, the outermost last.
    QStringList missing;
    for (QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo(f).isDir();) {
        missing << f;
        const QString parent = QFileInfo(f).absolutePath();
        if (parent == f)
            break;
        f = parent;
    }
    for (qsizetype i = missing.size() - 1; i >= 0; --i) {
        if (const QString error = ops.makeFolder(missing[i]); !error.isEmpty())
            return error;
        // The new folder's name lives in its parent: without this sync a
        // power cut can take the folder, and every file saved in it, away.
        if (const QString error = ops.syncFolder(QFileInfo(missing[i]).absolutePath()); !error.isEmpty())
            return error;
    }
    return {};
}

QString saveFileDurably(const QString& path, const QByteArray& bytes)
{
    DurableFileOps& ops = durableFileOps();
    const QString temp = durableTempPath(path);
    QString error = ops.write(temp, bytes);
    if (error.isEmpty())
        error = ops.sync(temp);
    if (error.isEmpty())
        error = ops.rename(temp, path);
    if (!error.isEmpty()) {
        ops.remove(temp);
        return error;
    }
    // The rename is done: a failed folder sync cannot undo it, and the next
    // sync of the folder carries it.
    ops.syncFolder(QFileInfo(path).absolutePath());
    return {};
}

QString copyFileDurably(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    return saveFileDurably(target, bytes);
}

bool readUpTo(QFile& file, qint64 limit, QByteArray* bytes, bool* tooLarge)
{
    *tooLarge = false;
    bytes->clear();
    bytes->reserve(std::min(file.size(), limit) + 1);
    char piece[64 * 1024];
    for (;;) {
        const qint64 n = file.read(piece, sizeof piece);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (bytes->size() + n > limit) {
            *tooLarge = true;
            return false;
        }
        bytes->append(piece, n);
    }
}

} // namespace kn
