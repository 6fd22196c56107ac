// The built program, started as a user would start it.
#include "core/dictionary/storage.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.file(QStringLiteral("cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KESTRELON_ALLOW_ANY_DRIVE"), QStringLiteral("1"));
        env.insert(QStringLiteral("KESTRELON_MESSAGE_LOG"), dir.file(QStringLiteral("messages.log")));
        return env;
    }

    QString dataDir() const { return dir.file(QStringLiteral("data/Brackenfold/Kestrelon")); }

    // Reads the program's standard error (its /LOG trace) until `line` shows
    // or the program ends.
    static bool waitForTrace(QProcess& p, QByteArray& seen, const QByteArray& line)
    {
        p.setReadChannel(QProcess::StandardError);
        while (!seen.contains(line)) {
            if (!p.waitForReadyRead(60000))
                return false;
            seen += p.readAllStandardError();
        }
        return true;
    }

    // No sanitizer report, in builds that check (a report ends the process
    // with an error as well).
    static void expectNoSanitizerReport(const QByteArray& err)
    {
        EXPECT_FALSE(err.contains("Sanitizer")) << err.toStdString();
        EXPECT_FALSE(err.contains("runtime error:")) << err.toStdString();
    }

    ktest::TempDataDir dir;
};

TEST_F(ProgramTest, StartsCreatesItsDataAndEndsCleanlyOnSigterm)
{
    QDir().mkpath(dir.file(QStringLiteral("run")));
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(QStringLiteral(KESTRELON_BINARY), {QStringLiteral("/LOG")});
    ASSERT_TRUE(first.waitForStarted());
    // The main window is up: the data is open and SIGTERM is handled.
    QByteArray firstErr;
    ASSERT_TRUE(waitForTrace(first, firstErr, "[KND] [MainWindow] ThisWindow.Init - Out")) << firstErr.toStdString();
    for (const QString& f : kn::Storage::fileNames())
        EXPECT_TRUE(QFile::exists(dataDir() + QLatin1Char('/') + f)) << f.toStdString();

    // A second copy shows the message and ends with status 0.
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(QStringLiteral(KESTRELON_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray secondErr = second.readAllStandardError();
    EXPECT_TRUE(secondErr.contains("Only one copy of Kestrelon can be run at a time."));
    expectNoSanitizerReport(secondErr);
    QFile log(dir.file(QStringLiteral("messages.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Halt\tOnly one copy of Kestrelon"));

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    firstErr += first.readAllStandardError();
    EXPECT_TRUE(firstErr.contains("[KND] [ProgramMain] termination requested"));
    expectNoSanitizerReport(firstErr);

    // Each data file is an SQLite database.
    QFile notes(dataDir() + QStringLiteral("/MyNotes.nkf"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(notes.read(16).startsWith("SQLite format 3"));
}

// One copy per data folder: a copy started without a runtime directory while
// one runs with it is refused. The data folder moved away while the program
// runs is not made again at its end: the settings save fails and says so,
// naming the settings file.
TEST_F(ProgramTest, TheDataFolderIsOneCopysAndNotMadeAgainOnceMovedAway)
{
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(QStringLiteral(KESTRELON_BINARY), {QStringLiteral("/LOG")});
    ASSERT_TRUE(first.waitForStarted());
    QByteArray firstErr;
    ASSERT_TRUE(waitForTrace(first, firstErr, "[KND] [MainWindow] ThisWindow.Init - Out")) << firstErr.toStdString();

    QProcess second;
    QProcessEnvironment noRuntime = environment();
    noRuntime.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    second.setProcessEnvironment(noRuntime);
    second.start(QStringLiteral(KESTRELON_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray secondErr = second.readAllStandardError();
    EXPECT_TRUE(secondErr.contains("Only one copy of Kestrelon can be run at a time.")) << secondErr.toStdString();
    expectNoSanitizerReport(secondErr);

    ASSERT_TRUE(QDir().rename(dataDir(), dataDir() + QStringLiteral(".moved")));
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    firstErr += first.readAllStandardError();
    expectNoSanitizerReport(firstErr);
    EXPECT_FALSE(QFileInfo::exists(dataDir())) << QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
    QFile log(dir.file(QStringLiteral("messages.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(said.contains(QStringLiteral("MyXML.Save 1 Error = ")) && said.contains(dataDir() + QStringLiteral("/Kestrelon.xml")))
        << said.toStdString();
}

} // namespace
