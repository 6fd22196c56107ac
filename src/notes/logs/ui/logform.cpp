// The log form's window over its session: the fields the drawer's log options
// leave, the expense button, the document and image fields, and the write.
#include "notes/logs/ui/logform.h"

#include "core/look/lookrules.h"
#include "core/look/message.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "core/util/pathhelpers.h"
#include "core/util/ui/typedfield.h"
#include "notes/logs/logformsession.h"
#include "notes/logs/logrules.h"
#include "notes/logs/ui/logservices.h"
#include "core/look/ui/lookcontrols.h"
#include "platform/ui/pictureloader.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QFormLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kn {

namespace {

// Moves one log record between a session object and the dialog's controls, and tells the caller
// once how it ended. openLogForm() builds the form, then start() decides whether it is shown: a
// refused lock or a delete ends it there. showRecord() puts the session's record into the
// controls, takeFields() brings typed values back and stops at the first it refuses, and the
// session's accept() follows on OK. The ways out meet in finish(), which gives back the lock and
// calls the caller's function, with m_finished guarding against a second run.
const QString kProcedure = QStringLiteral("Frm:LogFile");

// Units are the amount without its point, so with two places 150 is shown as "1.50".
QString money(int64_t units, int places = 2)
{
    // An int64_t can hold 19 digits, one more than asked for here, so the conversion can come back
    // empty and the text is then built by hand.
    if (const auto d = Decimal::fromUnits(units, 18, places))
        return d->toString();
    // A stored amount past 18 digits (another version's, a hand edit) is
    // shown as it is, so the field's check names what is wrong with it.
    QString digits = QString::number(units < 0 ? 0 - quint64(units) : quint64(units));
    // The fallback is reached with far more digits than places, so the position is inside the
    // text: 1234567890123456789 becomes 12345678901234567.89. The magnitude was taken as unsigned
    // because the lowest int64_t has no positive counterpart.
    digits.insert(digits.size() - places, u'.');
    return units < 0 ? QLatin1Char('-') + digits : digits;
}

// A money field's text as its amount: blank is 0, group separators are left out.
std::optional<Decimal> readMoney(QString text, int digits)
{
    // "1,234.50" is parsed as "1234.50". A comma is dropped wherever it stands, without a check
    // that it separates thousands. An empty result means the text was refused, while a blank text
    // gives a real zero.
    text.remove(u',');
    return text.trimmed().isEmpty() ? Decimal::fromUnits(0, digits, 2) : Decimal::parse(text, digits, 2);
}

// Puts the widgets side by side in a new box that becomes their parent. start() relies on this
// when it hides the reading and its label through parentWidget(). The box has no parent of its own
// until the caller adds it to a layout.
QWidget* row(std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        l->addWidget(w);
    // The stretch takes the spare width, so the widgets stay together at the left.
    l->addStretch();
    return box;
}

// The log's time, typed as the entry form's times are ("T7B"): a text that
// is no time of day stays with the time fields' message (the window kit).
// The arrow keys move it by the time step (TIMESTEP minutes), from the start
// of the step the time is in.
class StepTimeField final : public QLineEdit {
public:
    // The check is attached here, and keyPressEvent() asks the same one through
    // typedFieldRefusal() before it steps.
    StepTimeField() { checkTimeField(this); }
    // Must be at least 1, since keyPressEvent() takes a remainder by it. start() raises a smaller
    // setting to 1.
    int stepMinutes = 1;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const int key = e->key();
        // A read-only field hands the arrows to the base class like any other key, so a form
        // opened for viewing cannot have its time stepped.
        if ((key != Qt::Key_Up && key != Qt::Key_Down) || isReadOnly()) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        // A text that is no time is not stepped from: it stays for correction.
        const std::optional<int> t = typedFieldRefusal(this) ? std::nullopt : deformatTime(text().trimmed(), u"T7B");
        if (!t)
            return;
        const ClockParts c = clockParts(*t);
        const int minutes = c.hours * 60 + c.minutes;
        // The step's start is counted from midnight. With a step of 15, 10:07 is minute 607, 607 %
        // 15 is 7, and the start is 600, which is 10:00.
        const int start = minutes - minutes % stepMinutes;
        const int steps = key == Qt::Key_Up ? 1 : -1;
        // Up goes to the next step's start. Down first goes back to the start of the current step
        // and moves a whole step only from there. With a step of 15, 10:07 goes up to 10:15 or
        // down to 10:00, and a second Down gives 9:45.
        const int next = steps > 0 || minutes == start ? start + steps * stepMinutes : start;
        // Wraps round midnight in both directions. The remainder of a negative number is negative
        // in C++, hence the added day: Down from 0:00 by 15 gives -15, then 1425, which is 23:45.
        // Up from 23:50 gives 1440, which becomes 0:00.
        const int day = ((next % 1440) + 1440) % 1440;
        setText(formatTime(clockFromParts(day / 60, day % 60), u"T7B"));
        selectAll();
    }
};

} // namespace

