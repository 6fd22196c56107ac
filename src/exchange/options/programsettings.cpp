/*
 * Holds the rules for the program-wide settings: numbers with their limits, the mail port, sound
 * files, day colours with a sample month, and the time zone worked out for the sun page. Numbers
 * pass through one clamp both when shown and when set, so a stored value out of range is shown
 * inside its limits without being rewritten. The sample month is built once and coloured from the
 * current settings on each request.
 */
#include "exchange/options/programsettings.h"

#include "platform/clockvalue.h"
#include "platform/daynumber.h"

#include <algorithm>
#include <cmath>

namespace kn {

namespace {

// Indexed by the value of ProgramNumber, so the rows must stand in the order of that enum.
constexpr ProgramNumberSpec kSpecs[] = {
    {"DAYSTOPURGE", 0, 999, 0},   {"FUTUREDAYS", 0, 32767, 0},   {"TIMESTEP", 1, kTimeStepMax, 0},
    {"LNOTEFONTSIZE", kFontSizeMin, kListFontSizeMax, 0}, {"MOUSEWHEEL", 1, 20, 0}, {"EXTRALINEHEIGHT", 0, kExtraLineHeightMax, 0},
    {"SUNLONG", -kSunLongitudeMax, kSunLongitudeMax, 6}, {"SUNLAT", -60, 60, 6},
    {"UTC", -kUtcHoursMax, kUtcHoursMax, 2}, {"SUNOFFSET:2", kSunOffsetMin, 0, 0},   {"MYEMAILPORT", 1, 65535, 0},
};
// Catches a missing or extra row, but not two rows in the wrong order.
static_assert(std::size(kSpecs) == kProgramNumbers.size());

double latitudeOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Reads the field before clamping and puts a default in place of an unset one: a port of 0 gives
// 25, a purge count of 0 gives 120. A mouse wheel of 50 gives 1 here, where the clamp alone would
// have made it 20.
double stored(ProgramNumber n, const RegistrySettings& r)
{
    switch (n) {
    case ProgramNumber::DaysToPurge: return r.daysToPurge > 0 ? r.daysToPurge : 120;
    case ProgramNumber::FutureDays: return r.futureDays > 0 ? r.futureDays : 1;
    case ProgramNumber::TimeStep: return r.timeStep;
    case ProgramNumber::ListFontSize: return r.lNoteFontSize != 0 ? r.lNoteFontSize : 10;
    case ProgramNumber::MouseWheel: return r.mouseWheel >= 1 && r.mouseWheel <= 20 ? r.mouseWheel : 1;
    case ProgramNumber::ExtraLineHeight: return r.extraLineHeight;
    case ProgramNumber::SunLong: return r.sunLong;
    case ProgramNumber::SunLat: return latitudeOf(r.sunLat);
    case ProgramNumber::Utc: return r.utc;
    case ProgramNumber::SunOffset: return r.sunOffset;
    case ProgramNumber::SmtpPort: return r.myEmailPort != 0 ? r.myEmailPort : 25;
    }
    return 0;
}

} // namespace

const ProgramNumberSpec& programNumberSpec(ProgramNumber n)
{
    return kSpecs[size_t(n)];
}

double clampProgramNumber(ProgramNumber n, double value)
{
    const ProgramNumberSpec& s = programNumberSpec(n);
    // Comparisons with NaN are false, so std::clamp would hand it back unchanged and it would
    // reach the rounding in setProgramNumber.
    if (std::isnan(value))
        return s.min;
    return std::clamp(value, s.min, s.max);
}

double programNumberShown(ProgramNumber n, const RegistrySettings& r)
{
    return clampProgramNumber(n, stored(n, r));
}

void setProgramNumber(ProgramNumber n, RegistrySettings& r, double value)
{
    const double v = clampProgramNumber(n, value);
    // Rounds halves away from zero, 2.5 to 3. The value is clamped already, so the casts to
    // int16_t and uint16_t below cannot overflow: the limits there are 32767 and 65535.
    const auto whole = [v] { return int32_t(std::lround(v)); };
    switch (n) {
    case ProgramNumber::DaysToPurge: r.daysToPurge = int16_t(whole()); break;
    case ProgramNumber::FutureDays: r.futureDays = int16_t(whole()); break;
    case ProgramNumber::TimeStep: r.timeStep = whole(); break;
    case ProgramNumber::ListFontSize: r.lNoteFontSize = whole(); break;
    case ProgramNumber::MouseWheel: r.mouseWheel = whole(); break;
    case ProgramNumber::ExtraLineHeight: r.extraLineHeight = whole(); break;
    case ProgramNumber::SunLong: r.sunLong = v; break;
    case ProgramNumber::SunLat:
        // The text is rewritten when it is blank or differs by at least half of the sixth decimal.
        // Setting 51.5 over "51.5" keeps the text as typed; setting 51.6 stores "51.600000".
        if (r.sunLat.trimmed().isEmpty() || std::abs(latitudeOf(r.sunLat) - v) >= 5e-7)
            r.sunLat = QString::number(v, 'f', 6);
        break;
    case ProgramNumber::Utc: r.utc = v; break;
    case ProgramNumber::SunOffset: r.sunOffset = whole(); break;
    case ProgramNumber::SmtpPort: r.myEmailPort = uint16_t(whole()); break;
    }
}

int smtpPortFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 25;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok)
        return 25;
    // The first clamp bounds the integer before it becomes a double; its limits lie outside
    // 1..65535, so the port's own limits still decide: "0" gives 1 and "70000" gives 65535. Digits
    // too long for a qlonglong have already returned 25.
    return int(clampProgramNumber(ProgramNumber::SmtpPort, double(std::clamp<qlonglong>(v, -1, 1000000))));
}

