/*
 * Shows the windows that compose a mail, follow its sending and ask a subject for a mail link. A
 * send window loads the settings into its context, and on Send copies its fields into the
 * context's e-mail group and opens a progress window, which drives a BulkEmailRun on that same
 * context. The progress window reports back once through a callback: a run that completed closes
 * the send window, a stopped one leaves it open with its text. Both windows send each way of
 * closing through mayClose() and then finish(), so a close can be refused before anything is
 * cleaned up. The tags and the settings window are reached through the shared emailServices(),
 * which has to be filled before a send window is built.
 */
#include "exchange/email/ui/emailwindows.h"

#include "core/look/message.h"
#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/registry.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "core/util/ui/desktoplauncher.h"
#include "exchange/email/maillink.h"
#include "platform/trace.h"
#include "platform/durablefile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace kn {

namespace {

// Set by the SendEmailWindow constructor and cleared in its finish(). Being a QPointer it also
// turns null when the window is destroyed without a normal close, so the openers never bring back
// a dead window.
QPointer<SendEmailWindow> g_sendWindow;

// The bare icon name is kept in the kn_Icon property, while the icon itself is looked up with a
// leading "~": "OK.ico" is stored as it is and loaded as "~OK.ico".
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QString& icon, const QString& tip = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("kn_Icon", icon);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    b->setIcon(iconFor(QLatin1Char('~') + icon));
    return b;
}

// The object name matters beyond styling: control() finds the widgets by it, so renaming one
// breaks lookups by name. The text is read-only but can be selected with the mouse.
QLabel* boldValue(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Overwrites the text a field holds and empties it.
void wipeField(QLineEdit* field)
{
    if (!field)
        return;
    QString t = field->text();
    for (QChar& c : t)
        c = QLatin1Char(' ');
    field->setText(t);
    field->clear();
}

// Picks the folder in three steps: the current directory when there is no Documents folder, then
// the Kestrelon folder below Documents, made if missing, and plain Documents when making it fails.
// The caller therefore gets a path in every case.
QString findUserMailFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty() || !QFileInfo(docs).isDir())
        return QDir::currentPath();
    const QString own = docs + QStringLiteral("/Kestrelon");
    // An empty result from makePathDurably counts as success here. The existence test comes first,
    // so nothing is created when the folder is already there.
    if (QFileInfo(own).isDir() || makePathDurably(own).isEmpty())
        return own;
    myMessage(QStringLiteral("Can not make user directory ") + own, QStringLiteral("Error"), QStringLiteral("Exclamation"));
    return docs;
}

// The C locale keeps the AM/PM marks the same whatever the user's language is: 13:05:09 becomes
// "1:05:09 PM". A time not set yet gives an empty text, which leaves its label blank.
QString clockText(const QDateTime& t)
{
    return t.isValid() ? QLocale::c().toString(t.time(), QStringLiteral("h:mm:ss AP")) : QString();
}

} // namespace

EmailServices& emailServices()
{
    // Built at the first call and shared from then on; the reference stays valid until the program
    // ends. Callers fill the entries in place.
    static EmailServices services;
    return services;
}

SendEmailWindow* openSendEmailWindow() { return g_sendWindow.data(); }

// The menu replaces the field's standard one and works on the whole value, not on the selection.
// The field is also the context object of the connection, so the handler goes away with it.
void attachEditMenu(QLineEdit* field)
{
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field](const QPoint& at) {
        QMenu menu(field);
        const QString items[] = {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"),
                                 QStringLiteral("Delete"), QStringLiteral("Select All")};
        for (const QString& item : items)
            menu.addAction(item);
        QAction* chosen = menu.exec(field->mapToGlobal(at));
        // exec() returns null when the menu is dismissed without a choice.
        if (!chosen)
            return;
        const QString item = chosen->text();
        if (item == QLatin1String("Paste")) {
            // Paste replaces the whole value instead of inserting at the cursor. A field with a
            // maximum length cuts the pasted text to it.
            field->setText(QApplication::clipboard()->text());
        } else if (item == QLatin1String("Copy") || item == QLatin1String("Cut")) {
            // Cut shares this branch, since it is a copy followed by emptying the field. The
            // clipboard gets the full text even when just a part is selected.
            QApplication::clipboard()->setText(field->text());
            if (item == QLatin1String("Cut"))
                field->clear();
        } else if (item == QLatin1String("Delete")) {
            field->clear();
        } else {
            field->setFocus();
            field->selectAll();
        }
    });
}

// ---- Opening ---------------------------------------------------------------------------