// Chooses where a file dialog opens. A document can give back the path of the current file itself,
// which the dialog then selects; an image gives a folder, whatever its current name is.
QString logFileStart(LogFileKind kind, const QString& current, const DrawerSettings& ns, const RegistrySettings& registry)
{
    // Takes the given path if it is an existing folder, then the platform's standard folder, then
    // the home folder. Blankness is tested on the path as given, so a blank setting falls through
    // whatever expandPath() makes of it.
    auto folder = [](const QString& path, QStandardPaths::StandardLocation fallback) {
        const QString expanded = expandPath(path.trimmed());
        if (!path.trimmed().isEmpty() && QFileInfo(expanded).isDir())
            return expanded;
        const QString standard = QStandardPaths::writableLocation(fallback);
        return QFileInfo(standard).isDir() ? standard : QDir::homePath();
    };
    if (kind == LogFileKind::Document) {
        // The dialog follows the current document.
        const QString doc = expandPath(current.trimmed());
        if (!current.trimmed().isEmpty() && QFileInfo::exists(doc))
            return doc;
        return folder(ns.logDir, QStandardPaths::DocumentsLocation);
    }
    // With logDirImages at 1 a filled log folder wins over the registry's image folder. If that
    // folder does not exist, the fallback is the standard pictures folder, and the registry's
    // folder is not tried.
    if (!ns.logDir.trimmed().isEmpty() && ns.logDirImages == 1)
        return folder(ns.logDir, QStandardPaths::PicturesLocation);
    return folder(registry.defaultImageDir, QStandardPaths::PicturesLocation);
}

// Returns the open form, or null when start() ended the matter without showing it. In the null
// case done has already been called before this function returns, and that includes a delete that
// was carried out. A shown form deletes itself when it closes, so the caller must not keep the
// plain pointer past that.
LogForm* openLogForm(Context& ctx, QWidget* caller, std::function<void(int)> done)
{
    auto* form = new LogForm(ctx, caller, std::move(done));
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (!form->start()) {
        delete form;
        return nullptr;
    }
    form->open();
    return form;
}

// The session has to exist before build(), which reads the drawer's log folder from it for two
// labels.
LogForm::LogForm(Context& ctx, QWidget* caller, std::function<void(int)> done)
    : QDialog(caller), m_ctx(ctx), m_session(std::make_unique<LogFormSession>(ctx)), m_done(std::move(done))
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowModality(Qt::WindowModal);
    build();
}

// Covers a form destroyed without OK or Cancel: the lock is still given back and the caller still
// gets its answer. After a normal end this call does nothing. The members it uses are alive, as
// they are destroyed after the destructor's body.
LogForm::~LogForm()
{
    finish(RequestCancelled);
}

