// The built program, started as a user would start it.
#include "core/dictionary/storage.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

class ProgramTest : public ::testing::Test {
protected:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), dir.file(QStringLiteral("common")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.file(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KESTRELON_ALLOW_ANY_DRIVE"), QStringLiteral("1"));
        env.insert(QStringLiteral("KESTRELON_MESSAGE_LOG"), dir.file(QStringLiteral("messages.log")));
        return env;
    }

    QString dataDir() const { return dir.file(QStringLiteral("data/Brackenfold/Kestrelon")); }

    bool waitForFile(const QString& path, int ms = 10000)
    {
        for (int waited = 0; waited < ms; waited += 50) {
            if (QFile::exists(path))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    ktest::TempDataDir dir;
};

TEST_F(ProgramTest, StartsCreatesItsDataAndEndsCleanlyOnSigterm)
{
    QDir().mkpath(dir.file(QStringLiteral("run")));
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(QStringLiteral(KESTRELON_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitForFile(dataDir() + QStringLiteral("/Tagfilep.nkf")));
    for (const QString& f : kn::Storage::fileNames())
        EXPECT_TRUE(waitForFile(dataDir() + QLatin1Char('/') + f)) << f.toStdString();
    QThread::msleep(300);

    // A second copy shows the message and ends with status 0.
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(QStringLiteral(KESTRELON_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("Only one copy of Kestrelon can be run at a time."));
    QFile log(dir.file(QStringLiteral("messages.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Halt\tOnly one copy of Kestrelon"));

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    // Each data file is an SQLite database.
    QFile notes(dataDir() + QStringLiteral("/MyNotes.nkf"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(notes.read(16).startsWith("SQLite format 3"));
}

} // namespace
