#pragma once
// The keyboard comes back to the window a chain of windows started from.
// When the active window closes or hides (an export window closing its
// chooser behind it, a form closing a lookup), the window system may give
// the focus to a window of the chain that is itself going, and the keys then
// reach no window until one is clicked. Once the chain has closed, the
// nearest window of the closed window's own line of parents (its caller,
// then its caller's caller) that is still shown is made active again, and
// its focused control gets the keys. A window that another window took the
// activation over meanwhile keeps it.
namespace kn {

// Set once for the whole program (further calls do nothing); the window kit
// calls it as it sets up a window, so every chain of windows ends this way.
void returnFocusAfterChains();

} // namespace kn
