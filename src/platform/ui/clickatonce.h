#pragma once
// A button's key acts at once, as a mouse click does. Qt shows a button
// pressed for a tenth of a second before its key (an Alt letter, an F key,
// or the Alt letter of a prompt whose buddy is the button) clicks it; here
// the key clicks it as it is pressed, in every window of the program. The
// rest of the keys' rules stay Qt's: a disabled button ignores its key, a
// key that several shown controls share moves the focus among them, a
// prompt's key gives its buddy the focus, and a choice (a radio button or a
// check box) takes the focus as its key clicks it.
namespace kn {

// Set once for the whole program (further calls do nothing); the window kit
// calls it as it prepares a window, so every window's buttons answer this way.
void clickButtonsAtOnce();

} // namespace kn
