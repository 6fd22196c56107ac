// The list of every window of the program and how each is opened.
#include "app/windows/windowlist.h"

#include "calculator/ui/calculatorwindow.h"
#include "calculator/ui/tokenwindows.h"
#include "core/look/ui/mymessage.h"
#include "core/startup/paths.h"
#include "core/startup/ui/selectcolor.h"
#include "dates/appointments/ui/appointmentsbrowse.h"
#include "dates/repeatdates.h"
#include "dates/ui/calendarwindow.h"
#include "dates/ui/dayviewwindow.h"
#include "dates/ui/timepickwindow.h"
#include "drawers/buttons/ui/timeroptions.h"
#include "drawers/categories/ui/categoriesbrowse.h"
#include "drawers/viewers/ui/desktopnote.h"
#include "drawers/viewers/ui/imageview.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/tags/ui/multitag.h"
#include "drawers/tags/ui/multitagnotetype.h"
#include "drawers/quicknote/ui/quicknote.h"
#include "drawers/tags/ui/tagactions.h"
#include "drawers/threadsview/ui/threadsview.h"
#include "drawers/viewers/viewerblock.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/email/ui/emailwindows.h"
#include "exchange/options/colourgroup.h"
#include "exchange/options/ui/optionswindows.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "exchange/printhelp/ui/printhelpwindows.h"
#include "notes/buttons/ui/addressblockwindow.h"
#include "notes/encryption/ui/encryptionwindow.h"
#include "notes/logs/ui/logbrowse.h"
#include "notes/logs/ui/logform.h"
#include "notes/ui/noteform.h"
#include "platform/inifile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

using namespace kn;

namespace ktest {

// Prepares what the openers in windowList() rely on: a context set to drawer 2, three contacts, an
// appointment, a CSV file to import and the shown host that most dialogs take as parent. The base
// fixture comes first, because ctx, program and dir are used from then on.
void AllWindows::SetUp()
{
    DrawerFixture::SetUp();
    // Window places only compare when the screen has this size, which kWorkArea also assumes. A
    // mismatch leaves SetUp here, and the test body is then not run.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
    // Answers each message at once with its default button, so that no box waits for a user while
    // a window is being opened or closed.
    setMessageHook([](const MessageRequest& r) { return r.defaultButton; });
    program.mainThread = ctx->threadNumber();
    // The drawer in the context and the one whose settings are loaded must agree; 2 is also the
    // default drawer of block().
    ctx->currentDrawer = 2;
    getNSettings(ctx->settings, 2);
    // Contacts with entries widen what the main window shows.
    for (const char* n : {"Lee, Ann", "Brook, Tom", "Hale, Vera"}) {
        NotesRecord r;
        r.nDate = 2;
        r.nName = q(n);
        r.firstName = q(n).section(u',', 1).trimmed();
        // Splits at the comma: "Lee, Ann" gives the last name "Lee" and, once the space is
        // trimmed, the first name "Ann".
        r.lastName = q(n).section(u',', 0, 0);
        r.address1 = q("12 Northfield Road");
        r.city = q("Brackley");
        r.nNote = QByteArray("A note of some length to fill the text of the entry.");
        // Overwritten on each turn, so contact ends as the id of the last name, "Hale, Vera", the
        // title the desktop note and image view cases pass with it.
        contact = addEntry(r);
    }
    appointment = addEntry(day(2024, 3, 13), q("Dentist"), 0, 1000 * 360 + 1);
    csvFile = dir.file(q("contacts.csv"));
    // A local file object: its destructor closes the file and writes out the buffer when SetUp
    // ends, before a case can import it.
    QFile csv(csvFile);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("\"MYN:FirstName\",\"MYN:LastName\"\r\n\"Ann\",\"Lee\"\r\n");
    // At 300,200 with a size of 400 by 300 the host ends at 700,500, which leaves room on every
    // side of the screen.
    host.resize(400, 300);
    host.move(300, 200);
    host.show();
}

// Windows are closed first, while the context, the message hook and the replaced file dialogs they
// may still use are in place; the base fixture goes last.
void AllWindows::TearDown()
{
    closeAll();
    // The contact import case installs a chooser that captures this fixture. The copy taken when
    // the fixture was constructed is put back, so that no later test calls into a destroyed
    // object.
    csvFileDialogs() = savedDialogs;
    setMessageHook({});
    DrawerFixture::TearDown();
}

// Asks windows to close rather than deleting them, so their own close handling runs. A window that
// is still open after the last pass is left without a report.
void AllWindows::closeAll()
{
    // Each pass reads the list of windows afresh, after pending events have run, so one that
    // appeared during the last pass, or refused to close then, is asked again.
    for (int pass = 0; pass < 3; ++pass) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &host && w->isVisible())
                w->close();
        ktest::settle();
    }
}

