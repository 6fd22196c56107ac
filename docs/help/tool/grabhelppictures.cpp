// Takes the pictures of the help documents from the program's own windows:
// opens them offscreen on a fresh data folder with a few sample entries and
// logs, and saves each window as <output folder>/<name>.png, so the documents
// show the windows as they are. Usage: grabhelppictures <output folder>
#include "calculator/ui/calculatorwindow.h"
#include "calculator/ui/tokenwindows.h"
#include "core/look/ui/helpbutton.h"
#include "core/dictionary/cursor.h"
#include "core/dictionary/records.h"
#include "core/settings/settings.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "platform/clock.h"
#include "platform/daynumber.h"
#include "drawers/ui/mainwindow.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/email/ui/emailwindows.h"
#include "exchange/options/ui/optionswindows.h"
#include "exchange/printhelp/sysinfo.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "exchange/printhelp/ui/labelprint.h"
#include "exchange/printhelp/ui/printhelpwindows.h"
#include "notes/logs/ui/logbrowse.h"
#include "notes/logs/ui/logform.h"
#include "notes/logs/ui/logservices.h"
#include "notes/ui/noteform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

bool save(QWidget* w, const QDir& out, const char* name)
{
    if (!w)
        return false;
    w->show();
    settle();
    const QString file = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!w->grab().save(file)) {
        std::fprintf(stderr, "grabhelppictures: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

// An entry of a drawer; in the appointments drawer nDate is the day and time the clock value.
int32_t addEntry(kn::Program& program, int nDate, const QString& name, int time = 0)
{
    kn::Cursor<kn::NotesRecord> c(program.storage(), kn::NotesRecord::def(), QStringLiteral("Notes"));
    c.rec().nDate = nDate;
    c.rec().nName = name;
    c.rec().time = time;
    c.add();
    return c.rec().sysId;
}

void addLog(kn::Program& program, int32_t entry, int drawer, int day, const QString& what, int64_t hundredths, bool billable)
{
    kn::Cursor<kn::LogFileRecord> c(program.storage(), kn::LogFileRecord::def(), QStringLiteral("LogFile"));
    c.rec().mynSysId = entry;
    c.rec().categoryType = drawer;
    c.rec().logDate = day;
    c.rec().logTime = 9 * 360000 + 1;
    c.rec().description = what;
    c.rec().elapsedTime = hundredths;
    c.rec().rate = 4500;
    c.rec().expense = hundredths * 45;
    c.rec().billable = billable ? 1 : 0;
    c.add();
}

// Types into a field as a person would: the form takes the text when the field is left.
void typeInto(QWidget* window, const char* name, const QString& text)
{
    if (auto* field = window->findChild<QLineEdit*>(QLatin1String(name))) {
        field->setText(text);
        Q_EMIT field->editingFinished();
    }
}

// Clicks the check box captioned `text` (inside the group box titled `group` when given).
void tick(QWidget* window, const QString& text, const QString& group = {})
{
    QWidget* within = window;
    if (!group.isEmpty())
        for (auto* g : window->findChildren<QGroupBox*>())
            if (g->title() == group)
                within = g;
    for (auto* box : within->findChildren<QCheckBox*>())
        if (box->text().remove(QLatin1Char('&')).trimmed() == text) {
            box->click();
            return;
        }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: grabhelppictures <output folder>\n");
        return 2;
    }
    const QDir out(args[1]);
    QTemporaryDir data;
    if (!QDir().mkpath(out.absolutePath()) || !data.isValid()) {
        std::fprintf(stderr, "grabhelppictures: cannot create its folders\n");
        return 1;
    }
    kn::appPaths().dataPath = data.path();
    kn::appPaths().iniPath = data.filePath(QStringLiteral("Kestrelon.ini"));
    kn::ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    kn::Program program{&clock};
    if (!program.openData(data.path())) {
        std::fprintf(stderr, "grabhelppictures: cannot open the sample data\n");
        return 1;
    }
    kn::Context* ctx = program.contexts().start();
    program.mainThread = ctx->threadNumber();
    kn::loadSettings(*ctx);

    const int today = kn::dayNumberFromDate(QDate(2024, 3, 13));
    const int32_t job = addEntry(program, 1, QStringLiteral("Garden design for the Millers"));
    addEntry(program, 1, QStringLiteral("Shopping list"));
    addEntry(program, 1, QStringLiteral("Books to read"));
    addEntry(program, today, QStringLiteral("Dentist"), 9 * 360000 + 1);
    addEntry(program, today, QStringLiteral("Lunch with Anna"), 12 * 360000 + 1);
    addEntry(program, today, QStringLiteral("Call the Millers about the pond"), 16 * 360000 + 1);
    addLog(program, job, 1, today - 7, QStringLiteral("First visit and measuring"), 250, true);
    addLog(program, job, 1, today - 5, QStringLiteral("Drawing the plan"), 400, true);
    addLog(program, job, 1, today - 2, QStringLiteral("Phone call about the pond"), 50, false);
    addLog(program, job, 1, today, QStringLiteral("Buying the plants"), 300, true);

    // The help and calculator buttons as the program shows them: wired (here to nothing).
    kn::helpDocEntry() = [](kn::Context&, const QString&) {};
    kn::calculatorServices().helpDoc = kn::optionsServices().helpDoc = kn::helpDocEntry();
    kn::logServices().help = kn::helpDocEntry();
    kn::logServices().calculator = [](const QString&) {};
    kn::noteFormServices().help = kn::noteFormServices().calculator = [](const QString&) {};
    kn::emailServices().options = [](kn::Context&, QWidget*, std::function<void()>) {};

    int made = 0;
    {
        // Buttons whose windows are not part of the picture only need to be there.
        kn::MainWindowServices services;
        services.options = [](kn::Context&, QWidget*, kn::Done) {};
        services.blankNote = services.printReports = [](const QString&) {};
        services.calculator = [](const QString&) { return 0; };
        services.logBrowse = [](const QString&, const QString&) {};
        services.threadsView = services.help = [] {};
        services.importExport = [](kn::Context&, QWidget*, kn::Done) {};
        services.tagAction = [](kn::Context&, const kn::TagListServices&, const QString&) {};
        services.loadTags = services.saveTags = [](kn::Context&, const kn::TagListServices&) {};
        services.sendEmail = [](kn::Context&, QWidget*, const QString&, const QString&) {};
        services.logForm = [](kn::Context&, QWidget*, kn::Done) {};
        services.dayView = [](kn::Context&, int) {};
        services.entryForm = [](kn::Context&, QWidget*, const kn::EntryFormArgs&, kn::Done) {};
        services.categoryLookup = [](kn::Context&, QWidget*, kn::Done) {};
        ctx->settings.registry.noHelpOnStart = 1;
        // The screen font this computer has, so the window opens without a font warning.
        ctx->settings.registry.screenFont = QFontInfo(QApplication::font()).family();
        kn::MainWindow main(*ctx, std::move(services));
        main.start();
        main.resize(900, 620);
        made += save(&main, out, "mainwindow");
        main.shutdown();
    }
    made += save(kn::startMainHelp(program), out, "helpwindow");
    made += save(kn::startCalculator(program, QStringLiteral("9")), out, "calculator");
    // The print menu with five contacts flagged, as the labels below.
    kn::printTags() = {[] { return 5; }, [](int32_t) { return false; }, [] {}};
    made += save(kn::startPrintReports(program, QStringLiteral("2")), out, "printmenu");
    // A typical installation, not the computer that builds the documents.
    const kn::SystemInfo facts{QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                               QStringLiteral("Installed to hard drive (ext4 on /dev/sda2)"),
                               QStringLiteral("/opt/kestrelon"),
                               QStringLiteral("/home/anna/.config/Kestrelon/Kestrelon.ini"),
                               QStringLiteral("/home/anna/.local/share/Kestrelon"),
                               QStringLiteral("/home/anna/.local/share/Kestrelon/Themes"),
                               QStringLiteral("/"),
                               kn::desktopText({1080, 1920, 24, 96, 96}),
                               QStringLiteral("/opt/kestrelon/kestrelon"),
                               QStringLiteral("anna / desktop")};
    made += save(kn::showUserConfig(nullptr, &facts), out, "sysinfo");
    if (kn::LogBrowse* logs = kn::startLogBrowse(program, QStringLiteral("1"), QString())) {
        logs->resize(1000, 520);
        made += save(logs, out, "logbrowse");
    }
    if (QDialog* options = kn::openOptionsWindow(*ctx, nullptr, 0, {})) {
        options->resize(1100, 700);
        made += save(options, out, "options");
        options->reject();
    }
    // The e-mail settings of a typical provider, and a mail to two flagged contacts.
    ctx->settings.registry.useDefaultMail = 1;   // the internal mail: Kestrelon sends the mail itself
    ctx->settings.registry.myServer = QStringLiteral("smtp.example.com");
    ctx->settings.registry.myEmailPort = 587;
    ctx->settings.registry.myFrom = QStringLiteral("anna@example.com");
    ctx->settings.registry.myHelo = QStringLiteral("anna-desktop");
    ctx->settings.registry.authUser = QStringLiteral("anna");
    if (QDialog* options = kn::openOptionsWindow(*ctx, nullptr, 1, {})) {
        options->resize(1100, 700);
        made += save(options, out, "emailoptions");
        options->reject();
    }
    kn::emailServices().tags = {[] { return 2; }, [](int32_t) { return false; }, [] {}};
    if (QWidget* mail = kn::sendTheEMail(*ctx, nullptr, QStringLiteral("02"), QString())) {
        typeInto(mail, "MYEMAILSUBJECT", QStringLiteral("Garden party on Saturday"));
        if (auto* text = mail->findChild<QPlainTextEdit*>(QStringLiteral("MYEMAILMESAGETEXT")))
            text->setPlainText(QStringLiteral("You are invited to our garden party on Saturday at three."));
        made += save(mail, out, "sendemail");
        mail->close();
        settle();
    }
    // The print preview of a few mailing labels.
    {
        QPrinter printer;
        kn::prepareLabelPrinter(printer);
        auto labels = std::make_shared<std::vector<kn::LabelLines>>(std::vector<kn::LabelLines>{
            {QStringLiteral("Anna Miller"), QStringLiteral("12 Elm Street"), QString(), QStringLiteral("Springfield, IL  62701")},
            {QStringLiteral("Tom Baker"), QStringLiteral("4 Oak Road"), QString(), QStringLiteral("Shelbyville, IL  62565")},
            {QStringLiteral("Rosa Diaz"), QStringLiteral("The Old Mill"), QStringLiteral("7 River Lane"),
             QStringLiteral("Capital City, IL  62702")},
            {QStringLiteral("Sam Lee"), QStringLiteral("88 Main Street"), QString(), QStringLiteral("Ogdenville, IL  62001")},
            {QStringLiteral("Maria Rossi"), QStringLiteral("3 Hill Court"), QString(), QStringLiteral("North Haverbrook, IL  62002")},
        });
        kn::LabelPreview preview(&printer, std::move(labels), 0, 0);
        preview.resize(860, 420);
        preview.showSheet(0);
        made += save(&preview, out, "labels");
    }
    // A new log line for the job, and a new appointment on its repeat tab.
    ctx->currentDrawer = 1;
    kn::getNSettings(ctx->settings, 1);
    ctx->cursors().notes.rec().sysId = job;
    ctx->request = kn::InsertRecord;
    if (kn::LogForm* form = kn::openLogForm(*ctx, nullptr, {})) {
        made += save(form, out, "logform");
        form->pressCancel();
    }
    ctx->currentDrawer = 8;
    kn::getNSettings(ctx->settings, 8);
    ctx->request = kn::InsertRecord;
    if (kn::NoteForm* form = kn::openNoteForm(*ctx, nullptr, QString(), today, 0)) {
        if (auto* tabs = form->findChild<QTabWidget*>())
            for (int t = 0; t < tabs->count(); ++t)
                if (tabs->tabText(t).contains(QStringLiteral("Repeat Date")))
                    tabs->setCurrentIndex(t);
        // The weekly meeting of the Drawers document, set up as its steps say.
        typeInto(form, "MYN:NNAME", QStringLiteral("Team meeting"));
        typeInto(form, "MYN:TIME", QStringLiteral("10:00"));
        typeInto(form, "MYN:TIMEUNTIL", QStringLiteral("11:30"));
        tick(form, QStringLiteral("Repeat this date"));
        tick(form, QStringLiteral("All"), QStringLiteral("Days of the week:"));
        tick(form, QStringLiteral("Wed"), QStringLiteral("Days of the week:"));
        typeInto(form, "MYN:REPEATUNTIL", QStringLiteral("26 Jun 2024"));
        made += save(form, out, "repeattab");
        form->pressClose();
    }
    // The import window on a file another program wrote.
    {
        const QString csv = data.filePath(QStringLiteral("contacts.csv"));
        QFile f(csv);
        if (f.open(QIODevice::WriteOnly))
            f.write("First Name,Last Name,E-mail Address,Business Phone,Business City\r\n"
                    "Anna,Miller,anna@example.com,(555) 123-4567,Springfield\r\n"
                    "Tom,Baker,tom@example.com,(555) 987-6543,Shelbyville\r\n");
        f.close();
        ctx->currentDrawer = 2;
        kn::getNSettings(ctx->settings, 2);
        kn::csvFileDialogs().chooseImport = [csv](QWidget*) { return csv; };
        kn::ImportExportWindow chooser(*ctx, nullptr, {});
        chooser.pressImport();
        settle();
        if (QWidget* assign = chooser.importWindow()) {
            made += save(assign, out, "importwindow");
            assign->close();
        }
    }
    QApplication::closeAllWindows();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("grabhelppictures: %d pictures\n", made);
    return made == 13 ? 0 : 1;
}
