// The note windows' timer on a manual clock: the stopwatch, the countdown and
// the until-time countdown with their alarms, holding and resuming in the
// options window, and the window's field checks.
#include "drawers/buttons/notetimer.h"

#include "platform/clock.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

const QDate kDay(2026, 3, 5);

// Googletest builds a new fixture for each test, so each one begins at 09:00 on kDay with a
// default TimerGroup. The helpers pass that group to the timer functions together with a moment
// read from the manual clock, so time moves only through at().
class NoteTimerTest : public ::testing::Test {
protected:
    TimerMoment moment() const { return timerMoment(clock.now()); }
    // daysLater counts from kDay, not from the clock's present day: at(t, 1) twice in a row stays
    // on the same date.
    void at(QTime t, int daysLater = 0) { clock.set(QDateTime(kDay.addDays(daysLater), t)); }
    // The tick can change the group as well as read it: an alarm or a stopped method leaves it
    // reset. A second tick() at the same time may therefore answer differently.
    TimerTick tick() { return computeTimerResult(group, moment()); }
    // Opens the options window on the timer and presses OK at once.
    void resume() { applyTimerOptions(group, openTimerOptions(group, moment()), moment()); }
    // Takes the same path as the window: open, choose a method, fill the fields, apply. Opening
    // and applying each read the clock, which stands still in between, so both see the same
    // second.
    void start(int method, int hours = 0, int minutes = 0, int seconds = 0, int endTime = 0)
    {
        TimerOptions o = openTimerOptions(group, moment());
        chooseTimerMethod(o, method);
        o.hours = hours;
        o.minutes = minutes;
        o.seconds = seconds;
        // For the other methods the end time stays as openTimerOptions filled it. Passing the
        // default 0 for TimerUntil would mean midnight.
        if (method == TimerUntil)
            o.endTime = endTime;
        applyTimerOptions(group, o, moment());
    }

    ManualClock clock{QDateTime(kDay, QTime(9, 0))};
    TimerGroup group;
};

TEST_F(NoteTimerTest, TheMomentIsRoundedToTheWholeSecond)
{
    const struct {
        QTime time;
        QTime rounded;
    } cases[] = {
        {QTime(9, 0, 0, 490), QTime(9, 0, 0)},
        {QTime(9, 0, 0, 500), QTime(9, 0, 1)},
        {QTime(0, 0, 0), QTime(0, 0, 0)},
        // The last half second of the day stays on its day.
        {QTime(23, 59, 59, 700), QTime(23, 59, 59)},
    };
    for (const auto& c : cases) {
        const TimerMoment m = timerMoment(QDateTime(kDay, c.time));
        // The day must not move in any case. Plain rounding would carry 23:59:59.700 to 00:00:00
        // of the next day.
        EXPECT_EQ(m.today, dayNumberFromDate(kDay)) << c.time.toString().toStdString();
        EXPECT_EQ(m.now, clockFromTime(c.rounded)) << c.time.toString().toStdString();
    }
}

TEST_F(NoteTimerTest, StoppedTimerShowsZeroAndOffersToStart)
{
    group.endTime = 55;   // left over: a stopped group is cleared
    const TimerTick t = tick();
    EXPECT_FALSE(t.alarm);
    EXPECT_FALSE(t.running);
    EXPECT_EQ(t.text, QStringLiteral("00:00:00"));
    EXPECT_EQ(t.tip, QStringLiteral("Click to start timer\n(Alt T)"));
    EXPECT_EQ(group, TimerGroup{});
}

