#pragma once
// The process-wide paths settled at start-up, written only before any window
// exists and read everywhere afterwards.
#include <QString>

namespace kn {

struct AppPaths {
    QString startUpPath;   // the current directory at start, without a trailing separator
    QString dataPath;      // the data files and the settings file "Kestrelon.xml"
    QString iniPath;       // "Kestrelon.ini": window positions and sizes
    QString themePath;     // dataPath + "/Themes"
};

// The paths of this run. Tests may set them directly.
AppPaths& appPaths();

} // namespace kn
