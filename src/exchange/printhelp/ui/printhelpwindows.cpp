/*
 * Runs the label printing window, the help topics window, the splash or about box and the system
 * properties window. The first two exist once at a time, each on a context of its own with its own
 * loaded settings, and write changed settings back only at certain steps. A label run goes from
 * printLabels through slices read by an AddressLabelReader to a preview, which opens as soon as
 * one sheet is full and grows while reading goes on. Cancelling the progress window or closing the
 * preview ends the run and closes the print window too.
 */
#include "exchange/printhelp/ui/printhelpwindows.h"

#include "core/look/message.h"
#include "core/look/ui/builtinpictures.h"
#include "core/registry/context.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/settings/supportaddress.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/opendocument.h"
#include "core/util/ui/desktoplauncher.h"
#include "core/util/ui/typedfield.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/printhelp/helpdocs.h"
#include "exchange/printhelp/labels.h"
#include "exchange/printhelp/sysinfo.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "exchange/printhelp/ui/labelprint.h"
#include "platform/inifile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace kn {

namespace {

const QString kPrintPlace = QStringLiteral("Win:PrintReports");

// The one open print window. The QPointer turns null when the window is deleted, which tells
// startPrintReports to make a new one.
QPointer<PrintReportsWindow>& printMenu()
{
    static QPointer<PrintReportsWindow> w;
    return w;
}

QPointer<MainHelpWindow>& helpWindow()
{
    static QPointer<MainHelpWindow> w;
    return w;
}

// showNormal comes first because raising alone would not bring back a minimised window.
void bringBack(QWidget* w)
{
    w->showNormal();
    w->raise();
    w->activateWindow();
}

QPushButton* pushButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QLabel* wrapped(const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

} // namespace

// One shared set of callbacks to the tagged contacts. A callback may be unset, so the code here
// tests count and freeTags before calling them; a missing count is taken as no tags.
PrintTags& printTags()
{
    static PrintTags t;
    return t;
}

// The XPS setting is read from the context passed in, so a box just ticked in the help window
// counts even before it is saved. A missing file ends in a message naming its path, and nothing is
// opened.
void callHelpDoc(Context& ctx, const QString& baseName)
{
    const QString path = helpDocPath(helpDocFolder(), baseName, ctx.settings.registry.xpsInstead != 0);
    if (!QFileInfo::exists(path)) {
        myMessage(missingHelpDocText(path), kHelpMissingCaption, QStringLiteral("Exclamation"));
        return;
    }
    OpenDocumentOptions options;
    options.currentFolder = helpDocFolder();
    openDocument(desktopLauncher(), path, QString(), false, options);
}

// ---- Windows on a context of their own ---------------------------------------

OwnContextWindow::OwnContextWindow(Program& program, Context& ctx) : RegisteredWidget(ctx), m_program(program)
{
    // Closing deletes the window, which in turn empties the QPointer its start function looks at.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ctx.pushWindow(this);
}

void OwnContextWindow::notify(int code, int, int32_t parameter)
{
    handleNotification(m_ctx, *this, code, parameter, 0);
}

// ---- Print menu -----------------------------------------------------------

PrintReportsWindow::PrintReportsWindow(Program& program, Context& ctx, int drawer) : OwnContextWindow(program, ctx)
{
    setWindowTitle(QStringLiteral("Print Reports"));
    setWindowIcon(iconFor(QStringLiteral("~Kestrelon.ico")));
    loadSettings(m_ctx);
    // The drawer arrives as a number made from text, and text that is empty or not a number
    // becomes 0, so drawer 9 stands in for it.
    m_ctx.currentDrawer = drawer == 0 ? 9 : drawer;
    getNSettings(m_ctx.settings, m_ctx.currentDrawer);
    // The alignment last known to be saved. printLabels compares the fields with it to decide
    // whether anything needs writing.
    m_openDown = m_ctx.settings.registry.labelsDown;
    m_openRight = m_ctx.settings.registry.labelsRight;

    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Print mailing labels 3 across by 10 down")));
    auto* grid = new QFormLayout;
    m_contacts = new QLabel;
    m_contacts->setObjectName(QStringLiteral("MYEMAILTO"));
    grid->addRow(QStringLiteral("Contacts:"), m_contacts);

    m_returnLabels = new QCheckBox(QStringLiteral(" Make return labels ?"));
    m_returnLabels->setObjectName(QStringLiteral("MAKERETRUNLABELS"));
    grid->addRow(QStringLiteral("Step 1"), m_returnLabels);
    m_howMany = new QLineEdit(QStringLiteral("0"));
    m_howMany->setObjectName(QStringLiteral("HOWMANY"));
    m_howMany->setMaxLength(5);
    m_howMany->setValidator(new QIntValidator(0, kMaxReturnLabels, m_howMany));
    auto* howLabel = new QLabel(QStringLiteral("How many:"));
    grid->addRow(howLabel, m_howMany);
    // The label and its field are kept together so that refresh hides the whole row, not just the
    // field.
    m_countRow = {howLabel, m_howMany};

    m_adjust = new QCheckBox(QStringLiteral(" Adjust label sheet alignment"));
    m_adjust->setObjectName(QStringLiteral("ADJUSTLABELSHEETALIGNMNET"));
    grid->addRow(QStringLiteral("Step 2"), m_adjust);
    m_down = new QLineEdit(QString::number(m_openDown));
    m_down->setObjectName(QStringLiteral("LABELSDOWN"));
    // Negative values are allowed, so the sheet can be shifted either way. A validator still lets
    // half-typed text such as a lone minus sign stand, which is why printLabels checks the fields
    // again.
    m_down->setValidator(new QIntValidator(-99999, 99999, m_down));
    m_right = new QLineEdit(QString::number(m_openRight));
    m_right->setObjectName(QStringLiteral("LABELSRIGHT"));
    m_right->setValidator(new QIntValidator(-99999, 99999, m_right));
    auto* downLabel = new QLabel(QStringLiteral("Labels &down:"));
    downLabel->setBuddy(m_down);
    auto* rightLabel = new QLabel(QStringLiteral("Labels &right:"));
    rightLabel->setBuddy(m_right);
    auto* units = new QLabel(QStringLiteral("All units in 1/1000's of an inch"));
    grid->addRow(downLabel, m_down);
    grid->addRow(units);
    grid->addRow(rightLabel, m_right);
    m_alignRows = {downLabel, m_down, units, rightLabel, m_right};

    auto* setup = pushButton(QStringLiteral("&Printer Setup"), QStringLiteral("PRINTERSETUP"), this);
    setup->setToolTip(QStringLiteral("Select printer and setup"));
    grid->addRow(QStringLiteral("Step 3"), setup);
    m_print = pushButton(QStringLiteral("Print mailing &labels"), QStringLiteral("PRINTLABELS"), this);
    grid->addRow(QStringLiteral("Step 4"), m_print);
    root->addLayout(grid);
    auto* close = pushButton(QStringLiteral("&C"), QStringLiteral("CANCELBUTTON"), this);
    close->setToolTip(QStringLiteral("Close window"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    root->addLayout(bottom);

    connect(m_returnLabels, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking clears the number, so a count typed earlier does not come back when the box is
        // ticked again.
        if (!on)
            m_howMany->setText(QStringLiteral("0"));
        refresh();
    });
    connect(m_adjust, &QCheckBox::toggled, this, [this] { refresh(); });
    // The printer belongs to the window rather than to one print job, so what is chosen in the
    // set-up dialog holds until the window closes.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Sets the defaults before the set-up dialog can be opened; running it later would overwrite
    // the paper the user chose.
    prepareLabelPrinter(*m_printer);
    // The printer, its paper and orientation chosen here are the ones the preview prints on.
    connect(setup, &QPushButton::clicked, this, [this] {
        // The dialog works directly on the window's printer and nothing is connected to its
        // acceptance, so accepting it starts no printing. open() returns at once, so the dialog
        // may still be there when this window is destroyed; the destructor deals with that.
        auto* dlg = new QPrintDialog(m_printer.get(), this);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setWindowTitle(QStringLiteral("Printer Setup"));
        // This only sets the printer up: its accept button says so.
        if (auto* box = dlg->findChild<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
                ok->setText(QStringLiteral("&OK"));
        dlg->open();
    });
    connect(m_print, &QPushButton::clicked, this, &PrintReportsWindow::printLabels);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    const int tags = printTags().count ? printTags().count() : 0;
    m_contacts->setText(labelsContactsText(tags));
    // Set only once, as the window opens. Tags can change afterwards, so printLabels asks for
    // their number again.
    m_print->setEnabled(tags > 0);
    refresh();
}

void PrintReportsWindow::refresh()
{
    for (QWidget* w : m_countRow)
        w->setVisible(m_returnLabels->isChecked());
    for (QWidget* w : m_alignRows)
        w->setVisible(m_adjust->isChecked());
}

// Takes the fields, saves the alignment, checks the tags and starts the reader; it does not print
// by itself. The preview is opened here only when the reader has nothing left to read, otherwise
// labelsSliceRead opens it.
void PrintReportsWindow::printLabels()
{
    // The fields as the window kit takes them: a text one cannot take stays
    // with its message, and nothing is printed or saved.
    if (!typedFieldsTaken(this))
        return;
    auto& reg = m_ctx.settings.registry;
    bool ok = false;
    // A text that is not a number leaves the setting as it was.
    if (const int down = m_down->text().toInt(&ok); ok)
        reg.labelsDown = down;
    if (const int right = m_right->text().toInt(&ok); ok)
        reg.labelsRight = right;
    const bool returnMode = m_returnLabels->isChecked();
    // Writes the settings only when the alignment differs from the one last saved, then remembers
    // the new one, so pressing the button twice with the same numbers saves once. It runs before
    // each later return, so the alignment is kept even when no labels are made.
    const auto saveAlignment = [this] {
        const auto& r = m_ctx.settings.registry;
        if (r.labelsDown != m_openDown || r.labelsRight != m_openRight) {
            saveSettings(m_ctx);
            m_openDown = r.labelsDown;
            m_openRight = r.labelsRight;
        }
    };
    // Having no count stops the run only for return labels; ordinary labels pass 0 to the reader
    // instead.
    const std::optional<int> count = returnLabelCount(m_howMany->text());
    if (returnMode && !count) {
        saveAlignment();
        myMessage(QStringLiteral("You must specify how many return labels to make!"), QStringLiteral("Error"),
                  QStringLiteral("Exclamation"));
        return;
    }
    const PrintTags& tags = printTags();
    if (returnMode && tags.count && tags.count() > 1)
        myMessage(QStringLiteral("Only the first contact selected will be used for return labels!"), QStringLiteral("Warning"),
                  QStringLiteral("Exclamation"));
    saveAlignment();
    if (!tags.count || tags.count() <= 0) {
        myMessage(QStringLiteral("No tags found!  Aborting..."), QString(), QStringLiteral("Information"));
        return;
    }
    // The mode and alignment are copied for this run, because the preview may open and the run may
    // end long after this method has returned.
    m_returnRun = returnMode;
    m_runDown = reg.labelsDown;
    m_runRight = reg.labelsRight;
    // isTagged is asked on the reading thread: the main window's tags are
    // read under the tag manager's lock.
    m_run = std::make_shared<AddressLabelReader>(m_program.storage(), tags.isTagged, returnMode ? 1 : 0, count.value_or(0));
    connect(m_run.get(), &AddressLabelReader::sliceRead, this, &PrintReportsWindow::labelsSliceRead);
    m_progress = new CsvProgressWindow(this, QStringLiteral("Mailing labels"));
    // Blocks this window while labels are read, so the print button cannot start a second run.
    m_progress->setWindowModality(Qt::WindowModal);
    connect(m_progress, &CsvProgressWindow::cancelPressed, this, &PrintReportsWindow::cancelLabels);
    m_progress->open();
    // With nothing left to read no slice is asked for, so no sliceRead would come to open the
    // preview.
    if (m_run->finished())
        openPreview();
    else
        m_run->next(m_entriesASlice);
}

// Keeps the reading going: each slice asked for with next() ends in a sliceRead signal, which
// comes back here and asks for the following one. With 30 labels to a sheet, a first slice that
// finds 12 leaves the progress window up, and a second that brings the count to 32 opens the
// preview. Slices after that only tell the preview that it has grown.
void PrintReportsWindow::labelsSliceRead()
{
    // A signal may still arrive after the run was cancelled or its preview closed, and must not
    // start anything.
    if (!m_run)
        return;
    // A slice reads ids from the name key and looks at the addresses of
    // the tagged ones, for a bounded time, on the run's thread.
    const bool more = !m_run->finished();
    if (m_progress)
        m_progress->setPercent(m_run->percent());
    // The preview is looked for first, so that later slices do not open a second one.
    if (m_preview)
        m_preview->labelsGrew(!more);
    else if (!more || m_run->count() >= kLabelsPerSheet)
        openPreview();
    // The run is tested again in case it was ended during the calls above.
    if (more && m_run)
        m_run->next(m_entriesASlice);
}

void PrintReportsWindow::cancelLabels()
{
    if (!m_run)
        return;
    // The run is dropped first, so that a slice signal arriving late finds none and is ignored.
    m_run.reset();
    if (m_progress) {
        // Cut off before it is hidden, so that nothing it signals on its way out calls back into
        // this window.
        disconnect(m_progress, nullptr, this, nullptr);
        m_progress->hide();
        // Deleted later because this method is called from the progress window's own signal, and
        // that window must outlive the call.
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    // A cancelled run ends as a closed preview does.
    endLabelRun();
}

// Swaps the progress window, if there is one, for the preview. m_run must be set; the preview
// works on this same run and this window's printer, with the alignment copied when the run
// started.
void PrintReportsWindow::openPreview()
{
    if (m_progress) {
        disconnect(m_progress, nullptr, this, nullptr);
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    auto* preview = new LabelPreview(m_printer.get(), m_run, m_runDown, m_runRight, this);
    m_preview = preview;
    // Told before it is shown, so that the labels already read, and whether more will follow, are
    // known from the start.
    preview->labelsGrew(m_run->finished());
    // The labels of a sheet in view come in after it was painted without them.
    connect(m_run.get(), &AddressLabelReader::labelsRead, preview, &LabelPreview::labelsRead);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the preview ends the run, read whole or not.
    connect(preview, &QObject::destroyed, this, [this] {
        // Once the run is dropped, labelsSliceRead asks for no more slices, so closing the preview
        // early also stops the reading.
        m_run.reset();
        endLabelRun();
    });
    preview->open();
}

LabelPreview* PrintReportsWindow::preview() const
{
    return m_preview;
}

CsvProgressWindow* PrintReportsWindow::progress() const
{
    // Null again once the preview has opened or the run was cancelled.
    return m_progress;
}

void PrintReportsWindow::endLabelRun()
{
    // Ordinary labels free the main window's tags; return labels keep them.
    if (!m_returnRun && printTags().freeTags)
        printTags().freeTags();
    // Also deletes the window, by the attribute set in OwnContextWindow, so another run starts
    // from a newly opened window.
    close();
}

PrintReportsWindow::~PrintReportsWindow()
{
    // The preview, the set-up and the progress window go before the printer
    // and the run they work on, and end no label run on their way.
    const auto dialogs = findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    // Left to QObject's destructor, these children would go only after the members, the printer
    // among them, were destroyed. Each is disconnected first because the preview's destroyed
    // signal would otherwise run endLabelRun on a window already being destroyed. Only direct
    // children are listed, since deleting one also deletes the dialogs inside it.
    for (QDialog* d : dialogs) {
        disconnect(d, nullptr, this, nullptr);
        delete d;
    }
}

// Opens the print window, or brings back the one already open. In that case the drawer passed in
// is not used, and the window keeps the one it was opened with.
PrintReportsWindow* startPrintReports(Program& program, const QString& drawer, QWidget* button)
{
    if (printMenu()) {
        bringBack(printMenu());
        return printMenu();
    }
    Context* ctx = program.contexts().start();
    auto* w = new PrintReportsWindow(program, *ctx, drawer.trimmed().toInt());
    printMenu() = w;
    // Tells whether the settings file holds a place for this window. Only without one is it put
    // beside the button, 8 pixels to the right of its edge, so a place the user chose wins.
    const bool stored = !appPaths().iniPath.isEmpty() && IniFile(appPaths().iniPath).windowPlace(kPrintPlace);
    setUpWindow(w, {.place = kPrintPlace});
    if (!stored && button && button->isVisible()) {
        // Beside the button that opened it, wholly on the screen.
        w->move(button->mapToGlobal(QPoint(button->width() + 8, 0)));
        keepPlaceOnDesktop(w);
    }
    w->show();
    w->registerAs(WinReportsMenu);
    return w;
}

// ---- Help window ----------------------------------------------------------

MainHelpWindow::MainHelpWindow(Program& program, Context& ctx) : OwnContextWindow(program, ctx)
{
    setWindowTitle(QStringLiteral("Kestrelon Help topics (pick one or exit)"));
    setWindowIcon(iconFor(QStringLiteral("~Help-16-64.ico")));
    loadSettings(m_ctx);
    m_ctx.currentDrawer = 9;
    getNSettings(m_ctx.settings, 9);
    // The two settings as last saved; saveIfChanged compares with them.
    m_openXps = m_ctx.settings.registry.xpsInstead;
    m_openNoHelp = m_ctx.settings.registry.noHelpOnStart;
    // The topics have to be loaded before the list below is filled from docsInGroupOrder.
    loadDocs();

    auto* root = new QVBoxLayout(this);
    m_group = new QLineEdit;
    m_group->setObjectName(QStringLiteral("DOC:GROUP"));
    m_group->setReadOnly(true);
    root->addWidget(m_group);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("BROWSE:1"));
    m_list->setAlternatingRowColors(true);
    for (const DocRow& d : docsInGroupOrder()) {
        auto* item = new QListWidgetItem(d.title, m_list);
        // Each row carries its document's base name and its group. openSelected reads the first,
        // and the field above the list shows the second.
        item->setData(Qt::UserRole, d.baseDoc);
        item->setData(Qt::UserRole + 1, d.group);
    }
    root->addWidget(m_list, 1);
    auto* select = pushButton(QStringLiteral("&Select help topic (Alt S)"), QStringLiteral("SELECT:2"), this);
    root->addWidget(select);
    m_xps = new QCheckBox(QStringLiteral("Use &XPS format instead of PDF"));
    m_xps->setObjectName(QStringLiteral("XPSINSTEAD"));
    m_xps->setChecked(m_openXps != 0);
    m_noHelp = new QCheckBox(QStringLiteral("&Disable this window at start up"));
    m_noHelp->setObjectName(QStringLiteral("NOHELPONSTART"));
    m_noHelp->setChecked(m_openNoHelp != 0);
    root->addWidget(m_xps);
    root->addWidget(m_noHelp);
    auto* buttons = new QHBoxLayout;
    auto* sysInfo = pushButton(QStringLiteral("S&ystem properties"), QStringLiteral("SYSINFO"), this);
    auto* mail = pushButton(QStringLiteral("E-mail"), QStringLiteral("EMAILUS"), this);
    mail->setToolTip(QStringLiteral("Send an Email"));
    auto* about = pushButton(QStringLiteral("&About"), QStringLiteral("ABOUT"), this);
    auto* close = pushButton(QStringLiteral("&Close"), QStringLiteral("CLOSE"), this);
    for (QPushButton* b : {sysInfo, mail, about, close})
        buttons->addWidget(b);
    root->addLayout(buttons);

    // The item is null when no row is current, and the group field is then emptied.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        m_group->setText(item ? item->data(Qt::UserRole + 1).toString() : QString());
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &MainHelpWindow::openSelected);
    connect(select, &QPushButton::clicked, this, &MainHelpWindow::openSelected);
    // The boxes change only this window's settings in memory. The XPS choice therefore works for
    // the next topic opened, while the file is written later by saveIfChanged.
    connect(m_xps, &QCheckBox::toggled, this, [this](bool on) { m_ctx.settings.registry.xpsInstead = on ? 1 : 0; });
    connect(m_noHelp, &QCheckBox::toggled, this, [this](bool on) { m_ctx.settings.registry.noHelpOnStart = on ? 1 : 0; });
    connect(sysInfo, &QPushButton::clicked, this, [this] { showUserConfig(this); });
    connect(about, &QPushButton::clicked, this, [this] { showSplash2(1, this); });
    connect(mail, &QPushButton::clicked, this, [] {
        // A new mail to the maker's support, in the desktop's mail program; a
        // build without a support address says so rather than write to nowhere.
        const QString address = supportMailAddress().trimmed();
        if (!isSupportAddressSet(address)) {
            myMessage(QStringLiteral("No support address is set in this copy of Kestrelon, so no mail can be written to "
                                     "support.|Ask whoever gave you this copy where to send a request."),
                      QStringLiteral("No support address"), QStringLiteral("Information"));
            return;
        }
        openDocument(desktopLauncher(), address, QStringLiteral("Kestrelon request"), false, {});
    });
    // This button saves the boxes before closing, unlike Escape and the close box. The call is
    // written QWidget::close because the local button named close hides the method here.
    connect(close, &QPushButton::clicked, this, [this] {
        saveIfChanged();
        QWidget::close();
    });
    // Comes after the connections, so that selecting the first row also fills in the group field.
    m_list->setCurrentRow(0);
    resize(460, 360);
}

// Writes the settings when either box differs from what was last saved, then takes the new values
// as saved. Ticking a box and unticking it again writes nothing.
void MainHelpWindow::saveIfChanged()
{
    const auto& r = m_ctx.settings.registry;
    if (r.xpsInstead != m_openXps || r.noHelpOnStart != m_openNoHelp) {
        saveSettings(m_ctx);
        m_openXps = r.xpsInstead;
        m_openNoHelp = r.noHelpOnStart;
    }
}

void MainHelpWindow::openSelected()
{
    QListWidgetItem* item = m_list->currentItem();
    // A row without a document name does nothing when picked.
    if (!item || item->data(Qt::UserRole).toString().trimmed().isEmpty())
        return;
    callHelpDoc(m_ctx, item->data(Qt::UserRole).toString());
    // Opening a topic also saves the boxes, so a later Escape drops only the changes made after
    // it.
    saveIfChanged();
}

// Opens the help window, or brings back the one already open. It gets a context of its own, so its
// settings are loaded apart from those of the main window.
MainHelpWindow* startMainHelp(Program& program)
{
    if (helpWindow()) {
        bringBack(helpWindow());
        return helpWindow();
    }
    Context* ctx = program.contexts().start();
    auto* w = new MainHelpWindow(program, *ctx);
    helpWindow() = w;
    // Escape leaves as the close box does: the settings changed are not saved.
    setUpWindow(w, {.escape = WindowSetup::Escape::CloseBox});
    // Centred on the work area, from F10 and the tray as at the start: left
    // to the window system it may open in a corner, under a panel.
    centrePlaceOnDesktop(w, nullptr);
    w->show();
    w->registerAs(WinHelp);
    return w;
}

// ---- Splash, about box and system information -------------------------------

namespace {

// One window with two uses. In mode 0 it is a splash on top of other windows that goes away after
// four seconds, on a click, or when it loses the focus. In other modes it is a dialog that stays
// until closed and has an OK button.
class Splash2 final : public QWidget {
public:
    Splash2(int mode, QWidget* parent) : QWidget(parent, Qt::Dialog), m_mode(mode)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("splash2"));
        setWindowTitle(QStringLiteral("Welcome to Kestrelon"));
        // Replaces the dialog flags given to the base class rather than adding to them.
        if (mode == 0)
            setWindowFlags(Qt::SplashScreen | Qt::WindowStaysOnTopHint);
        auto* root = new QVBoxLayout(this);
        auto* picture = new QLabel;
        picture->setObjectName(QStringLiteral("IMAGE1"));
        picture->setPixmap(iconFor(QStringLiteral("~Kestrelon.ico")).pixmap(96, 96));
        picture->setAlignment(Qt::AlignCenter);
        root->addWidget(picture);
        auto* version = new QLabel(programCaption());
        version->setObjectName(QStringLiteral("MVERSION"));
        QFont big = version->font();
        big.setPointSize(big.pointSize() + 6);
        big.setBold(true);
        version->setFont(big);
        version->setAlignment(Qt::AlignCenter);
        root->addWidget(version);
        auto* line = wrapped(QStringLiteral("Your drawers, logs, dates and calculators in one place."));
        line->setAlignment(Qt::AlignCenter);
        root->addWidget(line);
        auto* docs = new QLabel(QStringLiteral("<a href=\"help\">Help documents</a> are in ") +
                                QDir::toNativeSeparators(helpDocFolder()).toHtmlEscaped());
        docs->setObjectName(QStringLiteral("WEBSITE"));
        docs->setWordWrap(true);
        docs->setCursor(Qt::PointingHandCursor);
        // The link target in the text is only a marker. The label reports the click, and the
        // folder is opened from here.
        connect(docs, &QLabel::linkActivated, this, [] {
            desktopLauncher().openUrl(QUrl::fromLocalFile(helpDocFolder()));
        });
        root->addWidget(docs);
        const QString address = supportMailAddress().trimmed();
        auto* mail = new QLabel;
        mail->setObjectName(QStringLiteral("EMAILADDRESS"));
        mail->setAlignment(Qt::AlignCenter);
        if (isSupportAddressSet(address)) {
            mail->setText(QStringLiteral("Support: <a href=\"mail\">") + address.toHtmlEscaped() + QStringLiteral("</a>"));
            mail->setCursor(Qt::PointingHandCursor);
            // The address is captured by value, since the local variable is gone by the time the
            // link is clicked.
            connect(mail, &QLabel::linkActivated, this, [address] { openDocument(desktopLauncher(), address, QString(), false, {}); });
        } else {
            mail->setText(QStringLiteral("No support address is set in this copy."));
        }
        root->addWidget(mail);
        if (mode == 0) {
            // Tied to this window, so the timer does nothing if a click has already closed and
            // deleted it.
            QTimer::singleShot(4000, this, &QWidget::close);
        } else {
            auto* ok = pushButton(QStringLiteral("&OK"), QStringLiteral("OK"), this);
            connect(ok, &QPushButton::clicked, this, &QWidget::close);
            root->addWidget(ok, 0, Qt::AlignRight);
        }
        resize(380, 260);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (m_mode == 0)
            close();
        else
            QWidget::mousePressEvent(e);
    }
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        // The splash closes only if it was active before and no longer is. The first activation
        // just sets m_wasActive, and the change after it, to inactive, closes the window. Without
        // the flag, a change arriving before it was ever active would close it at once.
        if (m_mode == 0 && e->type() == QEvent::ActivationChange && m_wasActive && !isActiveWindow())
            close();
        m_wasActive = m_wasActive || isActiveWindow();
    }

private:
    int m_mode;
    bool m_wasActive = false;
};

} // namespace

