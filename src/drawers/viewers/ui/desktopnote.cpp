/*
 * Builds and runs the window that shows one stored entry on three tabs, for text, contact data and
 * picture, above a row of action buttons. startDesktopNote loads the entry and opens the window;
 * showAll then fills the widgets, and refreshView brings sync, picture, tab colours and timer up
 * to date. The entry lives in the context's Notes cursor, which loadEntry and showEntry refill and
 * the other methods read through entry(). Notifications lead back to the same steps. The entry,
 * log and timer forms share the context, so m_busy keeps a second one from starting while one is
 * open.
 */
#include "drawers/viewers/ui/desktopnote.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"

#include "core/look/message.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/mailrecipient.h"
#include "drawers/buttons/ui/notetimerbutton.h"
#include "drawers/panel/fieldicons.h"
#include "drawers/panel/ui/fieldicons.h"
#include "drawers/viewers/desktopnote.h"
#include "drawers/viewers/ui/viewerstarts.h"
#include "notes/ui/noteform.h"
#include "platform/daynumber.h"
#include "platform/inifile.h"
#include "platform/picture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kn {

namespace {

// Serves both as the name under which the window's place is looked up and as the procedure name
// passed when the copy icon is set.
const QString kProcedure = QStringLiteral("Win:PostIt");
const QString kPhonePicture = QStringLiteral("P(###) ###-####Pb");

QLabel* makeLabel(const QString& name, const QString& text = {})
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

} // namespace

// The base class gets the context's follower field and the pair of codes that this kind of viewer
// follows and unfollows with. Only the widgets are created here; they stay without entry data
// until loadEntry has run and open() calls showAll.
DesktopNote::DesktopNote(Context& ctx, const ViewerBlock& block)
    : FollowingViewer(ctx, block, {&Context::followPostIt, Notify::FollowPostIt, Notify::UnfollowPostIt, "Win:PostIt", "a dynamic note change"},
                      QStringLiteral("PostIt")),
      m_program(&ctx.program())
{
    setWindowTitle(QStringLiteral("Window"));
    build();
}

// This is a reference into the context's cursor, not a copy. A later fetch on the same context
// changes what it shows, so values needed after a form has run must be taken out beforehand.
const NotesRecord& DesktopNote::entry() const { return m_ctx.cursors().notes.rec(); }

// Finds a widget by the object name given in build(), or null when there is none. Several callers
// use the result without a test, so a renamed object must be renamed in those calls too.
QWidget* DesktopNote::control(const QString& name) const { return findChild<QWidget*>(name); }

QPushButton* DesktopNote::button(const QString& name, const QString& text, const QString& tip, QKeySequence key)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(tip);
    if (!key.isEmpty())
        b->setShortcut(key);
    return b;
}

