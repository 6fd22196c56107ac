/*
 * Builds and runs the quick note window. startQuickNote makes a context, loads its settings and
 * opens a QuickNote on it; build() creates the controls, and open() registers, places and shows
 * the window. The toggles change a flag or box and call refreshView, which brings font, scroll
 * buttons and timer back in line with that state. Saving is split in two: save() checks the title
 * and starts a drawer picker, whose answer reaches fileIn() later, and m_saving marks the time
 * between.
 */
#include "drawers/quicknote/ui/quicknote.h"

#include "core/look/message.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "core/util/ui/storedtextedit.h"
#include "drawers/buttons/ui/notetimerbutton.h"
#include "drawers/mainlogic.h"
#include "drawers/ui/mainwindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kn {

namespace {
const QString kProcedure = QStringLiteral("Win:BlankNote");
} // namespace

// One set of hooks is shared by all notes. timerOptions has to be filled before a note is built,
// because build() takes the timer button's enabled state from it; changeNoteType is looked up at
// each save.
QuickNoteServices& quickNoteServices()
{
    static QuickNoteServices services;
    return services;
}

QuickNote::QuickNote(Context& ctx, int drawer) : RegisteredWidget(ctx), m_program(&ctx.program())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("BlankNote"));
    // This drawer gives the note its look. The drawer the note is filed in comes from the picker
    // and may be another.
    m_ctx.currentDrawer = drawer;
    getNSettings(m_ctx.settings, drawer);
    build();
}

// Finds a control by the object name given in build(); null when no child has that name.
QWidget* QuickNote::control(const QString& name) const { return findChild<QWidget*>(name); }

void QuickNote::build()
{
    auto* root = smallWindowColumn(this);

    auto* top = new QHBoxLayout;
    auto* prompt = new QLabel(QStringLiteral("&Name:"));
    prompt->setObjectName(QStringLiteral("TITLE:PROMPT"));
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("MYTITLE"));
    m_title->setToolTip(QStringLiteral("Title"));
    m_title->setMaxLength(kQuickNoteTitleMax);
    m_title->setContextMenuPolicy(Qt::CustomContextMenu);
    prompt->setBuddy(m_title);
    // The caption's time is taken anew at each change of the name, so it shows the last edit and
    // does not run on by itself.
    connect(m_title, &QLineEdit::textChanged, this,
            [this] { setWindowTitle(quickNoteCaption(m_title->text(), m_program->clock().now())); });
    connect(m_title, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_title->setFocus();
        QMenu menu(this);
        // titleMenuAction compares these words literally, so a label changed here must be changed
        // there too.
        for (const char* item : {"Cut", "Copy", "Paste", "Delete", "Select All"})
            menu.addAction(QLatin1String(item));
        // exec returns null when the menu is dismissed without a choice.
        if (QAction* a = menu.exec(m_title->mapToGlobal(at)))
            titleMenuAction(a->text());
    });
    top->addWidget(prompt);
    top->addWidget(m_title, 1);
    root->addLayout(top);

    auto* text = new StoredTextEdit;
    m_text = text;
    m_text->setObjectName(QStringLiteral("NNOTE"));
    m_text->setToolTip(QStringLiteral("The Note"));
    // 1999 characters at most: typing past them is refused and the counter
    // says so; a paste that does not fit is refused whole with a message.
    text->setLimits(NotesRecord::kNoteBytes, kQuickNoteTextMax);
    root->addWidget(m_text, 1);
    root->addWidget(makeStoredTextCounter(text));

    auto* bottom = new QHBoxLayout;
    m_fixed = new QCheckBox(QStringLiteral("Fi&xed Pitch Font"));
    m_fixed->setObjectName(QStringLiteral("FIXEDFONT"));
    m_fixed->setToolTip(QStringLiteral("Set fixed pitch font\r\n(Alt X)"));
    connect(m_fixed, &QCheckBox::toggled, this, [this] {
        checkBoxState(this, Look::of(m_ctx.settings, m_ctx.currentDrawer));
        refreshView();
    });
    m_timer = new QPushButton(QStringLiteral("Timer"));
    m_timer->setObjectName(QStringLiteral("PAUSETIMER"));
    // Keeps its designed look: the shared look takes the marker off the tip.
    m_timer->setToolTip(QStringLiteral("NOFIXClick to start a timer \r\n(Alt T)"));
    m_timer->setShortcut(QKeySequence(Qt::ALT | Qt::Key_T));
    m_timer->setEnabled(bool(quickNoteServices().timerOptions));
    connect(m_timer, &QPushButton::clicked, this, [this] {
        if (const auto& options = quickNoteServices().timerOptions)
            options(m_ctx, this, [] {});
    });
    // The pointer is not kept here; refreshView finds the timer object again through
    // NoteTimerButton::of.
    new NoteTimerButton(m_ctx, m_timer);
    m_upDownButton = new QToolButton;
    m_upDownButton->setObjectName(QStringLiteral("USCROLL"));
    // The flag is the state that fields() saves; refreshView then carries it over to the text and
    // the button.
    connect(m_upDownButton, &QToolButton::clicked, this, [this] {
        m_upDown = !m_upDown;
        refreshView();
    });
    m_leftRightButton = new QToolButton;
    m_leftRightButton->setObjectName(QStringLiteral("LSCROLL"));
    connect(m_leftRightButton, &QToolButton::clicked, this, [this] {
        m_leftRight = !m_leftRight;
        refreshView();
    });
    auto* saveButton = new QPushButton(QStringLiteral("Save"));
    saveButton->setObjectName(QStringLiteral("SAVENOTE"));
    saveButton->setToolTip(QStringLiteral("Save Note\r\n(Alt I)"));
    saveButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    connect(saveButton, &QPushButton::clicked, this, &QuickNote::save);
    auto* closeButton = new QPushButton(QStringLiteral("Close"));
    closeButton->setObjectName(QStringLiteral("CLOSE"));
    closeButton->setToolTip(QStringLiteral("Close Window\r\n(Alt C)"));
    closeButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    // Closing this way passes through closeEvent, which refuses while a save is waiting for its
    // drawer.
    connect(closeButton, &QPushButton::clicked, this, [this] { QWidget::close(); });
    bottom->addWidget(m_fixed);
    bottom->addWidget(m_timer);
    bottom->addStretch(1);
    bottom->addWidget(m_leftRightButton);
    bottom->addWidget(m_upDownButton);
    bottom->addSpacing(8);
    bottom->addWidget(saveButton);
    bottom->addWidget(closeButton);
    root->addLayout(bottom);
    resize(402, 270);   // the design size 201 x 108 in dialog units
}

