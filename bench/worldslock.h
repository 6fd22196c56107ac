#pragma once
// The worlds of 100,000 and 1,000,000 entries are made once and then used in
// place: a benchmark writes into them (a delete, a save of tags) and puts them
// back. Two benchmark processes on one worlds folder would change each other's
// data under their feet, so each holds the folder's lock for its whole run; a
// second one waits for the first and says so.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kn::bench {

// The folder the worlds are kept in (KESTRELON_BENCH_DIR, else /tmp).
inline QString worldsFolder()
{
    const QString base = qEnvironmentVariable("KESTRELON_BENCH_DIR");
    return base.isEmpty() ? QStringLiteral("/tmp") : base;
}

// Takes the worlds folder's lock for the rest of the process; waits while
// another benchmark holds it. False when the lock file cannot be made.
inline bool holdWorlds()
{
    QDir().mkpath(worldsFolder());
    const QByteArray path = QDir(worldsFolder()).filePath(QStringLiteral("kestrelon-worlds.lock")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "the worlds' lock %s could not be made\n", path.constData());
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    std::fprintf(stderr, "another benchmark uses the worlds in %s: waiting until it has ended\n",
                 qPrintable(worldsFolder()));
    return ::flock(fd, LOCK_EX) == 0;
}

} // namespace kn::bench
