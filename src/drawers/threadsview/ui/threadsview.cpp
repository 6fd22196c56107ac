/*
 * Shows the window registry as a list and sends the chosen windows notifications that display,
 * minimise, resize, close or cascade them. startThreadsView sets up a context, opens the view and
 * fills it. After that a button or menu entry reaches act by its control name, act re-reads the
 * selected row into m_ctx.thr, and the helpers work from that record. Notifications coming back
 * can make the view refill itself. The cascade window, opened from act, sends its schedule step by
 * step on a timer, while the details form shows one row read-only. The windows delete themselves
 * on closing, so keep a QPointer to them rather than a plain pointer.
 */
#include "drawers/threadsview/ui/threadsview.h"

#include "core/look/message.h"
#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "core/util/ui/typedfield.h"
#include "drawers/ui/mainwindow.h"
#include "platform/ui/systemcolour.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kn {

namespace {

// The names the three windows give setUpWindow as their place: the list, the cascade window and
// the details form, one name apiece.
const QString kProcedure = QStringLiteral("Brw:ThreadQ");
const QString kCascadeProcedure = QStringLiteral("ShowMeWhere");
const QString kDetailsProcedure = QStringLiteral("Frm:ThreadQ");

// The object name matters more than the label: button(), updateButtons and the popup menu find a
// button by it. The button has no parent until a layout that belongs to a widget takes it over.
QPushButton* makeButton(const QString& name, const QString& label, const QString& tip)
{
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
}

} // namespace

// One instance for the whole process, made on the first call. Fill in helpDoc before a threads
// view is built, because build sets the help button's enabled state once.
ThreadsViewServices& threadsViewServices()
{
    static ThreadsViewServices services;
    return services;
}

// ---- The list window ---------------------------------------------------------------

ThreadsView::ThreadsView(Context& ctx) : RegisteredWidget(ctx), m_program(&ctx.program())
{
    // The view frees itself after closing, so whoever holds the pointer from startThreadsView must
    // not delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("ThreadQ"));
    setWindowTitle(QStringLiteral("Kestrelon active windows"));
    // The drawer is set and its settings are fetched before anything is shown, since open takes
    // the selection colours and refill the row colours from m_ctx.settings.ns.
    m_ctx.currentDrawer = kThreadsViewDrawer;
    getNSettings(m_ctx.settings, kThreadsViewDrawer);
    build();
}

// Covers a view destroyed without a close event. After a normal close m_finished is set already
// and finish returns at once.
ThreadsView::~ThreadsView()
{
    if (m_ctxGuard)
        finish();
}

QPushButton* ThreadsView::button(const QString& name) const { return findChild<QPushButton*>(name); }