// Creates the controls and their connections, whatever the drawer's settings are; start() hides
// what is not wanted and showRecord() fills in the values. Tabs are added in the order General,
// Note, Image, and start() addresses them by the indexes 0, 1 and 2.
void LogForm::build()
{
    auto* top = new QVBoxLayout(this);
    auto* head = new QFormLayout;
    m_drawerName = new QLabel;
    m_drawerName->setObjectName(QStringLiteral("NOTETYPENAME"));
    m_category = new QLabel;
    m_category->setObjectName(QStringLiteral("CAT:DECRIPTION"));
    m_entryName = new QLabel;
    m_entryName->setObjectName(QStringLiteral("MYN:NNAME"));
    m_typeImage = new QLabel;
    m_typeImage->setObjectName(QStringLiteral("TYPEIMAGE"));
    head->addRow(m_typeImage, m_drawerName);
    head->addRow(QStringLiteral("Category"), m_category);
    head->addRow(QStringLiteral("Note name:"), m_entryName);
    m_description = new QLineEdit;
    m_description->setObjectName(QStringLiteral("LOG:DESCRIPTION"));
    m_description->setMaxLength(36);
    head->addRow(QStringLiteral("Descri&ption:"), m_description);
    m_date = new LogDateField(m_ctx, QStringLiteral("LOG:LOGDATE"), false);
    m_calendar = calendarButton(m_ctx, m_date, QStringLiteral("CALLCALENDAR"));
    head->addRow(QStringLiteral("&Log date:"), row({m_date, m_calendar}));
    // This field and the time field below stand for the same value, logTime: a whole-number
    // reading or a time of day. start() shows at most one of them, and takeFields() looks at which
    // one it is.
    m_reading = new QLineEdit;
    m_reading->setObjectName(QStringLiteral("LOG:LOGTIME:2"));
    m_reading->setMaxLength(9);
    m_high = new QLabel;
    m_high->setObjectName(QStringLiteral("DISPLAYHIGH"));
    m_readingPrompt = new QLabel(QStringLiteral("Hours:"));
    head->addRow(m_readingPrompt, row({m_reading, m_high}));
    // start() casts m_time back to StepTimeField to set the step, so the object made here must
    // stay of that type.
    m_time = new StepTimeField;
    m_time->setObjectName(QStringLiteral("LOG:LOGTIME"));
    m_time->setMaxLength(12);
    m_time->setMaximumWidth(m_date->sizeHint().width());   // as wide as the date above it
    m_timePrompt = new QLabel(QStringLiteral("Log &time:"));
    m_timePrompt->setBuddy(m_time);
    head->addRow(m_timePrompt, m_time);
    top->addLayout(head);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("CURRENTTAB"));
    m_general = new QWidget;
    auto* g = new QFormLayout(m_general);
    const QString logDir = m_session->drawer().logDir;
    g->addRow(QStringLiteral("Default Dir:"), new QLabel(logDir));
    m_document = new QLineEdit;
    m_document->setObjectName(QStringLiteral("LOG:DOCUMENTNAME"));
    auto* findDoc = new QPushButton(QStringLiteral("..."));
    findDoc->setObjectName(QStringLiteral("LOOKUPFILE"));
    m_openDocument = new QPushButton(QStringLiteral("Open docu&ment"));
    m_openDocument->setObjectName(QStringLiteral("LOGNOTE:BUTTON"));
    m_document->setMinimumWidth(260);
    auto* documentPrompt = new QLabel(QStringLiteral("&Document:"));
    documentPrompt->setBuddy(m_document);
    m_documentBox = row({documentPrompt, m_document, findDoc, m_openDocument});
    g->addRow(m_documentBox);
    m_billable = new QCheckBox(QStringLiteral(" &Billable"));
    m_billable->setObjectName(QStringLiteral("LOG:BILLABLE"));
    m_amount = new LogNumberField(QStringLiteral("LOG:ELAPSEDTIME"), QStringLiteral("N_7.2"));
    m_rate = new LogNumberField(QStringLiteral("LOG:RATE"), QStringLiteral("N-12.2"));
    m_expense = new LogNumberField(QStringLiteral("LOG:EXPENSE"), QStringLiteral("N-12.2"));
    // What a number field cannot take stays for correction with its message
    // when it is left (the window kit's typed fields); OK takes none of it.
    checkNumberField(m_reading, 0, 9999999, false);
    // The typed check and takeFields() both go through readMoney() with the digits from
    // moneyRules(), so they agree on what is a valid amount. The digits and the message are copied
    // into the function, as it runs long after this loop.
    for (const MoneyRule& m : moneyRules())
        checkTypedField(this->*m.field, TypedKind::Number, [digits = m.digits, problem = m.problem](const QString& text) {
            return readMoney(text, digits) ? std::nullopt : std::optional(QString::fromLatin1(problem));
        });
    m_compute = new QPushButton(QStringLiteral("Compute"));
    m_compute->setObjectName(QStringLiteral("COMPUTEEXPENSE"));
    m_moneyBox = new QWidget;
    auto* mf = new QFormLayout(m_moneyBox);
    mf->setContentsMargins(0, 0, 0, 0);
    mf->addRow(m_billable);
    mf->addRow(QStringLiteral("&Amount:"), m_amount);
    mf->addRow(QStringLiteral("&Rate:"), m_rate);
    mf->addRow(QStringLiteral("E&xpense:"), row({m_expense, m_compute}));
    g->addRow(m_moneyBox);
    m_tabs->addTab(m_general, QStringLiteral("General"));

    m_notePage = new QWidget;
    auto* n = new QVBoxLayout(m_notePage);
    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("LOG:LOGNOTE"));
    m_fixedFont = new QCheckBox(QStringLiteral(" Fi&xed pitch font"));
    m_fixedFont->setObjectName(QStringLiteral("LOG:FIXEDFONT"));
    // The two scroll toggles (LOG:LRSCROLL, LOG:UDSCROLL) beside the fixed-font box.
    m_lscroll = new QPushButton;
    m_lscroll->setObjectName(QStringLiteral("LSCROLL"));
    m_lscroll->setToolTip(QStringLiteral("Left / Right scroll bar"));
    m_uscroll = new QPushButton;
    m_uscroll->setObjectName(QStringLiteral("USCROLL"));
    m_uscroll->setToolTip(QStringLiteral("Up / Down scroll bar"));
    for (QPushButton* b : {m_lscroll, m_uscroll}) {
        b->setCheckable(true);
        b->setFlat(true);
    }
    n->addWidget(m_note, 1);
    n->addWidget(row({m_fixedFont, m_lscroll, m_uscroll}));
    m_tabs->addTab(m_notePage, QStringLiteral("Note"));

    m_imagePage = new QWidget;
    auto* imagePage = new QVBoxLayout(m_imagePage);
    auto* im = new QFormLayout;
    imagePage->addLayout(im);
    im->addRow(QStringLiteral("Default dir:"), new QLabel(logDir));
    m_image = new QLineEdit;
    m_image->setObjectName(QStringLiteral("LOG:IMAGENAME"));
    m_image->setMinimumWidth(300);
    auto* findImage = new QPushButton(QStringLiteral("..."));
    findImage->setObjectName(QStringLiteral("LOOKUPIMAGE"));
    im->addRow(QStringLiteral("Pict&ure:"), row({m_image, findImage}));   // Alt P is "Description"
    m_copyImage = new QPushButton(QStringLiteral(" Copy image to clipboard"));
    m_copyImage->setObjectName(QStringLiteral("COPY"));
    m_copyImage->setToolTip(QStringLiteral("Copy the picture"));
    im->addRow(row({m_copyImage}));
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("LOGIMAGE"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(160, 120);
    // With the size ignored, the label takes what the layout gives it. Otherwise its size hint
    // would follow the pixmap, and scaling the picture to the label could in turn change the
    // label.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Resizes of the label arrive in eventFilter(), which scales the picture again.
    m_picture->installEventFilter(this);
    imagePage->addWidget(m_picture, 1);   // the picture takes the room the page gains
    m_tabs->addTab(m_imagePage, QStringLiteral("Image"));
    top->addWidget(m_tabs, 1);

    auto* buttons = new QHBoxLayout;
    m_viewImage = new QPushButton(QStringLiteral("&View image"));
    m_viewImage->setObjectName(QStringLiteral("IMAGEAPPLICATION"));
    m_viewImage->setToolTip(QStringLiteral("View image"));
    m_help = new QPushButton(QStringLiteral("Help"));
    m_help->setObjectName(QStringLiteral("HELP"));
    m_help->setToolTip(QStringLiteral("Help\r\n(F1 Key)"));
    m_help->setShortcut(QKeySequence(Qt::Key_F10));
    m_calculator = new QPushButton(QStringLiteral("Calculator"));
    m_calculator->setObjectName(QStringLiteral("CALCULATOR"));
    m_calculator->setToolTip(QStringLiteral("Calculator"));
    m_calculator->setShortcut(QKeySequence(Qt::Key_F7));
    for (QPushButton* b : {m_viewImage, m_help, m_calculator})
        buttons->addWidget(b);
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CANCEL"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &LogForm::pressOk);
    connect(cancel, &QPushButton::clicked, this, &LogForm::pressCancel);
    connect(m_compute, &QPushButton::clicked, this, &LogForm::pressCompute);
    for (QLineEdit* e : {m_description, m_document, m_image})
        attachLogEditMenu(e);
    // The text's font and scroll bars follow the fixed-font box and the toggles at once.
    connect(m_fixedFont, &QCheckBox::toggled, this, [this] { showNoteLook(); });
    connect(m_lscroll, &QPushButton::toggled, this, [this] { showNoteLook(); });
    connect(m_uscroll, &QPushButton::toggled, this, [this] { showNoteLook(); });
    // clicked is used instead of toggled because setChecked() does not emit it. showRecord() can
    // therefore set the box without running the billing step again.
    connect(m_billable, &QCheckBox::clicked, this, [this](bool on) {
        // The default rate comes in with the fields as typed; while one of
        // them cannot be taken, it says so and the box stays as it was, and
        // nothing typed is replaced.
        if (!typedFieldsTaken(this) || !takeFields()) {
            // The record still has the value from before the click: takeFields() writes billable
            // after its last refusal, so a failed call has not reached it.
            m_billable->setChecked(m_session->log().billable == 1);   // not clicked: its look follows
            return;
        }
        // The fields were taken into the record first, because showRecord() then rewrites the
        // controls from it and would otherwise put older values over what was typed.
        m_session->billableTicked(on);
        showRecord();
    });
    connect(m_document, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_openDocument->setEnabled(!t.trimmed().isEmpty() && !m_session->viewOnly()); });
    // A window-modal file dialog; the chosen name is stored relative to the program folder.
    auto pick = [this](QLineEdit* field, const QString& caption, const QString& start) {
        if (m_fileDialog)
            m_fileDialog->close();
        auto* d = new QFileDialog(this, caption, start);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setObjectName(QStringLiteral("FILEDIALOG"));
        d->setFileMode(QFileDialog::ExistingFile);
        d->setNameFilter(QStringLiteral("All Files (*)"));
        // True when logFileStart() gave back the current document, which is then preselected. A
        // folder just becomes the dialog's directory.
        if (QFileInfo(start).isFile())
            d->selectFile(start);
        // The field is held by a QPointer, so a choice that arrives after the field is gone is
        // dropped. Setting the text emits textChanged, which updates the open-document button or
        // the picture.
        connect(d, &QFileDialog::fileSelected, this, [field = QPointer<QLineEdit>(field)](const QString& chosen) {
            if (field && !chosen.isEmpty())
                field->setText(shortenPath(chosen));
        });
        m_fileDialog = d;
        d->open();
    };
    connect(m_image, &QLineEdit::textChanged, this, [this] { showPicture(); });
    // Coming to the Image tab scales the picture for the label's present size. The file is not
    // read again for this, as showPicture() remembers the loaded name.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { showPicture(); });
    connect(m_copyImage, &QPushButton::clicked, this, [this] { image2ClipBoard(m_picture, m_image->text().trimmed()); });
    connect(m_viewImage, &QPushButton::clicked, this, &LogForm::pressViewImage);
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (logServices().help)
            logServices().help(m_ctx, QStringLiteral("Logs"));
    });
    connect(m_calculator, &QPushButton::clicked, this, [this] {
        takeFields();
        if (logServices().calculator)
            logServices().calculator(formatNumber(qint64(m_ctx.currentDrawer), u"N_2"));
    });
    connect(m_openDocument, &QPushButton::clicked, this, [this] {
        const QString doc = m_document->text().trimmed();
        if (!doc.isEmpty() && logServices().openDocument)
            logServices().openDocument(m_ctx, doc, false);
    });
    connect(findDoc, &QPushButton::clicked, this, [this, pick] {
        pick(m_document, QStringLiteral("Select Document or Folder"),
             logFileStart(LogFileKind::Document, m_document->text(), m_session->drawer(), m_ctx.settings.registry));
    });
    connect(findImage, &QPushButton::clicked, this, [this, pick] {
        pick(m_image, QStringLiteral("Select Image"),
             logFileStart(LogFileKind::Image, m_image->text(), m_session->drawer(), m_ctx.settings.registry));
    });
}

