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
        IniFile ini(path);
        EXPECT_FALSE(ini.windowPlace(QStringLiteral("MainWindow")).has_value());
        ini.putWindowPlace(QStringLiteral("MainWindow"), {10, 20, 300, 400, false});
        ini.putWindowPlace(QStringLiteral("Brw:ThreadQ"), {-5, 7, 100, 50, true});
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

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_TRUE(content.contains("[MainWindow]"));
    EXPECT_TRUE(content.contains("XPos=10"));
    EXPECT_TRUE(content.contains("Maximize=0"));
}

TEST(IniFile, IntegersFallBackAndKeysCanBeRemoved)
{
    ktest::TempDataDir dir;
    IniFile ini(dir.file(QStringLiteral("Kestrelon.ini")));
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
    ASSERT_TRUE(place.has_value());
    EXPECT_TRUE(place->maximized);
    EXPECT_EQ(place->width, 0);
}