SendEmailWindow* sendTheEMail(Context& ctx, QWidget* parent, const QString& drawer, const QString& recipient)
{
    // With a window already open the new drawer and recipient are dropped, so the mail being
    // written there is not disturbed.
    if (g_sendWindow) {
        bringWindowToFront(g_sendWindow);
        return g_sendWindow;
    }
    // The constructor registers the window in g_sendWindow and WA_DeleteOnClose frees it. The
    // returned pointer is therefore not the caller's to delete, and it dangles once the window has
    // closed.
    auto* w = new SendEmailWindow(ctx, parent, drawer, recipient, false);
    // open() returns at once, so the caller carries on while the window is up. The focus goes to
    // the subject because the To field is filled in already.
    w->open();
    w->subject()->setFocus();
    return w;
}

SendEmailWindow* sendTheEMailOnOwnContext(Program& program, const QString& drawer, const QString& recipient)
{
    // This test has to come before a context is started: a context begun here is ended by the new
    // window's destructor, and with no new window nothing would end it.
    if (g_sendWindow) {
        bringWindowToFront(g_sendWindow);
        return g_sendWindow;
    }
    Context* ctx = program.contexts().start();
    loadSettings(*ctx);
    // The last argument hands the context over to the window. There is no parent and show() is
    // used instead of open(), so this window blocks no other.
    auto* w = new SendEmailWindow(*ctx, nullptr, drawer, recipient, true);
    w->show();
    w->subject()->setFocus();
    return w;
}

// Unlike the send window this one is not limited to a single instance; each call makes a new
// window, which deletes itself on closing.
MailSubjectWindow* getMailSubject(Context& ctx, QWidget* parent, const QString& recipient)
{
    auto* w = new MailSubjectWindow(ctx, parent, recipient);
    w->open();
    w->subject()->setFocus();
    return w;
}

// ---- Send An Email --------------------------------------------------------------------