void ThreadsView::build()
{
    auto* root = new QHBoxLayout(this);
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("Drawer"), QStringLiteral("Window type"), QStringLiteral("Category"),
                             QStringLiteral("Window title")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setSectionsClickable(true);
    // Sorting is on so that a click on a header sorts, but the indicator at -1 names no column.
    // Until the first click the rows therefore keep the order in which threadsViewRows delivers
    // them.
    m_list->setSortingEnabled(true);
    m_list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(m_list, 1);

    auto* side = new QVBoxLayout;
    struct B { const char* name; const char* label; const char* tip; };
    // The first text is the control name that act and updateButtons compare, so a change here must
    // be made there and in the menu table below as well. "CLOSE:2" closes the selected window,
    // while "CLOSE" further down closes this view.
    const B buttons[] = {
        {"CLOSE:2", "Window c&lose (Alt L)", "Close selected window\r\n(Alt L)"},
        {"DISPLAY", "Window &display (Alt D)", "Bring into focus\r\non the desktop\r\n(Alt L)"},
        {"TOICON", "Window to &icon (Alt I)", "Send to the\r\ntask bar\r\n(Alt T)"},
        {"RESIZE", "Window &resize (Alt R)", "Set to default size\r\n(Alt Z)"},
        {"TOFRONT", "Dra&wer Display (Alt W)", "Cascade siimlar windows\r\n(Alt W)"},
        {"CASCADE", "Drawer c&ascade (Alt A)", "Cascade siimlar windows\r\n(Alt A)"},
        {"CLOSEALL", "Clos&e all windows (Alt E)", "Close all but the\r\nmain window\r\n(Alt E)"},
        // Its own key: "Drawer Display" has Alt W.
        {"DRAWERCLOSE", "Drawer cl&ose (Alt O)", "Cascade siimlar windows\r\n(Alt O)"},
        {"DRAWERICON", "Drawer to icon", "Cascade siimlar windows\r\n(Alt W)"},
    };
    for (const B& b : buttons) {
        // The lambda copies the name: it runs long after this loop has ended, when a reference to
        // the loop's local would be dangling.
        const QString name = QLatin1String(b.name);
        QPushButton* w = makeButton(name, QString::fromUtf8(b.label), QString::fromUtf8(b.tip));
        connect(w, &QPushButton::clicked, this, [this, name] { act(name); });
        side->addWidget(w);
    }
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Windows Count:")));
    m_count = new QLabel(QStringLiteral("0"));
    m_count->setObjectName(QStringLiteral("WINCOUNT"));
    countRow->addWidget(m_count);
    side->addLayout(countRow);
    // These three exist by name but stay hidden, and updateButtons keeps them disabled. The
    // caption comes from the name: "INSERT:3" is cut at the colon to "INSERT", lowered to
    // "insert", and its first letter raised again to "Insert".
    for (const char* n : {"INSERT:3", "CHANGE:3", "DELETE:3"}) {
        const QString name = QLatin1String(n);
        QPushButton* w = makeButton(name, name.left(name.indexOf(QLatin1Char(':'))).toLower(), QString());
        w->setText(w->text().left(1).toUpper() + w->text().mid(1));
        w->setEnabled(false);
        w->hide();
        side->addWidget(w);
    }
    QPushButton* view = makeButton(QStringLiteral("VIEW:2"), QStringLiteral("&View window details (Alt V)"),
                                   QStringLiteral("View Record\r\n(Alt V)"));
    connect(view, &QPushButton::clicked, this, [this] { act(QStringLiteral("VIEW:2")); });
    side->addWidget(view);
    QPushButton* help = makeButton(QStringLiteral("HELP"), QStringLiteral("Help"), QStringLiteral("Help\r\n(F1 Key)"));
    help->setEnabled(bool(threadsViewServices().helpDoc));
    // The function is looked up again at the click, and an empty one is skipped, so helpDoc may be
    // replaced while the view is open.
    connect(help, &QPushButton::clicked, this, [this] {
        if (const auto& h = threadsViewServices().helpDoc)
            h(m_ctx, QStringLiteral("Drawers"));
    });
    side->addWidget(help);
    side->addStretch(1);
    QPushButton* close = makeButton(QStringLiteral("CLOSE"), QStringLiteral("&Close"), QStringLiteral("Close Window"));
    // The class name is needed here: the local button variable called close hides the member
    // function of the same name.
    connect(close, &QPushButton::clicked, this, [this] { QWidget::close(); });
    side->addWidget(close);
    root->addLayout(side);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("POPUP"));
    m_menu->addSeparator();
    struct M { const char* label; const char* control; };
    // An entry without a label becomes a separator. The others carry the control name of their
    // button as object name, which lets the menu copy the button's enabled state just before it
    // pops up.
    const M items[] = {
        {"Window &display", "DISPLAY"}, {"Window to &icon", "TOICON"}, {"Window &resize", "RESIZE"},
        {"Window c&lose", "CLOSE:2"}, {nullptr, nullptr}, {"Drawer c&ascade", "CASCADE"},
        {"Drawer Display", "TOFRONT"}, {"Drawer to icon", "DRAWERICON"}, {"Dra&wer close", "DRAWERCLOSE"},
        {nullptr, nullptr}, {"Clos&e all windows", "CLOSEALL"},
    };
    for (const M& m : items) {
        if (!m.label) {
            m_menu->addSeparator();
            continue;
        }
        const QString control = QLatin1String(m.control);
        QAction* a = m_menu->addAction(QString::fromUtf8(m.label));
        a->setObjectName(control);
        connect(a, &QAction::triggered, this, [this, control] { act(control); });
    }
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu follows the buttons' states.
        for (QAction* a : m_menu->actions())
            if (QPushButton* b = button(a->objectName()))
                a->setEnabled(b->isEnabled());
        m_menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    // Moving to another row re-reads that row from the registry and sets the buttons for it.
    // refill blocks this signal and calls updateButtons itself.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { act(QStringLiteral("VIEW:2")); });
    resize(900, 420);
}

