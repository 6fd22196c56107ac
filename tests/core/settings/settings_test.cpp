/*
 * Drives the loading, repair and saving of the XML settings file from outside, then a few path and
 * font helpers. A test that needs a file builds a Fixture with its own data directory, plants
 * values with writeSettings or setElement, loads through regValuesLoad and compares the resulting
 * Settings, the recorded messages and the raw bytes on disk. Saving is checked by loading the file
 * into a fresh Settings, since a context that has loaded once does not read again. Two things
 * outlive a Fixture and are put back by the tests that change them: the session mail password and
 * the table of durable file operations.
 */
#include "core/settings/drawerlook.h"
#include "core/settings/settings.h"
#include "core/settings/settingsfile.h"
#include "platform/durablefile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <pugixml.hpp>

using namespace kn;

namespace {

// One message that the load or save code wanted to show. Tests count these as well as read them,
// because a silent repair and a reported failure are different outcomes.
struct Message {
    QString caption;
    QString text;
};

// A data directory with the settings environment of a test run.
struct Fixture {
    ktest::TempDataDir dir;
    std::vector<Message> messages;
    SettingsEnvironment env;

    // The message callback keeps a pointer to this Fixture, so a Fixture must stay where it was
    // built: a copy's env would still add to the first one's list. The other callbacks return
    // fixed answers, so expected values do not depend on the machine.
    Fixture()
    {
        env.dataPath = dir.path();
        env.winVersion = QStringLiteral("Linux");
        env.message = [this](const QString& c, const QString& t) { messages.push_back({c, t}); };
        env.picturesFolder = [] { return QStringLiteral("/home/u/Pictures"); };
        env.programsFolder = [] { return QStringLiteral("/usr/bin"); };
        // The program folder is fixed as /opt/kestrelon here, and tests that expect paths starting
        // with "./" rely on exactly this value.
        env.shortenPath = [](const QString& p) { return shortenPathToFolder(p, QStringLiteral("/opt/kestrelon")); };
    }
    QString file() const { return dir.file(settingsFileName()); }
    QString badFile() const { return dir.file(badSettingsFileName()); }

    // Starts from a new Settings on each call, so the file is really read and the AlreadyLoaded
    // answer cannot occur. In an empty directory the call also creates the file, which tests use
    // to get one. The LoadResult is dropped; tests that care about it call regValuesLoad
    // themselves.
    Settings load()
    {
        Settings s;
        regValuesLoad(s, 0, env);
        return s;
    }
    QByteArray bytes(const QString& path) const
    {
        QFile f(path);
        // EXPECT and not ASSERT, because a fatal googletest check needs a function that returns
        // void. If the file cannot be opened the test is marked failed and goes on with empty
        // bytes.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // A failed ASSERT leaves only this function, not the test that called it. The data reaches the
    // disk when f goes out of scope, so a load after the call sees all of it.
    void write(const QString& path, const QByteArray& b) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    // Writes a file from the first-start settings with changes made to them.
    void writeSettings(const std::function<void(RegistrySettings&, std::vector<DrawerSettings>&)>& change)
    {
        // The starting values come from a second Fixture with its own directory, so this one sees
        // no first start and gets no file until the write below. The text is written directly from
        // settingsXml and not through regValuesSave, which lets a test plant values for the load
        // to repair.
        Fixture other;
        Settings s = other.load();
        change(s.registry, s.drawers);
        write(file(), settingsXml(s.registry, s.drawers));
    }
    // Sets one element's raw text: drawer 0 = the group, 1..9 a queue record.
    void setElement(int drawer, const char* name, const char* text)
    {
        // Edits the file as text in the tree, so an element can hold what the struct's own type
        // could not, such as "abc" in a number. The file must exist already, so call this after
        // writeSettings, load or a save.
        pugi::xml_document doc;
        const QByteArray b = bytes(file());
        ASSERT_TRUE(doc.load_buffer(b.constData(), size_t(b.size())));
        pugi::xml_node data = doc.child("Settings").child("group").child("data");
        if (drawer > 0) {
            data = doc.child("Settings").child("queue").child("data");
            // The first data node is drawer 1, so drawer 5 takes four steps and ends on the record
            // that loads as drawers[4].
            for (int i = 1; i < drawer; ++i)
                data = data.next_sibling("data");
        }
        pugi::xml_node e = data.child(name);
        // A misspelt element name stops here with the name in the output; otherwise the text would
        // be set on an empty node and the test would run on an unchanged file.
        ASSERT_TRUE(e) << name;
        e.text().set(text);
        // Saved as Latin-1 to agree with the iso-8859-1 encoding that the settings file declares.
        ASSERT_TRUE(doc.save_file(file().toLocal8Bit().constData(), "  ", pugi::format_default, pugi::encoding_latin1));
    }
};

TEST(SettingsFile, FirstStartWritesTheFileInItsShape)
{
    Fixture fx;
    Settings s;
    EXPECT_EQ(regValuesLoad(s, 0, fx.env), LoadResult::Created);
    EXPECT_TRUE(fx.messages.empty());
    ASSERT_TRUE(QFile::exists(fx.file()));

    const QByteArray raw = fx.bytes(fx.file());
    EXPECT_TRUE(raw.startsWith(R"(<?xml version="1.0" encoding="iso-8859-1"?>)")) << raw.left(60).constData();

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(raw.constData(), size_t(raw.size())));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "Settings");
    const pugi::xml_node group = root.child("group").child("data");
    // The element counts here and for the queue records below pin the file's layout: a field added
    // to or taken from either record type has to change its number, and the first and last names
    // guard the order.
    EXPECT_EQ(std::distance(group.begin(), group.end()), 54);
    EXPECT_STREQ(group.first_child().name(), "xpsinstead");
    EXPECT_STREQ(group.last_child().name(), "smtpcafile");
    EXPECT_STREQ(group.child_value("nversion"), "180");
    // The element must be present and empty. child_value returns an empty string for a missing
    // element too, so the comparison alone would not notice if it were gone.
    ASSERT_TRUE(group.child("authpassword"));
    EXPECT_STREQ(group.child_value("authpassword"), "");

