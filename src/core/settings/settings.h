#pragma once
// The program-wide settings group and the nine drawer-settings records.
//
// Every window context owns one `Settings` value: it loads it once
// (regValuesLoad with mode 0), reads and changes it, and writes it back to
// "Kestrelon.xml" in the data directory (regValuesSave). Other contexts keep
// the copy they loaded; a save writes only what the saving context changed
// since its load, over what the file holds at that moment, so two windows that
// change different options do not undo each other.
//
// Colours are 32-bit values with red in the low byte (0x00BBGGRR); a value with
// the top bit set names a system colour; -1 is transparent.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kn {

constexpr int32_t kProgramVersion = 180;   // 1.80
constexpr int kDrawerCount = 9;

// The font sizes, in points, that the Options window offers: the drawers'
// note and fixed fonts, and the list font. A size outside them in the file
// (written there by hand, or damaged) is brought inside at load: a font of
// thousands of points left the main window unable to draw itself.
constexpr int kFontSizeMin = 6;
constexpr int kFontSizeMax = 16;
constexpr int kListFontSizeMax = 14;

// The extra height of a list line, in dialog units, that the Options window
// offers. A height outside it (by hand, or a damaged file) is brought inside
// at load: a negative one, or one so large that the rows' pixel height
// overflowed, left every row one pixel high; 300 let one row fill the list.
constexpr int kExtraLineHeightMax = 9;

// The longest step, in minutes, that the Options window offers for log and
// entry times. A longer one is brought down to it at load: a step of 2^28
// minutes overflowed the step in hundredths of a second, and "Add log" ended
// the program with a division by zero. A step of 0 or less means none.
constexpr int kTimeStepMax = 60;

// The sun's place and time zone: the longitude in degrees east (-180 to
// 180), the latitude north (-90 to 90; the Options window offers -60 to 60,
// the sun times hold to the poles), the time zone in hours from Greenwich
// (-24 to 24) and the sun graphic's adjustment (-20 to 0). Outside them the
// file's values are brought inside at load, and a number that is none
// (infinite) reads as 0: a latitude of 1e308 gave sun times of no day.
constexpr double kSunLongitudeMax = 180;
constexpr double kSunLatitudeMax = 90;
constexpr double kUtcHoursMax = 24;
constexpr int kSunOffsetMin = -20;

// A font's style as the file keeps it: the weight (1-1000, 0 for the
// default) in its low twelve bits, then italic, underline and strike-out.
// Any other value (a weight of 4095, or -1) reads as the default, 400.
constexpr int32_t kFontStyleBits = 0x7FFF;
constexpr int32_t kFontWeightMax = 1000;

// The pictures of the main window's clock, in the order its button steps
// through them; the first is the default. Any other picture in the file
// comes back as the default at load: "@S255" showed no clock, and the button,
// which steps only from one of these, could not bring it back.
inline constexpr std::array<const char16_t*, 5> kClockPictures{u"@T7", u"@T1", u"@T4", u"@T6", u"@T8"};

// DECIMAL(9,2) values are held as whole cents until the shared decimal type exists.
using DecimalCents = int64_t;

