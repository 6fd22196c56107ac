/*
 * Shows one notes record as a tabbed, window-modal dialog and turns the user's actions into steps
 * of a NoteFormSession, which does the locking, checking and writing. Values travel in a loop:
 * showRecord() fills the widgets from the session's record, saveFields() reads them back, and
 * refreshView() fits visibility, colours and texts to the record. Typed text that saveFields() has
 * not yet copied is overwritten by showRecord(), so the save comes first. openNoteForm() does not
 * wait for the user's answer; it reaches the caller through finish(), whose body runs once per
 * form, whichever way the form ends.
 */
#include "notes/ui/noteform.h"

#include "notes/logs/ui/loglist.h"
#include "notes/buttons/ui/noteformbuttons.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"

#include "core/look/message.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "notes/encryption/ui/noteformencryption.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/storedtext.h"
#include "core/util/typedvalues.h"
#include "core/util/ui/typedfield.h"
#include "core/util/ui/storedtextedit.h"
#include "dates/ui/repeattab.h"
#include "platform/daynumber.h"
#include "platform/inifile.h"
#include "platform/picture.h"
#include "platform/ui/pictureloader.h"
#include "platform/ui/systemcolour.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace kn {

namespace {

const QString kProcedure = QStringLiteral("FRM:MyNotes");
// Each # stands for one digit, so 5551234567 is shown as (555) 123-4567. That is 14 characters,
// the length the phone fields accept.
const QString kPhonePicture = QStringLiteral("P(###) ###-####Pb");

bool isPhone(NoteField f)
{
    return f == NoteField::Phone || f == NoteField::Phone2 || f == NoteField::Cell || f == NoteField::Fax;
}

// A whole number typed into a number field, when it is one from min to max; else `was`.
qint64 numberIn(const QString& text, qint64 min, qint64 max, qint64 was)
{
    // A blank field counts as 0 whatever min is; the callers here all have 0 as their lowest
    // value. For days prior, with 3 in the record and 0 to 14 allowed, a typed 14 gives 14, a
    // typed 20 gives back 3, and an emptied field gives 0.
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<qint64> v = wholeNumberOf(text);
    return v && *v >= min && *v <= max ? *v : was;
}

bool isTime(NoteField f) { return f == NoteField::Time || f == NoteField::TimeUntil || f == NoteField::RemindAt; }

// A colour of -1 means that none is set. The function is called again on the same label at each
// refresh, so it must also undo what an earlier call did to the background.
void setColours(QWidget* w, int32_t fg, int32_t bg)
{
    QPalette p = w->palette();
    if (fg != -1)
        p.setColor(QPalette::WindowText, resolvedColour(fg));
    // A label paints its Window colour only while auto-fill is on. Switching it off for -1 keeps
    // the background of a category chosen earlier from showing on.
    if (bg != -1) {
        p.setColor(QPalette::Window, resolvedColour(bg));
        w->setAutoFillBackground(true);
    } else {
        w->setAutoFillBackground(false);
    }
    w->setPalette(p);
}

// Makes a button for a step that may have no service behind it. With available false the button
// stays disabled, which keeps its click handler from calling an empty function.
QPushButton* laterButton(const QString& text, const QString& tip, bool available)
{
    auto* b = new QPushButton(text);
    b->setToolTip(tip);
    b->setEnabled(available);
    return b;
}

} // namespace

// One set of services for the whole program, created at the first call. build() looks at which of
// them are set to enable its buttons, so a service has to be filled in before a form is
// constructed; setting it later leaves that form's button disabled.
NoteFormServices& noteFormServices()
{
    static NoteFormServices services;
    return services;
}

// Returns the open form, or null when no window is needed. Null does not mean that nothing
// happened: a finished delete and a refused lock end this way too, and done tells the caller which
// answer came of it. When the form opens, done is called later, as it ends.
NoteForm* openNoteForm(Context& ctx, QWidget* caller, const QString& name, int drawerOrDate, int dateOverride, FormDone done)
{
    auto* form = new NoteForm(ctx, caller, {name, drawerOrDate, dateOverride}, std::move(done));
    if (!form->start()) {
        // While a delete is still running the form has to stay alive to receive its end; start()
        // has set up a handler that then finishes the form and deletes it. In the other cases
        // finish() has already run and the form is deleted here.
        if (!form->waitsForDelete())
            delete form;
        return nullptr;
    }
    form->open();
    form->focusFirstField();
    return form;
}

void NoteForm::focusFirstField()
{
    // Tries the fields in this order and takes the first that is shown and can be typed in. The
    // plan hides rows by drawer, so a form without a first name falls through to the date and then
    // to the name. In view mode the fields are read-only and none is chosen.
    for (NoteField f : {NoteField::FirstName, NoteField::Date, NoteField::Name}) {
        QLineEdit* e = field(f);
        if (e && e->isVisibleTo(this) && e->isEnabled() && !e->isReadOnly()) {
            focusAsTab(e);
            return;
        }
    }
}

NoteForm::NoteForm(Context& ctx, QWidget* caller, NoteFormCall call, FormDone done)
    : QDialog(caller), m_ctx(ctx), m_caller(caller), m_session(std::make_unique<NoteFormSession>(ctx, std::move(call))),
      m_done(std::move(done))
{
    setObjectName(QStringLiteral("FRM:MyNotes"));
    setWindowTitle(QStringLiteral("Update the Note"));
    setWindowModality(Qt::WindowModal);
    // The flags name the title bar's buttons one by one and leave out the minimise button;
    // changeEvent() undoes a minimise that comes another way.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    m_buttons = std::make_unique<NoteFormButtons>(*this);
    build();
    m_encryption = std::make_unique<NoteTextEncryption>(*this);
}

// Covers a form destroyed without OK or Close, for instance together with its parent window. The
// session is still cancelled, so a primed entry goes again, the lock is released and the caller
// gets its answer.
NoteForm::~NoteForm()
{
    if (!m_finished) {
        m_session->cancel();
        finish(RequestCancelled);
    }
}

// Creates a line edit and ties it to its NoteField. The entry in m_edits is what makes
// showRecord() fill the field, saveFields() read it and view mode lock it, so a field made without
// this function would take no part in any of these.
QLineEdit* NoteForm::addEdit(NoteField f, int maxLength)
{
    auto* e = new QLineEdit;
    e->setMaxLength(maxLength);
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QLineEdit::customContextMenuRequested, this, [this, f, e](const QPoint& pos) {
        QMenu menu;
        // These texts are also the commands: editMenuAction() compares them word for word, so a
        // changed text must be changed there too.
        for (const char* item : {"Cut", "Copy", "Paste", "Delete", "Select All"})
            menu.addAction(QString::fromLatin1(item));
        e->setFocus();
        if (QAction* a = menu.exec(e->mapToGlobal(pos)))
            editMenuAction(f, a->text());
    });
    // editingFinished comes from the user's Enter or from leaving the field, not from setText().
    // That lets acceptField() put a corrected text back without calling itself again.
    connect(e, &QLineEdit::editingFinished, this, [this, f] { acceptField(f); });
    // What a date, time or number field cannot take stays for correction
    // with its message (the window kit's typed fields).
    switch (f) {
    // The ranges given here must agree with those in saveFields(). If this check allowed 20 days
    // and saveFields() only 14, the field would take the 20 without a message while the record
    // kept its old value.
    case NoteField::Date:
        checkDateField(e, QStringLiteral("D17b"), [this] { return m_ctx.program().clock().today(); }, true);
        break;
    case NoteField::Category: checkNumberField(e, 0, std::numeric_limits<int32_t>::max(), true); break;
    case NoteField::MinutesPrior: checkNumberField(e, 0, 99999999, true); break;
    case NoteField::DaysPrior: checkNumberField(e, 0, 14, true); break;
    default: break;
    }
    // The event filter sees the key presses of the time fields before they do, so that Up and Down
    // can step the time.
    if (isTime(f)) {
        checkTimeField(e);
        e->installEventFilter(this);
    }
    m_edits[f] = e;
    return e;
}