// Runs once per window. The widgets are then reused for later entries that the note follows, so
// nothing that depends on the entry is fixed here; the click handlers read the entry or the stored
// link at the moment of the click.
void DesktopNote::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(4);

    auto* top = new QHBoxLayout;
    makeSyncBox();
    m_name = makeLabel(QStringLiteral("NNAME"));
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_name->setMinimumHeight(22);
    // The name, date and category lines keep their own height: without a
    // visible tab the sheet is hidden and the free height goes below them.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    top->addWidget(m_sync);
    top->addWidget(m_name, 1);
    root->addLayout(top);

    auto* second = new QHBoxLayout;
    m_dateLine = makeLabel(QStringLiteral("DATESTRING"));
    m_category = makeLabel(QStringLiteral("DESCRIPTION"));
    m_dateLine->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_category->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The name and the category stand in rounded boxes: their text keeps clear of the corners.
    m_name->setIndent(4);
    m_category->setIndent(4);
    // The indent only pads the left; the right end of the text needs the same room.
    m_name->setContentsMargins(0, 0, 4, 0);
    m_category->setContentsMargins(0, 0, 4, 0);
    m_category->setMinimumHeight(20);
    second->addWidget(m_dateLine, 1);
    second->addWidget(m_category);
    root->addLayout(second);

    m_sheet = new QTabWidget;
    m_sheet->setObjectName(QStringLiteral("SHEET1"));
    m_sheet->setDocumentMode(true);

    // Tab 1: the note text.
    auto* noteTab = new QWidget;
    noteTab->setObjectName(QStringLiteral("TAB1"));
    auto* nv = new QVBoxLayout(noteTab);
    nv->setContentsMargins(2, 2, 2, 2);
    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("MYN:NNOTE"));
    m_note->setReadOnly(true);
    m_cryptic = makeLabel(QStringLiteral("CRYPTIC"), QStringLiteral("This note has been encrypted and can not be displayed."));
    m_cryptic->setWordWrap(true);
    nv->addWidget(m_note, 1);
    nv->addWidget(m_cryptic);
    nv->addStretch(0);
    // The tabs are added in the order of PostItTab and are later hidden rather than removed, so
    // the enum value stays valid as the tab index in setTabVisible and setCurrentIndex.
    m_tabs[PostItNoteTab] = noteTab;
    m_sheet->addTab(noteTab, QStringLiteral(" &1 Note"));

    // Tab 2: the contact data.
    auto* contactTab = new QWidget;
    contactTab->setObjectName(QStringLiteral("TAB2"));
    auto* grid = new QGridLayout(contactTab);
    grid->setContentsMargins(2, 2, 2, 2);
    const char* prompts[4] = {"Phone:", "Phone 2:", "Cell:", "FAX:"};
    const char* promptNames[4] = {"PHONENUMBER:PROMPT", "PHONENUMBER2:PROMPT", "CELLNUMBER:PROMPT", "FAXNUMBER:PROMPT"};
    const char* fieldNames[4] = {"MYN:PHONENUMBER", "MYN:PHONENUMBER2", "MYN:CELLNUMBER", "MYN:FAXNUMBER"};
    const char* callTips[3] = {"Call phone 1\r\n(Ctrl 1)", "Call phone 2\r\n(Ctrl 2)", "Call cell phone\r\n(Ctrl 3)"};
    for (int i = 0; i < 4; ++i) {
        m_phonePrompts[size_t(i)] = makeLabel(QLatin1String(promptNames[i]), QLatin1String(prompts[i]));
        m_phones[size_t(i)] = makeLabel(QLatin1String(fieldNames[i]));
        m_phones[size_t(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(m_phonePrompts[size_t(i)], i, 0);
        grid->addWidget(m_phones[size_t(i)], i, 1);
        // The fourth row, the fax number, gets no call button. For the others i = 0 gives SKYPE1
        // with Ctrl+1, and i = 2 gives SKYPE3 with Ctrl+3.
        if (i < 3) {
            auto* call = button(QStringLiteral("SKYPE") + QString::number(i + 1), QStringLiteral("Call"),
                                QLatin1String(callTips[i]), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
            m_calls[size_t(i)] = call;
            connect(call, &QPushButton::clicked, this, [this, i] {
                // The link is looked up on each click, because setupContact rewrites it for every
                // entry shown. An empty link means that calls are off or the number is blank.
                if (!m_callLinks[size_t(i)].isEmpty())
                    openViewerLink(m_ctx, m_callLinks[size_t(i)], false);
            });
            grid->addWidget(call, i, 2);
        }
    }
    m_emailPrompt = makeLabel(QStringLiteral("STRING1"), QStringLiteral("Email:"));
    m_email = makeLabel(QStringLiteral("MYN:EMAIL"));
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_emailPrompt, 4, 0);
    grid->addWidget(m_email, 4, 1, 1, 2);
    m_address = makeLabel(QStringLiteral("ADDRESSBOX"));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_address->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(m_address, 0, 3, 5, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(5, 1);
    m_tabs[PostItContactTab] = contactTab;
    m_sheet->addTab(contactTab, QStringLiteral(" &2 Contact"));

    // Tab 3: the picture.
    auto* imageTab = new QWidget;
    imageTab->setObjectName(QStringLiteral("TAB3"));
    auto* iv = new QHBoxLayout(imageTab);
    iv->setContentsMargins(2, 2, 2, 2);
    // The callback leads to showPicture, which reads the area's width and height afresh, so the
    // picture is fitted to the size the area has at that time.
    m_imageArea = new PictureArea([this] { showPicture(); });
    m_imageArea->setObjectName(QStringLiteral("IMAGEAREA"));
    m_image = new QLabel(m_imageArea);
    m_image->setObjectName(QStringLiteral("IMAGE"));
    // Hidden until showPicture has something to draw. The label is a child of the area and stands
    // in no layout, so the layout neither places nor sizes it.
    m_image->hide();
    iv->addWidget(m_imageArea, 1);
    auto* copy = button(QStringLiteral("COPYIMAGE"), QString(), QStringLiteral("Copy image to clipboard"));
    connect(copy, &QPushButton::clicked, this, [this] { image2ClipBoard(m_image, entry().imageName.trimmed()); });
    iv->addWidget(copy, 0, Qt::AlignTop);
    m_tabs[PostItImageTab] = imageTab;
    m_sheet->addTab(imageTab, QStringLiteral(" &3 Image"));
    // Covers a tab change made by the user. setupTabs blocks this signal while it rearranges the
    // tabs and colours them itself once at the end.
    connect(m_sheet, &QTabWidget::currentChanged, this, [this] { colourTabs(); });
    root->addWidget(m_sheet, 1);
    root->addStretch(0);

    // The button row.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(2);
    const ViewerServices& sv = viewerServices();
    auto* email = button(QStringLiteral("SENDEMAIL"), QStringLiteral("Email"), QStringLiteral("Send an Email\r\n(Alt E)"),
                         QKeySequence(Qt::ALT | Qt::Key_E));
    connect(email, &QPushButton::clicked, this, &DesktopNote::sendEmail);
    auto* folder = button(QStringLiteral("FOLDER"), QString(), QStringLiteral("Open Folder\r\n(Alt F)"));
    connect(folder, &QPushButton::clicked, this, [this] {
        if (!entry().folderName.trimmed().isEmpty())
            openViewerLink(m_ctx, entry().folderName, true);
    });
    auto* document = button(QStringLiteral("SHELLEXECUTE"), QString(), QStringLiteral("Open Docu&ment / Folder\r\n(Alt M)"));
    connect(document, &QPushButton::clicked, this, [this] {
        if (!entry().documentName.trimmed().isEmpty())
            openViewerLink(m_ctx, entry().documentName, false);
    });
    auto* web = button(QStringLiteral("INTERNET"), QString(), QStringLiteral("Access Web Page\r\n(Alt W)"));
    connect(web, &QPushButton::clicked, this, [this] {
        if (!entry().internet.trimmed().isEmpty())
            openViewerLink(m_ctx, entry().internet, false);
    });
    auto* app = button(QStringLiteral("APPNAME"), QString(), QStringLiteral("Run Application\r\n(Alt U)"));
    connect(app, &QPushButton::clicked, this, [this] {
        if (!entry().appName.trimmed().isEmpty())
            openViewerLink(m_ctx, entry().appName, false);
    });
    auto* appointment = button(QStringLiteral("SETAPPOINTMENT"), QStringLiteral("Date"), QStringLiteral("Create Appointment\r\n(Alt S)"),
                               QKeySequence(Qt::ALT | Qt::Key_S));
    connect(appointment, &QPushButton::clicked, this, &DesktopNote::createAppointment);
    auto* log = button(QStringLiteral("ADDLOG"), QStringLiteral("Log"), QStringLiteral("Add a log entry\r\n(Alt L)"),
                       QKeySequence(Qt::ALT | Qt::Key_L));
    // A button whose service is empty is disabled here, and the handler tests the service again
    // before it calls it.
    log->setEnabled(bool(sv.logForm));
    connect(log, &QPushButton::clicked, this, &DesktopNote::addLog);
    auto* timer = button(QStringLiteral("PAUSETIMER"), QStringLiteral("Timer"), QStringLiteral("Timer"));
    timer->setEnabled(bool(sv.timerOptions));
    connect(timer, &QPushButton::clicked, this, &DesktopNote::timerOptions);
    // Not kept in a member: refreshView finds it again through NoteTimerButton::of.
    new NoteTimerButton(m_ctx, timer);
    auto* decryptButton = button(QStringLiteral("DECRYPT"), QStringLiteral("Decrypt"),
                                 QStringLiteral("Temporarily decrypt the note\r\n(Alt D)"), QKeySequence(Qt::ALT | Qt::Key_D));
    connect(decryptButton, &QPushButton::clicked, this, &DesktopNote::decrypt);
    auto* editButton = button(QStringLiteral("EDIT"), QStringLiteral("Edit"), QStringLiteral("Change Note\r\n(Alt A)"),
                              QKeySequence(Qt::ALT | Qt::Key_A));
    connect(editButton, &QPushButton::clicked, this, &DesktopNote::edit);
    auto* close = button(QStringLiteral("CLOSE"), QStringLiteral("Close"), QStringLiteral("Close Window\r\n(Alt C)"),
                         QKeySequence(Qt::ALT | Qt::Key_C));
    connect(close, &QPushButton::clicked, this, [this] { QWidget::close(); });
    for (QPushButton* b : {email, folder, document, web, app, appointment, log, timer, decryptButton, editButton})
        bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(close);
    root->addLayout(bottom);
    resize(460, 300);
}

// ---- Opening --------------------------------------------------------------------

void DesktopNote::open()
{
    // The order matters from here on. The boxes around name and category must exist before
    // showAll, because showEntry colours them through frameBoxOf. The window gets its place before
    // show(), so it does not appear elsewhere first.
    prepareWindow(this, m_ctx);
    enterRegistry();
    Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    makeBox(m_name, look, {});
    makeBox(m_category, look, {});
    changeControlProp(control(QStringLiteral("COPYIMAGE")), LookProp::Icon, QStringLiteral("~Copy.ico"), kProcedure);
    showAll();
    nextViewer();
    checkBoxState(this, look);
    // The note never stores its place; a place put there by hand is used.
    // Notes opened one after another (reminders that fire together) would
    // lie on top of each other: each further one steps aside.
    setUpWindow(this, {.place = kProcedure, .readOnlyPlace = true, .stepAside = true});
    show();
    // Comes after show(), when the layout has given the image area its size; showPicture scales to
    // that size.
    refreshView();
}

// Reads the block's entry into the cursor and switches the context to the entry's drawer and that
// drawer's settings, which the show methods depend on. On failure it leaves an empty record and
// error 35, keeps the previous drawer and returns false.
bool DesktopNote::loadEntry()
{
    Cursor<NotesRecord>& c = m_ctx.cursors().notes;
    // The buffer is emptied first so that no field of an earlier entry remains. The id set next is
    // the key that the fetch searches by.
    c.rec() = NotesRecord{};
    c.rec().sysId = m_block.imageSysId;
    if (m_block.imageSysId <= 0 || c.fetch(SysIdKey) != DbOk) {
        c.rec() = NotesRecord{};
        m_ctx.setError(35, QStringLiteral("Record Not Found"));
        return false;
    }
    // An entry with nDate 3 switches to drawer 3, while one that carries a date switches to drawer
    // 8. The settings are read after that, since they depend on the drawer.
    m_ctx.currentDrawer = viewerDrawerOf(c.rec());
    getNSettings(m_ctx.settings, m_ctx.currentDrawer);
    return true;
}

// showEntry must come first: it refills the cursor and sets the address label, and the other two
// read from these. The picture is not drawn here but in refreshView.
void DesktopNote::showAll()
{
    showEntry();
    setupTabs();
    setupContact();
}

void DesktopNote::showEntry()
{
    // Uses the drawer and settings that loadEntry left in the context. This method reads the entry
    // again but does not switch the drawer, so after a change that may move the entry, loadEntry
    // has to run first.
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    const DrawerSettings& ns = m_ctx.settings.ns;
    myHide(ns.hideLog == 1, control(QStringLiteral("ADDLOG")));
    // Shown or not, it works only once the log form exists.
    if (QWidget* log = control(QStringLiteral("ADDLOG")); log && !viewerServices().logForm)
        log->setEnabled(false);

    // The entry as it is stored now (a missing one leaves the buffer cleared).
    Cursor<NotesRecord>& c = m_ctx.cursors().notes;
    const int32_t id = m_block.imageSysId;
    c.rec() = NotesRecord{};
    c.rec().sysId = id;
    // Unlike loadEntry, this sets no error. An entry deleted in the meantime shows as an empty
    // note with the title "Window".
    if (id <= 0 || c.fetch(SysIdKey) != DbOk)
        c.rec() = NotesRecord{};
    const NotesRecord& e = c.rec();
    // Category 0 means none, and the first test keeps it from matching a row with id 0. An id that
    // is not in the table ends the same way, with an empty category record.
    const auto category = m_ctx.program().tables().categories.find(
        [&](const CategoryRecord& r) { return e.category != 0 && r.sysId == e.category; });
    m_ctx.cat = category ? *category : CategoryRecord{};

    if (m_ctx.cat.sysId != 0) {
        m_category->setText(m_ctx.cat.decription.trimmed());
        for (QLabel* l : {m_name, m_dateLine, m_category})
            setCategoryColor(l, m_ctx.cat);
        setCategoryBoxColors(frameBoxOf(m_name), m_ctx.cat, look);
        setCategoryBoxColors(frameBoxOf(m_category), m_ctx.cat, look);
    } else {
        m_category->setText(QStringLiteral("-- no category --"));
        // The empty category record borrows the drawer's colours for uncategorised entries, so
        // that setCategoryColor can serve both branches.
        m_ctx.cat.foreColor = ns.browseUncatF;
        m_ctx.cat.backColor = ns.browseUncat;
        for (QLabel* l : {m_name, m_dateLine, m_category})
            setCategoryColor(l, m_ctx.cat);
        setUncatBoxColors(frameBoxOf(m_name), look);
        setUncatBoxColors(frameBoxOf(m_category), look);
    }
    setScrollButtons(m_note, e.udScroll != 0, e.lrScroll != 0, nullptr, true, nullptr, true);
    // The label takes the first 40 characters, while the window title takes the whole trimmed
    // name.
    m_name->setText(e.nName.left(40));
    setWindowTitle(e.nName.trimmed().isEmpty() ? QStringLiteral("Window") : e.nName.trimmed());
    m_dateLine->setText(postItDateLine(e, m_ctx.currentDrawer));
    m_dateLine->setVisible(!m_dateLine->text().isEmpty());

    setNoteFont(m_note, look, e.fixedFont != 0, ns.transNote ? 1 : 0);
    // A shown entry starts from its stored text: a decryption lasts only until then.
    m_decrypted = false;
    // The box is emptied rather than just hidden, so neither the previous entry's text nor an
    // earlier decryption stays in it.
    if (e.encrypt)
        m_note->clear();
    else
        m_note->setPlainText(kn::noteText(e));

    const QString address = postItAddress(e);
    // Set before setupContact runs, which hides the label when its text is empty.
    m_address->setText(address);
    setFontColor(m_address, ns.fg, look);
}

void DesktopNote::setupTabs()
{
    const NotesRecord& e = entry();
    const PostItTabs t = postItTabs(e, m_ctx.settings.ns);
    {
        // Hiding a tab or choosing another would emit currentChanged for each step and colour
        // half-arranged tabs. The inner block ends the blocking before colourTabs is called below.
        const QSignalBlocker block(m_sheet);
        for (int i = 0; i < 3; ++i) {
            m_sheet->setTabVisible(i, t.visible[size_t(i)]);
            if (t.visible[size_t(i)])
                m_sheet->setTabText(i, t.caption[size_t(i)]);
        }
        // Each fill goes back to the first visible tab, so a refresh also leaves the tab the user
        // had chosen.
        if (t.first >= 0)
            m_sheet->setCurrentIndex(t.first);
    }
    m_sheet->tabBar()->setVisible(t.strip);
    // With no visible tab, first is -1 and the whole sheet goes; the name, date and category lines
    // and the button row remain.
    m_sheet->setVisible(t.first >= 0);
    if (t.visible[PostItImageTab]) {
        FieldIconRequest r;
        r.kind = LinkImage;
        r.link = e.imageName;
        r.drawer = m_ctx.currentDrawer;
        const FieldIconPlan plan = fieldIconPlan(r);
        m_image->setToolTip(plan.tip);
    }
    m_picture.reset();
    colourTabs();
}

// Sets more than the contact tab: the e-mail button, the switch between note text and encrypted
// prompt, the call buttons and the link buttons are decided here too. It relies on showEntry
// having filled the cursor and the address label.
void DesktopNote::setupContact()
{
    const NotesRecord& e = entry();
    const DrawerSettings& ns = m_ctx.settings.ns;
    const RegistrySettings& reg = m_ctx.settings.registry;
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    // When the drawer hides contact data, postItTabs keeps the tab hidden, so its labels can be
    // left as they are.
    if (ns.hideContact == 0) {
        // The order must match the prompts in build(): phone, phone 2, cell, fax. The record check
        // in hasContactData uses another order, which does not matter there.
        const QString* numbers[4] = {&e.phoneNumber, &e.phoneNumber2, &e.cellNumber, &e.faxNumber};
        for (int i = 0; i < 4; ++i) {
            const bool blank = numbers[i]->trimmed().isEmpty();
            myHide(blank, m_phonePrompts[size_t(i)]);
            myHide(blank, m_phones[size_t(i)]);
            m_phones[size_t(i)]->setText(blank ? QString() : formatPattern(numbers[i]->trimmed(), kPhonePicture).trimmed());
            if (!blank)
                setFontColor(m_phonePrompts[size_t(i)], -1, look);
        }
        const bool noMail = e.eMail.trimmed().isEmpty();
        myHide(noMail, m_emailPrompt);
        myHide(noMail, m_email);
        m_email->setText(e.eMail.trimmed());
        myHide(m_address->text().isEmpty(), m_address);
    }
    auto* email = control(QStringLiteral("SENDEMAIL"));
    myHide(e.eMail.isEmpty(), email);
    if (!e.eMail.isEmpty())
        email->setEnabled(reg.useDefaultMail == 1 ? bool(viewerServices().sendEmail) : bool(viewerServices().mailSubject));

    // Encrypted text: the prompt and the decrypt button instead of the text.
    if (e.encrypt) {
        // The text box stays hidden until decrypt() succeeds. The decrypt button is shown even
        // without a decrypt service, but is then disabled.
        myHide(true, m_note);
        myHide(false, m_cryptic);
        myHide(false, control(QStringLiteral("DECRYPT")));
        control(QStringLiteral("DECRYPT"))->setEnabled(bool(viewerServices().decrypt));
    } else {
        myHide(ns.hideNote != 0 || kn::noteText(e).trimmed().isEmpty(), m_note);
        myHide(true, m_cryptic);
        myHide(true, control(QStringLiteral("DECRYPT")));
    }

    const QString* callNumbers[3] = {&e.phoneNumber, &e.phoneNumber2, &e.cellNumber};
    // Either setting turns off all three call buttons, whatever numbers the entry has.
    const bool noCalls = ns.hideApplications != 0 || reg.noSkype != 0;
    for (int i = 0; i < 3; ++i) {
        QPushButton* call = m_calls[size_t(i)];
        m_callLinks[size_t(i)] = noCalls ? QString() : callLink(*callNumbers[i]);
        if (m_callLinks[size_t(i)].isEmpty()) {
            myHide(true, call);
            continue;
        }
        setThemedIcon(call, QStringLiteral("Chat1"), m_ctx.currentDrawer);
        myHide(false, call);
    }

    struct LinkButton {
        const char* name;
        int kind;
        // Points into the cursor's record, so it is valid only while this method runs and nothing
        // refills the buffer.
        const QString* link;
        bool standardText;
    };
    const LinkButton links[] = {
        {"FOLDER", LinkFolder, &e.folderName, true},
        {"SHELLEXECUTE", LinkDocument, &e.documentName, false},
        {"APPNAME", LinkApp, &e.appName, false},
        {"INTERNET", LinkWeb, &e.internet, false},
    };
    for (const LinkButton& l : links) {
        FieldIconRequest r;
        r.kind = l.kind;
        r.link = *l.link;
        r.standardText = l.standardText;
        r.noSkype = reg.noSkype != 0;
        r.drawer = m_ctx.currentDrawer;
        // The cast is not checked at run time. It holds because the four names belong to push
        // buttons made by button(); a name in the table without such a widget would pass a null
        // pointer on.
        fieldIcons(static_cast<QAbstractButton*>(control(QLatin1String(l.name))), r);
    }
}

// Asks the tab and not the record, so the decision made by postItTabs in setupTabs stays the only
// one. It must therefore run after setupTabs.
void DesktopNote::showPicture()
{
    if (!m_imageArea || !m_sheet->isTabVisible(PostItImageTab)) {
        myHide(true, m_image);
        return;
    }
    m_picture.show(m_image, entry().imageName, m_imageArea->width(), m_imageArea->height(), m_ctx.settings.ns.hideImage != 0);
}

void DesktopNote::colourTabs()
{
    setTabColors(this, Look::of(m_ctx.settings, m_ctx.currentDrawer), 0, true, 0, 0, 0);
}

// Updates what can change without the entry being read again. It uses the record as it stands in
// the cursor, so callers that expect changed data run loadEntry or showAll first.
void DesktopNote::refreshView()
{
    // Comes first, so that a changed sync box is acted on before the rest of the window is brought
    // up to date.
    actOnSync();
    showPicture();
    colourTabs();
    if (NoteTimerButton* timer = NoteTimerButton::of(this))
        timer->tick();
    updateRow();
}

// ---- Following -----------------------------------------------------------------

void DesktopNote::followBlock(const ViewerBlock& b)
{
    if (b.imageSysId == 0)
        return;   // an empty block: nothing was sent
    // The entry has a desktop note already: that one comes to the front instead.
    if (!takeBlock(b) || !loadEntry())
        return;
    // The new entry can belong to another drawer, and loadEntry has just switched to it, so the
    // window is prepared again before the fields are filled.
    prepareWindow(this, m_ctx);
    showAll();
    refreshView();
}

// Fills the window even when loading failed. The cursor is then empty, so all three tabs are off
// and the sheet disappears; only the preparation for the drawer is left out.
void DesktopNote::refreshFromRecord(bool loaded)
{
    if (loaded)
        prepareWindow(this, m_ctx);
    showAll();
    refreshView();
}

void DesktopNote::notify(int code, int, int32_t parameter)
{
    switch (code) {
    case Notify::UnfollowPostIt: unfollowed(); break;
    case Notify::Refresh: {
        const bool loaded = loadEntry();
        // The window is brought up to date before the warning appears, so the old entry no longer
        // stands behind the message.
        refreshFromRecord(loaded);
        if (!loaded)
            myMessage(QStringLiteral("Programm error in WIN:Postit||") + m_ctx.errorText, QStringLiteral("Warning"));
        break;
    }
    // The notification only says that a block is waiting. The block itself is fetched from the
    // mailbox by the caller's number and the viewer kind.
    case Notify::FollowPostIt: followBlock(takeFollowerBlock(m_block.caller, FollowerKind::PostIt)); break;
    default:
        // Other codes go to the shared handler, and its answer 1 asks for a refresh of this
        // window.
        if (handleNotification(m_ctx, *this, code, parameter, 0) == 1)
            refreshView();
        break;
    }
}

// ---- Buttons --------------------------------------------------------------------

void DesktopNote::sendEmail()
{
    const NotesRecord& e = entry();
    // The handler tests the recipient itself, because the button's visibility depends only on the
    // e-mail field not being empty.
    const QString recipient = entryMailRecipient(e);
    if (recipient.isEmpty())
        return;
    const ViewerServices& sv = viewerServices();
    if (m_ctx.settings.registry.useDefaultMail == 1) {
        if (sv.sendEmail)
            sv.sendEmail(m_ctx, this, formatNumber(qint64(m_ctx.currentDrawer), u"N2"), recipient);
    } else if (sv.mailSubject) {
        sv.mailSubject(m_ctx, this, recipient);
    }
}

// A form supplied through the services takes precedence over the built-in one. The caller must set
// ctx.request first, since the kind of action is not a parameter here. done is moved into just one
// of the two calls.
void DesktopNote::openEntryForm(const QString& name, int drawerOrDate, std::function<void(int)> done)
{
    if (const auto& form = viewerServices().entryForm) {
        form(m_ctx, this, name, drawerOrDate, std::move(done));
        return;
    }
    openNoteForm(m_ctx, this, name, drawerOrDate, 0, std::move(done));
}

void DesktopNote::createAppointment()
{
    // Only entries of drawers 1 to 7 can be turned into an appointment; in drawer 8 the entry
    // already counts as one.
    if (m_busy || m_ctx.currentDrawer < 1 || m_ctx.currentDrawer > 7)
        return;
    // Drawer and name are copied before the form opens, because the form works on the same context
    // and its cursor.
    const int drawer = m_ctx.currentDrawer;
    const QString name = entry().nName.left(39);
    // Passed where a drawer number could also stand: a day number above 7 tells the form that this
    // is a date of the appointments drawer.
    const int today = dayNumberFromDate(m_ctx.program().clock().today());
    // Set before the form opens and cleared in its callback. Until then another appointment, log,
    // timer or edit request on this window is ignored.
    m_busy = true;
    m_ctx.request = InsertRecord;
    openEntryForm(name, today, [this, drawer](int) {
        m_busy = false;
        // Brings the note's own entry back into the cursor, which refreshView reads for the
        // picture. The drawer is then set explicitly, so a note from drawer 3 returns to drawer 3
        // even if this read fails.
        loadEntry();
        m_ctx.currentDrawer = drawer;
        getNSettings(m_ctx.settings, drawer);
        refreshView();
    });
}

void DesktopNote::addLog()
{
    if (m_busy || !viewerServices().logForm)
        return;
    m_busy = true;
    m_ctx.request = InsertRecord;
    viewerServices().logForm(m_ctx, this, [this](int) {
        m_busy = false;
        // The log form changes no field shown here, so the entry is not loaded again.
        refreshView();
    });
}

void DesktopNote::timerOptions()
{
    if (m_busy || !viewerServices().timerOptions)
        return;
    m_busy = true;
    viewerServices().timerOptions(m_ctx, this, [this] {
        m_busy = false;
        refreshView();
    });
}

void DesktopNote::decrypt()
{
    if (!viewerServices().decrypt)
        return;
    // Reads the entry afresh and puts the encrypted view back, so that any result other than 1
    // leaves the prompt and the decrypt button showing.
    showAll();
    // The decryption works on a copy; the clear text goes only into the text
    // box, never into the record buffer, the table or the trace.
    QPointer<DesktopNote> self(this);
    viewerServices().decrypt(m_ctx, this, entry(), [self](int result, const NotesRecord& copy) {
        // The window can be closed while the user is still being asked; the guarded pointer is
        // then null and the result is dropped.
        if (!self)
            return;
        if (result == 1) {
            self->m_decrypted = true;
            myHide(true, self->m_cryptic);
            myHide(true, self->control(QStringLiteral("DECRYPT")));
            self->m_note->setPlainText(kn::noteText(copy));
            myHide(false, self->m_note);
            // The note tab shows even for a drawer that hides notes: the user asked for the text.
            self->m_sheet->setTabVisible(PostItNoteTab, true);
            self->m_sheet->setCurrentIndex(PostItNoteTab);
            // If the drawer hides notes and the entry has neither contact data nor picture to
            // show, setupTabs had hidden the whole sheet.
            self->m_sheet->setVisible(true);
        }
        self->colourTabs();
    });
}

void DesktopNote::edit()
{
    if (m_busy)
        return;
    // Reads the entry again before it is changed. If it has been deleted in the meantime, its id
    // is now 0 and no form opens.
    showAll();
    if (entry().sysId == 0)
        return;
    m_busy = true;
    m_ctx.request = ChangeRecord;
    // The name is empty because it is meant for new entries. nDate is passed as it is, since it
    // holds either the drawer or the appointment's date.
    openEntryForm(QString(), entry().nDate, [this](int) {
        m_busy = false;
        // The form may have moved the entry to another drawer, so the drawer and its settings are
        // renewed before showAll fills the window from them.
        loadEntry();
        showAll();
        refreshView();
    });
}

// ---- Window ----------------------------------------------------------------------

void DesktopNote::finished()
{
    m_note->clear();   // a decrypted text does not outlive the window
}

// ---- Opening ------------------------------------------------------------------------

DesktopNote* startDesktopNote(Program& program, const ViewerBlock& block)
{
    // Without a context there is no window and the result is null, as it is when the entry cannot
    // be read.
    Context* ctx = startViewerContext(program, block, WinPostIt);
    if (!ctx)
        return nullptr;
    auto* note = new DesktopNote(*ctx, block);
    // The entry is read before open(), so a failed note has neither entered the registry nor been
    // shown and can be deleted directly. nextViewer is a member call and has to come before the
    // delete.
    if (!note->loadEntry()) {
        // An entry that cannot be read opens nothing; a run goes on with the next one.
        note->nextViewer();
        delete note;
        return nullptr;
    }
    note->open();
    return note;
}

} // namespace kn
