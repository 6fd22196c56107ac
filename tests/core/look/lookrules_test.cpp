/*
 * Checks the look rules as functions of plain values: a button's icon and tip, list line heights,
 * colours with and without a theme, check box icons and the wording of trace lines. Most tests
 * walk a table of cases or compare a settings record field by field after a call. Trace lines take
 * another path: while a TraceCapture lives, they go through the sink into one list shared by the
 * tests, so the capture has to exist before the call whose lines are examined.
 */
#include "core/look/lookrules.h"
#include "platform/trace.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// At namespace scope because collectTrace captures nothing and needs a place to append to. The
// lines stay here after a capture ends, until the next one clears them.
QStringList g_trace;
void collectTrace(const QString& line) { g_trace << line; }

// Turns tracing on for one scope. The list is emptied first, so lines of an earlier test are not
// counted, and the sink is in place before tracing is enabled. The destructor goes the opposite
// way, so tracing is off before the sink is taken away, also when an ASSERT leaves the test early.
struct TraceCapture {
    TraceCapture()
    {
        g_trace.clear();
        setTraceSink(&collectTrace);
        setTraceEnabled(true);
    }
    ~TraceCapture()
    {
        setTraceEnabled(false);
        setTraceSink(nullptr);
    }
};

struct IconCase {
    int drawer;
    const char* tip;
    const char* message;
    const char* icon;
    const char* expected;   // nullptr: the icon stays as it is
    // True just in the two rows whose marked button has a tip starting with "Change the", spelt
    // with a capital C.
    bool altA;
};

// The rows fix both the rules and their precedence. A marked button's name is put together from
// parts: drawer 9 with "Change the entry" gives "~Box", "Edit" and "bk", hence
// "~BoxEditbk-16-64.ico", while drawer 2 starts with "~AddBk" and adds no suffix.
TEST(ButtonIcons, RulesByMessageTipAndDrawer)
{
    const IconCase cases[] = {
        {1, "Accept", "~ok.ico", "", "~CheckG-16-64.ico", false},
        {5, "Accept", "OK.ICO", "", "~CheckG-16-64.ico", false},
        // An icon named OK.ICO with another message goes on to the later rules.
        {5, "Accept", "Something", "OK.ICO", nullptr, false},
        {3, "Close", "cancel.ico", "", "~CancelR-16-64.ico", false},
        {3, "Close", "", "~Close.ico", "~CancelR-16-64.ico", false},
        {7, "Load saved tags", "", "", "~FlagSearchR-16-64.ico", false},
        {3, "Save current tags", "", "", "~FlagAddO-16-64.ico", false},
        {6, "Whatever", "Action", "", "~ActionP-16-64.ico", false},
        {4, "Open folder", "", "", "~FolderDocs2B-16-64.ico", false},
        {9, "Calculator", "", "", "~CalculatorBk-16-64.ico", false},
        {0, "Call this number", "", "", "~Chat1-16-64.ico", false},
        // Marked buttons: prefix by drawer, word by tip, suffix by drawer.
        {2, "Change the contact", "IPREFIX", "", "~AddBkEdit-16-64.ico", true},
        {9, "Change the entry", "IPREFIX", "", "~BoxEditbk-16-64.ico", true},
        {8, "Select a date", "IPREFIX", "", nullptr, false},
        {8, "Select the entry", "IPREFIX", "", "~CalendarCheck-16-64.ico", false},
        {5, "Add a note", " i prefix ", "", "~BoxAddG-16-64.ico", false},
        {5, "Add a note", "PREFIX", "", nullptr, false},
        {5, "Add a note", "I PREFIX", "", "~BoxAddG-16-64.ico", false},
        {5, "Add a log entry", "IPREFIX", "", nullptr, false},
        {6, "Pin to desktop", "IPREFIX", "", "~BoxDownP-16-64.ico", false},
        {7, "Delete it", "IPREFIX", "", "~BoxDeleteR-16-64.ico", false},
        {3, "Move to drawer", "IPREFIX", "", "~BoxRightO-16-64.ico", false},
        {1, "Save as new", "IPREFIX", "", "~BoxNewbk-16-64.ico", false},
        // Tips compare case-sensitively.
        {1, "change the entry", "IPREFIX", "", nullptr, false},
    };
    for (const IconCase& c : cases) {
        const ButtonIconChoice got = buttonIcon(c.drawer, QString::fromLatin1(c.tip), QString::fromLatin1(c.message),
                                                QString::fromLatin1(c.icon));
        // Names the row in any failure below, since the compared values alone do not tell which
        // case they belong to.
        SCOPED_TRACE(std::string(c.tip) + " / " + c.message + " / drawer " + std::to_string(c.drawer));
        if (c.expected) {
            // An ASSERT, because the next line dereferences the optional. A missing icon therefore
            // ends the test, and the rows after it are not tried.
            ASSERT_TRUE(got.icon.has_value());
            EXPECT_EQ(*got.icon, QString::fromLatin1(c.expected));
        } else {
            EXPECT_FALSE(got.icon.has_value());
        }
        // Compared for rows without an icon too: the flag must stay false where no rule applied.
        EXPECT_EQ(got.altA, c.altA);
    }
}