// The settings group (stored in the part "group" of the settings file).
struct RegistrySettings {
    uint8_t xpsInstead = 0;         // open help documents as XPS instead of PDF
    uint8_t noHelpOnStart = 0;      // do not open the help window at start
    int32_t currentDayColor = 0;    // month grid: the current day
    int32_t nVersion = 0;           // program version that wrote the file (180 = 1.80)
    uint8_t autoFormat = 0;
    QString folderApp;              // program that opens folders (empty: the desktop's own)
    QString defaultImageDir;
    DecimalCents defaultRate = 0;   // default log rate
    QString playSound;              // reminder sound file
    QString defaultAppDir;
    QString lNoteFontName;          // list font
    int32_t lNoteFontStyle = 0;     // its weight
    int32_t lNoteFontSize = 0;      // its size in points
    QString defaultPrinter;
    uint8_t noColorSelector = 0;
    QString myFrom;                 // SMTP sender address
    QString myServer;               // SMTP server
    QString myHelo;                 // SMTP HELO name
    uint16_t myEmailPort = 0;       // SMTP port
    QString authUser;               // SMTP user name
    QString authPassword;           // SMTP password: never written to the file
    uint8_t smtpSecurity = 0;       // 0 automatic, 1 STARTTLS, 2 TLS from the start, 3 none
    QString smtpCertificate;        // SHA-256 fingerprint of the one server certificate trusted
    QString smtpCaFile;             // certificates trusted besides the system's
    int16_t daysToPurge = 0;        // age in days of the dates the purge removes
    uint8_t useDefaultMail = 0;     // 0 = the desktop's mail program, 1 = the internal SMTP sender
    int16_t futureDays = 0;
    int32_t labelsDown = 0;         // label-sheet alignment, thousandths of an inch
    int32_t labelsRight = 0;
    int16_t contactFormat = 0;
    QString contactBrwFormat;
    uint8_t useDefaultDays = 0;     // 1 = month-grid day colours reset to defaults at every load
    int32_t sunColor = 0;
    int32_t monColor = 0;
    int32_t tueColor = 0;
    int32_t wedColor = 0;
    int32_t thrColor = 0;
    int32_t friColor = 0;
    int32_t satColor = 0;
    int32_t notColor = 0;           // days outside the month
    int32_t mouseWheel = 0;         // wheel step in lines, 1..20
    uint8_t noSkype = 0;            // no CALLTO links
    int16_t xOffset = 0;            // cascade step across
    int16_t yOffset = 0;            // cascade step down
    int32_t timeStep = 0;
    double sunLong = 0;             // longitude for the sun times
    QString sunLat;                 // latitude for the sun times, as text
    double utc = 0;                 // hours from Greenwich
    int32_t extraLineHeight = 0;
    uint8_t usDaylight = 0;
    int32_t todayColor = 0;
    QString screenFont;             // the program's screen font
    QString timeFormat;             // time picture
    int32_t sunOffset = 0;

    // The group of a first start: cleared, version 180, default day colours on.
    static RegistrySettings firstStart();
};

// One drawer-settings record (NS:).
struct DrawerSettings {
    int32_t id = 0;                 // drawer 1..9
    int32_t browseGrid = 0;         // list and header back colour
    int32_t browseGridF = 0;        // list and header text colour
    uint8_t browseTransparent = 0;
    int32_t browseUncat = 0;        // back colour of uncategorised rows (-1 transparent)
    int32_t browseUncatF = 0;       // text colour of uncategorised rows
    uint8_t transNote = 0;          // entry text box transparent
    int32_t grb1 = 0;               // alternating-row colours
    int32_t grb2 = 0;
    uint8_t useDefaultColors = 0;   // 1 = colours from the drawer's colour table row
    uint8_t defaultWallpaper = 0;   // 1 = the drawer's default wallpaper
    uint8_t tileWallpaper = 0;
    QString wallpaper;              // "~" = built-in picture
    int32_t screenText = 0;         // window text colour
    QString icon;                   // "~" = built-in icon
    uint8_t defaultIcon = 0;        // 1 = the drawer's default icon
    QString nName;                  // drawer name
    int32_t bg = 0;                 // entry back colour
    int32_t fg = 0;                 // entry text colour
    int32_t border = 0;             // frame and grid colour
    uint8_t hideContact = 0;
    uint8_t hideLog = 0;
    uint8_t hideApplications = 0;
    uint8_t hideNote = 0;
    uint8_t hideImage = 0;
    uint8_t logTime = 0;
    uint8_t logExpense = 0;
    uint8_t logDocument = 0;
    uint8_t logPicture = 0;
    QString fontName;               // entry text font
    int32_t fontStyle = 0;
    int32_t fontSize = 0;
    QString fFontName;              // fixed-pitch entry text font
    int32_t fFontStyle = 0;
    int32_t fFontSize = 0;
    QString docDir;
    uint8_t docDirImages = 0;
    QString logRange;               // log period letter
    uint8_t evalLogDesc = 0;
    QString logDesc;                // default log description
    QString logDir;
    uint8_t logDirImages = 0;
    DecimalCents rate = 0;          // default log rate
    uint8_t timeIsTenths = 0;
    uint8_t disableEncryption = 0;
    int16_t formBrwFormat = 0;
    QString formFormat;
    int16_t browseBrwFormat = 0;
    QString browseFormat;
    QString unitsAs;                // "T" time, "H" hours, "M" miles, "K" kilometres
    uint8_t noWallpaper = 0;
    uint8_t noTheme = 0;            // 1 = system colours
    int32_t selectText = 0;
    int32_t selectBack = 0;
    int32_t selectTabBack = 0;
};

