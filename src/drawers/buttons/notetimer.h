#pragma once
// The small timer on a note window's button (the quick note and the desktop
// note): a stopwatch, a countdown of a chosen length, or a countdown to a time
// of day. The timer group holds the whole timer; a tick shows it on the button
// and rings the alarm once its end has come (a stopwatch's after 24 hours);
// the timer options window works on a copy and applies it with OK.
//
// Times are clock values and dates day numbers; every step works with a
// moment whose time is rounded to the whole second.
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace kn {

enum TimerMethod : int16_t {
    TimerStopped = 0,
    TimerElapsed = 1,     // a stopwatch
    TimerCountdown = 2,   // counts down to zero
    TimerUntil = 3,       // counts down until a time of day
};

// The note window's timer; all zero while it is stopped.
struct TimerGroup {
    int16_t tMethod = TimerStopped;
    int32_t startDate = 0;   // day of the (re)start
    int32_t endDate = 0;     // day on which the timer ends
    int32_t startTime = 0;   // clock value of the (re)start
    int32_t endTime = 0;     // clock value at which the timer ends
    bool operator==(const TimerGroup&) const = default;
};

// Today and now as every step takes them: the time rounded to the nearest
// whole second (a moment that would round into the next day stays at 23:59:59).
struct TimerMoment {
    int today = 0;
    int now = 0;
};
TimerMoment timerMoment(const QDateTime& t);

// A stopwatch's elapsed time and a countdown's remaining time, in hundredths
// (never below 0).
int timerElapsed(const TimerGroup& g, TimerMoment m);
int timerRemaining(const TimerGroup& g, TimerMoment m);
// The timer runs and its end has come.
bool timerDue(const TimerGroup& g, TimerMoment m);
// A duration as the button shows it: "00:10:00".
QString timerText(int hundredths);

// What one tick leaves on the timer button.
struct TimerTick {
    bool alarm = false;     // the end came: sound, window to the front
    bool running = false;   // bold and underlined; tick again in 30 hundredths
    QString text;
    QString tip;
};
inline constexpr int kTimerTickMs = 300;
// The pause between the two plays of the alarm sound.
inline constexpr int kTimerAlarmPauseMs = 800;

// One tick: rings the alarm and stops the timer (the group cleared) when its
// end has come, clears a stopped group, and says what the button shows.
TimerTick computeTimerResult(TimerGroup& g, TimerMoment m);

// ---- The timer options window ----------------------------------------------

// The window's own copy of the timer. endTime is the until-time of method 3.
struct TimerOptions {
    int tMethod = TimerStopped;
    int endTime = 0;
    int hours = 0, minutes = 0, seconds = 0;
    bool paused = false;     // a stopwatch held at pausedTime
    int pausedTime = 0;
    QString message;         // the state line
};

// The copy the window opens with: a running stopwatch or countdown is held at
// its current value. The group itself is not changed, so closing the window
// without OK leaves the timer running as it was.
TimerOptions openTimerOptions(const TimerGroup& g, TimerMoment m);

// What the window shows for a method: the limit line and which fields.
struct TimerOptionsView {
    QString limit;
    bool endTimeShown = false;
    bool durationShown = false;
};
TimerOptionsView timerOptionsView(int tMethod);

// A radio chosen: only the stopwatch keeps a held time.
void chooseTimerMethod(TimerOptions& o, int tMethod);

enum class TimerField { Hours, Minutes, Seconds };
struct TimerFieldProblem {
    TimerField field;
    QString message;
};
// A field's value out of its range ("Hours must be between 0 and 23").
std::optional<TimerFieldProblem> timerFieldProblem(TimerField field, int value);
// The first field out of range when a countdown is applied.
std::optional<TimerFieldProblem> timerOptionsProblem(const TimerOptions& o);
QString timerInvalidDataCaption();

// The End Time as typed ("22:21:00", "22:21", "10:21 PM", "2221"); nullopt
// when the text is no time of day, blank included.
std::optional<int> timerEndTimeFromText(QStringView text);
// The End Time field's text for a clock value.
QString timerEndTimeText(int clock);
// The message that refuses a typed End Time, naming what was typed.
QString timerEndTimeRefusal(QStringView text);

// OK: the group takes the window's timer, started or resumed at `m`. A held
// stopwatch goes on from its held time, and its 24 hours count from now.
void applyTimerOptions(TimerGroup& g, const TimerOptions& o, TimerMoment m);

} // namespace kn
