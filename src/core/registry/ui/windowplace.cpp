#include "core/registry/ui/windowplace.h"

#include "core/startup/paths.h"
#include "platform/inifile.h"
#include "platform/ui/nestedloop.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace kn {

namespace {

// How much of a window larger than the work area stays on it: enough of the
// title bar to take hold of.
constexpr int kReach = 120;

// The frame a window has, or will have once it first shows: a window not on
// the screen yet grows to what its layout needs, and has no frame yet, so its
// title bar and borders are reckoned from the style. titleRoom is then that
// title bar's height: the window system may also take the place given as the
// client area's corner and hang the title bar above it.
struct ExpectedFrame {
    QRect frame;
    int titleRoom = 0;
    QSize borders;   // what the frame (known or reckoned) adds to the client area's size
};

ExpectedFrame expectedFrame(QWidget* window)
{
    QRect client = window->geometry();
    QRect frame = window->frameGeometry();
    if (!window->isVisible()) {
        const QSize grown = client.size().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
        frame.setSize(frame.size() + grown - client.size());
        client.setSize(grown);
    }
    if (frame == client) {
        const int border = 4;
        const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        const QSize borders(2 * border, title + 2 * border);
        return {QRect(client.topLeft(), client.size() + borders), title + border, borders};
    }
    return {frame, 0, frame.size() - client.size()};
}

// Whether the window system has told the window its frame yet.
bool frameKnown(QWidget* window)
{
    return window->testAttribute(Qt::WA_Mapped) && window->frameGeometry() != window->geometry();
}

QScreen* screenOfPlace(QWidget* window)
{
    QScreen* s = QGuiApplication::screenAt(window->pos());
    return s ? s : QGuiApplication::primaryScreen();
}

// The largest client area a window is restored to: the work area of the
// whole desktop less the window's frame. A size left on a larger desktop, or
// one written into the file by hand, would otherwise come back as it was; a
// window many times the screen's size cannot even be drawn, and would be
// stored so again when it closes.
QSize largestClientSize(QWidget* window)
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return (s->availableVirtualSize() - expectedFrame(window).borders).expandedTo(QSize(1, 1));
}

} // namespace

QSize expectedFrameSize(QWidget* window)
{
    return expectedFrame(window).frame.size();
}

void placeFrameAt(QWidget* window, QPoint corner)
{
    // move() takes the frame's corner while the window has no native window
    // yet, and once the window system has framed it. In between (a window
    // made native before it showed, or shown a moment ago) Qt would take the
    // point for the client area's corner, and the window would land a title
    // bar higher than asked: the native window is told the frame's corner.
    QWindow* native = window->isWindow() && window->testAttribute(Qt::WA_WState_Created) ? window->windowHandle() : nullptr;
    if (native && !frameKnown(window)) {
        window->move(corner);   // the widget's own record of its place
        native->setFramePosition(corner);
        return;
    }
    window->move(corner);
}

void restoreWindowPlace(QWidget* window, const QString& procedure, QWidget* near, bool size, bool centre)
{
    std::optional<WindowPlace> place;
    if (!appPaths().iniPath.isEmpty())
        place = IniFile(appPaths().iniPath).windowPlace(procedure);
    // The window takes the size its layout needs now: a window that grew as
    // it showed would be told its place anew as a client area's corner, a
    // title bar lower than the frame's.
    if (QLayout* layout = window->layout(); layout && !window->isVisible())
        layout->activate();
    if (place) {
        if (size && place->width > 0 && place->height > 0)
            window->resize(QSize(place->width, place->height).boundedTo(largestClientSize(window)));
        placeFrameAt(window, {place->x, place->y});
        if (place->maximized)
            window->setWindowState(Qt::WindowMaximized);
    } else if (!centre) {
        return;
    } else if (QScreen* s = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen()) {
        const QSize size = expectedFrame(window).frame.size();
        placeFrameAt(window, s->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
    // A place stored on a larger screen, or above this one, comes back on the
    // work area, title bar and all.
    if (!window->isVisible())
        keepPlaceOnDesktop(window);
}

void centrePlaceOnDesktop(QWidget* window, QWidget* over)
{
    const QSize size = expectedFrame(window).frame.size();
    QScreen* s = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    const QPoint centre = over && over->isVisible() ? over->frameGeometry().center()
                                                    : (s ? s->availableGeometry().center() : QPoint());
    placeFrameAt(window, centre - QPoint(size.width() / 2, size.height() / 2));
    keepPlaceOnDesktop(window);
}

void saveWindowPlace(QWidget* window, const QString& procedure, bool size)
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
    if (size) {
        ini.putWindowPlace(procedure, {corner.x(), corner.y(), client.width(), client.height(), window->isMaximized()});
    } else {
        ini.putInteger(procedure, QStringLiteral("XPos"), corner.x());
        ini.putInteger(procedure, QStringLiteral("YPos"), corner.y());
        ini.putInteger(procedure, QStringLiteral("Maximize"), window->isMaximized() ? 1 : 0);
    }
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
        placeFrameAt(window, g.topLeft());
}

void keepPlaceOnDesktop(QWidget* window)
{
    QScreen* s = screenOfPlace(window);
    if (!s || window->isMaximized())
        return;
    const ExpectedFrame expected = expectedFrame(window);
    const QRect& frame = expected.frame;
    // A place above the work area comes down by the room for a title bar
    // hung above it, while the frame is not known.
    const QRect a = s->availableGeometry().adjusted(0, frame.top() < s->availableGeometry().top() ? expected.titleRoom : 0, 0, 0);
    // A place where the window lies on the work area with the least frame it
    // can get is kept: the frame the window system gives is known only once
    // it shows (then keepWindowOnDesktop takes it in), and a place the window
    // was left at, up to an edge, comes back to the pixel.
    if (expected.titleRoom > 0 && a.contains(QRect(frame.topLeft(), frame.size() - expected.borders)))
        return;
    // A side that fits lies whole on the work area; a window larger than the
    // work area keeps its place, as long as its title bar can be reached.
    const auto bound = [](int at, int length, int first, int last) {
        return length <= last - first + 1 ? qBound(first, at, last - length + 1) : qBound(first, at, last - kReach);
    };
    placeFrameAt(window, {bound(frame.left(), frame.width(), a.left(), a.right()),
                          bound(frame.top(), frame.height(), a.top(), a.bottom())});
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
    // A window whose code waits on a box closes once that code has its answer.
    closeWhenFree(window);
}

} // namespace kn
