/*
 * Collects facts about the machine and the installation and turns them into text for display and
 * copying. gatherSystemInfo fills a SystemInfo from the system, the given paths and the screen
 * facts; systemInfoLines puts its values in a fixed order with their wording, and
 * systemInfoCopyText joins those same lines under a caption. Nothing is kept between calls.
 */
#include "exchange/printhelp/sysinfo.h"

#include "core/settings/settings.h"
#include "core/startup/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace kn {

namespace {

// The account the program runs under, from the system (the environment may
// lack $USER, as under a service or a bare session).
QString accountName()
{
    // getpwuid gives null for a user id without an account entry; then, or when the name is empty,
    // $USER is the fallback. The entry lies in storage a later call may overwrite, so the name is
    // copied out at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER").trimmed();
}

// Whether the block device under a mount (a partition or a whole disk) is removable.
bool isRemovableDevice(const QString& device)
{
    // /dev/sda1 becomes sda1, the name sysfs lists it under.
    const QString name = QFileInfo(device).fileName();
    if (name.isEmpty())
        return false;
    const QString base = QStringLiteral("/sys/class/block/") + name;
    // The flag sits in the directory of the whole disk. A partition's sysfs entry is a link into
    // its disk's directory, so for sda1 the first path does not exist and the /.. of the second
    // leads to sda. A source with neither file, such as tmpfs, counts as not removable.
    for (const QString& p : QStringList{base + QStringLiteral("/removable"), base + QStringLiteral("/../removable")}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

QString desktopText(const ScreenFacts& s)
{
    return QStringLiteral("Height = ") + QString::number(s.height) + QStringLiteral(" Width = ") + QString::number(s.width) +
           QStringLiteral(" Depth = ") + QString::number(s.depth) + QStringLiteral(" DPI X/Y = ") + QString::number(s.dpiX) +
           QLatin1Char('/') + QString::number(s.dpiY);
}

QString driveTypeText(bool removable, const QString& fileSystem, const QString& device)
{
    QString text = removable ? QStringLiteral("Installed to Removable drive") : QStringLiteral("Installed to hard drive");
    // ext4 and /dev/sda2 give "Installed to hard drive (ext4 on /dev/sda2)". Without a file system
    // the device is left out too.
    if (!fileSystem.isEmpty())
        text += QStringLiteral(" (") + fileSystem + (device.isEmpty() ? QString() : QStringLiteral(" on ") + device) +
                QLatin1Char(')');
    return text;
}

SystemInfo gatherSystemInfo(const AppPaths& paths, const QString& programFile, const ScreenFacts& screen)
{
    SystemInfo i;
    i.systemVersion = QSysInfo::prettyProductName() + QStringLiteral(", kernel ") + QSysInfo::kernelType() +
                      QLatin1Char(' ') + QSysInfo::kernelVersion();
    // The volume that holds the program's folder; the drive type and drive root below both
    // describe this mount.
    const QStorageInfo storage(QFileInfo(programFile).absolutePath());
    const QString device = QString::fromLocal8Bit(storage.device());
    i.driveType = driveTypeText(isRemovableDevice(device), QString::fromLocal8Bit(storage.fileSystemType()), device);
    i.startupPath = paths.startUpPath;
    i.iniPath = paths.iniPath;
    i.dataPath = paths.dataPath;
    i.themePath = paths.themePath;
    i.driveRoot = storage.rootPath();
    i.desktop = desktopText(screen);
    i.programPath = programFile;
    i.userComputer = accountName() + QStringLiteral(" / ") + QSysInfo::machineHostName().trimmed();
    return i;
}

QString systemInfoCaption()
{
    return QStringLiteral("System properties - ") + programCaption();
}

std::vector<SystemInfoLine> systemInfoLines(const SystemInfo& i)
{
    const auto line = [](const char* prompt, const char* label, const QString& value) {
        return SystemInfoLine{QString::fromLatin1(prompt), QString::fromLatin1(label), value};
    };
    // Each label ends in a space because systemInfoCopyText sets the value directly behind it.
    return {line("Windows version:", "Windows version: ", i.systemVersion),
            line("Drive type:", "Drive type: ", i.driveType),
            line("Startup path:", "Startup path: ", i.startupPath),
            line("User settings:", "User settings: ", i.iniPath),
            line("Kestrelon data:", "Kestrelon data: ", i.dataPath),
            line("Theme Path:", "Theme path: ", i.themePath),
            line("Program drive letter:", "Program drive letter: ", i.driveRoot),
            line("Desktop attributes:", "Desktop attributes: ", i.desktop),
            line("Program path:", "Program path: ", i.programPath),
            line("User / Computer:", "User / Computer: ", i.userComputer)};
}

QString systemInfoCopyText(const QString& caption, const SystemInfo& info)
{
    QString text = caption;
    for (const SystemInfoLine& l : systemInfoLines(info))
        text += QLatin1Char('\n') + l.label + l.value;
    return text;
}

} // namespace kn
