/*
 * Builds and runs the options window, which edits the settings of one drawer at a time, and the
 * windows it opens for colours, the standard colour chart and theme files. Values go from the
 * controls through takeFields into the buffer s.ns, from there into the drawer's record, and on OK
 * to acceptOptions. m_snapshot, the remembered log layout, accompanies that buffer and is renewed
 * when another drawer or a theme takes its place. A switch of drawer keeps a fixed order: ask the
 * typed fields, take the controls, switch the buffer, load the controls again. The colour window
 * works on a separate ColourGroup that is applied only after OK, while the theme window works on
 * the settings themselves and reports its end through a callback.
 */
#include "exchange/options/ui/optionswindows.h"

#include "core/look/lookrules.h"
#include "core/look/message.h"
#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/helpbutton.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/notefont.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/context.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/settings/drawerlook.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/ui/typedfield.h"
#include "exchange/options/drawerpagerules.h"
#include "exchange/options/themefile.h"
#include "exchange/options/ui/drawerpages.h"
#include "exchange/options/ui/emailfields.h"
#include "exchange/options/ui/programpages.h"
#include "platform/ui/nestedloop.h"
#include "platform/ui/systemcolour.h"
#include "platform/durablefile.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QDir>
#include <QFormLayout>
#include <QKeySequence>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kn {

namespace {

// The drawer buttons in the window's order, with the key text of their tips.
// Each tip's key chooses its drawer's page.
struct DrawerButton {
    // Counted from 1, so the drawer's record is s.drawers[drawer - 1].
    int drawer;
    const char* key;
    // This is the key that acts; the text in key is only shown, so both must be changed together.
    QKeyCombination shortcut;
};
// build() appends one button per row to m_drawerButtons and loadDrawerPage pairs button i with row
// i again, so the order here is the order on the screen and no button may be added in between.
constexpr DrawerButton kDrawerButtons[] = {
    {8, " (F2 key)", Qt::Key_F2},           {2, " (F3 key)", Qt::Key_F3},
    {7, " (Ctrl-1)", Qt::CTRL | Qt::Key_1}, {3, " (Ctrl-2)", Qt::CTRL | Qt::Key_2},
    {1, " (Ctrl-3)", Qt::CTRL | Qt::Key_3}, {5, " (Ctrl-4)", Qt::CTRL | Qt::Key_4},
    {4, " (Ctrl-5)", Qt::CTRL | Qt::Key_5}, {6, " (Ctrl-6)", Qt::CTRL | Qt::Key_6},
    {9, " (Ctrl-7)", Qt::CTRL | Qt::Key_7}};

QString colourCss(int32_t colour)
{
    // QColor::name() gives "#rrggbb" without alpha, so transparency cannot pass through here. A
    // caller that may hold kTransparent has to test for it first, as the back lambda in
    // refreshSample does.
    return resolvedColour(colour).name();
}

} // namespace

OptionsServices& optionsServices()
{
    // Created at the first call and shared from then on. The window reads helpDoc anew at each
    // load and each press of Help, so a service set later is still noticed.
    static OptionsServices services;
    return services;
}

void optionsEditMenuAction(QWidget* field, const QString& item)
{
    auto* spin = qobject_cast<QAbstractSpinBox*>(field);
    // A spin box is not a line edit but contains one as a child; the text work below goes to that
    // child, while focus goes to the outer field. Any other kind of widget gives null and the
    // action does nothing.
    auto* edit = spin ? spin->findChild<QLineEdit*>() : qobject_cast<QLineEdit*>(field);
    if (!edit)
        return;
    // A spin takes a pasted or emptied text as typed; one it cannot take
    // stays as pasted, and the spin says so when it is left.
    auto settle = [spin] {
        // interpretText turns the text into the spin's value, and would replace a text it cannot
        // use. A refused text is therefore left alone, for typedFieldsTaken to find later.
        if (spin && !typedFieldRefusal(spin))
            spin->interpretText();
    };
    if (item == QLatin1String("Paste")) {
        // Paste replaces the whole text instead of inserting at the cursor. The trimming drops
        // line ends and blanks copied along with an address or a number. setText emits textChanged
        // but not textEdited.
        edit->setText(QApplication::clipboard()->text().trimmed());
        settle();
    } else if (item == QLatin1String("Copy") || item == QLatin1String("Cut")) {
        // The whole text is copied, whatever part of it is selected. For Cut this must come before
        // the clear, or the clipboard would receive an empty text.
        QApplication::clipboard()->setText(edit->text());
        if (item == QLatin1String("Cut")) {
            edit->clear();
            settle();
        }
    } else if (item == QLatin1String("Delete")) {
        // Empties the field, not just the selection, and leaves the clipboard as it was.
        edit->clear();
        settle();
    } else if (item == QLatin1String("Select All")) {
        // The focus is set first because receiving it can change the selection that selectAll
        // makes.
        field->setFocus();
        edit->selectAll();
    }
}

void attachOptionsEditMenu(QWidget* field)
{
    // The menu is hung on the outer widget, so optionsEditMenuAction gets the spin itself and can
    // settle its value. A spin's inner edit would otherwise answer the right click with its own
    // menu.
    auto* spin = qobject_cast<QAbstractSpinBox*>(field);
    if (spin)
        spin->findChild<QLineEdit*>()->setContextMenuPolicy(Qt::NoContextMenu);   // the spin's own menu answers
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    // The field is also the context object, so the connection ends with it and the captured
    // pointer is not used after that.
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field](const QPoint& at) {
        field->setFocus(Qt::MouseFocusReason);
        QMenu menu(field);
        // These words are both the labels and the commands: optionsEditMenuAction compares the
        // chosen text with them. A renamed or translated item must be changed in both places.
        for (const char* item : {"Cut", "Copy", "Paste", "Delete", "Select All"})
            menu.addAction(QLatin1String(item));
        // exec returns null when the menu is dismissed without a choice; the field then stays
        // untouched.
        if (const QAction* chosen = menu.exec(field->mapToGlobal(at)))
            optionsEditMenuAction(field, chosen->text());
    });
}

