// Kestrelon's main code: the start-up checks, the set-up of the process, the
// main window on the first context, and the close-down.
#include "app/programend.h"
#include "app/programwiring.h"
#include "core/look/message.h"
#include "core/look/ui/mymessage.h"
#include "core/settings/settings.h"
#include "core/settings/supportaddress.h"
#include "core/startup/program.h"
#include "core/startup/startup.h"
#include "core/startup/ui/upgradeprogress.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/reminders/ui/reminderssound.h"
#include "exchange/printhelp/ui/printhelpwindows.h"
#include "platform/crashreport.h"
#include "platform/messagelog.h"
#include "platform/termination.h"
#include "platform/trace.h"
#include "platform/ui/sessionend.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QSysInfo>

#include <memory>

namespace {

// The standard box, used before the program's own message box takes over.
void standardBox(const QString& caption, const QString& text)
{
    if (!kn::messageLogPath().isEmpty()) {
        kn::appendMessageLog(caption, text, {QStringLiteral("&OK")});
        return;
    }
    QString shown = text;
    shown.replace(QLatin1Char('|'), QLatin1Char('\n'));
    QMessageBox::information(nullptr, caption, shown);
}

// Every message once the program's own box is installed.
void programBox(const QString& caption, const QString& text)
{
    kn::myMessage(text, caption);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelon"));
    QApplication::setOrganizationName(QStringLiteral("Brackenfold"));
    // Ties the windows to the installed menu entry (kestrelon.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrelon"));
    QApplication::setQuitOnLastWindowClosed(false);

    kn::StartupChecks checks(kn::StartupEnvironment::fromSystem(QApplication::arguments()), &standardBox, &programBox);
    const kn::StartupResult start = checks.run(&kn::installMyMessage);
    if (start.stop)
        return start.exitCode != 0 ? start.exitCode : (checks.holdsInstanceLock() ? 1 : 0);
    kn::appPaths() = start.paths;
    // Stored paths are kept relative to the program's folder: work from there,
    // as the program always has, wherever it was started from.
    QDir::setCurrent(start.paths.startUpPath);

    kn::installCrashReporter({start.paths.dataPath + QStringLiteral("/GPFReport.log"),
                              kn::supportRecipient(kn::supportMailAddress()),
                              QStringLiteral("Kestrelon GPF detected"), kn::programCaption(), QSysInfo::machineHostName(), qEnvironmentVariable("USER")});

    kn::Program program;
    // An older log file is brought up to date under a progress window.
    const auto longOpening = [&program](const std::function<bool()>& open) { return kn::runOpeningWithProgress(program.storage(), open); };
    if (!program.openData(start.paths.dataPath, longOpening)) {
        // A damaged, unreadable or missing table file was asked about already.
        if (!program.storageError().isEmpty())
            programBox(QStringLiteral("Error!"), program.storageError());
        return 1;
    }
    kn::Context* mainContext = program.contexts().start();
    program.mainThread = mainContext->threadNumber();
    kn::setSystemFontName(QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family());
    kn::loadSettings(*mainContext);

    // The main window on the first context: it opens hidden in the tray (shown
    // where no tray exists) and lives until "Shutdown main window".
    kn::ReminderSoundPlayer reminderSound;
    kn::MainWindowServices services = kn::wireProgram(program, reminderSound);
    kn::showSplash2(0);   // the start-up splash closes by itself
    auto mainWindow = std::make_unique<kn::MainWindow>(*mainContext, std::move(services));
    kn::ProgramEnd end(*mainWindow, *mainContext);
    kn::installTerminationHandler(&app, [&end]() { end.closeDown(QStringLiteral("termination requested")); });
    kn::installSessionEndHandler(&app, [&end]() { end.closeDown(QStringLiteral("session ends")); });

    mainWindow->start();
    kn::helpAtStartup(program, *mainContext);

    const int rc = QApplication::exec();

    // Close-down: a crash from here on writes no report that restarts anything.
    kn::disableCrashReporter();
    end.saveSettingsOnce();
    if (!end.settingsError().isEmpty())
        programBox(QString(), end.settingsError());
    // Windows go before the contexts they work in.
    mainWindow.reset();
    program.contexts().end(mainContext);
    return rc;
}
