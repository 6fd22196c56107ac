#include "core/util/ui/desktoplauncher.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>

namespace kn {

namespace {
Launcher* g_launcher = nullptr;
}

bool DesktopLauncher::startProgram(const QString& program, const QStringList& arguments)
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    const bool ok = QProcess::startDetached(program, arguments);
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

bool DesktopLauncher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

Launcher& desktopLauncher()
{
    static DesktopLauncher desktop;
    return g_launcher ? *g_launcher : desktop;
}

void setLauncher(Launcher* launcher) { g_launcher = launcher; }

} // namespace kn