void bgColorButton(QPushButton* button, int32_t colour)
{
    // refreshSample passes the result of a lookup by name straight in, and that is null when no
    // button has the name.
    if (!button)
        return;
    // The swatch comes first, since the font colour for the transparent case is a change on top of
    // it.
    showColourSwatch(button, colour);
    // "T" in black on a transparent button.
    if (colour == kTransparent)
        changeControlProp(button, LookProp::FontColor, 0, QStringLiteral("BGColorButton"));
}

// ---- Options window ---------------------------------------------------------

// A page in a scroll area of the window's background: a page taller or
// wider than a small screen leaves room for the rest and scrolls.
static QScrollArea* scrolledPage(QWidget* page)
{
    // The area has no parent yet. The caller must put it into a tab widget or a stack, which then
    // owns it and, through it, the page.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // Lets the page grow with the area; without it the page would keep its own size in a larger
    // window.
    area->setWidgetResizable(true);
    area->setWidget(page);
    // setWidget switches the page's autoFillBackground on, so both calls have to come after it for
    // the window's background to show through.
    area->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    return area;
}

QDialog* openOptionsWindow(Context& ctx, QWidget* parent, int mode, std::function<void()> done)
{
    // Starts from the stored settings, before the constructor reads them to choose the drawer. ctx
    // is kept by reference in the window and in the handler below, so it must outlive the window.
    loadSettings(ctx);
    auto* w = new OptionsWindow(ctx, mode, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // After Cancel the queue is empty: the caller's load reads the file again.
    QObject::connect(w, &QDialog::finished, w, [&ctx, done = std::move(done)](int) {
        // finished comes after OK as well as after Cancel. The load stands before done so that the
        // caller's callback already sees the reloaded settings.
        loadSettings(ctx);
        if (done)
            done();
    });
    // open() returns at once; the caller gets a window that is already shown and deletes itself on
    // closing. Results are to be handled in done, not after this call.
    w->open();
    return w;
}

OptionsWindow::OptionsWindow(Context& ctx, int mode, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowModality(Qt::WindowModal);
    // The controls and page builders must exist before loadDrawerPage fills them further down.
    build();
    Settings& s = m_ctx.settings;
    // The buffer is prepared in order: choose the drawer, settle its default look, fill s.ns from
    // it, then remember the log layout of s.ns. A snapshot taken earlier would describe the
    // previous content of the buffer.
    const int drawer = optionsStartDrawer(s, mode);
    setDefaultDrawerLook(s, drawer, true);
    getNSettings(s, drawer);
    m_snapshot = rememberLogLayout(s.ns);
    // Needed even when the e-mail page follows: showEmailPage begins with takeFields, which reads
    // the controls back, so unloaded controls would put their empty values into the settings.
    loadDrawerPage();
    if (mode == 1)
        showEmailPage();
    // Escape is the close box: the edits stay in the caller's memory, unsaved.
    setUpWindow(this, {.near = parent ? parent->window() : nullptr, .escape = WindowSetup::Escape::CloseBox});
}

void OptionsWindow::build()
{
    setWindowIcon(QIcon::fromTheme(QStringLiteral("preferences-system")));
    auto* root = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    auto* email = new QPushButton(QStringLiteral("Email"), this);
    email->setObjectName(QStringLiteral("EMAILB"));
    email->setToolTip(QStringLiteral("Email setup (F4 key)"));
    // Set after the text, because a button's setText replaces its shortcut. This caption does not
    // change later, so the key can stay on the button itself.
    email->setShortcut(Qt::Key_F4);
    connect(email, &QPushButton::clicked, this, &OptionsWindow::showEmailPage);
    side->addWidget(email);
    for (const DrawerButton& b : kDrawerButtons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("DRAWER%1").arg(b.drawer));
        // The number is copied into the lambda as d, since b names a different row on each turn of
        // the loop.
        connect(button, &QPushButton::clicked, this, [this, d = b.drawer] { showDrawer(d); });
        // A separate QShortcut, because loadDrawerPage calls setText on the button again and
        // again, and each setText would clear a shortcut set on the button.
        auto* key = new QShortcut(QKeySequence(b.shortcut), this);
        connect(key, &QShortcut::activated, this, [this, d = b.drawer] { showDrawer(d); });
        m_drawerButtons.append(button);
        side->addWidget(button);
    }
    side->addStretch();
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setObjectName(QStringLiteral("HELP:2"));
    m_help->setToolTip(QStringLiteral("Help"));
    connect(m_help, &QPushButton::clicked, this, &OptionsWindow::pressHelp);
    side->addWidget(m_help);
    auto* chart = new QPushButton(QStringLiteral("Colors"), this);
    chart->setObjectName(QStringLiteral("DEFBUT:2"));
    chart->setToolTip(QStringLiteral("Standard Windows Colors"));
    connect(chart, &QPushButton::clicked, this, [] { openColourChart(); });
    side->addWidget(chart);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OKBUTTON"));
    connect(ok, &QPushButton::clicked, this, &OptionsWindow::pressOk);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCELBUTTON"));
    connect(cancel, &QPushButton::clicked, this, &OptionsWindow::pressCancel);
    side->addWidget(ok);
    side->addWidget(cancel);
    root->addLayout(side);

    // The order of the two addWidget calls counts: index 0 is the drawer page and index 1 the
    // e-mail page, as showDrawer, showEmailPage and onEmailPage assume.
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages, 1);

    // The drawer page.
    auto* drawerPage = new QWidget(m_pages);
    auto* dl = new QVBoxLayout(drawerPage);
    // The head: the drawer's name, icon and theme switches (filled by the
    // drawer pages), then the theme button.
    m_head = new QWidget(drawerPage);
    // The object name matches the name under which page() hands this widget to the builders.
    m_head->setObjectName(QStringLiteral("HEAD"));
    auto* top = new QHBoxLayout(m_head);
    top->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(m_head);
    auto* action = new QPushButton(QStringLiteral("Action"), drawerPage);
    action->setObjectName(QStringLiteral("IMPORTEXPORT"));
    action->setToolTip(QStringLiteral("Import or export the current color settings"));
    connect(action, &QPushButton::clicked, this, &OptionsWindow::importExport);
    m_tabs = new QTabWidget(drawerPage);
    m_tabs->setObjectName(QStringLiteral("SRED"));
    // The order fixes the tab indexes 0 to 4 that loadDrawerPage uses for captions and visibility,
    // and the names are what page() looks for.
    for (const char* page : {"NOTES", "LOG", "DATESAPPS", "CONTACTOPS", "GLOBAL"}) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(page));
        // The caption stays empty here; loadDrawerPage sets it, since number and text depend on
        // the drawer.
        m_tabs->addTab(scrolledPage(w), QString());
    }
    // Connected after the tabs are added: the first addTab already changes the current tab from
    // none to 0, and would otherwise run takeFields before there is anything to take.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        // A tab that a drawer switch hides moves the page on while the
        // controls still show the previous drawer: nothing is taken then.
        if (m_loadingPage)
            return;
        // The kit asked the fields before the user's switch; a switch made
        // otherwise asks them here, and takes nothing while one cannot take
        // its text (the kit shows it on its tab again).
        if (!typedFieldsTaken(this))
            return;
        // The values are taken and stored, but the controls are not loaded again, because the
        // edited drawer stays the same.
        takeFields();
        storeEditedDrawer(m_ctx.settings, m_snapshot);
    });
    dl->addWidget(m_tabs, 1);
    m_pages->addWidget(drawerPage);

    // The e-mail page.
    m_emailPage = new QWidget;
    // The stack holds the scroll area around this widget, not the widget itself, so m_emailPage is
    // kept for page() to return.
    m_emailPage->setObjectName(QStringLiteral("EMAIL"));
    m_pages->addWidget(scrolledPage(m_emailPage));

    // The builders fill the pages.
    addPage(makeDrawerPages(*this));   // NOTES and LOG
    // The program settings pages (DATESAPPS, CONTACTOPS, GLOBAL, EMAIL).
    addPage(makeEmailFields(*this));
    // Runs after the other builders have been made and added; takeFields and loadDrawerPage reach
    // these fields through programPagesOf, not through m_builders.
    fillProgramPages(m_ctx, this);   // the calendar, contact, system and e-mail settings
    // Added only now, after the builders have put their controls into the head, so that the
    // stretch pushes the Action button to the far right.
    top->addStretch();
    top->addWidget(action);
    // Wide enough for every column where the screen allows; a smaller screen
    // scrolls the pages.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // With 1920 x 1040 available the window gets 1100 x 700; with 1024 x 728 it gets 1008 x 688,
    // which leaves room for the frame and title bar.
    resize(std::min(1100, area.width() - 16), std::min(700, area.height() - 40));
}

