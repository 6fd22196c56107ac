/*
 * Turns plain values such as a drawer number, a button's tip and marker text, a font size or a
 * drawer's settings into the icon names, colours and texts that the look needs. Apart from
 * resetNoTheme, which overwrites the records passed to it, and lookTrace, which writes a line, the
 * functions return results and leave the applying to their caller. Icon names are built from a
 * base, a word or stem and a drawer colour code. For colours, a drawer's noTheme flag is tested
 * first and replaces the drawer's own choices with system colours.
 */
#include "core/look/lookrules.h"

#include "platform/trace.h"

#include <QRegularExpression>

namespace kn {

namespace {

// Leading blanks stay, so a marker text compared after this must still start in its first column.
QString trimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// Case counts here: a tip "select folder" does not hit the rule for "Select folder".
bool startsWith(const QString& s, QLatin1String prefix) { return s.startsWith(prefix, Qt::CaseSensitive); }

} // namespace

QString drawerColourCode(int drawer)
{
    switch (drawer) {
    case 1: case 9: return QStringLiteral("Bk");
    case 2: case 7: return QStringLiteral("R");
    case 3: return QStringLiteral("O");
    case 4: case 8: return QStringLiteral("B");
    case 5: return QStringLiteral("G");
    case 6: return QStringLiteral("P");
    default: return {};
    }
}

// For example, stem "FlagAdd " in drawer 3 gives "~FlagAddO-16-64.ico"; a drawer outside 1 to 9
// gives "~FlagAdd-16-64.ico", with no colour code.
QString themedIconName(const QString& stem, int drawer)
{
    return QStringLiteral("~") + trimRight(stem) + drawerColourCode(drawer) + QStringLiteral("-16-64.ico");
}

ButtonFix fixButton(const QString& tipIn)
{
    ButtonFix f;
    f.tip = tipIn;
    // Must run before the other two rules, which then see the tip without the marker: "NOFIXHelp
    // me" still becomes the help button, but with dress false.
    if (f.tip.startsWith(QLatin1String("NOFIX"))) {
        f.tip.remove(0, 5);
        f.dress = false;
    }
    if (trimRight(f.tip) == QLatin1String("Copy image to clipboard")) {
        f.tip = QStringLiteral("Copy image to clipboard\nBMP, PCX, JPG, or .GIF image types\n(Alt Shift C)");
        f.copyImage = true;
    }
    if (f.tip.left(4).toUpper() == QLatin1String("HELP")) {
        f.tip = QStringLiteral("Help\n(F1 Key)");
        f.help = true;
    }
    return f;
}

// The rules run from specific to general and the first that fits decides: fixed OK and cancel
// icons, then the stem table, then names composed for IPREFIX markers. When none fits, icon stays
// without a value.
ButtonIconChoice buttonIcon(int drawer, const QString& tipIn, const QString& messageIn, const QString& iconIn)
{
    ButtonIconChoice c;
    // The tip rules see at most 39 characters, so a " log" or " date" further along does not
    // exclude a tip.
    const QString tip = tipIn.trimmed().left(39);
    const QString message = trimRight(messageIn);
    const QString msgUp = message.trimmed().toUpper();
    const QString iconUp = iconIn.trimmed().toUpper();

    if (msgUp == QLatin1String("OK.ICO") || msgUp == QLatin1String("~OK.ICO")) {
        c.icon = QStringLiteral("~CheckG-16-64.ico");
        return c;
    }
    if (msgUp == QLatin1String("CLOSE.ICO") || msgUp == QLatin1String("CANCEL.ICO")
        || iconUp == QLatin1String("~CLOSE.ICO") || iconUp == QLatin1String("CLOSE.ICO")
        || iconUp == QLatin1String("~CANCEL.ICO") || iconUp == QLatin1String("CANCEL.ICO")) {
        c.icon = QStringLiteral("~CancelR-16-64.ico");
        return c;
    }

    // With onMessage the whole marker text must equal text; otherwise the tip has to begin with
    // it.
    struct StemRule {
        bool onMessage;
        QLatin1String text;
        QLatin1String stem;
    };
    static const StemRule stems[] = {
        {false, QLatin1String("Load saved"), QLatin1String("FlagSearch")},
        {false, QLatin1String("Save current"), QLatin1String("FlagAdd")},
        {true, QLatin1String("Action"), QLatin1String("Action")},
        {false, QLatin1String("Open folder"), QLatin1String("FolderDocs2")},
        {false, QLatin1String("Select folder"), QLatin1String("FolderSearch")},
        {false, QLatin1String("Select document"), QLatin1String("DocSearch")},
        {false, QLatin1String("Call"), QLatin1String("Chat1")},
        {false, QLatin1String("Calculator"), QLatin1String("Calculator")},
    };
    // Coming before the composed names, this gives "Select folder" its FolderSearch icon even when
    // the marker is IPREFIX, where it would otherwise get the word Check.
    for (const StemRule& r : stems) {
        const bool hit = r.onMessage ? message == r.text : startsWith(tip, r.text);
        if (hit) {
            c.icon = themedIconName(QString(r.stem), drawer);
            return c;
        }
    }

    // Traced before the marker is tested, so buttons that end up with no new icon leave this line
    // too.
    c.traces << message;
    QString compact = message;
    // Compiled once: every button of a window asks this at each drawer switch.
    static const QRegularExpression space(QStringLiteral("\\s"));
    // Blanks inside the marker go as well, so "i prefix" passes the test below.
    compact.remove(space);
    if (!compact.toUpper().startsWith(QLatin1String("IPREFIX")))
        return c;
    c.traces << QStringLiteral("DO it");

    // Drawers 2 and 8 have a base of their own and get no suffix below. The suffixes are therefore
    // not those of drawerColourCode, which also writes "Bk" where this uses "bk".
    QString prefix = QStringLiteral("~Box");
    if (drawer == 2)
        prefix = QStringLiteral("~AddBk");
    else if (drawer == 8)
        prefix = QStringLiteral("~Calendar");
    QString suffix;
    switch (drawer) {
    case 1: case 9: suffix = QStringLiteral("bk"); break;
    case 3: suffix = QStringLiteral("O"); break;
    case 4: suffix = QStringLiteral("B"); break;
    case 5: suffix = QStringLiteral("G"); break;
    case 6: suffix = QStringLiteral("P"); break;
    case 7: suffix = QStringLiteral("R"); break;
    default: break;
    }

    QString word;
    // A tip such as "Select a date" is turned down here, fits no later branch and leaves the icon
    // as it is.
    if (startsWith(tip, QLatin1String("Select")) && !tip.contains(QLatin1String(" date"))) {
        word = QStringLiteral("Check");
    } else if (startsWith(tip, QLatin1String("Save"))) {
        word = QStringLiteral("New");
    } else if (startsWith(tip, QLatin1String("Add")) && !tip.contains(QLatin1String(" log"))) {
        word = QStringLiteral("Add");
    } else if (startsWith(tip, QLatin1String("Move"))) {
        word = QStringLiteral("Right");
    } else if (startsWith(tip, QLatin1String("Post")) || tip.left(4) == QLatin1String("Pin ")) {
        // The blank after "Pin" is part of the match, so "Pinned" does not count.
        word = QStringLiteral("Down");
    } else if (startsWith(tip, QLatin1String("Delete")) && !tip.contains(QLatin1String(" log"))) {
        word = QStringLiteral("Delete");
    } else if (startsWith(tip, QLatin1String("Change")) && !tip.contains(QLatin1String(" log"))) {
        word = QStringLiteral("Edit");
        c.altA = true;
    } else {
        return c;
    }
    // Drawer 4 with the tip "Add a note" gives "~BoxAddB-16-64.ico"; drawer 8 with "Delete" gives
    // "~CalendarDelete-16-64.ico".
    c.icon = prefix + word + suffix + QStringLiteral("-16-64.ico");
    if (word == QLatin1String("Add"))
        c.traces << QStringLiteral(" = =") + *c.icon;
    return c;
}

std::optional<int> listLineHeight(int fontSize, int extraLineHeight)
{
    int base = 0;
    switch (fontSize) {
    case 6: case 7: base = 5; break;
    case 8: case 9: base = 6; break;
    case 10: base = 8; break;
    case 11: case 12: base = 9; break;
    case 13: base = 10; break;
    case 14: base = 11; break;
    default: return std::nullopt;
    }
    // Size 10 with an extra height of 2 gives 10; a negative extra lowers the result, and no bound
    // is applied.
    return base + extraLineHeight;
}

FontStyle fontStyleOf(int32_t style)
{
    FontStyle f;
    f.weight = style & 0xFFF;
    // Weight 0 means normal, so a value need not survive a round trip: 0x1000 is read as 400
    // italic and written back as 0x1190.
    if (f.weight == 0)
        f.weight = 400;
    f.italic = (style & 0x1000) != 0;
    f.underline = (style & 0x2000) != 0;
    f.strikeOut = (style & 0x4000) != 0;
    return f;
}

int32_t fontStyleValue(const FontStyle& f)
{
    // The mask keeps a weight above 4095 from spilling into the style flags.
    return (f.weight & 0xFFF) | (f.italic ? 0x1000 : 0) | (f.underline ? 0x2000 : 0) | (f.strikeOut ? 0x4000 : 0);
}

ColourValue fontColourFor(const DrawerSettings& ns, ColourValue colour)
{
    if (ns.noTheme)
        return kSysWindowText;
    return colour == kTransparent ? ns.screenText : colour;
}

GridColours gridColours(const DrawerSettings& ns)
{
    if (ns.noTheme)
        return {kSysWindowText, kSysMenu};
    // The braces fill GridColours in member order, text before back.
    return {ns.browseGridF, ns.browseGrid};
}

void getGridColors(const DrawerSettings& ns, ColourValue& text, ColourValue& back, ColourValue& textCopy,
                   ColourValue& backCopy)
{
    const GridColours g = gridColours(ns);
    text = textCopy = g.text;
    back = backCopy = g.back;
}

ListColours listColours(const DrawerSettings& ns)
{
    ListColours c;
    // Set ahead of the noTheme branch, so the grid keeps the drawer's border colour in both cases.
    c.grid = ns.border;
    if (ns.noTheme) {
        c.font = kSysCaptionText;
        c.back = kSysWindow;
        c.selectedText = kSysCaptionText;
        c.selectedBack = kSysActiveCaption;
        return c;
    }
    c.font = ns.browseGridF;
    c.transparent = ns.browseTransparent != 0;
    // A transparent list carries kTransparent as its back colour, and browseGrid is then not used.
    c.back = c.transparent ? kTransparent : ns.browseGrid;
    c.selectedText = ns.selectText;
    c.selectedBack = ns.selectBack;
    return c;
}

// Changes the records in memory and neither reads nor sets noTheme. While that flag is on,
// gridColours and listColours use their own system colours, border excepted; the values stored
// here show through them once it is off.
void resetNoTheme(Settings& s, DrawerSettings& ns)
{
    ns.useDefaultColors = 0;
    ns.browseGrid = kSysButtonFace;
    ns.browseGridF = kSysWindowText;
    ns.fg = kSysWindowText;
    ns.bg = kSysWindow;
    ns.border = kSysActiveBorder;
    ns.browseTransparent = 0;
    ns.browseUncat = kSysWindow;
    ns.browseUncatF = kSysWindowText;
    ns.grb1 = kSysWindow;
    ns.grb2 = kSysMenu;
    ns.screenText = kSysWindowText;
    ns.selectText = kSysHighlightText;
    ns.selectBack = kSysHighlight;
    ns.selectTabBack = kSysWindow;
    ns.transNote = 0;
    ns.noWallpaper = 1;
    ns.defaultWallpaper = 0;
    ns.wallpaper.clear();
    // This setting lives in the shared registry settings rather than in the drawer record, which
    // is why the function takes both.
    if (ns.id == 8)
        s.registry.useDefaultDays = 1;
    lookTrace(QStringLiteral("ResetNoTheme"), QStringLiteral("NoTheme done"));
}

QString colorName(ColourValue colour)
{
    // Special values are tested before the split into bytes. System colours have no name here:
    // kSysWindow, 0x80000005, is described by its low bytes like an ordinary colour.
    if (colour == kTransparent)
        return QStringLiteral("Transparent color");
    if (colour == 0)
        return QStringLiteral("Black");
    if (colour == 0xFFFFFF)
        return QStringLiteral("White");
    return QStringLiteral("Red %1 Green %2 Blue %3").arg(redOf(colour)).arg(greenOf(colour)).arg(blueOf(colour));
}

std::optional<QString> checkBoxStateIcon(bool checked, int widthUnits)
{
    // Both ends count: widths 13 and 30 give no value, 12 and 31 get an icon.
    if (widthUnits >= 13 && widthUnits <= 30)
        return std::nullopt;
    return checked ? QStringLiteral("~rndb-16.ico") : QStringLiteral("~rnds-16.ico");
}

void lookTrace(const QString& procedure, const QString& text)
{
    if (!traceEnabled())
        return;
    // "[KND] [" + procedure + "] " + text
    const qsizetype room = kTraceLineLimit - (9 + procedure.size());
    // The 9 counts "[KND] ", "[" and "] ". "ResetNoTheme" has 12 characters, which leaves 1023 -
    // 21 = 1002 for the text. The test on room is needed because QString::left returns the whole
    // string for a negative length.
    writeTrace(procedure, room > 0 ? text.left(room) : QString());
}

QString propertyChangeText(const QString& control, const QString& property, const QString& oldValue,
                           const QString& newValue, bool hideValues)
{
    // Returns before either value is joined in, so hidden content never enters the text.
    if (hideValues)
        return QStringLiteral("Change control ") + control + QStringLiteral(" Prop ") + property
            + QStringLiteral(" changed (value not traced)");
    // Plain joining keeps a "%1" inside a value as it is, where chained arg calls could replace
    // it. The length is not limited here; lookTrace cuts what it is given.
    return QStringLiteral("Change control ") + control + QStringLiteral(" Prop ") + property + QStringLiteral(" From ")
        + oldValue + QStringLiteral(" to ") + newValue;
}

} // namespace kn
