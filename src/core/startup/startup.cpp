/*
 * Decides whether this process may run and works out the folders it will use. fromSystem() gathers
 * the facts about the machine into a StartupEnvironment; run() works from that copy, fills one
 * StartupResult step by step and leaves at the first refusal. The user's lock comes first, because
 * the data folder is not known until the drive type has been judged. The data folder's own lock is
 * then taken before an older installation's files are copied in. Both locks are members, so a run
 * that passes keeps what it took while the StartupChecks object lives.
 */
#include "core/startup/startup.h"

#include "platform/trace.h"
#include "platform/durablefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>

#include <cerrno>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace kn {

namespace {
const QString kProc = QStringLiteral("AfterMainCodeStatement");
// What moveUserData() looks for in the older installation's folder. A file not named here stays
// behind; Kestrelon.ini is brought over separately, when the user's folder is first made.
const char* const kDataFiles[] = {"Kestrelon.xml", "Formulas.nkf", "LogFile.nkf", "MyNotes.nkf",
                                  "Tagfile_.nkf",  "Tagfilep.nkf", "Tagset_.nkf", "category.nkf"};

// A variable that is set but empty counts as not set, which is how the XDG folders are meant to be
// read.
QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// Stops at one character so that the root "/" survives; "/opt/kn//" becomes "/opt/kn".
QString withoutTrailingSeparator(QString p)
{
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    return p;
}
} // namespace

int linuxDriveType(const QString& path)
{
    struct statfs fs {};
    // A path that statfs cannot answer for gives DriveNoRoot, which run() does not refuse.
    if (statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return DriveNoRoot;
    // Compared unsigned because values such as 0xFF534D42 have the top bit set and would be
    // negative in a signed 32-bit field.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:      // SMB
    case 0x65735546:  // FUSE (sshfs and friends)
    case 0x564c:      // NCP
    case 0x6B414653:  // AFS
        return DriveRemote;
    case 0x9660:      // ISO 9660
    case 0x15013346:  // UDF
        return DriveCdRom;
    case 0x858458f6:  // ramfs
        return DriveRamDisk;
    default:
        break;
    }
    // A block device the kernel marks removable (USB sticks, SD cards).
    const QStorageInfo info(path);
    QString dev = QString::fromLocal8Bit(info.device());
    if (dev.startsWith(QLatin1String("/dev/"))) {
        // The device may be a link, as under /dev/mapper; sysfs knows it by the name of the node
        // the link leads to. A device that does not exist gives an empty name, and the loop is
        // skipped.
        QString name = QFileInfo(QFileInfo(dev).canonicalFilePath()).fileName();
        // Two tries are enough for a disk and its partition. For sdb1 there is no "removable"
        // file; its real sysfs path ends in /sdb/sdb1, so the parent folder gives sdb for the
        // second try.
        for (int tries = 0; tries < 2 && !name.isEmpty(); ++tries) {
            QFile f(QStringLiteral("/sys/class/block/") + name + QStringLiteral("/removable"));
            if (f.open(QIODevice::ReadOnly))
                return f.readAll().trimmed() == "1" ? DriveRemovable : DriveFixed;
            // A partition: ask its disk.
            const QString parent = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
            name = QFileInfo(QFileInfo(parent).path()).fileName();
        }
    }
    // What could not be told apart counts as a fixed drive and so passes the checks.
    return DriveFixed;
}

// Needs the QCoreApplication to exist already, since the program's folder and file name are asked
// of it.
StartupEnvironment StartupEnvironment::fromSystem(const QStringList& arguments)
{
    StartupEnvironment e;
    e.arguments = arguments;
    e.programDir = QCoreApplication::applicationDirPath();
    e.programFile = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    e.localDataDir = envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    // The first folder of the list: "/a:/b" gives "/a". A list that starts with a colon gives an
    // empty string, which moveUserData() takes as no older installation.
    e.commonDataDir = envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(QLatin1Char(':')).value(0);
    e.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    e.cacheDir = envOr("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache"));
    e.tempDir = QDir::tempPath();
    e.systemVersion = QSysInfo::prettyProductName() + QStringLiteral(" ") + QSysInfo::kernelVersion();
    e.allowAnyDrive = qEnvironmentVariable("KESTRELON_ALLOW_ANY_DRIVE") == QLatin1String("1");
    e.driveType = &linuxDriveType;
    return e;
}