// The theme button: the drawer's look goes to or comes from a theme file.
void OptionsWindow::importExport()
{
    // Brings the latest edits into the buffer, so an export writes what the controls show. The two
    // flags below are cleared after this step, so that values taken from the controls cannot set
    // them again before the store.
    takeFields();
    Settings& s = m_ctx.settings;
    s.ns.useDefaultColors = 0;
    s.ns.defaultWallpaper = 0;
    storeEditedDrawer(s, m_snapshot);
    // The folder has to exist before the default themes are put into it and before the theme
    // window shows it as its path.
    makePathDurably(appPaths().themePath);
    ensureDefaultThemes(appPaths().themePath);
    // The callback can run when the options window is already gone, hence the QPointer. It also
    // runs after Cancel in the theme window, so the reload below must do no harm when nothing was
    // imported.
    openThemeWindow(s, editedDrawer(), appPaths().themePath, this, [w = QPointer(this)] {
        if (!w)
            return;
        Settings& s = w->m_ctx.settings;
        // Asked again instead of captured, because the buffer decides which drawer is being
        // edited.
        const int drawer = w->editedDrawer();
        setDefaultDrawerLook(s, drawer, true, resetNoTheme);
        // An import may have changed the log layout, so the old snapshot no longer belongs to this
        // buffer. It is renewed before the controls are loaded.
        w->m_snapshot = rememberLogLayout(s.ns);
        w->loadDrawerPage();
    });
}

QWidget* OptionsWindow::page(const QString& name) const
{
    // Returned at once, as build() already gave the head its horizontal layout.
    if (name == QLatin1String("HEAD"))
        return m_head;
    // The e-mail page lies outside the tab widget, so a search there would not find it. The search
    // goes through the scroll areas down to the pages; an unknown name gives null, which the
    // caller must expect.
    QWidget* page = name == QLatin1String("EMAIL") ? m_emailPage : m_tabs->findChild<QWidget*>(name);
    // A page gets its layout when a builder first asks for it; a page nobody
    // asked for stays free for a builder that makes its own.
    if (page && !page->layout())
        new QVBoxLayout(page);
    return page;
}

void OptionsWindow::addPage(std::unique_ptr<OptionsPage> page)
{
    // A null builder is dropped here, so the loops in takeFields and loadDrawerPage can call their
    // entries without a test. They run in the order of adding.
    if (page)
        m_builders.push_back(std::move(page));
}

void OptionsWindow::storeDrawer(bool takeFirst)
{
    // False is for a caller that has just changed the buffer itself, as editColours does: the
    // controls still show the older values and could write them over the new ones.
    if (takeFirst)
        takeFields();
    Settings& s = m_ctx.settings;
    // The store comes first because the refresh below works on the settings and loadDrawerPage
    // then fills the buffer again; edits not yet stored could be lost on the way.
    storeEditedDrawer(s, m_snapshot);
    // The refresh gives the drawer its default icon, wallpaper and colours
    // where it asks for them, and the system colours without a theme.
    setDefaultDrawerLook(s, editedDrawer(), false, resetNoTheme);
    loadDrawerPage();
}

// No separate member holds the edited drawer: the id in the buffer is the one record of it, and
// changes when switchEditedDrawer fills the buffer.
int OptionsWindow::editedDrawer() const { return m_ctx.settings.ns.id; }
bool OptionsWindow::onEmailPage() const { return m_pages->currentIndex() == 1; }

// The controls' values into the buffer and the group (the update step).
void OptionsWindow::takeFields()
{
    Settings& s = m_ctx.settings;
    // A value typed into a spin is taken first; one it cannot take stays as
    // typed (the spin keeps its value) until OK or a switch refuses it.
    for (QAbstractSpinBox* spin : findChildren<QAbstractSpinBox*>())
        if (!typedFieldRefusal(spin))
            spin->interpretText();
    // The spins were settled above, so a page that reads a spin's value gets what the user typed.
    // The program pages follow last and may be absent.
    for (const auto& page : m_builders)
        page->take(s);
    if (ProgramPages* p = programPagesOf(this))
        p->take();
}