// Runs once, from startThreadsView. The view enters the registry before refill reads it, so the
// first filling already works on a registry that has this window's entry.
void ThreadsView::open()
{
    prepareWindow(this, m_ctx);
    QPalette p = m_list->palette();
    const DrawerSettings& ns = m_ctx.settings.ns;
    // browseGridF fills the selected row and browseGrid colours its text. The other roles keep the
    // values the list's palette had after prepareWindow.
    p.setColor(QPalette::Highlight, resolvedColour(ns.browseGridF));
    p.setColor(QPalette::HighlightedText, resolvedColour(ns.browseGrid));
    m_list->setPalette(p);
    enterRegistry(WinThreadsView);
    setUpWindow(this, {.place = kProcedure});
    show();
    refill();
}

// Rebuilds the list from scratch. Items are matched by registry id, not by position, so the
// selection stays on the same window when rows before it come or go.
void ThreadsView::refill()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    int32_t selected = 0;
    // The id has to be read before clear(), which deletes the items.
    if (QTreeWidgetItem* cur = m_list->currentItem())
        selected = cur->data(0, Qt::UserRole).toInt();
    // Without the block, clear() and setCurrentItem would emit currentItemChanged and run
    // updateButtons on a half-built list. The block lasts until the method returns, which is why
    // updateButtons is called by hand at the end.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const QIcon icon = builtinIcon(QStringLiteral("~NotesDown-16-64.ico"));
    const std::vector<ThreadsViewRow> rows = threadsViewRows(m_program->tables(), m_ctx.settings.ns);
    QTreeWidgetItem* reselect = nullptr;
    for (const ThreadsViewRow& r : rows) {
        auto* item = new QTreeWidgetItem({r.drawer, r.windowType, r.category, r.title});
        // The registry id travels with the item in column 0. selectRow, takeSelected and the next
        // refill identify the row by it.
        item->setData(0, Qt::UserRole, r.thr.sysId);
        for (int c = 0; c < 4; ++c) {
            // Column 2, the category, has its own pair of colours; the drawer, window type and
            // title columns share the drawer's pair.
            const bool cat = c == 2;
            item->setForeground(c, resolvedColour(cat ? r.categoryFg : r.drawerFg));
            const int32_t bg = cat ? r.categoryBg : r.drawerBg;
            // A background of -1 means no colour of its own: the cell keeps the list's normal
            // background.
            if (bg != -1)
                item->setBackground(c, resolvedColour(bg));
        }
        if (r.titleIcon)
            item->setIcon(3, icon);
        m_list->addTopLevelItem(item);
        if (r.thr.sysId == selected)
            reselect = item;
    }
    // When the formerly selected row is gone, or nothing was selected, the first row takes over.
    // With an empty list reselect stays null and there is no current item.
    if (!reselect && m_list->topLevelItemCount() > 0)
        reselect = m_list->topLevelItem(0);
    m_list->setCurrentItem(reselect);
    m_count->setText(QString::number(rows.size()));
    QApplication::restoreOverrideCursor();
    updateButtons();
}

