#pragma once
// Theme files: the look of one drawer (its colours, wallpaper and icon, and for
// the appointments drawer the month grid's day colours) saved as a small XML
// file in the theme folder, and read back into a drawer. A theme carries no
// fonts, names, folders or log options. Reading is strict: a file that does
// not parse, misses a field or names a file outside the theme folder is
// refused whole, with the problem named, and nothing is applied.
#include "core/look/themefiles.h"
#include "core/settings/settings.h"

#include <QByteArray>
#include <QString>

namespace kn {

// The theme group, its 36 fields in file order.
struct ThemeData {
    QString knVersion;
    int32_t id = 0;
    int32_t browseGrid = 0, browseGridF = 0;
    uint8_t browseTransparent = 0;
    int32_t browseUncat = 0, browseUncatF = 0;
    uint8_t transNote = 0;
    int32_t grb1 = 0, grb2 = 0;
    uint8_t useDefaultColors = 0, defaultWallpaper = 0, tileWallpaper = 0;
    QString wallpaper;
    uint8_t noWallpaper = 0;
    QString icon;
    uint8_t defaultIcon = 0;
    int32_t selectText = 0, selectBack = 0, screenText = 0, selectTabBack = 0;
    QString nName;
    int32_t bg = 0, fg = 0, border = 0, currentDayColor = 0;
    uint8_t useDefaultDays = 1;
    int32_t sunColor = 0, monColor = 0, tueColor = 0, wedColor = 0, thrColor = 0, friColor = 0, satColor = 0,
            notColor = 0, todayColor = 0;
};

inline QString themeVersion() { return QStringLiteral("IX 1"); }
constexpr int kThemeFieldCount = 36;

// The file's bytes (ISO-8859-1, root "KNIXport", part "group", record "data").
QByteArray themeXml(const ThemeData& t);

struct ThemeRead {
    bool ok = false;
    QString problem;   // what is wrong, when not ok
    ThemeData data;
};
// Reads theme bytes strictly: every field present, numbers in range, texts
// within their size, and wallpaper and icon names without any folder.
ThemeRead parseTheme(const QByteArray& bytes);
ThemeRead readThemeFile(const QString& path);

// The theme names the default themes use; export refuses them in any case.
bool isProtectedThemeName(const QString& name);
// The typed export name as its hint asks: letters, digits and dashes, with an
// optional ".xml". Empty when acceptable, else the problem.
QString themeNameProblem(const QString& name);

// Writes the six default themes into the theme folder where they are missing.
void ensureDefaultThemes(const QString& themeDir);

enum class ThemeOutcome {
    Done,       // exported or imported
    Refused,    // a check, a message or an answer ended it; the window closes
    StayOpen,   // a protected name: the user picks another name
};

// Exports drawer `drawer` of s to the theme folder under the typed name.
// Messages go through the program's message box; `ask` answers the questions
// (empty: the message box). The settings are not changed.
ThemeOutcome exportTheme(const Settings& s, int drawer, const QString& typedName, const QString& themeDir,
                         const ThemeQuestion& ask = {});

// Imports the theme file into drawer `drawer` of s (its queue record and, for
// the appointments drawer when the user agrees, the day colours). Nothing is
// written to the settings file.
ThemeOutcome importTheme(Settings& s, int drawer, const QString& fileName, const QString& themeDir,
                         const ThemeQuestion& ask = {});

} // namespace kn
