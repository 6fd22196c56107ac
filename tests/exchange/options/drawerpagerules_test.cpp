// The drawer settings pages' rules: style words, the picture pickers' type
// check and copy, the log units and expense rules, the wallpaper, no-theme and
// default-colour switches, and the colour window's one-page hand-back.
#include "exchange/options/drawerpagerules.h"

#include "core/look/lookrules.h"
#include "core/settings/drawerlook.h"
#include "support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kn;

// The style is a weight plus flags: 4096 italic, 8192 underline, 16384 strikeout. The first word
// comes from the weight, and the flag words follow after " ,".
TEST(DrawerPageRules, FontStyleWords)
{
    // 700 + 12288 is bold with 4096 and 8192, hence "Bold ,Italic Underline". Weight 600 has no
    // word, so 600 + 4096 starts with the blank before the comma. Underline with strikeout but no
    // italic adds no words.
    const struct {
        int32_t style;
        const char* words;
    } cases[] = {
        {400, "Regular"}, {700, "Bold"}, {100, "Thin"}, {700 + 4096, "Bold ,Italic"},
        {600 + 4096, " ,Italic"}, {600, ""}, {400 + 8192, "Regular ,Underline"},
        {400 + 16384, "Regular ,Strikeout"}, {700 + 12288, "Bold ,Italic Underline"},
        {400 + 20480, "Regular ,Italic Strikeout"}, {400 + 8192 + 16384, "Regular"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fontStyleText(c.style), QString::fromLatin1(c.words)) << c.style;
}

TEST(DrawerPageRules, PicturePickersCheckTheTypeAndCopyIntoTheTheme)
{
    ktest::TempDataDir dir;
    const QString theme = dir.file(QStringLiteral("Themes"));
    // Makes a file holding a single "x" and returns its full path. As mine.bmp is accepted below
    // with that content, the type check goes by the name's ending and not by what is in the file.
    auto make = [&](const QString& name) {
        QFile f(dir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return f.fileName();
    };
    const QString old = QStringLiteral("~Box2R-16-256.ico");
    // Cancelled: nothing changes, nothing said.
    PicturePick p = pickPicture(PictureField::Icon, old, QString(), theme);
    // An empty path stands for a cancelled picker, which is told apart from a refusal by its empty
    // message.
    EXPECT_EQ(p.value, old);
    EXPECT_FALSE(p.changed);
    EXPECT_TRUE(p.refusal.isEmpty());
    // A text file is refused with the picker's own message.
    p = pickPicture(PictureField::Wallpaper, old, make(QStringLiteral("notes.txt")), theme);
    EXPECT_EQ(p.value, old);
    // The message and caption are compared letter for letter, so a change of wording has to be
    // made here as well.
    EXPECT_EQ(p.refusal, QStringLiteral("Wallpaper must be of type : PCX ,BMP, GIF, WMF, JPG, or ICO."));
    EXPECT_EQ(p.refusalCaption, QStringLiteral("Unsuported wallpaper type"));
    p = pickPicture(PictureField::Icon, old, make(QStringLiteral("a.png")), theme);
    // The caption depends on the field: the same kind of refusal names the icon here and the
    // wallpaper above.
    EXPECT_EQ(p.refusalCaption, QStringLiteral("Unsuported Icon type"));
    EXPECT_EQ(p.value, old);
    // Lower case is accepted like upper case, and the file lands in the theme.
    p = pickPicture(PictureField::Icon, old, make(QStringLiteral("mine.bmp")), theme);
    EXPECT_TRUE(p.refusal.isEmpty());
    EXPECT_TRUE(p.changed);
    // Only the end of the value is checked; the line after next shows that the file itself was put
    // into the theme folder.
    EXPECT_TRUE(p.value.endsWith(QStringLiteral("mine.bmp")));
    EXPECT_TRUE(QFile::exists(theme + QStringLiteral("/mine.bmp")));
    // A picture that is not there keeps the old one.
    p = pickPicture(PictureField::Wallpaper, old, dir.file(QStringLiteral("gone.JPG")), theme);
    // The ending JPG passes the type check, so it is the absent file that keeps the old value
    // here.
    EXPECT_EQ(p.value, old);
    EXPECT_FALSE(p.changed);
}

// timeUnits and expenseRate do not just report: they also correct the settings they are given, so
// each step checks both the answer and the fields left behind.
TEST(DrawerPageRules, TimeUnitsAndExpenseRate)
{
    DrawerSettings ns;
    ns.unitsAs = QStringLiteral("H");
    ns.timeIsTenths = 1;
    TimeUnitsState t = timeUnits(ns);   // tenths of hours are fine
    EXPECT_TRUE(t.enabled);
    EXPECT_FALSE(t.refused);
    EXPECT_EQ(ns.timeIsTenths, 1);

    setUnitsAs(ns, QStringLiteral("T"));   // the time radio clears the tenths
    EXPECT_EQ(ns.timeIsTenths, 0);
    // Sets the field directly, past setUnitsAs, to reach the pair that timeUnits must refuse: "T"
    // together with tenths.
    ns.timeIsTenths = 1;                    // checking tenths with time units
    t = timeUnits(ns);
    EXPECT_TRUE(t.refused);
    EXPECT_EQ(ns.timeIsTenths, 0);
    EXPECT_EQ(timeUnitsRefusal(), QStringLiteral("Time units can not be both time and 1/10 units."));

    ns.unitsAs = QStringLiteral("K");
    ns.timeIsTenths = 1;
    // A value of 1 switches time logging off. Units "K" and the tenths are then reset without a
    // refusal, as the user did not choose a clashing pair.
    ns.logTime = 1;                         // disabling time greys both and sets time
    t = timeUnits(ns);
    EXPECT_FALSE(t.enabled);
    EXPECT_FALSE(t.refused);
    EXPECT_EQ(ns.unitsAs, QStringLiteral("T"));
    EXPECT_EQ(ns.timeIsTenths, 0);

    ns.rate = 1250;
    // True means the rate can be edited, and 1250 stays. Once logExpense is 1 the answer is false
    // and the rate drops to 0.
    EXPECT_TRUE(expenseRate(ns));
    EXPECT_EQ(ns.rate, 1250);
    ns.logExpense = 1;
    EXPECT_FALSE(expenseRate(ns));
    EXPECT_EQ(ns.rate, 0);
}

TEST(DrawerPageRules, WallpaperThemeAndDefaultColourSwitches)
{
    Settings s;
    s.registry = RegistrySettings::firstStart();
    // Records are pushed in drawer order, so drawer d ends up at index d - 1.
    for (int d = 1; d <= kDrawerCount; ++d) {
        DrawerSettings ns;
        ns.id = d;
        applyDrawerColours(ns, d);
        s.drawers.push_back(ns);
    }
    getNSettings(s, 8);
    // All three wallpaper fields are filled first so that the switch has something to clear.
    s.ns.wallpaper = QStringLiteral("mine.bmp");
    s.ns.tileWallpaper = 1;
    s.ns.defaultWallpaper = 1;
    setNoWallpaper(s.ns, true);
    EXPECT_EQ(s.ns.tileWallpaper, 0);
    EXPECT_EQ(s.ns.defaultWallpaper, 0);
    EXPECT_TRUE(s.ns.wallpaper.isEmpty());

    // Both start at the opposite of what setNoTheme should leave, so the checks can't pass on
    // values that were already there.
    s.ns.useDefaultColors = 1;
    s.registry.useDefaultDays = 0;
    setNoTheme(s, true);
    EXPECT_EQ(s.ns.noTheme, 1);
    EXPECT_EQ(s.ns.useDefaultColors, 0);
    EXPECT_EQ(s.ns.fg, int32_t(kSysWindowText));
    EXPECT_EQ(s.ns.noWallpaper, 1);
    EXPECT_EQ(s.registry.useDefaultDays, 1);   // drawer 8's day colours too

    // Default colours drop the unstored edits and put the default wallpaper on.
    s.registry.useDefaultDays = 0;
    // An edit made in the working copy only, never put back into drawer 8's record.
    s.ns.fg = 0x123456;
    setDefaultColours(s, true, 8);
    EXPECT_EQ(s.ns.useDefaultColors, 1);
    EXPECT_NE(s.ns.fg, 0x123456);
    // Turns round the 1 that the no-wallpaper and no-theme steps left in this field.
    EXPECT_EQ(s.ns.noWallpaper, 0);
    EXPECT_EQ(s.ns.defaultWallpaper, 1);
    EXPECT_EQ(s.registry.useDefaultDays, 1);
    s.registry.useDefaultDays = 0;
    // The drawer passed in decides about the day colours, even though drawer 8 was the one loaded
    // above.
    setDefaultColours(s, true, 3);   // working in another drawer: days untouched
    EXPECT_EQ(s.registry.useDefaultDays, 0);
}

TEST(DrawerPageRules, ColourWindowHandsBackOnlyItsPage)
{
    DrawerSettings before;
    applyDrawerColours(before, 3);
    ColourGroup g = ColourGroup::of(before);
    // Nearly every field gets a number of its own, so a value that lands in the wrong field shows.
    // The background is transparent instead, because page 3 must also set transNote from it.
    g.browseGrid = 1, g.browseGridF = 2, g.grb1 = 3, g.grb2 = 4, g.bg = kTransparent, g.fg = 6, g.border = 7;
    g.browseUncat = 8, g.browseUncatF = 9, g.screenText = 10, g.selectText = 11, g.selectBack = 12;
    g.selectTabBack = 13;
    for (int tab = 1; tab <= 5; ++tab) {
        // A fresh copy for each page, or the fields of earlier pages would still be there and
        // spoil the comparisons.
        DrawerSettings ns = before;
        applyColourTab(g, tab, ns);
        const ColourGroup after = ColourGroup::of(ns);
        const ColourGroup old = ColourGroup::of(before);
        // Each comparison works both ways: the fields must arrive on their own page, and on the
        // other four at least one of them must not.
        EXPECT_EQ(after.browseGrid == 1 && after.browseGridF == 2, tab == 1);
        EXPECT_EQ(after.grb1 == 3 && after.grb2 == 4, tab == 2);
        EXPECT_EQ(after.bg == kTransparent && after.fg == 6 && after.border == 7 && ns.transNote == 1, tab == 3);
        EXPECT_EQ(after.browseUncat == 8 && after.browseUncatF == 9, tab == 4);
        EXPECT_EQ(after.screenText == 10 && after.selectText == 11 && after.selectBack == 12
                      && after.selectTabBack == 13,
                  tab == 5);
        if (tab != 3) {
            EXPECT_EQ(after.fg, old.fg);
        }
    }
    // Thirteen buttons, as many as the colours given to the group above.
    EXPECT_EQ(drawerColourButtons().size(), 13u);
}
