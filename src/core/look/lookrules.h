#pragma once
// The rules of the drawer look that do not need widgets: icon names chosen by
// a button's tip and marker text, the list line heights, the colour choices of
// the current drawer record, the names of colours, the system-colour reset of
// a drawer and the property-change trace. The widget side (look/ui) applies
// them to the controls of a window.
#include "core/settings/settings.h"
#include "platform/colour.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kn {

// ---- Icon names -----------------------------------------------------------

// The colour code of a drawer's icons: Bk R O B G P R B Bk for drawers 1..9,
// empty for any other number.
QString drawerColourCode(int drawer);

// "~" + stem without trailing blanks + the drawer's colour code + "-16-64.ico".
QString themedIconName(const QString& stem, int drawer);

// What the button rules of a window's preparation make of one button.
struct ButtonFix {
    QString tip;            // the tip afterwards
    bool dress = true;      // transparent and flat (false: the button keeps its designed look)
    bool copyImage = false; // the image-copy button: Alt+Shift+C, out of the tab order, 11 x 9 units
    bool help = false;      // the help button: F10 (and F1), "~Help-16-64.ico"
};
// The three button rules, in order: a tip beginning with "NOFIX" loses those
// letters and keeps the designed look; "Copy image to clipboard" gets its long
// tip; a tip beginning with "help" in any case becomes "Help\n(F1 Key)".
ButtonFix fixButton(const QString& tip);

inline QString helpIconName() { return QStringLiteral("~Help-16-64.ico"); }

// What the button-icon rules choose for a button of a drawer.
struct ButtonIconChoice {
    std::optional<QString> icon;  // the new icon; none: the icon stays as it is
    bool altA = false;            // the button also answers Alt+A
    QStringList traces;           // trace lines the rules write
};
// tip and message as the window designed them (trailing blanks never count),
// icon the button's current icon name.
ButtonIconChoice buttonIcon(int drawer, const QString& tip, const QString& message, const QString& icon);

// ---- Fonts and lists -------------------------------------------------------

// The list line height (dialog units) for a list font size, with the extra
// height added; no value for sizes outside 6..14 (the list keeps its own).
std::optional<int> listLineHeight(int fontSize, int extraLineHeight);

// A font style value: weight in the low 12 bits, 0x1000 italic, 0x2000
// underline, 0x4000 strike-out.
struct FontStyle {
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};
FontStyle fontStyleOf(int32_t style);
int32_t fontStyleValue(const FontStyle& f);

// ---- Colours ---------------------------------------------------------------

inline constexpr ColourValue kSysActiveCaption = ColourValue(0x80000002u);
inline constexpr ColourValue kSysMenu = ColourValue(0x80000004u);
inline constexpr ColourValue kSysWindow = ColourValue(0x80000005u);
inline constexpr ColourValue kSysWindowText = ColourValue(0x80000008u);
inline constexpr ColourValue kSysCaptionText = ColourValue(0x80000009u);
inline constexpr ColourValue kSysActiveBorder = ColourValue(0x8000000Au);
inline constexpr ColourValue kSysHighlight = ColourValue(0x8000000Du);
inline constexpr ColourValue kSysHighlightText = ColourValue(0x8000000Eu);
inline constexpr ColourValue kSysButtonFace = ColourValue(0x8000000Fu);

// The font colour a control gets when it asks for `colour`: with no theme
// always window text; otherwise -1 stands for the drawer's window text colour.
ColourValue fontColourFor(const DrawerSettings& ns, ColourValue colour);

// The list-header colours: text and back.
struct GridColours {
    ColourValue text = 0;
    ColourValue back = 0;
};
// With no theme: window text on menu; otherwise the drawer's header colours.
GridColours gridColours(const DrawerSettings& ns);
// The four out-values as the windows use them: text, back, text copy, back copy.
void getGridColors(const DrawerSettings& ns, ColourValue& text, ColourValue& back,
                   ColourValue& textCopy, ColourValue& backCopy);

// The colours a list takes (after its font): back colour, transparency and
// selected colours.
struct ListColours {
    bool transparent = false;
    ColourValue back = 0;
    ColourValue selectedText = 0;
    ColourValue selectedBack = 0;
    ColourValue grid = 0;
    ColourValue font = 0;
};
ListColours listColours(const DrawerSettings& ns);

// Puts a drawer record on system colours and no wallpaper; for the
// appointments drawer the month-grid day colours go back to their defaults at
// the next load. Fonts, icons, names and the other fields stay. Traces
// "NoTheme done". Matches SettingsEnvironment::resetNoTheme.
void resetNoTheme(Settings& s, DrawerSettings& ns);

// "Transparent color", "Black", "White", else "Red r Green g Blue b" from the
// value's three low bytes.
QString colorName(ColourValue colour);

// The state icon of a check box whose width is `widthUnits` dialog units: a box
// 13 to 30 units wide keeps its own icon (no value).
std::optional<QString> checkBoxStateIcon(bool checked, int widthUnits);

inline QString upDownToggleTip() { return QStringLiteral("Up / Down scroll bar\nenabled (Alt U)"); }
inline QString leftRightToggleTip() { return QStringLiteral("Left / Right scroll bar\nenabled (Alt R)"); }
inline QString scrollToggleIcon(bool vertical, bool on)
{
    if (vertical)
        return on ? QStringLiteral("~rndUD-16.ico") : QStringLiteral("~rndUDD-16.ico");
    return on ? QStringLiteral("~rndLR-16.ico") : QStringLiteral("~rndLRD-16.ico");
}

// ---- Trace -----------------------------------------------------------------

inline constexpr int kTraceLineLimit = 1023;

// Writes one trace line "[KND] [procedure] text", cut so the whole line has at
// most 1023 characters.
void lookTrace(const QString& procedure, const QString& text);

// The property-change line: "Change control " + control + " Prop " + property
// + " From " + old + " to " + new; with `hideValues` (a text or password
// field's content) the values are left out: "... Prop Text changed (value not
// traced)".
QString propertyChangeText(const QString& control, const QString& property, const QString& oldValue,
                           const QString& newValue, bool hideValues);

} // namespace kn
