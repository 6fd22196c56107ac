// The time-range picker's rules.
#include "dates/timerange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace kn {

namespace {
// Keeps a begin and an end time and changes them through mouse, typing and shift steps. m_hover,
// set by mouseMove(), tells mouseDown() what was taken hold of; m_drag then steers the following
// moves until mouseUp() clears it. In both, 1 is a new range, 2 the begin, 3 the end and 4 the
// whole range. Changes end in update(), which puts the two times in order and works out the
// duration that box() and helpText() rely on. A time of 0 is not set, and midnight is 1.
constexpr int32_t kGrab = 48000;   // 8 minutes either side of an end
// Adding half a step before the division rounds to the nearest one: 8:07 becomes 8:05 and 8:08
// becomes 8:10.
int32_t roundToStep(int32_t t) { return (t + 15000) / kTimeStep * kTimeStep + 1; }
// A typed time of this day: 23:58 and 23:59 stay on 23:59 instead of rounding
// into the next day (24:00, which reads 00:00).
int32_t typedStep(int32_t t) { return std::min(roundToStep(t), kLastStepEnd); }
} // namespace

int32_t TimeRange::timeAt(double unit)
{
    // A unit is 24000 hundredths. Unit 101 stands for 6:44 and gives 2439000 / 30000, cut to 81
    // steps, which is 6:45.
    const auto v = static_cast<int64_t>(std::trunc((unit * 24000 + 15000) / kTimeStep));
    return static_cast<int32_t>(v * kTimeStep + 1);
}

bool TimeRange::onRange(int32_t t) const
{
    // The grab margin is dropped at an end where it would reach outside the day.
    const int32_t lo = m_begin > kGrab ? m_begin - kGrab : m_begin;
    const int32_t hi = m_end + kGrab > kLastStepEnd ? m_end : m_end + kGrab;
    return lo <= t && t <= hi;
}

void TimeRange::mouseInOut()
{
    if (m_busy)
        return;
    m_drag = m_hover = 0;
    m_anchor = 0;
    update();
}

void TimeRange::mouseDown(double unit, bool)
{
    if (m_busy)
        return;
    const int32_t t = timeAt(unit);
    if (m_begin == 0 || m_end == 0) {
        // A press on an empty bar starts with a five-minute range, which a click without movement
        // leaves in place.
        m_begin = t;
        m_end = t + kTimeStep;
        m_drag = 1;
        m_anchor = t;
    } else if (m_hover == 2) {
        m_anchor = m_begin;
        m_drag = 2;
    } else if (m_hover == 3) {
        m_anchor = m_end;
        m_drag = 3;
    } else if (m_hover == 4) {
        m_anchor = t;
        m_drag = 4;
    }
    update();
}

void TimeRange::mouseMove(double unit, bool inBand)
{
    if (m_busy)
        return;
    const int32_t t = timeAt(unit);
    if (m_drag == 1 && m_anchor > 0) {
        // The first move decides the direction. Pressed at 9:00 and moved to 8:30, the range
        // becomes 8:30 to 9:00 and the begin is dragged from then on.
        if (t < m_begin) {
            m_end = m_begin;
            m_begin = t;
            m_drag = 2;
        } else {
            m_end = t;
            m_drag = 3;
        }
        m_hover = m_drag;
        // An anchor of 0 means no drag is under way, so it must be set for the moves that follow.
        m_anchor = t;
    } else if (m_anchor == 0) {
        if (m_begin == 0 || m_end == 0)
            m_hover = 1;
        else if (inBand && onRange(t))
            m_hover = std::abs(t - m_begin) < kGrab ? 2 : std::abs(t - m_end) < kGrab ? 3 : 4;
        else
            m_hover = 0;
    } else if (!inBand) {
        // Leaving the band ends the drag, and the times stay where the last move put them.
        m_anchor = 0;
        m_drag = 0;
    } else if (t != m_anchor) {
        if (m_drag == 2) {
            m_begin = t;
        } else if (m_drag == 3) {
            m_end = t;
        } else if (m_drag == 4) {
            const int32_t shift = t - m_anchor;
            // The range moves whole or not at all, so its length is kept. After a refused shift
            // the anchor stays too, and the range follows again once the pointer is back within
            // reach.
            if (m_begin + shift > 0 && m_end + shift <= kLastStepEnd) {
                m_begin += shift;
                m_end += shift;
                m_anchor = t;
            }
        }
    }
    update();
}

void TimeRange::mouseUp(double unit, bool)
{
    if (m_busy)
        return;
    const int32_t t = timeAt(unit);
    // State 1 is still set here if no move followed the press, so the release point settles the
    // other end.
    if (m_drag == 1) {
        if (t < m_begin) {
            m_end = m_begin;
            m_begin = t;
        } else if (t != m_begin) {
            m_end = t;
        }
    }
    m_anchor = 0;
    m_drag = m_hover = 0;
    update();
}

