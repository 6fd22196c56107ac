// Saving a plain file durably when the disk stops the write part way: the
// cause is named in the system's words (never "Unknown error"), the old file
// stays as it was, and no temporary file is left.
#include "platform/durablefile.h"

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sched.h>

using namespace kn;

namespace {

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The save over an older file, which it keeps, with nothing left beside it.
void expectKeptAndNothingBeside(const QString& folder, const QString& path, const QByteArray& old)
{
    EXPECT_EQ(bytesOf(path), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
}

// A file size limit stops the system's write part way, as a disk that fills
// does: the write returns short without an error, and only writing on meets
// the cause.
TEST(DurableFile, AWriteStoppedPartWayNamesItsCauseAndKeepsTheOldFile)
{
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("Kestrelon.xml"));
    const QByteArray old("<Settings>old</Settings>");
    writeFile(path, old);
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 10000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString error = saveFileDurably(path, QByteArray(50000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(error, systemWords(EFBIG));
    expectKeptAndNothingBeside(dir.path(), path, old);
    EXPECT_FALSE(isNoRoomError(error));
    EXPECT_TRUE(isNoRoomError(systemWords(ENOSPC)));
    EXPECT_TRUE(isNoRoomError(systemWords(EDQUOT)));
}

// The same on a real disk that fills: a small tmpfs, mounted in a mount
// namespace of a child process (where the system lets one be made).
TEST(DurableFile, AFullDiskIsSaidAsOne)
{
    ktest::TempDataDir dir;
    const QString disk = dir.file(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    const ktest::ChildResult child = ktest::runInChild([&](QByteArray& said) {
        const QByteArray mountPoint = QFile::encodeName(disk);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            return 77;
        const QString path = disk + QStringLiteral("/Kestrelon.xml");
        writeFile(path, "<Settings>old</Settings>");
        // Fills the disk, then frees a little of it, so the save's write stops part way.
        QFile filler(disk + QStringLiteral("/filler"));
        filler.open(QIODevice::WriteOnly);
        while (filler.write(QByteArray(1024, 'f')) == 1024 && filler.flush()) {
        }
        filler.close();
        filler.resize(filler.size() - 8192);   // two pages: the write takes them and stops short
        said = saveFileDurably(path, QByteArray(20000, 'x')).toUtf8() + '\n';
        said += bytesOf(path) + '\n';
        said += QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(u',').toUtf8();
        return 0;
    });
    if (child.exitCode == 77)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_EQ(child.exitCode, 0);
    const QList<QByteArray> lines = child.said.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(QString::fromUtf8(lines[0]), systemWords(ENOSPC));
    EXPECT_EQ(lines[1], QByteArray("<Settings>old</Settings>"));
    EXPECT_EQ(lines[2], QByteArray("Kestrelon.xml,filler"));
}

} // namespace
