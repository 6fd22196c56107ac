/*
 * Applies the rules of the drawer settings pages directly to the record being edited, so that
 * fields which depend on each other change together. Most functions take the drawer's record and
 * leave storing it to the caller; the no-theme and default-colour switches take the whole Settings
 * because they reach beyond that record's own fields. Return values such as TimeUnitsState and
 * PicturePick tell the window what to grey, refuse or store. The table of colour buttons and
 * applyColourTab share the page numbers 1 to 5.
 */
#include "exchange/options/drawerpagerules.h"

#include "core/look/lookrules.h"
#include "exchange/options/optionsrules.h"

namespace kn {

QString fontStyleText(int32_t style)
{
    // The weight lies below 4096 and the flags are multiples of it: 12688 splits into 400 and
    // 12288 and reads "Regular ,Italic Underline".
    const int32_t weight = style % 4096;
    QString text;
    switch (weight) {
    case 100: text = QStringLiteral("Thin"); break;
    case 400: text = QStringLiteral("Regular"); break;
    case 700: text = QStringLiteral("Bold"); break;
    default: break;
    }
    // Flag sets are matched whole, not bit by bit, so underline with strikeout (24576) adds no
    // words.
    switch (style - weight) {
    case 4096: text += QStringLiteral(" ,Italic"); break;
    case 8192: text += QStringLiteral(" ,Underline"); break;
    case 16384: text += QStringLiteral(" ,Strikeout"); break;
    case 12288: text += QStringLiteral(" ,Italic Underline"); break;
    case 20480: text += QStringLiteral(" ,Italic Strikeout"); break;
    default: break;
    }
    return text;
}

bool isPictureType(const QString& name)
{
    // Three letters are compared and the dot is not looked at: "photo.jpeg" ends in "PEG" and is
    // refused.
    const QString type = name.trimmed().right(3).toUpper();
    for (const char* t : {"ICO", "JPG", "WMF", "GIF", "BMP", "PCX"})
        if (type == QLatin1String(t))
            return true;
    return false;
}

PicturePick pickPicture(PictureField kind, const QString& previous, const QString& chosen, const QString& themeDir,
                        const ThemeQuestion& ask, const QString& currentFolder)
{
    // Starts from the old value with changed false, so each early return below leaves the field as
    // it was.
    PicturePick pick{previous};
    if (chosen.trimmed().isEmpty())
        return pick;
    if (!isPictureType(chosen)) {
        if (kind == PictureField::Icon) {
            pick.refusal = QStringLiteral("Icon must be of type : PCX ,BMP, GIF, WMF, JPG, or ICO.");
            pick.refusalCaption = QStringLiteral("Unsuported Icon type");
        } else {
            pick.refusal = QStringLiteral("Wallpaper must be of type : PCX ,BMP, GIF, WMF, JPG, or ICO.");
            pick.refusalCaption = QStringLiteral("Unsuported wallpaper type");
        }
        return pick;
    }
    QString field = chosen;
    pick.value = updateFile(previous, field, themeDir, ask, currentFolder);
    // A result equal to the old value counts as no change, which also covers a copy that kept the
    // previous picture.
    pick.changed = pick.value != previous;
    return pick;
}

TimeUnitsState timeUnits(DrawerSettings& ns)
{
    TimeUnitsState state;
    // Tested first, so that tenths left on while time is disabled are cleared without a refusal.
    if (ns.logTime == 1) {
        ns.timeIsTenths = 0;
        ns.unitsAs = QStringLiteral("T");
        state.enabled = false;
    } else if (ns.timeIsTenths == 1 && ns.unitsAs.trimmed() == QLatin1String("T")) {
        // The tenths give way and the unit stays "T"; a second call finds nothing left to refuse.
        ns.timeIsTenths = 0;
        state.refused = true;
    }
    return state;
}

void setUnitsAs(DrawerSettings& ns, const QString& letter)
{
    ns.unitsAs = letter;
    // Clearing the tenths here keeps the next timeUnits call from refusing the unit just chosen.
    if (letter == QLatin1String("T"))
        ns.timeIsTenths = 0;
}

bool expenseRate(DrawerSettings& ns)
{
    if (ns.logExpense == 1) {
        // The 0 goes into the record itself, so enabling expenses again does not bring the earlier
        // rate back.
        ns.rate = 0;
        return false;
    }
    return true;
}

void setNoWallpaper(DrawerSettings& ns, bool on)
{
    ns.noWallpaper = on ? 1 : 0;
    // Switching off lowers just the flag: the wallpaper name and the two settings cleared here are
    // not restored.
    if (on) {
        ns.tileWallpaper = 0;
        ns.defaultWallpaper = 0;
        ns.wallpaper.clear();
    }
}

void setNoTheme(Settings& s, bool on)
{
    s.ns.noTheme = on ? 1 : 0;
    if (on) {
        s.ns.useDefaultColors = 0;
        resetNoTheme(s, s.ns);
    }
}

void setDefaultColours(Settings& s, bool on, int currentDrawer)
{
    // The fetch replaces the whole buffer, so it has to come before the new flag is set;
    // afterwards it would overwrite it.
    getNSettings(s, s.ns.id);
    s.ns.useDefaultColors = on ? 1 : 0;
    if (on) {
        s.ns.noWallpaper = 0;
        s.ns.defaultWallpaper = 1;
        // This tests the drawer the context works in, not s.ns.id, and the day colours' switch
        // lies in the registry settings, outside the drawer's record.
        if (currentDrawer == 8)
            s.registry.useDefaultDays = 1;
    }
}

void applyColourTab(const ColourGroup& g, int tab, DrawerSettings& ns)
{
    switch (tab) {
    case 1: ns.browseGrid = g.browseGrid, ns.browseGridF = g.browseGridF; break;
    case 2: ns.grb1 = g.grb1, ns.grb2 = g.grb2; break;
    case 3:
        ns.bg = g.bg, ns.fg = g.fg, ns.border = g.border;
        // Derived from the background rather than copied from g.transNote, so the flag and the
        // colour agree in the record.
        ns.transNote = g.bg == kTransparent ? 1 : 0;
        break;
    case 4: ns.browseUncat = g.browseUncat, ns.browseUncatF = g.browseUncatF; break;
    case 5:
        ns.screenText = g.screenText, ns.selectText = g.selectText, ns.selectBack = g.selectBack;
        ns.selectTabBack = g.selectTabBack;
        break;
    default: break;
    }
}

QString shownLogRange(const QString& stored)
{
    const QString l = stored.trimmed().toUpper();
    // Trimmed and in upper case, so " y " shows as "Y", while a blank or unknown letter shows as
    // "M".
    return l == QLatin1String("A") || l == QLatin1String("Y") ? l : QStringLiteral("M");
}

void chooseLogRange(DrawerSettings& ns, const QString& letter)
{
    if (shownLogRange(ns.logRange) != letter)
        ns.logRange = letter;
}

void clearLogLayouts(DrawerSettings& ns)
{
    ns.formBrwFormat = 0;
    ns.browseBrwFormat = 0;
    ns.formFormat.clear();
    ns.browseFormat.clear();
}

const std::array<ColourButton, 13>& drawerColourButtons()
{
    // Each tab must be the page whose case in applyColourTab copies that field; with another
    // number the picked colour would not come back into the record. NS:GRB1, for example, stands
    // on page 2, which copies grb1 and grb2.
    static const std::array<ColourButton, 13> buttons{{
        {"NS:FG", "Note colors", "Text", 3, &DrawerSettings::fg},
        {"NS:BG", "Note colors", "Background", 3, &DrawerSettings::bg},
        {"NS:BORDER", "Note colors", "Border", 3, &DrawerSettings::border},
        {"NS:BROWSEGRIDF", "Title colors", "Text", 1, &DrawerSettings::browseGridF},
        {"NS:BROWSEGRID", "Title colors", "Background", 1, &DrawerSettings::browseGrid},
        {"NS:GRB1", "Browse green bar", "Background 1", 2, &DrawerSettings::grb1},
        {"NS:GRB2", "Browse green bar", "Background 2", 2, &DrawerSettings::grb2},
        {"NS:BROWSEUNCATF", "No category", "Text", 4, &DrawerSettings::browseUncatF},
        {"NS:BROWSEUNCAT", "No category", "Background", 4, &DrawerSettings::browseUncat},
        {"NS:SCREENTEXT", "", "Screen text", 5, &DrawerSettings::screenText},
        {"NS:SELECTTEXT", "", "Selected text", 5, &DrawerSettings::selectText},
        {"NS:SELECTBACK", "", "Selected background", 5, &DrawerSettings::selectBack},
        {"NS:SELECTTABBACK", "", "Selected tab background", 5, &DrawerSettings::selectTabBack},
    }};
    return buttons;
}

} // namespace kn