TEST_F(NoteTimerTest, StopwatchCountsAcrossMidnightAndRingsOnceAfter24Hours)
{
    at(QTime(22, 30));
    start(TimerElapsed);
    // The end is fixed at the start, one day on, which is what lets the stopwatch ring after 24
    // hours.
    EXPECT_EQ(group.endDate, group.startDate + 1);
    at(QTime(22, 40, 5));
    TimerTick t = tick();
    EXPECT_TRUE(t.running);
    EXPECT_EQ(t.text, QStringLiteral("00:10:05"));
    EXPECT_EQ(t.tip, QStringLiteral("Click to stop / pause this elapsed time\n(Alt T)"));
    // An hour and a half up to midnight plus one hour after it gives 02:30:00; a difference of the
    // times of day alone would be negative here.
    at(QTime(1, 0), 1);
    EXPECT_EQ(tick().text, QStringLiteral("02:30:00"));
    at(QTime(22, 29, 59), 1);
    EXPECT_EQ(tick().text, QStringLiteral("23:59:59"));

    // Exactly 24 hours after 22:30. The tick that rings already shows zero and resets the group,
    // so the reading never gets to 24:00:00 in this run.
    at(QTime(22, 30), 1);
    t = tick();
    EXPECT_TRUE(t.alarm);
    EXPECT_FALSE(t.running);
    EXPECT_EQ(t.text, QStringLiteral("00:00:00"));
    EXPECT_EQ(group, TimerGroup{});
    // Stopped: the next tick rings nothing.
    at(QTime(22, 31), 1);
    EXPECT_FALSE(tick().alarm);
}

TEST_F(NoteTimerTest, StopwatchHeldInTheWindowGoesOnFromTheHeldTime)
{
    start(TimerElapsed);
    at(QTime(9, 10));
    // The hold lives in these options, not in the group, so the same o can be applied later at
    // another time.
    const TimerOptions o = openTimerOptions(group, moment());
    EXPECT_TRUE(o.paused);
    EXPECT_EQ(o.pausedTime, 10 * kClockMinute);
    EXPECT_EQ(o.message, QStringLiteral("Elaspsed timer paused at 00:10:00"));
    // Five minutes in the window, then OK.
    at(QTime(9, 15));
    // Applied at 09:15 with ten minutes held, the stopwatch reads as if it had started at 09:05.
    applyTimerOptions(group, o, moment());
    EXPECT_EQ(tick().text, QStringLiteral("00:10:00"));
    at(QTime(9, 16));
    EXPECT_EQ(tick().text, QStringLiteral("00:11:00"));

    // The 24 hours count from the resume, not from the first start.
    at(QTime(9, 0), 1);
    EXPECT_FALSE(tick().alarm);
    // 23:59:59 since the resume at 09:15 plus the ten minutes held makes 24:09:59, so the hours
    // shown can pass 23 after a hold.
    at(QTime(9, 14, 59), 1);
    EXPECT_EQ(tick().text, QStringLiteral("24:09:59"));
    at(QTime(9, 15), 1);
    EXPECT_TRUE(tick().alarm);
}

TEST_F(NoteTimerTest, StopwatchResumedAfterMidnightShowsItsHeldTime)
{
    at(QTime(23, 55));
    start(TimerElapsed);
    at(QTime(0, 5), 1);
    const TimerOptions o = openTimerOptions(group, moment());
    EXPECT_EQ(o.pausedTime, 10 * kClockMinute);
    // Ten minutes held at 00:07 put the reckoned start at 23:57 of the day before, so the resume
    // has to reach back over midnight.
    at(QTime(0, 7), 1);
    applyTimerOptions(group, o, moment());
    EXPECT_EQ(tick().text, QStringLiteral("00:10:00"));
    at(QTime(0, 27), 1);
    EXPECT_EQ(tick().text, QStringLiteral("00:30:00"));
}

TEST_F(NoteTimerTest, CountdownAcrossMidnightRingsAtItsEnd)
{
    at(QTime(23, 59, 30));
    start(TimerCountdown, 0, 1, 0);
    EXPECT_EQ(group.startDate, dayNumberFromDate(kDay));
    // 23:59:30 plus one minute is 00:00:30, so the end date has to move on with the wrapped time.
    EXPECT_EQ(group.endDate, group.startDate + 1);
    EXPECT_EQ(group.endTime, clockFromTime(QTime(0, 0, 30)));
    TimerTick t = tick();
    EXPECT_EQ(t.text, QStringLiteral("00:01:00"));
    EXPECT_EQ(t.tip, QStringLiteral("Click to stop the count down\n(Alt T)"));

    const struct {
        QTime time;
        int daysLater;
        const char* shown;
    } steps[] = {
        {QTime(23, 59, 59), 0, "00:00:31"},
        {QTime(0, 0, 0), 1, "00:00:30"},
        {QTime(0, 0, 29), 1, "00:00:01"},
    };
    // The steps share one running group and must stay in time order. At 23:59:59 one second is
    // left of this day and 30 of the next, hence 00:00:31.
    for (const auto& s : steps) {
        at(s.time, s.daysLater);
        t = tick();
        EXPECT_FALSE(t.alarm) << s.shown;
        EXPECT_EQ(t.text, QLatin1String(s.shown));
    }
    // The alarm comes when the remaining time reaches zero, and that tick stops the timer, so the
    // one a second later is silent.
    at(QTime(0, 0, 30), 1);
    EXPECT_TRUE(tick().alarm);
    at(QTime(0, 0, 31), 1);
    EXPECT_FALSE(tick().alarm);
}