    int records = 0;
    for (pugi::xml_node d : root.child("queue").children("data")) {
        ++records;
        EXPECT_EQ(std::distance(d.begin(), d.end()), 55);
        EXPECT_STREQ(d.first_child().name(), "id");
        // Ids run from 1 in file order, so id 1 is drawers[0] and id 9 is drawers[8].
        EXPECT_EQ(d.child("id").text().as_int(), records);
        EXPECT_STREQ(d.last_child().name(), "selecttabback");
    }
    EXPECT_EQ(records, 9);

    // The defaults of a first start.
    EXPECT_EQ(s.registry.nVersion, 180);
    EXPECT_EQ(s.registry.useDefaultDays, 1);
    EXPECT_EQ(s.registry.sunColor, 0xD1877C);
    EXPECT_EQ(s.registry.monColor, 0x5E1700);
    EXPECT_EQ(s.registry.todayColor, 0x0000FF);
    EXPECT_EQ(s.registry.mouseWheel, 1);
    EXPECT_EQ(s.registry.myEmailPort, 25);
    EXPECT_EQ(s.registry.daysToPurge, 120);
    EXPECT_EQ(s.registry.screenFont, QStringLiteral("Verdana"));
    EXPECT_EQ(s.registry.timeFormat, QStringLiteral("@T7"));
    EXPECT_EQ(s.registry.defaultImageDir, QStringLiteral("/home/u/Pictures"));
    ASSERT_EQ(s.drawers.size(), 9u);
    EXPECT_EQ(s.drawers[0].wallpaper, QStringLiteral("~Yellow.bmp"));
    EXPECT_EQ(s.drawers[0].bg, 0xD7FFFF);
    EXPECT_EQ(s.drawers[6].icon, QStringLiteral("~Box2R-16-256.ico"));
    EXPECT_EQ(s.drawers[0].fontName, QStringLiteral("Verdana"));
    EXPECT_EQ(s.drawers[0].fontSize, 8);
    EXPECT_EQ(s.drawers[0].fFontSize, 10);
    // The ninth drawer alone is compared with its neighbour here: it starts with the log hidden,
    // the eighth does not.
    EXPECT_EQ(s.drawers[8].hideLog, 1);
    EXPECT_EQ(s.drawers[7].hideLog, 0);

    // A second load of the same context reads nothing.
    s.registry.myServer = QStringLiteral("changed");
    EXPECT_EQ(regValuesLoad(s, 0, fx.env), LoadResult::AlreadyLoaded);
    EXPECT_EQ(s.registry.myServer, QStringLiteral("changed"));
}

