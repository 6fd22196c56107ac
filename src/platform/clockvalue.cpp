/*
 * Converts clock values to and from QTime and separate parts, adding or removing the one that
 * keeps 0 free for "no time".
 */
#include "platform/clockvalue.h"

namespace kn {

int clockFromTime(QTime time)
{
    if (!time.isValid())
        return 0;
    return time.msecsSinceStartOfDay() / 10 + 1;
}

QTime timeFromClock(int clock)
{
    if (clock < 1 || clock > kClockDay)
        return {};
    return QTime::fromMSecsSinceStartOfDay((clock - 1) * 10);
}

int clockFromParts(int hours, int minutes, int seconds, int hundredths)
{
    // Summed in 64 bits because 5966 hours would already overflow an int. Negative parts borrow: 1
    // hour and -1 minute is 0:59.
    const qint64 h = static_cast<qint64>(hours) * kClockHour + static_cast<qint64>(minutes) * kClockMinute
        + static_cast<qint64>(seconds) * kClockSecond + hundredths;
    if (h < 0 || h >= kClockDay)
        return 0;
    return static_cast<int>(h) + 1;
}

ClockParts clockParts(int clock)
{
    if (clock < 1)
        return {};
    const int h = clock - 1;
    return {h / kClockHour, (h % kClockHour) / kClockMinute, (h % kClockMinute) / kClockSecond,
            h % kClockSecond};
}

} // namespace kn
