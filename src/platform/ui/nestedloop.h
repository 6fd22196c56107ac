#pragma once
// Code that waits in a nested event loop (a message box it asked, a file or
// font dialog run to its end) goes on with its window once the loop returns,
// so no window may close or go under it meanwhile. Which window's code waits
// is not known (a box belongs to the window that is active, which need not be
// the one whose code asked), so while any such loop runs a close asked from
// elsewhere (close-all, an entry deleted in another window) waits: the boxes
// and dialogs over the window close first, as their close box would close
// them, and the window closes once every waiting code has left its loop, as
// if the user had closed the box and then the window.
class QWidget;

namespace kn {

// Counts a nested loop for the life of the object (put it around the loop).
class NestedLoopScope {
public:
    NestedLoopScope();
    ~NestedLoopScope();
    NestedLoopScope(const NestedLoopScope&) = delete;
    NestedLoopScope& operator=(const NestedLoopScope&) = delete;
};

// True while code waits in a nested loop.
bool waitsInNestedLoop();

// Closes the window from the event loop, after the handler that asks for it:
// at once when no code waits in a nested loop; otherwise the modal windows
// over it close first and the window closes once the waiting code has left
// its loop.
void closeWhenFree(QWidget* window);

} // namespace kn