SendEmailWindow::SendEmailWindow(Context& ctx, QWidget* parent, const QString& drawer, const QString& recipient, bool ownContext)
    : QDialog(parent), m_ctx(ctx), m_program(&ctx.program())
{
    // Registered before the rest of the set-up, so that a call to an opener during construction
    // finds this window instead of making a second one.
    g_sendWindow = this;
    if (ownContext) {
        // A set m_ownCtx is what makes the destructor end the context; the caller's own context is
        // left running. The recipient is cut to 500 characters, so one of 620 loses its last 120.
        m_ownCtx = &ctx;
        m_handedOver = recipient.left(500);
    } else {
        // The entry whose recipient the To field shows: a single message goes
        // to it, even when the caller's list moves on while this window is open.
        m_openingEntry = ctx.cursors().notes.rec();
    }
    setObjectName(QStringLiteral("SendTheEMail"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!ownContext)
        setWindowModality(Qt::WindowModal);
    // The minimise button is left out of the flags on purpose: changeEvent() undoes a minimise
    // that comes about in another way.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Send An Email"));
    setWindowIcon(iconFor(QStringLiteral("~email.ico")));
    writeTrace(QStringLiteral("SendTheEMail"), QStringLiteral("open drawer ") + drawer.trimmed());

    // 1. The e-mail group, the settings, the drawer.
    m_ctx.email = EmailGroup{};
    // The general settings are loaded first, then getNSettings() runs for the current drawer. The
    // drawer must be set before that call and stays in the context, because showSettings() repeats
    // the same pair of calls later.
    loadSettings(m_ctx);
    // A drawer given as "08" becomes 8, as toInt() reads decimal by default. Text that is not a
    // number gives 0.
    m_ctx.currentDrawer = drawer.trimmed().toInt();
    getNSettings(m_ctx.settings, m_ctx.currentDrawer);
    // 2. The To field: who the mail goes to. With one contact tagged that is
    // the tagged contact, whichever entry the caller handed over.
    m_ctx.email.to = sendWindowTo(m_ctx, emailServices().tags, recipient);
    // Remembered from the opening, because the tags change as mail goes out. After a stopped run
    // it decides whether the To field may be rewritten from the tags or must keep what the user
    // has there. The count entry is tested before it is called since it can be empty.
    m_toFromTags = emailServices().tags.count && emailServices().tags.count() > 0;
    // 3. The user mail folder.
    m_userFolder = findUserMailFolder();

    // The fields take their first values from the settings and the e-mail group, so both must be
    // filled before this call.
    build();
    prepareWindow(this, m_ctx);
    setUpWindow(this, {.place = QStringLiteral("SendTheEMail"), .near = parent});
}

// The order counts. Deleting an unfinished sending window runs its callback, which uses this
// window's To field and context. The run was also built on that context, so the context is ended
// last.
SendEmailWindow::~SendEmailWindow()
{
    // The sending window goes first, while this window's members still live.
    delete m_bulk.data();
    wipeField(m_password);
    if (m_ownCtx)
        m_program->contexts().end(m_ownCtx);
}

QWidget* SendEmailWindow::control(const QString& name) const { return findChild<QWidget*>(name); }

// Lays the fields out on a four-column grid. The row counter moves on with the last widget of a
// row, so a new field must keep its row++ on the last addWidget or addLayout call of its row.
void SendEmailWindow::build()
{
    // This is a reference into the context, not a copy. The labels built from it do not follow
    // later changes, which is why showSettings() sets them again.
    const RegistrySettings& r = m_ctx.settings.registry;
    auto* grid = new QGridLayout(this);
    int row = 0;
    auto prompt = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    m_server = boldValue(this, QStringLiteral("MYSERVER"), r.myServer.trimmed());
    m_helo = boldValue(this, QStringLiteral("MYHELO"), r.myHelo.trimmed());
    m_from = boldValue(this, QStringLiteral("MYFROM"), r.myFrom.trimmed());
    grid->addWidget(prompt(QStringLiteral("MYSERVER:PROMPT"), QStringLiteral("SMTP server:")), row, 0);
    grid->addWidget(m_server, row, 1);
    grid->addWidget(prompt(QStringLiteral("MYHELO:PROMPT"), QStringLiteral("Helo:")), row, 2);
    grid->addWidget(m_helo, row++, 3);
    grid->addWidget(prompt(QStringLiteral("MYFROM:PROMPT"), QStringLiteral("From:")), row, 0);
    grid->addWidget(m_from, row, 1);
    m_config = makeButton(this, QStringLiteral("CONFIG"), QStringLiteral("C&hange Email settings"), QStringLiteral("MailConfig-16-64.ico"));
    // Read once while the window is built, so an options entry filled in later does not enable the
    // button of a window already open.
    m_config->setEnabled(bool(emailServices().options));
    grid->addWidget(m_config, row++, 2, 1, 2);

    m_to = new QLineEdit(m_ctx.email.to, this);
    m_to->setObjectName(QStringLiteral("MYEMAILTO"));
    // Setting the limit after the text also cuts the text: a prefilled To value longer than 1024
    // characters is shortened here.
    m_to->setMaxLength(1024);
    attachEditMenu(m_to);
    auto* toPrompt = prompt(QStringLiteral("MYTO:PROMPT"), QStringLiteral("&To:"));
    toPrompt->setBuddy(m_to);
    grid->addWidget(toPrompt, row, 0);
    grid->addWidget(m_to, row++, 1, 1, 3);

    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("MYEMAILSUBJECT"));
    // The same limit is applied again in copyToGroup(), so the two numbers should be changed
    // together.
    m_subject->setMaxLength(255);
    attachEditMenu(m_subject);
    auto* subjectPrompt = prompt(QStringLiteral("MYSUBJECT:PROMPT"), QStringLiteral("&Subject:"));
    subjectPrompt->setBuddy(m_subject);
    grid->addWidget(subjectPrompt, row, 0);
    grid->addWidget(m_subject, row++, 1, 1, 3);

    m_user = boldValue(this, QStringLiteral("AUTHUSER"), r.authUser.trimmed());
    m_passwordPrompt = prompt(QStringLiteral("AUTHPASSWORD:PROMPT"), QStringLiteral("&Password:"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("AUTHPASSWORD"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(35);
    m_password->setContextMenuPolicy(Qt::NoContextMenu);   // no copying a password out
    m_password->setText(r.authPassword);
    m_passwordPrompt->setBuddy(m_password);
    grid->addWidget(m_user, row, 1);
    grid->addWidget(m_passwordPrompt, row, 2);
    grid->addWidget(m_password, row++, 3);
    // Without a user name there is no log-on, so the user and password fields are hidden.
    // pressSend() uses the same condition to decide whether a password is needed, so the user is
    // not asked to fill a hidden field.
    const bool noUser = r.authUser.trimmed().isEmpty();
    m_user->setHidden(noUser);
    m_passwordPrompt->setHidden(noUser);
    m_password->setHidden(noUser);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("MYEMAILMESAGETEXT"));
    auto* textPrompt = prompt(QStringLiteral("MYTEXT:PROMPT"), QStringLiteral("&Message:"));
    textPrompt->setBuddy(m_text);
    grid->addWidget(textPrompt, row, 0, Qt::AlignTop);
    grid->addWidget(m_text, row, 1, 1, 3);
    // The message row takes the extra height when the window is made larger; the other rows keep
    // theirs.
    grid->setRowStretch(row++, 1);

    m_signature = new QLineEdit(this);
    m_signature->setObjectName(QStringLiteral("MYEMAILSIGNATURE"));
    m_signature->setMaxLength(254);
    auto* sigPrompt = prompt(QStringLiteral("MYEMAILSIGNATURE:PROMPT"), QStringLiteral("My Email Si&gnature:"));
    sigPrompt->setBuddy(m_signature);
    auto* sigLookup = makeButton(this, QStringLiteral("LOOKUPFILE"), QStringLiteral("..."), QStringLiteral("DocSearchB-16-64.ico"),
                                 QStringLiteral("Select text signaure file"));
    auto* sigRow = new QHBoxLayout;
    sigRow->addWidget(m_signature, 1);
    sigRow->addWidget(sigLookup);
    grid->addWidget(sigPrompt, row, 0);
    grid->addLayout(sigRow, row++, 1, 1, 3);

    m_attachments = new QLineEdit(this);
    m_attachments->setObjectName(QStringLiteral("MYEMAILATTACHEMNT"));
    m_attachments->setAcceptDrops(true);
    // The filter sees drag and drop events before the line edit does. Without it the edit would
    // handle dropped files itself, as text to insert.
    m_attachments->installEventFilter(this);
    attachEditMenu(m_attachments);
    auto* attPrompt = prompt(QStringLiteral("MYATTACHMENTS:PROMPT"), QStringLiteral("&Attachment(s):"));
    attPrompt->setBuddy(m_attachments);
    auto* attLookup = makeButton(this, QStringLiteral("ATTACHMENTS:LOOKUPFILE"), QString(), QStringLiteral("DocSearchB-16-64.ico"),
                                 QStringLiteral("Select One or More Attachments"));
    auto* attRow = new QHBoxLayout;
    attRow->addWidget(m_attachments, 1);
    attRow->addWidget(attLookup);
    grid->addWidget(attPrompt, row, 0);
    grid->addLayout(attRow, row++, 1, 1, 3);
    auto* note = new QLabel(QStringLiteral("(Multiple attachment selections permitted, Drag and Drop Supported)"), this);
    note->setObjectName(QStringLiteral("STRING1"));
    grid->addWidget(note, row++, 1, 1, 3);

    m_appendNote = new QCheckBox(QStringLiteral(" Append Contact &Note"), this);
    m_appendNote->setObjectName(QStringLiteral("APPENDCONTACTNOTE"));
    m_send = makeButton(this, QStringLiteral("SENDMAIL"), QStringLiteral("S&end"), QStringLiteral("OK.ico"), QStringLiteral("Send the e-mail"));
    m_send->setDefault(true);
    m_cancel = makeButton(this, QStringLiteral("CANCEL"), QStringLiteral("&C"), QStringLiteral("CLOSE.ICO"), QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_appendNote);
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, row++, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    resize(620, 520);

    connect(m_config, &QPushButton::clicked, this, &SendEmailWindow::showSettings);
    connect(m_send, &QPushButton::clicked, this, &SendEmailWindow::pressSend);
    connect(m_cancel, &QPushButton::clicked, this, &SendEmailWindow::pressCancel);
    connect(sigLookup, &QPushButton::clicked, this, [this] {
        auto* dialog = new QFileDialog(this, QStringLiteral("Select text signaure file"), m_userFolder,
                                       QStringLiteral("text file (*.txt);;All Files (*)"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        connect(dialog, &QFileDialog::fileSelected, this, &SendEmailWindow::signatureChosen);
        // A cancelled dialog passes an empty name, which signatureChosen() takes as "no signature"
        // and clears the field.
        connect(dialog, &QDialog::rejected, this, [this] { signatureChosen(QString()); });
        dialog->open();
    });
    connect(attLookup, &QPushButton::clicked, this, [this] {
        auto* dialog = new QFileDialog(this, QStringLiteral("Select One or More Attachments"), QDir::currentPath(),
                                       QStringLiteral("All Files (*)"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        connect(dialog, &QFileDialog::filesSelected, this, &SendEmailWindow::attachmentsChosen);
        connect(dialog, &QDialog::rejected, this, [this] { attachmentsChosen({}); });
        dialog->open();
    });
}

void SendEmailWindow::showSettings()
{
    // Opens the settings on this window's context. The work after it sits in the done callback,
    // because the entry point may return before the settings window has closed.
    const auto& options = emailServices().options;
    if (!options)
        return;
    copyToGroup();
    // The callback holds a QPointer because this window may be gone by the time the settings
    // window reports back.
    options(m_ctx, this, [w = QPointer<SendEmailWindow>(this)] {
        if (!w)
            return;
        // The changed server, HELO, sender and user show at once; after a
        // Cancel the settings are read from the file again.
        Context& ctx = w->m_ctx;
        loadSettings(ctx);
        getNSettings(ctx.settings, ctx.currentDrawer);
        const RegistrySettings& r = ctx.settings.registry;
        // Saved options forget the password: the next send asks for it.
        if (r.authPassword.isEmpty())
            wipeField(w->m_password);
        w->m_server->setText(r.myServer.trimmed());
        w->m_helo->setText(r.myHelo.trimmed());
        w->m_from->setText(r.myFrom.trimmed());
        w->m_user->setText(r.authUser.trimmed());
        const bool noUser = r.authUser.trimmed().isEmpty();
        w->m_user->setHidden(noUser);
        w->m_passwordPrompt->setHidden(noUser);
        w->m_password->setHidden(noUser);
    });
}

// Takes over the fields in one go, replacing whatever the group held. The cc and bcc lists are
// emptied because this window has no fields for them.
void SendEmailWindow::copyToGroup()
{
    EmailGroup& g = m_ctx.email;
    g.to = m_to->text();
    g.subject = m_subject->text().left(255);
    // The message editor has no length limit of its own, so the text is cut to kBodyLimit here.
    g.messageText = m_text->toPlainText().left(kBodyLimit);
    g.signature = m_signature->text().left(254);
    g.attachment = m_attachments->text();
    g.cc.clear();
    g.bcc.clear();
}

// Ends with the field empty, naming the chosen file, or naming its copy in the user mail folder. A
// name that is empty or not an existing file clears the field. If copying fails, the path as
// chosen stays, so the signature still points to a file.
void SendEmailWindow::signatureChosen(const QString& file)
{
    QString chosen = file;
    const QFileInfo fi(file);
    if (file.isEmpty() || !fi.isFile()) {
        // Comparing QDir objects instead of strings evens out differences in spelling such as a
        // trailing slash. A file that already lies in the folder is used where it is, which also
        // keeps the code below from removing it as its own old copy.
        chosen.clear();
    } else if (QDir(fi.absolutePath()) != QDir(m_userFolder)) {
        const QString copy = QDir(m_userFolder).filePath(fi.fileName());
        // QFile::copy does not overwrite, so an older signature of the same name has to go first.
        if (QFile::exists(copy))
            QFile::remove(copy);
        if (QFile::copy(file, copy) && QFileInfo(copy).isFile()) {
            chosen = copy;
            myMessage(QStringLiteral("Your signature file ") + fi.fileName() + QStringLiteral(" was copied to the ") + m_userFolder
                          + QStringLiteral(" folder."),
                      QStringLiteral("Signature copied"), QStringLiteral("Exclamation"));
        }
    }
    m_signature->setText(chosen);
}

void SendEmailWindow::attachmentsChosen(const QStringList& files)
{
    if (files.isEmpty()) {
        m_attachments->clear();   // a cancelled dialog empties the list
        return;
    }
    // Starts from the text in the field, so a second selection adds to the first, and paths typed
    // by hand are kept.
    QString list = m_attachments->text();
    for (const QString& f : files)
        list = appendAttachment(list, QDir::toNativeSeparators(f));
    m_attachments->setText(list);
}

bool SendEmailWindow::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_attachments) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // Drag-enter and drag-move events both derive from QDropEvent, so one cast serves the
            // two. Both are accepted because a drag goes on sending move events after it has
            // entered.
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                QString list = m_attachments->text();
                // Links that are not local files are passed over, yet the drop still counts as
                // handled. Dropping one web link and two files adds the two files; dropping the
                // link alone leaves the list as it was.
                for (const QUrl& u : d->mimeData()->urls())
                    if (u.isLocalFile())
                        list = appendAttachment(list, u.toLocalFile());
                m_attachments->setText(list);
                d->acceptProposedAction();
                return true;
            }
        }
    }
    // Drags without URLs, such as plain text, end up here and are left to the line edit's normal
    // handling.
    return QDialog::eventFilter(o, e);
}

// Checks the password, then hands the message to a new progress window and returns while that
// window is working. The outcome arrives later in the callback given to it.
void SendEmailWindow::pressSend()
{
    // m_bulk is set while a run's window is up, so a second press cannot start the same mail
    // again.
    if (m_bulk)
        return;
    // The progress window reads its subject from the e-mail group, so the fields must be copied
    // before it is built.
    copyToGroup();
    RegistrySettings& r = m_ctx.settings.registry;
    const QString typed = m_password->text().trimmed();
    // The password is asked for before anything goes out, so no message
    // leaves without the log-on the settings call for.
    if (!r.authUser.trimmed().isEmpty() && typed.isEmpty()) {
        myMessage(QStringLiteral("A password is required for this user!"), QStringLiteral("Password required"), QStringLiteral("Exclamation"));
        m_password->setFocus();
        return;
    }
    if (!r.authUser.trimmed().isEmpty() && typed != r.authPassword) {
        // Kept in memory for this run only; never written anywhere.
        r.authPassword = typed;
        setSessionSmtpPassword(typed);
    }
    m_bulk = new BulkEmailWindow(m_ctx, this, m_handedOver, [w = QPointer<SendEmailWindow>(this)](bool stopped) {
        if (!w)
            return;
        // Cleared before close(), because mayClose() would otherwise find the progress window
        // still set and try to close it a second time while it is finishing.
        w->m_bulk = nullptr;
        // A run that stopped on an error keeps the window and its message.
        if (!stopped) {
            w->close();
            return;
        }
        // The contacts mailed have lost their tags: the To field names the
        // ones another Send would mail.
        if (w->m_toFromTags && emailServices().tags.count && emailServices().tags.count() >= 1)
            w->m_to->setText(sendWindowTo(w->m_ctx, emailServices().tags, QString()));
    });
    // The run must know the entry before start(), since that calls prepare(). On a context of its
    // own the recipient was already given to the constructor, so no entry is set.
    if (!m_handedOver)
        m_bulk->run().setCurrentEntry(m_openingEntry);
    m_bulk->start();
}

// reject() leads to done(), so Cancel passes the same mayClose() test as the title bar's close
// button.
void SendEmailWindow::pressCancel() { reject(); }


void SendEmailWindow::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // The window cannot be minimised.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

// close() on the progress window may ask the user. On a No its close is refused and m_bulk stays
// set, which keeps this window open too. On a Yes its callback resets m_bulk and this window may
// close.
bool SendEmailWindow::mayClose()
{
    if (m_bulk) {
        m_bulk->close();
        if (m_bulk)
            return false;
    }
    return true;
}

// Runs its steps once. The guard is needed because QDialog::closeEvent rejects a dialog that is
// still visible, which comes back here through done() after closeEvent() has already called it.
void SendEmailWindow::finish()
{
    if (m_closing)
        return;
    m_closing = true;
    // Every tag of the main window's list goes, whether sent or not.
    if (emailServices().tags.freeTags)
        emailServices().tags.freeTags();
    // A main thread number of 0 means there is nobody to tell, so no notification is sent.
    if (m_program->mainThread != 0)
        m_program->contexts().notify(m_program->mainThread, Notify::ClearTags, 0, m_ctx.threadNumber());
    // The caller's context outlives this window, so the addresses and the text are removed from it
    // here.
    m_ctx.email = EmailGroup{};
    wipeField(m_password);
    // Released now instead of in the destructor: deletion on close is deferred, and an opener
    // called in between should make a new window, not bring back this one.
    if (g_sendWindow == this)
        g_sendWindow = nullptr;
}

// Reached by Cancel and the Escape key. Returning without calling the base class keeps the dialog
// open.
void SendEmailWindow::done(int r)
{
    if (!mayClose())
        return;
    finish();
    QDialog::done(r);
}

void SendEmailWindow::closeEvent(QCloseEvent* e)
{
    if (!mayClose()) {
        e->ignore();
        return;
    }
    finish();
    // For a visible dialog the base class calls reject(), so done() runs mayClose() and finish()
    // again; both have nothing left to do by then.
    QDialog::closeEvent(e);
}

// ---- Sending Email ------------------------------------------------------------------

BulkEmailWindow::BulkEmailWindow(Context& ctx, QWidget* parent, std::optional<QString> handedOver, std::function<void(bool)> done)
    : QDialog(parent), m_ctx(ctx), m_run(std::make_unique<BulkEmailRun>(ctx, emailServices().tags, std::move(handedOver))),
      m_done(std::move(done))
{
    setObjectName(QStringLiteral("Win:BulkEmail"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Sending Email"));
    setWindowIcon(iconFor(QStringLiteral("~Email.ico")));

    auto* root = new QVBoxLayout(this);
    m_subject = boldValue(this, QStringLiteral("MYEMAILSUBJECT"), ctx.email.subject.trimmed());
    root->addWidget(m_subject);
    auto* progressLabel = new QLabel(QStringLiteral("Current progress"), this);
    progressLabel->setObjectName(QStringLiteral("STRING10"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("EMAIL:PROGRESS"));
    m_progress->setRange(0, 100);
    m_progress->setToolTip(QStringLiteral("The share of the queued mail dealt with: sent, or refused by the server"));
    root->addWidget(progressLabel);
    root->addWidget(m_progress);
    auto* toLabel = new QLabel(QStringLiteral("Current transmission address"), this);
    toLabel->setObjectName(QStringLiteral("STRING11"));
    m_to = boldValue(this, QStringLiteral("MYEMAILTO"), QString());
    root->addWidget(toLabel);
    root->addWidget(m_to);

    auto* grid = new QGridLayout;
    auto value = [this](const QString& name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setMinimumWidth(90);
        return l;
    };
    // Places a prompt and its value side by side and stores the value label in the member passed
    // by reference. A pair takes the columns c and c + 1, so c is 0 or 2 in this four-column grid.
    auto add = [&](int r, int c, const QString& name, const QString& text, QLabel*& field) {
        auto* p = new QLabel(text, this);
        p->setObjectName(name + QStringLiteral(":PROMPT"));
        field = value(name);
        grid->addWidget(p, r, c);
        grid->addWidget(field, r, c + 1);
    };
    add(0, 0, QStringLiteral("EMAILSTAGGED"), QStringLiteral("Addresses tagged:"), m_tagged);
    add(0, 2, QStringLiteral("BEGINTIME"), QStringLiteral("Begin time:"), m_beginTime);
    add(1, 0, QStringLiteral("LEFTTOQUEUE"), QStringLiteral("Left to queue:"), m_leftToQueue);
    add(1, 2, QStringLiteral("ELAPSEDTIME"), QStringLiteral("Elapsed time:"), m_elapsed);
    add(2, 0, QStringLiteral("QCOUNT"), QStringLiteral("Total queued:"), m_queued);
    add(2, 2, QStringLiteral("ENDTIME"), QStringLiteral("End time:"), m_endTime);
    add(3, 0, QStringLiteral("SENDCOUNT"), QStringLiteral("Transmissions completed:"), m_sendCount);
    root->addLayout(grid);

    auto* notSentLabel = new QLabel(QStringLiteral("Not sent:"), this);
    notSentLabel->setObjectName(QStringLiteral("NOTSENT:PROMPT"));
    m_notSent = new QListWidget(this);
    m_notSent->setObjectName(QStringLiteral("NOTSENT"));
    m_notSent->setMaximumHeight(90);
    root->addWidget(notSentLabel);
    root->addWidget(m_notSent);

    m_pause = makeButton(this, QStringLiteral("PAUSE"), QStringLiteral("&Pause"), QStringLiteral("STOP.ICO"));
    m_cancel = makeButton(this, QStringLiteral("CANCEL"), QStringLiteral("&Cancel"), QStringLiteral("CLOSE.ICO"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pause);
    buttons->addWidget(m_cancel);
    root->addLayout(buttons);
    resize(460, 420);

    connect(m_pause, &QPushButton::clicked, m_run.get(), &BulkEmailRun::togglePause);
    // Cancel does not stop the run directly: reject() goes through done(), where mayClose() can
    // ask first and finish() then stops it.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_run.get(), &BulkEmailRun::changed, this, &BulkEmailWindow::refresh);
    connect(m_run.get(), &BulkEmailRun::closeRequested, this, [this] { postWindowClose(this); });
    prepareWindow(this, m_ctx);
    setUpWindow(this, {.place = QStringLiteral("Win:BulkEmail"), .near = parent});
}

// Covers a window destroyed without a close, for example along with its parent: the opener is told
// that the run stopped. After a normal close finish() has emptied m_done and nothing is called.
// The run is a member and still exists while this body executes.
BulkEmailWindow::~BulkEmailWindow()
{
    if (m_done) {
        auto done = std::move(m_done);
        m_done = nullptr;
        done(true);
    }
}

QWidget* BulkEmailWindow::control(const QString& name) const { return findChild<QWidget*>(name); }

// The window is opened before prepare() so that it is already up during the preparation. The
// refresh afterwards shows the resulting state even if the run signalled no change.
void BulkEmailWindow::start()
{
    open();
    m_run->prepare();
    refresh();
}

// Reads the complete state from the run each time instead of tracking single changes, so it can be
// called at any moment and any number of times.
void BulkEmailWindow::refresh()
{
    const BulkEmailRun& r = *m_run;
    m_progress->setValue(r.progressPercent());
    m_to->setText(r.currentTo());
    m_tagged->setText(QString::number(r.addressesTagged()));
    m_leftToQueue->setText(QString::number(r.leftToQueue()));
    m_queued->setText(QString::number(r.totalQueued()));
    m_sendCount->setText(QString::number(r.transmissionsCompleted()));
    m_beginTime->setText(clockText(r.beginTime()));
    m_endTime->setText(clockText(r.endTime()));
    const qint64 s = r.elapsedSeconds();
    // Minutes and seconds are padded to two digits, hours are not: 3725 seconds give 1, 62 % 60 =
    // 2 and 5, shown as "1:02:05".
    m_elapsed->setText(QStringLiteral("%1:%2:%3").arg(s / 3600).arg((s / 60) % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0')));
    m_pause->setText(r.pauseText());
    m_pause->setEnabled(r.pauseEnabled());
    m_pause->setVisible(r.pauseVisible());
    m_cancel->setText(r.cancelText());
    // The list only grows: the lines not shown yet are added.
    const QStringList lines = r.notSent();
    if (m_notSent->count() > lines.size())
        m_notSent->clear();
    // With two lines shown and five reported, mid(2) adds the last three. Lines are compared by
    // count alone, so this relies on earlier lines keeping their text. A list that became shorter
    // was emptied above and is filled again in full.
    if (m_notSent->count() < lines.size())
        m_notSent->addItems(lines.mid(m_notSent->count()));
}

bool BulkEmailWindow::mayClose()
{
    // The question comes up just while messages are still to go, with No as the default answer.
    // Once a close is agreed, m_closing stops it from being asked again when the base class's
    // closeEvent leads back here through done().
    if (!m_closing && m_run->stillSending()) {
        const int answer = myMessage(m_run->closeQuestion(), QStringLiteral("Email Sending"), QStringLiteral("Question"),
                                     MessageButton::Yes | MessageButton::No, MessageButton::No);
        if (answer != MessageButton::Yes)
            return false;
    }
    m_closing = true;
    return true;
}

void BulkEmailWindow::done(int r)
{
    if (!mayClose())
        return;
    finish();
    QDialog::done(r);
}

void BulkEmailWindow::closeEvent(QCloseEvent* e)
{
    if (!mayClose()) {
        e->ignore();
        return;
    }
    finish();
    QDialog::closeEvent(e);
}

void BulkEmailWindow::finish()
{
    // Stopped before the results are read, so the verdict below is taken from a run that has been
    // told to end.
    m_run->stop();
    // The send window (and its text) stays after a run that sent nothing.
    const bool stopped = !m_run->allSent() || m_run->transmissionsCompleted() == 0;
    // The callback is moved out and the member emptied before the call. It can close the send
    // window and so cause further calls into this one, and it must not fire twice. A second
    // finish() or the destructor then finds nothing to report.
    if (m_done) {
        auto done = std::move(m_done);
        m_done = nullptr;
        done(stopped);
    }
}

// ---- What is the subject of the EMail? ---------------------------------------------------

MailSubjectWindow::MailSubjectWindow(Context& ctx, QWidget* parent, const QString& recipient)
    : QDialog(parent), m_ctx(ctx), m_recipient(recipient.left(499))
{
    // The field shows at most 99 characters, while m_recipient keeps up to 499 for the link: of a
    // 150-character recipient the first 99 are shown and all 150 are used.
    setObjectName(QStringLiteral("Win:GetMailSubject"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("What is the subject of the EMail?"));
    setWindowIcon(iconFor(QStringLiteral("~Email.ico")));

    auto* grid = new QGridLayout(this);
    auto* toPrompt = new QLabel(QStringLiteral("Mail To:"), this);
    toPrompt->setObjectName(QStringLiteral("MAILTO:PROMPT"));
    m_mailTo = new QLineEdit(recipient.trimmed().left(99), this);
    m_mailTo->setObjectName(QStringLiteral("MAILTO"));
    m_mailTo->setReadOnly(true);
    auto* subjectPrompt = new QLabel(QStringLiteral("EMail &subject:"), this);
    subjectPrompt->setObjectName(QStringLiteral("EMAILSUBJECT:PROMPT"));
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("EMAILSUBJECT"));
    m_subject->setMaxLength(99);
    subjectPrompt->setBuddy(m_subject);
    attachEditMenu(m_subject);
    grid->addWidget(toPrompt, 0, 0);
    grid->addWidget(m_mailTo, 0, 1);
    grid->addWidget(subjectPrompt, 1, 0);
    grid->addWidget(m_subject, 1, 1);
    auto* ok = makeButton(this, QStringLiteral("OKBUTTON"), QStringLiteral("C&ompose EMail"), QStringLiteral("Email.ico"));
    ok->setDefault(true);
    auto* cancel = makeButton(this, QStringLiteral("CANCELBUTTON"), QStringLiteral("Do not send"), QStringLiteral("CLOSE.ICO"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(420);
    connect(ok, &QPushButton::clicked, this, &MailSubjectWindow::pressCompose);
    connect(cancel, &QPushButton::clicked, this, &MailSubjectWindow::pressCancel);
    prepareWindow(this, m_ctx);
    setUpWindow(this, {.place = QStringLiteral("Win:GetMailSubject"), .near = parent});
}

MailSubjectWindow::~MailSubjectWindow() = default;

// Builds a mail link from the stored recipient, not from the shorter text on display, and passes
// it to the desktop. An empty link means no usable address was found.
void MailSubjectWindow::pressCompose()
{
    const QUrl link = mailLink(m_recipient, m_subject->text());
    if (link.isEmpty())
        myMessage(QStringLiteral("There is no valid e-mail address to write to:|") + m_recipient.trimmed(), QStringLiteral("Error"),
                  QStringLiteral("Exclamation"));
    else if (!desktopLauncher().openUrl(link))
        myMessage(QStringLiteral("The link could not be opened:|") + link.toString(), QStringLiteral("Error"), QStringLiteral("Exclamation"));
    // The window closes after an error message as well, so another try means opening it again.
    close();
}

void MailSubjectWindow::pressCancel() { reject(); }

} // namespace kn