bool ThreadsView::selectRow(int32_t sysId)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == sysId) {
            // This emits currentItemChanged when the current item changes, so the buttons and
            // m_ctx.thr follow the new row without a further call.
            m_list->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

// Copies the selected row's present registry record into m_ctx.thr, which updateButtons, act,
// drawer and viewDetails then use. On false, with nothing selected or the row gone from the
// registry, m_ctx.thr keeps its former contents and must not be taken for the selection.
bool ThreadsView::takeSelected()
{
    QTreeWidgetItem* cur = m_list->currentItem();
    if (!cur)
        return false;
    const int32_t id = cur->data(0, Qt::UserRole).toInt();
    // The row may have changed or gone since the list was filled.
    const auto row = m_program->tables().threadQ.find([id](const ThreadQRecord& r) { return r.sysId == id; });
    if (!row)
        return false;
    m_ctx.thr = *row;
    return true;
}

// Besides setting the buttons this loads m_ctx.thr through takeSelected. The states come from
// threadsButtonStates for a row that still exists; for a missing one Display is switched off and
// the other states stay at their defaults.
void ThreadsView::updateButtons()
{
    ThreadsButtons b;
    b.display = true;
    if (takeSelected())
        b = threadsButtonStates(m_ctx.thr, m_program->mainThread);
    else
        b.display = false;
    auto set = [this](const char* name, bool on) {
        if (QPushButton* w = button(QLatin1String(name)))
            w->setEnabled(on);
    };
    set("DISPLAY", b.display);
    set("CLOSE:2", b.close);
    set("TOICON", b.toIcon);
    set("RESIZE", b.resize);
    set("TOFRONT", b.drawerDisplay);
    set("CASCADE", b.cascade);
    set("DRAWERCLOSE", b.drawerClose);
    set("DRAWERICON", b.drawerIcon);
    set("VIEW:2", m_list->currentItem() != nullptr);
    for (const char* n : {"INSERT:3", "CHANGE:3", "DELETE:3"})
        set(n, false);
}

// The actions are a finished list by the time the first one is sent, so registry changes caused by
// an early notification do not alter the later ones. The focus then goes back to the list.
void ThreadsView::send(const std::vector<ThreadAction>& actions)
{
    for (const ThreadAction& a : actions)
        sendNotify(m_ctx, a.threadId, a.code, a.parameter);
    m_list->setFocus();
}

// Acts on the drawer of the row in m_ctx.thr, so takeSelected must have succeeded first, as act
// makes sure.
void ThreadsView::drawer(DrawerAction action)
{
    send(drawerActions(m_program->tables().threadQ.rows(), action, m_ctx.thr.categoryType, m_program->mainThread,
                       m_ctx.threadInfo.ownSysId));
}

// Buttons, menu entries and a double click all come through here. A name that is not known, or
// whose action the row does not allow, does nothing.
void ThreadsView::act(const QString& control)
{
    // Handled before the selection is looked at, because it needs no row and must work with an
    // empty list. finish closes an open cascade window before this view's own close is posted.
    if (control == QLatin1String("CLOSEALL")) {
        closeAllThreads(m_ctx);
        finish();
        postClose();
        return;
    }
    if (!takeSelected())
        return;
    // The states are worked out again from the fresh record instead of trusting the buttons, which
    // may date from before the row changed. This also guards direct calls that go past a disabled
    // button.
    const ThreadsButtons b = threadsButtonStates(m_ctx.thr, m_program->mainThread);
    // A copy, because the next takeSelected, for instance from a refill, overwrites m_ctx.thr.
    const ThreadQRecord row = m_ctx.thr;
    if (control == QLatin1String("CLOSE:2") && b.close)
        send(rowAction(row, RowAction::Close));
    else if (control == QLatin1String("DISPLAY") && b.display)
        send(rowAction(row, RowAction::Display));
    else if (control == QLatin1String("TOICON") && b.toIcon)
        send(rowAction(row, RowAction::ToIcon));
    else if (control == QLatin1String("RESIZE") && b.resize)
        send(rowAction(row, RowAction::Resize));
    else if (control == QLatin1String("TOFRONT") && b.drawerDisplay)
        drawer(DrawerAction::Display);
    else if (control == QLatin1String("DRAWERICON") && b.drawerIcon)
        drawer(DrawerAction::ToIcon);
    else if (control == QLatin1String("DRAWERCLOSE") && b.drawerClose)
        drawer(DrawerAction::Close);
    else if (control == QLatin1String("CASCADE") && b.cascade) {
        // One cascade window at a time. The QPointer turns null when that window is destroyed,
        // which allows the next; it also stays null when showMeWhere refuses the window type.
        if (!m_cascade)
            m_cascade = showMeWhere(m_ctx, row.wType, row.categoryType, this);
    } else if (control == QLatin1String("VIEW:2"))
        viewDetails();
}

// Expects m_ctx.thr to hold the selected row. The request is set before the form opens, and the
// form sets ctx.response when it finishes.
void ThreadsView::viewDetails()
{
    m_ctx.request = ViewRecord;
    showThreadDetails(m_ctx, m_ctx.thr, this);
}

// The shared handler deals with the notification first; its answer 1 is the sign that the list has
// to be read again.
void ThreadsView::notify(int code, int, int32_t parameter)
{
    if (handleNotification(m_ctx, *this, code, parameter, 0) == 1)
        refill();
}

// Can be reached from "CLOSEALL", the close event and the destructor, so the flag lets the work
// happen once. It is set before the cascade window is closed, so a call coming back in from there
// returns at once.
void ThreadsView::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_cascade)
        m_cascade->close();
}