// Null for a NoteField that has no line edit, such as Note or None; pressOk() relies on that when
// it looks for the place of the focus.
QLineEdit* NoteForm::field(NoteField f) const
{
    auto it = m_edits.find(f);
    return it == m_edits.end() ? nullptr : it->second;
}

// Builds all widgets once and connects them, without showing any record yet. Which rows and tabs
// are seen is settled afterwards in applyPlan(), so every drawer's controls exist in every form
// and may be addressed without a null test.
void NoteForm::build()
{
    NoteFormServices& sv = noteFormServices();
    auto* top = new QVBoxLayout(this);

    // Above the sheet.
    auto* head = new QGridLayout;
    m_drawerName = new QLabel;
    m_drawerName->setObjectName(QStringLiteral("NS:NNAME"));
    m_drawerName->setMargin(3);
    QFont big = m_drawerName->font();
    big.setBold(true);
    m_drawerName->setFont(big);
    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("IMAGE:KEY"));
    head->addWidget(m_drawerName, 0, 0, 1, 5);
    head->addWidget(m_icon, 0, 5, Qt::AlignRight);

    auto* catPrompt = new QLabel(QStringLiteral("Category:"));
    m_catLookup = new QPushButton(QStringLiteral("..."));
    m_catLookup->setObjectName(QStringLiteral("CATEGORYLOOKUP"));
    m_catLookup->setToolTip(QStringLiteral("Select a category"));
    m_catLookup->setFixedWidth(28);
    m_catText = new QLabel;
    m_catText->setObjectName(QStringLiteral("CAT:DECRIPTION"));
    m_catText->setMargin(2);
    m_catText->setMinimumWidth(160);
    QLineEdit* catId = addEdit(NoteField::Category, 14);
    catId->setObjectName(QStringLiteral("MYN:CATEGORY"));
    catId->setFixedWidth(60);
    connect(m_catLookup, &QPushButton::clicked, this, [this] { lookupCategory(false); });
    m_catLookup->setEnabled(bool(sv.categoryLookup));
    head->addWidget(catPrompt, 1, 0);
    auto* catRow = new QHBoxLayout;
    catRow->addWidget(m_catLookup);
    catRow->addWidget(m_catText, 1);
    catRow->addWidget(catId);
    head->addLayout(catRow, 1, 1, 1, 5);

    auto* datePrompt = new QLabel(QStringLiteral("&Date:"));
    QLineEdit* date = addEdit(NoteField::Date, 20);
    date->setObjectName(QStringLiteral("MYN:NDATE"));
    datePrompt->setBuddy(date);
    m_calendar = laterButton(QStringLiteral("..."), QStringLiteral("Pick the date and times"), bool(sv.timePick));
    m_calendar->setObjectName(QStringLiteral("CALLCALENDAR"));
    m_calendar->setFixedWidth(28);
    // The service works on the session's record itself. The typed values are therefore saved
    // before it starts, and the record is shown again when it answers, whatever the answer is.
    connect(m_calendar, &QPushButton::clicked, this, [this] {
        saveFields();
        noteFormServices().timePick(m_ctx, this, m_session->rec(), [this](int) { showRecord(); refreshView(); });
    });
    auto* startPrompt = new QLabel(QStringLiteral("&Start:"));
    QLineEdit* start = addEdit(NoteField::Time, 12);
    start->setObjectName(QStringLiteral("MYN:TIME"));
    startPrompt->setBuddy(start);
    auto* untilPrompt = new QLabel(QStringLiteral("&Until:"));
    QLineEdit* until = addEdit(NoteField::TimeUntil, 12);
    until->setObjectName(QStringLiteral("MYN:TIMEUNTIL"));
    untilPrompt->setBuddy(until);
    // The prompts are kept with their full texts, & included, so that yieldHeadAltKeys() can give
    // a letter back after taking it away.
    m_yieldingPrompts = {{datePrompt, datePrompt->text()}, {startPrompt, startPrompt->text()}, {untilPrompt, untilPrompt->text()}};
    auto* lengthPrompt = new QLabel(QStringLiteral("Length:"));
    m_length = new QLabel;
    m_length->setObjectName(QStringLiteral("DURRATION"));
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("MESSAGESTRING"));
    auto* dateRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{date, m_calendar, startPrompt, start, untilPrompt, until, lengthPrompt, m_length, m_message})
        dateRow->addWidget(w);
    dateRow->addStretch();
    head->addWidget(datePrompt, 2, 0);
    head->addLayout(dateRow, 2, 1, 1, 5);
    m_dateRow = {datePrompt, date, m_calendar, startPrompt, start, untilPrompt, until, lengthPrompt, m_length, m_message};

    m_namePrompt = new QLabel(QStringLiteral("&Name:"));
    QLineEdit* name = addEdit(NoteField::Name, 45);
    name->setObjectName(QStringLiteral("MYN:NNAME"));
    m_namePrompt->setBuddy(name);
    head->addWidget(m_namePrompt, 3, 0);
    head->addWidget(name, 3, 1, 1, 5);
    m_nameRow = {m_namePrompt, name};

    auto* firstPrompt = new QLabel(QStringLiteral("&First name:"));
    QLineEdit* first = addEdit(NoteField::FirstName, 40);
    first->setObjectName(QStringLiteral("MYN:FIRSTNAME"));
    firstPrompt->setBuddy(first);
    auto* lastPrompt = new QLabel(QStringLiteral("&Last name:"));
    QLineEdit* last = addEdit(NoteField::LastName, 40);
    last->setObjectName(QStringLiteral("MYN:LASTNAME"));
    lastPrompt->setBuddy(last);
    head->addWidget(firstPrompt, 4, 0);
    head->addWidget(first, 4, 1, 1, 2);
    head->addWidget(lastPrompt, 4, 3);
    head->addWidget(last, 4, 4, 1, 2);
    m_namesRow = {firstPrompt, first, lastPrompt, last};

    auto* createdPrompt = new QLabel(QStringLiteral("Created:"));
    m_created = new QLabel;
    m_created->setObjectName(QStringLiteral("MYN:CREATEDON"));
    head->addWidget(createdPrompt, 5, 0);
    head->addWidget(m_created, 5, 1, 1, 5);
    head->setColumnStretch(2, 1);
    head->setColumnStretch(4, 1);
    top->addLayout(head);

    // The sheet.
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("SHEET1"));

    // Contact.
    auto* contact = new QWidget;
    contact->setObjectName(QStringLiteral("CONTACT"));
    auto* cg = new QGridLayout(contact);
    const struct { NoteField f; const char* prompt; const char* object; const char* dial; } phones[] = {
        {NoteField::Phone, "&Phone:", "MYN:PHONENUMBER", "SKYPEOUT"},
        {NoteField::Phone2, "P&hone 2:", "MYN:PHONENUMBER2", "SKYPEOUT:PH2"},
        {NoteField::Cell, "C&ell:", "MYN:CELLNUMBER", "SKYPEOUT:CELL"},
        {NoteField::Fax, "Fa&x:", "MYN:FAXNUMBER", nullptr},
    };
    int row = 0;
    for (const auto& p : phones) {
        auto* l = new QLabel(QString::fromLatin1(p.prompt));
        QLineEdit* e = addEdit(p.f, 14);
        e->setObjectName(QString::fromLatin1(p.object));
        l->setBuddy(e);
        cg->addWidget(l, row, 0);
        cg->addWidget(e, row, 1);
        // Fax has no dial button, so both lists hold three items in the order phone, second phone,
        // cell. refreshView() pairs them by index with the result of dialTexts(), so the rows must
        // keep this order.
        if (p.dial) {
            // A tip that begins with "Call" gives the button the drawer's call icon.
            auto* b = laterButton(QStringLiteral("Dial"), QStringLiteral("Call this number: the web page becomes its call link"), true);
            b->setObjectName(QString::fromLatin1(p.dial));
            connect(b, &QPushButton::clicked, this, [this, f = p.f] { m_buttons->dial(f); });
            auto* t = new QLabel;
            m_dialButtons << b;
            m_dialTexts << t;
            cg->addWidget(b, row, 2);
            cg->addWidget(t, row, 3);
        }
        ++row;
    }
    const struct { NoteField f; const char* prompt; const char* object; } addr[] = {
        {NoteField::EMail, "E-&mail:", "MYN:EMAIL"},     {NoteField::Address1, "&Address:", "MYN:ADDRESS1"},
        {NoteField::Address2, "", "MYN:ADDRESS2"},       {NoteField::City, "Cit&y:", "MYN:CITY"},
        {NoteField::State, "Sta&te:", "MYN:STATE"},      {NoteField::Zip, "&ZIP:", "MYN:ZIP"},
    };
    for (const auto& a : addr) {
        auto* l = new QLabel(QString::fromLatin1(a.prompt));
        QLineEdit* e = addEdit(a.f, a.f == NoteField::EMail ? 255 : noteFieldWidth(a.f));
        e->setObjectName(QString::fromLatin1(a.object));
        l->setBuddy(e);
        cg->addWidget(l, row, 0);
        cg->addWidget(e, row, 1, 1, a.f == NoteField::State || a.f == NoteField::Zip ? 1 : 3);
        ++row;
    }
    m_autoFormatOff = new QCheckBox(QStringLiteral("Disa&ble auto formatting"));
    m_autoFormatOff->setObjectName(QStringLiteral("LOC:AUTOFORMAT"));
    // The four phones fill rows 0 to 3 and the six address lines rows 4 to 9, so row is 10 here
    // and row - 2 is 8, the State line. State and ZIP span one column only, which leaves columns 2
    // and 3 of that line free for the box.
    cg->addWidget(m_autoFormatOff, row - 2, 2, 1, 2);
    auto* cb = new QHBoxLayout;
    m_addressBlock = laterButton(QStringLiteral("Address block"), QStringLiteral("Copy the address block"), bool(sv.addressBlock));
    m_addressBlock->setObjectName(QStringLiteral("ADDRESSBLOCK:BUTTON"));
    m_map = laterButton(QStringLiteral("Map"), QStringLiteral("Show the address on a map"), bool(sv.mapQuest));
    m_map->setObjectName(QStringLiteral("MAPQUEST:BUTTON"));
    // Either service is enough to enable this button, unlike the others that depend on a single
    // one.
    m_email = laterButton(QStringLiteral("E-mail"), QStringLiteral("Send an e-mail"), bool(sv.sendEmail) || bool(sv.mailSubject));
    m_email->setObjectName(QStringLiteral("EMAIL:BUTTON"));
    m_email->setProperty("kn_Icon", QStringLiteral("~Email.ico"));
    connect(m_addressBlock, &QPushButton::clicked, this, [this] { saveFields(); noteFormServices().addressBlock(m_ctx, this, m_session->rec()); });
    connect(m_map, &QPushButton::clicked, this, [this] { saveFields(); noteFormServices().mapQuest(m_ctx, m_session->rec()); });
    connect(m_email, &QPushButton::clicked, this, [this] { m_buttons->sendEmail(); });
    cb->addWidget(m_addressBlock);
    cb->addWidget(m_map);
    cb->addWidget(m_email);
    cb->addStretch();
    cg->addLayout(cb, row, 0, 1, 4);
    cg->setRowStretch(row + 1, 1);
    cg->setColumnStretch(3, 1);
    // The tabs must be added in the order of their tab numbers. applyPlan() and the log caption
    // use ContactTab, LogTab and the rest as positions in the sheet, so a tab added elsewhere in
    // the order would get another tab's caption and visibility.
    m_tabs->addTab(contact, noteTabCaption(ContactTab));

    // Applications.
    auto* apps = new QWidget;
    apps->setObjectName(QStringLiteral("APPLICATIONS"));
    auto* ag = new QGridLayout(apps);
    const struct { NoteField f; const char* prompt; const char* object; const char* open; const char* look; } links[] = {
        {NoteField::Folder, "Fold&er:", "MYN:FOLDERNAME", "FOLDERBUTTON", "LOOKUPFILE:FOLDER"},
        {NoteField::Document, "Docu&ment:", "MYN:DOCUMENTNAME", "DOCUMENTNAME:BUTTON", "LOOKUPFILE:DOCUMENT"},
        {NoteField::Internet, "&Web page:", "MYN:INTERNET", "INTERNET:BUTTON", nullptr},
        {NoteField::Application, "A&pplication:", "MYN:APPNAME", "APPNAME:BUTTON", "LOOKUPFILE:APPLICATION"},
    };
    row = 0;
    for (const auto& a : links) {
        auto* l = new QLabel(QString::fromLatin1(a.prompt));
        QLineEdit* e = addEdit(a.f, 255);
        e->setObjectName(QString::fromLatin1(a.object));
        l->setBuddy(e);
        auto* open = laterButton(QStringLiteral("Open"), QStringLiteral("Open it"), bool(sv.openDocument));
        open->setObjectName(QString::fromLatin1(a.open));
        const NoteField f = a.f;
        connect(open, &QPushButton::clicked, this, [this, f] { m_buttons->openLink(f); });
        ag->addWidget(l, row, 0);
        ag->addWidget(e, row, 1);
        if (a.look) {
            auto* look = laterButton(QStringLiteral("..."), QStringLiteral("Look for it"), true);
            look->setObjectName(QString::fromLatin1(a.look));
            look->setFixedWidth(28);
            connect(look, &QPushButton::clicked, this, [this, f] { m_buttons->lookUp(f); });
            ag->addWidget(look, row, 2);
        }
        ag->addWidget(open, row, 3);
        ++row;
    }
    ag->setRowStretch(row, 1);
    ag->setColumnStretch(1, 1);
    ag->setColumnMinimumWidth(3, 56);   // the open buttons come and go with their links
    m_tabs->addTab(apps, noteTabCaption(ApplicationsTab));

    // Note text.
    auto* noteTab = new QWidget;
    noteTab->setObjectName(QStringLiteral("NOTE"));
    auto* nv = new QVBoxLayout(noteTab);
    m_note = new StoredTextEdit;
    m_note->setObjectName(QStringLiteral("MYN:NNOTE"));
    // The limit is in stored bytes, not in characters. A text beyond it is still saved whole into
    // the record, and the check at OK refuses it.
    m_note->setLimits(NotesRecord::kNoteBytes);
    m_noteCounter = makeStoredTextCounter(m_note);
    m_encrypted = new QLabel(QStringLiteral("This note has been encrypted and can not be displayed."));
    m_encrypted->setObjectName(QStringLiteral("ENCRYPTED"));
    m_encrypted->setAlignment(Qt::AlignCenter);
    nv->addWidget(m_note, 1);
    nv->addWidget(m_encrypted, 1);
    nv->addWidget(m_noteCounter);
    auto* nb = new QHBoxLayout;
    m_fixedFont = new QCheckBox(QStringLiteral(" Fi&xed pitch font"));
    m_fixedFont->setObjectName(QStringLiteral("MYN:FIXEDFONT"));
    // toggled also fires when showRecord() sets the box from the record. The m_loading test keeps
    // such a change from being taken for the user's.
    connect(m_fixedFont, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading) {
            m_session->rec().fixedFont = on ? 1 : 0;
            refreshView();
        }
    });
    auto* lscroll = new QPushButton(QStringLiteral("↔"));
    lscroll->setObjectName(QStringLiteral("LSCROLL"));
    lscroll->setToolTip(QStringLiteral("Left / Right scroll bar\nenabled (Alt R)"));
    auto* uscroll = new QPushButton(QStringLiteral("↕"));
    uscroll->setObjectName(QStringLiteral("USCROLL"));
    uscroll->setToolTip(QStringLiteral("Up / Down scroll bar\nenabled (Alt U)"));
    // The scroll switches live only in the record and no widget holds them, so they are flipped
    // there and refreshView() applies them to the text field.
    connect(lscroll, &QPushButton::clicked, this, [this] { auto& r = m_session->rec(); r.lrScroll = r.lrScroll ? 0 : 1; refreshView(); });
    connect(uscroll, &QPushButton::clicked, this, [this] { auto& r = m_session->rec(); r.udScroll = r.udScroll ? 0 : 1; refreshView(); });
    m_lock = laterButton(QStringLiteral("Encrypt"), QStringLiteral("Encrypt the text"), true);
    m_lock->setObjectName(QStringLiteral("LOCK"));
    m_unlock = laterButton(QStringLiteral("Decrypt"), QStringLiteral("Decrypt the text"), true);
    m_unlock->setObjectName(QStringLiteral("UNLOCK"));
    connect(m_lock, &QPushButton::clicked, this, [this] { m_encryption->encrypt(); });
    connect(m_unlock, &QPushButton::clicked, this, [this] { m_encryption->decrypt(); });
    auto* import = laterButton(QStringLiteral("Import text"), QStringLiteral("Read the text from a file"), true);
    import->setObjectName(QStringLiteral("LOOKUPTXTFILE"));
    connect(import, &QPushButton::clicked, this, [this] { m_buttons->importText(); });
    for (QWidget* w : std::initializer_list<QWidget*>{m_fixedFont, lscroll, uscroll, import, m_lock, m_unlock})
        nb->addWidget(w);
    nb->addStretch();
    nv->addLayout(nb);
    m_tabs->addTab(noteTab, noteTabCaption(NoteTextTab));

    // Reminder.
    auto* rem = new QWidget;
    rem->setObjectName(QStringLiteral("REMINDER"));
    auto* rg = new QGridLayout(rem);
    m_reminder = new QCheckBox(QStringLiteral("&Send a reminder for this date"));
    m_reminder->setObjectName(QStringLiteral("MYN:REMINDER"));
    connect(m_reminder, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        // The order matters: saveFields() copies the reminder fields into the record, and only
        // then may clearReminder() reset them. The other way round, the old values still in the
        // widgets would be written over the cleared ones. showRecord() then brings the widgets in
        // line.
        saveFields();
        m_session->rec().reminder = on ? 1 : 0;
        if (!on)
            clearReminder(m_session->rec());
        showRecord();
        refreshView();
    });
    rg->addWidget(m_reminder, 0, 0, 1, 4);
    const struct { NoteField f; const char* prompt; const char* object; int width; } remFields[] = {
        {NoteField::RemindAt, "Remind &at:", "MYN:REMINDAT", 12},
        {NoteField::MinutesPrior, "M&inutes prior:", "MYN:MINUTESPRIOR", 8},
        {NoteField::DaysPrior, "Da&ys prior:", "MYN:DAYSPRIOR", 2},
    };
    row = 1;
    for (const auto& r : remFields) {
        auto* l = new QLabel(QString::fromLatin1(r.prompt));
        QLineEdit* e = addEdit(r.f, r.width);
        e->setObjectName(QString::fromLatin1(r.object));
        e->setMaximumWidth(110);
        l->setBuddy(e);
        rg->addWidget(l, row, 0);
        rg->addWidget(e, row, 1);
        ++row;
    }
    m_popup = new QCheckBox(QStringLiteral("&Pop up the note"));
    m_popup->setObjectName(QStringLiteral("MYN:POPUPNOTE"));
    m_sound = new QCheckBox(QStringLiteral("P&lay a sound"));
    m_sound->setObjectName(QStringLiteral("MYN:PLAYSOUND"));
    rg->addWidget(m_popup, 1, 2);
    rg->addWidget(m_sound, 2, 2);
    auto* launchBox = new QWidget;
    launchBox->setObjectName(QStringLiteral("MYN:EXECUTEPROGRAM"));
    auto* lb = new QHBoxLayout(launchBox);
    lb->setContentsMargins(0, 0, 0, 0);
    // The position in this list is the value stored in executeProgram: 0 for none, 1 web page, 2
    // document, 3 application. refreshView() enables the buttons by the same numbers.
    const char* launchNames[] = {"None", "Web page", "Document", "Application"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(launchNames[i]));
        m_launch << r;
        lb->addWidget(r);
        // clicked, unlike toggled, is not sent when code calls setChecked(), so showRecord() and
        // refreshView() can set the choice without launchChosen() running.
        connect(r, &QRadioButton::clicked, this, [this, i] { launchChosen(uint8_t(i)); });
    }
    lb->addStretch();
    rg->addWidget(new QLabel(QStringLiteral("Launch:")), row, 0);
    rg->addWidget(launchBox, row, 1, 1, 3);
    rg->setRowStretch(row + 1, 1);
    rg->setColumnStretch(3, 1);
    m_tabs->addTab(rem, noteTabCaption(ReminderTab));

    // Repeat date: the repeat tab's own part, which also runs on OK.
    m_repeatTab = new RepeatTab(m_ctx, m_session->rec());
    m_tabs->addTab(m_repeatTab, noteTabCaption(RepeatDateTab));
    // The session calls these two around its write: the first asks the repeat questions and
    // returns what to save along with the entry, the second runs when that transaction has ended.
    m_session->repeatOnOk = [this](NoteFormSession& s) { return m_repeatTab->prepareSave(s.request()); };
    m_session->repeatSaved = [this](NoteFormSession&) { m_repeatTab->saveDone(); };
    // The entry with its changed series is saved off the window's thread; the
    // form waits, what was typed in it kept, until the save has ended.
    m_session->saveEnded = [this](bool close) {
        // Lifts the disabling done in pressOk(). It comes before the test because after a failed
        // or stopped save the form stays open and must be usable again; only a completed save goes
        // on to finish the form.
        setEnabled(true);
        if (close) {
            finish(m_session->response());
            QDialog::accept();
        }
    };

    // Image.
    auto* img = new QWidget;
    img->setObjectName(QStringLiteral("IMAGE"));
    auto* ig = new QGridLayout(img);
    auto* il = new QLabel(QStringLiteral("P&icture:"));
    QLineEdit* imageName = addEdit(NoteField::ImageName, 255);
    imageName->setObjectName(QStringLiteral("MYN:IMAGENAME"));
    il->setBuddy(imageName);
    ig->addWidget(il, 0, 0);
    ig->addWidget(imageName, 0, 1);
    auto* lookPicture = laterButton(QStringLiteral("..."), QStringLiteral("Look for a picture"), true);
    lookPicture->setObjectName(QStringLiteral("LOOKUPFILE:PICTURE"));
    lookPicture->setFixedWidth(28);
    connect(lookPicture, &QPushButton::clicked, this, [this] { m_buttons->lookUp(NoteField::ImageName); });
    ig->addWidget(lookPicture, 0, 2);
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("NOTEIMAGE"));
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setMinimumHeight(120);
    // The picture fills the room the tab gives it; its own size never widens the form.
    m_image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Lets eventFilter() scale the picture again whenever the label gets a new size, including the
    // first real size it receives from the layout.
    m_image->installEventFilter(this);
    ig->addWidget(m_image, 1, 0, 1, 3);
    auto* copy = laterButton(QStringLiteral(" Copy image to clipboard"), QStringLiteral("Copy the picture"), true);
    copy->setObjectName(QStringLiteral("COPY"));
    connect(copy, &QPushButton::clicked, this, [this] {
        // The whole picture, read as the program reads every picture.
        const LoadedPicture picture = loadPicture(m_session->rec().imageName.trimmed());
        if (picture.ok())
            QGuiApplication::clipboard()->setImage(picture.image);
        else
            myMessage(picture.error, QStringLiteral("Error"), QStringLiteral("ICON:Exclamation"));
    });
    auto* view = laterButton(QStringLiteral("&View image"), QStringLiteral("Show the picture in its own window"), bool(sv.imageView));
    view->setObjectName(QStringLiteral("EDIT:IMAGE"));
    connect(view, &QPushButton::clicked, this, [this] { m_buttons->viewImage(); });
    auto* imageButtons = new QHBoxLayout;
    imageButtons->addWidget(view);
    imageButtons->addWidget(copy);
    imageButtons->addStretch();
    ig->addLayout(imageButtons, 2, 0, 1, 3);
    ig->setRowStretch(1, 1);
    m_tabs->addTab(img, noteTabCaption(ImageTab));

    // Log: the entry's logs, with their own window part.
    m_logPanel = new LogListPanel(m_ctx, [this] { return m_session->rec().sysId; });
    m_tabs->addTab(m_logPanel, noteTabCaption(LogTab));
    // Connected after the last tab is in. QTabWidget makes the first tab added the current one and
    // signals that, which would run this handler on a half-built form.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        saveFields();
        yieldHeadAltKeys();
    });
    top->addWidget(m_tabs, 1);

    // Below the sheet.
    auto* bottom = new QHBoxLayout;
    auto* help = laterButton(QStringLiteral("Help"), QStringLiteral("Help\r\n(F1 Key)"), bool(sv.help));
    help->setObjectName(QStringLiteral("HELP"));
    connect(help, &QPushButton::clicked, this, [] { noteFormServices().help(QStringLiteral("Drawers")); });
    auto* calc = laterButton(QStringLiteral("Calculator"), QStringLiteral("Open the calculator"), bool(sv.calculator));
    calc->setObjectName(QStringLiteral("CALCULATOR"));
    connect(calc, &QPushButton::clicked, this, [this] { noteFormServices().calculator(QString::number(m_session->drawer())); });
    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setDefault(true);
    m_close = new QPushButton(QStringLiteral("&Close"));
    m_close->setObjectName(QStringLiteral("CLOSE"));
    connect(m_ok, &QPushButton::clicked, this, &NoteForm::pressOk);
    connect(m_close, &QPushButton::clicked, this, &NoteForm::pressClose);
    bottom->addWidget(help);
    bottom->addWidget(calc);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_close);
    top->addLayout(bottom);
    resize(660, 500);
}