// Returns false when the form is not to be shown, and finish() has been called by then on each of
// those paths. The order matters: the request and the record are read from the session after
// prepare(), and the controls are filled after the lock is held.
bool LogForm::start()
{
    // A refused form still answers its caller (cancelled), so no caller waits for it.
    if (!m_session->lockFree()) {
        finish(RequestCancelled);
        return false;
    }
    m_session->prepare();
    const LogFileRecord& log = m_session->log();
    // Only a change takes the edit lock, under the log's sysId.
    if (m_session->request() == ChangeRecord && !takeEditLock(m_ctx, *this, WinLogUpdate, log.sysId)) {
        m_session->lockFree();
        finish(RequestCancelled);
        return false;
    }
    // Set after the refusal above, because finish() removes the lock's entry when this is true. A
    // form that did not get the lock must not remove it.
    m_locked = m_session->request() == ChangeRecord;
    if (m_session->request() == DeleteRecord) {
        // A delete asks before it writes; the form is not shown.
        const int answer = myMessage(QStringLiteral("Are you sure you want to delete the highlighted record?"),
                                     QStringLiteral("Confirm Delete"), QStringLiteral("Question"),
                                     MessageButton::Yes | MessageButton::No, MessageButton::No);
        // accept() runs only after a Yes, and a delete it turns down is reported as cancelled. No
        // is the default button.
        finish(answer == MessageButton::Yes && m_session->accept() ? RequestCompleted : RequestCancelled);
        return false;
    }

    const DrawerSettings& ns = m_session->drawer();
    const LogUnit unit = logUnit(ns);
    m_drawerName->setText(ns.nName);
    m_entryName->setText(m_session->entryName());
    // An id of 0 or less matches nothing, so such an entry is shown without a category. The result
    // is used again at the end for the colours and may be empty there too.
    const auto cat = m_ctx.program().tables().categories.find(
        [id = m_session->entryCategory()](const CategoryRecord& c) { return id > 0 && c.sysId == id; });
    m_category->setText(cat ? cat->decription : QStringLiteral("-- no category --"));

    const bool reading = unit != LogUnit::Time;
    m_readingPrompt->setText(readingCaption(ns));
    m_readingPrompt->setVisible(reading);
    // Hides the box made by row(), so the label beside the reading goes with it.
    m_reading->parentWidget()->setVisible(reading);
    m_high->setText(m_session->displayHigh());
    // The time of day is shown when the drawer's unit is time and logTime is not 1. With that unit
    // and a logTime of 1 neither field is visible, and takeFields() leaves the record's logTime as
    // it was.
    const bool time = !reading && ns.logTime != 1;
    m_timePrompt->setVisible(time);
    m_time->setVisible(time);
    static_cast<StepTimeField*>(m_time)->stepMinutes = std::max(1, int(m_ctx.settings.registry.timeStep));
    m_moneyBox->setVisible(ns.logExpense != 1);
    m_documentBox->setVisible(ns.logDocument != 1);
    // The General page goes only when both of its parts are left out. The Note page has no such
    // setting and stays.
    m_tabs->setTabVisible(0, !(ns.logExpense == 1 && ns.logDocument == 1));
    m_tabs->setTabVisible(2, ns.logPicture != 1);
    // Numbers the visible tabs without gaps, so that Alt with the digit reaches them. With General
    // hidden, Note becomes 1 and Image 2.
    int number = 0;
    for (int t = 0; t < m_tabs->count(); ++t) {
        if (!m_tabs->isTabVisible(t))
            continue;
        const QString base = t == 0 ? QStringLiteral("General") : t == 1 ? QStringLiteral("Note") : QStringLiteral("Image");
        m_tabs->setTabText(t, QStringLiteral(" &") + QString::number(++number) + u' ' + base);
    }
    // With one visible tab there is nothing to choose, so the bar is hidden.
    m_tabs->tabBar()->setVisible(number > 1);

    m_help->setEnabled(bool(logServices().help));
    m_calculator->setEnabled(bool(logServices().calculator));
    m_viewImage->setEnabled(bool(logServices().imageView));
    if (m_session->viewOnly()) {
        for (QLineEdit* e : {m_description, m_reading, m_document, m_expense, m_image, m_amount, m_rate})
            e->setReadOnly(true);
        m_date->setReadOnly(true);
        m_time->setReadOnly(true);
        m_note->setReadOnly(true);
        m_lscroll->setEnabled(false);
        m_uscroll->setEnabled(false);
        for (QPushButton* b : {m_compute, m_calendar, m_copyImage, m_openDocument, m_viewImage, m_help, m_calculator})
            b->setEnabled(false);
        for (QWidget* w : m_tabs->findChildren<QPushButton*>(QStringLiteral("LOOKUPFILE")) + m_tabs->findChildren<QPushButton*>(QStringLiteral("LOOKUPIMAGE")))
            w->setEnabled(false);
        m_ok->setVisible(false);
    }
    setWindowTitle(m_session->caption());
    // This also runs showPicture(), which sets the two image buttons again. It tests viewOnly()
    // itself, so the buttons switched off above stay off.
    showRecord();
    // finish() takes the window out of the context again.
    m_ctx.pushWindow(this);
    prepareWindow(this, m_ctx);
    // The category and the entry's name in the category's colours.
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    m_typeImage->setPixmap(windowIcon().pixmap(24, 24));   // the drawer's icon
    showCategoryColours(m_category, look, cat ? &*cat : nullptr);
    showCategoryColours(m_entryName, look, cat ? &*cat : nullptr);
    setUpWindow(this, {.place = kProcedure, .near = parentWidget()});
    return true;
}

