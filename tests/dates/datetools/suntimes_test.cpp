// Sun times against a table worked out independently from the same equations,
// and against the published almanac times of NOAA's solar calculator where the
// latitude allows (within 3 minutes up to 55 degrees north or south).
#include "dates/suntimes.h"

#include "platform/clockvalue.h"
#include "platform/daynumber.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace kn;

int day(int y, int m, int d) { return dayNumberFromDate(QDate(y, m, d)); }
int hm(int h, int m) { return clockFromParts(h, m); }

// One row of input and expected output. The expected times are local clock times with the daylight
// saving hour already added where dst is 1, so London with utc 0 and dst 1 is listed at GMT + 1.
struct Place {
    const char* name;
    int y, m, d;
    double lat, lng, utc;
    uint8_t dst;
    // Independently computed: official rise and set, civil rise and set,
    // astronomical rise and set (-1 = none).
    int rise, set, civilRise, civilSet, astroRise, astroSet;
};

// A set time can be smaller than its rise time: in Oslo the civil evening ends at 0:28, after
// midnight. Rows with -1 are nights too bright for that twilight to end.
const Place kPlaces[] = {
    {"Singapore", 2024, 6, 21, 1.29, 103.85, 8, 0, hm(7, 1), hm(19, 12), hm(6, 38), hm(19, 35), hm(5, 45), hm(20, 28)},
    {"Quito", 2024, 3, 20, -0.18, -78.47, -5, 0, hm(6, 18), hm(18, 24), hm(5, 57), hm(18, 45), hm(5, 9), hm(19, 33)},
    {"Los Angeles", 2024, 6, 21, 34.05, -118.24, -8, 1, hm(5, 42), hm(20, 8), hm(5, 13), hm(20, 37), hm(3, 57), hm(21, 53)},
    {"Sydney", 2024, 12, 21, -33.87, 151.21, 10, 0, hm(4, 41), hm(19, 6), hm(4, 12), hm(19, 35), hm(2, 57), hm(20, 50)},
    {"Buenos Aires", 2024, 12, 21, -34.60, -58.38, -3, 0, hm(5, 38), hm(20, 6), hm(5, 8), hm(20, 36), hm(3, 52), hm(21, 53)},
    {"Delhi", 2024, 6, 21, 28.61, 77.21, 5.5, 0, hm(5, 24), hm(19, 22), hm(4, 57), hm(19, 49), hm(3, 50), hm(20, 56)},
    {"London", 2024, 6, 21, 51.51, -0.13, 0, 1, hm(4, 43), hm(21, 22), hm(3, 55), hm(22, 9), -1, -1},
    {"Rio Gallegos", 2024, 12, 21, -51.62, -69.22, -3, 0, hm(5, 15), hm(21, 55), hm(4, 27), hm(22, 43), -1, -1},
    {"Oslo", 2024, 6, 21, 59.91, 10.75, 1, 1, hm(3, 54), hm(22, 44), hm(2, 10), hm(0, 28), -1, -1},
    {"Orcadas", 2024, 12, 21, -60.74, -44.74, -3, 0, hm(2, 22), hm(21, 33), -1, -1, -1, -1},
};

// The table marks a missing time with -1, but the group holds 0 for it.
int none(int v) { return v < 0 ? 0 : v; }

TEST(SunTimes, TableOfPlacesMatchesTheEquations)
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
        // r3 and s3 have no column in the table, so this check alone covers them. Clock values
        // start at 1 for midnight, so a whole minute leaves no remainder once 1 is taken off.
        for (int32_t v : {g.r1, g.r2, g.r3, g.r4, g.s1, g.s2, g.s3, g.s4})
            EXPECT_TRUE(v == 0 || (v - 1) % kClockMinute == 0) << v;
    }
}

