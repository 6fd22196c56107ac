#pragma once
// Where a window stands: its place kept in the INI file under its procedure
// name, kept on the visible desktop, brought to the front or closed from a
// notification.
#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

namespace kn {

// Puts the window at its place in the INI file, or centres it on the screen
// of `near` (the primary screen when null) when it has none. A window not on
// the screen yet then has its place kept on the work area (keepPlaceOnDesktop):
// a place stored on a larger screen, or above this one, comes back reachable.
// With `size` false only the corner and the maximised state are read; with
// `centre` false a window without a stored place is left where it is.
void restoreWindowPlace(QWidget* window, const QString& procedure, QWidget* near = nullptr, bool size = true,
                        bool centre = true);
// A window not on the screen yet without a place of its own: centred over
// `over` (the work area when null or hidden), at the size it grows to, and
// kept on the work area.
void centrePlaceOnDesktop(QWidget* window, QWidget* over);
// Writes the window's normal place and its maximised state to the INI file
// (with `size` false, its corner and maximised state alone).
void saveWindowPlace(QWidget* window, const QString& procedure, bool size = true);
// Moves a window that lies partly outside the work area back onto it. A
// window not on the screen yet keeps the place it was given.
void keepWindowOnDesktop(QWidget* window);
// The same for a window that is not on the screen yet (hidden in the tray):
// its place is moved onto the work area when the window fits on it; a larger
// window keeps its place, moved only as far as its title bar needs to be
// reachable (never above or left of the work area).
void keepPlaceOnDesktop(QWidget* window);
// The size of the window's frame (title bar and borders), or the size it
// will have once it first shows: a window not on the screen yet grows to
// what its layout needs, and its frame is reckoned from the style.
QSize expectedFrameSize(QWidget* window);
// Puts the window's frame (title bar and borders) at `corner`, whether or not
// the window system has framed the window yet. Every place the kit gives a
// window goes through here.
void placeFrameAt(QWidget* window, QPoint corner);
// Restores a minimised window and raises it.
void bringWindowToFront(QWidget* window);
// Closes the window from the event loop, after the handler that asks for it.
void postWindowClose(QWidget* window);

} // namespace kn