void LogForm::showRecord()
{
    const LogFileRecord& r = m_session->log();
    m_description->setText(r.description);
    m_date->setDay(r.logDate);
    m_reading->setText(QString::number(r.logTime));
    // Kept so that takeFields() can tell an untouched time from an edited one by comparing the
    // texts.
    m_timeShown = formatTime(r.logTime, u"T7B");
    m_time->setText(m_timeShown);
    m_document->setText(r.documentName);
    // Set here as well as in the textChanged connection, because setting a text equal to the one
    // already there emits no signal.
    m_openDocument->setEnabled(!r.documentName.trimmed().isEmpty() && !m_session->viewOnly());
    m_billable->setChecked(r.billable == 1);
    m_amount->setText(money(r.elapsedTime));
    m_rate->setText(money(r.rate));
    m_expense->setText(money(r.expense));
    m_note->setPlainText(r.logNote);
    m_fixedFont->setChecked(r.fixedFont == 1);
    m_lscroll->setChecked(r.lrScroll == 1);
    m_uscroll->setChecked(r.udScroll == 1);
    // Called directly because the boxes emit toggled only when their state changes. A record with
    // the same settings as the controls would otherwise leave the look unset.
    showNoteLook();
    m_image->setText(r.imageName);
    showPicture();
}

