#pragma once
// The program settings pages' rules that need no window (calendar, contact,
// system and e-mail settings of the options window): the ranges of their
// number fields and what a page shows of a stored value, the alarm sound's
// type check, the ten day colours, the calendar page's sample month, the
// system page's clock values and the contact list's layout reset.
#include "core/settings/settings.h"

#include <QDateTime>

#include <array>
#include <vector>

namespace kn {

// The number fields of the program pages.
enum class ProgramNumber {
    DaysToPurge,
    FutureDays,
    TimeStep,
    ListFontSize,
    MouseWheel,
    ExtraLineHeight,
    SunLong,
    SunLat,
    Utc,
    SunOffset,
    SmtpPort,
};
inline constexpr std::array kProgramNumbers = {
    ProgramNumber::DaysToPurge, ProgramNumber::FutureDays, ProgramNumber::TimeStep, ProgramNumber::ListFontSize,
    ProgramNumber::MouseWheel,  ProgramNumber::ExtraLineHeight, ProgramNumber::SunLong, ProgramNumber::SunLat,
    ProgramNumber::Utc,         ProgramNumber::SunOffset,   ProgramNumber::SmtpPort};

struct ProgramNumberSpec {
    const char* control;   // the control's name
    double min;
    double max;
    int decimals;
};
const ProgramNumberSpec& programNumberSpec(ProgramNumber n);

// A value brought into the field's range: the nearest bound when outside.
double clampProgramNumber(ProgramNumber n, double value);

// What the page shows of the stored value: a stored bad value is replaced as
// the settings load does it (wheel lines 1 outside 1 to 20, days to keep 120
// and days to repeat 1 when not positive, port 25 when 0), then the value is
// brought into the field's range.
double programNumberShown(ProgramNumber n, const RegistrySettings& r);

// Stores the page's value, brought into the range, in the group. The latitude
// is kept as text; its text changes only when its value does.
void setProgramNumber(ProgramNumber n, RegistrySettings& r, double value);

// The SMTP port typed as text: blank is the default 25, digits are brought
// into 1 to 65535.
int smtpPortFromText(const QString& text);

// The alarm sound must be a WAV file: the last three characters of the
// trimmed name, in upper case, are "WAV".
bool isWavFileName(const QString& name);
// The setting a typed sound name gives: a WAV name, or blank for no sound;
// any other name leaves the previous setting.
QString acceptedSoundFile(const QString& typed, const QString& previous);

// The ten colours of the month grids on the calendar page.
struct DayColourField {
    const char* control;    // the colour button
    const char* prompt;     // the text beside it
    const char* caption;    // the colour dialog's caption
    int32_t RegistrySettings::*field;
};
const std::array<DayColourField, 10>& dayColourFields();

// The colour of a weekday's numbers (0 = Sunday).
int32_t weekdayColour(const RegistrySettings& r, int weekday);

// The calendar page's fixed sample: August 2007 with the days of July and
// September around it, six weeks from Sunday; the 10th is today and the
// selected day.
struct SampleDay {
    int day;          // day of its month
    int row;          // 0..5
    int column;       // 0..6, Sunday first
    bool inMonth;     // a day of August
    bool today;       // the 10th
};
QString sampleMonthCaption();
const std::vector<SampleDay>& sampleMonth();
// The text colour of a sample day: the neighbouring months' days NOTCOLOR,
// today TODAYCOLOR, every other day its weekday's colour.
int32_t sampleDayColour(const RegistrySettings& r, const SampleDay& d);

// The five clock values the system page shows: dates as day numbers, times
// as clock values, and the system time zone in hours (local less GMT, one day
// taken off or added when the dates differ), rounded to a tenth.
struct SunPageValues {
    int localDate = 0;
    int gmtDate = 0;
    int localTime = 0;
    int gmtTime = 0;
    double zoneHours = 0;
};
SunPageValues sunPageValues(const QDateTime& now);
SunPageValues sunPageValues(QDate localDate, QTime localTime, QDate gmtDate, QTime gmtTime);

// The contact list's saved column layout back to its default, which the list
// takes from a blank layout.
void resetContactFormat(RegistrySettings& r);

} // namespace kn
