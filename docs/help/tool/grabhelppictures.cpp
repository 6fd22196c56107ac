// Takes the pictures of the help documents from the program's own windows. It
// starts as the program does on a fresh installation (empty data and settings
// folders, the program's start-up checks, its wiring of the windows and the
// system's fonts), brings that world by the program's own actions to what the
// documents describe (entries typed into the entry form, logs into the log
// form, contacts flagged in the main window, the e-mail options typed into the
// options window) and saves each window offscreen as <output folder>/<name>.png.
// Usage: grabhelppictures <output folder>
#include "app/programwiring.h"
#include "calculator/ui/calculatorwindow.h"
#include "calculator/ui/tokenwindows.h"
#include "core/look/ui/mymessage.h"
#include "core/settings/settings.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/startup/startup.h"
#include "drawers/list/ui/entrylistview.h"
#include "drawers/tags/ui/tagactions.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/reminders/ui/reminderssound.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/email/ui/emailwindows.h"
#include "exchange/options/ui/optionswindows.h"
#include "exchange/printhelp/sysinfo.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "exchange/printhelp/ui/printhelpwindows.h"
#include "notes/logs/ui/logbrowse.h"
#include "notes/logs/ui/logform.h"
#include "notes/logs/ui/logservices.h"
#include "notes/ui/noteform.h"
#include "platform/clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

int g_failures = 0;

void fail(const QString& what)
{
    std::fprintf(stderr, "grabhelppictures: %s\n", qPrintable(what));
    ++g_failures;
}

// Lets the program's events run until `done` holds; false after a minute.
bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    return true;
}

// The window of type W that is open now, if any.
template <class W>
W* openWindow()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = dynamic_cast<W*>(w); found && w->isVisible())
            return found;
    return nullptr;
}

// Waits for the window of type W that the last action opened.
template <class W>
W* awaitWindow(const char* what)
{
    W* w = nullptr;
    if (!waitFor([&w] { return (w = openWindow<W>()) != nullptr; }))
        fail(QStringLiteral("%1 did not open").arg(QLatin1String(what)));
    return w;
}

template <class W>
void awaitClosed()
{
    waitFor([] { return openWindow<W>() == nullptr; });
}

void save(QWidget* w, const QDir& out, const char* name)
{
    if (!w) {
        fail(QStringLiteral("no window for %1").arg(QLatin1String(name)));
        return;
    }
    w->show();
    waitFor([] { return true; });
    const QString file = out.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!w->grab().save(file))
        fail(QStringLiteral("cannot write ") + file);
}

QString asShown(QString text)
{
    return text.remove(QLatin1Char('&')).simplified();
}

// Presses the button of that object name, as a click does.
void click(QWidget* window, const char* name)
{
    auto* b = window ? window->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    if (!b) {
        fail(QStringLiteral("no button %1").arg(QLatin1String(name)));
        return;
    }
    b->click();
}

// Types into a field as a person would: the form takes the text when the field is left.
void typeInto(QWidget* window, const QString& name, const QString& text)
{
    auto* field = window ? window->findChild<QLineEdit*>(name) : nullptr;
    if (!field) {
        fail(QStringLiteral("no field ") + name);
        return;
    }
    field->setFocus();
    field->setText(text);
    if (auto* date = dynamic_cast<kn::LogDateField*>(field))
        date->commit();
    Q_EMIT field->editingFinished();
}

// The field whose prompt reads `prompt` (a form row's label and its buddy).
void typeAt(QWidget* window, const QString& prompt, const QString& text)
{
    for (auto* label : window->findChildren<QLabel*>())
        if (asShown(label->text()) == prompt)
            if (auto* field = qobject_cast<QLineEdit*>(label->buddy())) {
                typeInto(window, field->objectName(), text);
                return;
            }
    fail(QStringLiteral("no field at ") + prompt);
}