void OptionsWindow::showDrawer(int drawer)
{
    // A field with a text it cannot take stops the switch here, before anything is taken, and the
    // user stays on the current page.
    if (!typedFieldsTaken(this))
        return;
    takeFields();
    // Takes the old drawer's snapshot and returns the one for the new drawer; the result must be
    // kept, or the next store would compare against the wrong drawer.
    m_snapshot = switchEditedDrawer(m_ctx.settings, m_snapshot, drawer);
    // Leaves the e-mail page when that was showing.
    m_pages->setCurrentIndex(0);
    loadDrawerPage();
}

void OptionsWindow::showEmailPage()
{
    if (!typedFieldsTaken(this))
        return;
    takeFields();
    // The e-mail settings are edited together with the last drawer, the system one, so the buffer
    // moves there and that drawer's button becomes the bold one.
    m_snapshot = switchEditedDrawer(m_ctx.settings, m_snapshot, kDrawerCount);
    // loadDrawerPage writes a drawer title into the window, so the e-mail title below has to be
    // set after it.
    loadDrawerPage();
    m_pages->setCurrentIndex(1);
    setWindowTitle(QStringLiteral("Kestrelon options and utilities   - Email options -"));
}

void OptionsWindow::loadDrawerPage()
{
    Settings& s = m_ctx.settings;
    // An id outside the range, such as 0, falls back to the last drawer, so the index into
    // s.drawers stays within bounds.
    const int edited = s.ns.id >= 1 && s.ns.id <= kDrawerCount ? s.ns.id : kDrawerCount;
    for (int i = 0; i < m_drawerButtons.size(); ++i) {
        const DrawerButton& b = kDrawerButtons[i];
        const DrawerSettings& d = s.drawers[size_t(b.drawer - 1)];
        // Names are trimmed for display only; the record keeps its text. This call would also
        // clear a shortcut set on the button, which is why the keys are separate objects.
        m_drawerButtons[i]->setText(d.nName.trimmed());
        m_drawerButtons[i]->setToolTip(d.nName.trimmed() + QLatin1String(b.key));
        // The edited drawer gets its own form of the icon, chosen by the last argument, along with
        // the bold name set below.
        m_drawerButtons[i]->setIcon(iconFor(drawerBoxButtonIcon(b.drawer, d.icon, b.drawer == edited)));
        QFont f = m_drawerButtons[i]->font();
        f.setBold(b.drawer == edited);
        m_drawerButtons[i]->setFont(f);
    }
    // The column is as wide as the widest name in bold, so it never jumps.
    int widest = 0;
    for (QPushButton* button : m_drawerButtons) {
        QFont bold = button->font();
        bold.setBold(true);
        // Measured in bold even for the plain buttons. A name 70 pixels wide with a 16 pixel icon
        // asks for 70 + 16 + 32 = 118; the largest such sum becomes the minimum for the whole
        // column.
        const int text = QFontMetrics(bold).horizontalAdvance(button->text());
        widest = std::max(widest, text + button->iconSize().width() + 32);
    }
    for (QPushButton* button : m_drawerButtons)
        button->setMinimumWidth(widest);
    // Fills the buffer for this drawer. What follows, including the builders' load, reads s.ns, so
    // edits must have reached the drawer's record before this function is called.
    getNSettings(s, edited);
    const QString name = s.ns.nName.trimmed();
    const bool system = edited == kDrawerCount;
    if (system)
        s.ns.defaultIcon = 1;
    // The log tab takes number 2 when shown, which pushes the drawer's special tab to 3; with the
    // log hidden the special tab becomes 2 and the numbers have no gap.
    const bool logShown = s.ns.hideLog == 0;
    const QString n = logShown ? QStringLiteral("3") : QStringLiteral("2");
    // Stays true until the function returns, so it also covers the builders' load. Hiding the
    // current tab emits currentChanged, and the handler in build() would otherwise store old
    // control values into the new drawer.
    const QScopedValueRollback loading(m_loadingPage, true);
    // Only a shown tab keeps its key; the appointment, contact and system
    // pages share a number, as no drawer shows two of them.
    auto tab = [this](int index, const QString& caption, bool shown) {
        // A hidden tab loses its '&', so that " &3 Contact options " does not compete for the same
        // key with the tab that is shown.
        m_tabs->setTabText(index, shown ? caption : QString(caption).remove(u'&'));
        m_tabs->setTabVisible(index, shown);
    };
    tab(0, system ? QStringLiteral(" &1 ") + name + u' ' : QStringLiteral(" &1 Notes "), true);
    tab(1, QStringLiteral(" &2 Log "), logShown);
    // Drawer 8 has the appointment options and drawer 2 the contact options; the other drawers
    // hide both tabs.
    tab(2, QStringLiteral(" &") + n + QStringLiteral(" Appointment options "), edited == 8);
    tab(3, QStringLiteral(" &") + n + QStringLiteral(" Contact options "), edited == 2);
    // Drawer 9 shows its log tab too: the system page then takes the next number.
    tab(4, QStringLiteral(" &") + n + QStringLiteral(" System defaults "), system);
    setWindowTitle(QStringLiteral("Kestrelon options and utilities - Drawer options - ") + name
                   + QStringLiteral(" -"));
    for (const auto& page : m_builders)
        page->load(s);
    prepareWindow(this, s, edited);
    // Decided at each load, so the button follows a help service that is set or removed while the
    // window is open.
    m_help->setEnabled(bool(optionsServices().helpDoc));
    if (ProgramPages* p = programPagesOf(this))
        p->refresh();
}