TEST(SettingsFile, ValuesSurviveSaveAndLoad)
{
    Fixture fx;
    Settings s = fx.load();
    // Mixes a character that Latin-1 has, two that it lacks, and the five that XML escapes, so
    // each way of writing a character is used once in the same string.
    const QString name = QStringLiteral("Caf\u00e9 \u20ac <&> \"q\" 'a' \U0001F600");
    s.drawers[2].nName = name;
    // An XML parser may turn a carriage return and line feed into a single line feed, so the exact
    // text has to be protected on writing to come back unchanged.
    s.drawers[2].logDesc = QStringLiteral("line1\r\nline2\tx");
    s.drawers[2].rate = -123456;                  // -1234.56
    s.drawers[4].noTheme = 0;
    // Must be 0 for the own colours to count, and bg and fg must differ, since the load puts a
    // drawer with equal entry colours back to the colour table.
    s.drawers[4].useDefaultColors = 0;
    // As a signed 32-bit number this is -2147483643, so it also checks that a negative colour
    // survives the text form.
    s.drawers[4].bg = int32_t(0x80000005u);       // a system colour
    s.drawers[4].fg = 0x112233;
    s.registry.sunLong = -2.35;
    s.registry.utc = 5.5;
    s.registry.defaultRate = 1999;                // 19.99
    s.registry.myServer = QStringLiteral("smtp.example.org");
    s.registry.sunLat = QStringLiteral("51.5");
    ASSERT_TRUE(regValuesSave(s, fx.env).ok);

    const QByteArray raw = fx.bytes(fx.file());
    // The accented letter is one Latin-1 byte, E9. The euro sign becomes a number, 0x20AC = 8364,
    // and the character beyond 16 bits is a single reference, 0x1F600 = 128512, not one for each
    // of its two UTF-16 halves.
    EXPECT_TRUE(raw.contains("Caf\xe9 &#8364; &lt;&amp;&gt; &quot;q&quot; &apos;a&apos; &#128512;")) << raw.constData();

    Fixture again;   // a fresh reader on the same file
    // Only the path is shared: again has its own message list, so the check for silence below
    // concerns this load alone. fx has to stay alive meanwhile, as it owns the directory.
    again.env.dataPath = fx.env.dataPath;
    const Settings t = again.load();
    EXPECT_TRUE(again.messages.empty());
    EXPECT_EQ(t.drawers[2].nName, name);
    EXPECT_EQ(t.drawers[2].logDesc, QStringLiteral("line1\r\nline2\tx"));
    EXPECT_EQ(t.drawers[2].rate, -123456);
    EXPECT_EQ(t.drawers[4].bg, int32_t(0x80000005u));
    EXPECT_EQ(t.drawers[4].fg, 0x112233);
    EXPECT_DOUBLE_EQ(t.registry.sunLong, -2.35);
    EXPECT_DOUBLE_EQ(t.registry.utc, 5.5);
    EXPECT_EQ(t.registry.defaultRate, 1999);
    EXPECT_EQ(t.registry.myServer, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(t.registry.sunLat, QStringLiteral("51.5"));
}

TEST(SettingsFile, ValidationAtLoad)
{
    Fixture fx;
    // The lambda's d[n] counts from 0, while setElement below counts drawers from 1: drawer 2
    // there is d[1] here, and drawer 5 is d[4].
    fx.writeSettings([](RegistrySettings& r, std::vector<DrawerSettings>& d) {
        r.daysToPurge = -5;
        r.futureDays = 0;
        r.useDefaultMail = 7;
        r.myEmailPort = 0;
        r.lNoteFontName.clear();
        r.lNoteFontStyle = 0;
        r.lNoteFontSize = 0;
        r.timeFormat.clear();
        r.mouseWheel = 21;
        r.useDefaultDays = 0;
        r.sunColor = 0x123456;
        d[0].fFontSize = 0;          // becomes 9, the text size stays
        d[0].fontSize = 12;
        // A name made only of spaces counts as no name, as the empty fFontName does.
        d[1].fontName = QStringLiteral("   ");
        d[1].fontStyle = 0;
        d[1].fFontName.clear();
        d[2].hideContact = 5;
        d[2].logPicture = 2;
        d[2].unitsAs.clear();
        d[2].logRange.clear();
        d[2].logDesc = QStringLiteral("   spaced   ");
        d[3].useDefaultColors = 0;   // equal entry colours: back to the colour table
        d[3].defaultWallpaper = 0;
        d[3].wallpaper = QStringLiteral("/opt/kestrelon/walls/mine.jpg");
        d[3].bg = d[3].fg = 0x777777;
        d[4].useDefaultColors = 0;   // readable own colours stay
        d[4].bg = 0x010101;
        d[4].fg = 0x020202;
        // The stored id is not believed: the fifth record gets id 5 from its place in the file.
        d[4].id = 77;
        // With all three parts shown in the ninth drawer, the load hides all three again.
        d[8].hideLog = d[8].hideApplications = d[8].hideImage = 0;
    });
    // These edits follow writeSettings because it replaces the whole file and would undo them.
    fx.setElement(2, "fontsize", "abc");           // not a number: 0, then 9
    fx.setElement(5, "grb1", "99999999999");       // out of range: 0
    // 4294967295 is 0xFFFFFFFF, the same 32 bits as -1, so it is accepted, while 99999999999 above
    // does not fit in 32 bits at all.
    fx.setElement(5, "selectback", "4294967295");  // written unsigned: -1
    fx.setElement(0, "nohelponstart", "1");

    const Settings s = fx.load();
    // Repairs of single values are silent; messages are for a file that cannot be used as a whole.
    EXPECT_TRUE(fx.messages.empty());
    const RegistrySettings& r = s.registry;
    EXPECT_EQ(r.daysToPurge, 120);
    EXPECT_EQ(r.futureDays, 1);
    EXPECT_EQ(r.useDefaultMail, 0);
    EXPECT_EQ(r.myEmailPort, 25);
    EXPECT_EQ(r.lNoteFontName, QStringLiteral("Verdana"));
    EXPECT_EQ(r.lNoteFontStyle, 400);
    EXPECT_EQ(r.lNoteFontSize, 10);
    EXPECT_EQ(r.timeFormat, QStringLiteral("@T7"));
    EXPECT_EQ(r.mouseWheel, 1);
    EXPECT_EQ(r.sunColor, 0x123456);   // own day colours kept while useDefaultDays is 0
    EXPECT_EQ(r.noHelpOnStart, 1);

    EXPECT_EQ(s.drawers[0].fontSize, 12);
    EXPECT_EQ(s.drawers[0].fFontSize, 9);
    EXPECT_EQ(s.drawers[1].fontSize, 9);
    // The replacements for a damaged record are not the first-start values: a missing font name
    // gives Arial and a size of 0 gives 9, where a new file has Verdana and 8.
    EXPECT_EQ(s.drawers[1].fontName, QStringLiteral("Arial"));
    EXPECT_EQ(s.drawers[1].fontStyle, 400);
    EXPECT_EQ(s.drawers[1].fFontName, QStringLiteral("Courier New"));
    EXPECT_EQ(s.drawers[2].hideContact, 0);
    EXPECT_EQ(s.drawers[2].logPicture, 0);
    EXPECT_EQ(s.drawers[2].unitsAs, QStringLiteral("T"));
    EXPECT_EQ(s.drawers[2].logRange, QStringLiteral("M"));
    EXPECT_EQ(s.drawers[2].logDesc, QStringLiteral("spaced"));
    EXPECT_EQ(s.drawers[4].grb1, 0);
    EXPECT_EQ(s.drawers[4].selectBack, -1);
    EXPECT_EQ(s.drawers[3].useDefaultColors, 1);
    EXPECT_EQ(s.drawers[3].bg, 0xFFEEE8);
    // Going back to the table colours brings the drawer's own wallpaper back as well, so mine.jpg
    // is given up together with the equal colours.
    EXPECT_EQ(s.drawers[3].wallpaper, QStringLiteral("~Blue.bmp"));
    EXPECT_EQ(s.drawers[4].bg, 0x010101);
    EXPECT_EQ(s.drawers[4].id, 5);
    EXPECT_EQ(s.drawers[8].hideLog, 1);
    EXPECT_EQ(s.drawers[8].hideApplications, 1);
    EXPECT_EQ(s.drawers[8].hideImage, 1);
}

// Font sizes the Options window could not have written (by hand, or a damaged
// file; a list font of 32,000 points held the main window black with 2.4 GB)
// come back inside what it offers; the sizes it offers stay.
TEST(SettingsFile, FontSizesOutsideWhatOptionsOffersComeBackInside)
{
    Fixture fx;
    fx.writeSettings([](RegistrySettings& r, std::vector<DrawerSettings>& d) {
        r.lNoteFontSize = 32000;
        d[0].fontSize = 32000;
        d[0].fFontSize = -3;
        // The limits themselves are valid: sizes equal to kFontSizeMax and kFontSizeMin must pass
        // unchanged, which would catch a comparison that is off by one.
        d[1].fontSize = kFontSizeMax;
        d[1].fFontSize = kFontSizeMin;
    });
    const Settings s = fx.load();
    // The list font has its own upper limit, separate from the one for the drawer fonts.
    EXPECT_EQ(s.registry.lNoteFontSize, kListFontSizeMax);
    EXPECT_EQ(s.drawers[0].fontSize, kFontSizeMax);
    EXPECT_EQ(s.drawers[0].fFontSize, kFontSizeMin);
    EXPECT_EQ(s.drawers[1].fontSize, kFontSizeMax);
    EXPECT_EQ(s.drawers[1].fFontSize, kFontSizeMin);
}

// The list line height, the time step and the clock picture, each of which
// did harm outside what the program offers (rows one pixel high, "Add log"
// ending the program, a clock gone for good), come back inside it at load;
// what the program offers stays as the file has it.
TEST(SettingsFile, ListLineTimeStepAndClockOutsideWhatTheProgramOffersComeBackInside)
{
    // One row: the three values put in the file, then the three wanted after the load.
    struct Case {
        int32_t extraLineHeight, timeStep;
        const char* timeFormat;
        int32_t wantExtraLineHeight, wantTimeStep;
        const char* wantTimeFormat;
    };
    // Line height is held between 0 and its maximum, and the time step only from above, so -5
    // stays -5. A clock text that is not accepted becomes "@T7", while an accepted one keeps its
    // spelling: " @t8 " comes back with its spaces and small letter. The row with kTimeStepMax + 1
    // tests the first step past the limit.
    const Case cases[] = {
        {-50, -5, "@S255", 0, -5, "@T7"},   // a step of 0 or less is no step, wherever it is used
        {2000000000, 268435456, "@P<#P", kExtraLineHeightMax, kTimeStepMax, "@T7"},
        {300, kTimeStepMax + 1, "@T2", kExtraLineHeightMax, kTimeStepMax, "@T7"},
        {0, 0, "", 0, 0, "@T7"},
        {kExtraLineHeightMax, kTimeStepMax, " @t8 ", kExtraLineHeightMax, kTimeStepMax, " @t8 "},
        {3, 15, "@T1", 3, 15, "@T1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 \"%3\"").arg(c.extraLineHeight).arg(c.timeStep).arg(QString::fromLatin1(c.timeFormat)).toStdString());
        // A new Fixture for each row, so no file or message from the row before is left.
        Fixture fx;
        fx.writeSettings([&](RegistrySettings& r, std::vector<DrawerSettings>&) {
            r.extraLineHeight = c.extraLineHeight;
            r.timeStep = c.timeStep;
            r.timeFormat = QString::fromLatin1(c.timeFormat);
        });
        const Settings s = fx.load();
        EXPECT_EQ(s.registry.extraLineHeight, c.wantExtraLineHeight);
        EXPECT_EQ(s.registry.timeStep, c.wantTimeStep);
        EXPECT_EQ(s.registry.timeFormat, QString::fromLatin1(c.wantTimeFormat));
        EXPECT_TRUE(fx.messages.empty());
    }
}