void LogForm::showNoteLook()
{
    setNoteFont(m_note, Look::of(m_ctx.settings, m_ctx.currentDrawer), m_fixedFont->isChecked(), 3);
    setScrollButtons(m_note, m_uscroll->isChecked(), m_lscroll->isChecked(), nullptr, true, nullptr, true);
    // The toggles show their state by their icons.
    changeControlProp(m_lscroll, LookProp::Icon, scrollToggleIcon(false, m_lscroll->isChecked()));
    changeControlProp(m_uscroll, LookProp::Icon, scrollToggleIcon(true, m_uscroll->isChecked()));
}

void LogForm::showPicture()
{
    // The picture is read through the program's picture loader; one that
    // cannot be read shows the reason in its place. It is read again only
    // when its name changes.
    const QString image = m_image->text().trimmed();
    const bool view = !image.isEmpty() && !m_session->viewOnly() && bool(logServices().imageView);
    m_viewImage->setEnabled(view);
    m_copyImage->setEnabled(!image.isEmpty() && !m_session->viewOnly());
    if (image.isEmpty()) {
        // Forgetting the name along with the picture means that the same name, typed again after a
        // blank, is read afresh.
        m_loaded = {};
        m_loadedName.clear();
        m_picture->clear();
        return;
    }
    if (image != m_loadedName) {
        // The name is stored whether or not the load succeeds, so a file that failed is not tried
        // again until the name changes. The error stays in m_loaded and is shown from there.
        m_loadedName = image;
        m_loaded = loadPicture(image);
    }
    if (!m_loaded.ok()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setWordWrap(true);
        m_picture->setText(m_loaded.error);
        return;
    }
    scalePicture();
}