void ThreadsView::closeEvent(QCloseEvent* e)
{
    finish();
    QWidget::closeEvent(e);
}

// The context is started and its settings loaded before the check for an open view, since
// raiseOpenThreadsView works through a context. If one is open, the new context is ended again and
// null returned; otherwise the view keeps a reference to it.
ThreadsView* startThreadsView(Program& program)
{
    Context* ctx = program.contexts().start();
    ctx->currentDrawer = kThreadsViewDrawer;
    loadSettings(*ctx);
    if (raiseOpenThreadsView(*ctx)) {
        program.contexts().end(ctx);
        return nullptr;
    }
    // Done before open() enters the new view in the registry, so the clean-up runs while its own
    // row does not exist yet.
    removeStaleThreadsViewRows(*ctx);
    auto* view = new ThreadsView(*ctx);
    view->open();
    return view;
}

void wireThreadsView(MainWindowServices& services, Program& program)
{
    // The lambda holds a reference to the program, which must outlive the services.
    services.threadsView = [&program] { startThreadsView(program); };
}

// ---- The cascade window ----------------------------------------------------------------

CascadeWindow::CascadeWindow(Context& ctx, int32_t type, int32_t drawer, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_type(type), m_drawer(drawer)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ShowMeWhere"));
    setWindowTitle(QStringLiteral("Show me where to cascade your windows"));
    setWindowModality(Qt::WindowModal);

    RegistrySettings& reg = m_ctx.settings.registry;
    // The stored offsets are kept before cascadeStepX and cascadeStepY replace them. finish
    // compares against these, so an offset changed by those functions counts as a change just like
    // one the user typed.
    m_savedX = reg.xOffset;
    m_savedY = reg.yOffset;
    reg.xOffset = cascadeStepX(reg.xOffset);
    reg.yOffset = cascadeStepY(reg.yOffset);

    auto spin = [](const QString& name, int lo, int hi, int value) {
        auto* s = new QSpinBox;
        s->setObjectName(name);
        // The range goes first: a new spin box ends at 99, and setting 1024 before widening it
        // would leave 99.
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Step 1 Drag the window to the origin of where you want the windows to cascade.")));
    root->addWidget(new QLabel(QStringLiteral("Step 2 Select options and  click OK to cascade or Close to abort.")));
    m_reset = new QCheckBox(QStringLiteral(" Reset window sizes to default"));
    m_reset->setObjectName(QStringLiteral("RESETSIZE"));
    connect(m_reset, &QCheckBox::clicked, this, [this] { checkBoxState(this, Look::of(m_ctx.settings, m_ctx.currentDrawer)); });
    root->addWidget(m_reset);
    // Without a primary screen, 1024 by 768 stands in for its size.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    // The limits are those of int16_t, the type the offsets are stored in, so the casts in start()
    // cannot overflow.
    m_xOffset = spin(QStringLiteral("XOFFSET"), -32768, 32767, reg.xOffset);
    m_yOffset = spin(QStringLiteral("YOFFSET"), -32768, 32767, reg.yOffset);
    m_yOffset->setToolTip(QStringLiteral("Down offset for each window"));
    m_thisX = spin(QStringLiteral("THISXPOS"), -1000000, 1000000, 0);
    m_thisY = spin(QStringLiteral("THISYPOS"), -1000000, 1000000, 0);
    m_xMax = spin(QStringLiteral("XMAX"), 0, 1000000, screen.width() * int(devicePixelRatio()));
    m_yMax = spin(QStringLiteral("YMAX"), 0, 1000000, screen.height() * int(devicePixelRatio()));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("X Offset:")), 0, 0);
    grid->addWidget(m_xOffset, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("This X Pos:")), 0, 2);
    grid->addWidget(m_thisX, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("XMax:")), 0, 4);
    grid->addWidget(m_xMax, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("Y Offset:")), 1, 0);
    grid->addWidget(m_yOffset, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("This Y Pos:")), 1, 2);
    grid->addWidget(m_thisY, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("YMax:")), 1, 4);
    grid->addWidget(m_yMax, 1, 5);
    root->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = makeButton(QStringLiteral("OKBUTTON"), QStringLiteral("&OK"), QStringLiteral("Cascade with options\r\n(Alt O)"));
    QPushButton* cancel = makeButton(QStringLiteral("CANCELBUTTON"), QStringLiteral("&Close"), QStringLiteral("Cancel cascade\r\n(Alt C)"));
    connect(ok, &QPushButton::clicked, this, &CascadeWindow::start);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // Registers the window with the context; finish() takes it out again.
    m_ctx.pushWindow(this);
    prepareWindow(this, m_ctx);
    checkBoxState(this, Look::of(m_ctx.settings, m_ctx.currentDrawer));
    setUpWindow(this, {.place = kCascadeProcedure, .near = parent});
    // The position is known only after setUpWindow has placed the window. From here on moveEvent
    // keeps the two fields up to date.
    m_thisX->setValue(pos().x());
    m_thisY->setValue(pos().y());
}