// Clicks the check box or radio button captioned `text` (inside the group box titled `group` when given).
void tick(QWidget* window, const QString& text, const QString& group = {})
{
    QWidget* within = window;
    if (!group.isEmpty())
        for (auto* g : window->findChildren<QGroupBox*>())
            if (asShown(g->title()) == group)
                within = g;
    for (auto* box : within->findChildren<QAbstractButton*>())
        if ((qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box)) && asShown(box->text()) == text) {
            box->click();
            return;
        }
    fail(QStringLiteral("no check box ") + text);
}

// Selects the row of the main window's list whose name shows `name`.
void selectEntry(kn::MainWindow& main, const QString& name)
{
    QAbstractItemModel* model = main.list()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->index(r, c).data().toString().contains(name)) {
                main.selectRow(r);
                waitFor([] { return true; });
                return;
            }
    fail(QStringLiteral("the list does not show ") + name);
}

using Fields = std::vector<std::pair<QString, QString>>;

// Insert in the main window's current drawer, the fields typed, OK.
void addEntry(kn::MainWindow& main, const Fields& fields)
{
    click(&main, "INSERT");
    kn::NoteForm* form = awaitWindow<kn::NoteForm>("the entry form");
    if (!form)
        return;
    for (const auto& [field, text] : fields)
        typeInto(form, field, text);
    form->pressOk();
    awaitClosed<kn::NoteForm>();
}

// Add log on the selected entry, the log typed in the log form, OK.
void addLog(kn::MainWindow& main, const QString& date, const QString& what, const QString& hours, bool billable)
{
    click(&main, "ADDLOG");
    kn::LogForm* form = awaitWindow<kn::LogForm>("the log form");
    if (!form)
        return;
    typeInto(form, QStringLiteral("LOG:LOGDATE"), date);
    typeInto(form, QStringLiteral("LOG:DESCRIPTION"), what);
    typeInto(form, QStringLiteral("LOG:ELAPSEDTIME"), hours);
    typeInto(form, QStringLiteral("LOG:RATE"), QStringLiteral("40.00"));
    click(form, "COMPUTEEXPENSE");
    if (billable)
        click(form, "LOG:BILLABLE");
    form->pressOk();
    awaitClosed<kn::LogForm>();
}

void flag(kn::MainWindow& main, const QStringList& names)
{
    for (const QString& name : names) {
        selectEntry(main, name);
        click(&main, "TAGONE");
    }
    waitFor([] { return true; });
}

} // namespace