// The window deletes itself when closed, so the caller does not own the pointer returned. Only
// mode 1 blocks the parent window and lets Escape close it.
QWidget* showSplash2(int mode, QWidget* parent)
{
    auto* w = new Splash2(mode, parent);
    if (mode == 1) {
        w->setWindowModality(Qt::WindowModal);
        setUpWindow(w, {.escape = WindowSetup::Escape::CloseBox});
    }
    w->show();
    return w;
}

// Shows the facts passed in, or gathers them from this machine when the pointer is null. The facts
// are copied, so the caller's object need not outlive the call.
QWidget* showUserConfig(QWidget* parent, const SystemInfo* facts)
{
    auto* w = new QWidget(parent, Qt::Dialog);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName(QStringLiteral("UserConfig"));
    w->setWindowModality(Qt::WindowModal);
    const QString caption = systemInfoCaption();
    w->setWindowTitle(caption);
    w->setWindowIcon(iconFor(QStringLiteral("~System.ico")));
    ScreenFacts screen;
    // Without a primary screen the screen facts keep their initial values.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // The height goes before the width: a screen of 1920 by 1080 is passed as 1080, 1920.
        screen = {s->size().height(), s->size().width(), s->depth(), int(s->logicalDotsPerInchX()), int(s->logicalDotsPerInchY())};
    }
    const SystemInfo info = facts ? *facts : gatherSystemInfo(appPaths(), QCoreApplication::applicationFilePath(), screen);
    auto* root = new QVBoxLayout(w);
    auto* form = new QFormLayout;
    for (const SystemInfoLine& line : systemInfoLines(info)) {
        auto* v = new QLineEdit(line.value);
        v->setReadOnly(true);
        v->setMinimumWidth(420);
        form->addRow(line.prompt, v);
    }
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* copy = pushButton(QStringLiteral("Cop&y"), QStringLiteral("COPY"), w);
    auto* close = pushButton(QStringLiteral("Close"), QStringLiteral("CANCELBUTTON"), w);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(close);
    root->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, w, &QWidget::close);
    setUpWindow(w, {});
    // Caption and facts are captured by value because the button is pressed after this function
    // has returned. The copied text is built from them, not read back from the fields.
    QObject::connect(copy, &QPushButton::clicked, w, [caption, info] {
        QGuiApplication::clipboard()->setText(systemInfoCopyText(caption, info));
        myMessage(QStringLiteral("You may now paste the information to an email or a text document."),
                  QStringLiteral("Information copied to clipboard"), QStringLiteral("Exclamation"));
    });
    w->show();
    return w;
}

// The topics are loaded even when the help window is turned off for start-up. The setting comes
// from the main window's context, since the help window has none until it is opened.
void helpAtStartup(Program& program, Context& mainContext)
{
    loadDocs();
    if (mainContext.settings.registry.noHelpOnStart == 0)
        startMainHelp(program);
}

} // namespace kn
