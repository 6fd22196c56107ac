#pragma once
// Where a window stands: its place kept in the INI file under its procedure
// name, kept on the visible desktop, brought to the front or closed from a
// notification.
#include <QString>

class QWidget;

namespace kn {

// Puts the window at its place in the INI file, or centres it on the screen
// of `near` (the primary screen when null) when it has none.
void restoreWindowPlace(QWidget* window, const QString& procedure, QWidget* near = nullptr);
// Writes the window's normal place and its maximised state to the INI file.
void saveWindowPlace(QWidget* window, const QString& procedure);
// Moves a window that lies partly outside the work area back onto it. A
// window not on the screen yet keeps the place it was given.
void keepWindowOnDesktop(QWidget* window);
// The same for a window that is not on the screen yet (hidden in the tray):
// its place is moved onto the work area when the window fits on it.
void keepPlaceOnDesktop(QWidget* window);
// Restores a minimised window and raises it.
void bringWindowToFront(QWidget* window);
// Closes the window from the event loop, after the handler that asks for it.
void postWindowClose(QWidget* window);

} // namespace kn