// Runs the session's opening steps and fills the form when a window is wanted. On false the
// outcome has either been reported through finish() already, or a delete is still running and will
// be reported when it ends. Handlers that open() may call must be set before it.
bool NoteForm::start()
{
    // A delete runs without holding the window; the program takes no input
    // until it has ended, and the caller hears of it then.
    m_session->deleteEnded = [this] {
        if (!m_deleteHold)
            return;   // it ended inside open(): reported below
        finish(m_session->response());
        m_deleteHold.reset();
        deleteLater();
    };
    const bool opened = m_session->open(*this);
    // The hold is made only after open() has returned, so its presence tells deleteEnded that the
    // delete outlasted that call. finish() is left to the handler here, since the answer is not
    // known yet.
    if (!opened && m_session->deleteUnderWay()) {
        m_deleteHold = std::make_unique<InputHold>();
        return false;
    }
    if (!opened) {
        finish(m_session->response());
        return false;
    }
    // From here on the form is in the context's window list; finish() takes it out again.
    m_ctx.pushWindow(this);
    applyPlan();
    // Comes after applyPlan(), which writes the caption of every tab and would replace the one the
    // log panel sets through this callback.
    m_logPanel->start(m_session->drawer(), m_session->plan().logTabNumber, m_session->viewOnly(),
                      [this](const QString& caption) { m_tabs->setTabText(LogTab, caption); });
    showRecord();
    m_repeatTab->load(m_session->request(), m_session->viewOnly());
    setWindowTitle(m_session->caption());
    prepareWindow(this, m_ctx);
    restorePlace();
    refreshView();
    return true;
}

