#pragma once
// Clock values: the program's times of day, in hundredths of a second since
// midnight plus one. 0 means "no time"; midnight is 1 and the last hundredth
// of the day (23:59:59.99) is 8640000. Differences of clock values are
// durations in hundredths.
#include <QTime>

namespace kn {

inline constexpr int kClockSecond = 100;
inline constexpr int kClockMinute = 6000;
inline constexpr int kClockHalfHour = 180000;
inline constexpr int kClockHour = 360000;
inline constexpr int kClockDay = 8640000;
// The same spans under the names of hundredths.
inline constexpr int kDayHundredths = kClockDay;
inline constexpr int kHalfHourHundredths = kClockHalfHour;
inline constexpr int kMinuteHundredths = kClockMinute;

struct ClockParts {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    friend bool operator==(const ClockParts&, const ClockParts&) = default;
};

// QTime -> clock value (milliseconds are cut to hundredths); an invalid
// QTime gives 0.
int clockFromTime(QTime time);
// Clock value -> QTime; 0 or a value above a day gives an invalid QTime.
QTime timeFromClock(int clock);

// Parts -> clock value. Values outside their range are accepted and carried
// (90 minutes is 1:30), but a result outside 1..8640000 gives 0.
int clockFromParts(int hours, int minutes, int seconds = 0, int hundredths = 0);
// Clock value -> parts; 0 (and any value below 1) gives all zeros. Hours
// above 23 are kept, so a duration of 25 hours reads as 25:00.
ClockParts clockParts(int clock);

} // namespace kn