TEST(SettingsFile, SunPlaceAndFontStylesOutsideWhatTheProgramTakesComeBackInside)
{
    // One row: the values put in the file, then those wanted. The single style is planted in three
    // places, the list font and both fonts of the first drawer, which must follow one rule.
    struct Case {
        double sunLong, utc;
        const char* sunLat;
        int32_t sunOffset, style;
        double wantLong, wantUtc;
        const char* wantLat;
        int32_t wantOffset, wantStyle;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Finite numbers beyond a limit go to that limit, so 1e308 gives 180 and a utc of 25 gives 24,
    // but infinity gives 0. The latitude is text: it is rewritten with six decimals only when it
    // had to change, so "-95.5" becomes "-90.000000" and "64.25" stays. The sun offset runs from
    // kSunOffsetMin to 0. For styles, 0x1000 beside 700 is accepted, while 0x8000 beside 700,
    // 4095, -1 and 0 become 400.
    const Case cases[] = {
        {1e308, -1e308, "1e308", 500, 4095, 180, -24, "90.000000", 0, 400},
        {-1e308, inf, "-95.5", -1000000, -1, -180, 0, "-90.000000", kSunOffsetMin, 400},
        {-inf, 25, "inf", 1, 0x8000 | 700, 0, 24, "0.000000", 0, 400},
        {12.5, -5.5, "64.25", -7, 0x1000 | 700, 12.5, -5.5, "64.25", -7, 0x1000 | 700},   // kept as it is
        {0, 0, "north", 0, 0, 0, 0, "north", 0, 400},   // a latitude that is no number reads as 0 where it is used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 \"%3\" %4 %5").arg(c.sunLong).arg(c.utc).arg(QString::fromLatin1(c.sunLat)).arg(c.sunOffset).arg(c.style).toStdString());
        Fixture fx;
        fx.writeSettings([&](RegistrySettings& r, std::vector<DrawerSettings>& d) {
            r.sunLong = c.sunLong;
            r.utc = c.utc;
            r.sunLat = QString::fromLatin1(c.sunLat);
            r.sunOffset = c.sunOffset;
            r.lNoteFontStyle = c.style;
            d[0].fontStyle = c.style;
            d[0].fFontStyle = c.style;
        });
        const Settings s = fx.load();
        // Exact comparison works because the wanted numbers are whole or end in .5, which a double
        // holds without rounding.
        EXPECT_EQ(s.registry.sunLong, c.wantLong);
        EXPECT_EQ(s.registry.utc, c.wantUtc);
        EXPECT_EQ(s.registry.sunLat, QString::fromLatin1(c.wantLat));
        EXPECT_EQ(s.registry.sunOffset, c.wantOffset);
        EXPECT_EQ(s.registry.lNoteFontStyle, c.wantStyle);
        EXPECT_EQ(s.drawers[0].fontStyle, c.wantStyle);
        EXPECT_EQ(s.drawers[0].fFontStyle, c.wantStyle);
    }
}

TEST(SettingsFile, PathsAreMadeRelativeToTheProgramFolder)
{
    Fixture fx;
    fx.writeSettings([](RegistrySettings& r, std::vector<DrawerSettings>& d) {
        r.playSound = QStringLiteral("/opt/kestrelon/sounds/ding.wav");
        r.folderApp = QStringLiteral("/usr/bin/nautilus");
        // An empty folder is filled from env.programsFolder, which gives the /usr/bin expected
        // below.
        r.defaultAppDir.clear();
        d[0].docDir = QStringLiteral("/opt/kestrelon");
        // The spaces are removed before the path is shortened; with them in front it would not
        // begin with the program folder.
        d[0].logDir = QStringLiteral("  /opt/kestrelon/logs  ");
    });
    const Settings s = fx.load();
    EXPECT_EQ(s.registry.playSound, QStringLiteral("./sounds/ding.wav"));
    EXPECT_EQ(s.registry.folderApp, QStringLiteral("/usr/bin/nautilus"));
    EXPECT_EQ(s.registry.defaultAppDir, QStringLiteral("/usr/bin"));
    EXPECT_EQ(s.drawers[0].docDir, QStringLiteral("./"));
    EXPECT_EQ(s.drawers[0].logDir, QStringLiteral("./logs"));
}

TEST(SettingsFile, OlderVersionResetsEveryDrawerToDefaultColours)
{
    // 180 is the current version and acts as the control: the same own colours must survive there
    // and be reset for 0 and 1.
    for (int version : {0, 1, 180}) {
        SCOPED_TRACE(version);
        Fixture fx;
        fx.writeSettings([&](RegistrySettings& r, std::vector<DrawerSettings>& d) {
            r.nVersion = version;
            for (DrawerSettings& x : d) {
                x.useDefaultColors = 0;
                x.defaultWallpaper = 0;
                x.wallpaper = QStringLiteral("own.jpg");
                x.noTheme = 1;
                // The two colours differ so that the rule for equal entry colours cannot reset
                // them, and the version is the only reason left for a change.
                x.bg = 0x101010;
                x.fg = 0x202020;
            }
        });
        bool resetCalled = false;
        // Called only in the run with version 180. An upgrade clears noTheme itself and leaves the
        // callback alone.
        fx.env.resetNoTheme = [&](Settings&, DrawerSettings&) { resetCalled = true; };
        const Settings s = fx.load();
        const bool upgrade = version != 180;
        EXPECT_EQ(s.registry.nVersion, 180);
        for (const DrawerSettings& x : s.drawers) {
            EXPECT_EQ(x.useDefaultColors, upgrade ? 1 : 0);
            EXPECT_EQ(x.noTheme, upgrade ? 0 : 1);
            EXPECT_EQ(x.bg, upgrade ? drawerColours(x.id).bg : 0x101010);
        }
        EXPECT_EQ(s.drawers[0].wallpaper, upgrade ? QStringLiteral("~Yellow.bmp") : QStringLiteral("own.jpg"));
        EXPECT_EQ(resetCalled, !upgrade);
    }
}

TEST(SettingsFile, WrongDrawerCountGivesDefaultsAndKeepsTheFile)
{
    Fixture fx;
    fx.writeSettings([](RegistrySettings& r, std::vector<DrawerSettings>& d) {
        r.myServer = QStringLiteral("mail.example.org");
        // Leaves eight well-formed records, so the file parses and only the count is wrong.
        d.pop_back();
        d[0].nName = QStringLiteral("Mine");
    });
    const QByteArray original = fx.bytes(fx.file());
    // A bad copy from an earlier failure is already there, to show that the new one replaces it.
    fx.write(fx.badFile(), "an older copy");

    Settings s;
    EXPECT_EQ(regValuesLoad(s, 0, fx.env), LoadResult::Defaulted);
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(fx.messages[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(fx.messages[0].text.contains(QStringLiteral("holds 8 drawer records"))) << fx.messages[0].text.toStdString();
    ASSERT_EQ(s.drawers.size(), 9u);
    // None of the eight readable records is used: the drawers all go back to defaults together, so
    // the name "Mine" is gone from memory and remains only in the files.
    EXPECT_EQ(s.drawers[0].nName, QString());
    EXPECT_EQ(s.drawers[0].bg, 0xD7FFFF);
    EXPECT_EQ(s.registry.myServer, QStringLiteral("mail.example.org"));   // the group was fine
    EXPECT_EQ(fx.bytes(fx.badFile()), original);
    EXPECT_EQ(fx.bytes(fx.file()), original);   // not rewritten until a save
}

TEST(SettingsFile, TruncatedFileGivesMessagesDefaultsAndABadCopy)
{
    Fixture fx;
    fx.writeSettings([](RegistrySettings& r, std::vector<DrawerSettings>&) { r.myServer = QStringLiteral("lost"); });
    QByteArray raw = fx.bytes(fx.file());
    // Half a file has no closing tags, so it is not XML any more and, unlike a wrong drawer count,
    // the group cannot be kept either.
    raw.truncate(raw.size() / 2);
    fx.write(fx.file(), raw);

    Settings s;
    EXPECT_EQ(regValuesLoad(s, 0, fx.env), LoadResult::Defaulted);
    // Two messages without a caption carry the parser's error, then one captioned "Error" follows,
    // the same caption as for a wrong drawer count.
    ASSERT_EQ(fx.messages.size(), 3u);
    EXPECT_TRUE(fx.messages[0].text.startsWith(QStringLiteral("MyXML.Load 1 Error = ")));
    EXPECT_NE(fx.messages[0].text, QStringLiteral("MyXML.Load 1 Error = 0"));
    EXPECT_EQ(fx.messages[0].caption, QString());
    EXPECT_TRUE(fx.messages[1].text.startsWith(QStringLiteral("MyXML.Load 2 Error = ")));
    EXPECT_EQ(fx.messages[2].caption, QStringLiteral("Error"));
    EXPECT_EQ(fx.bytes(fx.badFile()), raw);

    // Defaults of a first start, group included.
    EXPECT_EQ(s.registry.myServer, QString());
    EXPECT_EQ(s.registry.useDefaultDays, 1);
    EXPECT_EQ(s.registry.sunColor, 0xD1877C);
    ASSERT_EQ(s.drawers.size(), 9u);

    // The next save writes a whole, readable file again.
    ASSERT_TRUE(regValuesSave(s, fx.env).ok);
    // The list grows over the life of the Fixture, so the three messages from the failed load have
    // to go before silence can be checked.
    fx.messages.clear();
    EXPECT_EQ(fx.load().drawers.size(), 9u);
    EXPECT_TRUE(fx.messages.empty());
}

TEST(SettingsFile, PasswordNeverReachesTheFileAndLastsTheRun)
{
    // The session password belongs to the process, not to a Settings, so it is emptied here and
    // again at the end to keep the tests independent of their order.
    setSessionSmtpPassword(QString());
    Fixture fx;
    Settings a = fx.load();
    // Loaded before a gets its password, so b holds an empty one. Its later save must read that as
    // unchanged, not as a wish to clear the password.
    Settings b = fx.load();
    a.registry.authPassword = QStringLiteral("s3cret-pw");
    ASSERT_TRUE(regValuesSave(a, fx.env).ok);
    EXPECT_FALSE(fx.bytes(fx.file()).contains("s3cret-pw"));
    EXPECT_EQ(a.registry.authPassword, QStringLiteral("s3cret-pw"));   // kept in memory

    // Another context that did not touch the password does not wipe it.
    b.registry.myServer = QStringLiteral("smtp.example.org");
    ASSERT_TRUE(regValuesSave(b, fx.env).ok);
    EXPECT_EQ(sessionSmtpPassword(), QStringLiteral("s3cret-pw"));

    // A context loaded later gets it; a password found in a file is never taken.
    fx.setElement(0, "authpassword", "from-file");
    const Settings c = fx.load();
    EXPECT_EQ(c.registry.authPassword, QStringLiteral("s3cret-pw"));
    Settings d = fx.load();
    // The text planted in the file is not carried over by a load and save: the element is written
    // without it.
    ASSERT_TRUE(regValuesSave(d, fx.env).ok);
    EXPECT_FALSE(fx.bytes(fx.file()).contains("from-file"));
    setSessionSmtpPassword(QString());
}

TEST(SettingsFile, SaveKeepsWhatAnotherWindowSavedMeanwhile)
{
    Fixture fx;
    Settings a = fx.load();
    // Both contexts start from the same file. A save writes only the fields its own context has
    // changed, so b, which still holds the old server and drawer name, leaves the values saved by
    // a in place. This works field by field, even inside one drawer: the name comes from a and the
    // font size from b.
    Settings b = fx.load();
    a.registry.myServer = QStringLiteral("smtp.a.org");
    a.drawers[4].nName = QStringLiteral("From A");
    ASSERT_TRUE(regValuesSave(a, fx.env).ok);
    b.registry.daysToPurge = 30;
    b.drawers[4].fontSize = 14;
    ASSERT_TRUE(regValuesSave(b, fx.env).ok);

    Settings c = fx.load();
    EXPECT_EQ(c.registry.myServer, QStringLiteral("smtp.a.org"));
    EXPECT_EQ(c.drawers[4].nName, QStringLiteral("From A"));
    EXPECT_EQ(c.registry.daysToPurge, 30);
    EXPECT_EQ(c.drawers[4].fontSize, 14);

    // The same field changed in two windows: the later save wins; a field
    // saved earlier is not written again by a later save of the same window.
    a.registry.myServer = QStringLiteral("smtp.a2.org");
    ASSERT_TRUE(regValuesSave(a, fx.env).ok);
    // c still holds smtp.a.org from its load and has not touched it, so this save changes the
    // purge days to 45 and leaves smtp.a2.org alone.
    c.registry.daysToPurge = 45;
    ASSERT_TRUE(regValuesSave(c, fx.env).ok);
    const Settings d = fx.load();
    EXPECT_EQ(d.registry.myServer, QStringLiteral("smtp.a2.org"));
    EXPECT_EQ(d.registry.daysToPurge, 45);
}

TEST(SettingsFile, FailedSaveIsReportedAndLeavesNothingBehind)
{
    Fixture fx;
    Settings s = fx.load();
    fx.messages.clear();
    SettingsEnvironment gone = fx.env;
    // The parent folders do not exist, so no file can be created there and the save has to fail.
    gone.dataPath = fx.dir.file(QStringLiteral("missing/deeper"));
    const SaveResult r = regValuesSave(s, gone);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("MyXML.Save 1 Error = "))) << r.error.toStdString();
    ASSERT_EQ(fx.messages.size(), 1u);
    // The caller and the user get the same text, once each.
    EXPECT_EQ(fx.messages[0].text, r.error);

    // A context that never loaded does not overwrite the file with no drawers.
    const QByteArray before = fx.bytes(fx.file());
    Settings never;
    EXPECT_FALSE(regValuesSave(never, fx.env).ok);
    EXPECT_EQ(fx.bytes(fx.file()), before);
    EXPECT_EQ(QDir(fx.dir.path()).entryList(QDir::Files).size(), 1);   // no temporary file left
}

// A settings file the user made read-only is left as it is: the save fails
// with the usual message, which names the file.
TEST(SettingsFile, AReadOnlyFileIsKeptAndTheSaveSaysSo)
{
    Fixture fx;
    Settings s = fx.load();
    fx.messages.clear();
    const QByteArray before = fx.bytes(fx.file());
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(fx.file(), readOnly));
    s.registry.myServer = QStringLiteral("smtp.changed.org");
    const SaveResult r = regValuesSave(s, fx.env);
    EXPECT_FALSE(r.ok);
    // The parts between the bars are the error number, the full file name and the reason. The
    // number comes from Qt's enum, so the test does not fix its value.
    EXPECT_EQ(r.error, QStringLiteral("MyXML.Save 1 Error = %1|%2|the file is read-only").arg(int(QFileDevice::WriteError)).arg(fx.file()));
    ASSERT_EQ(fx.messages.size(), 1u);
    EXPECT_EQ(fx.messages[0].text, r.error);
    EXPECT_EQ(fx.bytes(fx.file()), before);
    // The permissions are checked besides the bytes, because a file replaced by an equal new one
    // could have become writable.
    EXPECT_FALSE(QFile::permissions(fx.file()) & QFile::WriteOwner);
    EXPECT_EQ(QDir(fx.dir.path()).entryList(QDir::Files).size(), 1);   // no temporary file left
}

