#pragma once
// The drawer settings pages' rules that need no window: the style words of a
// font, the icon and wallpaper pickers' type check, the log units and expense
// rules, the wallpaper, no-theme and default-colour switches, and what the
// colour window hands back for one of its pages.
#include "core/look/themefiles.h"
#include "core/settings/settings.h"
#include "exchange/options/colourgroup.h"

namespace kn {

// The font size spins keep their values inside kFontSizeMin..kFontSizeMax
// (settings.h), the default expense rate inside this bound. The rate is
// stored as DECIMAL(9,2): a larger value would read back as 0.
constexpr DecimalCents kRateLimit = 999999999;   // 9,999,999.99 either side of 0

// The style as words: the weight ("Thin", "Regular", "Bold") followed by the
// flags (" ,Italic", " ,Italic Underline", ...); 700 + 4096 reads
// "Bold ,Italic". Other weights or flag sets add nothing.
QString fontStyleText(int32_t style);

// The icon and wallpaper pickers.
enum class PictureField { Icon, Wallpaper };
// True when the name's last three letters, in upper case, are ICO, JPG, WMF,
// GIF, BMP or PCX.
bool isPictureType(const QString& name);
struct PicturePick {
    QString value;           // the field's value afterwards
    bool changed = false;    // a new picture was taken: store the drawer
    QString refusal;         // the message of a refused type (empty: none)
    QString refusalCaption;
};
// `chosen` is what the file dialog returned (empty when cancelled). An
// accepted type is copied into the theme folder (asking before a file there
// is replaced); a refused type or a failed copy keeps `previous`.
PicturePick pickPicture(PictureField kind, const QString& previous, const QString& chosen, const QString& themeDir,
                        const ThemeQuestion& ask = {}, const QString& currentFolder = {});

// Config:TimeUnits. With time disabled the unit is time and tenths are off,
// both greyed. Otherwise tenths together with time units are refused: the
// tenths go back to 0 and `refused` asks for the message.
struct TimeUnitsState {
    bool enabled = true;     // the unit radios and the tenths box
    bool refused = false;
};
TimeUnitsState timeUnits(DrawerSettings& ns);
inline QString timeUnitsRefusal() { return QStringLiteral("Time units can not be both time and 1/10 units."); }
inline QString timeUnitsRefusalCaption() { return QStringLiteral("Option choice not possible"); }
// A unit radio: "T" also clears the tenths.
void setUnitsAs(DrawerSettings& ns, const QString& letter);

// Config:ExpenseRate: with expenses disabled the rate is 0 and greyed;
// returns whether the rate is enabled.
bool expenseRate(DrawerSettings& ns);

// "No wallpaper" forces the tiling and the default wallpaper off and empties
// the wallpaper.
void setNoWallpaper(DrawerSettings& ns, bool on);

// "No theme" checked: the drawer takes the system colours, no default colours
// and no wallpaper (and the appointments drawer its default day colours).
void setNoTheme(Settings& s, bool on);

// "Use default colors": the buffer is fetched again from its queue record
// (edits not stored are dropped); switched on, the drawer takes its default
// wallpaper, and the day colours their defaults when the window's context
// works in the appointments drawer. Store afterwards.
void setDefaultColours(Settings& s, bool on, int currentDrawer);

// The colour window's page `tab` (1..5) after OK: only that page's colours
// come back into the record.
void applyColourTab(const ColourGroup& g, int tab, DrawerSettings& ns);

// The log range the drawer's log lists open with, as its radio shows it: 'A'
// all, 'Y' the year, any other letter (blank too) the month.
QString shownLogRange(const QString& stored);
// A chosen range radio: the letter is stored unless the stored one already
// opens that range (a blank range stays blank while "Month" is chosen).
void chooseLogRange(DrawerSettings& ns, const QString& letter);

// The reset button of the log lists: their saved column layouts are cleared.
void clearLogLayouts(DrawerSettings& ns);

// The colour buttons of the Notes tab: field name, caption, colour window page.
struct ColourButton {
    const char* name;          // "NS:FG"
    const char* group;         // the caption of the group it stands in ("" none)
    const char* label;
    int tab;
    int32_t DrawerSettings::*field;
};
const std::array<ColourButton, 13>& drawerColourButtons();

} // namespace kn
