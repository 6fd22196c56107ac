#pragma once
// The timer on a note window's button (the quick note's and the desktop
// note's "PAUSETIMER"): shows the window's timer on the button, ticks on the
// program's clock every 30 hundredths while the timer runs, and rings the
// alarm once: the reminder sound twice, 0.8 seconds apart (a timer, never a
// wait), and the note window to the front.
//
//   new kn::NoteTimerButton(ctx, timerButton);     // when the window builds
//   kn::NoteTimerButton::of(this)->tick();         // when it opens or refreshes
#include "drawers/buttons/notetimer.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QPushButton;
class QWidget;

namespace kn {

class Context;

// What the alarm reaches beyond the window.
struct NoteTimerServices {
    // Starts the sound file and returns at once; empty: no sound.
    std::function<void(const QString& soundFile)> playSound;
};
NoteTimerServices& noteTimerServices();

class NoteTimerButton final : public QObject {
    Q_OBJECT
public:
    // Lives as long as the button it shows on.
    NoteTimerButton(Context& ctx, QPushButton* button);

    // The timer of the window (all zero when the window opens).
    TimerGroup& group() { return m_group; }
    QPushButton* button() const { return m_button; }
    bool ticking() const { return m_ticking; }
    int alarms() const { return m_alarms; }

    // One tick: the alarm when the end has come, the button's text, tip, key
    // and font, and the next tick while the timer runs.
    void tick();
    // No further tick until the next call of tick() (the options window is open).
    void stop();

    // The timer of a note window, null when it has none.
    static NoteTimerButton* of(QWidget* window);

private:
    void ringAlarm();
    void show(const TimerTick& t);

    QPointer<Context> m_ctx;
    QPushButton* m_button;
    TimerGroup m_group;
    quint64 m_generation = 0;
    bool m_ticking = false;
    int m_alarms = 0;
};

} // namespace kn