void TimeRange::typedBegin(int32_t t)
{
    m_begin = t > 0 ? typedStep(t) : 0;
    // With the end at 0:00 and a begin typed as 0:00, the begin stays at 1 and the end moves to
    // 0:05.
    if (m_begin > 0 && m_end > 0 && std::abs(m_begin - m_end) < kTimeStep) {
        // Five minutes before the end; at midnight the end gives way instead.
        m_begin = std::max(m_end - kTimeStep, 1);
        m_end = std::max(m_end, m_begin + kTimeStep);
    }
    update();
}

void TimeRange::typedEnd(int32_t t)
{
    m_end = t > 0 ? typedStep(t) : 0;
    if (m_begin > 0 && m_end > 0 && std::abs(m_begin - m_end) < kTimeStep) {
        // Five minutes after the begin; at 23:59 the begin gives way instead.
        m_end = std::min(m_begin + kTimeStep, kLastStepEnd);
        m_begin = std::min(m_begin, m_end - kTimeStep);
    }
    update();
}

bool TimeRange::shiftMinus()
{
    if (m_begin <= kTimeStep)
        return false;
    // Rounds to the nearest step and goes one back in a single sum, -15000 being +15000 - 30000:
    // 9:00 gives 8:55 and 9:03 gives 9:00.
    m_begin = (m_begin - 15000) / kTimeStep * kTimeStep + 1;
    m_end = m_end > 15000 ? (m_end - 15000) / kTimeStep * kTimeStep + 1 : m_end;
    update();
    return true;
}

bool TimeRange::shiftPlus()
{
    // The later of the two times decides: with no end (0) a begin at 23:59
    // would otherwise move past midnight. A time not set stays unset.
    if (std::max(m_begin, m_end) > 8604001)
        return false;
    // The same sum forwards: 9:00 gives 9:05 and 9:03 gives 9:10.
    if (m_begin > 0)
        m_begin = (m_begin + 45000) / kTimeStep * kTimeStep + 1;
    if (m_end > 0)
        m_end = (m_end + 45000) / kTimeStep * kTimeStep + 1;
    update();
    return true;
}

void TimeRange::clear()
{
    // Begin 1 with end 0 still counts as an empty range, so the next press starts a new one.
    m_begin = 1;
    m_end = 0;
    m_duration = 0;
    update();
}

void TimeRange::update()
{
    if (m_busy)
        return;
    if (m_begin == 0 || m_end == 0) {
        m_duration = 0;
        return;
    }
    if (m_begin > m_end) {
        std::swap(m_begin, m_end);
        // The dragged end has crossed the other, so the drag changes sides with it. Dragging the
        // begin of 9:00 to 10:00 to 10:30 leaves 10:00 to 10:30 with the end in hand.
        if (m_drag == 2) {
            m_drag = 3;
            m_anchor = m_end;
        } else if (m_drag == 3) {
            m_drag = 2;
            m_anchor = m_begin;
        }
    }
    // Rounded to whole seconds plus the 1 of a clock value, so an hour is 360001.
    m_duration = (m_end - m_begin + 50) / 100 * 100 + 1;
}

QString TimeRange::helpText() const
{
    const bool noRange = m_begin < 1 && m_end < 1;
    const bool cleared = m_begin <= 1 && m_end < 1;   // after Clear: begin 1, end 0
    QString text;
    switch (m_drag) {
    case 1:
        text = noRange || cleared ? QStringLiteral("Mouse click the begin time, then drag the mouse to the end time.") : QString();
        break;
    case 2: text = QStringLiteral("Drag the begin time where it should be."); break;
    case 3: text = QStringLiteral("Drag the end time where it should be."); break;
    case 4: text = QStringLiteral("Drag the entire appointment where it should be."); break;
    default:
        switch (m_hover) {
        case 1: text = QStringLiteral("Mouse click the begin time, then drag mouse to the end time."); break;
        case 2: text = QStringLiteral("Click then drag the begin time where it should be."); break;
        case 3: text = QStringLiteral("Click then drag the end time where it should be."); break;
        case 4: text = QStringLiteral("Click then drag the appointment where it should be."); break;
        default: text = QStringLiteral("Make desired edit changes then press enter to save changes"); break;
        }
    }
    if (text.isEmpty())
        text = QStringLiteral("Mouse click the begin time, then drag the mouse to the end time.");
    const Box b = box();
    // Comes last because it overrides the mouse hints whenever a range exists but is too short to
    // draw.
    if (!b.shown && m_duration != 0)
        text = QStringLiteral("Appointments smaller than 5 minutes do not display.");
    return text;
}

TimeRange::Box TimeRange::box() const
{
    Box b;
    if (m_begin == 0 || m_end == 0)
        return b;
    b.x = m_begin / 24000;
    b.width = m_end / 24000 - b.x + 1;
    // Five minutes have a duration of 30001 and just pass. 9:00 to 9:05 covers units 135 and 136,
    // a width of 2.
    b.shown = m_duration > 30000 && b.width > 1;
    return b;
}

} // namespace kn
