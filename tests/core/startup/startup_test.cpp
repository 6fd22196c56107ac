#include "core/startup/startup.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kn;

namespace {

struct Shown {
    QString caption, text;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(root.path()).mkpath(QStringLiteral("prog"));
        QFile exe(root.file(QStringLiteral("prog/kestrelon")));
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        env.programDir = root.file(QStringLiteral("prog"));
        env.programFile = QStringLiteral("kestrelon");
        env.localDataDir = root.file(QStringLiteral("local"));
        env.commonDataDir = root.file(QStringLiteral("common"));
        env.runtimeDir = root.file(QStringLiteral("run"));
        env.tempDir = root.path();
        env.systemVersion = QStringLiteral("Debian  GNU/Linux    12");
        env.driveType = [this](const QString&) { return drive; };
    }

    StartupResult start(StartupChecks** keep = nullptr)
    {
        auto* checks = new StartupChecks(env, [this](const QString& c, const QString& t) { standard.push_back({c, t}); },
                                         [this](const QString& c, const QString& t) { mine.push_back({c, t}); });
        StartupResult r = checks->run();
        if (keep)
            *keep = checks;
        else
            delete checks;
        return r;
    }

    void writeFile(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // The refusal of a second copy, said once, the data left alone.
    void expectRefusedAsSecondCopy(const StartupResult& second)
    {
        EXPECT_TRUE(second.stop);
        EXPECT_EQ(second.exitCode, 0);
        ASSERT_EQ(standard.size(), 1u);
        EXPECT_EQ(standard[0].caption, QStringLiteral("Halt"));
        EXPECT_EQ(standard[0].text, QStringLiteral("Only one copy of Kestrelon can be run at a time.\n\nCheck your Systray for a copy already running."));
    }

    ktest::TempDataDir root;
    StartupEnvironment env;
    int drive = DriveFixed;
    std::vector<Shown> standard, mine;
};

TEST_F(StartupTest, SecondCopyIsRefusedWithoutTouchingData)
{
    StartupChecks* first = nullptr;
    ASSERT_FALSE(start(&first).stop);
    expectRefusedAsSecondCopy(start());
    delete first;
    EXPECT_FALSE(start().stop); // the lock went with the first copy
}

// One copy per data folder whatever the environment: a copy started without
// a runtime directory while another runs with one is refused, and the other
// way round; a runtime directory that is not there is made for the user alone.
TEST_F(StartupTest, ASecondCopyIsRefusedWithOrWithoutARuntimeDirectory)
{
    env.cacheDir = root.file(QStringLiteral("cache"));
    const QString runtime = root.file(QStringLiteral("run/user/1000"));
    for (const bool firstHasRuntime : {true, false}) {
        SCOPED_TRACE(firstHasRuntime ? "the first with a runtime directory" : "the first without");
        standard.clear();
        env.runtimeDir = firstHasRuntime ? runtime : QString();
        StartupChecks* first = nullptr;
        ASSERT_FALSE(start(&first).stop);
        env.runtimeDir = firstHasRuntime ? QString() : runtime;
        expectRefusedAsSecondCopy(start());
        delete first;
        StartupChecks* again = nullptr;
        EXPECT_FALSE(start(&again).stop) << "the locks went with the first copy";
        delete again;
    }
    EXPECT_EQ(QFile::permissions(runtime) & 0x0077, 0);   // made for the user alone
}

// Without a runtime directory the lock lives in a folder only the user may
// enter, under the user's cache directory: never a shared /tmp path.
TEST_F(StartupTest, WithoutARuntimeDirectoryTheLockIsInAPrivateFolder)
{
    env.runtimeDir.clear();
    env.cacheDir = root.file(QStringLiteral("cache"));
    const QString lockDir = env.cacheDir + QStringLiteral("/Brackenfold/Kestrelon");
    EXPECT_EQ(instanceLockDir(env), lockDir);

    StartupChecks* first = nullptr;
    ASSERT_FALSE(start(&first).stop);
    EXPECT_TRUE(QFile::exists(lockDir + QStringLiteral("/Kestrelon.lock")));
    EXPECT_EQ(QFile::permissions(lockDir) & 0x0077, 0);   // nothing for group or others
    EXPECT_TRUE(start().stop);                              // and it still keeps a second copy out
    delete first;

    // A folder opened up meanwhile is closed again.
    QFile::setPermissions(lockDir, QFile::permissions(lockDir) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther);
    standard.clear();
    EXPECT_FALSE(start().stop);
    EXPECT_EQ(QFile::permissions(lockDir) & 0x0077, 0);

    // A link in the folder's place is refused, whatever it points to.
    ASSERT_TRUE(QDir(lockDir).removeRecursively());
    ASSERT_TRUE(QFile::link(root.path(), lockDir));
    const StartupResult linked = start();
    EXPECT_TRUE(linked.stop);
    EXPECT_EQ(linked.exitCode, 1);
    ASSERT_EQ(standard.size(), 1u);
    EXPECT_TRUE(standard[0].text.contains(lockDir));
    EXPECT_FALSE(QFile::exists(root.file(QStringLiteral("Kestrelon.lock"))));
}

TEST_F(StartupTest, RefusesRemoteOpticalAndRamDrives)
{
    for (int d : {DriveRemote, DriveCdRom, DriveRamDisk}) {
        drive = d;
        mine.clear();
        const StartupResult r = start();
        EXPECT_TRUE(r.stop) << d;
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0].text, QStringLiteral("Kestrelon may only be launched from |a local fixed drive or |local removable drive"));
    }
    env.allowAnyDrive = true;
    EXPECT_FALSE(start().stop);
}