// Fits the form to the session's plan: tabs, rows, prompts and read-only state. A hidden field
// stays in m_edits and is still shown and saved like the rest, so hiding loses none of its value.
void NoteForm::applyPlan()
{
    const NoteFormPlan plan = m_session->plan();
    for (int t = 0; t < NoteTabCount; ++t) {
        m_tabs->setTabVisible(t, plan.tabVisible[size_t(t)]);
        m_tabs->setTabText(t, plan.tabCaption[size_t(t)]);
    }
    // The sheet opens on the first tab the plan shows, since which tabs those are differs from
    // plan to plan.
    for (int t = 0; t < NoteTabCount; ++t)
        if (plan.tabVisible[size_t(t)]) {
            m_tabs->setCurrentIndex(t);
            break;
        }
    for (QWidget* w : m_dateRow)
        w->setVisible(plan.dateRowVisible);
    m_message->setVisible(plan.messageVisible);
    m_message->setText(plan.message);
    for (QWidget* w : m_nameRow)
        w->setVisible(plan.nameVisible);
    for (QWidget* w : m_namesRow)
        w->setVisible(plan.namesVisible);
    m_namePrompt->setText(plan.namePrompt);
    for (QPushButton* b : m_dialButtons)
        b->setVisible(plan.dialButtonsVisible);

    const bool view = m_session->viewOnly();
    if (view) {
        for (auto& [f, e] : m_edits)
            e->setReadOnly(true);
        m_note->setReadOnly(true);
    }
    // One minute is 6000 hundredths of a second, so a setting of 15 gives steps of 90000. With 0
    // the property stays unset and spinTime() falls back to one minute.
    if (const int step = m_session->registry().timeStep; step != 0)
        setProperty("kn_timeStep", step * 6000);
}

