// The windows of CSV contact import and export.
#include "exchange/csv/ui/csvwindows.h"

#include "core/dictionary/slicedwrite.h"
#include "core/look/message.h"
#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/helpbutton.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"
#include "platform/durablefile.h"
#include "platform/inifile.h"
#include "platform/ui/nestedloop.h"
#include "platform/ui/sessionend.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPointer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace kn {

namespace {

// The object name is the key by which button() finds the button again through findChild, so the
// names given here and those asked for later must match. With an empty icon name the button stays
// without an icon.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QString& icon = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!icon.isEmpty())
        b->setIcon(iconFor(icon));
    return b;
}

// The help button of the import and export windows: the help document "Drawers".
QPushButton* helpButton(QWidget* parent, Context& ctx)
{
    auto* b = makeButton(parent, QStringLiteral("HELP"), QStringLiteral("Help"));
    b->setToolTip(QStringLiteral("Help\r\n(F1 Key)"));
    connectHelpButton(b, ctx, QStringLiteral("Drawers"));
    return b;
}

// The reader may be null when no file was opened; the notes are then a default, empty set. The
// caption depends on both the cancelled flag and the stop error, the icon on the stop error alone,
// so a run that stopped with a reason is shown with "Exclamation".
void resultMessage(const ImportCounts& counts, bool cancelled, const CsvReader* reader, const QString& stopError)
{
    const QString text = importResultText(counts, cancelled, reader ? importReaderNotes(*reader) : ImportReaderNotes(), stopError);
    myMessage(text, importResultCaption(cancelled, !stopError.isEmpty()),
              stopError.isEmpty() ? QStringLiteral("Information") : QStringLiteral("Exclamation"));
}

// The name the assignment window's place is kept under in the INI file.
const QString kImportProcedure = QStringLiteral("ImportData");

// The pause between two slices of an import, in which the event loop runs.
constexpr int kSliceGapMs = 10;
// The first wait is ten times the gap between reading slices, because a progress window has just
// been opened and needs the event loop to be drawn before work begins. Both the reading of a large
// first line and the import itself start this way.
constexpr int kFirstSliceMs = 100;
// How often the progress of a run's slices is shown while they run.
constexpr int kProgressMs = 100;
// A first line and second line within this many bytes are read before the
// assignment window opens; a larger one is read in slices.
constexpr qint64 kReadAtOnceBytes = 1 << 20;

// Closes a run's progress window without its close counting as Cancel.
void dismissProgress(QPointer<CsvProgressWindow>& progress, QObject* owner)
{
    // A null pointer is accepted, so callers need not know whether a progress window was ever
    // opened or is still there.
    if (!progress)
        return;
    // Only the connections to the owner are cut, and before the window is hidden. The window is
    // then deleted later instead of at once, because this may run inside its own cancelPressed
    // signal, where the sender must outlive the call.
    QObject::disconnect(progress, nullptr, owner, nullptr);
    progress->hide();
    progress->deleteLater();
    // The pointer is cleared by hand, since a QPointer becomes null by itself only when the
    // deferred deletion really happens. Until then a late progress report would still reach the
    // hidden window.
    progress = nullptr;
}

} // namespace