// Fills the request that the desktop note and image view are started with, naming the fixture's
// own context as the caller.
ViewerBlock AllWindows::block(int32_t id, const QString& title, int drawer)
{
    ViewerBlock b;
    b.imagePrefix = q("MYM");
    b.imageSysId = id;
    b.imageTitle = title;
    b.caller = ctx->threadNumber();
    b.category = drawer;
    return b;
}

// The window that `open` shows: the newest shown top-level window.
QWidget* AllWindows::opened(const std::function<void()>& open)
{
    // Hidden windows are in this list too, so one that existed before and is merely shown by open
    // does not count as new.
    const QWidgetList before = QApplication::topLevelWidgets();
    open();
    ktest::settle();
    QWidget* found = nullptr;
    // Menus are top-level widgets as well and are passed over. When open shows several windows,
    // the last match in Qt's list wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu*>(w))
            found = w;
    // Catches a modal window that was already in the list before the call. The result is null when
    // there is no modal window either, so callers must check it.
    if (!found)
        found = QApplication::activeModalWidget();
    return found;
}

// The entry is added when this is called, not when the case is opened, so it needs a finished
// SetUp; the opener keeps only the new id.
WindowCase AllWindows::repeatingAppointmentForm()
{
    NotesRecord choir;
    choir.nDate = day(2024, 3, 20);
    choir.nName = q("Choir");
    // An hour is 360000 hundredths of a second and the count starts at 1 for midnight, so 19:00 is
    // 19 * 360000 + 1 = 6840001.
    choir.time = 19 * 360000 + 1;
    choir.timeUntil = 21 * 360000 + 1;
    choir.reminder = 1;
    choir.minutesPrior = 30;
    choir.daysPrior = 1;
    choir.remindAt = 8 * 360000 + 1;
    choir.repeatThisDate = 1;
    choir.specialGroup = RepeatEveryDay;
    // A bit mask: 1 << 3 = 8 picks the one day, and both the first date, 20 March 2024, and the
    // last, 29 May 2024, fall on it. Below, 31 sets the five lowest bits and 4095 the twelve
    // lowest.
    choir.dayGroup = 1 << 3;   // Wednesdays
    choir.weekGroup = 31;
    choir.monthGroup = 4095;
    choir.repeatUntil = day(2024, 5, 29);
    const int32_t repeating = addEntry(choir);
    return {"repeating appointment's form", [this, repeating] {
                // The form is given no id: it works on the record in the context's notes cursor.
                // So the key is set, the record fetched and the request set to change before the
                // form opens.
                ctx->cursors().notes.rec().sysId = repeating;
                ctx->cursors().notes.fetch(SysIdKey);
                ctx->request = ChangeRecord;
                openNoteForm(*ctx, &host, QString(), 8, 0);
            }};
}