QString NoteForm::displayText(NoteField f) const
{
    const NotesRecord& r = m_session->rec();
    switch (f) {
    // A number in nDate that is no real date is passed on as 0, so that it does not appear as some
    // unrelated day.
    case NoteField::Date: return formatDate(isRealDate(r.nDate) ? r.nDate : 0, u"D17b");
    case NoteField::Time: return formatTime(r.time, u"T7B");
    case NoteField::TimeUntil: return formatTime(r.timeUntil, u"T7B");
    case NoteField::RemindAt: return formatTime(r.remindAt, u"T7B");
    // A category of 0 and 0 minutes prior are shown as blank fields, and numberIn() turns a blank
    // back into 0. Days prior shows its 0 as a digit.
    case NoteField::Category: return r.category == 0 ? QString() : QString::number(r.category);
    case NoteField::MinutesPrior: return r.minutesPrior == 0 ? QString() : QString::number(r.minutesPrior);
    case NoteField::DaysPrior: return QString::number(r.daysPrior);
    default: break;
    }
    // textField() wants a record it could change; the pointer is only read here, so the cast
    // changes nothing.
    NotesRecord& rr = const_cast<NotesRecord&>(r);
    if (isPhone(f))
        return formatPattern(*textField(f, rr), kPhonePicture);
    if (QString* t = textField(f, rr))
        return *t;
    return {};
}