QString instanceLockDir(const StartupEnvironment& env)
{
    if (!env.runtimeDir.isEmpty())
        return env.runtimeDir;
    return env.cacheDir + QStringLiteral("/Brackenfold/Kestrelon");
}

bool makePrivateDir(const QString& path)
{
    // The parents get the usual permissions; the last folder alone is made private. A failure here
    // needs no test, because the mkdir below then fails too.
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // A folder that was there before passed the EEXIST test, so what stands at the path is judged
    // now. lstat does not follow a link, which is why a link to a proper folder is refused as
    // well.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // 077 covers the group's and others' bits: 0755 leaves 055 and is tightened to 0700, while
    // 0700 leaves 0 and needs no chmod.
    return (st.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0;
}

StartupChecks::StartupChecks(StartupEnvironment env, StartupMessage standardBox, StartupMessage myMessage)
    : m_env(std::move(env)), m_standardBox(std::move(standardBox)), m_myMessage(std::move(myMessage))
{
}

StartupChecks::~StartupChecks() = default;

// Answers for the user's lock alone. lockDataFolder() drops that lock when the data folder is held
// elsewhere, so this is false after every refusal of a second copy.
bool StartupChecks::holdsInstanceLock() const { return m_lock && m_lock->isLocked(); }

StartupResult StartupChecks::run(const std::function<void()>& installMessageBox)
{
    StartupResult r;
    // Reads r by reference, so it logs what has been filled in so far; a refusal in step 3 shows
    // an empty data path. It returns a copy, so r must be complete before the call.
    auto traceStartup = [&](int result) {
        writeTrace(kProc, QStringLiteral("Win Version is: ") + r.systemVersion);
        writeTrace(kProc, QStringLiteral("GLO:DataPath = ") + r.paths.dataPath);
        writeTrace(kProc, QStringLiteral("GLO:StartUpPath = ") + r.paths.startUpPath);
        writeTrace(kProc, QStringLiteral("GLO:IniPath = ") + r.paths.iniPath);
        writeTrace(kProc, QStringLiteral("GLO:DriveType = ") + QString::number(m_env.driveType ? m_env.driveType(r.paths.startUpPath) : 0));
        writeTrace(kProc, QStringLiteral("Exe is in the path = ")
                              + (QFile::exists(QDir(r.paths.startUpPath).filePath(m_env.programFile)) ? QStringLiteral("1") : QStringLiteral("0")));
        writeTrace(kProc, QStringLiteral("Temp path is: ") + m_env.tempDir);
        writeTrace(kProc, QStringLiteral("RtnValue = ") + QString::number(result) + QStringLiteral(" End of proc"));
        r.stop = result != 0;
        return r;
    };

    // 1. The trace switch.
    r.logSwitch = m_env.arguments.contains(QStringLiteral("/LOG"), Qt::CaseInsensitive);
    setTraceEnabled(r.logSwitch);
    writeTrace(kProc, QStringLiteral("Start code Logging = ") + QString::number(r.logSwitch ? 1 : 0));

    // 2. Single instance: a lock in a folder of the user's own (the runtime
    // directory is made and checked as the fallback folder is). The data
    // folder gets a lock of its own once it is known (step 10), so two
    // copies never share one whatever their environments.
    const auto refuseSecondCopy = [this, &r]() {
        // Step 9 comes here too, after the program's own box has taken over, and the text still
        // goes through the standard box.
        const QString text = QStringLiteral("Only one copy of Kestrelon can be run at a time.\n\nCheck your Systray for a copy already running.");
        fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        m_standardBox(QStringLiteral("Halt"), text);
        r.stop = true;
        r.exitCode = 0;
        return r;
    };
    const QString lockDir = instanceLockDir(m_env);
    if (!makePrivateDir(lockDir)) {
        m_standardBox(QStringLiteral("Error!"), QStringLiteral("Kestrelon cannot keep its single-instance lock in|") + lockDir
                                                    + QStringLiteral("||The folder must be your own and open to you only."));
        r.stop = true;
        r.exitCode = 1;
        return r;
    }
    m_lock = std::make_unique<QLockFile>(QDir(lockDir).filePath(QStringLiteral("Kestrelon.lock")));
    // With 0 a lock does not go stale by age; the default would let another copy take it after 30
    // seconds. A lock left by a process that has died can still be taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return refuseSecondCopy();
    }

    // 3. The program file must be in the program directory.
    const QString dir = withoutTrailingSeparator(m_env.programDir);
    if (!QFile::exists(QDir(dir).filePath(QStringLiteral("kestrelon"))) && !QFile::exists(QDir(dir).filePath(QStringLiteral("kestrelon-admin")))
        && !QFile::exists(QDir(dir).filePath(m_env.programFile))) {
        m_standardBox(QStringLiteral("Error!"), QStringLiteral("Kestrelon may only be launched from the installation directory!"));
        // Set ahead of step 7 because the closing trace reads it.
        r.paths.startUpPath = dir;
        return traceStartup(1);
    }

    // 4. From here on every message is the program's own box.
    writeTrace(kProc, QStringLiteral("SYSTEMS settings MyMessage"));
    if (installMessageBox)
        installMessageBox();
    writeTrace(kProc, QStringLiteral("SYSTEMS settings LazyDisplay"));
    writeTrace(kProc, QStringLiteral("SYSTEMS settings TipDelay"));
    writeTrace(kProc, QStringLiteral("SYSTEMS settings TipDisplay"));

    // 6. The system's version text, single-spaced, at most 50 characters.
    QString version = m_env.systemVersion;
    // One pass only halves a run of blanks: four become two, and the second pass makes them one.
    for (int pass = 0; pass < 2; ++pass)
        version.replace(QStringLiteral("  "), QStringLiteral(" "));
    r.systemVersion = version.trimmed().left(50);

    // 7.-8. The start-up path and its drive.
    r.paths.startUpPath = dir;
    writeTrace(kProc, QStringLiteral("Startup path =") + dir);
    const int drive = m_env.driveType ? m_env.driveType(dir) : DriveFixed;
    writeTrace(kProc, QStringLiteral("Drive Type is ") + QString::number(drive));

    // 9. By drive type.
    if (!m_env.allowAnyDrive && (drive == DriveRemote || drive == DriveCdRom || drive == DriveRamDisk)) {
        // An unknown or unreadable drive type is not refused; it goes on to the per-user folder
        // like a fixed drive.
        m_myMessage(QStringLiteral("Error!"), QStringLiteral("Kestrelon may only be launched from |a local fixed drive or |local removable drive"));
        return traceStartup(1);
    }
    if (drive == DriveRemovable && !m_env.allowAnyDrive) {
        // On a removable drive the data and settings stay beside the program, and no older files
        // are looked for. With allowAnyDrive set the per-user folder is used instead.
        r.paths.dataPath = dir;
        r.paths.iniPath = dir + QStringLiteral("/Kestrelon.ini");
        if (!lockDataFolder(dir))
            return refuseSecondCopy();
    } else if (!moveUserData(r)) {
        // A folder that could not be made has already been told to the user; a held one has not,
        // hence the flag.
        return m_dataFolderHeld ? refuseSecondCopy() : traceStartup(1);
    }

    // 10. The theme path.
    r.paths.themePath = r.paths.dataPath + QStringLiteral("/Themes");
    return traceStartup(0);
}

