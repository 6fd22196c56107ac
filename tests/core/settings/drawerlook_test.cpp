/*
 * Checks the built-in looks of the nine drawers, how setDefaultDrawerLook fills in and repairs a
 * Settings, and how addDrawerNames turns drawer records into category type and category rows. The
 * tests that change settings mostly start from bareSettings(), alter a few fields, run one
 * function and read the result back. Drawer n sits at index n - 1 of s.drawers, and its "no
 * category" row has sysId -n, so drawer 5 is drawers[4] and row -5.
 */
#include "core/settings/drawerlook.h"
#include "core/settings/settings.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

// Nine drawer records as a file without any look would give them.
Settings bareSettings()
{
    Settings s;
    for (int n = 1; n <= kDrawerCount; ++n) {
        DrawerSettings d;
        d.id = n;
        // The drawer number is part of the colour, so a value found later shows which drawer it
        // came from: 0x100002 is the background of drawer 2.
        d.bg = 0x100000 + n;
        d.fg = 0x200000 + n;
        d.grb1 = 1;
        d.grb2 = 2;
        // The two values of each pair differ here; a test that needs an equal, unreadable pair
        // sets one itself. In the category rows 3 comes back as backColor and 4 as foreColor.
        d.browseUncat = 3;
        d.browseUncatF = 4;
        s.drawers.push_back(d);
    }
    return s;
}

TEST(DrawerLook, DefaultsTable)
{
    // The number in a name does not follow the drawer number: drawer 1 is "Notes 3" and drawer 7
    // is "Notes 1". Drawer 9 pairs the gray wallpaper with the same background as the blue
    // drawers.
    const struct {
        int drawer;
        const char* name;
        const char* icon;
        const char* wallpaper;
        int32_t bg;
    } rows[] = {
        {1, "Notes 3", "~Box2Bk-16-256.ico", "~Yellow.bmp", 0xD7FFFF},
        {2, "Contacts", "~AddBkR-16-256.ico", "~Blue.bmp", 0xFFEEE8},
        {3, "Notes 2", "~Box2O-16-256.ico", "~Orange.bmp", 0xDDE9FF},
        {4, "Notes 5", "~Box2B-16-256.ico", "~Blue.bmp", 0xFFEEE8},
        {5, "Notes 4", "~Box2G-16-256.ico", "~Green.bmp", 0xEEFFEA},
        {6, "Notes 6", "~Box2P-16-256.ico", "~Purple.bmp", 0xFFE6F4},
        {7, "Notes 1", "~Box2R-16-256.ico", "~Red.bmp", 0xF0F0FF},
        {8, "Appointments / Dates", "~CalendarB-16-256.ico", "~Blue.bmp", 0xFFEEE8},
        {9, "Default colors and note fonts", "~Options-16-64.ico", "~Gray.bmp", 0xFFEEE8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.drawer);
        EXPECT_EQ(QString::fromUtf16(drawerDefaults(r.drawer).name), QString::fromUtf8(r.name));
        EXPECT_EQ(QString::fromUtf16(drawerDefaults(r.drawer).icon), QString::fromUtf8(r.icon));
        EXPECT_EQ(QString::fromUtf16(drawerDefaults(r.drawer).wallpaper), QString::fromUtf8(r.wallpaper));
        EXPECT_EQ(drawerColours(r.drawer).bg, r.bg);
    }
    EXPECT_EQ(drawerColours(7).browseGridF, 0x000026);
    EXPECT_EQ(drawerColours(3).grb1, 0xC0DBFE);
    EXPECT_EQ(drawerColours(6).border, 0xF4007A);
}