namespace {

// The folder of the last file chosen in either dialog, for this run.
QString& lastCsvFolder()
{
    // A function's static is built on first use, so the folder exists whichever dialog asks first.
    // It starts empty, which csvDialogFolder() takes as no file chosen yet.
    static QString folder;
    return folder;
}

// Passes the path through unchanged and notes its folder on the way. A cancelled dialog gives an
// empty path, which must leave the folder as it was, or one Cancel would lose it.
QString remembered(const QString& chosen)
{
    if (!chosen.isEmpty())
        lastCsvFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

} // namespace

// The folder is tested on every call, because it may have been deleted or its drive removed since
// the last choice. The documents folder is then used, and the remembered one stays noted in case
// it comes back.
QString csvDialogFolder()
{
    if (!lastCsvFolder().isEmpty() && QFileInfo(lastCsvFolder()).isDir())
        return lastCsvFolder();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

namespace {

// A file chosen in the import's or the export's file dialog. Qt's file
// dialog writes its own settings file as it goes, with a sync to the disk
// that held the window 74-237 ms, and over a second on a busy disk: one
// dialog of each kind lives as long as the program and is shown again.
QString chooseFile(QWidget* parent, QFileDialog::AcceptMode mode)
{
    const bool saving = mode == QFileDialog::AcceptSave;
    // Slot 0 keeps the import dialog and slot 1 the export dialog. Their QPointers turn null if a
    // dialog is destroyed, and the next call then builds a new one instead of using a dead
    // pointer.
    static QPointer<QFileDialog> kept[2];
    QPointer<QFileDialog>& dialog = kept[saving ? 1 : 0];
    if (!dialog) {
        // The dialog gets no parent, since a parent window would take it along when that window is
        // deleted.
        dialog = new QFileDialog(nullptr, saving ? QStringLiteral("Export File") : QStringLiteral("Import File"), QString(),
                                 saving ? QStringLiteral("Export Files (*.CSV *.csv);;All Files (*)")
                                        : QStringLiteral("Import Files (*.CSV *.csv);;All Files (*)"));
        dialog->setAcceptMode(mode);
        dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog->setWindowModality(Qt::ApplicationModal);
    }
    // A dialog that is shown again still holds the folder, file name and filter of its last use,
    // so all three are set back before each showing.
    dialog->setDirectory(csvDialogFolder());
    dialog->selectFile(QString());
    dialog->selectNameFilter(dialog->nameFilters().value(0));
    // Without a parent the dialog has to be centred by hand. With the parent's centre at (960,
    // 540) and a dialog of 800 by 600, whose own centre is (399, 299), its top left corner goes to
    // (561, 241).
    if (parent)
        dialog->move(parent->window()->frameGeometry().center() - dialog->rect().center());
    const NestedLoopScope waiting;
    // exec() runs an event loop in which the dialog itself may be destroyed, so the pointer is
    // tested again before the selected files are asked for.
    if (dialog->exec() != QDialog::Accepted || !dialog)
        return {};
    return remembered(dialog->selectedFiles().value(0));
}

} // namespace

// Returns a reference that can be changed, so either chooser can be replaced by another function.
// One that is set to nothing counts as a cancelled choice: importData() and
// ExportWindow::pressOk() test it before the call and go on with an empty path.
CsvFileDialogs& csvFileDialogs()
{
    // The window waits on the choice: it closes only once it has the answer.
    // The dialogs open where the last file was, else in the documents folder
    // (not in the current folder, which is the program's own).
    static CsvFileDialogs dialogs{
        [](QWidget* parent) { return chooseFile(parent, QFileDialog::AcceptOpen); },
        [](QWidget* parent) { return chooseFile(parent, QFileDialog::AcceptSave); },
    };
    return dialogs;
}

// Gives back a function that holds its own copy of the lookup, so it can be called long after this
// one has returned. Each call builds a new chooser window, which deletes itself on closing.
std::function<void(Context&, QWidget*, std::function<void(int)>)> importExportEntry(CsvCategoryLookup categoryLookup)
{
    return [categoryLookup](Context& ctx, QWidget* parent, std::function<void(int)> done) {
        auto* w = new ImportExportWindow(ctx, parent, categoryLookup);
        w->setAttribute(Qt::WA_DeleteOnClose);
        // Connected only when there is something to call, because calling an empty std::function
        // throws. The finished signal comes for accept and reject alike, so the caller hears of
        // either end, with the dialog's result code.
        if (done)
            QObject::connect(w, &QDialog::finished, w, [done](int result) { done(result); });
        w->open();
    };
}

// ---- The chooser ----------------------------------------------------------------

ImportExportWindow::ImportExportWindow(Context& ctx, QWidget* parent, CsvCategoryLookup lookup)
    : QDialog(parent), m_ctx(ctx), m_lookup(std::move(lookup))
{
    setWindowTitle(QStringLiteral("Import / export options"));
    setWindowIcon(iconFor(QStringLiteral("~AddBkRefresh-16-64.ico")));
    auto* prompt = new QLabel(QStringLiteral("Windows comma delimited files can be used to import or export data into / from Kestrelon contacts."), this);
    prompt->setObjectName(QStringLiteral("PROMPT1"));
    prompt->setWordWrap(true);
    auto* exportButton = makeButton(this, QStringLiteral("EXPORT"), QStringLiteral("E&xport contacts"), QStringLiteral("~AddBkRedo-16-64.ico"));
    auto* importButton = makeButton(this, QStringLiteral("IMPORT"), QStringLiteral("&Import contacts"), QStringLiteral("~AddBkUndo-16-64.ico"));
    auto* cancel = makeButton(this, QStringLiteral("CANCELBUTTON"), QStringLiteral("&Cancel"), QStringLiteral("~CLOSE.ICO"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(buttons);
    connect(exportButton, &QPushButton::clicked, this, &ImportExportWindow::pressExport);
    connect(importButton, &QPushButton::clicked, this, &ImportExportWindow::pressImport);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    prepareWindow(this, ctx);
    setMinimumWidth(460);
    // A wrapping label's height depends on its width, which is not settled yet. Room for two lines
    // is therefore reserved before adjustSize(): with a line spacing of 16 pixels that is 2 * 16 +
    // 4 = 36.
    prompt->setMinimumHeight(prompt->fontMetrics().lineSpacing() * 2 + 4);
    adjustSize();
    setUpWindow(this, {});
}

// The chooser stays open behind the import and closes once the import reports its end. A cancelled
// file choice reports too, so it also closes the chooser as accepted. The guarded pointer covers a
// chooser that is gone by then, and the window handed back stays null when no file got far enough
// to have one.
void ImportExportWindow::pressImport()
{
    ImportWindow* opened = nullptr;
    importData(m_ctx, this, m_lookup, [self = QPointer<ImportExportWindow>(this)] {
        if (self)
            self->accept();
    }, &opened);
    m_import = opened;
}

// The export window calls back after a finished run and after a plain Cancel alike, so either one
// closes this chooser. The callback may come long after this method has returned, hence the
// guarded pointer.
void ImportExportWindow::pressExport()
{
    m_export = new ExportWindow(m_ctx, this, [self = QPointer<ImportExportWindow>(this)] {
        if (self)
            self->accept();
    });
    m_export->open();
}

// ---- Enter Picture ------------------------------------------------------------------

QDialog* enterPicture(QWidget* parent, const QString& current, std::function<void(const QString&)> done)
{
    // The dialog works without blocking: this function returns while it is open, and the answer
    // comes through `done`. The caller gets a picture that begins with "@", or an empty string
    // when the dialog was given up.
    auto* w = new QDialog(parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QStringLiteral("Enter Picture..."));
    auto* edit = new QLineEdit(current.trimmed(), w);
    edit->setObjectName(QStringLiteral("L_PICTURE"));
    edit->setMaxLength(30);
    auto* ok = makeButton(w, QStringLiteral("OKBUTTON"), QStringLiteral("&OK"));
    auto* cancel = makeButton(w, QStringLiteral("CANCELBUTTON"), QStringLiteral("&Cancel"));
    ok->setDefault(true);
    auto* layout = new QGridLayout(w);
    layout->addWidget(new QLabel(QStringLiteral("Picture:"), w), 0, 0);
    layout->addWidget(edit, 0, 1, 1, 2);
    layout->addWidget(ok, 1, 1);
    layout->addWidget(cancel, 1, 2);
    // The flag is shared by two handlers that live on after this function has returned, so it
    // cannot be a local variable captured by reference.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(ok, &QPushButton::clicked, w, [w, edit, done, answered] {
        const QString text = edit->text().trimmed();
        // A text without the leading "@", an empty one included, leaves the dialog open for
        // another try, and `done` is not called.
        if (!text.startsWith(QLatin1Char('@'))) {
            myMessage(QStringLiteral("Pictures must begin with \"@\""), QStringLiteral("Invalid Picture!"), QStringLiteral("Exclamation"));
            edit->setFocus();
            return;
        }
        *answered = true;
        done(text);
        w->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, w, &QDialog::reject);
    // The rejected signal covers the Cancel button, the Esc key and the window's close button, so
    // all three give the empty answer from one place.
    QObject::connect(w, &QDialog::rejected, w, [done, answered] {
        if (!*answered)
            done(QString());
    });
    setUpWindow(w, {});
    w->open();
    return w;
}

// ---- Import -------------------------------------------------------------------

void importData(Context& ctx, QWidget* parent, CsvCategoryLookup lookup, CsvDone done, ImportWindow** opened)
{
    // The common way out when no import window was made: the user sees a result with zero counts
    // and the caller is told. It uses the local variables by reference, which holds because it is
    // called only inside this function and before `done` is moved into a window.
    auto nothing = [&] {
        resultMessage(ImportCounts(), false, nullptr, QString());
        if (done)
            done();
    };
    // Goes round again only for an empty file, after which the user picks another. All other
    // outcomes return, and a new reader is made for each file tried.
    for (;;) {
        const QString path = csvFileDialogs().chooseImport ? csvFileDialogs().chooseImport(parent) : QString();
        if (path.isEmpty() && programEnding())
            return;   // the program's end closed the choice: nothing more is asked
        if (path.isEmpty())
            return nothing();
        auto reader = std::make_unique<CsvReader>();
        if (!reader->open(path)) {
            // Number 0: the file opened but its content is refused (binary data).
            myMessage(reader->errorNumber() != 0 ? csvErrorText(reader->errorNumber(), reader->errorText()) : reader->errorText(),
                      QStringLiteral("Cannot OPEN ") + path,
                      QStringLiteral("Exclamation"));
            return nothing();
        }
        if (reader->size() == 0) {
            myMessage(QStringLiteral("That file is empty!  Please pick another file."), QStringLiteral("Attention!"),
                      QStringLiteral("Exclamation"));
            continue;
        }
        // From here the window owns the reader and the callback. `done` has been moved away, so
        // nothing() must not be used below this line; the window's own finish() reports the end
        // instead.
        auto* w = new ImportWindow(ctx, parent, std::move(reader), std::move(lookup), std::move(done));
        // Handed out before the window is opened or cancelled, so the caller knows the window even
        // when its reading goes on after this function has returned.
        if (opened)
            *opened = w;
        if (w->reading())
            return;   // it opens once its first lines are read
        if (w->setup().columns.empty()) {
            w->pressCancel();   // a first line without fields: nothing to import
            return;
        }
        w->open();
        return;
    }
}

ImportWindow::ImportWindow(Context& ctx, QWidget* parent, std::unique_ptr<CsvReader> reader, CsvCategoryLookup lookup, CsvDone done)
    : QDialog(parent), m_ctx(ctx), m_reader(std::move(reader)), m_lookup(std::move(lookup)), m_done(std::move(done))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // A file whose first lines are read at once opens its window at once; a
    // larger first line is read in slices while a progress window shows how
    // far the reading is, and the window opens when it is done.
    const bool built = m_setup.buildStep(*m_reader, kReadAtOnceBytes);
    // The widgets are built in both cases, since refresh() fills what is made here. For a large
    // first line only the filling and the opening wait until the columns are known.
    build();
    if (built)
        refresh();
    else
        startReading();
}

// Reads a long first line without freezing the program: a single-shot timer calls readSlice(),
// which works for a short time and starts the timer again until the setup is built. This window
// stays closed meanwhile and only the progress window is seen.
void ImportWindow::startReading()
{
    m_reading = true;
    // The progress window belongs to the parent, since this window is not shown yet and could not
    // serve as the visible window behind it.
    m_progress = new CsvProgressWindow(parentWidget(), QStringLiteral("Reading Import File"));
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_progress, &CsvProgressWindow::cancelPressed, this, [this] {
        // The timer is stopped before anything else. finish() shows a message and waits for it,
        // and a timer still running would then read on from a reader that is about to be closed.
        if (m_timer)
            m_timer->stop();
        dismissProgress(m_progress, this);
        m_reading = false;
        finish();
    });
    prepareWindow(m_progress, m_ctx);
    m_progress->open();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kSliceGapMs);
    connect(m_timer, &QTimer::timeout, this, &ImportWindow::readSlice);
    m_timer->start(kFirstSliceMs);
}