// Copies the record into the widgets, the counterpart of saveFields(). It changes nothing in the
// record, and views that depend on the values are left to refreshView(), which callers run after
// it.
void NoteForm::showRecord()
{
    // Setting the boxes below sends toggled signals. With m_loading set their handlers do nothing
    // and saveFields() returns at once; otherwise a half-filled form would be written back over
    // the record.
    m_loading = true;
    const NotesRecord& r = m_session->rec();
    for (auto& [f, e] : m_edits)
        if (!typedFieldRefusal(e))   // a mistyped date, time or number stays for correction
            e->setText(displayText(f));
    // An encrypted text is never put in the text field. saveFields() has the same test, so the
    // field's content cannot replace the encrypted text in the record.
    if (!r.encrypt)
        m_note->setPlainText(decodeStoredText(r.nNote));
    m_created->setText(formatDate(r.createdOn, u"D17b"));
    m_fixedFont->setChecked(r.fixedFont != 0);
    m_reminder->setChecked(r.reminder != 0);
    m_popup->setChecked(r.popupNote != 0);
    m_sound->setChecked(r.playSound != 0);
    const LaunchChoice lc = checkLaunchChoice(r);
    // The value is used as an index, so it is checked against the number of buttons first.
    if (lc.value < m_launch.size())
        m_launch[lc.value]->setChecked(true);
    m_loading = false;
}

// Copies what the widgets hold into the record without any message and without writing to the
// table. Text that a date, time or number field cannot take is refused by other steps, so calling
// this at any moment, even in the middle of typing, is allowed.
void NoteForm::saveFields()
{
    if (m_loading)
        return;
    NotesRecord& r = m_session->rec();
    for (auto& [f, e] : m_edits) {
        const QString text = e->text();
        switch (f) {
        case NoteField::Date:
            // Outside drawer 8 nDate may hold a number that is no real date, which the field shows
            // as date 0. Reading the field back would put 0 over that number, so it is read only
            // for an appointment or when a real date is stored.
            if (m_session->drawer() == 8 || isRealDate(r.nDate))
                r.nDate = deformatDate(text.trimmed(), u"D17b", m_ctx.program().clock().today().year()).value_or(0);
            break;
        // A text that is no time leaves the time as it was; OK refuses it.
        case NoteField::Time: r.time = deformatTime(text.trimmed(), u"T7B").value_or(r.time); break;
        case NoteField::TimeUntil: r.timeUntil = deformatTime(text.trimmed(), u"T7B").value_or(r.timeUntil); break;
        case NoteField::RemindAt: r.remindAt = deformatTime(text.trimmed(), u"T7B").value_or(r.remindAt); break;
        // A number the field cannot take leaves the value as it was; OK refuses it.
        case NoteField::Category: r.category = int32_t(numberIn(text, 0, std::numeric_limits<int32_t>::max(), r.category)); break;
        case NoteField::MinutesPrior: r.minutesPrior = int32_t(numberIn(text, 0, 99999999, r.minutesPrior)); break;
        // The cast to 16 bits loses nothing of what was typed, because numberIn() lets only 0 to
        // 14 through.
        case NoteField::DaysPrior: r.daysPrior = int16_t(numberIn(text, 0, 14, r.daysPrior)); break;
        default:
            // Phone numbers are reduced by pastedPhone() to the form the record keeps, while
            // displayText() adds the brackets and the dash. The remaining fields are stored as
            // typed, and one for which textField() gives null is passed over.
            if (isPhone(f))
                *textField(f, r) = pastedPhone(text);
            else if (QString* t = textField(f, r))
                *t = text;
            break;
        }
    }
    if (!r.encrypt)
        r.nNote = encodeStoredText(m_note->toPlainText());   // whole: OK refuses a text too long
    r.reminder = m_reminder->isChecked() ? 1 : 0;
    r.popupNote = m_popup->isChecked() ? 1 : 0;
    r.playSound = m_sound->isChecked() ? 1 : 0;
    r.fixedFont = m_fixedFont->isChecked() ? 1 : 0;
}

// Runs when the user leaves a line edit or presses Enter in it. It brings the record up to date,
// applies the rules of that field and shows what they changed. The checks needed for the whole
// entry wait until OK.
void NoteForm::acceptField(NoteField f)
{
    // Focus can still move while the form closes. By then finish() has closed the session, so
    // nothing more may go into its record.
    if (m_loading || m_finished)
        return;
    QLineEdit* e = field(f);
    NotesRecord& r = m_session->rec();
    if (typedFieldRefusal(e))
        return;   // said as the field was left; it keeps the text for correction
    switch (f) {
    case NoteField::Time:
    case NoteField::TimeUntil:
        // The typed time has to be in the record first, because acceptTimes() judges start and
        // until together and may change either one.
        saveFields();
        acceptTimes(r);
        // The other time is shown again, unless it holds a text it cannot
        // take: that stays for correction.
        for (NoteField t : {NoteField::Time, NoteField::TimeUntil})
            if (!typedFieldRefusal(field(t)))
                field(t)->setText(displayText(t));
        refreshView();
        return;
    case NoteField::Address1:
    case NoteField::Address2:
    case NoteField::City:
    case NoteField::State:
    case NoteField::Zip: {
        // Formatting is switched by the setting and by the form's own box. The result goes
        // straight into the record, and the field is rewritten only when it differs, which leaves
        // the cursor alone otherwise.
        const QString formatted = autoFormatField(f, e->text(), m_session->registry().autoFormat != 0, m_autoFormatOff->isChecked());
        if (formatted != e->text())
            e->setText(formatted);
        *textField(f, r) = formatted;
        refreshView();
        return;
    }
    case NoteField::Category:
        saveFields();
        // 0 stands for no category and is accepted. Another id that names no category opens the
        // list at once, and the true lets a cancelled list send the user back to this field.
        if (r.category != 0 && !m_session->categoryExists(r.category))
            lookupCategory(true);
        else
            refreshView();
        return;
    case NoteField::MinutesPrior:
    case NoteField::DaysPrior:
        saveFields();
        return;
    default:
        if (isPhone(f)) {
            saveFields();
            // Typed as 5551234567, the number is saved and then shown again as (555) 123-4567.
            e->setText(displayText(f));
            return;
        }
        saveFields();
        if (f == NoteField::Folder || f == NoteField::Document || f == NoteField::Internet || f == NoteField::Application
            || f == NoteField::ImageName) {
            m_buttons->accepted(f);
            return;
        }
        if (f == NoteField::EMail)
            refreshView();
        return;
    }
}

// Opens the category list, either from its button (false) or because an unknown id was typed
// (true). The service is tested here again because the second way does not pass through the
// button, which is disabled without it.
void NoteForm::lookupCategory(bool fromIdField)
{
    NoteFormServices& sv = noteFormServices();
    if (!sv.categoryLookup || m_session->viewOnly())
        return;
    saveFields();
    // The list finds out from the context that it is to select a record, so this is set right
    // before the call.
    m_ctx.request = SelectRecord;
    sv.categoryLookup(m_ctx, this, [this, fromIdField](int response) {
        // The answer can come after the form has ended; the session is closed then and its record
        // must be left alone.
        if (m_finished)
            return;
        if (response == RequestCompleted) {
            // The list leaves the chosen record in the context's category buffer. An id that is
            // not positive is stored as 0, meaning none.
            m_session->rec().category = m_ctx.cat.sysId > 0 ? m_ctx.cat.sysId : 0;
            field(NoteField::Category)->setText(displayText(NoteField::Category));
        } else if (fromIdField) {
            // A cancelled list leaves the unknown id standing, so the focus returns to where it
            // can be corrected. Opened from the button, cancelling changes nothing.
            field(NoteField::Category)->setFocus();
        }
        refreshView();
    });
}