// For a window destroyed without a close event. The context must still exist here, because
// finish() may use it.
CascadeWindow::~CascadeWindow() { finish(); }

QSpinBox* CascadeWindow::field(const QString& name) const { return findChild<QSpinBox*>(name); }

void CascadeWindow::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    // Move events can arrive before the fields have been made, and once the cascade runs the
    // fields no longer follow the window.
    if (m_thisX && !m_running) {
        m_thisX->setValue(pos().x());
        m_thisY->setValue(pos().y());
    }
}

void CascadeWindow::start()
{
    // The offsets as the window kit takes them: one it cannot take stays
    // with its message, and nothing is cascaded or saved.
    if (m_running || !typedFieldsTaken(this))
        return;
    RegistrySettings& reg = m_ctx.settings.registry;
    // Stored in the settings now but written by finish(), when the window closes.
    reg.xOffset = int16_t(m_xOffset->value());
    reg.yOffset = int16_t(m_yOffset->value());
    CascadeOptions o;
    // The origin is the window's own position at this moment, not the contents of the This X and
    // This Y fields.
    o.originX = pos().x();
    o.originY = pos().y();
    o.stepX = reg.xOffset;
    o.stepY = reg.yOffset;
    o.xMax = m_xMax->value();
    o.yMax = m_yMax->value();
    o.resetSize = m_reset->isChecked();
    // The schedule is worked out once from the registry as it is now. Windows that open while it
    // runs are not added to it.
    m_steps = cascadeSchedule(m_ctx.program().tables().threadQ.rows(), m_drawer, m_type, o);
    m_next = 0;
    m_running = true;
    // Hidden, not closed: closing would delete the window together with the steps still to be
    // sent.
    hide();
    runNext();
}

