#include "core/registry/ui/windowplace.h"

#include "core/startup/paths.h"
#include "platform/inifile.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace kn {

void restoreWindowPlace(QWidget* window, const QString& procedure, QWidget* near)
{
    std::optional<WindowPlace> place;
    if (!appPaths().iniPath.isEmpty())
        place = IniFile(appPaths().iniPath).windowPlace(procedure);
    if (place) {
        if (place->width > 0 && place->height > 0)
            window->resize(place->width, place->height);
        window->move(place->x, place->y);
        if (place->maximized)
            window->setWindowState(Qt::WindowMaximized);
    } else if (QScreen* s = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen()) {
        window->move(s->availableGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

void saveWindowPlace(QWidget* window, const QString& procedure)
{
    if (appPaths().iniPath.isEmpty())
        return;
    IniFile ini(appPaths().iniPath);
    // The place is the frame's corner (what move() takes back) and the size
    // the client area's (what resize() takes back); storing the client's
    // corner would move the window down by its title bar at every opening.
    const QRect client = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    const QPoint frameOffset = window->geometry().topLeft() - window->pos();
    const QPoint corner = client.topLeft() - frameOffset;
    ini.putWindowPlace(procedure, {corner.x(), corner.y(), client.width(), client.height(), window->isMaximized()});
    ini.sync();
}

void keepWindowOnDesktop(QWidget* window)
{
    QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!s || !window->isVisible() || !window->testAttribute(Qt::WA_Mapped))
        return;
    const QRect a = s->availableGeometry();
    QRect g = window->frameGeometry();
    if (a.contains(g))
        return;
    g.moveLeft(qBound(a.left(), g.left(), qMax(a.left(), a.right() - g.width() + 1)));
    g.moveTop(qBound(a.top(), g.top(), qMax(a.top(), a.bottom() - g.height() + 1)));
    if (g.topLeft() != window->frameGeometry().topLeft())
        window->move(g.topLeft());
}

void keepPlaceOnDesktop(QWidget* window)
{
    QScreen* s = QGuiApplication::screenAt(window->pos());
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s || window->isMaximized())
        return;
    // A window that was never shown has no frame yet: its title bar and
    // borders are reckoned from the style.
    QRect client = window->geometry();
    QRect frame = window->frameGeometry();
    // A window shown for the first time grows to what its layout needs.
    if (!window->isVisible()) {
        const QSize grown = client.size().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
        frame.setSize(frame.size() + grown - client.size());
        client.setSize(grown);
    }
    if (frame == client) {
        const int border = 4;
        const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        frame = QRect(client.topLeft(), client.size() + QSize(2 * border, title + 2 * border));
    }
    const QRect a = s->availableGeometry();
    if (frame.width() > a.width() || frame.height() > a.height())
        return;
    window->move(qBound(a.left(), frame.left(), a.right() - frame.width() + 1),
                 qBound(a.top(), frame.top(), a.bottom() - frame.height() + 1));
}

void bringWindowToFront(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void postWindowClose(QWidget* window)
{
    QMetaObject::invokeMethod(window, [w = QPointer<QWidget>(window)] {
        if (w)
            w->close();
    }, Qt::QueuedConnection);
}

} // namespace kn
