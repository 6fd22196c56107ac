// How the program connects its windows to each other (see programwiring.h).
#include "app/programwiring.h"

#include "calculator/ui/calculatorwindow.h"
#include "core/settings/settings.h"
#include "core/startup/program.h"
#include "core/util/opendocument.h"
#include "core/util/ui/desktoplauncher.h"
#include "dates/appointments/ui/appointmentsbrowse.h"
#include "dates/repeatdates.h"
#include "dates/ui/calendarwindow.h"
#include "dates/ui/datetoolswiring.h"
#include "drawers/buttons/ui/timeroptions.h"
#include "drawers/categories/ui/categoriesbrowse.h"
#include "drawers/panel/ui/fieldicons.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/tags/ui/multitag.h"
#include "drawers/quicknote/ui/quicknote.h"
#include "drawers/reminders/ui/reminderssound.h"
#include "drawers/tags/ui/tagactions.h"
#include "drawers/threadsview/ui/threadsview.h"
#include "drawers/viewers/ui/viewerstarts.h"
#include "drawers/viewers/viewerstarts.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/email/ui/emailwiring.h"
#include "exchange/options/ui/programpages.h"
#include "exchange/printhelp/ui/printhelpwiring.h"
#include "notes/buttons/ui/addressblockwindow.h"
#include "notes/encryption/ui/encryptionwindow.h"
#include "notes/logs/ui/logwiring.h"
#include "notes/ui/noteform.h"

#include <QDir>

namespace kn {

MainWindowServices wireProgram(Program& program, ReminderSoundPlayer& sound)
{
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
    kn::wireEmail(program, services, kn::viewerServices(), kn::viewerStartServices().taggedIds);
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
    services.reminders.playSound = [&sound](const QString& file) { sound.play(file); };
    // The timers of the quick note and the desktop note, whose alarm plays the same sound.
    kn::wireNoteTimers([&sound](const QString& file) { sound.play(file); });
    // The options window's "Manage all dates" and "Test alarm".
    kn::programPageServices().manageDates = [](kn::Context& c, QWidget* p, std::function<void()> d) { kn::openAppointmentsBrowse(c, p, std::move(d)); };
    kn::programPageServices().playSound = services.reminders.playSound;
    kn::noteFormServices().mapQuest = services.mapQuest;
    kn::noteFormServices().addressBlock = [](kn::Context&, QWidget* form, const kn::NotesRecord& e) {
        kn::openAddressBlock(e, form);
    };
    return services;
}

} // namespace kn