void OptionsWindow::editColours(int tab)
{
    // The colour window must start from the current values, and the store after its OK does not
    // read the controls again.
    takeFields();
    DrawerSettings& ns = m_ctx.settings.ns;
    // The flag is derived from the background just before the copy, so that both agree in the
    // group and the sample.
    ns.transNote = ns.bg == kTransparent ? 1 : 0;
    // The colour window keeps a reference to this group and lives on after this function returns.
    // The finished handler holds a share in it, which keeps it alive as long as the connection.
    auto group = std::make_shared<ColourGroup>(ColourGroup::of(ns));
    auto* w = new ColourWindow(m_ctx.settings, ns.nName, *group, tab, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Set from outside, because the window's colour buttons do nothing without it. The window
    // itself is passed as parent, so the chooser opens over it.
    w->colourDialog = colourChoiceOf(m_ctx.program(), w);
    if (optionsServices().helpDoc)
        w->setHelp([this] { pressHelp(); });
    // The result codes are the reverse of QDialog's: 0 means OK and any other value means the
    // colours are dropped. The group is simply not applied then, so nothing has to be undone.
    connect(w, &QDialog::finished, this, [this, group, tab](int result) {
        if (result != 0)
            return;
        // Only the tab for which the window was opened is applied. storeDrawer(false) then stores
        // the buffer and reloads the controls, which still show the old colours.
        applyColourTab(*group, tab, m_ctx.settings.ns);
        storeDrawer(false);
    });
    centrePlaceOnDesktop(w, this);   // title bar on the screen
    w->open();
}

void OptionsWindow::pressOk()
{
    // The same three steps as in a switch of drawer: ask, take, then act. A refused field keeps
    // the window open with nothing saved.
    if (!typedFieldsTaken(this))
        return;
    takeFields();
    // The snapshot goes along for the log layout. The window closes only after a successful save,
    // as accept() leads to the reload in openOptionsWindow.
    const SaveResult saved = acceptOptions(m_ctx.settings, m_snapshot, settingsEnvironment());
    if (!saved.ok)
        return;   // the save showed its message; the edits stay for another try
    // A name left blank shows the drawer's default name (the file keeps it blank).
    addDrawerNames(m_ctx.settings, m_ctx.program().tables(),
                   [](const QString& caption, const QString& text) { myMessage(text, caption); });
    // Fills the buffer again, so that it too has the default name just given to a blank one.
    getNSettings(m_ctx.settings, editedDrawer());
    accept();
}

void OptionsWindow::pressCancel()
{
    // Must come before reject(), which emits finished at once: the handler in openOptionsWindow
    // then loads the settings, and edits still waiting would come into that load.
    discardOptions(m_ctx.settings);
    reject();
}

void OptionsWindow::pressHelp()
{
    // An empty function does nothing here, so calls from the button and from the colour window
    // need no test of their own.
    if (const auto& help = optionsServices().helpDoc)
        help(m_ctx, QStringLiteral("Options"));
}

// Restoring the state sends another WindowStateChange, but the minimised bit is clear by then, so
// it does not go round again. The mask leaves the other bits, such as maximised, as they are.
void OptionsWindow::changeEvent(QEvent* e)
{
    // The window is never minimised.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QDialog::changeEvent(e);
}

// ---- Colour window -------------------------------------------------------------

ColourWindow::ColourWindow(const Settings& s, const QString& drawerName, ColourGroup& group, int tab,
                           QWidget* parent)
    : QDialog(parent), m_group(group), m_listFont(s.registry.lNoteFontName), m_listFontSize(s.registry.lNoteFontSize)
{
    // m_group is the caller's object and is changed as the user chooses, not only on OK. It must
    // outlive the window, and the caller decides by the result whether to use it.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(colourWindowCaption(drawerName, tab));
    // Read from the group before the check boxes exist; they get their first state from it below.
    m_boxes = openTransparentBoxes(m_group);
    auto* root = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages);

    // The name does double duty: it names the button, and with a "C" added the label for the
    // colour's name, as in "BG" and "BGC". refreshSample finds both by these names. The member
    // pointer tells chooseColour which colour to change.
    struct Button {
        const char* name;
        const char* label;
        int32_t ColourGroup::*field;
        const char* caption;
    };
    // The five entries stand for tabs 1 to 5. The index also selects the text in notes and the
    // extra controls for p == 2, 3 and 4, so a page inserted here shifts all of these.
    const std::vector<std::vector<Button>> pages = {
        {{"BROWSEGRIDF", "Text and grid lines", &ColourGroup::browseGridF, "Select Browse header text color"},
         {"BROWSEGRID", "Background", &ColourGroup::browseGrid, "Select Browse background color"}},
        {{"GRB1", "Green bar effect color 1", &ColourGroup::grb1, "Select Browse green bar effect color 1"},
         {"GRB2", "Green bar effect color 2", &ColourGroup::grb2, "Select Browse green bar effect color 2"}},
        {{"FG", "Text", &ColourGroup::fg, "Select Notes text color"},
         {"BG", "Background", &ColourGroup::bg, "Select Notes background color"},
         {"BORDER", "Border", &ColourGroup::border, "Select Notes Border color"}},
        {{"BROWSEUNCATF", "Text", &ColourGroup::browseUncatF, "Select Uncategorized text color"},
         {"BROWSEUNCAT", "Background", &ColourGroup::browseUncat, "Select Uncategorized background color"}},
        {{"SCREENTEXT", "Text", &ColourGroup::screenText, "Select screen text color"},
         {"SELECTTEXT", "Selected text", &ColourGroup::selectText, "Select selected screen text color"},
         {"SELECTBACK", "Selected background", &ColourGroup::selectBack, "Select selected screen background color"},
         {"SELECTTABBACK", "Selected tab background", &ColourGroup::selectTabBack,
          "Select selected tab background color"}},
    };
    // One text per page, read as notes[p]; a page without its text would read past the end.
    const char* const notes[] = {
        "Browse header, grid lines. Option control titles, and group control titles.",
        "Green bar effect is used on help, Log browse from Main screen, and Log browse from the update screen.",
        "Notes colors are also used on all entry fields. ",
        "Rows without a category color, and the \"-- No Category --\" title, use these colors.",
        "The screen text color is used for the texts of every window."};
    for (size_t p = 0; p < pages.size(); ++p) {
        auto* page = new QWidget(m_pages);
        auto* grid = new QGridLayout(page);
        int row = 0;
        for (const Button& b : pages[p]) {
            auto* button = new QPushButton(page);
            button->setObjectName(QLatin1String(b.name));
            button->setFixedSize(48, 24);
            auto* nameLabel = new QLabel(page);
            nameLabel->setObjectName(QLatin1String(b.name) + u'C');
            grid->addWidget(new QLabel(QLatin1String(b.label), page), row, 0);
            grid->addWidget(button, row, 1);
            grid->addWidget(nameLabel, row, 2);
            const QString caption = QLatin1String(b.caption);
            // Field and caption are copied, since the pages table exists only while the
            // constructor runs.
            connect(button, &QPushButton::clicked, this, [this, field = b.field, caption] { chooseColour(field, caption); });
            ++row;
        }
        // The rows follow the order of the buttons: Text is row 0, Background 1 and Border 2, so
        // each box stands beside its own colour in column 3.
        if (p == 2) {
            m_borderT = new QCheckBox(QStringLiteral("Transparent"), page);
            m_borderT->setObjectName(QStringLiteral("BORDERT"));
            m_noteT = new QCheckBox(QStringLiteral("Transparent"), page);
            m_noteT->setObjectName(QStringLiteral("TRANSNOTE"));
            grid->addWidget(m_noteT, 1, 3);
            grid->addWidget(m_borderT, 2, 3);
        } else if (p == 3) {
            m_uncatT = new QCheckBox(QStringLiteral("Transparent"), page);
            m_uncatT->setObjectName(QStringLiteral("BROWSEUNCATT"));
            // Row 1 is the Background row of this page.
            grid->addWidget(m_uncatT, 1, 3);
        } else if (p == 4) {
            auto* example = new QLabel(QStringLiteral("This is selected text"), page);
            example->setObjectName(QStringLiteral("SELECTEDEXAMPLE"));
            example->setAutoFillBackground(true);
            // The four buttons fill rows 0 to 3, so the example goes to row 4. The increment moves
            // the note below it to row 6, with row 5 left empty.
            grid->addWidget(example, row++, 0, 1, 3);
        }
        auto* note = new QLabel(QLatin1String(notes[p]), page);
        note->setWordWrap(true);
        grid->addWidget(note, row + 1, 0, 1, 4);
        m_pages->addWidget(page);
    }
    // Tab 3 shows index 2, the notes colours; a value outside 1 to 5, such as 0, shows the first
    // page. The others are built all the same, and refreshSample fills them too.
    m_pages->setCurrentIndex(tab >= 1 && tab <= 5 ? tab - 1 : 0);
    if (m_borderT) {
        // The states are set before the connections below, so that opening the window does not
        // count as a toggle and change the group.
        m_borderT->setChecked(m_boxes.border);
        m_noteT->setChecked(m_boxes.noteBack);
        m_uncatT->setChecked(m_boxes.uncatBack);
        for (QCheckBox* box : {m_borderT, m_noteT, m_uncatT})
            connect(box, &QCheckBox::toggled, this, [this] {
                // All three boxes are read again on any toggle, so m_boxes and the screen agree
                // before the group is changed and redrawn.
                m_boxes = {m_borderT->isChecked(), m_noteT->isChecked(), m_uncatT->isChecked()};
                applyTransparentBoxes(m_group, m_boxes);
                refreshSample();
            });
    }

    // The sample: letter tabs, the list header, five rows and a note text.
    m_sample = new QWidget(this);
    // refreshSample finds the sample's parts by object name, so the names set below must stay the
    // same there.
    m_sample->setObjectName(QStringLiteral("SAMPLE"));
    auto* sl = new QGridLayout(m_sample);
    auto* letters = new QTabBar(m_sample);
    letters->setObjectName(QStringLiteral("LOCATORSHEET"));
    for (char c = 'A'; c <= 'N'; ++c)
        letters->addTab(QString(QLatin1Char(c)));
    sl->addWidget(letters, 0, 0, 1, 2);
    auto* header = new QPushButton(QStringLiteral("Browse header"), m_sample);
    header->setObjectName(QStringLiteral("HEADER"));
    header->setFlat(true);
    header->setAutoFillBackground(true);
    sl->addWidget(header, 1, 0, 1, 2);
    // The prefix chooses the colour: names with GB1 get grb1, those with GB2 get grb2. The ROW
    // labels beside them have neither and take the uncategorized background.
    const char* const bars[] = {"GB1_1", "GB2_1", "GB1_2", "GB2_2", "GB1_3"};
    for (int r = 0; r < 5; ++r) {
        auto* bar = new QLabel(r % 2 == 0 ? QStringLiteral("Green bar 1") : QStringLiteral("Green bar 2"), m_sample);
        bar->setObjectName(QLatin1String(bars[r]));
        bar->setAutoFillBackground(true);
        auto* cell = new QLabel(QStringLiteral("Row %1").arg(r + 1), m_sample);
        cell->setObjectName(QStringLiteral("ROW%1").arg(r + 1));
        cell->setAutoFillBackground(true);
        // Rows 0 and 1 hold the letter tabs and the header, so r = 0 to 4 fills rows 2 to 6 and
        // the note text follows in row 7.
        sl->addWidget(bar, r + 2, 0);
        sl->addWidget(cell, r + 2, 1);
    }
    auto* text = new QPlainTextEdit(QStringLiteral("0123456789 ABCDEFG HIJKLMN OPQRSTU VWXYZ abcdefg hijklmn opqrstu vwxyz"),
                                    m_sample);
    text->setObjectName(QStringLiteral("TEXTFIELD"));
    // The sample text in the drawer's note font as it was chosen.
    text->setFont(noteFont(s.ns, false, text->font()));
    // Room for three lines plus 12 pixels, but at least 60 as the limit: a line spacing of 20
    // gives 72, while 14 gives 54 and so 60.
    text->setMaximumHeight(qMax(60, text->fontMetrics().lineSpacing() * 3 + 12));
    sl->addWidget(text, 7, 0, 1, 2);
    root->addWidget(m_sample);

    auto* buttons = new QHBoxLayout;
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setObjectName(QStringLiteral("HELP"));
    m_help->setToolTip(QStringLiteral("Help (F1 Key)"));
    dressHelpButton(m_help);
    // Off until setHelp brings a function.
    m_help->setEnabled(false);
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (m_helpDoc)
            m_helpDoc();
    });
    buttons->addWidget(m_help);
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    // OK ends with 0 and Cancel with 1. For QDialog 1 means accepted, so a listener must read the
    // number in finished and not rely on accepted() or rejected().
    connect(ok, &QPushButton::clicked, this, [this] { done(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(1); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    // Needs the buttons, boxes and sample built above, as it looks them up and colours them from
    // the group.
    refreshSample();
    setUpWindow(this, {});
}

void ColourWindow::reject()
{
    // Escape and the close box end the window as Cancel does (result 1):
    // the colours are not taken.
    done(1);
}

void ColourWindow::setHelp(std::function<void()> helpDoc)
{
    // Passing an empty function takes the help away again and disables the button.
    m_helpDoc = std::move(helpDoc);
    m_help->setEnabled(bool(m_helpDoc));
}

QPushButton* ColourWindow::colourButton(const char* field) const
{
    return findChild<QPushButton*>(QLatin1String(field));
}

void ColourWindow::chooseColour(int32_t ColourGroup::*field, const QString& caption)
{
    // Without a chooser set by the owner, a click on a colour button has no effect.
    if (!colourDialog)
        return;
    // The current colour is passed as the start value. The answer comes through a callback,
    // possibly after this window has closed, hence the QPointer; no callback leaves the group
    // unchanged.
    colourDialog(m_group.*field, caption, [self = QPointer(this), field](int32_t colour) {
        if (!self)
            return;
        self->m_group.*field = colour;
        self->refreshSample();
        // The sample's selected tab moves so that the new colour shows.
        auto* letters = self->m_sample->findChild<QTabBar*>(QStringLiteral("LOCATORSHEET"));
        // Only a new selected-tab background does this: from the first tab the selection goes to
        // the second, and from any other back to the first.
        if (field == &ColourGroup::selectTabBack && letters)
            letters->setCurrentIndex(letters->currentIndex() == 0 ? 1 : 0);
    });
}

void ColourWindow::refreshSample()
{
    // The whole display is derived from the group each time, so the callers only change the group
    // and call this; no control keeps a colour of its own.
    const ColourGroup& g = m_group;
    // The names repeat those of the pages table in the constructor. A colour added there without a
    // row here would keep an undressed button and an empty label.
    const std::pair<const char*, int32_t> buttons[] = {
        {"BROWSEGRIDF", g.browseGridF}, {"BROWSEGRID", g.browseGrid},   {"GRB1", g.grb1},
        {"GRB2", g.grb2},               {"FG", g.fg},                   {"BG", g.bg},
        {"BORDER", g.border},           {"BROWSEUNCATF", g.browseUncatF}, {"BROWSEUNCAT", g.browseUncat},
        {"SCREENTEXT", g.screenText},   {"SELECTTEXT", g.selectText},   {"SELECTBACK", g.selectBack},
        {"SELECTTABBACK", g.selectTabBack}};
    for (const auto& [name, colour] : buttons) {
        bgColorButton(colourButton(name), colour);
        if (auto* label = findChild<QLabel*>(QLatin1String(name) + u'C'))
            label->setText(colorName(colour));
    }
    // While a colour is transparent its button is off; the Transparent box has to be cleared first
    // to choose a colour again.
    if (auto* b = colourButton("BORDER"))
        b->setEnabled(g.border != kTransparent);
    if (auto* b = colourButton("BG"))
        b->setEnabled(g.bg != kTransparent);
    if (auto* b = colourButton("BROWSEUNCAT"))
        b->setEnabled(g.browseUncat != kTransparent);
    // The pages' texts in the screen text colour, at once.
    for (QLabel* l : m_pages->findChildren<QLabel*>())
        if (l->objectName() != QLatin1String("SELECTEDEXAMPLE"))
            l->setStyleSheet(QStringLiteral("color: %1;").arg(colourCss(g.screenText)));
    // The transparent boxes show their state by their picture.
    for (QCheckBox* box : {m_borderT, m_noteT, m_uncatT}) {
        if (!box)
            continue;
        // The box shows its state by picture, so this has to run after each toggle; the toggled
        // handler calls refreshSample for that.
        const bool checked = box->isChecked();
        const QString proc = QStringLiteral("OptionColors:CheckState");
        changeControlProp(box, LookProp::Color, g.bg, proc);
        changeControlProp(box, LookProp::Icon,
                          checked ? QStringLiteral("~rndb-16.ico") : QStringLiteral("~rnds-16.ico"), proc);
        changeControlProp(box, LookProp::FontColor, checked ? 0 : g.screenText, proc);
    }
    // Used for backgrounds and borders, which may be transparent; the text colours go through
    // colourCss directly.
    auto back = [](int32_t c) { return c == kTransparent ? QStringLiteral("transparent") : colourCss(c); };
    // An empty font name or a size of 0 adds nothing, so the widget keeps that part of its own
    // font. With both set the result reads like "font-family: 'Arial';font-size: 9pt;".
    QString listFont;
    if (!m_listFont.isEmpty())
        listFont = QStringLiteral("font-family: '%1';").arg(m_listFont);
    if (m_listFontSize > 0)
        listFont += QStringLiteral("font-size: %1pt;").arg(m_listFontSize);
    if (auto* h = m_sample->findChild<QPushButton*>(QStringLiteral("HEADER")))
        h->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: 400; %3")
                             .arg(back(g.browseGrid), colourCss(g.browseGridF), listFont));
    // Covers both the bars and the ROW labels; they differ in background but share the
    // uncategorized text colour.
    for (QLabel* l : m_sample->findChildren<QLabel*>()) {
        const QString n = l->objectName();
        const int32_t bg = n.startsWith(QLatin1String("GB1")) ? g.grb1 : n.startsWith(QLatin1String("GB2")) ? g.grb2 : g.browseUncat;
        l->setStyleSheet(QStringLiteral("background: %1; color: %2; %3").arg(back(bg), colourCss(g.browseUncatF), listFont));
    }
    if (auto* t = m_sample->findChild<QPlainTextEdit*>(QStringLiteral("TEXTFIELD"))) {
        // Either sign of transparency is enough. The selection swaps the two colours, text colour
        // behind and background colour in front; a transparent background cannot serve as a text
        // colour, so white stands in.
        const bool clear = g.transNote == 1 || g.bg == kTransparent;
        t->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                        "selection-background-color: %2; selection-color: %4; }")
                             .arg(clear ? QStringLiteral("transparent") : colourCss(g.bg), colourCss(g.fg),
                                  back(g.border), clear ? QStringLiteral("white") : colourCss(g.bg)));
    }
    // This label was left out of the loop over the page texts above, which would have given it the
    // screen text colour.
    if (auto* e = findChild<QLabel*>(QStringLiteral("SELECTEDEXAMPLE")))
        e->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(colourCss(g.selectBack), colourCss(g.selectText)));
    if (auto* letters = m_sample->findChild<QTabBar*>(QStringLiteral("LOCATORSHEET")))
        letters->setStyleSheet(QStringLiteral("QTabBar::tab { background: %1; color: %2; } QTabBar::tab:selected { "
                                              "background: %3; color: %4; }")
                                   .arg(back(g.browseGrid), colourCss(g.screenText), colourCss(g.selectTabBack),
                                        colourCss(g.browseGridF)));
}

