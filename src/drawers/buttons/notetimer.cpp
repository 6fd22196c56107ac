/*
 * Computes a note's timer without reading a clock itself: callers pass in a TimerMoment, and the
 * functions work on the TimerGroup or TimerOptions they are given. A tick goes through
 * computeTimerResult, which tests for the end first and then builds the button's text and tip. The
 * options window starts from openTimerOptions, edits that copy, checks it with the problem
 * functions and finishes in applyTimerOptions, which writes start and end back to the group. Clock
 * values from timerMoment begin at 1 for midnight while durations begin at 0, so the two must not
 * be mixed without the extra one.
 */
#include "drawers/buttons/notetimer.h"

#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <algorithm>

namespace kn {

namespace {

// Hundredths from the start of day `fromDay` at clock `fromTime` to day `toDay`
// at clock `toTime`.
int64_t span(int fromDay, int fromTime, int toDay, int toTime)
{
    // Widened before multiplying, because a gap of 249 days already exceeds 32 bits: 249 *
    // 8,640,000 = 2,151,360,000. The one that each clock value carries cancels in the subtraction,
    // which leaves a plain duration.
    return int64_t(toDay - fromDay) * kClockDay + (toTime - fromTime);
}

// A clock set back, or an end already past, gives a negative span that becomes 0; the upper bound
// keeps the narrowing to int from wrapping.
int nonNegative(int64_t v) { return int(std::clamp<int64_t>(v, 0, INT32_MAX)); }

QString endTimeText(int clock) { return formatTime(clock, u"T7").trimmed(); }

} // namespace

TimerMoment timerMoment(const QDateTime& t)
{
    TimerMoment m;
    m.today = dayNumberFromDate(t.date());
    const int hundredths = t.time().msecsSinceStartOfDay() / 10;
    // Adding 50 before the division rounds to the nearest second: 10:00:00.50 is 3600050 and
    // becomes 3600100. At 23:59:59.70 the sum would give 8640000, the next midnight, while the
    // date is still today's, so it is held at 8639900.
    const int rounded = std::min((hundredths + 50) / 100 * 100, kClockDay - kClockSecond);
    // Clock values are one more than the hundredths since midnight, so midnight is 1 and 0 stays
    // free to mean no time.
    m.now = rounded + 1;
    return m;
}

int timerElapsed(const TimerGroup& g, TimerMoment m)
{
    return nonNegative(span(g.startDate, g.startTime, m.today, m.now));
}

int timerRemaining(const TimerGroup& g, TimerMoment m)
{
    // The same span as timerElapsed, but from the moment to the end; an end that has passed shows
    // as 0.
    return nonNegative(span(m.today, m.now, g.endDate, g.endTime));
}

bool timerDue(const TimerGroup& g, TimerMoment m)
{
    // The clock times are compared on the end day alone; on a later day the timer is due whatever
    // the hour, so a tick that comes late still finds the end. Reaching the end time exactly
    // counts as due.
    return g.tMethod != TimerStopped && (m.today > g.endDate || (m.today == g.endDate && m.now >= g.endTime));
}

QString timerText(int hundredths)
{
    // A duration shows through the time picture as a clock value, one more.
    return formatTime(std::max(hundredths, 0) + 1, u"T04").trimmed();
}

TimerTick computeTimerResult(TimerGroup& g, TimerMoment m)
{
    TimerTick t;
    int shown = 0;
    // Must come before the switch: clearing the group here sends both switches to their default,
    // so the alarm tick itself shows a zero duration, the start tip and running false. As the
    // cleared group is stopped, the next tick cannot raise the same alarm again.
    if (timerDue(g, m)) {
        t.alarm = true;
        g = TimerGroup{};
    }
    switch (g.tMethod) {
    case TimerElapsed: shown = timerElapsed(g, m); break;
    case TimerCountdown:
    case TimerUntil: shown = timerRemaining(g, m); break;
    // Also wipes dates and times left in a stopped group, and turns an unknown method into a
    // stopped timer.
    default: g = TimerGroup{}; break;
    }
    t.running = g.tMethod != TimerStopped;
    t.text = timerText(shown);
    switch (g.tMethod) {
    case TimerElapsed: t.tip = QStringLiteral("Click to stop / pause this elapsed time"); break;
    case TimerCountdown: t.tip = QStringLiteral("Click to stop the count down"); break;
    case TimerUntil: t.tip = QStringLiteral("Click to stop timer set for ") + endTimeText(g.endTime); break;
    default: t.tip = QStringLiteral("Click to start timer"); break;
    }
    t.tip += QStringLiteral("\n(Alt T)");
    return t;
}

// ---- The timer options window ----------------------------------------------

TimerOptions openTimerOptions(const TimerGroup& g, TimerMoment m)
{
    TimerOptions o;
    o.tMethod = g.tMethod;
    switch (g.tMethod) {
    case TimerElapsed:
        // Held as a duration, not a start time, so that applyTimerOptions can count back from the
        // moment of OK.
        o.pausedTime = timerElapsed(g, m);
        o.paused = true;
        o.message = QStringLiteral("Elaspsed timer paused at ") + timerText(o.pausedTime);
        break;
    case TimerCountdown: {
        const int r = timerRemaining(g, m);
        // Splits the remaining hundredths for the three fields: 372300 gives 1 hour, then 12300 /
        // 6000 = 2 minutes, then 300 / 100 = 3 seconds.
        o.hours = r / kClockHour;
        o.minutes = r % kClockHour / kClockMinute;
        o.seconds = r % kClockMinute / kClockSecond;
        o.endTime = r;
        o.message = QStringLiteral("Countdown paused at ") + timerText(r);
        break;
    }
    case TimerUntil:
        o.endTime = g.endTime;
        o.message = QStringLiteral("Waiting for ") + endTimeText(g.endTime) + QStringLiteral(" To go ")
                    + timerText(timerRemaining(g, m));
        break;
    default:
        o.tMethod = TimerStopped;
        // A stopped timer offers the current time as the starting point for an end time.
        o.endTime = m.now;
        o.message = QStringLiteral("Set timer options");
        break;
    }
    if (o.tMethod != TimerElapsed)
        o.paused = false;
    return o;
}

TimerOptionsView timerOptionsView(int tMethod)
{
    switch (tMethod) {
    case TimerElapsed: return {QStringLiteral("Maximum 23:59:59"), false, false};
    case TimerCountdown: return {QStringLiteral("Maximum 23:59:59"), false, true};
    case TimerUntil: return {QStringLiteral("Maximum is 24 hours"), true, false};
    default: return {};
    }
}

void chooseTimerMethod(TimerOptions& o, int tMethod)
{
    o.tMethod = tMethod;
    // pausedTime itself stays, but without the flag it is ignored: going from a held stopwatch to
    // a countdown and back makes applyTimerOptions start again from zero.
    if (tMethod != TimerElapsed)
        o.paused = false;
}

std::optional<TimerFieldProblem> timerFieldProblem(TimerField field, int value)
{
    switch (field) {
    case TimerField::Hours:
        if (value < 0 || value > 23)
            return TimerFieldProblem{field, QStringLiteral("Hours must be between 0 and 23")};
        break;
    case TimerField::Minutes:
        if (value < 0 || value > 59)
            return TimerFieldProblem{field, QStringLiteral("Minutes must be between 0 and 59")};
        break;
    case TimerField::Seconds:
        if (value < 0 || value > 59)
            return TimerFieldProblem{field, QStringLiteral("Seconds must be between 0 and 59")};
        break;
    }
    return std::nullopt;
}

std::optional<TimerFieldProblem> timerOptionsProblem(const TimerOptions& o)
{
    // The other methods don't use the duration fields, so whatever those hold must not block OK.
    if (o.tMethod != TimerCountdown)
        return std::nullopt;
    if (auto p = timerFieldProblem(TimerField::Hours, o.hours))
        return p;
    if (auto p = timerFieldProblem(TimerField::Minutes, o.minutes))
        return p;
    return timerFieldProblem(TimerField::Seconds, o.seconds);
}

QString timerInvalidDataCaption() { return QStringLiteral("Invalid data"); }

std::optional<int> timerEndTimeFromText(QStringView text)
{
    const std::optional<int> t = deformatTime(text.trimmed(), u"T7B");
    // 0 is refused along with unreadable text because it is no time of day; midnight has the clock
    // value 1.
    if (!t || *t == 0)
        return std::nullopt;
    return t;
}

QString timerEndTimeText(int clock) { return formatTime(clock, u"T7B").trimmed(); }

QString timerEndTimeRefusal(QStringView text)
{
    const QString typed = text.trimmed().toString();
    return (typed.isEmpty() ? QStringLiteral("The End Time is blank.") : u'"' + typed + QStringLiteral("\" is not a time of day."))
        + QStringLiteral("|Type the End Time as 22:21:00, 22:21 or 10:21 PM.");
}

void applyTimerOptions(TimerGroup& g, const TimerOptions& o, TimerMoment m)
{
    switch (o.tMethod) {
    case TimerElapsed:
        g.tMethod = TimerElapsed;
        if (o.paused) {
            // Started as long ago as the held time, so the stopwatch goes on
            // from it; the time spent in the window does not count.
            int64_t start = int64_t(m.now) - o.pausedTime;
            int startDay = m.today;
            // Brings the start back into the clock range, one day earlier per turn. At 00:05 with
            // 10 minutes held, 30001 - 60000 = -29999 becomes 8610001, which is 23:55 yesterday. A
            // loop is needed because each resume grants another 24 hours, so a held time can grow
            // beyond a day: 40 hours held at 10:00 takes two turns.
            while (start < 1) {
                start += kClockDay;
                --startDay;
            }
            g.startDate = startDay;
            g.startTime = int(start);
        } else {
            g.startDate = m.today;
            g.startTime = m.now;
        }
        // The 24-hour alarm counts from this start or resume.
        g.endDate = m.today + 1;
        g.endTime = m.now;
        break;
    case TimerCountdown:
        g.tMethod = TimerCountdown;
        g.startDate = m.today;
        g.startTime = m.now;
        g.endTime = m.now + o.hours * kClockHour + o.minutes * kClockMinute + o.seconds * kClockSecond;
        g.endDate = g.startDate;
        // One subtraction is enough while the fields are within 23:59:59, which
        // timerOptionsProblem checks beforehand. At 23:50, 8580001 plus 20 minutes is 8700001,
        // which becomes 60001, 00:10 on the next day. A length of zero ends at now and is due at
        // the next tick.
        if (g.endTime > kClockDay) {
            g.endTime -= kClockDay;
            g.endDate = g.startDate + 1;
        }
        break;
    case TimerUntil:
        g.tMethod = TimerUntil;
        g.startDate = m.today;
        g.startTime = m.now;
        // A time earlier than now means tomorrow: 21:00 chosen at 22:00 waits 23 hours. A time
        // equal to now stays today and is due at once.
        g.endDate = o.endTime < m.now ? m.today + 1 : m.today;
        g.endTime = o.endTime;
        break;
    default:
        g = TimerGroup{};
        break;
    }
}

} // namespace kn