QuickNoteFields QuickNote::fields() const
{
    // The values are matched by position: left-right comes before up-down here, but after it in
    // setScrollButtons. Two swapped flags would still compile.
    return {m_title->text(), m_text->toPlainText(), m_fixed->isChecked(), m_leftRight, m_upDown};
}

void QuickNote::open()
{
    prepareWindow(this, m_ctx);
    enterRegistry(WinNewNote);
    // The name is still empty and textChanged has not fired yet, so the first caption is set by
    // hand and begins with "Note - ".
    setWindowTitle(quickNoteCaption(QString(), m_program->clock().now()));
    // The quick note never writes its place; one put in the INI file by hand is used.
    setUpWindow(this, {.place = kProcedure, .readOnlyPlace = true});
    checkBoxState(this, Look::of(m_ctx.settings, m_ctx.currentDrawer));
    show();
    refreshView();
}

// Derives the whole view from the settings, the fixed-pitch box and the two scroll flags, so it
// can be called again after any change to them.
void QuickNote::refreshView()
{
    const Look look = Look::of(m_ctx.settings, m_ctx.currentDrawer);
    setNoteFont(m_text, look, m_fixed->isChecked(), 3);
    setScrollButtons(m_text, m_upDown, m_leftRight, m_upDownButton, false, m_leftRightButton, false);
    if (NoteTimerButton* timer = NoteTimerButton::of(this))
        timer->tick();
    updateRow();
}

// The commands work on the whole name, whatever part is selected. Cut passes the first two tests,
// so the name reaches the clipboard before it is cleared, and Paste replaces the name with the
// first 36 characters of the clipboard.
void QuickNote::titleMenuAction(const QString& item)
{
    QClipboard* cb = QGuiApplication::clipboard();
    m_title->setFocus();
    if (item == QLatin1String("Copy") || item == QLatin1String("Cut"))
        cb->setText(m_title->text());
    if (item == QLatin1String("Cut") || item == QLatin1String("Delete"))
        m_title->clear();
    if (item == QLatin1String("Paste"))
        m_title->setText(cb->text().left(kQuickNoteTitleMax));
    if (item == QLatin1String("Select All"))
        m_title->selectAll();
}