// One slice of the reading: it either runs out of time and arranges the next slice, or completes
// the setup and opens the window.
void ImportWindow::readSlice()
{
    QElapsedTimer clock;
    clock.start();
    bool built = false;
    // At least one piece is read in every slice, so the reading gets on even on a slow machine.
    // The clock is looked at after each piece, so a slice may run over kImportSliceMs by the time
    // of one piece.
    while (!(built = m_setup.buildStep(*m_reader, kImportReadPiece)) && clock.elapsed() < kImportSliceMs) {
    }
    if (!built) {
        if (m_progress) {
            m_progress->setPercent(m_setup.buildPercent(*m_reader));
            // Drawn at once, because a mere request to draw would wait for the event loop and
            // could show the figure late.
            m_progress->repaint();
        }
        // The timer is started again only after this slice's work, so slices cannot pile up
        // however slow the disk is. In the gap the event loop can take a press on Cancel.
        m_timer->start(kSliceGapMs);
        return;
    }
    m_reading = false;
    // This runs inside the timer's own timeout signal, so the timer may not be deleted directly.
    // The pointer is cleared as well, since startRun() later makes a different timer in the same
    // field.
    m_timer->deleteLater();
    m_timer = nullptr;
    dismissProgress(m_progress, this);
    if (m_setup.columns.empty()) {
        pressCancel();   // a first line without fields: nothing to import
        return;
    }
    refresh();
    open();
    // Sent after the window is filled and opened, so a receiver finds it ready for use. A reading
    // that was cancelled or gave no columns sends nothing.
    emit readingDone();
}

ImportWindow::~ImportWindow() = default;

// Gives null for a name no button has. refresh() uses the result without a test, so a button
// renamed in build() must be renamed there too.
QPushButton* ImportWindow::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

// Null until startRun() has made a run. The pointer leads into the run itself, so it holds only as
// long as the run does.
const ImportCounts* ImportWindow::counts() const
{
    return m_run ? &m_run->counts() : nullptr;
}