// The settings saved on a full disk (at exit, say): the message says the
// disk is full, with the system's words, and what the file holds now; the
// file is as it was. (A real write cut short by a full disk gives these
// words: tests/platform/durablefile_test.cpp.)
TEST(SettingsFile, AFullDiskIsSaidAndTheFileKeepsTheSettingsSavedBefore)
{
    // Taken from the system and not written out, as the wording differs between platforms and
    // languages.
    const QString noRoom = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const bool fileThere : {true, false}) {
        SCOPED_TRACE(fileThere ? "over the file" : "no file yet");
        Fixture fx;
        Settings s = fx.load();
        fx.messages.clear();
        if (!fileThere)
            ASSERT_TRUE(QFile::remove(fx.file()));
        const QByteArray before = fileThere ? fx.bytes(fx.file()) : QByteArray();
        // Keeps a copy of the real operations. The table is shared by the whole process, so it is
        // restored straight after the save, before any check can leave the test early.
        const DurableFileOps system = durableFileOps();
        // Stands in for a write that fails halfway: it leaves a file at the path and returns a
        // text, which the save takes as failure. The file left there is what the save must clean
        // up.
        durableFileOps().write = [&](const QString& path, const QByteArray&) {
            QFile(path).open(QIODevice::WriteOnly);   // the part written before the disk filled
            return noRoom;
        };
        s.registry.myServer = QStringLiteral("smtp.changed.org");
        const SaveResult r = regValuesSave(s, fx.env);
        durableFileOps() = system;
        EXPECT_FALSE(r.ok);
        // The three texts go into one arg call, which fills their places in a single pass, so a
        // percent sign in the path or system text is not taken for a place marker.
        EXPECT_EQ(r.error, QStringLiteral("MyXML.Save 1 Error = %1|%2|The disk is full (%3): the settings were not saved. %4")
                               .arg(int(QFileDevice::WriteError))
                               .arg(fx.file(), noRoom,
                                    fileThere ? QStringLiteral("The file keeps the settings saved before.")
                                              : QStringLiteral("No settings file was made.")));
        ASSERT_EQ(fx.messages.size(), 1u);
        EXPECT_EQ(fx.messages[0].text, r.error);
        EXPECT_EQ(QFile::exists(fx.file()), fileThere);
        if (fileThere)
            EXPECT_EQ(fx.bytes(fx.file()), before);
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // counted.
        EXPECT_EQ(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), fileThere ? 1 : 0) << "no temporary file left";
    }
}