void QuickNote::save()
{
    // A second Save while the picker is open is ignored. The flag is cleared in fileIn alone, so a
    // picker must call done on cancel as well, with 0; otherwise the note could neither be saved
    // nor closed.
    if (m_saving)
        return;
    if (m_title->text().trimmed().isEmpty()) {
        myMessage(QStringLiteral("A title for the note is required!"), QStringLiteral("Warning"));
        m_title->setFocus();
        return;
    }
    m_saving = true;
    // The answer comes after this method may have returned. Should the note be gone by then, the
    // guarded pointer is null and the answer is dropped.
    QPointer<QuickNote> self(this);
    auto done = [self](int drawer) {
        if (self)
            self->fileIn(drawer);
    };
    if (const auto& pick = quickNoteServices().changeNoteType)
        pick(m_ctx, this, done);
    else
        pickNoteDrawer(m_ctx, this, done);
}

void QuickNote::fileIn(int drawer)
{
    // Cleared before anything else, because closeEvent would refuse the close that follows a
    // successful save.
    m_saving = false;
    if (drawer == 0)
        return;   // no drawer chosen: the note stays open as it was
    const QuickNoteSaved r = saveQuickNote(m_ctx, fields(), drawer);
    if (r.result == QuickNoteResult::Saved) {
        postClose();
        return;
    }
    if (r.result == QuickNoteResult::Failed)
        myMessage(QStringLiteral("This Note could not be saved"), QStringLiteral("Error"));
    if (r.result == QuickNoteResult::TooLong)
        myMessage(storedTextSaveRefusal(storedTextUsage(m_text->toPlainText(), NotesRecord::kNoteBytes, kQuickNoteTextMax)),
                  storedTextTooLongCaption(), QStringLiteral("Exclamation"));
    // The window stays open so that its text is not lost.
}

void QuickNote::notify(int code, int, int32_t parameter)
{
    if (handleNotification(m_ctx, *this, code, parameter, 0) == 1)
        refreshView();
}

void QuickNote::closeEvent(QCloseEvent* e)
{
    if (m_saving) {
        // The drawer picker is open on this note.
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

// Each note gets a context of its own. The window deletes itself when closed, so a caller must not
// keep the returned pointer beyond that.
QuickNote* startQuickNote(Program& program, const QString& drawer)
{
    Context* ctx = program.contexts().start();
    loadSettings(*ctx);
    ctx->request = NoRequest;
    ctx->response = NoResponse;
    auto* note = new QuickNote(*ctx, quickNoteDrawer(drawer));
    note->open();
    return note;
}

void pickNoteDrawer(Context& ctx, QWidget* parent, std::function<void(int drawer)> done)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("ChangeNoteType"));
    dialog->setWindowTitle(QStringLiteral("Select move destination icon"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* grid = new QGridLayout(dialog);
    // Shared by the button handlers and the finished handler, which run after this function has
    // returned. It stays 0 unless a drawer button is clicked.
    auto chosen = std::make_shared<int>(0);
    int i = 0;
    for (int drawer : kNoteDrawerButtons) {
        QString name;
        // The settings list counts from 0, so drawer 4 is entry 3. A drawer outside the list, or
        // one with a blank name, is shown as "Drawer 4".
        if (drawer >= 1 && size_t(drawer) <= ctx.settings.drawers.size())
            name = ctx.settings.drawers[size_t(drawer - 1)].nName.trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Drawer ") + QString::number(drawer);
        // The shortcut digit is the button's position, not its drawer number: the first button
        // answers to Alt+1 whichever drawer it stands for.
        auto* b = new QPushButton(QLatin1Char('&') + QString::number(i + 1) + QLatin1Char(' ') + name);
        b->setObjectName(QStringLiteral("DRAWER") + QString::number(drawer));
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog, chosen, drawer] {
            *chosen = drawer;
            dialog->accept();
        });
        // Two buttons to a row: i = 3 lands in row 1, column 1. Six drawers fill rows 0 to 2,
        // which leaves row 3 for Cancel.
        grid->addWidget(b, i / 2, i % 2);
        ++i;
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CANCEL"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    grid->addWidget(cancel, 3, 1);
    // finished comes for accept and reject alike, so done is called from this one place, with the
    // drawer or with 0.
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen, done = std::move(done)](int) { done(*chosen); });
    prepareWindow(dialog, ctx);
    setUpWindow(dialog, {});
    // open() shows the dialog and returns at once, so the caller goes on before a drawer is
    // picked.
    dialog->open();
}

void wireQuickNote(MainWindowServices& services, Program& program)
{
    // The hook keeps a reference to the program, which must therefore outlive the services.
    services.blankNote = [&program](const QString& drawer) { startQuickNote(program, drawer); };
}

} // namespace kn
