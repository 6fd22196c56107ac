#include "core/registry/ui/focusreturn.h"

#include "platform/ui/keyboardholder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace kn {

namespace {

bool isChainWindow(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

class FocusReturn : public QObject {
public:
    explicit FocusReturn(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &FocusReturn::focusWindowChanged);
        m_watch.setInterval(kWatchStepMs);
        connect(&m_watch, &QTimer::timeout, this, &FocusReturn::takeFromNoWindow);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A window the program hides or closes; a minimised one hides by
        // itself (a spontaneous hide) and hands nothing back.
        if (e->type() != QEvent::Hide || e->spontaneous() || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!isChainWindow(w))
            return false;
        // Only the window that had the keys (or a chain whose active window
        // has already gone) hands them back.
        QWidget* active = QApplication::activeWindow();
        if (active && active != w && active->isVisible())
            return false;
        QList<QPointer<QWidget>> callers;
        for (QWidget* p = w->parentWidget(); p; p = p->window()->parentWidget())
            callers << p->window();
        if (callers.isEmpty())
            return false;
        m_callers = callers;
        // After the chain's other windows have closed in the same turn.
        QTimer::singleShot(0, this, &FocusReturn::giveBack);
        return false;
    }

private:
    void giveBack()
    {
        const QList<QPointer<QWidget>> callers = std::exchange(m_callers, {});
        QWidget* active = QApplication::activeWindow();
        if (active && active->isVisible()) {
            // The window system or the user gave the keys to a shown window,
            // as far as the toolkit knows.
            watchKeyboard(active);
            return;
        }
        for (const QPointer<QWidget>& c : callers)
            if (c && c->isVisible() && !c->isMinimized()) {
                c->activateWindow();
                c->raise();
                // A window already closed still counting as the active one
                // (see focusWindowChanged) is replaced at once: the window
                // system's answer to the request may never come.
                QWidget* now = QApplication::activeWindow();
                if (!now || !now->isVisible())
                    QApplication::setActiveWindow(c);
                m_given = c;
                m_givenAt.start();
                watchKeyboard(c);
                return;
            }
    }

    // A window manager that finds no window to focus as the chain closes
    // gives the keys to no window at all, and then refuses the activation
    // asked for at the toolkit's last event time (the server's focus changed
    // later): the keys would reach nothing until a window is clicked. For a
    // short while after the chain has closed, the window that should have
    // them takes them back from no window (never from another program's).
    void watchKeyboard(QWidget* window)
    {
        m_watched = window;
        m_watchedFor.start();
        takeFromNoWindow();
        if (!m_watch.isActive())
            m_watch.start();
    }

    void takeFromNoWindow()
    {
        if (!m_watched || m_watchedFor.elapsed() > kWatchMs) {
            m_watch.stop();
            m_watched = nullptr;
            return;
        }
        if (m_watched->isVisible() && !m_watched->isMinimized() && keyboardWithNoWindow())
            takeKeyboardFromNoWindow(m_watched);
    }

    // On X11 the chain's windows can map and unmap faster than the window
    // system moves the keyboard: the toolkit then takes a late focus event
    // for a window already closed as the active window (or, after a late
    // focus-out, leaves no window active), while the caller has the keyboard.
    // No request brings a new focus event to a window that has the keyboard,
    // so no shortcut would work until the window is clicked. Shortly after
    // the hand-back, such an activation goes back to the caller.
    void focusWindowChanged(QWindow* now)
    {
        // A window the program has already hidden never has the keys: the
        // first shown window of its callers takes them.
        if (now && !now->isVisible()) {
            if (auto* ww = qobject_cast<QWidget*>(QApplication::activeWindow()); ww && !ww->isVisible())
                for (QWidget* p = ww->parentWidget(); p; p = p->window()->parentWidget())
                    if (p->window()->isVisible() && !p->window()->isMinimized()) {
                        QApplication::setActiveWindow(p->window());
                        return;
                    }
        }
        if (!m_given)
            return;
        if (m_givenAt.elapsed() >= kSettleMs || (now && now->isVisible() && now != m_given->windowHandle())) {
            m_given = nullptr;   // settled, or another shown window has the keys
            return;
        }
        if ((!now || !now->isVisible()) && m_given->isVisible() && !m_given->isMinimized())
            QApplication::setActiveWindow(m_given);
    }

    // How long after the hand-back a loss of the keyboard counts as the
    // window system's late focus-out rather than the user going elsewhere.
    static constexpr qint64 kSettleMs = 1000;
    // How long after a chain has closed the keys are taken back from no
    // window (a loaded machine can take a second and more to get there), and
    // how often it is looked at.
    static constexpr qint64 kWatchMs = 3000;
    static constexpr int kWatchStepMs = 100;

    QList<QPointer<QWidget>> m_callers;
    QPointer<QWidget> m_given;
    QElapsedTimer m_givenAt;
    QPointer<QWidget> m_watched;
    QElapsedTimer m_watchedFor;
    QTimer m_watch;
};

} // namespace

void returnFocusAfterChains()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new FocusReturn(qApp);
    qApp->installEventFilter(installed);
}

} // namespace kn