// Leaves the label alone when no picture is loaded, so a resize does not wipe the error text shown
// in its place.
void LogForm::scalePicture()
{
    // Scaled from the picture as read, to the control's size in device
    // pixels, so it stays sharp; the control's size never follows the pixmap.
    if (!m_loaded.ok() || m_loaded.image.isNull())
        return;
    const qreal ratio = m_picture->devicePixelRatioF();
    // A label of 300 by 200 at a ratio of 1.5 gives 450 by 300 pixels. A square picture is then
    // scaled to 300 by 300 and takes 200 by 200 on screen, once the ratio is set on the pixmap.
    // The lower limit of 16 keeps the size from being empty while the label has no room yet.
    const QSize room = m_picture->contentsRect().size().expandedTo(QSize(16, 16)) * ratio;
    QPixmap shown = QPixmap::fromImage(m_loaded.image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    shown.setDevicePixelRatio(ratio);
    m_picture->setPixmap(shown);
}

bool LogForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_picture && e->type() == QEvent::Resize)
        scalePicture();
    // The event is passed on, so the label still handles its own resize.
    return QDialog::eventFilter(watched, e);
}

void LogForm::pressViewImage()
{
    // Works on a copy, so the viewer gets the picture name and description as typed while the
    // session's record stays unchanged.
    LogFileRecord shown = m_session->log();
    shown.imageName = m_image->text();
    shown.description = m_description->text();
    viewLogImage(m_ctx, logImageOf(shown, m_ctx.threadNumber(), m_ctx.currentDrawer, 1));
}

// Brings the field's tab to the front before the message, so the user sees what it is about and
// the focus can land there. A field above the tabs belongs to none of them, and the current tab
// stays. The result is false in each case, so that takeFields() can return it directly.
bool LogForm::fieldProblem(QWidget* field, const QString& text)
{
    for (int t = 0; t < m_tabs->count(); ++t)
        if (m_tabs->widget(t)->isAncestorOf(field))
            m_tabs->setCurrentIndex(t);
    myMessage(text, QStringLiteral("Warning"), QStringLiteral("Information"), MessageButton::Ok);
    field->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(field))
        e->selectAll();
    return false;
}

// The digits count both sides of the point, with two after it: 7 allows 99,999.99 and 9 allows
// 9,999,999.99. The messages spell out these limits and must change with them. The order of the
// rows must match the values array in takeFields().
const std::array<LogForm::MoneyRule, 3>& LogForm::moneyRules()
{
    static const std::array<MoneyRule, 3> rules{{
        {&LogForm::m_amount, 7, "The amount must be a number from -99,999.99 to 99,999.99."},
        {&LogForm::m_rate, 9, "The rate must be a number from -9,999,999.99 to 9,999,999.99."},
        {&LogForm::m_expense, 9, "The expense must be a number from -9,999,999.99 to 9,999,999.99."},
    }};
    return rules;
}