// Builds the window once. The target rows are filled here for good, while the import rows come
// from refresh(), as they depend on the file. The signals are connected last, so filling the lists
// sets off none of the handlers.
void ImportWindow::build()
{
    setWindowTitle(QStringLiteral("Assign fields for Import..."));
    setWindowIcon(iconFor(QStringLiteral("~AddBkUndo-16-64.ico")));
    auto* heading1 = new QLabel(QStringLiteral("Date Fields to import into Kestrelon"), this);
    m_importList = new QTreeWidget(this);
    m_importList->setObjectName(QStringLiteral("IMPORTFIELDSLIST"));
    m_importList->setHeaderLabels({QStringLiteral("Import Field"), QStringLiteral("Picture"), QStringLiteral("Value")});
    m_importList->setRootIsDecorated(false);
    auto* heading2 = new QLabel(QStringLiteral("Kestrelon data fields"), this);
    m_targetList = new QTreeWidget(this);
    m_targetList->setObjectName(QStringLiteral("TARGETFIELDSLIST"));
    m_targetList->setHeaderLabels({QStringLiteral("Target Field"), QStringLiteral("="), QStringLiteral("Import Field")});
    m_targetList->setRootIsDecorated(false);
    // A row's place in this list is the target's number in m_setup, and all lookups go by that
    // index. The list must therefore not be sorted, and its rows must stay in the order of
    // contactFieldList().
    for (const ContactField& f : contactFieldList())
        new QTreeWidgetItem(m_targetList, {QLatin1String(f.name), QString(), QString()});
    m_targetList->setCurrentItem(m_targetList->topLevelItem(0));
    for (QTreeWidget* list : {m_importList, m_targetList}) {
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        list->header()->setStretchLastSection(true);
    }
    auto* prev = makeButton(this, QStringLiteral("PREVBUTTON"), QStringLiteral("Pre&v"), QStringLiteral("~AddBkUp-16-64.ico"));
    auto* next = makeButton(this, QStringLiteral("NEXTBUTTON"), QStringLiteral("&Next"), QStringLiteral("~AddBkDown-16-64.ico"));
    auto* rowPrompt = new QLabel(QStringLiteral("Import row number:"), this);
    m_rowNumber = new QLabel(this);
    m_rowNumber->setObjectName(QStringLiteral("RECORDNUMBER"));
    auto* help = new QLabel(QStringLiteral("Please review the help about importing for important details."), this);
    m_strip = new QCheckBox(QStringLiteral(" Strip &header record (field names)"), this);
    m_noUpdate = new QCheckBox(QStringLiteral(" Do not change e&xisting data"), this);
    m_autoFormat = new QCheckBox(QStringLiteral(" Perform automatic &formatting"), this);
    m_toCategory = new QCheckBox(QStringLiteral(" &Import to category"), this);
    m_strip->setObjectName(QStringLiteral("STRIPHEADERRECORD"));
    m_noUpdate->setObjectName(QStringLiteral("NOUPDATE"));
    m_autoFormat->setObjectName(QStringLiteral("AUTOFORMAT"));
    m_toCategory->setObjectName(QStringLiteral("IMPORTTOCATEGORY"));
    // refresh() does not touch this box, so its starting state is taken from the setup here.
    m_autoFormat->setChecked(m_setup.options.autoFormat);
    auto* assign = makeButton(this, QStringLiteral("ASSIGNBUTTON"), QStringLiteral("&Assign"), QStringLiteral("~AddBkRight-16-64.ico"));
    auto* unassign = makeButton(this, QStringLiteral("UNASSIGNBUTTON"), QStringLiteral("&Unassign"), QStringLiteral("~AddBkDelete-16-64.ico"));
    auto* picture = makeButton(this, QStringLiteral("PICTUREBUTTON"), QStringLiteral("&Picture"), QStringLiteral("~AddBkEdit-16-64.ico"));
    auto* autoButton = makeButton(this, QStringLiteral("AUTOASSIGNBUTTON"), QStringLiteral("Au&to"), QStringLiteral("~AddBkRefresh-16-64.ico"));
    auto* ok = makeButton(this, QStringLiteral("OKBUTTON"), QStringLiteral("&OK"));
    ok->setToolTip(QStringLiteral("Import with current options"));
    auto* cancel = makeButton(this, QStringLiteral("CANCELBUTTON"), QStringLiteral("&Cancel"));

    auto* lists = new QGridLayout;
    lists->addWidget(heading1, 0, 0);
    lists->addWidget(heading2, 0, 2);
    lists->addWidget(m_importList, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* b : {assign, unassign, picture, autoButton})
        middle->addWidget(b);
    middle->addStretch();
    lists->addLayout(middle, 1, 1);
    lists->addWidget(m_targetList, 1, 2);
    lists->setColumnStretch(0, 3);
    lists->setColumnStretch(2, 2);
    auto* rows = new QHBoxLayout;
    rows->addWidget(prev);
    rows->addWidget(next);
    rows->addWidget(rowPrompt);
    rows->addWidget(m_rowNumber);
    rows->addStretch();
    auto* options = new QGridLayout;
    options->addWidget(m_strip, 0, 0);
    options->addWidget(m_noUpdate, 0, 1);
    options->addWidget(m_autoFormat, 1, 0);
    options->addWidget(m_toCategory, 1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(helpButton(this, m_ctx));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(rows);
    layout->addLayout(options);
    layout->addLayout(bottom);

    connect(prev, &QPushButton::clicked, this, &ImportWindow::pressPrev);
    connect(next, &QPushButton::clicked, this, &ImportWindow::pressNext);
    connect(assign, &QPushButton::clicked, this, &ImportWindow::pressAssign);
    connect(unassign, &QPushButton::clicked, this, &ImportWindow::pressUnassign);
    connect(picture, &QPushButton::clicked, this, &ImportWindow::pressPicture);
    connect(autoButton, &QPushButton::clicked, this, &ImportWindow::pressAuto);
    connect(ok, &QPushButton::clicked, this, &ImportWindow::pressOk);
    connect(cancel, &QPushButton::clicked, this, &ImportWindow::pressCancel);
    connect(m_importList, &QTreeWidget::doubleClicked, this, &ImportWindow::pressAssign);
    // A target shows the column it takes, a column the first target it feeds.
    connect(m_targetList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The result is -1 for a target that takes no column, and the import list then keeps its
        // current row.
        const int column = item ? m_setup.columnOf(m_targetList->indexOfTopLevelItem(item)) : -1;
        if (column >= 0) {
            // Without the block the other list would answer back. Say column 2 feeds targets 1 and
            // 5 and the user picks target 5: column 2 becomes current, its handler looks up the
            // first target it feeds, and the choice would jump from 5 to 1.
            const QSignalBlocker block(m_importList);
            m_importList->setCurrentItem(m_importList->topLevelItem(column));
        }
    });
    connect(m_importList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const int target = item ? m_setup.targetOf(m_importList->indexOfTopLevelItem(item)) : -1;
        if (target >= 0) {
            const QSignalBlocker block(m_targetList);
            m_targetList->setCurrentItem(m_targetList->topLevelItem(target));
        }
    });
    prepareWindow(this, m_ctx);
    // Comes before setUpWindow(), so that this size cannot overwrite a place restored from the INI
    // file.
    resize(860, 560);
    // Its place from the INI file, kept when it closes; without one the window fills the screen.
    const bool stored = !appPaths().iniPath.isEmpty() && IniFile(appPaths().iniPath).windowPlace(kImportProcedure).has_value();
    setUpWindow(this, {.place = kImportProcedure, .near = parentWidget()});
    if (!stored)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Carries the state of m_setup into the widgets, and is called after every change to the setup. It
