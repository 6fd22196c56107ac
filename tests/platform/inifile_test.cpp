/*
 * Checks settings and window places kept in an ini file, each test in a temporary folder of its
 * own. Values are put through one IniFile, written by sync(), and read back through a new one or
 * as raw bytes, so that both the round trip and the text on disk are covered. Older section names,
 * fallbacks for missing or bad values, and saves that change nothing are tried as well.
 */
#include "platform/inifile.h"

#include "support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kn;

TEST(IniFile, WindowPlacesSurviveReopening)
{
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("Kestrelon.ini"));
    {
        // The block ends this object's life before the file is opened again, so the values below
        // come from disk and not from its memory.
        IniFile ini(path);
        // A section with no place stored gives an empty optional, which a caller can tell from a
        // window at 0, 0.
        EXPECT_FALSE(ini.windowPlace(QStringLiteral("MainWindow")).has_value());
        ini.putWindowPlace(QStringLiteral("MainWindow"), {10, 20, 300, 400, false});
        ini.putWindowPlace(QStringLiteral("Brw:ThreadQ"), {-5, 7, 100, 50, true});
        // An equals sign and a semicolon have meanings of their own in an ini file, so this value
        // shows whether text is kept whole.
        ini.putText(QStringLiteral("Win:TimePick"), QStringLiteral("Note"), QStringLiteral("a=b; c"));
        EXPECT_TRUE(ini.sync());
    }
    IniFile ini(path);
    const auto main = ini.windowPlace(QStringLiteral("MainWindow"));
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->x, 10);
    EXPECT_EQ(main->y, 20);
    EXPECT_EQ(main->width, 300);
    EXPECT_EQ(main->height, 400);
    EXPECT_FALSE(main->maximized);
    const auto threads = ini.windowPlace(QStringLiteral("Brw:ThreadQ"));
    ASSERT_TRUE(threads.has_value());
    EXPECT_EQ(threads->x, -5);
    EXPECT_TRUE(threads->maximized);
    EXPECT_TRUE(ini.contains(QStringLiteral("MainWindow"), QStringLiteral("XPos")));
    EXPECT_FALSE(ini.contains(QStringLiteral("ShowMeWhere"), QStringLiteral("XPos")));
    EXPECT_EQ(ini.text(QStringLiteral("Win:TimePick"), QStringLiteral("Note")), u"a=b; c");

    // Reading the raw bytes pins the key names and the 0 for false, which a round trip through
    // IniFile alone would not notice changing.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_TRUE(content.contains("[MainWindow]"));
    EXPECT_TRUE(content.contains("XPos=10"));
    EXPECT_TRUE(content.contains("Maximize=0"));
}