bool StartupChecks::lockDataFolder(const QString& dataPath)
{
    // One copy per data folder: a lock in the folder itself. A folder that
    // cannot be written cannot take it; the opening of the data says so, and
    // no copy can save anything there.
    m_dataLock = std::make_unique<QLockFile>(QDir(dataPath).filePath(QStringLiteral("Kestrelon.lock")));
    m_dataLock->setStaleLockTime(0);
    if (m_dataLock->tryLock(0))
        return true;
    // LockFailedError means another copy has the lock. Other errors mean the folder could not take
    // one: the result is then true, with m_dataLock empty.
    const bool held = m_dataLock->error() == QLockFile::LockFailedError;
    m_dataLock.reset();
    if (held)
        m_lock.reset();
    return !held;
}

bool StartupChecks::moveUserData(StartupResult& r)
{
    const QString local = withoutTrailingSeparator(m_env.localDataDir);
    const QString userDir = local + QStringLiteral("/Brackenfold/Kestrelon");
    // A missing folder marks the first start for this user. The old ini file is brought over only
    // then, so later starts leave the user's settings alone.
    if (!QFileInfo::exists(userDir)) {
        if (!makePathDurably(userDir).isEmpty()) {
            m_myMessage(QStringLiteral("Error!"), QStringLiteral("Can not create ") + userDir + QStringLiteral("||Proper security level is required!"));
            return false;
        }
        const QString oldIni = QDir(r.paths.startUpPath).filePath(QStringLiteral("Kestrelon.ini"));
        // Renaming needs write access to the program's folder. Where that is refused the file is
        // copied, and the old one stays.
        if (QFile::exists(oldIni) && !QFile::rename(oldIni, userDir + QStringLiteral("/Kestrelon.ini")))
            QFile::copy(oldIni, userDir + QStringLiteral("/Kestrelon.ini"));
    }
    r.paths.iniPath = userDir + QStringLiteral("/Kestrelon.ini");
    r.paths.dataPath = userDir;
    if (!lockDataFolder(userDir)) {
        m_dataFolderHeld = true;
        return false;
    }

    // An older installation's files are copied in, each only when it is missing here.
    const QString common = withoutTrailingSeparator(m_env.commonDataDir);
    if (common.isEmpty())
        return true;
    const QString oldDir = common + QStringLiteral("/Brackenfold/Kestrelon");
    // The two folders can be one and the same through a link; then there is nothing to copy.
    if (!QFileInfo(oldDir).isDir() || QFileInfo(oldDir).canonicalFilePath() == QFileInfo(userDir).canonicalFilePath())
        return true;
    int copied = 0;
    for (const char* name : kDataFiles) {
        const QString from = oldDir + QLatin1Char('/') + QLatin1String(name);
        const QString to = userDir + QLatin1Char('/') + QLatin1String(name);
        // Tested at each start, not just the first: a file removed from the user's folder comes
        // back while the old folder still has it.
        if (!QFile::exists(from) || QFile::exists(to))
            continue;
        QFile src(from);
        if (!src.copy(to)) {
            m_myMessage(QStringLiteral("Error"),
                        QStringLiteral("This version moves the data files from:||") + oldDir + QStringLiteral("||to||") + userDir
                            + QStringLiteral("||There was an error that can be  corrected your self by manually copying all files from the old directory to the new with proper security levels.||")
                            + src.errorString());
            // What was copied before the failure stays; nothing is reported as moved.
            return true;
        }
        ++copied;
    }
    // Later starts usually find all the files in place, and no box appears.
    if (copied > 0)
        m_myMessage(QStringLiteral("Data Upgraded"),
                    QStringLiteral("This new version moved the data files from:||") + oldDir + QStringLiteral("||to||") + userDir
                        + QStringLiteral("||All your previous data was moved correctly. You my delete the directory||") + oldDir);
    return true;
}

} // namespace kn
