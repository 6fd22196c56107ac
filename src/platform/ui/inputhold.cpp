/*
 * Swallows the user's input throughout the program while at least one InputHold lives. The first
 * hold installs an application-wide event filter and starts a one-shot timer for the wait pointer;
 * the last one to go removes both. The holds share plain global state, so they belong on the GUI
 * thread.
 */
#include "platform/ui/inputhold.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace kn {

namespace {

class InputEater final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            return true;
        case QEvent::Close:
            // The close box and the window manager's close; the program's own
            // closes (not spontaneous) go through.
            if (e->spontaneous()) {
                // Eating the event is not enough: Qt closes the window if the close event is still
                // accepted afterwards.
                e->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }
};

int g_holds = 0;
InputEater* g_eater = nullptr;
QPointer<QTimer> g_cursorTimer;
bool g_cursorShown = false;

} // namespace

InputHold::InputHold()
{
    // The count rises even with no application, to match the destructor's decrement. A second,
    // overlapping hold takes it from 1 to 2 and sets nothing up.
    if (g_holds++ > 0 || !qApp)
        return;
    g_eater = new InputEater;
    qApp->installEventFilter(g_eater);
    g_cursorTimer = new QTimer;
    g_cursorTimer->setSingleShot(true);
    QObject::connect(g_cursorTimer, &QTimer::timeout, [] {
        if (g_holds > 0 && !g_cursorShown) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            g_cursorShown = true;
        }
    });
    g_cursorTimer->start(kBusyCursorMs);
}

InputHold::~InputHold()
{
    if (--g_holds > 0 || !g_eater)
        return;
    if (qApp)
        qApp->removeEventFilter(g_eater);
    delete g_eater;
    g_eater = nullptr;
    // Deleting the timer stops it, so a shorter hold never changes the pointer.
    delete g_cursorTimer.data();
    // Override cursors form a stack; restoring without having set one would pop another caller's.
    if (g_cursorShown) {
        QApplication::restoreOverrideCursor();
        g_cursorShown = false;
    }
}

bool inputHeld() { return g_holds > 0; }

} // namespace kn
