#pragma once
// SIGTERM, SIGINT and SIGHUP (the end of the session) reach the event loop as
// a queued call, so the program closes every window and saves before it ends.
#include <QObject>

#include <functional>

namespace kn {

// Installs the handlers; onEnd runs on the event loop once per signal.
void installTerminationHandler(QObject* owner, std::function<void()> onEnd);

} // namespace kn