// Starts one timer per step and calls itself after sending, so steps never overlap. With three
// steps, the calls at m_next 0, 1 and 2 each start a timer, and the fourth finds 3 >= 3 and closes
// the window. An empty schedule closes it straight away.
void CascadeWindow::runNext()
{
    if (m_next >= m_steps.size()) {
        m_running = false;
        close();
        return;
    }
    const CascadeStep& s = m_steps[m_next];
    QPointer<CascadeWindow> self(this);
    // The checks happen when the timer fires, not when it is set. A close in the meantime clears
    // m_running, and a destroyed window leaves self null; either way the remaining steps are
    // dropped. m_next moves on before the step is sent.
    m_ctx.program().clock().singleShot(s.delay * 10, this, [self] {
        if (!self || !self->m_running)
            return;
        const CascadeStep& step = self->m_steps[self->m_next++];
        sendNotify(self->m_ctx, step.action.threadId, step.action.code, step.action.parameter);
        self->runNext();
    });
}

void CascadeWindow::notify(int code, int, int32_t)
{
    // Refresh notifications wait: the list is not refilled meanwhile.
    if (code == Notify::Close || code == Notify::Deleted) {
        m_running = false;
        close();
    }
}

// Runs once, from the close event or the destructor. Clearing m_running also stops a timer that is
// still pending.
void CascadeWindow::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_running = false;
    m_ctx.removeWindow(this);
    const RegistrySettings& reg = m_ctx.settings.registry;
    // Writes the settings when an offset differs from the stored one: 20 changed to 30 and
    // confirmed with OK is saved, 20 left at 20 is not.
    if (reg.xOffset != m_savedX || reg.yOffset != m_savedY)
        saveSettings(m_ctx);
}

void CascadeWindow::closeEvent(QCloseEvent* e)
{
    finish();
    QDialog::closeEvent(e);
}

CascadeWindow* showMeWhere(Context& ctx, int32_t type, int32_t drawer, QWidget* parent)
{
    // The type is checked before the window is built, so a refusal leaves neither the context nor
    // the offsets changed.
    if (!canCascade(type)) {
        myMessage(cascadeTypeError(type), cascadeErrorCaption());
        return nullptr;
    }
    auto* w = new CascadeWindow(ctx, type, drawer, parent);
    w->show();
    return w;
}

// ---- The details form -------------------------------------------------------------------