// Only describes the windows; nothing opens until a case's open is called. The openers hold this
// fixture and its context, so the list must not outlive the test.
std::vector<WindowCase> AllWindows::windowList()
{
    // Openers capture this by reference, which stays valid after the return because it refers to
    // the context itself, not to a local object.
    Context& c = *ctx;
    // A local string, hence captured by value in the theme window's opener, which runs after this
    // function has returned.
    const QString pdfs = dir.path();
    return {
        {"main window",
         [this] {
             main = new MainWindow(*ctx);
             main->setAttribute(Qt::WA_DeleteOnClose);
             main->start();
             main->show();
             // The contacts, whose entries make the widest list.
             main->findChild<QAbstractButton*>(q("PHONE"))->click();
         },
         {}, false},
        {"quick note", [this] { startQuickNote(program, q("2")); }, {}, false},
        {"desktop note", [this] { startDesktopNote(program, block(contact, q("Hale, Vera"))); }, {}, false},
        {"image view", [this] { startImageView(program, block(contact, q("Hale, Vera"))); }, q("Win:ImageView"), true},
        {"threads view", [this] { startThreadsView(program); }, q("Brw:ThreadQ"), true},
        // The categories browse reads its place and never writes it.
        {"cascade", [&c, this] { showMeWhere(c, WinNewNote, 2, &host); }, q("ShowMeWhere"), true},
        {"window details",
         [&c, this] {
             ThreadQRecord row;
             row.sysId = 7;
             row.winTitle = q("Quick note");
             showThreadDetails(c, row, &host);
         },
         q("Frm:ThreadQ"), true},
        {"drawer picker", [&c, this] { pickNoteDrawer(c, &host, [](int) {}); }, {}, true},
        {"timer options",
         [this] {
             // Two windows appear here: the note, then its options on top, opened with the note's
             // own context instead of the fixture's.
             QuickNote* note = startQuickNote(program, q("2"));
             openNoteTimerOptions(note->context(), note, {});
         },
         {}, true},
        {"contact import",
         [&c, this] {
             // Has to be set before the import starts, so that the file written by SetUp is taken
             // without a file dialog. It stays in force until TearDown.
             csvFileDialogs().chooseImport = [this](QWidget*) { return csvFile; };
             importData(c, &host, {}, {});
         },
         {}, true},
        {"categories browse", [&c, this] { openCategoryLookup(c, &host); }, {}, true},
        {"category form",
         [&c, this] {
             // The request travels in the context, so it is set just before the form opens; an
             // earlier case may have left another value there.
             c.request = InsertRecord;
             openCategoryForm(c, &host, 2);
         },
         q("Frm:Categories"), true},
        {"tag lists", [&c, this] { openTagSetBrowse(c, &host, {}); }, {}, true},
        {"tag list name", [&c, this] { openTagSetName(c, &host, true, {}, {}); }, {}, true},
        {"move tagged entries", [&c, this] { openMultiTag(c, &host); }, q("Win:MultiTag"), true},
        {"delete tagged entries", [&c, this] { openMultiTagDelete(c, &host); }, q("Win:MultiTagDelete"), true},
        {"change note type", [&c, this] { openChangeNoteType(c, &host, 2, {}); }, {}, true},
        {"entry form",
         [&c, this] {
             c.request = InsertRecord;
             openNoteForm(c, &host, QString(), 8, day(2024, 3, 13));
         },
         q("FRM:MyNotes"), true},
        {"contact form",
         [&c, this] {
             // Shares its INI section with the entry form, so a place saved by one is the place
             // the other finds.
             c.request = InsertRecord;
             openNoteForm(c, &host, QString(), 2, 0);
         },
         q("FRM:MyNotes"), true},
        {"log browse", [this] { startLogBrowse(program, q("2"), QString()); }, q("Brw:LogFile"), true},
        {"log form",
         [&c, this] {
             // Loads the contact into the notes cursor first, as the log form is not told which
             // entry it belongs to.
             c.cursors().notes.rec().sysId = contact;
             c.cursors().notes.fetch(SysIdKey);
             c.request = InsertRecord;
             openLogForm(c, &host, {});
         },
         q("Frm:LogFile"), true},
        {"encryption",
         [&c, this] { winEncryption(c, &host, 1, QByteArray("text"), false, SecretText(), {}); }, {}, true},
        {"address block",
         [this] {
             NotesRecord r;
             r.firstName = q("Ann");
             r.lastName = q("Lee");
             openAddressBlock(r, &host);
         },
         {}, true},
        {"day view", [this] { startDayView(program, day(2024, 3, 13), ctx->threadNumber()); }, q("BRW:DayView"), true},
        {"calendar", [&c, this] { openCalendar(c, &host, day(2024, 3, 13), {}); }, {}, false},
        {"time picker",
         [&c, this] { openTimePick(c, &host, TimePickValues{}, q("Pick a time"), {}); }, q("Win:TimePick"), true},
        {"appointments browse", [&c, this] { openAppointmentsBrowse(c, &host); }, q("BRW:Dates"), true},
        // The purge starts as its window opens; held back here, it deletes
        // nothing and its window stays up to be looked at.
        {"purge progress",
         [&c, this] {
             auto* w = new PurgeProgress(c, 365, &host, {});
             // A timer fires only from the event loop, so stopping it before this opener returns
             // is early enough.
             w->findChild<QTimer*>()->stop();
             w->show();
         },
         {}, true},
        {"calculator", [this] { startCalculator(program, q("9")); }, q("Win:Calculator"), true},
        {"token browse", [&c, this] { openTokenBrowse(c, &host, {}); }, q("Brw:CalcTokens"), true},
        {"token form",
         [&c, this] {
             c.cursors().calcTokens.clear();
             openTokenForm(c, &host, InsertRecord, {});
         },
         q("Frm:CalcTokens"), true},
        {"token prompt",
         [&c, this] {
             auto* p = new TokenPrompt(c, &host, q("Rate per hour"), q("?"));
             p->setAttribute(Qt::WA_DeleteOnClose);
             // open() makes the prompt modal and returns at once; exec() would hold the opener
             // until the prompt closed, and opened() could not look for it.
             p->open();
         },
         q("Win:PromptTokParm"), true},
        {"options", [&c, this] { openOptionsWindow(c, &host, 0, {}); }, {}, true},
        {"colour window",
         [&c, this] {
             auto* w = new ColourWindow(c.settings, q("Contacts"), colours, 0, &host);
             w->setAttribute(Qt::WA_DeleteOnClose);
             w->open();
         },
         {}, true},
        {"colour picker",
         [&c, this] { selectColor(c.program(), 0x0000FF, q("Select Foreground Color"), &host, {}); }, {}, true},
        {"colour chart", [] { openColourChart(); }, {}, true},
        {"theme window", [&c, pdfs, this] { openThemeWindow(c.settings, 2, pdfs, &host, {}); }, {}, true},
        {"import / export", [&c, this] { (new ImportExportWindow(c, &host, {}))->open(); }, {}, true},
        {"contact export", [&c, this] { (new ExportWindow(c, &host, {}))->show(); }, {}, true},
        // Its Cancel asks the run to stop; the run closes it.
        {"progress",
         [this] {
             // No import runs behind this window, so the percentage stays at 40 and nothing but
             // closeAll() ends it.
             auto* w = new CsvProgressWindow(&host, q("Importing"));
             w->setAttribute(Qt::WA_DeleteOnClose);
             w->setPercent(40);
             w->show();
         },
         {}, false},
        {"enter picture", [this] { enterPicture(&host, q("##-##"), [](const QString&) {}); }, {}, true},
        {"send e-mail", [&c, this] { sendTheEMail(c, &host, q("2"), q("ann@example.com")); }, q("SendTheEMail"), true},
        {"bulk e-mail",
         [&c] {
             auto* w = new BulkEmailWindow(c, nullptr, std::nullopt, [](bool) {});
             w->show();
         },
         {}, true},
        {"mail subject", [&c, this] { getMailSubject(c, &host, q("ann@example.com")); }, q("Win:GetMailSubject"), true},
        {"print menu", [this] { startPrintReports(program, q("2")); }, q("Win:PrintReports"), true},
        {"label preview",
         [this] {
             // Output goes to a PDF in the test's folder, so no real printer is needed. The
             // preview gets a pointer to the fixture's printer, which lives until after TearDown
             // has closed the windows.
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(dir.file(q("labels.pdf")));
             auto labels = std::make_shared<const std::vector<LabelLines>>(
                 std::vector<LabelLines>{{q("Ann Lee"), q("12 Northfield Road"), q("Brackley"), {}}});
             auto* p = new LabelPreview(&printer, labels, 10, 3, &host);
             p->setAttribute(Qt::WA_DeleteOnClose);
             p->open();
         },
         {}, true},
        {"help", [this] { startMainHelp(program); }, {}, true},
        {"about box", [this] { showSplash2(1, &host); }, {}, true},
        {"system information", [this] { showUserConfig(&host); }, {}, true},
        {"message box",
         [this] {
             // Built directly, because a message sent the usual way would be answered by the hook
             // from SetUp and never shown.
             auto* m = new MyMessage({q("First line|second line|third line"), q("Note"), {}, q("3"), 0, 0}, &host);
             m->setAttribute(Qt::WA_DeleteOnClose);
             m->open();
         },
         q("MyMessage"), true},
    };
}

} // namespace ktest
