#include "platform/ui/sessionend.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <memory>

namespace kn {

void installSessionEndHandler(QObject* owner, std::function<void()> onEnd)
{
    auto shared = std::make_shared<std::function<void()>>(std::move(onEnd));
    // The session manager may end the process as soon as the request returns:
    // the close-down runs inside it, not queued.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, owner, [shared](QSessionManager&) { (*shared)(); },
                     Qt::DirectConnection);
    QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, owner, [shared]() { (*shared)(); }, Qt::DirectConnection);
}

namespace {
bool& endingFlag()
{
    static bool ending = false;
    return ending;
}
} // namespace

void setProgramEnding(bool ending) { endingFlag() = ending; }
bool programEnding() { return endingFlag(); }

} // namespace kn