TEST_F(NoteTimerTest, CountdownHeldInTheWindowResumesFromItsRemainingTime)
{
    start(TimerCountdown, 1, 30, 0);
    at(QTime(9, 20, 15));
    const TimerOptions o = openTimerOptions(group, moment());
    EXPECT_EQ(o.message, QStringLiteral("Countdown paused at 01:09:45"));
    // The duration fields are filled with what is left, 01:30:00 less 00:20:15. OK at 09:30 then
    // counts those 01:09:45 afresh, and the ten minutes in the window cost nothing.
    EXPECT_EQ(o.hours, 1);
    EXPECT_EQ(o.minutes, 9);
    EXPECT_EQ(o.seconds, 45);
    at(QTime(9, 30));
    applyTimerOptions(group, o, moment());
    EXPECT_EQ(tick().text, QStringLiteral("01:09:45"));
}

TEST_F(NoteTimerTest, OptionsClosedWithoutOkLeaveTheTimerRunning)
{
    start(TimerCountdown, 0, 10, 0);
    const TimerGroup before = group;
    at(QTime(9, 2));
    // The result is dropped on purpose: opening must leave the group as it was, so five minutes
    // after the start five of the ten remain.
    openTimerOptions(group, moment());   // the window opens and is closed
    EXPECT_EQ(group, before);
    at(QTime(9, 5));
    const TimerTick t = tick();
    EXPECT_FALSE(t.alarm);
    EXPECT_EQ(t.text, QStringLiteral("00:05:00"));
}

TEST_F(NoteTimerTest, UntilTimeCountsDownToItsTimeOfDay)
{
    at(QTime(22, 0));
    const int seven = clockFromTime(QTime(7, 0));
    start(TimerUntil, 0, 0, 0, seven);
    // 07:00 has already passed at 22:00, so the end falls on the next day: two hours to midnight
    // and seven after it.
    EXPECT_EQ(group.endDate, dayNumberFromDate(kDay) + 1);
    TimerTick t = tick();
    EXPECT_EQ(t.text, QStringLiteral("09:00:00"));
    EXPECT_EQ(t.tip, QStringLiteral("Click to stop timer set for ") + formatTime(seven, u"T7").trimmed()
                         + QStringLiteral("\n(Alt T)"));
    at(QTime(23, 0));
    const TimerOptions o = openTimerOptions(group, moment());
    EXPECT_EQ(o.endTime, seven);
    EXPECT_EQ(o.message, QStringLiteral("Waiting for ") + formatTime(seven, u"T7").trimmed()
                             + QStringLiteral(" To go 08:00:00"));
    at(QTime(7, 0), 1);
    EXPECT_TRUE(tick().alarm);

    // An until-time equal to now ends at the next tick.
    at(QTime(10, 0), 1);
    start(TimerUntil, 0, 0, 0, clockFromTime(QTime(10, 0)));
    // The clock is already on the day after kDay, so this end date is today. A time equal to now
    // does not roll over to tomorrow, as an earlier one does.
    EXPECT_EQ(group.endDate, dayNumberFromDate(kDay) + 1);
    EXPECT_TRUE(tick().alarm);
}

TEST_F(NoteTimerTest, StopCancelClearsTheTimer)
{
    start(TimerCountdown, 0, 0, 30);
    TimerOptions o = openTimerOptions(group, moment());
    chooseTimerMethod(o, TimerStopped);
    applyTimerOptions(group, o, moment());
    EXPECT_EQ(group, TimerGroup{});
    const TimerOptions again = openTimerOptions(group, moment());
    EXPECT_EQ(again.message, QStringLiteral("Set timer options"));
    // With no timer set, the end time offered is the present time of day.
    EXPECT_EQ(again.endTime, moment().now);
}