TEST(DrawerLook, SetDefaultDrawerLookAppliesAndRepairs)
{
    Settings s = bareSettings();
    // These references point into s.drawers, so nothing may add or remove drawers while they are
    // in use.
    DrawerSettings& d1 = s.drawers[0];
    d1.useDefaultColors = 1;
    d1.browseTransparent = 1;
    DrawerSettings& d2 = s.drawers[1];   // own colours, unreadable pairs repaired
    d2.wallpaper = QStringLiteral("~Blue.bmp");   // equal to its default: marked
    d2.icon = QStringLiteral("mine.ico");
    // Text and background are equal, so the text could not be read; the repair makes the
    // background transparent and the text 0.
    d2.browseUncat = d2.browseUncatF = 0x333333;
    d2.grb1 = d2.grb2 = 0x444444;
    DrawerSettings& d3 = s.drawers[2];   // no wallpaper
    d3.noWallpaper = 1;
    d3.wallpaper = QStringLiteral("own.jpg");
    d3.defaultWallpaper = 1;
    d3.tileWallpaper = 1;
    s.drawers[8].icon = QStringLiteral("other.ico");
    // This flag brings in the four default day colours checked at the end, while the wheel step of
    // 0 is out of range and becomes 1.
    s.registry.useDefaultDays = 1;
    s.registry.mouseWheel = 0;

    // Drawer 0 stands for the whole list: drawers 1, 2, 3 and 9 all change in this one call.
    setDefaultDrawerLook(s, 0, true);

    EXPECT_EQ(d1.browseTransparent, 0);
    EXPECT_EQ(d1.bg, 0xD7FFFF);
    EXPECT_EQ(d1.selectTabBack, 0xFFFFFF);
    EXPECT_EQ(d1.icon, QStringLiteral("~Box2Bk-16-256.ico"));   // blank icon gets the default

    EXPECT_EQ(d2.defaultWallpaper, 1);
    EXPECT_EQ(d2.icon, QStringLiteral("mine.ico"));
    EXPECT_EQ(d2.browseUncat, kTransparent);
    EXPECT_EQ(d2.browseUncatF, 0);
    EXPECT_EQ(d2.grb1, 0xD6D6D6);
    EXPECT_EQ(d2.grb2, 0xF6F6F6);
    EXPECT_EQ(d2.bg, 0x100002);   // own colours stay

    // With noWallpaper set, the drawer's own file gives way to the default name, and both the
    // default mark and the tiling are cleared.
    EXPECT_EQ(d3.defaultWallpaper, 0);
    EXPECT_EQ(d3.wallpaper, QStringLiteral("~Orange.bmp"));
    EXPECT_EQ(d3.tileWallpaper, 0);

    // Drawer 9 does not keep an icon of its own, unlike drawer 2 with mine.ico.
    EXPECT_EQ(s.drawers[8].icon, QStringLiteral("~Options-16-64.ico"));
    EXPECT_EQ(s.registry.satColor, 0xD1877C);
    EXPECT_EQ(s.registry.friColor, 0x5E1700);
    EXPECT_EQ(s.registry.currentDayColor, 0xFFDDDD);
    EXPECT_EQ(s.registry.notColor, 0xA89473);
    EXPECT_EQ(s.registry.mouseWheel, 1);
}

TEST(DrawerLook, WheelStepAndSingleDrawer)
{
    // Steps 1 and 20 are the ends of the range and stay. Anything outside goes to 1, so 21 is not
    // cut down to 20.
    for (const auto& [in, out] : {std::pair{0, 1}, {21, 1}, {1, 1}, {20, 20}, {-3, 1}}) {
        Settings s = bareSettings();
        s.registry.mouseWheel = in;
        setDefaultDrawerLook(s, 4, false);
        EXPECT_EQ(s.registry.mouseWheel, out) << in;
        // Naming one drawer also makes it the current settings drawer, and s.ns then shows its
        // look.
        EXPECT_EQ(s.settingsDrawer, 4);
        EXPECT_EQ(s.ns.wallpaper, QStringLiteral("~Blue.bmp"));
        EXPECT_EQ(s.drawers[0].icon, QString());   // other drawers untouched
    }
    Settings empty;   // not loaded: nothing to do
    empty.registry.mouseWheel = 0;
    setDefaultDrawerLook(empty, 0, true);
    EXPECT_EQ(empty.registry.mouseWheel, 0);
}