TEST(Settings, GetNSettingsFetchesOneDrawer)
{
    Fixture fx;
    Settings s = fx.load();
    // Drawers are numbered from 1 here, so 3 fetches drawers[2] into ns. A number outside 1 to 9
    // returns false and leaves both settingsDrawer and ns on the drawer fetched before.
    ASSERT_TRUE(getNSettings(s, 3));
    EXPECT_EQ(s.settingsDrawer, 3);
    EXPECT_EQ(s.ns.wallpaper, QStringLiteral("~Orange.bmp"));
    EXPECT_FALSE(getNSettings(s, 10));
    EXPECT_FALSE(getNSettings(s, 0));
    EXPECT_EQ(s.settingsDrawer, 3);
    EXPECT_EQ(s.ns.id, 3);
    s.ns.nName = QStringLiteral("Renamed");
    // Takes no drawer number: the record to overwrite is found from s itself, here the third.
    ASSERT_TRUE(putNSettings(s));
    EXPECT_EQ(s.drawers[2].nName, QStringLiteral("Renamed"));
}

TEST(Settings, SmallHelpers)
{
    EXPECT_EQ(programCaption(), QStringLiteral("Kestrelon 1.80"));

    // Both kinds of slash separate folders, whatever the platform. A leading tilde and outer
    // spaces are dropped, and a path that ends in a slash has no file name, so it comes back
    // whole.
    const std::pair<const char*, const char*> names[] = {
        {"~Gray.bmp", "Gray.bmp"},
        {"C:\\Pictures\\walls\\sea.jpg", "sea.jpg"},
        {"/home/u/walls/sea.jpg", "sea.jpg"},
        {"C:\\Pictures\\", "C:\\Pictures\\"},
        {"  plain.bmp  ", "plain.bmp"},
        {"", ""},
    };
    for (const auto& [in, out] : names)
        EXPECT_EQ(filenameOnly(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // The version is recognised by a part of its text, as "WinVista" within a longer name shows,
    // and a system that matches none gets Verdana.
    const std::pair<const char*, const char*> fonts[] = {
        {"Microsoft WinVista Home", "Segoe UI"},
        {"WIN XP SP3", "Tahoma"},
        {"Win 7 Ultimate", "Segoe UI"},
        {"Linux", "Verdana"},
    };
    for (const auto& [version, font] : fonts)
        EXPECT_EQ(defaultFontName(QString::fromUtf8(version)), QString::fromUtf8(font)) << version;
    // A font given as the second argument wins over the one for the system.
    EXPECT_EQ(defaultFontName(QStringLiteral("Linux"), QStringLiteral("Arial")), QStringLiteral("Arial"));

    const QString prog = QStringLiteral("/opt/kn");
    EXPECT_EQ(shortenPathToFolder(QStringLiteral("/opt/kn/a/b.txt"), prog), QStringLiteral("./a/b.txt"));
    EXPECT_EQ(shortenPathToFolder(QStringLiteral("/opt/kn"), prog), QStringLiteral("./"));
    // Shares its first letters with /opt/kn but is another folder, so the match must end at a
    // whole folder name.
    EXPECT_EQ(shortenPathToFolder(QStringLiteral("/opt/knother/x"), prog), QStringLiteral("/opt/knother/x"));
    EXPECT_EQ(shortenPathToFolder(QStringLiteral("~Blue.bmp"), prog), QStringLiteral("~Blue.bmp"));
}

} // namespace

TEST(SettingsFile, AFileWithoutTheMailSecurityFieldsLoadsWithTheirDefaults)
{
    Fixture fx;
    Settings s = fx.load();
    s.registry.smtpSecurity = 2;
    s.registry.smtpCertificate = QStringLiteral("AB:CD");
    s.registry.smtpCaFile = QStringLiteral("/etc/ca.pem");
    ASSERT_TRUE(regValuesSave(s, fx.env).ok);
    // Shows that the value really was in the file, so the defaults found later can only come from
    // the missing elements.
    EXPECT_EQ(fx.load().registry.smtpSecurity, 2);

    // The same file as an older program wrote it.
    pugi::xml_document doc;
    const QByteArray b = fx.bytes(fx.file());
    ASSERT_TRUE(doc.load_buffer(b.constData(), size_t(b.size())));
    pugi::xml_node data = doc.child("Settings").child("group").child("data");
    for (const char* name : {"smtpsecurity", "smtpcertificate", "smtpcafile"})
        ASSERT_TRUE(data.remove_child(name)) << name;
    // Has to be saved before setElement, which reads the file again from disk.
    ASSERT_TRUE(doc.save_file(fx.file().toLocal8Bit().constData(), "  ", pugi::format_default, pugi::encoding_latin1));
    fx.setElement(0, "myserver", "smtp.example.org");
    const Settings old = fx.load();
    EXPECT_TRUE(fx.messages.empty());
    // The server set above proves that the rest of the group was read, and that the load did not
    // fall back to defaults for the whole file.
    EXPECT_EQ(old.registry.myServer, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(old.registry.smtpSecurity, 0);
    EXPECT_TRUE(old.registry.smtpCertificate.isEmpty());
    EXPECT_TRUE(old.registry.smtpCaFile.isEmpty());
}