TEST(NoteTimerOptions, OnlyTheStopwatchRadioKeepsItsHeldTime)
{
    for (int method : {0, 1, 2, 3}) {
        TimerOptions o;
        o.tMethod = TimerElapsed;
        o.paused = true;
        // Choosing the method already set must not lose the hold, while a change to another method
        // drops it.
        chooseTimerMethod(o, method);
        EXPECT_EQ(o.paused, method == TimerElapsed) << method;
    }
    const struct {
        int method;
        const char* limit;
        bool endTime, duration;
    } views[] = {
        {0, "", false, false},
        {1, "Maximum 23:59:59", false, false},
        {2, "Maximum 23:59:59", false, true},
        {3, "Maximum is 24 hours", true, false},
    };
    for (const auto& v : views) {
        const TimerOptionsView view = timerOptionsView(v.method);
        EXPECT_EQ(view.limit, QLatin1String(v.limit)) << v.method;
        EXPECT_EQ(view.endTimeShown, v.endTime) << v.method;
        EXPECT_EQ(view.durationShown, v.duration) << v.method;
    }
}

TEST(NoteTimerOptions, FieldsOutOfRangeAreRefused)
{
    // Fields are checked from hours to seconds and the first one out of range is reported, so
    // 30:70:00 names the hours. A duration of zero is accepted.
    const struct {
        int hours, minutes, seconds;
        const char* problem;
    } cases[] = {
        {23, 59, 59, nullptr},
        {0, 0, 0, nullptr},
        {24, 0, 0, "Hours must be between 0 and 23"},
        {-1, 0, 0, "Hours must be between 0 and 23"},
        {1, 60, 0, "Minutes must be between 0 and 59"},
        {1, 5, 60, "Seconds must be between 0 and 59"},
        {30, 70, 0, "Hours must be between 0 and 23"},
    };
    for (const auto& c : cases) {
        TimerOptions o;
        o.tMethod = TimerCountdown;
        o.hours = c.hours;
        o.minutes = c.minutes;
        o.seconds = c.seconds;
        const auto p = timerOptionsProblem(o);
        // A null problem means the values are accepted. The message after the failed check is
        // streamed only on failure, so an empty p is not dereferenced there.
        if (c.problem)
            EXPECT_EQ(p ? p->message : QString(), QLatin1String(c.problem));
        else
            EXPECT_FALSE(p.has_value()) << p->message.toStdString();
    }
    // Hidden fields are not checked for another method.
    TimerOptions stopwatch;
    stopwatch.tMethod = TimerElapsed;
    stopwatch.hours = 99;
    EXPECT_FALSE(timerOptionsProblem(stopwatch).has_value());
}

TEST(NoteTimerOptions, TypedEndTimeIsReadAsTypedOrRefused)
{
    // Digits without a colon are split into hours and minutes, so "2221" is 22:21, and a lone "7"
    // is a full hour. With AM or PM the hour must fit a twelve-hour clock: "12:05 AM" is 00:05 and
    // "13:00 PM" is refused.
    const struct {
        const char* typed;
        int hours, minutes, seconds;   // -1: refused
    } cases[] = {
        {"22:21:00", 22, 21, 0}, {"22:21:30", 22, 21, 30}, {" 22:21 ", 22, 21, 0}, {"10:21 PM", 22, 21, 0},
        {"12:05 AM", 0, 5, 0}, {"2221", 22, 21, 0}, {"7", 7, 0, 0}, {"00:00:00", 0, 0, 0},
        {"24:00", -1, 0, 0}, {"22:60", -1, 0, 0}, {"13:00 PM", -1, 0, 0}, {"ten", -1, 0, 0}, {"", -1, 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<int> t = timerEndTimeFromText(QString::fromLatin1(c.typed));
        if (c.hours < 0)
            EXPECT_FALSE(t.has_value()) << c.typed;
        else
            EXPECT_EQ(t, std::optional<int>(clockFromParts(c.hours, c.minutes, c.seconds))) << c.typed;
    }
    // The refusal quotes the typed text without the blanks around it.
    EXPECT_EQ(timerEndTimeRefusal(u" 25:00 "),
              QStringLiteral("\"25:00\" is not a time of day.|Type the End Time as 22:21:00, 22:21 or 10:21 PM."));
}

} // namespace
