#include "core/registry/ui/focusreturn.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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
    using QObject::QObject;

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
        if (active && active->isVisible())
            return;   // the window system or the user gave the keys to a shown window
        for (const QPointer<QWidget>& c : callers)
            if (c && c->isVisible() && !c->isMinimized()) {
                c->activateWindow();
                c->raise();
                return;
            }
    }

    QList<QPointer<QWidget>> m_callers;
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
