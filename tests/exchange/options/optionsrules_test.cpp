// The options window's save and discard rules on real settings files.
#include "exchange/options/optionsrules.h"

#include "support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kn;

namespace {

// A settings file in a temporary folder with an environment of fixed answers, so results don't
// depend on the machine or its user. Each load() returns a separate Settings read from that one
// file, which lets a test play two contexts side by side.
struct OptionsFixture {
    ktest::TempDataDir dir;
    SettingsEnvironment env;
    OptionsFixture()
    {
        env.dataPath = dir.path();
        env.winVersion = QStringLiteral("Linux");
        env.picturesFolder = [] { return QStringLiteral("/home/u/Pictures"); };
        env.programsFolder = [] { return QStringLiteral("/usr/bin"); };
        Settings first;
        // The loaded values are thrown away; the call is made for the file it leaves, which load()
        // and file() then read.
        regValuesLoad(first, 0, env);   // writes the first-start file
    }
    Settings load()
    {
        Settings s;
        regValuesLoad(s, 0, env);
        return s;
    }
    // Returns the raw bytes, or nothing if the file can't be opened, so an empty result does not
    // prove an empty file.
    QByteArray file() const
    {
        QFile f(dir.file(settingsFileName()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST(Options, OkWritesTheFileAndOtherContextsSeeItAfterTheirNextLoad)
{
    OptionsFixture fx;
    // Loaded before the change, this copy plays the context that does not know of it yet.
    Settings other = fx.load();
    Settings s = fx.load();
    getNSettings(s, 3);
    // Taken straight after the drawer is loaded and before any edit, as later changes to the log
    // layout are measured against it.
    LogLayoutSnapshot snap = rememberLogLayout(s.ns);
    s.ns.nName = QStringLiteral("Renamed");
    // The snapshot handed back replaces the old one, and it is the one that goes on to
    // acceptOptions.
    snap = switchEditedDrawer(s, snap, 5);   // the new name stays in drawer 3's record
    EXPECT_EQ(s.drawers[2].nName, QStringLiteral("Renamed"));
    s.registry.myServer = QStringLiteral("smtp.example.org");
    s.registry.authPassword = QStringLiteral("s3cret");
    // The session password is kept outside Settings, so one left by an earlier test would spoil
    // the check after the save.
    setSessionSmtpPassword(QString());
    ASSERT_TRUE(acceptOptions(s, snap, fx.env).ok);

    EXPECT_FALSE(fx.file().contains("s3cret"));
    EXPECT_TRUE(s.registry.authPassword.isEmpty());   // asked for again after a save
    EXPECT_TRUE(sessionSmtpPassword().isEmpty());
    // Saving changes the file and the saver's own copy, not settings already loaded elsewhere.
    EXPECT_NE(other.drawers[2].nName, QStringLiteral("Renamed"));   // until it loads again
    discardOptions(other);
    regValuesLoad(other, 0, fx.env);
    EXPECT_EQ(other.drawers[2].nName, QStringLiteral("Renamed"));
    EXPECT_EQ(other.registry.myServer, QStringLiteral("smtp.example.org"));
    EXPECT_TRUE(other.registry.authPassword.isEmpty());
}

TEST(Options, CancelLeavesTheFileAndTheNextLoadReadsIt)
{
    OptionsFixture fx;
    const QByteArray before = fx.file();
    Settings s = fx.load();
    // A full copy of the values as loaded, to compare with after the second load.
    const Settings loaded = s;
    getNSettings(s, 1);
    s.ns.nName = QStringLiteral("Changed");
    // Puts the name into drawer 1's record too, so the working copy, the record and the registry
    // values all differ from the file before the discard.
    putNSettings(s);
    s.registry.daysToPurge = 99;
    discardOptions(s);
    EXPECT_EQ(fx.file(), before);
    // The same object is loaded again: had the load not read the file, "Changed" and 99 would
    // still stand in it.
    EXPECT_EQ(regValuesLoad(s, 0, fx.env), LoadResult::Loaded);
    EXPECT_EQ(s.drawers[0].nName, loaded.drawers[0].nName);
    EXPECT_EQ(s.registry.daysToPurge, loaded.registry.daysToPurge);
}

TEST(Options, ChangedLogLayoutClearsTheSavedListLayouts)
{
    const struct {
        const char* name;
        // Lambdas that capture nothing turn into plain function pointers, so a case can alter only
        // the drawer passed to it.
        void (*change)(DrawerSettings&);
        bool cleared;
    } cases[] = {
        {"tenths", [](DrawerSettings& d) { d.timeIsTenths = 1; }, true},
        {"units", [](DrawerSettings& d) { d.unitsAs = QStringLiteral("M"); }, true},
        {"hidden log", [](DrawerSettings& d) { d.hideLog = 1; }, true},
        {"other setting", [](DrawerSettings& d) { d.fg = 5; }, false},
    };
    for (const auto& c : cases) {
        DrawerSettings d;
        // Starts at "T" so that "M" in the units case is a real change from the snapshot.
        d.unitsAs = QStringLiteral("T");
        // All four layout fields are given values, so clearing them can be seen.
        d.formBrwFormat = 2, d.browseBrwFormat = 3;
        d.formFormat = QStringLiteral("f"), d.browseFormat = QStringLiteral("b");
        const LogLayoutSnapshot snap = rememberLogLayout(d);
        c.change(d);
        checkLogLayout(d, snap);
        // True only when all four fields are cleared together; the "other setting" case expects
        // that not to happen.
        EXPECT_EQ(d.formFormat.isEmpty() && d.browseFormat.isEmpty() && d.formBrwFormat == 0 && d.browseBrwFormat == 0,
                  c.cleared)
            << c.name;
    }
}

// With 0 as second argument the current drawer is used, here 4. With 1, or when no drawer is
// current (id 0), it is drawer 9.
TEST(Options, StartDrawer)
{
    Settings s;
    s.ns.id = 4;
    EXPECT_EQ(optionsStartDrawer(s, 0), 4);
    EXPECT_EQ(optionsStartDrawer(s, 1), 9);
    s.ns.id = 0;
    EXPECT_EQ(optionsStartDrawer(s, 0), 9);
}

#include "exchange/options/colourgroup.h"

TEST(OptionColours, TransparentBoxesTurnColoursTransparentOrWhite)
{
    ColourGroup g;
    // -1 is transparent, so the note and uncategorised backgrounds should open ticked and the
    // border, at 255, unticked.
    g.bg = -1, g.border = 255, g.browseUncat = -1;
    TransparentBoxes boxes = openTransparentBoxes(g);
    // Opening the boxes also writes to the group: transNote follows from the transparent
    // background.
    EXPECT_EQ(g.transNote, 1);
    EXPECT_TRUE(boxes.noteBack);
    EXPECT_FALSE(boxes.border);
    EXPECT_TRUE(boxes.uncatBack);
    // All three boxes are turned over, to try both directions in one call.
    boxes.noteBack = false, boxes.border = true, boxes.uncatBack = false;
    applyTransparentBoxes(g, boxes);
    // A box unticked gives white, as the group keeps no earlier colour to go back to; a ticked one
    // gives -1, and the border's 255 is gone.
    EXPECT_EQ(g.bg, kWhite);
    EXPECT_EQ(g.transNote, 0);
    EXPECT_EQ(g.border, -1);
    EXPECT_EQ(g.browseUncat, kWhite);
    // The blank at the end of the drawer's name is not doubled: "Notes 1 " and "Notes 1" give the
    // same start.
    EXPECT_EQ(colourWindowCaption(QStringLiteral("Notes 1 "), 3),
              QStringLiteral("Notes 1 - Color settings for  Note box, border, and text"));
    // Page 9 has no description, so the caption stops after "for ".
    EXPECT_EQ(colourWindowCaption(QStringLiteral("Notes 1"), 9), QStringLiteral("Notes 1 - Color settings for "));
}

TEST(OptionColours, ChartHasThirtyThreeColoursInFiveColumns)
{
    const auto& chart = standardColourChart();
    // Columns count from 1, so slot 0 is spare. A column above 5 would write past the array, so a
    // sixth column needs a larger one.
    int perColumn[6] = {};
    for (const ChartColour& c : chart)
        ++perColumn[c.column];
    EXPECT_EQ(perColumn[1], 7);
    EXPECT_EQ(perColumn[2], 7);
    EXPECT_EQ(perColumn[3], 7);
    EXPECT_EQ(perColumn[4], 6);
    EXPECT_EQ(perColumn[5], 6);
    // The top bit marks a system colour and makes a signed 32-bit value negative, hence the cast
    // before comparing.
    EXPECT_EQ(uint32_t(chart[3].colour), 0x80000009u);   // ActiveCaptionText
    // Colours are stored with blue highest: 0xCC is blue 204, 0x66 green 102 and 0x00 red 0.
    EXPECT_EQ(chart[21].colour, 0xCC6600);               // HotTrack 0, 102, 204
}