// reuses the rows already there instead of clearing the lists, so the current row and the
// scrolling survive.
void ImportWindow::refresh()
{
    // The row number is noted before rows are removed, since the current item may be among them.
    const int current = m_importList->currentItem() ? m_importList->indexOfTopLevelItem(m_importList->currentItem()) : 0;
    // Surplus rows go from the end, so the numbers of the others do not change: with 5 rows and 3
    // columns, row 4 goes and then row 3. Taking an item only detaches it from the list, so it
    // must be deleted too.
    while (m_importList->topLevelItemCount() > int(m_setup.columns.size()))
        delete m_importList->takeTopLevelItem(m_importList->topLevelItemCount() - 1);
    for (int i = 0; i < int(m_setup.columns.size()); ++i) {
        const ImportColumn& c = m_setup.columns[size_t(i)];
        QTreeWidgetItem* item = m_importList->topLevelItem(i);
        if (!item)
            item = new QTreeWidgetItem(m_importList);
        item->setText(0, c.name);
        item->setText(1, c.displayPicture());
        item->setText(2, c.value);
    }
    // After the first filling no row is current yet. Row 0 is then made current, so that Assign
    // and Picture have a column to work on straight away.
    if (!m_importList->currentItem() && m_importList->topLevelItemCount() > 0)
        m_importList->setCurrentItem(m_importList->topLevelItem(std::max(0, current)));
    for (int t = 0; t < kContactFieldCount; ++t) {
        QTreeWidgetItem* item = m_targetList->topLevelItem(t);
        // A negative number means the target takes no column. Both cells are then emptied, or the
        // name of a column unassigned earlier would stay in view.
        const int column = m_setup.columnOf(t);
        item->setText(1, column >= 0 ? QStringLiteral("=") : QString());
        item->setText(2, column >= 0 ? m_setup.columns[size_t(column)].name : QString());
    }
    m_rowNumber->setText(QString::number(m_setup.rowShown));
    button(QStringLiteral("PREVBUTTON"))->setEnabled(m_setup.prevEnabled);
    button(QStringLiteral("NEXTBUTTON"))->setEnabled(m_setup.nextEnabled);
    button(QStringLiteral("AUTOASSIGNBUTTON"))->setEnabled(m_setup.autoEnabled);
    m_strip->setChecked(m_setup.options.stripHeader);
    m_noUpdate->setChecked(m_setup.options.noUpdate);
}

// The way back from the boxes to m_setup. The handlers call it before they change the setup,
// because refresh() sets two of the boxes from m_setup and would otherwise undo a tick the user
// has just made.
void ImportWindow::takeOptions()
{
    m_setup.options.stripHeader = m_strip->isChecked();
    m_setup.options.noUpdate = m_noUpdate->isChecked();
    m_setup.options.autoFormat = m_autoFormat->isChecked();
    m_setup.options.toCategory = m_toCategory->isChecked();
}

// The column values shown come from the file, so stepping needs the reader as well as the setup.
// Whether a further step is possible is then read from the setup by refresh(), which enables or
// disables the two buttons.
void ImportWindow::pressPrev()
{
    takeOptions();
    m_setup.prevRow(*m_reader);
    refresh();
}

void ImportWindow::pressNext()
{
    takeOptions();
    m_setup.nextRow(*m_reader);
    refresh();
}

// Joins the current rows of the two lists. Double-clicking a column comes here too, and without a
// current row on either side nothing happens.
void ImportWindow::pressAssign()
{
    QTreeWidgetItem* column = m_importList->currentItem();
    QTreeWidgetItem* target = m_targetList->currentItem();
    if (!column || !target)
        return;
    takeOptions();
    // The target's number goes first and the column's second; both are plain row numbers, so the
    // compiler would not notice a swap.
    m_setup.assign(m_targetList->indexOfTopLevelItem(target), m_importList->indexOfTopLevelItem(column));
    refresh();
    // The focus goes to the targets, so the next one can be picked with the arrow keys.
    m_targetList->setFocus();
}

// Works from the target and not from the column, because a column may feed several targets and
// only the chosen one is to be released.
void ImportWindow::pressUnassign()
{
    if (QTreeWidgetItem* target = m_targetList->currentItem()) {
        takeOptions();
        m_setup.unassign(m_targetList->indexOfTopLevelItem(target));
        refresh();
    }
}

void ImportWindow::pressPicture()
{
    QTreeWidgetItem* item = m_importList->currentItem();
    if (!item)
        return;
    // The row number is captured instead of the item, because the answer comes after this method
    // has returned and the setup knows columns by number.
    const int column = m_importList->indexOfTopLevelItem(item);
    enterPicture(this, m_setup.columns[size_t(column)].picture, [self = QPointer<ImportWindow>(this), column](const QString& picture) {
        if (!self || picture.isEmpty())
            return;
        self->takeOptions();
        self->m_setup.setPicture(column, picture);
        self->refresh();
    });
}

void ImportWindow::pressAuto()
{
    takeOptions();
    m_setup.autoAssign();
    refresh();
}

// The first of three steps: the category is chosen here if one is wanted, askDuplicates() settles
// what happens to existing records, and startRun() begins the import. Each step may wait for the
// user, and the lookup answers through a callback.
void ImportWindow::pressOk()
{
    takeOptions();
    if (m_setup.options.toCategory && m_lookup) {
        // The request must stand in the context before the lookup is called, as it is through the
        // context that the lookup gets it. The chosen category comes back the same way, in the
        // context's `cat`.
        m_ctx.request = SelectRecord;
        m_lookup(m_ctx, this, [self = QPointer<ImportWindow>(this)](int response) {
            if (!self)
                return;
            Context& ctx = self->m_ctx;
            // The "-- no category --" row stands for no category.
            const bool chosen = response == RequestCompleted && ctx.cat.sysId > 0;
            // A lookup left without a choice does not stop the import; it goes on with category 0
            // and an empty name for the question that follows.
            self->m_setup.options.category = chosen ? ctx.cat.sysId : 0;
            self->askDuplicates(chosen ? ctx.cat.decription : QString());
        });
        return;
    }
    // Cleared because an earlier press of OK may have stored a category. If the user picked one,
    // aborted at the question and then unticked the box, the old number would otherwise still be
    // used.
    m_setup.options.category = 0;
    askDuplicates(QString());
}