TEST(ButtonIcons, ThemedNamesCarryTheDrawerColourCode)
{
    // Indexed by drawer number. Drawers 0 and 10 have no code, so their name is
    // "~Calculator-16-64.ico", while drawer 7 gives "~CalculatorR-16-64.ico". The blanks at the
    // end of the given name must not reach the file name.
    const char* codes[] = {"", "Bk", "R", "O", "B", "G", "P", "R", "B", "Bk", ""};
    for (int d = 0; d <= 10; ++d)
        EXPECT_EQ(themedIconName(QStringLiteral("Calculator  "), d),
                  QStringLiteral("~Calculator") + QString::fromLatin1(codes[d]) + QStringLiteral("-16-64.ico"));
}

TEST(ButtonFixes, NofixHelpAndCopyImage)
{
    // The leading NOFIX switches dressing off, but the rest of the tip is still examined: "Help
    // topics" is recognised and replaced as a whole by the standard help tip.
    ButtonFix f = fixButton(QStringLiteral("NOFIXHelp topics"));
    EXPECT_FALSE(f.dress);
    EXPECT_TRUE(f.help);
    EXPECT_EQ(f.tip, QStringLiteral("Help\n(F1 Key)"));

    // Help is recognised in lower case as well, and without NOFIX the button is dressed.
    f = fixButton(QStringLiteral("help me"));
    EXPECT_TRUE(f.dress);
    EXPECT_TRUE(f.help);

    f = fixButton(QStringLiteral("Copy image to clipboard"));
    EXPECT_TRUE(f.copyImage);
    // Unlike the help tip, this one keeps its first line and gains the image types and the key
    // below it.
    EXPECT_EQ(f.tip, QStringLiteral("Copy image to clipboard\nBMP, PCX, JPG, or .GIF image types\n(Alt Shift C)"));

    f = fixButton(QStringLiteral("Save"));
    EXPECT_TRUE(f.dress);
    EXPECT_FALSE(f.help || f.copyImage);
    EXPECT_EQ(f.tip, QStringLiteral("Save"));
}

TEST(ListLook, LineHeightBySize)
{
    // Base heights before the extra is added; sizes below 6 and above 14 have none.
    const std::pair<int, std::optional<int>> cases[] = {
        {5, std::nullopt}, {6, 5}, {7, 5}, {8, 6}, {9, 6}, {10, 8},
        {11, 9}, {12, 9}, {13, 10}, {14, 11}, {15, std::nullopt}, {16, std::nullopt},
    };
    for (const auto& [size, base] : cases) {
        // The second argument is added to the base: size 10 has base 8 and gives 10.
        const auto got = listLineHeight(size, 2);
        if (base)
            EXPECT_EQ(got, *base + 2) << size;
        else
            EXPECT_FALSE(got.has_value()) << size;
    }
}