// Sections are written as the program names them, and the percent-encoded
// names an older file holds read as the same sections; values that would
// not read back as they stand survive quoted.
TEST(IniFile, SectionsAreWrittenPlainAndOlderEncodedOnesRead)
{
    // Each value has something a plain ini line could lose: a separator, outer spaces, or
    // backslashes and quotes. The last needs no quoting and is there for comparison.
    const std::pair<const char*, const char*> kOddValues[] = {
        {"Equals", "a=b; c"}, {"Padded", " padded "}, {"Quoted", "back\\slash \"quoted\""}, {"Plain", "plain"}};
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("Kestrelon.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // %3A is the percent-encoded colon. The file is written by hand here, and closed at the
        // end of the block, before IniFile reads it.
        f.write("[Win%3ACalculator]\nXPos=12\nYPos=34\n\n[BRW%3ADayView]\nWidth=645\n");
    }
    {
        IniFile ini(path);
        const auto calc = ini.windowPlace(QStringLiteral("Win:Calculator"));
        ASSERT_TRUE(calc.has_value());
        EXPECT_EQ(calc->x, 12);
        EXPECT_EQ(calc->y, 34);
        EXPECT_EQ(ini.integer(QStringLiteral("BRW:DayView"), QStringLiteral("Width")), 645);
        // One older section is changed and the other merely read, yet both must be plain after
        // sync(): saving renames the encoded sections that were not touched too.
        ini.putInteger(QStringLiteral("Win:Calculator"), QStringLiteral("XPos"), 56);
        for (const auto& [key, value] : kOddValues)
            ini.putText(QStringLiteral("Frm:Odd"), QString::fromLatin1(key), QString::fromUtf8(value));
        ASSERT_TRUE(ini.sync());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_TRUE(content.contains("[Win:Calculator]")) << content.toStdString();
    EXPECT_TRUE(content.contains("[BRW:DayView]")) << content.toStdString();
    // None of the values holds a percent sign, so one found here would be left from an encoded
    // name.
    EXPECT_FALSE(content.contains('%')) << content.toStdString();
    IniFile ini(path);
    EXPECT_EQ(ini.integer(QStringLiteral("Win:Calculator"), QStringLiteral("XPos")), 56);
    for (const auto& [key, value] : kOddValues)
        EXPECT_EQ(ini.text(QStringLiteral("Frm:Odd"), QString::fromLatin1(key)), QString::fromUtf8(value)) << key;
}

TEST(IniFile, IntegersFallBackAndKeysCanBeRemoved)
{
    ktest::TempDataDir dir;
    IniFile ini(dir.file(QStringLiteral("Kestrelon.ini")));
    // The whole text has to be a number: "12x" gives the fallback 7 below, not 12.
    ini.putText(QStringLiteral("S"), QStringLiteral("Bad"), QStringLiteral("12x"));
    ini.putInteger(QStringLiteral("S"), QStringLiteral("Good"), -42);
    EXPECT_EQ(ini.integer(QStringLiteral("S"), QStringLiteral("Bad"), 7), 7);
    EXPECT_EQ(ini.integer(QStringLiteral("S"), QStringLiteral("Good"), 7), -42);
    EXPECT_EQ(ini.integer(QStringLiteral("S"), QStringLiteral("Missing"), 3), 3);
    EXPECT_EQ(ini.text(QStringLiteral("S"), QStringLiteral("Missing"), QStringLiteral("d")), u"d");
    ini.remove(QStringLiteral("S"), QStringLiteral("Good"));
    EXPECT_FALSE(ini.contains(QStringLiteral("S"), QStringLiteral("Good")));
    // Maximize alone is a stored place.
    ini.putInteger(QStringLiteral("Calc"), QStringLiteral("Maximize"), 1);
    const auto place = ini.windowPlace(QStringLiteral("Calc"));
    // One key is enough for a place to exist. The keys that are missing read as 0, so a place
    // returned may have no width, and code that uses it must allow for that.
    ASSERT_TRUE(place.has_value());
    EXPECT_TRUE(place->maximized);
    EXPECT_EQ(place->width, 0);
}

// Values the file holds already are not written again: a window closed where
// it opened does not rewrite (and sync) the file. A changed one is written.
TEST(IniFile, UnchangedValuesLeaveTheFileUnwritten)
{
    ktest::TempDataDir dir;
    const QString path = dir.file(QStringLiteral("Kestrelon.ini"));
    // The leading comment and the order of the keys are part of what is compared, so the file must
    // stay the same byte for byte.
    const QByteArray original = "; written by hand\n[MainWindow]\nXPos=10\nYPos=20\nWidth=300\nHeight=400\nMaximize=0\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    // Opens the file afresh at each call to see what is on disk at that moment. A file that cannot
    // be opened gives empty bytes, which fail the first comparison.
    const auto content = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        IniFile ini(path);
        ini.putWindowPlace(QStringLiteral("MainWindow"), {10, 20, 300, 400, false});
        // Removing a key that is not there counts as no change either, and sync() still reports
        // success when it has nothing to write.
        ini.remove(QStringLiteral("MainWindow"), QStringLiteral("Missing"));
        EXPECT_TRUE(ini.sync());
    }
    EXPECT_EQ(content(), original);
    {
        IniFile ini(path);
        // Y moves from 20 to 21 and the other four values stay; one difference is enough to have
        // the file written.
        ini.putWindowPlace(QStringLiteral("MainWindow"), {10, 21, 300, 400, false});
        EXPECT_TRUE(ini.sync());
    }
    EXPECT_NE(content(), original);
    EXPECT_EQ(IniFile(path).windowPlace(QStringLiteral("MainWindow"))->y, 21);
}