// NOAA's solar calculator (Global Monitoring Laboratory, after Meeus,
// "Astronomical Algorithms"): sunrise and sunset in minutes after local
// midnight, for a second, independent opinion on the program's times. Its
// Julian century, equation of time and declination, then one refinement at
// the time of the event, exactly as the calculator's own page computes them.
namespace noaa {

// The formulas below work in degrees, but the standard trigonometric functions take and return
// radians.
double rad(double d) { return d * M_PI / 180; }
double deg(double r) { return r * 180 / M_PI; }

struct Sun {
    double eqTime;   // minutes
    double decl;     // degrees
};

Sun sunAt(double julianDay)
{
    // Time in Julian centuries of 36525 days since noon on 1 January 2000. For 21 June 2024 at 0h,
    // (2460482.5 - 2451545) / 36525 is about 0.2447.
    const double t = (julianDay - 2451545.0) / 36525.0;
    // The mean longitude is cut to one turn. The mean anomaly m can stay large, since it is used
    // only inside sines.
    const double l0 = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
    const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    // The equation of the centre: the difference, in degrees, between the sun's real place on its
    // elliptical path and the evenly moving mean sun.
    const double c = std::sin(rad(m)) * (1.914602 - t * (0.004817 + 0.000014 * t)) + std::sin(rad(2 * m)) * (0.019993 - 0.000101 * t)
                     + std::sin(rad(3 * m)) * 0.000289;
    const double omega = 125.04 - 1934.136 * t;
    // Adds the centre correction to the mean longitude, then the small shifts for aberration and
    // nutation, to get the apparent longitude.
    const double lambda = l0 + c - 0.00569 - 0.00478 * std::sin(rad(omega));
    // The tilt of the Earth's axis, nested as 23 degrees, 26 minutes and 21.448 seconds less a
    // slow drift, so each division by 60 moves up one unit.
    const double e0 = 23.0 + (26.0 + (21.448 - t * (46.8150 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
    const double eps = e0 + 0.00256 * std::cos(rad(omega));
    const double y = std::pow(std::tan(rad(eps) / 2), 2);
    const double eq = y * std::sin(2 * rad(l0)) - 2 * e * std::sin(rad(m)) + 4 * e * y * std::sin(rad(m)) * std::cos(2 * rad(l0))
                      - 0.5 * y * y * std::sin(4 * rad(l0)) - 1.25 * e * e * std::sin(2 * rad(m));
    // eq is in radians. The Earth turns one degree in 4 minutes, so degrees times 4 gives minutes
    // of time.
    return {deg(eq) * 4, deg(std::asin(std::sin(rad(eps)) * std::sin(rad(lambda))))};
}

// Minutes after 0h UT of the day whose 0h UT is julianDay.
double riseSetUtc(bool rise, double julianDay, double lat, double lng)
{
    const Sun s = sunAt(julianDay);
    // The hour angle at which the sun's centre is 90.833 degrees from the zenith, the usual figure
    // that allows for refraction and the sun's radius. If the sun doesn't cross that line on the
    // day, the argument leaves -1 to 1 and acos gives NaN, so this needs latitudes well short of
    // the polar zones.
    double ha = std::acos(std::cos(rad(90.833)) / (std::cos(rad(lat)) * std::cos(rad(s.decl))) - std::tan(rad(lat)) * std::tan(rad(s.decl)));
    // A positive angle is subtracted below and puts the rise before noon; turning the sign puts
    // the set equally far after it.
    if (!rise)
        ha = -ha;
    // Starts from noon, 720 minutes, and takes off 4 minutes for each degree east. The result may
    // fall outside the UT day: at longitude 103.85 with an hour angle of 90 it is 720 - 775.4 =
    // -55.4 before the equation of time.
    return 720 - 4 * (lng + deg(ha)) - s.eqTime;
}

// Local clock minutes (zone in hours east of GMT), 0..1440.
double riseSet(bool rise, int y, int m, int d, double lat, double lng, double zone)
{
    // The Julian day at 0h UT (Meeus 7.1).
    if (m <= 2) {
        // January and February count as months 13 and 14 of the year before, so the leap day comes
        // last in the counted year and the month term needs no special case.
        y -= 1;
        m += 12;
    }
    const int a = y / 100;
    // The part with a is the Gregorian correction: for 2024, a is 20 and 2 - 20 + 5 gives -13. For
    // 21 June 2024 the sum is 2461785 + 214 + 21 - 13 - 1524.5 = 2460482.5. It ends in .5 because
    // Julian days begin at noon.
    const double jd = std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + d + (2 - a + a / 4) - 1524.5;
    const double first = riseSetUtc(rise, jd, lat, lng);
    // The second pass takes the sun's position at the moment found by the first pass instead of at
    // 0h, then moves from UT to zone time.
    const double local = riseSetUtc(rise, jd + first / 1440.0, lat, lng) + zone * 60;
    // fmod keeps the sign of its first operand, so a day is added first: -10 becomes 1430, and
    // 1450 becomes 10.
    return std::fmod(local + 1440, 1440);
}

} // namespace noaa

TEST(SunTimes, WithinThreeMinutesOfNoaasAlmanacUpTo55Degrees)
{
    // Every place of the table up to 55 degrees, at both solstices and both
    // equinoxes of 2024 and on its own date, in standard time.
    const int dates[][3] = {{2024, 3, 20}, {2024, 6, 21}, {2024, 9, 22}, {2024, 12, 21}};
    int checked = 0;
    for (const Place& p : kPlaces) {
        // This leaves out Oslo at 59.91 and Orcadas at -60.74, and keeps the other eight places.
        if (std::fabs(p.lat) > 55)
            continue;
        std::vector<std::array<int, 3>> days;
        for (const auto& d : dates)
            days.push_back({d[0], d[1], d[2]});
        days.push_back({p.y, p.m, p.d});
        for (const auto& d : days) {
            SCOPED_TRACE(QStringLiteral("%1 %2-%3-%4").arg(QLatin1String(p.name)).arg(d[0]).arg(d[1]).arg(d[2]).toStdString());
            SunTimesGroup g;
            g.date = day(d[0], d[1], d[2]);
            g.latitude = p.lat;
            g.longitude = p.lng;
            // usDaylightSav is left alone even for places with dst 1, because riseSet knows the
            // zone only and would be an hour off.
            g.utCorrect = p.utc;
            sunTimes(g);
            const double rise = noaa::riseSet(true, d[0], d[1], d[2], p.lat, p.lng, p.utc);
            const double set = noaa::riseSet(false, d[0], d[1], d[2], p.lat, p.lng, p.utc);
            // Taking off 1 turns the clock value into minutes after midnight. A missing time,
            // stored as 0, lands just below zero and fails against the expected sunrise, and a NaN
            // from the calculator fails the comparison as well.
            EXPECT_LE(std::fabs((g.r1 - 1) / double(kClockMinute) - rise), 3.0) << rise;
            EXPECT_LE(std::fabs((g.s1 - 1) / double(kClockMinute) - set), 3.0) << set;
            ++checked;
        }
    }
    // Guards against a loop that skips places unnoticed: eight places, each on the four common
    // dates and its own date, make 40.
    EXPECT_EQ(checked, 8 * 5);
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
    // The fraction of a degree is shown as minutes: 0.51 * 60 = 30.60 and 0.13 * 60 = 7.80. The
    // sign turns into N or S and E or W.
    EXPECT_TRUE(tip.contains(QStringLiteral("At Lat. 51\u00B0 30.60' N  Long. 0\u00B0 7.80' W"))) << qPrintable(tip);
    EXPECT_TRUE(tip.contains(QStringLiteral("  Time zone: GMT + 1.00 hours   (DST)")));
    EXPECT_TRUE(tip.contains(QStringLiteral("     no sunrise   Astronomical\n")));
    EXPECT_TRUE(tip.contains(QStringLiteral("     no sunset     Astronomical")));
    EXPECT_TRUE(tip.endsWith(QStringLiteral("\n\n  Click icon to copy to clip board")));
    const QString copy = sunTimesClipboardText(tip);
    // Only the click hint is cut from the copied text; the blank lines before it stay.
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
    // The official times are 0 in both polar summer and polar winter, so only the text tells the
    // two apart.
    EXPECT_EQ(g.r1, 0);
    EXPECT_EQ(g.s1, 0);
    EXPECT_TRUE(summer.contains(QStringLiteral("Up all day    Official")));
    EXPECT_TRUE(summer.contains(QStringLiteral("no sunset     Official")));
    g.date = day(2024, 12, 21);
    const QString winter = sunTimes(g);
    EXPECT_EQ(g.r1, 0);
    EXPECT_EQ(g.s1, 0);
    // At noon the sun stands at 90 - 69.65 - 23.44, about 3.1 degrees below the horizon. That is
    // too low for a sunrise but above the 6 degree limit of civil twilight, so r2 must have a
    // time.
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
    // An old result is planted here to show that a call without a date wipes it, along with the
    // place.
    g.r1 = 5;
    EXPECT_TRUE(sunTimes(g).isEmpty());
    EXPECT_EQ(g.latitude, 0);
    EXPECT_EQ(g.r1, 0);
    g = SunTimesGroup{};
    g.date = day(2024, 3, 20);
    // Latitude and longitude both 0 count as no place, even with a valid date.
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
    // The second Sunday in March and the first in November. The years include the earliest and
    // latest possible days, 8 and 14 March and 1 and 7 November.
    const Year years[] = {{2020, 8, 1},  {2021, 14, 7}, {2022, 13, 6}, {2023, 12, 5}, {2024, 10, 3}, {2025, 9, 2},
                          {2026, 8, 1},  {2027, 14, 7}, {2028, 12, 5}, {2029, 11, 4}, {2030, 10, 3}};
    for (const Year& y : years) {
        SCOPED_TRACE(y.y);
        EXPECT_FALSE(inDaylightSaving(day(y.y, 3, y.march - 1)));
        EXPECT_TRUE(inDaylightSaving(day(y.y, 3, y.march)));
        // Days are judged whole, without the hour: the March Sunday already counts as daylight
        // time, and the November Sunday still does.
        EXPECT_TRUE(inDaylightSaving(day(y.y, 11, y.november)));
        EXPECT_FALSE(inDaylightSaving(day(y.y, 11, y.november + 1)));
        EXPECT_FALSE(inDaylightSaving(day(y.y, 2, 28)));
        EXPECT_TRUE(inDaylightSaving(day(y.y, 7, 4)));
    }
}

TEST(SunTimes, ClockRoundingAndRangeRules)
{
    // Seconds round to the nearest minute: 6:29:30 goes up to 6:30, while 6:29:29.99 stays at
    // 6:29.
    EXPECT_EQ(sunClockFromHours(6 + 29.5 / 60), hm(6, 30));
    EXPECT_EQ(sunClockFromHours(6 + (29 * 60 + 29.99) / 3600), hm(6, 29));
    // Neither end of the day comes out as midnight: 24 hours gives 23:59 and 0 hours gives 0:01.
    EXPECT_EQ(sunClockFromHours(sunWrapHours(24)), hm(23, 59));
    EXPECT_EQ(sunClockFromHours(sunWrapHours(0)), hm(0, 1));
    // 23.999 hours is 23:59:56.4, which plain rounding would carry into the next day.
    EXPECT_EQ(sunClockFromHours(23.999), hm(23, 59));   // never 24:00
    EXPECT_DOUBLE_EQ(sunWrapHours(25.5), 1.5);
    EXPECT_DOUBLE_EQ(sunWrapHours(-1), 23);
    // A full turn stays 360 and does not become 0.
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
    // A unit is 4 minutes and units count from 1, so noon is 720 / 4 + 1 = 181. The last unit of a
    // picture is x + width - 1.
    EXPECT_EQ(l.day.x + l.day.width - 1, 181);
    EXPECT_EQ(l.dawn.picture, QStringLiteral("~Sunrise.jpg"));
    EXPECT_EQ(l.dusk.picture, QStringLiteral("~Sunset.jpg"));
    g.s4 = 0;   // no astronomical dusk
    l = dayLightLayout(g, 360);
    EXPECT_EQ(l.dusk.picture, QStringLiteral("~SunsetTwi.jpg"));
    // With no end to the twilight, the dusk picture runs on to the last unit of the bar.
    EXPECT_EQ(l.dusk.x + l.dusk.width - 1, 360);
    g.r1 = 0;
    l = dayLightLayout(g, 360);
    EXPECT_EQ(l.dawn.picture, QStringLiteral("~SunriseTwi.jpg"));
    // Without a sunrise the dawn picture shrinks to one unit but keeps a valid width.
    EXPECT_EQ(l.dawn.width, 1);
    EXPECT_FALSE(dayLightLayout(SunTimesGroup{}, 360).day.shown);
}

} // namespace