TEST(Colours, ColorNames)
{
    // Red is the lowest byte and blue the third: 0x123456 reads as red 0x56 = 86, green 0x34 = 52
    // and blue 0x12 = 18. For values with 0x80 in the top byte that byte is ignored, so 0x80000005
    // is worded as red 5. The value -1 is tested for before any bytes are taken apart.
    const std::pair<ColourValue, const char*> cases[] = {
        {-1, "Transparent color"},
        {0, "Black"},
        {0xFFFFFF, "White"},
        {0x0000FF, "Red 255 Green 0 Blue 0"},
        {0x123456, "Red 86 Green 52 Blue 18"},
        {ColourValue(0x80000005u), "Red 5 Green 0 Blue 0"},
        {ColourValue(0x8000000Fu), "Red 15 Green 0 Blue 0"},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(colorName(value), QString::fromLatin1(name)) << value;
}

// A themed drawer whose six colours all differ, so a rule that reads the wrong field shows up as a
// wrong value. Tests change their own copy.
DrawerSettings themed()
{
    DrawerSettings ns;
    ns.id = 3;
    ns.browseGrid = 0xDDE9FF;
    ns.browseGridF = 0x001337;
    ns.screenText = 0x001224;
    ns.border = 0x0080FF;
    ns.selectText = 0x111111;
    ns.selectBack = 0x222222;
    return ns;
}

TEST(Colours, GridAndFontColoursWithAndWithoutTheme)
{
    DrawerSettings ns = themed();
    ColourValue t = 0, b = 0, t2 = 0, b2 = 0;
    // Text comes from browseGridF and background from browseGrid; the second pair repeats the
    // first.
    getGridColors(ns, t, b, t2, b2);
    EXPECT_EQ(t, 0x001337);
    EXPECT_EQ(b, 0xDDE9FF);
    EXPECT_EQ(t2, t);
    EXPECT_EQ(b2, b);
    // -1 stands for a control without a font colour of its own and takes the drawer's screenText.
    // A colour that was set is kept.
    EXPECT_EQ(fontColourFor(ns, -1), 0x001224);
    EXPECT_EQ(fontColourFor(ns, 0x0000FF), 0x0000FF);
    EXPECT_EQ(listColours(ns).back, 0xDDE9FF);
    // A transparent list reports -1 as its background instead of browseGrid.
    ns.browseTransparent = 1;
    EXPECT_EQ(listColours(ns).back, -1);

    // Without theme the drawer's own colours do not matter.
    ns.noTheme = 1;
    // The four variables still hold the themed colours, so this call has to overwrite each of them
    // to pass.
    getGridColors(ns, t, b, t2, b2);
    EXPECT_EQ(t, ColourValue(0x80000008u));
    EXPECT_EQ(b, ColourValue(0x80000004u));
    EXPECT_EQ(t2, ColourValue(0x80000008u));
    EXPECT_EQ(b2, ColourValue(0x80000004u));
    // Without a theme even a colour set on the control gives way to the system's text colour.
    EXPECT_EQ(fontColourFor(ns, 0x0000FF), ColourValue(0x80000008u));
    const ListColours lc = listColours(ns);
    EXPECT_EQ(lc.back, ColourValue(0x80000005u));
    EXPECT_EQ(lc.selectedText, ColourValue(0x80000009u));
    EXPECT_EQ(lc.selectedBack, ColourValue(0x80000002u));
    // browseTransparent is still 1 from above, so this shows that noTheme outweighs it.
    EXPECT_FALSE(lc.transparent);
}

TEST(Colours, ResetNoThemeWritesSystemColoursOnly)
{
    Settings s;
    DrawerSettings ns = themed();
    // The drawer number matters to the check of useDefaultDays below, where drawer 8 is expected
    // to raise it.
    ns.id = 8;
    ns.fontName = QStringLiteral("Verdana");
    ns.icon = QStringLiteral("~CalendarB-16-256.ico");
    ns.wallpaper = QStringLiteral("~Blue.bmp");
    ns.tileWallpaper = 1;
    // The three flags start at 1 so that the reset to 0 can be seen.
    ns.useDefaultColors = 1;
    ns.browseTransparent = 1;
    ns.transNote = 1;
    TraceCapture trace;
    resetNoTheme(s, ns);
    EXPECT_EQ(ns.useDefaultColors, 0);
    EXPECT_EQ(ns.browseGrid, ColourValue(0x8000000Fu));
    EXPECT_EQ(ns.browseGridF, ColourValue(0x80000008u));
    EXPECT_EQ(ns.fg, ColourValue(0x80000008u));
    EXPECT_EQ(ns.bg, ColourValue(0x80000005u));
    EXPECT_EQ(ns.border, ColourValue(0x8000000Au));
    EXPECT_EQ(ns.browseTransparent, 0);
    EXPECT_EQ(ns.browseUncat, ColourValue(0x80000005u));
    EXPECT_EQ(ns.browseUncatF, ColourValue(0x80000008u));
    EXPECT_EQ(ns.grb1, ColourValue(0x80000005u));
    EXPECT_EQ(ns.grb2, ColourValue(0x80000004u));
    EXPECT_EQ(ns.screenText, ColourValue(0x80000008u));
    EXPECT_EQ(ns.selectText, ColourValue(0x8000000Eu));
    EXPECT_EQ(ns.selectBack, ColourValue(0x8000000Du));
    EXPECT_EQ(ns.selectTabBack, ColourValue(0x80000005u));
    EXPECT_EQ(ns.transNote, 0);
    // The wallpaper is switched off in three places: the flag for none is raised, the default is
    // not asked for, and the file name is emptied.
    EXPECT_EQ(ns.noWallpaper, 1);
    EXPECT_EQ(ns.defaultWallpaper, 0);
    EXPECT_TRUE(ns.wallpaper.isEmpty());
    // Fonts, icons and tiling stay.
    EXPECT_EQ(ns.fontName, QStringLiteral("Verdana"));
    EXPECT_EQ(ns.icon, QStringLiteral("~CalendarB-16-256.ico"));
    EXPECT_EQ(ns.tileWallpaper, 1);
    EXPECT_EQ(s.registry.useDefaultDays, 1);
    // Compares the whole list, so a second trace line would fail as well as a missing one.
    EXPECT_EQ(g_trace, QStringList{QStringLiteral("[KND] [ResetNoTheme] NoTheme done")});

    // Drawer 3 with fresh settings: the reset leaves useDefaultDays at 0.
    Settings other;
    DrawerSettings notes = themed();
    resetNoTheme(other, notes);
    EXPECT_EQ(other.registry.useDefaultDays, 0);
}

TEST(CheckBoxes, StateIconByWidth)
{
    // Widths 12 and 31 lie just outside the range without an icon; 13 and 30 are its two ends.
    EXPECT_EQ(checkBoxStateIcon(true, 12), QStringLiteral("~rndb-16.ico"));
    EXPECT_EQ(checkBoxStateIcon(false, 31), QStringLiteral("~rnds-16.ico"));
    EXPECT_FALSE(checkBoxStateIcon(true, 13).has_value());
    EXPECT_FALSE(checkBoxStateIcon(false, 20).has_value());
    EXPECT_FALSE(checkBoxStateIcon(true, 30).has_value());
}

TEST(LookTrace, LinesAreCutAt1023AndValuesOfTextFieldsStayOut)
{
    TraceCapture trace;
    // The limit includes the prefix: "[KND] [FixAllControls] " takes 23 characters, which leaves
    // room for 1000 of the 3000 x's.
    lookTrace(QStringLiteral("FixAllControls"), QString(3000, u'x'));
    lookTrace(QStringLiteral("MakeBox"), QStringLiteral("short"));
    // Must hold before the list is indexed below.
    ASSERT_EQ(g_trace.size(), 2);
    EXPECT_EQ(g_trace[0].size(), 1023);
    EXPECT_TRUE(g_trace[0].startsWith(QStringLiteral("[KND] [FixAllControls] xxx")));
    EXPECT_EQ(g_trace[1], QStringLiteral("[KND] [MakeBox] short"));

    EXPECT_EQ(propertyChangeText(QStringLiteral("nameEntry"), QStringLiteral("Color"), QStringLiteral("0"),
                                 QStringLiteral("255"), false),
              QStringLiteral("Change control nameEntry Prop Color From 0 to 255"));
    // With the last argument true both the old and the new value are withheld. The control's name
    // still appears, so the line tells what changed without telling its content.
    const QString hidden = propertyChangeText(QStringLiteral("password"), QStringLiteral("Text"),
                                              QStringLiteral("old secret"), QStringLiteral("new secret"), true);
    EXPECT_FALSE(hidden.contains(QStringLiteral("secret")));
    EXPECT_TRUE(hidden.contains(QStringLiteral("password")));
}

} // namespace
