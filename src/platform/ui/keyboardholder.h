#pragma once
// The keyboard as the X window system holds it, which can differ from the
// toolkit's idea of the active window. A window manager that finds no window
// to focus as a chain of windows closes gives the keyboard to no window at
// all (its own hidden window, or none); an activation asked for at the
// toolkit's last event time is then refused, since the server's last focus
// change came later. Off X11 (offscreen, Wayland) both calls do nothing.
class QWidget;

namespace kn {

// True when the X server gives the keys to no application's window: none,
// the pointer's root, a screen's root window, or the window manager's own
// check window (_NET_SUPPORTING_WM_CHECK).
bool keyboardWithNoWindow();

// Gives the keys to `window` (shown, top level) at the server's current time.
// Only for taking them back from no window: it asks no window manager.
void takeKeyboardFromNoWindow(QWidget* window);

} // namespace kn