// Moves a time one step up or down, wrapping at midnight. Times count hundredths of a second from
// 1 at midnight, with 0 for no time; valid times therefore run from 1 to 8640000.
void NoteForm::spinTime(NoteField f, int direction)
{
    saveFields();
    NotesRecord& r = m_session->rec();
    const int step = property("kn_timeStep").toInt() > 0 ? property("kn_timeStep").toInt() : 6000;
    int32_t& v = f == NoteField::Time ? r.time : f == NoteField::TimeUntil ? r.timeUntil : r.remindAt;
    const int day = 24 * 360000;
    // A blank time starts from midnight. One minute down from there gives 1 - 6000 = -5999, and
    // adding a day makes 8634001, which is 23:59. One minute up from 23:59 gives 8640001, and
    // taking a day off makes 1, midnight again.
    int next = (v == 0 ? 1 : v) + direction * step;
    if (next < 1)
        next += day;
    if (next > day)
        next -= day;
    v = next;
    // A step of the start or the until time is followed by the rule that keeps the two in
    // relation. The reminder time stands alone and needs none.
    if (f == NoteField::Time)
        spinStart(r);
    else if (f == NoteField::TimeUntil)
        spinUntil(r);
    // All three are shown again because the rules above are given the whole record, not just the
    // time that was stepped.
    for (NoteField t : {NoteField::Time, NoteField::TimeUntil, NoteField::RemindAt})
        field(t)->setText(displayText(t));
    refreshView();
}

void NoteForm::launchChosen(uint8_t value)
{
    saveFields();
    m_session->rec().executeProgram = value;
    refreshView();
}

// Carries out an item of the fields' context menu. Apart from Select All it works on the record's
// whole value and not on the marked part of the text, then shows the record again. The fields are
// saved first so that what was just typed is included.
void NoteForm::editMenuAction(NoteField f, const QString& item)
{
    saveFields();
    NotesRecord& r = m_session->rec();
    QClipboard* cb = QGuiApplication::clipboard();
    // Cut passes through both tests, and the copy has to be made before the field is blanked.
    if (item == QLatin1String("Copy") || item == QLatin1String("Cut"))
        cb->setText(fieldCopyText(f, r));
    if (item == QLatin1String("Cut") || item == QLatin1String("Delete"))
        blankField(f, r);
    if (item == QLatin1String("Paste") && f == NoteField::Note && !r.encrypt
        && !noteTextFits(cb->text())) {
        myMessage(storedTextPasteRefusal(storedTextUsage(QString(), NotesRecord::kNoteBytes), cb->text()),
                  storedTextTooLongCaption(), QStringLiteral("Exclamation"));
        return;
    }
    if (item == QLatin1String("Paste"))
        pasteIntoField(f, r, cb->text(), m_ctx.program().clock().today().year());
    if (item == QLatin1String("Select All")) {
        if (QLineEdit* e = field(f)) {
            e->setFocus();
            e->selectAll();
        }
        // Returns early because showRecord() would set the text again and so drop the selection
        // just made.
        return;
    }
    // Setting a text by code sends no editingFinished, so the rule for start and until times that
    // acceptField() would apply is applied here.
    if (f == NoteField::Time || f == NoteField::TimeUntil)
        acceptTimes(r);
    showRecord();
    refreshView();
}

