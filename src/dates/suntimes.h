#pragma once
// Sun times: the clock times of sunrise and sunset and of the beginning and
// end of civil, nautical and astronomical twilight for one date and one place
// (the sunrise algorithm of the Almanac for Computers), the text the sun
// buttons show in their tips, and where the day-phase pictures of a 24-hour
// bar go.
//
//   SunTimesGroup g = sunTimesGroupFor(ctx.settings.registry, date);
//   const QString tip = sunTimes(g);    // empty: no date or no place set
//   tip.left(tip.size() - kSunTipHintLength) is what goes to the clipboard.
#include "core/settings/settings.h"

#include <QString>

#include <cstdint>

namespace kn {

// The kinds of sun time with the zenith angle at which each happens.
enum class SunTimeKind { Official, Civil, Nautical, Astronomical };
double sunZenith(SunTimeKind kind);

struct SunTimesGroup {
    int32_t date = 0;          // day number; 0 = no date
    double latitude = 0;       // degrees, north positive
    double longitude = 0;      // degrees, east positive
    double utCorrect = 0;      // hours of the standard time from GMT (west negative); halves and quarters kept
    uint8_t usDaylightSav = 0; // not 0: the daylight-saving rule applies
    // Rise and set times of the official, civil, nautical and astronomical
    // kinds, as clock values on whole minutes; 0 = none that day.
    int32_t r1 = 0, r2 = 0, r3 = 0, r4 = 0;
    int32_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
};

// The group for a date, filled from the settings: the latitude text, the
// longitude, the time zone (its fraction kept) and the daylight-saving switch.
SunTimesGroup sunTimesGroupFor(const RegistrySettings& settings, int32_t date);

// Computes the eight times into the group and gives the sun-times text. With
// no date, or a place of 0, 0, every field (inputs too) becomes 0 and the
// text is empty: the caller hides its sun control.
QString sunTimes(SunTimesGroup& group);

// The closing line of the text ("Click icon to copy to clip board") after
// its two line feeds: callers that copy the text without it cut this many.
inline constexpr int kSunTipHintLength = 34;
// The text without its closing hint (ending in two line feeds).
QString sunTimesClipboardText(const QString& tip);

// Whether a date lies in daylight saving by the United States rule (from the
// second Sunday of March up to and including the first Sunday of November).
bool inDaylightSaving(int32_t date);

// The routines of the computation, for the tests.
double sunWrapHours(double hours);
double sunWrapDegrees(double degrees);
// Hours -> clock value to the nearest minute (30 seconds going up); a time that
// rounds to 24:00 is 23:59.
int32_t sunClockFromHours(double hours);

// Where the day-phase pictures of a 24-hour bar go (x relative to the bar's
// left end, in the bar's units).
struct DayLightPiece {
    bool shown = false;
    int x = 0;
    int width = 0;
    QString picture;    // "~Sunrise.jpg", "~SunriseTwi.jpg", "~Day.jpg", ...
};
struct DayLightLayout {
    DayLightPiece dawn, day, dusk;
};
DayLightLayout dayLightLayout(const SunTimesGroup& group, int barWidth);

} // namespace kn
