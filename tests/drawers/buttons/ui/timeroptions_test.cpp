// The timer button of the quick note and the desktop note with the "Timer
// options" window, on a manual clock: setting a countdown, the refused hours,
// the alarm ringing once with its sound twice, holding and resuming a
// stopwatch, closing the window without OK, and an End Time typed over the
// whole field.
#include "drawers/buttons/ui/notetimerbutton.h"
#include "drawers/buttons/ui/timeroptions.h"

#include "core/registry/registry.h"
#include "../../ui/viewer_fixture.h"
#include "drawers/viewers/ui/desktopnote.h"
#include "drawers/quicknote/ui/quicknote.h"
#include "platform/clockvalue.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QKeyEvent>

using namespace kn;
using ktest::q;

namespace {

void pressEnter(QWidget* w)
{
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    QApplication::processEvents();
}

class TimerOptionsTest : public ktest::ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        program.setClock(&clock);
        wireNoteTimers([this](const QString& file) { played << file; });
    }
    void TearDown() override
    {
        ViewerFixture::TearDown();
        quickNoteServices() = QuickNoteServices{};
        noteTimerServices() = NoteTimerServices{};
        program.setClock(nullptr);
    }
    QuickNote* quickNote()
    {
        QuickNote* n = startQuickNote(program, q("3"));
        settle();
        return n;
    }
    static QPushButton* timerButton(QWidget* note) { return note->findChild<QPushButton*>(q("PAUSETIMER")); }
    // Clicks the note's timer button; the options window that opens.
    TimerOptionsWindow* openOptions(QWidget* note)
    {
        timerButton(note)->click();
        auto* w = note->findChild<TimerOptionsWindow*>();
        EXPECT_NE(w, nullptr);
        return w;
    }
    // A countdown set in the window and applied.
    void setCountdown(TimerOptionsWindow* w, const char* h, const char* m, const char* s)
    {
        w->radio(TimerCountdown)->click();
        w->field(TimerField::Hours)->setText(q(h));
        w->field(TimerField::Minutes)->setText(q(m));
        w->field(TimerField::Seconds)->setText(q(s));
        w->pressOk();
    }
    QString soundFile()
    {
        const QString path = dir.file(q("bell.wav"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        return path;
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(23, 59, 30))};
    QStringList played;
};

TEST_F(TimerOptionsTest, QuickNoteCountdownAcrossMidnightRingsOnceWithTheSoundTwice)
{
    QuickNote* note = quickNote();
    note->context().settings.registry.playSound = soundFile();
    QPushButton* button = timerButton(note);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), q("00:00:00"));
    EXPECT_EQ(button->toolTip(), q("Click to start timer\n(Alt T)"));

    TimerOptionsWindow* w = openOptions(note);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), q("Timer options"));
    EXPECT_EQ(w->messageLine()->text(), q("Set timer options"));
    EXPECT_TRUE(w->radio(TimerStopped)->isChecked());
    EXPECT_TRUE(w->field(TimerField::Hours)->isHidden());
    EXPECT_TRUE(w->endTimeEdit()->isHidden());
    EXPECT_EQ(w->okButton()->text(), q("&OK"));

    // 24 hours are refused and the window stays open.
    setCountdown(w, "24", "0", "0");
    EXPECT_EQ(messages, QStringList{q("Invalid data|Hours must be between 0 and 23")});
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->field(TimerField::Hours)->isHidden());
    EXPECT_EQ(w->limitLine()->text(), q("Maximum 23:59:59"));
    EXPECT_FALSE(NoteTimerButton::of(note)->ticking());

    // A field is checked when it is accepted by Enter, too, said once (OK,
    // the default button, is not pressed), and keeps its text.
    w->field(TimerField::Hours)->setText(q("0"));
    w->field(TimerField::Minutes)->setText(q("60"));
    messages.clear();
    pressEnter(w->field(TimerField::Minutes));
    EXPECT_EQ(messages, QStringList{q("Invalid data|Minutes must be between 0 and 59")});
    EXPECT_EQ(w->field(TimerField::Minutes)->text(), q("60"));
    EXPECT_TRUE(w->isVisible());

    setCountdown(w, "0", "1", "0");
    settle();
    EXPECT_EQ(note->findChild<TimerOptionsWindow*>(), nullptr);
    EXPECT_EQ(button->text(), q("00:01:00"));
    EXPECT_EQ(button->toolTip(), q("Click to stop the count down\n(Alt T)"));
    EXPECT_TRUE(button->font().bold());
    EXPECT_TRUE(button->font().underline());

    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 0, 0)));
    EXPECT_EQ(button->text(), q("00:00:30"));
    EXPECT_TRUE(played.isEmpty());

    // The alarm at 00:00:30 (the ticks take the time to the nearest second):
    // the sound, and again 0.8 seconds later; once.
    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 0, 29, 400)));
    EXPECT_EQ(NoteTimerButton::of(note)->alarms(), 0);
    EXPECT_EQ(button->text(), q("00:00:01"));
    note->showMinimized();
    settle();
    ASSERT_TRUE(note->isMinimized());
    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 0, 30)));
    EXPECT_EQ(NoteTimerButton::of(note)->alarms(), 1);
    settle();
    EXPECT_FALSE(note->isMinimized());   // brought back to the front
    EXPECT_EQ(played.size(), 1);
    clock.set(QDateTime(QDate(2026, 3, 6), QTime(0, 5)));
    EXPECT_EQ(played, (QStringList{note->context().settings.registry.playSound, note->context().settings.registry.playSound}));
    EXPECT_EQ(NoteTimerButton::of(note)->alarms(), 1);
    EXPECT_FALSE(NoteTimerButton::of(note)->ticking());
    EXPECT_EQ(button->text(), q("00:00:00"));
    EXPECT_FALSE(button->font().bold());
    EXPECT_EQ(NoteTimerButton::of(note)->group(), TimerGroup{});
}