bool isWavFileName(const QString& name)
{
    return name.trimmed().right(3).toUpper() == QLatin1String("WAV");
}

QString acceptedSoundFile(const QString& typed, const QString& previous)
{
    const QString t = typed.trimmed();
    // A blank entry is accepted and so removes the sound; "ding.mp3" falls through and keeps the
    // previous file.
    if (t.isEmpty() || isWavFileName(t))
        return t;
    return previous;
}

const std::array<DayColourField, 10>& dayColourFields()
{
    using R = RegistrySettings;
    // The first seven entries must stay in order from Sunday to Saturday, because weekdayColour
    // uses the weekday as an index into this table.
    static const std::array<DayColourField, 10> fields = {{
        {"SUN", "Sunday", "Select Sunday color", &R::sunColor},
        {"MON", "Monday", "Select Monday color", &R::monColor},
        {"TUE", "Tuesday", "Select Tuesday color", &R::tueColor},
        {"WED", "Wednesday", "Select Wednesday color", &R::wedColor},
        {"THR", "Thursday", "Select Thursday color", &R::thrColor},
        {"FRI", "Friday", "Select Friday color", &R::friColor},
        {"SAT", "Saturday", "Select Saturday color", &R::satColor},
        {"CURRENTDAYCOLOR:BUTTON", "Selected day color", "Select current day color", &R::currentDayColor},
        {"NOTCOLOR", "Days not in month", "Select not current month color", &R::notColor},
        {"TODAYCOLOR", "Current Date", "Select current date color", &R::todayColor},
    }};
    return fields;
}

int32_t weekdayColour(const RegistrySettings& r, int weekday)
{
    // The clamp keeps the index on the seven weekdays: 9 would take Saturday's colour, not one of
    // the three special colours behind it.
    return r.*dayColourFields()[size_t(std::clamp(weekday, 0, 6))].field;
}

QString sampleMonthCaption()
{
    return QStringLiteral("August 10, 2007");
}

const std::vector<SampleDay>& sampleMonth()
{
    static const std::vector<SampleDay> days = [] {
        std::vector<SampleDay> v;
        const int first = dateFromParts(8, 1, 2007);
        // Steps back to the Sunday on or before the first. August 1, 2007 is a Wednesday, so the
        // grid starts on July 29, and its six weeks of seven days end on September 8. August 10 is
        // cell 12: row 1, column 5.
        const int start = first - weekday(first);
        for (int i = 0; i < 42; ++i) {
            const int date = start + i;
            const bool inMonth = monthOf(date) == 8;
            v.push_back({dayOf(date), i / 7, i % 7, inMonth, inMonth && dayOf(date) == 10});
        }
        return v;
    }();
    return days;
}

int32_t sampleDayColour(const RegistrySettings& r, const SampleDay& d)
{
    // The order decides which colour wins: outside the month first, then the current date, and the
    // weekday's colour for the rest.
    if (!d.inMonth)
        return r.notColor;
    if (d.today)
        return r.todayColor;
    return weekdayColour(r, d.column);
}

SunPageValues sunPageValues(const QDateTime& now)
{
    // Both clocks come from the same instant, so their difference is the zone alone.
    const QDateTime local = now.toLocalTime();
    const QDateTime gmt = now.toUTC();
    return sunPageValues(local.date(), local.time(), gmt.date(), gmt.time());
}

SunPageValues sunPageValues(QDate localDate, QTime localTime, QDate gmtDate, QTime gmtTime)
{
    SunPageValues v;
    v.localDate = dayNumberFromDate(localDate);
    v.gmtDate = dayNumberFromDate(gmtDate);
    v.localTime = clockFromTime(localTime);
    v.gmtTime = clockFromTime(gmtTime);
    // Clock values count hundredths of a second: 360000 an hour, 8640000 a day. When the two dates
    // differ, a day is added or taken off. Local 20:00 against 01:00 GMT on the next day gives 19
    // - 24 = -5 hours; local 01:00 against 23:00 GMT on the day before gives -22 + 24 = 2.
    double hundredths = double(v.localTime - v.gmtTime);
    if (v.gmtDate > v.localDate)
        hundredths -= 8640000;
    else if (v.gmtDate < v.localDate)
        hundredths += 8640000;
    // Rounded to tenths of an hour, so a half-hour zone such as 5.5 is kept.
    v.zoneHours = std::round(hundredths / 360000.0 * 10) / 10;
    return v;
}

void resetContactFormat(RegistrySettings& r)
{
    r.contactBrwFormat.clear();
}

} // namespace kn