// What a window context holds of the settings.
struct Settings {
    RegistrySettings registry;
    std::vector<DrawerSettings> drawers;   // record n-1 is drawer n; empty until loaded
    DrawerSettings ns;                     // the current drawer record (getNSettings)
    int32_t settingsDrawer = 0;            // the drawer whose record getNSettings last fetched

    bool loaded() const { return !drawers.empty(); }

    // What the file held when this context loaded or last saved; a save writes
    // only the fields that differ from it. Not valid after a load that fell
    // back to defaults: the next save then writes everything.
    struct Base {
        bool valid = false;
        RegistrySettings registry;
        std::vector<DrawerSettings> drawers;
        QString authPassword;   // the process password as this context last took or gave it
    } base;
};

// Where the settings live and how their load talks to the rest of the program.
struct SettingsEnvironment {
    QString dataPath;      // folder of "Kestrelon.xml"
    QString winVersion;    // the system's version text ("Linux" here); picks font defaults
    QString systemFont;    // the desktop's own font; when set, the default of the font fields
    // Shows a message box (caption, text with "|" as line break). May be empty.
    std::function<void(const QString& caption, const QString& text)> message;
    // Makes a stored path relative to the program folder. Empty: shortenPathToFolder
    // with the current folder.
    std::function<QString(const QString&)> shortenPath;
    // The default image and application folders. Empty: the user's pictures folder
    // and "/usr/bin".
    std::function<QString()> picturesFolder;
    std::function<QString()> programsFolder;
    // Puts a drawer record on system colours (the look code's ResetNoTheme). May be empty.
    std::function<void(Settings&, DrawerSettings&)> resetNoTheme;
};

// The file name of the settings file and the copy kept of an unreadable one.
inline QString settingsFileName() { return QStringLiteral("Kestrelon.xml"); }
inline QString badSettingsFileName() { return QStringLiteral("Kestrelon.xml.bad"); }

enum class LoadResult {
    AlreadyLoaded,   // this context had loaded before: nothing read
    Loaded,          // read from the file
    Created,         // no file: defaults, and the file written
    Defaulted,       // the file could not be read or held other than nine drawers
};

// Loads (mode 0) or saves (mode 1) the context's settings.
LoadResult regValuesLoad(Settings& s, int mode, const SettingsEnvironment& env);

struct SaveResult {
    bool ok = false;
    QString error;   // the message shown when ok is false
};
// Writes the context's settings to the file: only the fields changed since
// this context loaded, over the file's current content. The file is replaced
// whole and atomically; on failure the previous file stays and the message
// "MyXML.Save 1 Error = " + code is shown and returned.
SaveResult regValuesSave(Settings& s, const SettingsEnvironment& env);

// Fetches drawer n's record into s.ns and sets s.settingsDrawer; false (buffer
// unchanged) when there is no such record.
bool getNSettings(Settings& s, int drawer);
// Writes s.ns back to the record it was fetched from; false when there is none.
bool putNSettings(Settings& s);

// "Kestrelon 1.80".
QString programCaption(int32_t version = kProgramVersion);

// The font for the system's version text: "Segoe UI" (WINVISTA), "Tahoma"
// (WIN XP), "Segoe UI" (WIN 7), else lastChoice.
QString defaultFontName(const QString& winVersion, const QString& lastChoice = QStringLiteral("Verdana"));

// The file-name part of a path: "~Gray.bmp" gives "Gray.bmp"; otherwise the
// text after the last separator ("\" or "/"), or the whole text when there is
// none or it ends with one; blanks around it dropped; at most 255 characters.
QString filenameOnly(const QString& name);

// A path inside folder made relative to it ("./docs/a.txt", or "./" for the
// folder itself); any other path unchanged. Stands in for the shared path
// helper until that exists.
QString shortenPathToFolder(const QString& path, const QString& folder);

// The SMTP password of this run. It is never written to the settings file; it
// stays in memory for the whole run: a save records a password the context
// changed, a load hands the current one to the context.
QString sessionSmtpPassword();
void setSessionSmtpPassword(const QString& password);

} // namespace kn
