// Sun times against a table worked out independently from the same equations,
// and against published almanac times where the latitude allows.
#include "dates/suntimes.h"

#include "platform/clockvalue.h"
#include "platform/daynumber.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace kn;

int day(int y, int m, int d) { return dayNumberFromDate(QDate(y, m, d)); }
int hm(int h, int m) { return clockFromParts(h, m); }

struct Place {
    const char* name;
    int y, m, d;
    double lat, lng, utc;
    uint8_t dst;
    // Independently computed: official rise and set, civil rise and set,
    // astronomical rise and set (-1 = none).
    int rise, set, civilRise, civilSet, astroRise, astroSet;
    // Published almanac rise and set (local clock), -1 where not checked.
    int almanacRise, almanacSet;
};

const Place kPlaces[] = {
    {"Singapore", 2024, 6, 21, 1.29, 103.85, 8, 0, hm(7, 1), hm(19, 12), hm(6, 38), hm(19, 35), hm(5, 45), hm(20, 28), hm(7, 1), hm(19, 12)},
    {"Quito", 2024, 3, 20, -0.18, -78.47, -5, 0, hm(6, 18), hm(18, 24), hm(5, 57), hm(18, 45), hm(5, 9), hm(19, 33), hm(6, 17), hm(18, 23)},
    {"Los Angeles", 2024, 6, 21, 34.05, -118.24, -8, 1, hm(5, 42), hm(20, 8), hm(5, 13), hm(20, 37), hm(3, 57), hm(21, 53), hm(5, 42), hm(20, 8)},
    {"Sydney", 2024, 12, 21, -33.87, 151.21, 10, 0, hm(4, 41), hm(19, 6), hm(4, 12), hm(19, 35), hm(2, 57), hm(20, 50), hm(4, 41), hm(19, 5)},
    {"Buenos Aires", 2024, 12, 21, -34.60, -58.38, -3, 0, hm(5, 38), hm(20, 6), hm(5, 8), hm(20, 36), hm(3, 52), hm(21, 53), hm(5, 37), hm(20, 6)},
    {"Delhi", 2024, 6, 21, 28.61, 77.21, 5.5, 0, hm(5, 24), hm(19, 22), hm(4, 57), hm(19, 49), hm(3, 50), hm(20, 56), hm(5, 24), hm(19, 22)},
    {"London", 2024, 6, 21, 51.51, -0.13, 0, 1, hm(4, 43), hm(21, 22), hm(3, 55), hm(22, 9), -1, -1, hm(4, 43), hm(21, 21)},
    {"Rio Gallegos", 2024, 12, 21, -51.62, -69.22, -3, 0, hm(5, 15), hm(21, 55), hm(4, 27), hm(22, 43), -1, -1, -1, -1},
    {"Oslo", 2024, 6, 21, 59.91, 10.75, 1, 1, hm(3, 54), hm(22, 44), hm(2, 10), hm(0, 28), -1, -1, -1, -1},
    {"Orcadas", 2024, 12, 21, -60.74, -44.74, -3, 0, hm(2, 22), hm(21, 33), -1, -1, -1, -1, -1, -1},
};

int none(int v) { return v < 0 ? 0 : v; }

TEST(SunTimes, TableOfPlacesMatchesTheEquationsAndTheAlmanac)
{
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.name);
        SunTimesGroup g;
        g.date = day(p.y, p.m, p.d);
        g.latitude = p.lat;
        g.longitude = p.lng;
        g.utCorrect = p.utc;
        g.usDaylightSav = p.dst;
        const QString tip = sunTimes(g);
        ASSERT_FALSE(tip.isEmpty());
        EXPECT_EQ(g.r1, none(p.rise));
        EXPECT_EQ(g.s1, none(p.set));
        EXPECT_EQ(g.r2, none(p.civilRise));
        EXPECT_EQ(g.s2, none(p.civilSet));
        EXPECT_EQ(g.r4, none(p.astroRise));
        EXPECT_EQ(g.s4, none(p.astroSet));
        if (p.almanacRise > 0) {
            EXPECT_LE(std::abs(g.r1 - p.almanacRise), 3 * kClockMinute);
            EXPECT_LE(std::abs(g.s1 - p.almanacSet), 3 * kClockMinute);
        }
        for (int32_t v : {g.r1, g.r2, g.r3, g.r4, g.s1, g.s2, g.s3, g.s4})
            EXPECT_TRUE(v == 0 || (v - 1) % kClockMinute == 0) << v;
    }
}

TEST(SunTimes, TipTextNamesPlaceZoneAndMissingTwilight)
{
    SunTimesGroup g;
    g.date = day(2024, 6, 21);
    g.latitude = 51.51;
    g.longitude = -0.13;
    g.utCorrect = 0;
    g.usDaylightSav = 1;
    const QString tip = sunTimes(g);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("  Date: ")));
    EXPECT_TRUE(tip.contains(QStringLiteral("At Lat. 51\u00B0 30.60' N  Long. 0\u00B0 7.80' W"))) << qPrintable(tip);
    EXPECT_TRUE(tip.contains(QStringLiteral("  Time zone: GMT + 1.00 hours   (DST)")));
    EXPECT_TRUE(tip.contains(QStringLiteral("     no sunrise   Astronomical\n")));
    EXPECT_TRUE(tip.contains(QStringLiteral("     no sunset     Astronomical")));
    EXPECT_TRUE(tip.endsWith(QStringLiteral("\n\n  Click icon to copy to clip board")));
    const QString copy = sunTimesClipboardText(tip);
    EXPECT_TRUE(copy.endsWith(QStringLiteral("\n\n")));
    EXPECT_FALSE(copy.contains(QStringLiteral("Click icon")));
}

