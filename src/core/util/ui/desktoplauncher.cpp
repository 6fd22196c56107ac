#include "core/util/ui/desktoplauncher.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kn {

namespace {

Launcher* g_launcher = nullptr;

constexpr int kWatchIntervalMs = 250;

// Waits, without blocking, for the desktop's opener to end; one that ends
// with a failure (no program for the link, a file it cannot open) has the
// user told. The opener is never ended by the program: it may be showing
// the document itself.
void watchOpener(pid_t pid, const QString& target)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, target] {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == 0)
            return;
        timer->stop();
        timer->deleteLater();
        if (done == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            reportUnopenedLink(target);
    });
    timer->start(kWatchIntervalMs);
}

} // namespace

bool DesktopLauncher::startProgram(const QString& program, const QStringList& arguments)
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    const bool ok = QProcess::startDetached(program, arguments);
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

bool DesktopLauncher::openUrl(const QUrl& url)
{
    // The desktop's opener, started directly (no shell) so that its answer
    // is heard; without one, Qt's own way, which reports only a failed start.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    QByteArray program = QFile::encodeName(opener);
    QByteArray argument = url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : url.toEncoded();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return false;
    watchOpener(pid, url.isLocalFile() ? url.toLocalFile() : url.toString());
    return true;
}

Launcher& desktopLauncher()
{
    static DesktopLauncher desktop;
    return g_launcher ? *g_launcher : desktop;
}

void setLauncher(Launcher* launcher) { g_launcher = launcher; }

} // namespace kn
