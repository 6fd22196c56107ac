// Sun times: the sunrise equation, the text of the sun buttons and the
// day-phase pictures of a 24-hour bar.
#include "dates/suntimes.h"

#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <array>
#include <cmath>

namespace kn {

namespace {

// Turns a date and a place into rise and set times, a text that lists them and the picture pieces
// of a day bar. sunTimes() drives the work: it finds the sun's position once for the morning and
// once for the evening, runs sunEvent() on these for four zenith angles and stores the clock
// values in the caller's group. dayLightLayout() reads that group, so sunTimes() has to run first.
// A clock value is hundredths of a second since midnight plus 1, which leaves 0 free to mean no
// time.
constexpr double kToRadians = 0.0174532925199;
constexpr double kToDegrees = 57.295779513082;
// Neighbouring doubles near 24 lie further apart than this, so there the test amounts to exact
// equality.
constexpr double kEqualBelow = 8.881784197001252e-16;   // about 2^-50
constexpr int32_t kLastMinute = 8634001;                 // 23:59

bool equalReal(double a, double b) { return std::fabs(a - b) < kEqualBelow; }
double sinDeg(double d) { return std::sin(d * kToRadians); }
double cosDeg(double d) { return std::cos(d * kToRadians); }

struct SunPosition {
    double t = 0;        // day of the year with the hour of the event
    double ra = 0;       // right ascension, hours
    double sinDec = 0;
    double cosDec = 0;
};

// The hour of the event is not known yet, so the position is taken at a rough local hour (6 or 18)
// moved to Greenwich by lngHour. At 90 degrees west lngHour is -6, and hour 6 gives the day plus
// 12/24.
SunPosition sunPosition(int dayOfYear, double lngHour, double hour)
{
    SunPosition p;
    p.t = dayOfYear + (hour - lngHour) / 24.0;
    const double m = 0.9856 * p.t - 3.289;
    const double l = sunWrapDegrees(m + 1.916 * sinDeg(m) + 0.020 * sinDeg(2 * m) + 282.634);
    double ra = sunWrapDegrees(std::atan(0.91764 * std::tan(l * kToRadians)) * kToDegrees);
    // atan loses the quadrant, so ra is moved into the one l lies in. For l = 100 atan gives about
    // -79.1, wrapped to 280.9; adding 90 and taking off 270 gives 100.9.
    ra += std::trunc(l / 90) * 90 - std::trunc(ra / 90) * 90;
    p.ra = sunWrapHours(ra / 15);
    p.sinDec = 0.39782 * sinDeg(l);
    p.cosDec = std::cos(std::asin(p.sinDec));
    return p;
}

// One event: its clock value (0 = none) and its 13-character text.
struct SunEvent {
    int32_t clock = 0;
    QString text;
};

QString cell13(QString s)
{
    s.truncate(13);
    return s.leftJustified(13, QLatin1Char(' '));
}

SunEvent sunEvent(const SunPosition& p, double zenith, double latitude, double lngHour, double offset, bool rise)
{
    // The cosine of the hour angle at which the sun reaches the zenith angle. Outside -1 to 1
    // there is no such moment, and the two returns below keep acos from giving NaN.
    const double cosH = (cosDeg(zenith) - p.sinDec * sinDeg(latitude)) / (p.cosDec * cosDeg(latitude));
    // The sun stays below the angle all day (> 1) or above it all day (< -1).
    if (cosH > 1)
        return {0, cell13(rise ? QStringLiteral("No sunrise") : QStringLiteral("Down all day"))};
    if (cosH < -1)
        return {0, cell13(rise ? QStringLiteral("Up all day") : QStringLiteral("no sunset"))};
    const double acosDeg = std::acos(cosH) * kToDegrees;
    // Rising lies before noon, so its hour angle is measured back from the full circle: an angle
    // of 90 gives 18 hours for the rise and 6 for the set.
    const double h = rise ? (360 - acosDeg) / 15 : acosDeg / 15;
    const double t = h + p.ra - 0.06571 * p.t - 6.622;
    // Taking off lngHour leads from the place's own time to GMT, and offset from there to zone
    // time. Either step can leave the day, hence a wrap after both.
    const double ut = sunWrapHours(t - lngHour);
    const double local = sunWrapHours(ut + offset);
    SunEvent e;
    e.clock = sunClockFromHours(local);
    e.text = cell13(formatTime(e.clock, u"T7").trimmed());
    return e;
}

// Integer division does the work. n2 is 0 in January and February and 1 later; n3 is 1 when the
// year divides by 4, else 2. March 1, 2024 gives 91 - 1 + 1 - 30 = 61, and a year earlier 91 - 2 +
// 1 - 30 = 60.
int dayOfYear(const DateParts& d)
{
    const int n1 = 275 * d.month / 9;
    const int n2 = (d.month + 9) / 12;
    const int n3 = 1 + (d.year - 4 * (d.year / 4) + 2) / 3;
    return n1 - n2 * n3 + d.day - 30;
}

QString placeText(double latitude, double longitude)
{
    auto part = [](double v, const char* pic) { return formatNumber(v, QString::fromLatin1(pic)).trimmed(); };
    const double lat = latitude;
    const double lng = std::fabs(longitude);
    QString s = QStringLiteral("At Lat. ");
    s += part(std::trunc(lat), "N_2") + QStringLiteral("\u00B0 ") + part((lat - std::trunc(lat)) * 60, "N5.2");
    s += lat > 0 ? QStringLiteral("' N ") : QStringLiteral("' S ");
    s += QStringLiteral(" Long. ");
    // The fraction of a degree becomes minutes: 73.5 is written as 73 degrees and 30 minutes.
    s += part(std::trunc(lng), "N_3") + QStringLiteral("\u00B0 ") + part((lng - std::trunc(lng)) * 60, "N5.2");
    s += longitude > 0 ? QStringLiteral("' E ") : QStringLiteral("' W ");
    return s.left(199);
}

// Cuts spaces at the end and nothing else; trimmed() would also take the indent and the line
// feeds.
QString trimEnd(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

// A larger angle means a sun further below the horizon, so the astronomical rise comes first and
// the astronomical set last.
double sunZenith(SunTimeKind kind)
{
    switch (kind) {
    case SunTimeKind::Official: return 90.833333333333;
    case SunTimeKind::Civil: return 96;
    case SunTimeKind::Nautical: return 102;
    case SunTimeKind::Astronomical: return 108;
    }
    return 90.833333333333;
}

SunTimesGroup sunTimesGroupFor(const RegistrySettings& settings, int32_t date)
{
    SunTimesGroup g;
    g.date = date;
    bool ok = false;
    const double lat = settings.sunLat.trimmed().toDouble(&ok);
    // Text that is no number counts as latitude 0; with longitude 0 as well, sunTimes() then
    // treats the place as not set.
    g.latitude = ok ? lat : 0;
    g.longitude = settings.sunLong;
    g.utCorrect = settings.utc;
    g.usDaylightSav = settings.usDaylight;
    return g;
}

bool inDaylightSaving(int32_t date)
{
    const DateParts d = datePartsFromDayNumber(date);
    if (d.month >= 4 && d.month <= 10)
        return true;
    if (d.month == 3) {
        // The second Sunday of March, that day included.
        int found = 0;
        // The second Sunday falls between the 8th and the 14th, so the loop finds it. found goes
        // up on Sundays alone, because && stops before it on other days.
        for (int day = 1; day <= 15; ++day) {
            const int n = dateFromParts(3, day, d.year);
            if (weekday(n) == 0 && ++found == 2)
                return date >= n;
        }
        return false;
    }
    if (d.month == 11) {
        for (int day = 1; day <= 8; ++day) {
            const int n = dateFromParts(11, day, d.year);
            if (weekday(n) == 0)
                return date <= n;
        }
    }
    return false;
}

double sunWrapHours(double hours)
{
    for (int pass = 0; pass < 5; ++pass) {
        if (equalReal(hours, 24))
            hours = 23.99;
        if (equalReal(hours, 0))
            hours = 0.01;
        if (hours > 24)
            hours -= 24;
        else if (hours <= 0)
            hours += 24;
        else
            break;
    }
    return hours;
}

double sunWrapDegrees(double degrees)
{
    for (int pass = 0; pass < 5; ++pass) {
        if (degrees > 360)
            degrees -= 360;
        else if (degrees < 0)
            degrees += 360;
        else
            break;
    }
    return degrees;
}

int32_t sunClockFromHours(double hours)
{
    if (!std::isfinite(hours))
        return 0;
    // Adding 3000 hundredths rounds to the nearest minute. 6.51 hours is 2343600, then 2346600;
    // without its remainder of 600 and with 1 added it is 2346001, or 6:31.
    const auto v = static_cast<int32_t>(std::trunc(hours * 60 * 60 * 100 + 3000));
    const int32_t mod = ((v % kClockMinute) + kClockMinute) % kClockMinute;
    const int32_t clock = v - mod + 1;
    // The lower limit of 1 keeps a time at midnight from reading as no event.
    return std::clamp(clock, 1, kLastMinute);
}

QString sunTimes(SunTimesGroup& g)
{
    if (g.date == 0 || (equalReal(g.latitude, 0) && equalReal(g.longitude, 0))) {
        g = SunTimesGroup{};
        return {};
    }
    double offset = g.utCorrect;
    QString marker;
    if (g.usDaylightSav != 0 && inDaylightSaving(g.date)) {
        // The extra hour stays in this local value; utCorrect in the group keeps standard time.
        offset += 1;
        marker = QStringLiteral("   (DST)");
    }
    const DateParts parts = datePartsFromDayNumber(g.date);
    const int n = dayOfYear(parts);
    const double lngHour = g.longitude / 15;
    const SunPosition risePos = sunPosition(n, lngHour, 6);
    const SunPosition setPos = sunPosition(n, lngHour, 18);

    struct Kind {
        SunTimeKind kind;
        const char* label;
        // Pointers to members let one loop body fill a different field of the group for each kind.
        int32_t SunTimesGroup::*rise;
        int32_t SunTimesGroup::*set;
    };
    // Astronomical first: the order of the rise lines.
    const std::array<Kind, 4> kinds = {{
        {SunTimeKind::Astronomical, " Astronomical  ", &SunTimesGroup::r4, &SunTimesGroup::s4},
        {SunTimeKind::Nautical, " Nautical", &SunTimesGroup::r3, &SunTimesGroup::s3},
        {SunTimeKind::Civil, " Civil", &SunTimesGroup::r2, &SunTimesGroup::s2},
        {SunTimeKind::Official, " Official", &SunTimesGroup::r1, &SunTimesGroup::s1},
    }};
    std::array<QString, 4> riseLines, setLines;   // riseLines astronomical..official, setLines official..astronomical
    for (int i = 0; i < 4; ++i) {
        const SunEvent e = sunEvent(risePos, sunZenith(kinds[i].kind), g.latitude, lngHour, offset, true);
        g.*(kinds[i].rise) = e.clock;
        riseLines[i] = e.text + QLatin1String(kinds[i].label);
    }
    for (int i = 0; i < 4; ++i) {
        // Walks the table backwards, so the sunset lines run in the order in which the events
        // happen.
        const Kind& k = kinds[3 - i];
        const SunEvent e = sunEvent(setPos, sunZenith(k.kind), g.latitude, lngHour, offset, false);
        g.*(k.set) = e.clock;
        setLines[i] = e.text + QLatin1String(k.label);
    }
    // A missing set time replaces the text of the matching rise line; the value in r4 or r3 stays
    // as computed.
    if (g.s4 == 0)
        riseLines[0] = QStringLiteral("no sunrise   Astronomical");
    if (g.s3 == 0)
        riseLines[1] = QStringLiteral("no sunrise   Nautical");

    const QChar lf = QLatin1Char('\n');
    QString tip = QStringLiteral("  Date: ") + trimEnd(formatDate(g.date, u"D4"));
    tip += lf + QStringLiteral("  At: ") + trimEnd(placeText(g.latitude, g.longitude));
    tip += QStringLiteral("  ") + lf + QStringLiteral("  Time zone: GMT ") + (offset < 0 ? QStringLiteral("- ") : QStringLiteral("+ "));
    tip += formatNumber(std::fabs(offset), u"N_6.2").trimmed() + QStringLiteral(" hours") + marker;
    tip += lf + lf + QStringLiteral("  Sunrise");
    for (const QString& line : riseLines)
        tip += lf + QStringLiteral("     ") + trimEnd(line);
    tip += lf + lf + QStringLiteral("  Sunset");
    for (const QString& line : setLines)
        tip += lf + QStringLiteral("     ") + trimEnd(line);
    // Without the line feeds this line is 34 characters long, which is kSunTipHintLength; the two
    // must change together.
    tip += lf + lf + QStringLiteral("  Click icon to copy to clip board");
    return tip;
}

QString sunTimesClipboardText(const QString& tip)
{
    const QString t = trimEnd(tip);
    // The lower limit matters because left() with a negative count returns the whole string; a
    // text shorter than the hint gives an empty one.
    return t.left(std::max<qsizetype>(0, t.size() - kSunTipHintLength));
}

DayLightLayout dayLightLayout(const SunTimesGroup& g, int barWidth)
{
    DayLightLayout out;
    if (g.r1 == 0 && g.r4 == 0 && g.s4 == 0)
        return out;
    // scale = 1440 / (width + 1) minutes per unit; a time sits ROUND(minutes / scale) units in.
    auto at = [barWidth](int32_t v) {
        // With a barWidth of 359 a unit is 4 minutes, so 6:00 (360 minutes) lands on 90.
        return static_cast<int>(std::floor((double(v) / kClockMinute) * (barWidth + 1) / 1440.0 + 0.5));
    };
    const int a4 = at(g.r4), a1 = at(g.r1), s1 = at(g.s1), s4 = at(g.s4);
    if (g.r1 == 0)
        out.dawn = {true, 0, a1 + 1, QStringLiteral("~SunriseTwi.jpg")};
    else
        out.dawn = {true, a4, a1 - a4 + 1, QStringLiteral("~Sunrise.jpg")};
    // The + 1 makes each piece include its end unit, so dawn and day share unit a1.
    out.day = {true, a1, s1 - a1 + 1, QStringLiteral("~Day.jpg")};
    // An end of twilight after midnight, or none at all, gives a small s4. A sunset at 22:30 with
    // s4 at 0:40 therefore runs dusk to the end of the bar.
    if (s4 < s1 || s4 < a1 || s4 < a4)
        out.dusk = {true, s1, barWidth - s1 + 1, QStringLiteral("~SunsetTwi.jpg")};
    else
        out.dusk = {true, s1, s4 - s1 + 1, QStringLiteral("~Sunset.jpg")};
    return out;
}

} // namespace kn