TEST(SunTimes, HalfHourZoneIsKept)
{
    SunTimesGroup g;
    g.date = day(2024, 6, 21);
    g.latitude = 28.61;
    g.longitude = 77.21;
    g.utCorrect = 5.5;
    EXPECT_TRUE(sunTimes(g).contains(QStringLiteral("GMT + 5.50 hours")));
    SunTimesGroup west = g;
    west.latitude = 47.56;
    west.longitude = -52.71;
    west.utCorrect = -3.5;
    EXPECT_TRUE(sunTimes(west).contains(QStringLiteral("GMT - 3.50 hours")));
}

TEST(SunTimes, PolarDaysGiveClearLinesAndNoTimes)
{
    SunTimesGroup g;
    g.date = day(2024, 6, 21);
    g.latitude = 69.65;
    g.longitude = 18.96;
    g.utCorrect = 1;
    const QString summer = sunTimes(g);
    EXPECT_EQ(g.r1, 0);
    EXPECT_EQ(g.s1, 0);
    EXPECT_TRUE(summer.contains(QStringLiteral("Up all day    Official")));
    EXPECT_TRUE(summer.contains(QStringLiteral("no sunset     Official")));
    g.date = day(2024, 12, 21);
    const QString winter = sunTimes(g);
    EXPECT_EQ(g.r1, 0);
    EXPECT_EQ(g.s1, 0);
    EXPECT_GT(g.r2, 0);
    EXPECT_TRUE(winter.contains(QStringLiteral("     No sunrise    Official")));
    EXPECT_TRUE(winter.contains(QStringLiteral("Down all day  Official")));
}

TEST(SunTimes, NoDateOrNoPlaceClearsTheGroup)
{
    SunTimesGroup g;
    g.date = 0;
    g.latitude = 40;
    g.longitude = -74;
    g.r1 = 5;
    EXPECT_TRUE(sunTimes(g).isEmpty());
    EXPECT_EQ(g.latitude, 0);
    EXPECT_EQ(g.r1, 0);
    g = SunTimesGroup{};
    g.date = day(2024, 3, 20);
    EXPECT_TRUE(sunTimes(g).isEmpty());
    // On the equator at longitude 30 the place is real.
    g.date = day(2024, 3, 20);
    g.longitude = 30;
    g.utCorrect = 2;
    EXPECT_FALSE(sunTimes(g).isEmpty());
    EXPECT_GT(g.r1, 0);
}

TEST(SunTimes, DaylightSavingSwitchesOnTheRightSundays)
{
    struct Year {
        int y, march, november;
    };
    const Year years[] = {{2020, 8, 1},  {2021, 14, 7}, {2022, 13, 6}, {2023, 12, 5}, {2024, 10, 3}, {2025, 9, 2},
                          {2026, 8, 1},  {2027, 14, 7}, {2028, 12, 5}, {2029, 11, 4}, {2030, 10, 3}};
    for (const Year& y : years) {
        SCOPED_TRACE(y.y);
        EXPECT_FALSE(inDaylightSaving(day(y.y, 3, y.march - 1)));
        EXPECT_TRUE(inDaylightSaving(day(y.y, 3, y.march)));
        EXPECT_TRUE(inDaylightSaving(day(y.y, 11, y.november)));
        EXPECT_FALSE(inDaylightSaving(day(y.y, 11, y.november + 1)));
        EXPECT_FALSE(inDaylightSaving(day(y.y, 2, 28)));
        EXPECT_TRUE(inDaylightSaving(day(y.y, 7, 4)));
    }
}

TEST(SunTimes, ClockRoundingAndRangeRules)
{
    EXPECT_EQ(sunClockFromHours(6 + 29.5 / 60), hm(6, 30));
    EXPECT_EQ(sunClockFromHours(6 + (29 * 60 + 29.99) / 3600), hm(6, 29));
    EXPECT_EQ(sunClockFromHours(sunWrapHours(24)), hm(23, 59));
    EXPECT_EQ(sunClockFromHours(sunWrapHours(0)), hm(0, 1));
    EXPECT_EQ(sunClockFromHours(23.999), hm(23, 59));   // never 24:00
    EXPECT_DOUBLE_EQ(sunWrapHours(25.5), 1.5);
    EXPECT_DOUBLE_EQ(sunWrapHours(-1), 23);
    EXPECT_DOUBLE_EQ(sunWrapDegrees(360), 360);
    EXPECT_DOUBLE_EQ(sunWrapDegrees(-30), 330);
}

TEST(SunTimes, DayLightPicturesOnTheBar)
{
    SunTimesGroup g;
    g.r4 = hm(4, 0);
    g.r1 = hm(6, 0);
    g.s1 = clockFromParts(12, 0) ;   // noon sits 181 units in on a 360-unit bar
    g.s4 = hm(14, 0);
    DayLightLayout l = dayLightLayout(g, 360);
    EXPECT_EQ(l.day.x + l.day.width - 1, 181);
    EXPECT_EQ(l.dawn.picture, QStringLiteral("~Sunrise.jpg"));
    EXPECT_EQ(l.dusk.picture, QStringLiteral("~Sunset.jpg"));
    g.s4 = 0;   // no astronomical dusk
    l = dayLightLayout(g, 360);
    EXPECT_EQ(l.dusk.picture, QStringLiteral("~SunsetTwi.jpg"));
    EXPECT_EQ(l.dusk.x + l.dusk.width - 1, 360);
    g.r1 = 0;
    l = dayLightLayout(g, 360);
    EXPECT_EQ(l.dawn.picture, QStringLiteral("~SunriseTwi.jpg"));
    EXPECT_EQ(l.dawn.width, 1);
    EXPECT_FALSE(dayLightLayout(SunTimesGroup{}, 360).day.shown);
}

} // namespace
