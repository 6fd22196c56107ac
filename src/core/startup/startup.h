#pragma once
// The start-up checks that decide whether the program may run, and where its
// data lives: single instance, program directory, drive type, the per-user data
// directory with the one-time copy of an older installation's files.
#include "core/startup/paths.h"

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kn {

// Drive types, as the start-up checks know them.
enum DriveType { DriveUnknown = 0, DriveNoRoot = 1, DriveRemovable = 2, DriveFixed = 3, DriveRemote = 4, DriveCdRom = 5, DriveRamDisk = 6 };

// What the start-up checks read of the machine; tests fill it by hand.
struct StartupEnvironment {
    QStringList arguments;
    QString programDir;        // the directory of the program file (the "start-up directory")
    QString programFile;       // the program file's name in it
    QString localDataDir;      // $XDG_DATA_HOME, or ~/.local/share
    QString commonDataDir;     // the first directory of $XDG_DATA_DIRS
    QString runtimeDir;        // $XDG_RUNTIME_DIR, where the single-instance lock lives (made 0700 when missing); may be empty
    QString cacheDir;          // $XDG_CACHE_HOME, or ~/.cache: the lock's private folder without a runtime directory
    QString tempDir;
    QString systemVersion;     // the operating system's version text
    bool allowAnyDrive = false; // KESTRELON_ALLOW_ANY_DRIVE=1: no drive-type refusal
    std::function<int(const QString& path)> driveType;

    static StartupEnvironment fromSystem(const QStringList& arguments);
};

// Shows a message; the standard box before the program's own is installed.
using StartupMessage = std::function<void(const QString& caption, const QString& text)>;

struct StartupResult {
    bool stop = false;          // a refusal was shown: the program must end
    int exitCode = 0;
    AppPaths paths;
    QString systemVersion;      // at most 50 characters
    bool logSwitch = false;
};

class StartupChecks {
public:
    StartupChecks(StartupEnvironment env, StartupMessage standardBox, StartupMessage myMessage);
    ~StartupChecks();

    // Runs every check in order. installMessageBox is called at the point
    // where the program's own message box takes over from the standard one.
    StartupResult run(const std::function<void()>& installMessageBox = {});

    // The single-instance locks (the user's and the data folder's), held
    // until this object goes.
    bool holdsInstanceLock() const;

private:
    bool moveUserData(StartupResult& r);
    // False when another copy holds the data folder's lock.
    bool lockDataFolder(const QString& dataPath);

    StartupEnvironment m_env;
    StartupMessage m_standardBox;
    StartupMessage m_myMessage;
    std::unique_ptr<QLockFile> m_lock;       // in the runtime (or fallback) folder
    std::unique_ptr<QLockFile> m_dataLock;   // in the data folder
    bool m_dataFolderHeld = false;           // another copy holds the data folder
};

// The folder of the single-instance lock: the runtime directory, or without
// one a folder of the user's own under the cache directory, never a shared
// path every user can guess.
QString instanceLockDir(const StartupEnvironment& env);

// Makes `path` a folder only its owner may enter (mode 0700): creates it, or
// tightens one that exists. False when it is a link, not a folder, or another
// user's.
bool makePrivateDir(const QString& path);

// The drive type of the file system that holds path (Linux file system kinds
// mapped onto the drive types above).
int linuxDriveType(const QString& path);

} // namespace kn
