#pragma once
// The facts of the system-information window and the text it copies for a
// support mail. On Linux each line holds its nearest counterpart: the
// distribution and kernel for the system version, the mount point and file
// system of the program's folder for the drive lines.
#include <QString>

#include <vector>

namespace kn {

struct AppPaths;

struct SystemInfo {
    QString systemVersion;   // "Windows version:"
    QString driveType;       // "Drive type:"
    QString startupPath;     // "Startup path:"
    QString iniPath;         // "User settings:"
    QString dataPath;        // "Kestrelon data:"
    QString themePath;       // "Theme Path:"
    QString driveRoot;       // "Program drive letter:"
    QString desktop;         // "Desktop attributes:"
    QString programPath;     // "Program path:"
    QString userComputer;    // "User / Computer:"
};

struct ScreenFacts {
    int height = 0, width = 0, depth = 0, dpiX = 0, dpiY = 0;
};

// "Height = 768 Width = 1024 Depth = 24 DPI X/Y = 96/96".
QString desktopText(const ScreenFacts& s);
// "Installed to hard drive" / "Installed to Removable drive", with the file
// system and device of the program's folder.
QString driveTypeText(bool removable, const QString& fileSystem, const QString& device);

// The facts of this machine for the program in programFile with these paths.
SystemInfo gatherSystemInfo(const AppPaths& paths, const QString& programFile, const ScreenFacts& screen);

// The ten lines in their order: the window's prompt, the copied label, the value.
struct SystemInfoLine {
    QString prompt;   // "Theme Path:"
    QString label;    // "Theme path: "
    QString value;
};
std::vector<SystemInfoLine> systemInfoLines(const SystemInfo& info);

// "System properties - Kestrelon 1.80".
QString systemInfoCaption();
// The copied text: the caption, then the ten labelled lines, one a line,
// without a final line break.
QString systemInfoCopyText(const QString& caption, const SystemInfo& info);

} // namespace kn