// Makes the form's look follow the record: colours, visible parts, enabled buttons, the picture
// and the launch choice. It is not a pure display step, since it can clear the encrypt mark and
// correct executeProgram in the record. It does not refill the line edits, so it may run while the
// user types.
void NoteForm::refreshView()
{
    if (m_finished)
        return;
    NotesRecord& r = m_session->rec();
    const DrawerSettings& ns = m_session->ns();
    const RegistrySettings& reg = m_session->registry();

    // Category text in its colours.
    std::optional<CategoryRecord> cat;
    if (r.category > 0)
        cat = m_ctx.program().tables().categories.find([id = r.category](const CategoryRecord& c) { return c.sysId == id; });
    // An id with no category behind it is shown just like none at all, in the drawer's colours for
    // entries without a category.
    if (cat) {
        m_catText->setText(cat->decription);
    } else {
        m_catText->setText(QStringLiteral("-- no category --"));
    }
    if (cat)
        setColours(m_catText, cat->foreColor, cat->backColor);
    else
        setColours(m_catText, ns.browseUncatF, ns.browseUncat);

    // The text, or the encrypted notice.
    if (isBlankNoteText(r.nNote) && m_note->toPlainText().trimmed().isEmpty())
        r.encrypt = 0;
    // The encrypt mark was dropped above if both the stored text and the field are blank, so an
    // empty note shows the text field and not the notice.
    m_note->setVisible(!r.encrypt);
    m_noteCounter->setVisible(!r.encrypt);
    m_encrypted->setVisible(r.encrypt != 0);
    m_unlock->setVisible(r.encrypt != 0);
    m_lock->setVisible(!r.encrypt && !ns.disableEncryption);
    {
        Look look = Look::of(m_ctx.settings, m_session->drawer());
        look.ns = ns;
        setNoteFont(m_note, look, r.fixedFont != 0, 3);
    }
    m_note->setLineWrapMode(r.lrScroll ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m_note->setVerticalScrollBarPolicy(r.udScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);

    m_autoFormatOff->setVisible(reg.autoFormat != 0);
    // Room for the longest length, so a blank one (no until time yet, or a
    // mistyped one) does not widen the row's fields.
    m_length->setMinimumWidth(m_length->fontMetrics().horizontalAdvance(QStringLiteral("00:00")));
    m_length->setText(lengthText(r));
    m_email->setVisible(!r.eMail.trimmed().isEmpty());
    // The list has one text for each dial button, in the order in which build() added them.
    const auto dial = dialTexts(r, ns.hideApplications != 0, reg.noSkype != 0);
    for (int i = 0; i < m_dialTexts.size(); ++i)
        m_dialTexts[i]->setText(dial[size_t(i)]);
    const bool noAddress = r.address1.trimmed().isEmpty() && r.address2.trimmed().isEmpty() && r.city.trimmed().isEmpty()
        && r.state.trimmed().isEmpty() && r.zip.trimmed().isEmpty();
    // One filled line of the address is enough to show both address buttons; spaces do not count.
    m_addressBlock->setVisible(!noAddress);
    m_map->setVisible(!noAddress);

    // The drawer's name in its colours, and its icon.
    m_drawerName->setText(ns.nName);
    setColours(m_drawerName, ns.fg, ns.bg);
    m_icon->setPixmap(windowIcon().pixmap(24, 24));

    // Launch choice.
    if (m_session->drawer() == 8) {
        const LaunchChoice lc = checkLaunchChoice(r);
        // The choice that checkLaunchChoice() allows replaces the stored one, so the record cannot
        // differ from the button marked below.
        r.executeProgram = lc.value;
        m_launch[1]->setEnabled(lc.webEnabled);
        m_launch[2]->setEnabled(lc.documentEnabled);
        m_launch[3]->setEnabled(lc.applicationEnabled);
        m_launch[lc.value]->setChecked(true);
        // These fields matter only with a reminder, so they can be used only while its box is
        // ticked.
        const bool on = r.reminder != 0;
        for (QWidget* w : std::initializer_list<QWidget*>{field(NoteField::RemindAt), field(NoteField::MinutesPrior),
                                                          field(NoteField::DaysPrior), m_popup, m_sound})
            w->setEnabled(on);
    }

    // The picture.
    // The picture is read through the program's picture loader (its JPEG and
    // PCX decoders); one that cannot be read shows the reason in its place.
    // It is read again only when its name changes.
    const QString image = r.imageName.trimmed();
    // The name last loaded is kept as a property of the label, which saves reading the file at
    // each refresh. The name is kept before loading, so a picture that fails is not tried again
    // until the name changes. A blank name passes each time and clears the label.
    if (m_image->property("kn_picture").toString() != image || image.isEmpty()) {
        m_image->setProperty("kn_picture", image);
        m_image->clear();
        m_picture = QImage();
        if (!image.isEmpty()) {
            const LoadedPicture picture = loadPicture(image);
            if (picture.ok()) {
                m_picture = picture.image;
                showPicture();
            } else {
                m_image->setWordWrap(true);
                m_image->setText(picture.error);
            }
        }
    }
    m_image->setVisible(!image.isEmpty());
    m_buttons->refresh();

    if (m_session->request() != DeleteRecord)
        updateMyWindow(m_ctx, *this, m_session->windowRowId());
}

// Takes the entry through the session's OK step, with three outcomes: the form closes, it waits
// for a save running in the background, or it stays open with the focus on the field at fault.
void NoteForm::pressOk()
{
    // A field with a text it cannot take must stop OK before saveFields(), which would keep the
    // old value and let it be written as if it were what the user typed. The second test keeps a
    // further OK from starting another save.
    if (m_finished || m_session->saveUnderWay() || !typedFieldsTaken(this))
        return;
    saveFields();
    if (!m_session->accept()) {
        if (m_session->saveUnderWay()) {
            // The record must not change during the save. saveEnded enables the form again, and
            // the progress display takes its state and its cancel step from the session.
            setEnabled(false);
            m_repeatTab->showProgress([this] { return m_session->seriesSave(); }, [this] { m_session->stopSave(); });
            return;
        }
        // After a refused write failedField() is None, which has no line edit. target is then null
        // and the focus stays where it was.
        const NoteField f = m_session->failedField();
        QWidget* target = f == NoteField::Note ? static_cast<QWidget*>(m_note) : field(f);
        if (target) {
            // The field's tab is brought to the front first, because a widget on a hidden tab
            // cannot take the focus. A field above the sheet belongs to no tab and leaves the
            // sheet as it is.
            for (int t = 0; t < m_tabs->count(); ++t)
                if (m_tabs->widget(t)->isAncestorOf(target))
                    m_tabs->setCurrentIndex(t);
            target->setFocus();
            if (auto* e = qobject_cast<QLineEdit*>(target))
                e->selectAll();
        }
        return;
    }
    // The session's answer is reported before the dialog hides. finish() deletes the form only
    // through deleteLater(), so the call after it still has a living object.
    finish(m_session->response());
    QDialog::accept();
}

void NoteForm::pressClose()
{
    reject();
}

// The common way out for the Close button, the Esc key and postClose(). Once finish() has run,
// only the dialog itself is closed, so an entry already written is not cancelled afterwards.
void NoteForm::reject()
{
    if (!m_finished) {
        m_session->cancel();
        finish(RequestCancelled);
    }
    QDialog::reject();
}

void NoteForm::postClose()
{
    // Queued, so the form closes only after the code now running has returned to the event loop.
    // If the form is destroyed before that, Qt drops the call.
    QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
}

void NoteForm::closeEvent(QCloseEvent* e)
{
    // While the entry is being saved, its progress window's Cancel is the way back.
    if (m_session->saveUnderWay()) {
        e->ignore();
        return;
    }
    // QDialog::closeEvent() below calls reject() on a visible dialog; m_finished, set here, keeps
    // it from cancelling a second time.
    if (!m_finished) {
        m_session->cancel();
        finish(RequestCancelled);
    }
    QDialog::closeEvent(e);
}

void NoteForm::changeEvent(QEvent* e)
{
    // The form cannot be minimised.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QDialog::changeEvent(e);
}

// The picture scaled to fit its place, keeping its proportions. Scaled while
// hidden, it would take the hidden label's size and show cut off.
void NoteForm::showPicture()
{
    // With no picture loaded, or before the layout has given the label a size, there is nothing to
    // scale; the next resize calls this again.
    if (m_picture.isNull() || m_image->width() <= 0 || m_image->height() <= 0)
        return;
    m_image->setPixmap(QPixmap::fromImage(m_picture.scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The Date, Start and Until prompts give up their Alt letter while the shown
// tab has a control of its own on that letter (the reminder's "Send a
// reminder", the repeat rule's "1st of month" and "Until", the log list's
// Delete): a letter two visible controls share would only move the focus
// between them.
void NoteForm::yieldHeadAltKeys()
{
    const auto altLetter = [](const QString& text) {
        // For "P&hone 2:" this gives H. A text without &, or with & at its very end, gives a null
        // character, which none of the three yielding prompts has.
        const qsizetype amp = text.indexOf(u'&');
        return amp >= 0 && amp + 1 < text.size() ? text[amp + 1].toUpper() : QChar();
    };
    QString taken;
    if (QWidget* page = m_tabs->currentWidget()) {
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Visibility is asked relative to the page, so controls hidden by the form are left
            // out and their letters stay free. Labels count only when they have a buddy, since
            // without one their letter moves no focus.
            if (!w->isVisibleTo(page))
                continue;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                taken += altLetter(b->text());
            else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
                taken += altLetter(l->text());
        }
    }
    // On the reminder tab "&Send a reminder" takes the S, so "&Start:" becomes "Start:". On a tab
    // without an S the kept text puts the letter back.
    for (const auto& [prompt, text] : m_yieldingPrompts)
        prompt->setText(taken.contains(altLetter(text)) ? QString(text).remove(u'&') : text);
}

bool NoteForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_image && e->type() == QEvent::Resize)
        showPicture();
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The test for view mode is needed because a read-only field still passes its key
            // presses to this filter. Returning true ends the event here, so the field does not
            // act on the key as well.
            for (NoteField f : {NoteField::Time, NoteField::TimeUntil, NoteField::RemindAt})
                if (o == field(f) && !m_session->viewOnly()) {
                    spinTime(f, key == Qt::Key_Up ? 1 : -1);
                    return true;
                }
        }
    }
    return QDialog::eventFilter(o, e);
}

void NoteForm::notify(int code, int, int32_t parameter)
{
    // Only a result of 1 calls for showing things again. The log list is refilled and the view
    // refreshed, but the line edits are left alone, so a notification does not disturb what is
    // being typed.
    if (handleNotification(m_ctx, *this, code, parameter, 3) == 1) {
        m_logPanel->refill();
        refreshView();
    }
}

void NoteForm::restorePlace()
{
    setUpWindow(this, {.place = kProcedure, .near = m_caller});
}

// Ends the call, from whichever way out: OK, cancel, closing, a delete or the destructor. Apart
// from OK and a delete, the session has to be cancelled before this, because the session is closed
// here.
void NoteForm::finish(int response)
{
    if (m_finished)
        return;
    // Set before anything else, because closing the session, the signal and the callback below can
    // all lead back into the form, and the guards elsewhere test this mark.
    m_finished = true;
    m_encryption->forget();
    m_session->close();
    m_ctx.removeWindow(this);
    // Read only after the session's close(), which leaves its response in the context. The
    // argument counts only when the context holds none.
    const int answer = m_ctx.response != NoResponse ? m_ctx.response : response;
    emit finishedWith(answer);
    if (m_done) {
        // The callback is moved out of the member before it is called, so it cannot run twice. It
        // must not delete the form directly, since the form is still used after it returns.
        FormDone done = std::move(m_done);
        m_done = nullptr;
        done(answer);
    }
    // A form that was shown deletes itself once control is back in the event loop. One that never
    // appeared is left to openNoteForm() or to the handler of the running delete.
    if (isVisible())
        deleteLater();
}

} // namespace kn