TEST(DrawerRows, AddDrawerNamesBuildsRowsOncePerDrawer)
{
    Settings s = bareSettings();
    // The outer spaces stay in nName and are trimmed only in the category type's description.
    s.drawers[0].nName = QStringLiteral("  My notes  ");
    // Drawer 9 always gets its fixed name back, whereas a blank name such as drawer 2's is filled
    // from the defaults.
    s.drawers[8].nName = QStringLiteral("Renamed options");
    MemoryTables tables;
    std::vector<QString> messages;
    auto message = [&](const QString&, const QString& t) { messages.push_back(t); };

    EXPECT_TRUE(addDrawerNames(s, tables, message));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(s.drawers[1].nName, QStringLiteral("Contacts"));
    EXPECT_EQ(s.drawers[8].nName, QStringLiteral("Default colors and note fonts"));
    EXPECT_EQ(s.drawers[0].nName, QStringLiteral("  My notes  "));

    ASSERT_EQ(tables.categoryType.count(), 9);
    const auto type1 = tables.categoryType.find([](const CategoryTypeRecord& r) { return r.categoryType == 1; });
    ASSERT_TRUE(type1);
    EXPECT_EQ(type1->typeDesc, QStringLiteral("My notes"));
    EXPECT_EQ(type1->fgColor, 0x200001);
    EXPECT_EQ(type1->bgColor, 0x100001);

    ASSERT_EQ(tables.categories.count(), 9);
    for (int n = 1; n <= 9; ++n) {
        const auto row = tables.categories.find([n](const CategoryRecord& r) { return r.sysId == -n; });
        ASSERT_TRUE(row) << n;
        EXPECT_EQ(row->categoryType, n);
        EXPECT_EQ(row->decription, QStringLiteral("-- no category --"));
        EXPECT_EQ(row->foreColor, 4);
        EXPECT_EQ(row->backColor, 3);
        EXPECT_EQ(row->hidden, 0);
    }

    // A second run leaves one row per drawer and carries changed colours and names over.
    s.drawers[4].browseUncat = 0x555555;
    s.drawers[4].nName = QStringLiteral("Work");
    EXPECT_TRUE(addDrawerNames(s, tables, message));
    EXPECT_EQ(tables.categories.count(), 9);
    EXPECT_EQ(tables.categoryType.count(), 9);
    EXPECT_EQ(tables.categories.find([](const CategoryRecord& r) { return r.sysId == -5; })->backColor, 0x555555);
    EXPECT_EQ(tables.categoryType.find([](const CategoryTypeRecord& r) { return r.categoryType == 5; })->typeDesc,
              QStringLiteral("Work"));
}

TEST(DrawerRows, FailedRowIsReportedAndOtherDrawersGoOn)
{
    Settings s = bareSettings();
    MemoryTables tables;
    std::vector<std::pair<QString, QString>> messages;
    auto message = [&](const QString& c, const QString& t) { messages.emplace_back(c, t); };
    // Stands in for the step that stores a category row and fails for drawer 3 alone. The tables
    // start empty, so adding the new rows is enough.
    auto writer = [](MemoryTables& t, const CategoryRecord& row, bool isNew) {
        if (row.categoryType == 3)
            return false;
        if (isNew)
            t.categories.add(row);
        return true;
    };
    // One failed row makes the whole result false, although the remaining drawers are still
    // written.
    EXPECT_FALSE(addDrawerNames(s, tables, message, writer));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, QStringLiteral("Programmer error"));
    // The text carries the drawer's name, here the default "Notes 2" that drawer 3 got because its
    // own was blank.
    EXPECT_EQ(messages[0].second, QStringLiteral("Program Error Notes 2 - Insert Uncategorized Category"));
    EXPECT_EQ(tables.categories.count(), 8);   // drawers 4..9 still done

    // A short queue is reported and the drawers that exist are done.
    s.drawers.resize(7);
    messages.clear();
    MemoryTables fresh;
    // No writer is passed, so drawer 3 succeeds this time and all seven drawers get a row. Drawers
    // 8 and 9 are both absent, yet there is a single message.
    EXPECT_FALSE(addDrawerNames(s, fresh, message));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, QString());
    EXPECT_EQ(messages[0].second, QStringLiteral("NSettings Error"));
    EXPECT_EQ(fresh.categories.count(), 7);
}

} // namespace