void ImportWindow::askDuplicates(const QString& categoryName)
{
    using namespace MessageButton;
    // The answer overrules the box: Yes lets existing records be updated, No leaves them alone.
    // Abort is the default and returns to the window with the options unchanged.
    const int answer = myMessage(askDuplicatesText(m_setup.options.noUpdate, categoryName), QStringLiteral("Records to be updated?"),
                                 QStringLiteral("Question"), Yes | No | Abort, Abort);
    if (answer == Yes)
        m_setup.options.noUpdate = false;
    else if (answer == No)
        m_setup.options.noUpdate = true;
    else
        return;
    // The box is brought into line with the answer because the window may stay open after the next
    // test, and takeOptions() would then read the old state back.
    m_noUpdate->setChecked(m_setup.options.noUpdate);
    if (!m_setup.anyAssigned()) {
        myMessage(QStringLiteral("You must select one or more fields to import."), QStringLiteral("No Fields Selected for Import!"),
                  QStringLiteral("Exclamation"));
        m_importList->setFocus();
        return;
    }
    startRun();
}

// Sets up the run, its slices and the progress window, then leaves the work to callbacks. From
// here m_run is set, which makes pressCancel() do nothing: a running import is ended through
// cancelRun() alone.
void ImportWindow::startRun()
{
    Storage& storage = m_ctx.program().storage();
    // The day is taken once for the whole run, so an import that passes midnight works with one
    // date throughout.
    const int today = dayNumberFromDate(m_ctx.program().clock().today());
    m_run = std::make_unique<ContactImportRun>(storage, *m_reader, m_setup, today);
    m_slices = std::make_unique<SlicedWrite>(storage, importingText());
    // The run asks through a plain pointer whether it should stop, so m_slices must stay in place
    // for as long as the run may take a step.
    m_run->setStopAsked([slices = m_slices.get()] { return slices->stopAsked(); });
    m_progress = new CsvProgressWindow(this, QStringLiteral("Importing Records"));
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_progress, &CsvProgressWindow::cancelPressed, this, &ImportWindow::cancelRun);
    prepareWindow(m_progress, m_ctx);
    m_progress->open();
    m_run->start();   // the first slice reads the first lines
    // The slices run on a thread of their own, one after the other: the
    // window paints and answers while they run, and the progress is shown
    // from what the running slice leaves a few times a second.
    m_timer = new QTimer(this);
    m_timer->setInterval(kProgressMs);
    connect(m_timer, &QTimer::timeout, this, &ImportWindow::showProgress);
    // The first slice waits until the windows had time to be shown and drawn.
    QTimer::singleShot(kFirstSliceMs, this, [this] {
        // Cancel may have been pressed during the wait. No slice was running then, so cancelRun()
        // has already finished the import and closed the reader, and starting now would read from
        // it.
        if (m_finished || !m_slices)
            return;
        if (m_cancelAsked)
            return finishRun(true);
        m_timer->start();
        ContactImportRun* run = m_run.get();
        // The line limit is the largest int, so in effect a slice is bounded by its time,
        // kImportSliceMs. The step runs on the slices' thread and touches only the run and the
        // connection it is given; the widgets are left to the other two callbacks.
        m_slices->start([run](SqlDatabase& db) { return run->stepOn(db, std::numeric_limits<int>::max(), kImportSliceMs); },
                        [this] { showProgress(); }, [this](const QString& notOpened) { runEnded(notOpened); });
    });
}

void ImportWindow::showProgress()
{
    // Both are tested because the timer may tick when the progress window has already been
    // dismissed.
    if (m_progress && m_run)
        m_progress->setPercent(m_run->percentSoFar());
}

void ImportWindow::cancelRun()
{
    // A slice that is running ends at its next line, with its lines stored;
    // no slice starts after it.
    m_cancelAsked = true;
    // One press is enough. The button is disabled because the window stays visible until the
    // running slice has come to its end.
    if (m_progress)
        m_progress->cancelButton()->setEnabled(false);
    // With a slice running this only asks it to stop, and runEnded() does the rest once it has.
    // With none running no such call would come, so the run is finished here.
    if (m_slices && m_slices->running())
        m_slices->stop();
    else
        finishRun(true);
}

void ImportWindow::runEnded(const QString& notOpened)
{
    // A slice whose connection could not be opened stored nothing: the run
    // stops with the reason, as when a slice could not be stored.
    if (!notOpened.isEmpty())
        m_run->stopWith(notOpened);
    if (m_cancelAsked && !m_run->finished()) {
        finishRun(true);
        return;
    }
    // Also when Cancel was asked as the last slice reached the end of the
    // file: every line is stored, and the import completed.
    if (m_progress)
        m_progress->setCompleted();
    finishRun(false);
}

// Several paths can lead here, such as Cancel and the end of the slices, and the flag lets only
// the first one through. The result would otherwise be shown twice.
void ImportWindow::finishRun(bool cancelled)
{
    if (m_finished)
        return;
    m_finished = true;
    m_cancelled = cancelled;
    if (m_timer)
        m_timer->stop();
    dismissProgress(m_progress, this);
    finish();
}

// The last step of every import window, with a run or without. It shows the result, closes the
// file and tells the caller, in that order; without a run the counts are all at their defaults.
void ImportWindow::finish()
{
    m_finished = true;
    const ImportCounts counts = m_run ? m_run->counts() : ImportCounts();
    // Hidden before close() is called, because a QDialog that is closed while visible calls
    // reject(), which would lead back here through pressCancel().
    hide();
    // The reader is closed only after this, since the message's notes are taken from it.
    resultMessage(counts, m_cancelled, m_reader.get(), m_run ? m_run->stopError() : QString());
    if (m_reader)
        m_reader->close();
    // Moved into a local variable because close() marks the window for deletion. The member is
    // also set to null, as a moved-from function has no certain state, and nothing can then call
    // it a second time.
    CsvDone done = std::move(m_done);
    m_done = nullptr;
    close();
    if (done)
        done();
}

void ImportWindow::pressCancel()
{
    if (m_run)
        return;   // a run in progress is cancelled in its progress window
    finish();
}

// Esc and the window's close button arrive here. They take the way of the Cancel button, so the
// user still sees the result and the caller is still told.
void ImportWindow::reject()
{
    pressCancel();
}

// ---- Export -------------------------------------------------------------------