// Writes straight into the session's record. On a refusal it returns false at once, and the values
// copied before that point stay in the record while later ones are not reached.
bool LogForm::takeFields()
{
    LogFileRecord& r = m_session->log();
    r.description = m_description->text();
    // The date is read from the field only after commit() has accepted it.
    if (!m_date->commit())
        return false;
    r.logDate = m_date->day();
    if (m_reading->isVisibleTo(this)) {
        bool ok = false;
        const qlonglong v = m_reading->text().trimmed().toLongLong(&ok);
        if (!ok || v < 0 || v > 9999999)
            return fieldProblem(m_reading, QStringLiteral("The reading must be a whole number from 0 to 9,999,999."));
        // The range check above keeps the value well inside an int32_t, so the cast loses nothing.
        r.logTime = int32_t(v);
    } else if (m_time->isVisibleTo(this) && m_time->text() != m_timeShown) {
        // A time left as shown keeps its seconds; OK asked the kit for the rest.
        r.logTime = deformatTime(m_time->text().trimmed(), u"T7B").value_or(r.logTime);
    }
    int64_t* const values[] = {&r.elapsedTime, &r.rate, &r.expense};
    int i = 0;
    for (const MoneyRule& m : moneyRules()) {
        // The index moves on before the visibility test, so a skipped field does not shift the
        // amounts of those after it.
        int64_t* value = values[i++];
        QLineEdit* field = this->*m.field;
        if (!field->isVisibleTo(this))
            continue;
        const auto v = readMoney(field->text(), m.digits);
        if (!v)
            return fieldProblem(field, QString::fromLatin1(m.problem));
        *value = v->units();
    }
    r.billable = m_billable->isChecked() ? 1 : 0;
    r.documentName = m_document->text();
    r.imageName = m_image->text();
    r.logNote = m_note->toPlainText();
    r.fixedFont = m_fixedFont->isChecked() ? 1 : 0;
    r.lrScroll = m_lscroll->isChecked() ? 1 : 0;
    r.udScroll = m_uscroll->isChecked() ? 1 : 0;
    return true;
}

// The session computes from its record, so the typed amount and rate must be taken first. When the
// result does not fit, the expense field is not rewritten. Otherwise that one field is updated,
// and the rest stays as typed.
void LogForm::pressCompute()
{
    if (!typedFieldsTaken(this) || !takeFields())
        return;
    if (!m_session->computeExpense()) {
        fieldProblem(m_expense, QStringLiteral("Amount times rate does not fit the expense field (at most 9,999,999.99)."));
        return;
    }
    m_expense->setText(money(m_session->log().expense));
}

// A refused field or a failed accept() leaves the form open with the typed values. finish() comes
// before the dialog closes, so the caller has its answer while the form still exists.
void LogForm::pressOk()
{
    if (m_finished)
        return;
    if (m_session->viewOnly()) {
        pressCancel();
        return;
    }
    if (!typedFieldsTaken(this) || !takeFields())
        return;
    if (!m_session->accept())
        return;
    finish(RequestCompleted);
    QDialog::accept();
}

void LogForm::pressCancel()
{
    reject();
}

// Overrides the dialog's own way out, so Escape and the window's close box come through here as
// well as Cancel and postClose(), and the lock is given back each time.
void LogForm::reject()
{
    finish(RequestCancelled);
    QDialog::reject();
}

// Queued, so the form closes from the event loop and not inside the code that asked for it. If the
// form is destroyed first, Qt drops the call.
void LogForm::postClose()
{
    QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
}

void LogForm::notify(int code, int, int32_t parameter)
{
    handleNotification(m_ctx, *this, code, parameter, 3);
}

void LogForm::finish(int response)
{
    if (m_finished)
        return;
    // Set before anything else happens, so a call that comes back in from the caller's function or
    // from the destructor ends at the test above.
    m_finished = true;
    if (response != RequestCompleted)
        m_session->cancel();
    if (m_locked)
        deleteMyWindow(m_ctx, WinLogUpdate, m_session->log().sysId);
    m_locked = false;
    m_ctx.removeWindow(this);
    // Stored before the callback, which can thus read the answer from the context too.
    m_ctx.response = uint8_t(response);
    if (m_done) {
        // Moved into a local first, so the function object outlives its own call even if the
        // member changes. The callback must not delete the form directly, since pressOk() and
        // reject() go on to close it afterwards.
        auto done = std::move(m_done);
        done(response);
    }
}

} // namespace kn
