// Kestrelon's main code: the start-up checks, the set-up of the process, the
// main window on the first context, and the close-down.
#include "calculator/ui/calculatorwindow.h"
#include "core/look/message.h"
#include "core/look/ui/mymessage.h"
#include "core/settings/settings.h"
#include "core/settings/supportaddress.h"
#include "core/startup/program.h"
#include "core/startup/startup.h"
#include "core/util/opendocument.h"
#include "core/util/ui/desktoplauncher.h"
#include "dates/appointments/ui/appointmentsbrowse.h"
#include "dates/ui/datetoolswiring.h"
#include "dates/repeatdates.h"
#include "dates/ui/calendarwindow.h"
#include "drawers/buttons/ui/timeroptions.h"
#include "drawers/ui/categoriesbrowse.h"
#include "drawers/ui/fieldicons.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/ui/multitag.h"
#include "drawers/ui/quicknote.h"
#include "drawers/ui/reminderssound.h"
#include "drawers/ui/tagactions.h"
#include "drawers/ui/threadsview.h"
#include "drawers/ui/viewerstarts.h"
#include "exchange/csv/ui/csvwindows.h"
#include "drawers/viewerstarts.h"
#include "exchange/email/ui/emailwiring.h"
#include "exchange/options/ui/programpages.h"
#include "exchange/printhelp/ui/printhelpwiring.h"
#include "notes/buttons/ui/addressblockwindow.h"
#include "notes/encryption/ui/encryptionwindow.h"
#include "notes/logs/ui/logwiring.h"
#include "notes/ui/noteform.h"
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
                              kn::isSupportAddressSet(kn::supportMailAddress())
                                  ? QStringLiteral("Support <%1>").arg(kn::supportMailAddress())
                                  : QStringLiteral("Support (no support address is set in this copy of Kestrelon)"),
                              QStringLiteral("Kestrelon GPF detected"), kn::programCaption(), QSysInfo::machineHostName(), qEnvironmentVariable("USER")});

    kn::Program program;
    if (!program.openData(start.paths.dataPath)) {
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
    kn::MainWindowServices services;
    services.openDocument = [](kn::Context& ctx, const QString& target, bool isFolder) {
        kn::OpenDocumentOptions options;
        options.noSkype = ctx.settings.registry.noSkype != 0;
        options.folderApp = ctx.settings.registry.folderApp;
        options.currentFolder = QDir::currentPath();
        kn::openDocument(kn::desktopLauncher(), target, QString(), isFolder, options);
    };
    services.entryForm = [](kn::Context& ctx, QWidget* parent, const kn::EntryFormArgs& args, kn::Done done) {
        kn::openNoteForm(ctx, parent, args.name, args.drawerOrDate, args.dateOverride, std::move(done));
    };
    services.categoryLookup = [](kn::Context& ctx, QWidget* parent, kn::Done done) {
        ctx.request = kn::SelectRecord;
        kn::openCategoryLookup(ctx, parent, std::move(done));
    };
    // "Browse Appointments" changes its dates through the entry form.
    kn::appointmentsServices().entryForm = [](kn::Context& c, QWidget* p, int date, kn::FormDone d) { kn::openNoteForm(c, p, QString(), date, 0, std::move(d)); };
    kn::appointmentsServices().calendar = [](kn::Context& c, QWidget* p, int date, std::function<void(int)> d) { kn::openCalendar(c, p, date, std::move(d)); };
    kn::noteFormServices().openDocument = services.openDocument;
    kn::noteFormServices().categoryLookup = services.categoryLookup;
    // Contact import and export ("Import/Export").
    services.importExport = kn::importExportEntry(services.categoryLookup);
    // The log form (main window, entry form, desktop note) and the log browse.
    kn::wireLogs(program, services, kn::viewerServices());
    // Desktop notes, image views, the map link and the picture copy.
    kn::wireViewers(program, services);
    kn::viewerServices().decrypt = kn::decryptEntryForViewer;   // the desktop note's Decrypt
    // The entry list's tags, the tag lists and the tagged ids of viewer runs.
    kn::wireTags(services);
    // The quick note (F3 and the tray menu).
    kn::wireQuickNote(services, program);
    // The threads view ("Windows" button).
    kn::wireThreadsView(services, program);
    // A repeating series survives the deletion of its base entry (before the
    // tagged-entry delete, which takes this entry point as it stands).
    services.resetGenerated = kn::resetGeneratedService();
    // The calculator (its button, F4, the tray and the entry form's button).
    kn::wireCalculator(services, program);
    kn::noteFormServices().calculator = [&program](const QString& drawer) { kn::startCalculator(program, drawer); };
    // Moving and deleting tagged entries ("Move", "Delete multiple records?").
    kn::wireMultiTag(services);
    // E-mail: the send window, the bulk sender and mail links (after the tags).
    kn::wireEmail(program, services, kn::viewerServices());
    // The entry form's e-mail (the send window on its own context), link and image-view buttons.
    kn::noteFormServices().sendEmail = kn::viewerServices().sendEmail;
    kn::noteFormServices().mailSubject = kn::viewerServices().mailSubject;
    kn::noteFormServices().fieldIcons = &kn::contextFieldIcons;
    kn::noteFormServices().imageView = &kn::startEntryImageView;
    // Sun times, the calendar, the time-range picker and the day view.
    kn::wireDateTools(services, program, kn::noteFormServices(), &kn::startViewer);
    // The print menu, the help window and every help button.
    kn::wirePrintHelp(program, services, kn::calculatorServices(), kn::threadsViewServices(), kn::noteFormServices());
    kn::optionsServices().helpDoc = kn::calculatorServices().helpDoc;   // the options and colour windows' help
    // The options window (its email page also opens from the send window).
    services.options = [](kn::Context& ctx, QWidget* parent, kn::Done done) { kn::openOptionsWindow(ctx, parent, 0, [done] { if (done) done(1); }); };
    // A reminder's sound (its desktop note comes from the viewer starts, its
    // link goes through openDocument).
    kn::ReminderSoundPlayer reminderSound;
    services.reminders.playSound = [&reminderSound](const QString& file) { reminderSound.play(file); };
    // The timers of the quick note and the desktop note, whose alarm plays the same sound.
    kn::wireNoteTimers([&reminderSound](const QString& file) { reminderSound.play(file); });
    // The options window's "Manage all dates" and "Test alarm".
    kn::programPageServices().manageDates = [](kn::Context& c, QWidget* p, std::function<void()> d) { kn::openAppointmentsBrowse(c, p, std::move(d)); };
    kn::programPageServices().playSound = services.reminders.playSound;
    kn::noteFormServices().mapQuest = services.mapQuest;
    kn::noteFormServices().addressBlock = [](kn::Context&, QWidget* form, const kn::NotesRecord& e) {
        kn::openAddressBlock(e, form);
    };
    kn::showSplash2(0);   // the start-up splash closes by itself
    auto mainWindow = std::make_unique<kn::MainWindow>(*mainContext, std::move(services));
    bool windowClosed = false;
    QObject::connect(mainWindow.get(), &kn::MainWindow::shutdownRequested, &app, [&windowClosed] { windowClosed = true; });
    QObject::connect(mainWindow.get(), &kn::MainWindow::shutdownRequested, &app, &QApplication::quit, Qt::QueuedConnection);

    // SIGTERM and the end of the desktop session close every window and save
    // the settings, once, inside the request: the session manager may end the
    // process as soon as it returns.
    bool settingsSaved = false;
    auto saveSettingsOnce = [&]() {
        if (!settingsSaved) {
            settingsSaved = true;
            kn::saveSettings(*mainContext);
        }
    };
    bool closing = false;
    auto closeDown = [&](const QString& why) {
        if (closing)
            return;
        closing = true;
        kn::writeTrace(QStringLiteral("ProgramMain"), why);
        if (!windowClosed)
            mainWindow->shutdown();
        QApplication::closeAllWindows();
        saveSettingsOnce();
        QApplication::quit();
    };
    kn::installTerminationHandler(&app, [&]() { closeDown(QStringLiteral("termination requested")); });
    kn::installSessionEndHandler(&app, [&]() { closeDown(QStringLiteral("session ends")); });

    mainWindow->start();
    kn::helpAtStartup(program, *mainContext);

    const int rc = QApplication::exec();

    // Close-down: a crash from here on writes no report that restarts anything.
    kn::disableCrashReporter();
    saveSettingsOnce();
    // Windows go before the contexts they work in.
    mainWindow.reset();
    program.contexts().end(mainContext);
    return rc;
}