ExportWindow::ExportWindow(Context& ctx, QWidget* parent, CsvDone done) : QDialog(parent), m_ctx(ctx), m_done(std::move(done))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Choose Fields for Export..."));
    setWindowIcon(iconFor(QStringLiteral("~AddBkRedo-16-64.ico")));
    // The rows of the left list stand in the order of m_defaults, and pressAdd() turns a row
    // number straight into an index of it. Neither may be reordered without the other.
    m_defaults = defaultExportFields();
    auto* heading1 = new QLabel(QStringLiteral("Kestrelon data fields"), this);
    auto* heading2 = new QLabel(QStringLiteral("Export data fields"), this);
    m_all = new QListWidget(this);
    m_all->setObjectName(QStringLiteral("ALLFIELDSLIST"));
    m_all->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const ExportField& f : m_defaults)
        m_all->addItem(f.field);
    // Makes the first field current and selected, so Add has something to work on at once.
    m_all->setCurrentRow(0);
    m_export = new QListWidget(this);
    m_export->setObjectName(QStringLiteral("EXPORTFIELDSLIST"));
    m_export->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* add = makeButton(this, QStringLiteral("ADDBUTTON"), QStringLiteral("&Add"), QStringLiteral("~AddBkRight-16-64.ico"));
    auto* remove = makeButton(this, QStringLiteral("REMOVEBUTTON"), QStringLiteral("&Remove"), QStringLiteral("~AddBkDelete-16-64.ico"));
    auto* up = makeButton(this, QStringLiteral("SHIFTUPBUTTON"), QStringLiteral(" &Up"), QStringLiteral("~AddBkUp-16-64.ico"));
    auto* down = makeButton(this, QStringLiteral("SHIFTDOWNBUTTON"), QStringLiteral("&Down"), QStringLiteral("~AddBkDown-16-64.ico"));
    auto* picture = makeButton(this, QStringLiteral("PICTUREBUTTON"), QStringLiteral("&Picture"), QStringLiteral("~AddBkEdit-16-64.ico"));
    m_kind = new QLabel(this);
    m_kind->setObjectName(QStringLiteral("EXPORTPICTURE"));
    m_header = new QCheckBox(QStringLiteral(" Include &header record with field names"), this);
    m_header->setObjectName(QStringLiteral("INCLUDEHEADERRECORD"));
    auto* ok = makeButton(this, QStringLiteral("OKBUTTON"), QStringLiteral("&OK"));
    auto* cancel = makeButton(this, QStringLiteral("CANCELBUTTON"), QStringLiteral("&Cancel"));
    cancel->setToolTip(QStringLiteral("Close window"));

    auto* grid = new QGridLayout;
    grid->addWidget(heading1, 0, 0);
    grid->addWidget(heading2, 0, 2);
    grid->addWidget(m_all, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* b : {add, remove, up, down, picture})
        middle->addWidget(b);
    middle->addWidget(m_kind);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_export, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_header);
    bottom->addStretch();
    bottom->addWidget(helpButton(this, m_ctx));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(bottom);

    connect(add, &QPushButton::clicked, this, &ExportWindow::pressAdd);
    connect(remove, &QPushButton::clicked, this, &ExportWindow::pressRemove);
    connect(up, &QPushButton::clicked, this, &ExportWindow::pressUp);
    connect(down, &QPushButton::clicked, this, &ExportWindow::pressDown);
    connect(picture, &QPushButton::clicked, this, &ExportWindow::pressPicture);
    connect(ok, &QPushButton::clicked, this, &ExportWindow::pressOk);
    connect(cancel, &QPushButton::clicked, this, &ExportWindow::pressCancel);
    connect(m_all, &QListWidget::itemDoubleClicked, this, &ExportWindow::pressAdd);
    connect(m_export, &QListWidget::currentRowChanged, this, &ExportWindow::showKind);
    prepareWindow(this, ctx);
    resize(620, 480);
    showKind();
    setUpWindow(this, {});
}

ExportWindow::~ExportWindow() = default;

QPushButton* ExportWindow::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

// Rebuilds the right-hand list from m_list, which holds the real state. `marked` are the rows to
// be selected and `current` is the row to have the focus; the two are kept apart, since several
// rows may be marked but only one can be current.
void ExportWindow::refill(const std::vector<int>& marked, int current)
{
    // Clearing and filling would report row changes while the list and m_list do not match. The
    // signals are held back, and showKind() is called once at the end instead.
    const QSignalBlocker block(m_export);
    m_export->clear();
    for (const ExportField& f : m_list.rows)
        m_export->addItem(f.field);
    // A number outside the list, such as -1 after the last field is removed, leaves no row
    // current. NoUpdate moves the current row without selecting it, since the selection is set
    // separately below.
    if (current >= 0 && current < m_export->count())
        m_export->setCurrentRow(current, QItemSelectionModel::NoUpdate);
    m_export->clearSelection();
    for (int r : marked)
        if (QListWidgetItem* item = m_export->item(r))
            item->setSelected(true);
    showKind();
}

// Row -1 stands for no current row, and the label is then emptied so that it does not go on
// showing the picture of a removed field.
void ExportWindow::showKind()
{
    const int row = m_export->currentRow();
    m_kind->setText(row >= 0 && row < int(m_list.rows.size()) ? exportDisplayPicture(m_list.rows[size_t(row)].picture) : QString());
}

void ExportWindow::pressAdd()
{
    std::vector<ExportField> chosen;
    for (int i = 0; i < m_all->count(); ++i)
        if (m_all->item(i)->isSelected())
            chosen.push_back(m_defaults[size_t(i)]);
    // Noted before the fields are added, as the list is no longer empty afterwards. The first
    // fields added make row 0 current; later ones leave the current row where it was.
    const bool wasEmpty = m_list.rows.empty();
    const int current = m_export->currentRow();
    const std::vector<int> marked = m_list.add(chosen);
    refill(marked, wasEmpty ? 0 : current);
}

void ExportWindow::pressRemove()
{
    // The row numbers are collected in rising order. The list is told the current row as well, and
    // gives back the one that is to be current after the removal.
    std::vector<int> rows;
    for (int i = 0; i < m_export->count(); ++i)
        if (m_export->item(i)->isSelected())
            rows.push_back(i);
    const int current = m_list.remove(rows, m_export->currentRow());
    refill({}, current);
}

void ExportWindow::pressUp()
{
    // The row given back becomes both the current and the only selected one, so pressing the
    // button again goes on moving the same field.
    const int row = m_list.up(m_export->currentRow());
    refill({row}, row);
}