// ---- Chart of standard colours -------------------------------------------------

QWidget* openColourChart()
{
    // The chart keeps its place and size in the INI file.
    auto* w = new QWidget(nullptr, Qt::Window);
    // The chart has no parent, so closing the options window does not close it, and it frees
    // itself when closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName(QStringLiteral("ColorTest"));
    w->setWindowTitle(QStringLiteral("Standard Windows Colors"));
    auto* root = new QVBoxLayout(w);
    auto* grid = new QGridLayout;
    // The next free row of each chart column. Columns count from 1, so entry 0 stays unused and a
    // column number above 5 would go past the end.
    int rowOf[6] = {};
    for (const ChartColour& c : standardColourChart()) {
        auto* box = new QLabel(w);
        box->setFixedSize(32, 20);
        box->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black;").arg(colourCss(c.colour)));
        // Each chart column takes two grid columns, the swatch and its name: column 1 uses 0 and
        // 1, column 3 uses 4 and 5.
        const int col = (c.column - 1) * 2;
        grid->addWidget(box, rowOf[c.column], col);
        grid->addWidget(new QLabel(QLatin1String(c.name), w), rowOf[c.column], col + 1);
        ++rowOf[c.column];
    }
    root->addLayout(grid);
    auto* cancel = new QPushButton(QStringLiteral("&Close"), w);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    QObject::connect(cancel, &QPushButton::clicked, w, &QWidget::close);
    root->addWidget(cancel, 0, Qt::AlignRight);
    // The key under which the chart's place and size are kept; a different text would start with
    // no stored place.
    setUpWindow(w, {.place = QStringLiteral("Win:ColorTest")});
    w->show();
    return w;
}