int main(int argc, char** argv)
{
    // A fresh installation: its own empty data, settings, cache and lock folders.
    QTemporaryDir world;
    if (!world.isValid()) {
        std::fprintf(stderr, "grabhelppictures: cannot create its folders\n");
        return 1;
    }
    for (const char* dir : {"share", "config", "cache", "run", "common", "home"})
        QDir(world.path()).mkpath(QLatin1String(dir));
    QFile::setPermissions(world.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(world.filePath(QStringLiteral("home"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(world.filePath(QStringLiteral("share"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(world.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(world.filePath(QStringLiteral("cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(world.filePath(QStringLiteral("run"))));
    // The shared data folder is the world's own; the system's folders stay
    // behind it, as on any desktop, for the installed icon theme the
    // windows' icons come from.
    const QByteArray systemData = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(world.filePath(QStringLiteral("common"))) + ':'
                                 + (systemData.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : systemData));
    // The message boxes are written here and answered with their default button.
    const QString messages = world.filePath(QStringLiteral("messages.log"));
    qputenv("KESTRELON_MESSAGE_LOG", QFile::encodeName(messages));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelon"));
    QApplication::setOrganizationName(QStringLiteral("Brackenfold"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: grabhelppictures <output folder>\n");
        return 2;
    }
    const QDir out(QDir(args[1]).absolutePath());
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "grabhelppictures: cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }

    // The program's start: its checks, data folder, first context, fonts and settings.
    const auto box = [](const QString& caption, const QString& text) { kn::myMessage(text, caption); };
    kn::StartupChecks checks(kn::StartupEnvironment::fromSystem({args[0]}), box, box);
    const kn::StartupResult start = checks.run(&kn::installMyMessage);
    if (start.stop) {
        std::fprintf(stderr, "grabhelppictures: the start-up checks stopped\n");
        return 1;
    }
    kn::appPaths() = start.paths;
    QDir::setCurrent(start.paths.startUpPath);
    // One fixed day, so the pictures do not change with the day of the build.
    kn::ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    kn::Program program{&clock};
    if (!program.openData(start.paths.dataPath)) {
        std::fprintf(stderr, "grabhelppictures: cannot open the data folder\n");
        return 1;
    }
    kn::Context* ctx = program.contexts().start();
    program.mainThread = ctx->threadNumber();
    kn::setSystemFontName(QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family());
    kn::loadSettings(*ctx);
    kn::ReminderSoundPlayer sound;
    auto mainWindow = std::make_unique<kn::MainWindow>(*ctx, kn::wireProgram(program, sound));
    kn::MainWindow& main = *mainWindow;
    main.start();
    kn::helpAtStartup(program, *ctx);
    main.show();
    main.resize(900, 620);
    waitFor([] { return true; });
    save(openWindow<kn::MainHelpWindow>(), out, "helpwindow");

    // The entries the documents speak of, typed into the entry form.
    main.selectDrawer(1);
    for (const char* name : {"Garden design for the Millers", "Shopping list", "Books to read"})
        addEntry(main, {{QStringLiteral("MYN:NNAME"), QString::fromUtf8(name)}});
    main.selectDrawer(8);
    addEntry(main, {{QStringLiteral("MYN:NNAME"), QStringLiteral("Dentist")}, {QStringLiteral("MYN:TIME"), QStringLiteral("9:00")}});
    addEntry(main, {{QStringLiteral("MYN:NNAME"), QStringLiteral("Lunch with Anna")}, {QStringLiteral("MYN:TIME"), QStringLiteral("12:00")}});
    addEntry(main, {{QStringLiteral("MYN:NNAME"), QStringLiteral("Call the Millers about the pond")},
                    {QStringLiteral("MYN:TIME"), QStringLiteral("16:00")}});
    main.selectDrawer(2);
    const struct { const char* first; const char* last; const char* mail; const char* address1; const char* address2; const char* city; const char* zip; } contacts[] = {
        {"Anna", "Miller", "anna@example.com", "12 Elm Street", "", "Springfield", "62701"},
        {"Tom", "Baker", "tom@example.com", "4 Oak Road", "", "Shelbyville", "62565"},
        {"Rosa", "Diaz", "", "The Old Mill", "7 River Lane", "Capital City", "62702"},
        {"Sam", "Lee", "", "88 Main Street", "", "Ogdenville", "62001"},
        {"Maria", "Rossi", "", "3 Hill Court", "", "North Haverbrook", "62002"},
    };
    for (const auto& c : contacts)
        addEntry(main, {{QStringLiteral("MYN:FIRSTNAME"), QString::fromUtf8(c.first)},
                        {QStringLiteral("MYN:LASTNAME"), QString::fromUtf8(c.last)},
                        {QStringLiteral("MYN:EMAIL"), QString::fromUtf8(c.mail)},
                        {QStringLiteral("MYN:ADDRESS1"), QString::fromUtf8(c.address1)},
                        {QStringLiteral("MYN:ADDRESS2"), QString::fromUtf8(c.address2)},
                        {QStringLiteral("MYN:CITY"), QString::fromUtf8(c.city)},
                        {QStringLiteral("MYN:STATE"), QStringLiteral("IL")},
                        {QStringLiteral("MYN:ZIP"), QString::fromUtf8(c.zip)}});

    // The job's hours, logged with Add log: three billable lines and a phone call.
    main.selectDrawer(1);
    selectEntry(main, QStringLiteral("Garden design for the Millers"));
    addLog(main, QStringLiteral("06 Mar 2024"), QStringLiteral("First visit and measuring"), QStringLiteral("2.50"), true);
    addLog(main, QStringLiteral("08 Mar 2024"), QStringLiteral("Drawing the plan"), QStringLiteral("4.00"), true);
    addLog(main, QStringLiteral("11 Mar 2024"), QStringLiteral("Phone call about the pond"), QStringLiteral("0.50"), false);
    addLog(main, QStringLiteral("13 Mar 2024"), QStringLiteral("Buying the plants"), QStringLiteral("3.00"), true);
    // The main window in the appointments drawer, on the day of the three appointments.
    main.selectDrawer(8);
    selectEntry(main, QStringLiteral("Dentist"));
    save(&main, out, "mainwindow");
    main.selectDrawer(1);
    selectEntry(main, QStringLiteral("Garden design for the Millers"));

    // A new log line for the job, as the task "log hours" fills it in.
    click(&main, "ADDLOG");
    if (kn::LogForm* form = awaitWindow<kn::LogForm>("the log form")) {
        typeInto(form, QStringLiteral("LOG:DESCRIPTION"), QStringLiteral("Planting day"));
        typeInto(form, QStringLiteral("LOG:ELAPSEDTIME"), QStringLiteral("1.50"));
        typeInto(form, QStringLiteral("LOG:RATE"), QStringLiteral("40.00"));
        click(form, "COMPUTEEXPENSE");
        click(form, "LOG:BILLABLE");
        save(form, out, "logform");
        form->pressCancel();
        awaitClosed<kn::LogForm>();
    }
    // The drawer's log list.
    click(&main, "LOGBUTTON");
    if (kn::LogBrowse* logs = awaitWindow<kn::LogBrowse>("the drawer's log list")) {
        logs->resize(1000, 520);
        save(logs, out, "logbrowse");
        logs->close();
        awaitClosed<kn::LogBrowse>();
    }

    // The calculator with the sum of its task worked out, and its token list.
    click(&main, "COMPUTE");
    if (kn::CalculatorWindow* calc = awaitWindow<kn::CalculatorWindow>("the calculator")) {
        calc->formula()->setPlainText(QStringLiteral("12.5 * 8 + 20"));
        click(calc, "OK");
        save(calc, out, "calculator");
        click(calc, "INSERTTOKEN");
        if (kn::TokenBrowse* tokens = awaitWindow<kn::TokenBrowse>("the token list")) {
            save(tokens, out, "tokens");
            tokens->reject();
        }
        calc->close();
        awaitClosed<kn::CalculatorWindow>();
    }

    // The options as a fresh installation has them; then the e-mail settings of a
    // typical provider typed into the e-mail page and kept with OK.
    click(&main, "CONFIG");
    if (kn::OptionsWindow* options = awaitWindow<kn::OptionsWindow>("the options window")) {
        options->resize(1100, 700);
        save(options, out, "options");
        click(options, "EMAILB");
        waitFor([] { return true; });
        tick(options, QStringLiteral("Internal mail"), QStringLiteral("Mail application"));
        typeAt(options, QStringLiteral("SMTP server:"), QStringLiteral("smtp.example.com"));
        typeAt(options, QStringLiteral("SMTP port:"), QStringLiteral("587"));
        typeAt(options, QStringLiteral("From:"), QStringLiteral("anna@example.com"));
        typeAt(options, QStringLiteral("Helo:"), QStringLiteral("anna-desktop"));
        typeAt(options, QStringLiteral("User Name:"), QStringLiteral("anna"));
        save(options, out, "emailoptions");
        options->pressOk();
        awaitClosed<kn::OptionsWindow>();
    }

    // A mail to the two flagged contacts that have an address.
    main.selectDrawer(2);
    flag(main, {QStringLiteral("Miller"), QStringLiteral("Baker")});
    click(&main, "SENDEMAIL");
    if (kn::SendEmailWindow* mail = awaitWindow<kn::SendEmailWindow>("the send window")) {
        typeInto(mail, QStringLiteral("MYEMAILSUBJECT"), QStringLiteral("Garden party on Saturday"));
        if (auto* text = mail->findChild<QPlainTextEdit*>(QStringLiteral("MYEMAILMESAGETEXT")))
            text->setPlainText(QStringLiteral("You are invited to our garden party on Saturday at three."));
        save(mail, out, "sendemail");
        mail->pressCancel();
        awaitClosed<kn::SendEmailWindow>();
    }

    // Mailing labels of every contact: Flag all, Print, Print mailing labels.
    click(&main, "TAGALL");
    waitFor([&main] { return !kn::listTagRunGoing(&main); });
    click(&main, "PRINT");
    if (kn::PrintReportsWindow* menu = awaitWindow<kn::PrintReportsWindow>("the print menu")) {
        save(menu, out, "printmenu");
        click(menu, "PRINTLABELS");
        if (kn::LabelPreview* preview = awaitWindow<kn::LabelPreview>("the label preview")) {
            preview->resize(860, 420);
            save(preview, out, "labels");
            preview->close();
        }
        awaitClosed<kn::PrintReportsWindow>();
    }

    // The import window on a file another program wrote.
    {
        const QString csv = world.filePath(QStringLiteral("contacts.csv"));
        QFile f(csv);
        if (f.open(QIODevice::WriteOnly))
            f.write("First Name,Last Name,E-mail Address,Business Phone,Business City\r\n"
                    "Ellen,Carter,ellen@example.com,(555) 123-4567,Springfield\r\n"
                    "Paul,Novak,paul@example.com,(555) 987-6543,Shelbyville\r\n");
        f.close();
        kn::csvFileDialogs().chooseImport = [csv](QWidget*) { return csv; };
        click(&main, "IMPORTEXPORT");
        if (kn::ImportExportWindow* chooser = awaitWindow<kn::ImportExportWindow>("the import / export window")) {
            click(chooser, "IMPORT");
            if (kn::ImportWindow* assign = awaitWindow<kn::ImportWindow>("the import window")) {
                save(assign, out, "importwindow");
                assign->close();
            }
            waitFor([] { return true; });
            if (openWindow<kn::ImportExportWindow>())
                chooser->reject();
        }
    }

    // A new weekly meeting on the repeat tab, set up as the Drawers document's steps say.
    main.selectDrawer(8);
    click(&main, "INSERT");
    if (kn::NoteForm* form = awaitWindow<kn::NoteForm>("the entry form")) {
        if (auto* tabs = form->findChild<QTabWidget*>())
            for (int t = 0; t < tabs->count(); ++t)
                if (tabs->tabText(t).contains(QStringLiteral("Repeat Date")))
                    tabs->setCurrentIndex(t);
        typeInto(form, QStringLiteral("MYN:NNAME"), QStringLiteral("Team meeting"));
        typeInto(form, QStringLiteral("MYN:TIME"), QStringLiteral("10:00"));
        typeInto(form, QStringLiteral("MYN:TIMEUNTIL"), QStringLiteral("11:30"));
        tick(form, QStringLiteral("Repeat this date"));
        tick(form, QStringLiteral("All"), QStringLiteral("Days of the week:"));
        tick(form, QStringLiteral("Wed"), QStringLiteral("Days of the week:"));
        typeInto(form, QStringLiteral("MYN:REPEATUNTIL"), QStringLiteral("26 Jun 2024"));
        save(form, out, "repeattab");
        form->pressClose();
        awaitClosed<kn::NoteForm>();
    }

    // System information of a typical installation, not of the computer that
    // builds the documents (its user, host and folders do not belong in them).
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
    save(kn::showUserConfig(nullptr, &facts), out, "sysinfo");

    QFile log(messages);
    if (log.open(QIODevice::ReadOnly) && log.size() > 0)
        std::fprintf(stderr, "grabhelppictures: the program said:\n%s", log.readAll().constData());
    // Close-down as the program's: every window goes before the contexts it works in.
    main.shutdown();
    QApplication::closeAllWindows();
    waitFor([] { return true; });
    mainWindow.reset();
    QList<QPointer<QWidget>> left;
    for (QWidget* w : QApplication::topLevelWidgets())
        left << w;
    for (const QPointer<QWidget>& w : left)
        delete w.data();
    program.contexts().end(ctx);
    std::printf("grabhelppictures: %s\n", g_failures == 0 ? "every picture taken" : "pictures missing");
    return g_failures == 0 ? 0 : 1;
}
