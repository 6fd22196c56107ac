#pragma once
// The help buttons of the windows: each opens one help document by its base
// name ("Drawers", "Logs", "Calculator", "Options") through the one entry point
// the program fills at start-up. A help button is disabled while it is empty.
#include <QString>

#include <functional>

class QAbstractButton;

namespace kn {

class Context;

// Src:CallHelpDoc on the window's context (its settings say PDF or XPS).
using HelpDocEntry = std::function<void(Context& ctx, const QString& baseName)>;
HelpDocEntry& helpDocEntry();

// Makes `button` open `document` on ctx when clicked, after `before` (a form
// first copies its fields); enabled only when the entry point is filled. It
// shows the help icon, and F1 anywhere in its window presses it.
void connectHelpButton(QAbstractButton* button, Context& ctx, const QString& document, std::function<void()> before = {});

// What makes a button a help button to see and to press, whether the window
// look or the help wiring comes first: the help icon, and F1 anywhere in the
// button's window presses it (one key per button).
void dressHelpButton(QAbstractButton* button);

} // namespace kn
