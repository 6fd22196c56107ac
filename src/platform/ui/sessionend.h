#pragma once
// The end of the desktop session reaches the program like SIGTERM: the session
// manager's request to save (commitDataRequest) and the application's last
// moment before its event loop ends (aboutToQuit) both run the close-down.
#include <QObject>

#include <functional>

namespace kn {

// onEnd runs at the session's end and once more when the event loop quits,
// while `owner` lives; it must do its work once (the close-down keeps its
// own "done" mark).
void installSessionEndHandler(QObject* owner, std::function<void()> onEnd);

// The program's close-down has begun: a choice that its end closes (a file
// dialog answered "cancelled") asks nothing more of the user.
void setProgramEnding(bool ending);
bool programEnding();

} // namespace kn