TEST_F(StartupTest, RefusesAStartOutsideTheProgramDirectory)
{
    QFile::remove(root.file(QStringLiteral("prog/kestrelon")));
    env.programFile = QStringLiteral("kestrelon");
    const StartupResult r = start();
    EXPECT_TRUE(r.stop);
    ASSERT_EQ(standard.size(), 1u);
    EXPECT_EQ(standard[0].text, QStringLiteral("Kestrelon may only be launched from the installation directory!"));
}

TEST_F(StartupTest, RemovableDriveKeepsEverythingBesideTheProgram)
{
    drive = DriveRemovable;
    const StartupResult r = start();
    ASSERT_FALSE(r.stop);
    EXPECT_EQ(r.paths.dataPath, env.programDir);
    EXPECT_EQ(r.paths.iniPath, env.programDir + QStringLiteral("/Kestrelon.ini"));
    EXPECT_FALSE(QFileInfo::exists(env.localDataDir));
}

TEST_F(StartupTest, FirstStartCreatesUserDirectoryAndUsesItFromTheStart)
{
    writeFile(env.programDir + QStringLiteral("/Kestrelon.ini"), "[MainWindow]\nXPos=5\n");
    const StartupResult r = start();
    ASSERT_FALSE(r.stop);
    const QString userDir = env.localDataDir + QStringLiteral("/Brackenfold/Kestrelon");
    EXPECT_EQ(r.paths.dataPath, userDir);
    EXPECT_EQ(r.paths.iniPath, userDir + QStringLiteral("/Kestrelon.ini"));
    EXPECT_EQ(r.paths.themePath, userDir + QStringLiteral("/Themes"));
    EXPECT_TRUE(QFile::exists(userDir + QStringLiteral("/Kestrelon.ini")));
    EXPECT_FALSE(QFile::exists(env.programDir + QStringLiteral("/Kestrelon.ini")));
    EXPECT_EQ(r.systemVersion, QStringLiteral("Debian GNU/Linux 12"));
}

TEST_F(StartupTest, OlderInstallationFilesAreCopiedOnlyWhenMissing)
{
    const QString oldDir = env.commonDataDir + QStringLiteral("/Brackenfold/Kestrelon");
    const QString userDir = env.localDataDir + QStringLiteral("/Brackenfold/Kestrelon");
    writeFile(oldDir + QStringLiteral("/MyNotes.nkf"), "old notes");
    writeFile(oldDir + QStringLiteral("/category.nkf"), "old categories");
    writeFile(oldDir + QStringLiteral("/LogFile.nkf"), "old logs");
    writeFile(userDir + QStringLiteral("/LogFile.nkf"), "current logs");

    ASSERT_FALSE(start().stop);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].caption, QStringLiteral("Data Upgraded"));
    QFile notes(userDir + QStringLiteral("/MyNotes.nkf"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("old notes"));
    EXPECT_TRUE(QFile::exists(userDir + QStringLiteral("/category.nkf")));
    QFile logs(userDir + QStringLiteral("/LogFile.nkf"));
    ASSERT_TRUE(logs.open(QIODevice::ReadOnly));
    EXPECT_EQ(logs.readAll(), QByteArray("current logs"));
}

TEST_F(StartupTest, AFailedCopyIsNeverReportedAsMoved)
{
    const QString oldDir = env.commonDataDir + QStringLiteral("/Brackenfold/Kestrelon");
    // A file of the older installation that cannot be copied (here: a folder under its name).
    QDir().mkpath(oldDir + QStringLiteral("/Formulas.nkf"));
    writeFile(oldDir + QStringLiteral("/MyNotes.nkf"), "old notes");
    const StartupResult r = start();
    EXPECT_FALSE(r.stop);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(mine[0].text.startsWith(QStringLiteral("This version moves the data files from:||")));
    // The files after the failed one are not copied, and nothing says "moved correctly".
    EXPECT_FALSE(QFile::exists(env.localDataDir + QStringLiteral("/Brackenfold/Kestrelon/MyNotes.nkf")));
}

} // namespace