TEST_F(TimerOptionsTest, AlarmWithoutASoundFileStillStopsTheTimer)
{
    QuickNote* note = quickNote();
    note->context().settings.registry.playSound = dir.file(q("gone.wav"));
    setCountdown(openOptions(note), "0", "0", "5");
    settle();
    clock.advanceSeconds(10);
    EXPECT_EQ(NoteTimerButton::of(note)->alarms(), 1);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_EQ(timerButton(note)->text(), q("00:00:00"));
}

TEST_F(TimerOptionsTest, DesktopNoteStopwatchHeldAndResumedOrLeftRunning)
{
    NotesRecord e;
    e.nDate = 2;
    e.nName = q("Lee, Ann");
    const int32_t id = addEntry(e);
    e.sysId = id;
    DesktopNote* note = startDesktopNote(program, viewerBlockFor(e, ctx->threadNumber(), 2));
    ASSERT_NE(note, nullptr);
    settle();
    QPushButton* button = timerButton(note);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), q("00:00:00"));

    TimerOptionsWindow* w = openOptions(note);
    w->radio(TimerElapsed)->click();
    EXPECT_EQ(w->limitLine()->text(), q("Maximum 23:59:59"));
    w->pressOk();
    settle();
    clock.advanceSeconds(600);
    EXPECT_EQ(button->text(), q("00:10:00"));
    EXPECT_EQ(button->toolTip(), q("Click to stop / pause this elapsed time\n(Alt T)"));

    // Held while the window is open, for five minutes: OK goes on from 00:10:00.
    w = openOptions(note);
    EXPECT_EQ(w->messageLine()->text(), q("Elaspsed timer paused at 00:10:00"));
    EXPECT_TRUE(w->radio(TimerElapsed)->isChecked());
    clock.advanceSeconds(300);
    EXPECT_EQ(button->text(), q("00:10:00"));
    w->pressOk();
    settle();
    EXPECT_EQ(button->text(), q("00:10:00"));
    clock.advanceSeconds(60);
    EXPECT_EQ(button->text(), q("00:11:00"));

    // Closed without OK: the stopwatch runs on as it was, no alarm.
    w = openOptions(note);
    clock.advanceSeconds(60);
    w->close();
    settle();
    EXPECT_EQ(button->text(), q("00:12:00"));
    EXPECT_TRUE(NoteTimerButton::of(note)->ticking());
    EXPECT_EQ(NoteTimerButton::of(note)->alarms(), 0);

    // Until a time of day: the end time shows, the duration fields do not.
    w = openOptions(note);
    w->radio(TimerUntil)->click();
    EXPECT_EQ(w->limitLine()->text(), q("Maximum is 24 hours"));
    EXPECT_FALSE(w->endTimeEdit()->isHidden());
    EXPECT_TRUE(w->field(TimerField::Seconds)->isHidden());
    w->endTimeEdit()->setText(q("7:00"));
    w->pressOk();
    settle();
    // Set at 00:16:30 for 07:00 of the same day.
    EXPECT_EQ(button->text(), q("06:43:30"));

    // Stop / Cancel.
    w = openOptions(note);
    w->radio(TimerStopped)->click();
    w->pressOk();
    settle();
    EXPECT_EQ(button->text(), q("00:00:00"));
    EXPECT_FALSE(NoteTimerButton::of(note)->ticking());
}

// Keys as the keyboard sends them to the focused field.
void typeKeys(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c == u':' ? Qt::Key_Colon : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

TEST_F(TimerOptionsTest, EndTimeTypedOverTheWholeFieldIsTakenAsTyped)
{
    QuickNote* note = quickNote();   // 23:59:30
    TimerOptionsWindow* w = openOptions(note);
    w->radio(TimerUntil)->click();
    QLineEdit* end = w->endTimeEdit();
    EXPECT_EQ(end->text(), q("11:59 PM"));

    // A time that is none: refused, naming it, and the window stays open.
    end->setFocus();
    end->selectAll();
    typeKeys(end, q("25:00"));
    w->pressOk();
    EXPECT_EQ(messages, QStringList{q("Invalid data|\"25:00\" is not a time of day.|Type the End Time as 22:21:00, 22:21 or 10:21 PM.")});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(NoteTimerButton::of(note)->group().tMethod, TimerStopped);
    // Also when the field is accepted.
    pressEnter(end);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(end->text(), q("25:00"));

    end->selectAll();
    typeKeys(end, q("22:21:00"));
    EXPECT_EQ(end->text(), q("22:21:00"));
    w->pressOk();
    settle();
    EXPECT_EQ(messages.size(), 2);
    const TimerGroup& g = NoteTimerButton::of(note)->group();
    EXPECT_EQ(g.tMethod, TimerUntil);
    EXPECT_EQ(g.endTime, clockFromParts(22, 21, 0));
    EXPECT_EQ(g.endDate, g.startDate + 1);   // earlier than now: tomorrow
    EXPECT_EQ(timerButton(note)->text(), q("22:21:30"));
    EXPECT_EQ(timerButton(note)->toolTip(), q("Click to stop timer set for 10:21 PM\n(Alt T)"));

    // Opened again and left as shown: the end time keeps its seconds.
    clock.advanceSeconds(60);
    w = openOptions(note);
    EXPECT_EQ(w->endTimeEdit()->text(), q("10:21 PM"));
    w->pressOk();
    settle();
    EXPECT_EQ(NoteTimerButton::of(note)->group().endTime, clockFromParts(22, 21, 0));
    EXPECT_EQ(timerButton(note)->text(), q("22:20:30"));
}

} // namespace