// ---- Theme window ----------------------------------------------------------------

QDialog* openThemeWindow(Settings& s, int drawer, const QString& themeDir, QWidget* parent, std::function<void()> done)
{
    auto* w = new QDialog(parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::WindowModal);
    // The drawer counts from 1; a number out of range gives an empty name in the title instead of
    // a read outside the list.
    const QString name = drawer >= 1 && drawer <= int(s.drawers.size()) ? s.drawers[size_t(drawer - 1)].nName : QString();
    w->setWindowTitle(QStringLiteral("Import / Export Draweer Colors / Fonts  for: ") + name.trimmed());
    auto* root = new QVBoxLayout(w);
    auto* tabs = new QTabWidget(w);
    tabs->setObjectName(QStringLiteral("SHEET1"));
    auto* exportTab = new QLabel(QStringLiteral("Path names, log options and data to store options are not saved."), tabs);
    exportTab->setWordWrap(true);
    auto* importTab = new QWidget(tabs);
    auto* il = new QHBoxLayout(importTab);
    il->addWidget(new QLabel(QStringLiteral("Select the settings file. Thse will replace your current drawer settings."), importTab), 1);
    auto* lookup = new QPushButton(QStringLiteral("..."), importTab);
    lookup->setObjectName(QStringLiteral("LOOKUPIMPORT"));
    il->addWidget(lookup);
    // The OK handler tells the two apart by index: 0 is export and 1 is import.
    tabs->addTab(exportTab, QStringLiteral(" &1 Export "));
    tabs->addTab(importTab, QStringLiteral(" &2 Import "));
    root->addWidget(tabs);
    root->addWidget(new QLabel(QStringLiteral("(Letters, numbers dashes only please)"), w));
    auto* form = new QFormLayout;
    auto* path = new QLineEdit(themeDir, w);
    path->setReadOnly(true);
    auto* file = new QLineEdit(w);
    file->setObjectName(QStringLiteral("LOC:FILENAME"));
    attachOptionsEditMenu(file);
    form->addRow(QStringLiteral("Theme Path:"), path);
    form->addRow(QStringLiteral("&File name:"), file);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("&OK"), w);
    ok->setObjectName(QStringLiteral("OKBUTTON"));
    ok->setDefault(true);   // Enter chooses, as in every other dialog
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), w);
    cancel->setObjectName(QStringLiteral("CANCELBUTTON"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // Both tabs share one name field. Clearing it keeps the full path chosen for an import from
    // being used as the name of an export, and the other way round.
    QObject::connect(tabs, &QTabWidget::currentChanged, file, &QLineEdit::clear);
    QObject::connect(lookup, &QPushButton::clicked, w, [w, file, themeDir] {
        // Held for as long as the file dialog runs its own event loop inside this handler, and
        // released on return.
        const NestedLoopScope waiting;
        const QString chosen = QFileDialog::getOpenFileName(w, QStringLiteral("Select an XML file to import"), themeDir,
                                                            QStringLiteral("XML Files (*.XML *.xml)"));
        // A cancelled file dialog returns an empty string; the name already in the field is then
        // kept.
        if (!chosen.isEmpty())
            file->setText(chosen);
    });
    QObject::connect(cancel, &QPushButton::clicked, w, &QDialog::reject);
    // s is captured by reference, so the settings must outlive this window.
    QObject::connect(ok, &QPushButton::clicked, w, [w, tabs, file, &s, drawer, themeDir] {
        const ThemeOutcome outcome = tabs->currentIndex() == 1
            ? importTheme(s, drawer, file->text(), themeDir)
            : exportTheme(s, drawer, file->text(), themeDir);
        // The window stays open with an empty name for another try; any other outcome closes it
        // through accept().
        if (outcome == ThemeOutcome::StayOpen) {
            file->clear();
            return;
        }
        w->accept();
    });
    // Runs after Cancel as well as after OK, without telling which, so the callback has to work
    // from the settings as they now are.
    QObject::connect(w, &QDialog::finished, w, [done = std::move(done)](int) {
        if (done)
            done();
    });
    setUpWindow(w, {});
    focusAsTab(file);
    w->open();
    return w;
}

} // namespace kn
