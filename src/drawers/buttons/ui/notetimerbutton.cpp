/*
 * Drives a note's timer on its button. Each tick lets computeTimerResult update the group, rings
 * if the end has come, repaints the button and, while the timer runs, schedules the next tick. A
 * generation number shared by stop and tick decides whether a scheduled tick still counts.
 */
#include "drawers/buttons/ui/notetimerbutton.h"

#include "core/look/ui/windowlook.h"
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"

#include <QFileInfo>
#include <QPushButton>

namespace kn {

NoteTimerServices& noteTimerServices()
{
    static NoteTimerServices services;
    return services;
}

// The button is the parent, so Qt deletes this object with it; the object name is what of()
// searches for.
NoteTimerButton::NoteTimerButton(Context& ctx, QPushButton* button) : QObject(button), m_ctx(&ctx), m_button(button)
{
    setObjectName(QStringLiteral("NoteTimer"));
}

NoteTimerButton* NoteTimerButton::of(QWidget* window)
{
    return window ? window->findChild<NoteTimerButton*>(QStringLiteral("NoteTimer")) : nullptr;
}

void NoteTimerButton::stop()
{
    // A shot already scheduled is not cancelled; it finds a newer generation when it fires and
    // does nothing.
    ++m_generation;
    m_ticking = false;
}

void NoteTimerButton::tick()
{
    // Ends the earlier chain first, so calling tick from outside while one is pending does not
    // leave two chains running.
    stop();
    if (!m_ctx)
        return;
    const TimerTick t = computeTimerResult(m_group, timerMoment(m_ctx->program().clock().now()));
    if (t.alarm)
        ringAlarm();
    show(t);
    if (t.running) {
        m_ticking = true;
        const quint64 generation = m_generation;
        m_ctx->program().clock().singleShot(kTimerTickMs, this, [this, generation] {
            if (generation == m_generation)
                tick();
        });
    }
}

void NoteTimerButton::ringAlarm()
{
    ++m_alarms;
    const QString file = m_ctx->settings.registry.playSound.trimmed();
    const auto& play = noteTimerServices().playSound;
    if (play && !file.isEmpty() && QFileInfo(file).isFile()) {
        play(file);
        // The second play is scheduled so that the window stays responsive, and it looks the
        // service up again in case it was replaced meanwhile.
        m_ctx->program().clock().singleShot(kTimerAlarmPauseMs, this, [file] {
            if (const auto& again = noteTimerServices().playSound)
                again(file);
        });
    }
    sendNotify(*m_ctx, m_ctx->threadNumber(), Notify::Restore, 0);
}

void NoteTimerButton::show(const TimerTick& t)
{
    m_button->setText(t.text);
    m_button->setToolTip(t.tip);
    // Has to follow setText, because Qt replaces a button's shortcut whenever its text is set.
    m_button->setShortcut(QKeySequence(Qt::ALT | Qt::Key_T));
    QFont f = m_button->font();
    f.setWeight(t.running ? QFont::Bold : QFont::Normal);
    f.setUnderline(t.running);
    m_button->setFont(f);
    setFontColor(m_button, -1, Look::of(m_ctx->settings, m_ctx->currentDrawer));
}

} // namespace kn