void ExportWindow::pressDown()
{
    const int row = m_list.down(m_export->currentRow());
    refill({row}, row);
}

void ExportWindow::pressPicture()
{
    const int row = m_export->currentRow();
    // With no row to work on, the press only leads the user there: to the left list when nothing
    // has been chosen yet, else to the first export row, after which the button can be pressed
    // again.
    if (row < 0 || row >= int(m_list.rows.size())) {
        if (m_list.rows.empty())
            m_all->setFocus();
        else
            m_export->setCurrentRow(0);
        return;
    }
    // The answer comes later, so the window and the row are both tested again before the picture
    // is stored. An empty picture means the dialog was given up and keeps the old one.
    enterPicture(this, m_list.rows[size_t(row)].picture, [self = QPointer<ExportWindow>(this), row](const QString& picture) {
        if (!self || picture.isEmpty() || row >= int(self->m_list.rows.size()))
            return;
        self->m_list.rows[size_t(row)].picture = picture;
        self->showKind();
    });
}

// Everything that can be refused comes before the run is made: no fields, no file chosen, a file
// that cannot be created. In each case the window stays open with its list as it was.
void ExportWindow::pressOk()
{
    if (m_list.rows.empty()) {
        myMessage(QStringLiteral("You must select one or more fields to export."), QStringLiteral("No Fields Selected for Export!"),
                  QStringLiteral("Exclamation"));
        m_all->setFocus();
        return;
    }
    const QString path = csvFileDialogs().chooseExport ? csvFileDialogs().chooseExport(this) : QString();
    if (path.isEmpty())
        return;
    auto writer = std::make_unique<CsvWriter>();
    // Set before create(), so that a failure to create the file is already shown to the user
    // through it.
    writer->reportError = [](const QString& caption, const QString& text) { myMessage(text, caption, QStringLiteral("Exclamation")); };
    if (!writer->create(path))
        return;
    // A line that cannot be written (Retry or Abort) and a close that failed
    // are asked about here, while the run waits.
    const auto ask = [](const QString& caption, const QString& text, bool retryOrAbort) {
        using namespace MessageButton;
        // True means try again. Abort is the default, so closing the question without a choice
        // gives the line up rather than repeating a write that fails.
        if (retryOrAbort)
            return myMessage(text, caption, QStringLiteral("Exclamation"), Retry | Abort, Abort) == Retry;
        myMessage(text, caption, QStringLiteral("Exclamation"));
        return false;
    };
    // The writer passes to the run here, and finishRun() later asks the run for it to learn of any
    // failure. Setting m_run also makes pressCancel() do nothing from now on.
    m_run = std::make_unique<ContactExportThread>(m_ctx.program().storage(), std::move(writer), m_list.rows, m_header->isChecked(), ask);
    m_progress = new CsvProgressWindow(this, QStringLiteral("Exporting Records"));
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_progress, &CsvProgressWindow::cancelPressed, this, &ExportWindow::cancelRun);
    prepareWindow(m_progress, m_ctx);
    m_progress->open();
    // The contacts are read and the lines written on the run's thread; this
    // one only shows how far it has come.
    connect(m_run.get(), &ContactExportThread::progressed, this, [this](int percent) {
        // A report may still be under way from the run's thread when the progress window has been
        // dismissed.
        if (m_progress)
            m_progress->setPercent(percent);
    });
    // Connected before the run is started, or the end of a very short export could be missed and
    // the window would wait for good.
    connect(m_run.get(), &ContactExportThread::ended, this, &ExportWindow::finishRun);
    m_run->start();
}

void ExportWindow::cancelRun()
{
    // The run ends at its next contact and then says it has ended.
    if (m_run && m_run->running()) {
        if (m_progress)
            m_progress->cancelButton()->setEnabled(false);
        // This only asks the run to stop. The window stays until the `ended` signal calls
        // finishRun(), because the thread may still be using the writer.
        m_run->stop();
        return;
    }
    // The run may have stopped while its `ended` signal is still on its way. finishRun() is then
    // called twice, and its flag lets the second call do nothing.
    finishRun();
}

void ExportWindow::finishRun()
{
    // Guards against a second call, which would repeat the failure message.
    if (m_finished)
        return;
    m_finished = true;
    dismissProgress(m_progress, this);
    if (m_run) {
        // Contacts that could not be read, lines given up, or a close that
        // failed leave contacts out of the file: the user is told once.
        const CsvWriter& writer = m_run->writer();
        // One message at most, with the causes tried in order: contacts that could not be read,
        // then a full disk, then any other write failure. An export without such a failure closes
        // without a message, also when it was cancelled.
        if (!m_run->readError().isEmpty())
            myMessage(QStringLiteral("The export to %1 is not complete: the contacts could not all be read (%2).||"
                                     "Contacts are missing from it.")
                          .arg(writer.fileName(), m_run->readError()),
                      QStringLiteral("Export not complete"), QStringLiteral("Exclamation"));
        else if (writer.failed() && isNoRoomError(writer.failure()))
            myMessage(QStringLiteral("The export to %1 is not complete: the disk is full (%2).||"
                                     "Contacts are missing from it. Export again once the disk has room.")
                          .arg(writer.fileName(), writer.failure()),
                      QStringLiteral("Export not complete"), QStringLiteral("Exclamation"));
        else if (writer.failed())
            myMessage(QStringLiteral("The export to %1 is not complete: the file could not be written (%2).||"
                                     "Contacts are missing from it. Export again once the file can be written.")
                          .arg(writer.fileName(), writer.failure()),
                      QStringLiteral("Export not complete"), QStringLiteral("Exclamation"));
    }
    // Taken out before the window closes, since it deletes itself on closing and the callback must
    // still be there to be called last.
    CsvDone done = std::move(m_done);
    m_done = nullptr;
    // A visible QDialog calls reject() when it is closed, and with m_run set that would go to
    // cancelRun(). Hiding the window first avoids the detour.
    hide();
    close();
    if (done)
        done();
}

// Leaves the window before any run has been made. Unlike the import's Cancel it shows no result,
// but the caller is told all the same, so the chooser behind it closes too.
void ExportWindow::pressCancel()
{
    if (m_run)
        return;
    CsvDone done = std::move(m_done);
    m_done = nullptr;
    hide();
    close();
    if (done)
        done();
}

void ExportWindow::reject()
{
    // During a run Esc or the close button stops the export instead of closing the window, which
    // must outlive the run it owns.
    if (m_run)
        return cancelRun();
    pressCancel();
}

} // namespace kn