QDialog* showThreadDetails(Context& ctx, const ThreadQRecord& row, QWidget* parent)
{
    // The values are copied into the fields here, so the form shows the row as it was on opening
    // and does not follow later changes.
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("FrmThreadQ"));
    d->setWindowTitle(QStringLiteral("View Record"));
    Program& program = ctx.program();
    // Either lookup may find nothing; the number is then shown with an empty name beside it.
    const auto cty = program.tables().categoryType.find([&](const CategoryTypeRecord& c) { return c.categoryType == row.categoryType; });
    const auto cat = program.tables().categories.find([&](const CategoryRecord& c) { return c.sysId == row.category; });
    auto field = [](const QString& name, const QString& value) {
        auto* e = new QLineEdit(value);
        e->setObjectName(name);
        e->setReadOnly(true);
        // View only: a text shows whole (up to a third of the screen).
        const int whole = e->fontMetrics().horizontalAdvance(value) + 16;
        // Wide enough for the text plus 16, but never forced beyond 420: a text 300 wide asks for
        // 316, one 700 wide for 420.
        e->setMinimumWidth(std::min(whole, 420));
        return e;
    };
    auto num = [](int32_t v) { return QString::number(v); };
    auto pair = [&](const QString& a, const QString& av, const QString& b, const QString& bv) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        QLineEdit* number = field(a, av);
        // The number is held to about eight digits so that the name beside it, with stretch 1,
        // gets the rest of the row.
        number->setMaximumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16);
        h->addWidget(number);
        h->addWidget(field(b, bv), 1);
        return w;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Window Unique ID:"), field(QStringLiteral("THR:SysID"), num(row.sysId)));
    form->addRow(QStringLiteral("Thread ID:"), field(QStringLiteral("THR:ThreadID"), num(row.threadId)));
    form->addRow(QStringLiteral("Handle:"), field(QStringLiteral("THR:HANDLE"), num(row.handle)));
    form->addRow(QStringLiteral("Drawer:"), pair(QStringLiteral("THR:CATEGORYTYPE"), num(row.categoryType),
                                                 QStringLiteral("CTY:TYPEDESC"), cty ? cty->typeDesc : QString()));
    form->addRow(QStringLiteral("Category:"), pair(QStringLiteral("THR:CATEGORY"), num(row.category),
                                                   QStringLiteral("CAT:Decription"), cat ? cat->decription : QString()));
    form->addRow(QString(), field(QStringLiteral("THR:NNAME"), row.nName));
    form->addRow(QStringLiteral("Window Type:"), field(QStringLiteral("THR:WType"), num(row.wType)));
    form->addRow(QStringLiteral("Parent ID:"), field(QStringLiteral("THR:ParentID"), num(row.parentId)));
    auto* iconized = new QCheckBox(QStringLiteral("On the task bar"));
    iconized->setObjectName(QStringLiteral("THR:ICONIZED"));
    iconized->setChecked(row.iconized != 0);
    // A check box has no read-only mode. Ignoring the mouse and refusing the focus keeps it
    // unchangeable without greying it out as disabling would.
    iconized->setAttribute(Qt::WA_TransparentForMouseEvents);
    iconized->setFocusPolicy(Qt::NoFocus);
    form->addRow(QString(), iconized);
    form->addRow(QStringLiteral("Primary ID:"), field(QStringLiteral("THR:PrimaryID"), num(row.primaryId)));
    auto* size = new QGroupBox(QStringLiteral("Default window size"));
    auto* sizeForm = new QFormLayout(size);
    sizeForm->addRow(QStringLiteral("Height:"), pair(QStringLiteral("THR:WHEIGHT"), num(row.wHeight),
                                                     QStringLiteral("THR:DEFHEIGHT"), num(row.defHeight)));
    sizeForm->addRow(QStringLiteral("Width:"), pair(QStringLiteral("THR:WWIDTH"), num(row.wWidth),
                                                    QStringLiteral("THR:DEFWIDTH"), num(row.defWidth)));
    form->addRow(size);
    form->addRow(QStringLiteral("Window origin X:"), field(QStringLiteral("THR:WXPOS"), num(row.wXPos)));
    form->addRow(QStringLiteral("Window origin Y:"), field(QStringLiteral("THR:WYPOS"), num(row.wYPos)));
    form->addRow(QStringLiteral("Title:"), field(QStringLiteral("THR:WinTitle"), row.winTitle));
    auto* root = new QVBoxLayout(d);
    root->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = makeButton(QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("Accept data and close the window"));
    QPushButton* close = makeButton(QStringLiteral("CLOSE"), QStringLiteral("&Close"), QStringLiteral("Close window\r\n(Alt C)"));
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    root->addLayout(buttons);
    prepareWindow(d, ctx);
    setUpWindow(d, {.place = kDetailsProcedure, .near = parent});
    // Accept and reject both end in finished, so the response is the same for OK and Close. The
    // context is held by reference and must outlive the form.
    QObject::connect(d, &QDialog::finished, d, [&ctx] {
        ctx.response = RequestCompleted;
    });
    // Modality has to be set before show(); on a visible window it would not take effect. show()
    // returns at once, so the caller goes on while the form is open.
    d->setWindowModality(Qt::WindowModal);
    d->show();
    return d;
}

} // namespace kn
