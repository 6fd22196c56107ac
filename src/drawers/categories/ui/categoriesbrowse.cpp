/*
 * Shows the category lookup of a drawer and the form that adds, changes, views or deletes one
 * category. Both windows talk to their callers through the context: ctx.request says what is
 * wanted and is taken and cleared on opening, ctx.cat carries the record both ways, and
 * ctx.response holds the outcome. The lookup puts a row into ctx.cat, opens the form on it and
 * refills its list when the form reports back. Each window reports exactly once through its
 * finish(), which sets the response, emits the signal and calls the caller's callback. A shown
 * window then deletes itself from the event loop.
 */
#include "drawers/categories/ui/categoriesbrowse.h"

#include "core/dictionary/storage.h"
#include "core/look/lookrules.h"
#include "core/look/ui/helpbutton.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "core/startup/ui/selectcolor.h"
#include "drawers/categories/categories.h"
#include "platform/ui/systemcolour.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kn {

namespace {

// -1 means "no colour of its own" and is caught here, before resolvedColour() sees it; the caller
// says what shows instead.
QColor colourOf(int32_t v, const QColor& fallback)
{
    return v == -1 ? fallback : resolvedColour(v);
}

// A colour of -1 paints the button like the window behind it. The fill goes into both the palette
// and the style sheet, since a styled button takes its background from the sheet.
void paintButton(QPushButton* b, int32_t colour)
{
    QPalette p = b->palette();
    const QColor c = colourOf(colour, b->palette().color(QPalette::Window));
    p.setColor(QPalette::Button, c);
    b->setPalette(p);
    b->setAutoFillBackground(true);
    b->setFlat(false);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #404040; border-radius: 3px; }").arg(c.name()));
}

QIcon checkIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 2));
    p.drawLine(3, 8, 7, 12);
    p.drawLine(7, 12, 13, 3);
    return QIcon(pm);
}

} // namespace

// ---- Brw:Categories ----------------------------------------------------------------

CategoriesBrowse* openCategoryLookup(Context& ctx, QWidget* parent, CategoryDone done)
{
    // open() returns at once, so the outcome comes only through `done`. The window deletes itself
    // after reporting; a caller that keeps the pointer must expect it to go stale.
    auto* b = new CategoriesBrowse(ctx, parent, std::move(done));
    b->open();
    return b;
}

CategoriesBrowse::CategoriesBrowse(Context& ctx, QWidget* parent, CategoryDone done)
    : QDialog(parent), m_ctx(ctx), m_done(std::move(done))
{
    setObjectName(QStringLiteral("Brw:Categories"));
    setWindowTitle(QStringLiteral("Categories"));
    setWindowModality(Qt::WindowModal);
    // 1: the request, taken and cleared.
    m_request = ctx.request;
    // Cleared so that the next window opened on this context does not take the same request again.
    ctx.request = NoRequest;
    ctx.response = NoResponse;
    // The drawer whose settings are being edited comes first, then the current one, then 1: with
    // settingsDrawer 0 and currentDrawer 3 the list shows drawer 3.
    m_drawer = ctx.settings.settingsDrawer > 0 ? ctx.settings.settingsDrawer
                                               : (ctx.currentDrawer > 0 ? ctx.currentDrawer : 1);
    build();
    // In select mode the cursor starts on the category the caller left in ctx.cat. Otherwise 0 is
    // passed, and as no row is current yet, the first row is taken.
    refill(m_request == SelectRecord ? ctx.cat.sysId : 0);
    if (ctx.settings.loaded())
        prepareWindow(this, ctx.settings, ctx.currentDrawer > 0 ? ctx.currentDrawer : m_drawer);
    setUpWindow(this, {.place = QStringLiteral("Brw:Categories"), .readOnlyPlace = true});
}

CategoriesBrowse::~CategoriesBrowse()
{
    // A window destroyed without a button press, for instance along with its parent, still owes
    // its caller an answer and gives the one Close would give.
    if (!m_finished)
        finish(categoryBrowseCloseResponse(m_request));
}

void CategoriesBrowse::build()
{
    auto* v = new QVBoxLayout(this);
    m_heading = new QLabel;
    m_heading->setObjectName(QStringLiteral("HEADINGTEXT"));
    m_heading->setMargin(3);
    m_heading->setAlignment(Qt::AlignCenter);
    const DrawerSettings& ns = m_ctx.settings.ns;
    m_heading->setText(categoryHeading(m_drawer, ns));
    QPalette hp = m_heading->palette();
    hp.setColor(QPalette::WindowText, resolvedColour(ns.fg));
    hp.setColor(QPalette::Window, resolvedColour(ns.bg));
    m_heading->setPalette(hp);
    m_heading->setAutoFillBackground(true);
    v->addWidget(m_heading);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("BROWSELIST"));
    m_list->setToolTip(QStringLiteral("Browsing the Categories file"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Alone"), QStringLiteral("Category")});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    m_list->setColumnWidth(0, 50);
    m_list->setColumnWidth(1, 220);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(true);
    QPalette lp = m_list->palette();
    lp.setColor(QPalette::Highlight, resolvedColour(ns.browseGridF));
    lp.setColor(QPalette::HighlightedText, resolvedColour(ns.browseGrid));
    m_list->setPalette(lp);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built afresh at each click from the state updateButtons() left on the buttons,
    // so it offers what the buttons offer.
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu;
        if (m_select->isVisible())
            menu.addAction(QStringLiteral("&Select"), this, &CategoriesBrowse::pressSelect);
        if (m_insert->isEnabled())
            menu.addAction(QStringLiteral("&Insert"), this, &CategoriesBrowse::pressInsert);
        if (m_change->isVisible())
            menu.addAction(QStringLiteral("&Change"), this, &CategoriesBrowse::pressChange);
        if (m_delete->isVisible())
            menu.addAction(QStringLiteral("&Delete"), this, &CategoriesBrowse::pressDelete);
        menu.exec(m_list->viewport()->mapToGlobal(pos));
    });
    // In view-only mode Change is hidden but not disabled, so a double click still gets as far as
    // pressChange(); it is callForm() that turns it away.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_request == SelectRecord)
            pressSelect();
        else if (m_change->isEnabled())
            pressChange();
    });
    // updateButtons() uses the buttons without a null check, and they are made further down. This
    // holds because the list stays empty, and so sends no change of row, until refill() runs after
    // build().
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    v->addWidget(m_list, 1);

    auto makeButton = [](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setToolTip(tip);
        return b;
    };
    m_select = makeButton(QStringLiteral("SELECT"), QStringLiteral("&Select"), QStringLiteral("Select the category\r\n(Alt S)"));
    m_help = makeButton(QStringLiteral("HELP"), QStringLiteral("Help"), QStringLiteral("Help\r\n(F1 Key)"));
    connectHelpButton(m_help, m_ctx, QStringLiteral("Drawers"));
    m_insert = makeButton(QStringLiteral("INSERT"), QStringLiteral("&Insert"), QStringLiteral("Add a category\r\n(Alt I)"));
    // Alt A instead of Alt C, which belongs to Close in this window.
    m_change = makeButton(QStringLiteral("CHANGE"), QStringLiteral("Ch&ange"), QStringLiteral("Change the record\r\n(Alt A)"));
    m_delete = makeButton(QStringLiteral("DELETE"), QStringLiteral("&Delete"), QStringLiteral("Delete the record\r\n(Alt D)"));
    m_close = makeButton(QStringLiteral("CLOSE"), QStringLiteral("&Close"), QStringLiteral("Close window\r\n(Alt C)"));
    connect(m_select, &QPushButton::clicked, this, &CategoriesBrowse::pressSelect);
    connect(m_insert, &QPushButton::clicked, this, &CategoriesBrowse::pressInsert);
    connect(m_change, &QPushButton::clicked, this, &CategoriesBrowse::pressChange);
    connect(m_delete, &QPushButton::clicked, this, &CategoriesBrowse::pressDelete);
    connect(m_close, &QPushButton::clicked, this, &CategoriesBrowse::pressClose);
    auto* bl = new QHBoxLayout;
    bl->addWidget(m_help);
    bl->addStretch();
    for (QPushButton* b : {m_select, m_insert, m_change, m_delete, m_close})
        bl->addWidget(b);
    // The buttons were made without a parent. Adding their layout to the window's own makes them
    // its children, which is what lets button() find them by name and the window delete them.
    v->addLayout(bl);
    resize(380, 360);
}

QPushButton* CategoriesBrowse::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

void CategoriesBrowse::refill(int32_t keepId)
{
    // 0 means "stay where the cursor is". The id must be read before m_rows is replaced, as the
    // row number counts in the old rows. Ids are compared, not positions: a category renamed from
    // row 2 to row 5 is still the current one afterwards.
    if (keepId == 0 && currentRow() >= 0)
        keepId = m_rows[size_t(currentRow())].sysId;
    m_rows = categoriesOfDrawer(m_ctx.program().tables(), m_drawer);
    m_list->clear();
    const DrawerSettings& ns = m_ctx.settings.ns;
    const QColor listBack = m_list->palette().color(QPalette::Base);
    const QColor listText = m_list->palette().color(QPalette::Text);
    static const QIcon check = checkIcon();
    // When no row bears the wanted id, as after a deletion, the cursor falls back to the first
    // row.
    int keepRow = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const CategoryRecord& c = m_rows[i];
        const CategoryRowColours rc = categoryRowColours(c, ns);
        // Items are added in the order of m_rows and the list does not sort, so the item at row n
        // always stands for m_rows[n]. The press methods index m_rows by the current row and would
        // act on the wrong category if that order were broken.
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(1, c.decription);
        item->setForeground(1, colourOf(rc.nameFg, listText));
        item->setBackground(1, colourOf(rc.nameBg, listBack));
        // The name's colour runs on under the first column, unless the drawer browses
        // transparently; then the list's own background shows there.
        item->setBackground(0, colourOf(rc.aloneBg, listBack));
        if (rc.aloneIcon == 1)
            item->setIcon(0, check);
        if (c.sysId == keepId)
            keepRow = int(i);
    }
    if (!m_rows.empty())
        m_list->setCurrentItem(m_list->topLevelItem(keepRow));
    updateButtons();
}

int CategoriesBrowse::currentRow() const
{
    // Returns -1 when no row is current, so callers must check before indexing m_rows.
    const QTreeWidgetItem* it = m_list ? m_list->currentItem() : nullptr;
    return it ? m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(it)) : -1;
}

void CategoriesBrowse::selectRow(int row)
{
    if (row >= 0 && row < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(row));
}

void CategoriesBrowse::updateButtons()
{
    const bool rows = !m_rows.empty();
    const bool viewOnly = m_request == ViewRecord;
    // An empty list leaves only Insert, Help and Close. Insert stays visible when viewing but is
    // disabled, while Change and Delete are hidden.
    m_select->setVisible(m_request == SelectRecord && rows);
    m_insert->setVisible(true);
    m_insert->setEnabled(!viewOnly);
    m_change->setVisible(rows && !viewOnly);
    m_delete->setVisible(rows && !viewOnly);
}

void CategoriesBrowse::pressSelect()
{
    const int row = currentRow();
    if (m_request != SelectRecord || row < 0 || m_finished)
        return;
    // The record goes into ctx.cat before finish(), because the callback reads the choice from
    // there.
    m_ctx.cat = m_rows[size_t(row)];
    // finish() comes before accept(): it schedules the deletion only while the window is visible,
    // and accept() hides it. For the same reason `done` must not delete the window outright, as
    // accept() still runs on it.
    finish(RequestCompleted);
    QDialog::accept();
}

void CategoriesBrowse::callForm(int request)
{
    // One form at a time, and none in view-only mode. Both forms would share ctx.cat and overwrite
    // each other's record.
    if (m_request == ViewRecord || m_form)
        return;
    const int row = currentRow();
    if (request == InsertRecord) {
        // Insert starts from an empty record, since the name of a "-- no category --" row left in
        // the buffer would make the form open view only. The drawer is set because start() reads
        // it from here.
        m_ctx.cat = CategoryRecord{};
        m_ctx.cat.categoryType = m_drawer;
    } else {
        if (row < 0)
            return;
        m_ctx.cat = m_rows[size_t(row)];
    }
    m_ctx.request = uint8_t(request);
    // For a deletion this runs before openCategoryForm() returns, and m_form then becomes null.
    // For the other requests it runs when the form closes. A completed insert moves the cursor to
    // the new category by its id; after a cancel, 0 keeps the present row.
    m_form = openCategoryForm(m_ctx, this, m_ctx.currentDrawer, [this](int response) {
        int32_t keep = 0;
        if (response == RequestCompleted)
            keep = m_ctx.cat.sysId;
        refill(keep);
    });
}

void CategoriesBrowse::pressInsert() { callForm(InsertRecord); }
void CategoriesBrowse::pressChange() { callForm(ChangeRecord); }
void CategoriesBrowse::pressDelete() { callForm(DeleteRecord); }

// Close goes through reject(), the path Esc and the title bar's close button take as well, so all
// three give the same response.
void CategoriesBrowse::pressClose()
{
    reject();
}

void CategoriesBrowse::reject()
{
    if (!m_finished)
        finish(categoryBrowseCloseResponse(m_request));
    QDialog::reject();
}

void CategoriesBrowse::finish(int response)
{
    if (m_finished)
        return;
    // Set before anything is called out, so a callback or slot that leads back here finds the
    // window already finished.
    m_finished = true;
    m_ctx.response = uint8_t(response);
    emit finishedWith(response);
    if (m_done) {
        // The callback is moved to a local first, so that what it captured lives until the call
        // ends and m_done is already empty meanwhile.
        CategoryDone done = std::move(m_done);
        m_done = nullptr;
        done(response);
    }
    // deleteLater() instead of delete, because the caller still has to run accept() or reject() on
    // this object.
    if (isVisible())
        deleteLater();
}

// ---- Frm:Categories ------------------------------------------------------------------

CategoryForm* openCategoryForm(Context& ctx, QWidget* parent, int drawer, CategoryDone done)
{
    auto* f = new CategoryForm(ctx, parent, drawer, std::move(done));
    // A false from start() means the request is already settled and `done` has been called. The
    // null returned here is therefore no sign of failure; a completed deletion gives it too. The
    // form was never shown, so finish() did not schedule its deletion and it is deleted here.
    if (!f->start()) {
        delete f;
        return nullptr;
    }
    f->open();
    return f;
}

CategoryForm::CategoryForm(Context& ctx, QWidget* parent, int drawer, CategoryDone done)
    : QDialog(parent), m_ctx(ctx), m_drawer(drawer), m_done(std::move(done))
{
    setObjectName(QStringLiteral("Frm:Categories"));
    setWindowModality(Qt::WindowModal);
    colourDialog = colourChoiceOf(m_ctx.program(), this);
}

CategoryForm::~CategoryForm()
{
    // A form destroyed while open withdraws its primed category before it reports, so a listener
    // that reloads the rows no longer meets it.
    if (!m_finished) {
        if (m_primed)
            cancelCategory(m_ctx);
        finish(RequestCancelled);
    }
}

bool CategoryForm::start()
{
    // 1: the drawer's look, without changing the context's own settings record.
    m_ns = m_ctx.settings.ns;
    // Drawers count from 1 and the vector from 0, so drawer 3 takes drawers[2]. A drawer out of
    // range, or one whose settings are not there, keeps the context's look.
    if (m_drawer >= 1 && m_drawer <= 9 && size_t(m_drawer) <= m_ctx.settings.drawers.size())
        m_ns = m_ctx.settings.drawers[size_t(m_drawer - 1)];
    m_request = m_ctx.request;
    // Checked before the requests are told apart, so even a Delete on the "-- no category --" row
    // ends up showing it view only.
    if (isNoCategoryRow(m_ctx.cat))
        m_request = ViewRecord;
    m_ctx.request = NoRequest;
    m_ctx.response = NoResponse;

    // 4: prepare the request.
    if (m_request == InsertRecord) {
        const int drawer = m_ctx.cat.categoryType;
        if (primeCategory(m_ctx, drawer) != DbOk) {
            finish(RequestCancelled);
            return false;
        }
        // From here on the new category already exists in the file. Each way out other than a
        // successful save has to cancel it, and this flag is what tells them to.
        m_primed = true;
    } else if (m_request == DeleteRecord) {
        // A deletion never shows the form: the relation manager asks for confirmation, and its
        // result is reported at once.
        finish(deleteCategory(m_ctx, true) == DbOk ? RequestCompleted : RequestCancelled);
        return false;
    } else if (m_request != ChangeRecord && m_request != ViewRecord) {
        finish(RequestCancelled);
        return false;
    }
    build();
    setWindowTitle(categoryFormCaption(m_request));
    // The check box must agree with the record before refreshView() runs, because refreshView()
    // imposes the box on the record: an unchecked box would turn a stored -1 into white. Checking
    // it here already fires the toggled slot, so build() must have made all the widgets.
    m_transparent->setChecked(m_ctx.cat.backColor == -1);
    if (m_request == ViewRecord) {
        // Cancel is left out and remains the way to close a view-only form.
        for (QWidget* w : std::initializer_list<QWidget*>{m_fore, m_back, m_hidden, m_transparent, m_ok, m_help})
            w->setEnabled(false);
        m_description->setReadOnly(true);
    }
    if (m_ctx.settings.loaded())
        prepareWindow(this, m_ctx.settings, m_drawer >= 1 && m_drawer <= 9 ? m_drawer : m_ctx.currentDrawer);
    setUpWindow(this, {.place = QStringLiteral("Frm:Categories")});
    refreshView();
    return true;
}

void CategoryForm::build()
{
    auto* g = new QGridLayout(this);
    m_heading = new QLabel(categoryHeading(m_ctx.settings.settingsDrawer, m_ns));
    m_heading->setObjectName(QStringLiteral("HEADINGTEXT"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setMargin(3);
    m_heading->setAutoFillBackground(true);
    g->addWidget(m_heading, 0, 0, 1, 4);

    auto* prompt = new QLabel(QStringLiteral("D&escription:"));   // Alt D is "Display alone"
    m_description = new QLineEdit(m_ctx.cat.decription);
    m_description->setObjectName(QStringLiteral("CAT:DECRIPTION"));
    m_description->setMaxLength(25);
    prompt->setBuddy(m_description);
    m_description->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_description, &QLineEdit::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu;
        for (const char* item : {"Cut", "Copy", "Paste", "Delete", "Select All"})
            menu.addAction(QString::fromLatin1(item));
        m_description->setFocus();
        QAction* a = menu.exec(m_description->mapToGlobal(pos));
        if (!a)
            return;
        // Every command works on the whole name, not on a selection.
        const QString item = a->text();
        // Cut matches both this test and the next, so the name is copied before it is cleared.
        if (item == QLatin1String("Cut") || item == QLatin1String("Copy"))
            QGuiApplication::clipboard()->setText(m_description->text());
        if (item == QLatin1String("Cut") || item == QLatin1String("Delete"))
            m_description->clear();
        if (item == QLatin1String("Paste"))
            m_description->setText(QGuiApplication::clipboard()->text().left(25));
        if (item == QLatin1String("Select All"))
            m_description->selectAll();
    });
    g->addWidget(prompt, 1, 0);
    g->addWidget(m_description, 1, 1, 1, 3);

    auto* forePrompt = new QLabel(QStringLiteral("&Foreground"));
    auto* backPrompt = new QLabel(QStringLiteral("&Background"));
    g->addWidget(forePrompt, 2, 0);
    g->addWidget(backPrompt, 3, 0);
    m_fore = new QPushButton;
    m_fore->setObjectName(QStringLiteral("FOREGROUNDBOX"));
    m_fore->setToolTip(QStringLiteral("Select foreground]\r\ncolor\r\n(Alt F)"));
    m_fore->setFixedSize(40, 22);
    m_back = new QPushButton;
    m_back->setObjectName(QStringLiteral("BACKGROUNDBOX"));
    m_back->setToolTip(QStringLiteral("Select background color\r\n(Alt B)\r\n\r\nNOTE: transparent titles and browses \r\nignore this background color!"));
    m_back->setFixedSize(40, 22);
    forePrompt->setBuddy(m_fore);
    backPrompt->setBuddy(m_back);
    connect(m_fore, &QPushButton::clicked, this, &CategoryForm::chooseForeground);
    connect(m_back, &QPushButton::clicked, this, &CategoryForm::chooseBackground);
    m_foreName = new QLabel;
    m_foreName->setObjectName(QStringLiteral("COLORSTRING1"));
    m_backName = new QLabel;
    m_backName->setObjectName(QStringLiteral("COLORSTRING2"));
    g->addWidget(m_fore, 2, 1);
    g->addWidget(m_foreName, 2, 2, 1, 2);
    g->addWidget(m_back, 3, 1);
    g->addWidget(m_backName, 3, 2, 1, 2);

    m_test = new QLabel(QStringLiteral("Color  test"));
    m_test->setObjectName(QStringLiteral("COLORTEST"));
    m_test->setAlignment(Qt::AlignCenter);
    m_test->setMinimumHeight(34);
    m_test->setFrameShape(QFrame::Box);
    g->addWidget(m_test, 4, 0, 1, 4);

    m_hidden = new QCheckBox(QStringLiteral(" &Display alone"));
    m_hidden->setObjectName(QStringLiteral("CAT:HIDDEN"));
    m_hidden->setToolTip(QStringLiteral("This category only will\r\ndisplay when the filter\r\nis set to this category.\r\n(Alt D)"));
    m_hidden->setChecked(m_ctx.cat.hidden == 1);
    m_transparent = new QCheckBox(QStringLiteral(" Back&ground Transparent"));
    m_transparent->setObjectName(QStringLiteral("BACKGROUNDTRANSPARENT"));
    m_transparent->setToolTip(QStringLiteral("Make the background transparent\r\n(Alt G)"));
    connect(m_transparent, &QCheckBox::toggled, this, [this](bool on) {
        applyTransparent(m_ctx.cat, on);
        refreshView();
    });
    g->addWidget(m_hidden, 5, 0, 1, 2);
    g->addWidget(m_transparent, 5, 2, 1, 2);

    m_help = new QPushButton(QStringLiteral("Help"));
    m_help->setObjectName(QStringLiteral("HELP"));
    m_help->setToolTip(QStringLiteral("Help\r\n(F1 Key)"));
    connectHelpButton(m_help, m_ctx, QStringLiteral("Drawers"), [this] { saveFields(); });
    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setToolTip(QStringLiteral("Accept data and close the window\r\n(Alt O)"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    m_cancel->setObjectName(QStringLiteral("CANCEL"));
    m_cancel->setToolTip(QStringLiteral("Cancel operation\r\n(Alt C)"));
    connect(m_ok, &QPushButton::clicked, this, &CategoryForm::pressOk);
    connect(m_cancel, &QPushButton::clicked, this, &CategoryForm::pressCancel);
    auto* bl = new QHBoxLayout;
    bl->addWidget(m_help);
    bl->addStretch();
    bl->addWidget(m_ok);
    bl->addWidget(m_cancel);
    g->addLayout(bl, 6, 0, 1, 4);
    g->setColumnStretch(3, 1);
}

void CategoryForm::saveFields()
{
    // Colours and transparency are written to ctx.cat as they are chosen; the name and the
    // "Display alone" check wait in their widgets until this runs.
    m_ctx.cat.decription = m_description->text().left(25);
    m_ctx.cat.hidden = m_hidden->isChecked() ? 1 : 0;
}

void CategoryForm::chooseForeground()
{
    saveFields();
    // Cancel keeps the colour the category had.
    colourDialog(m_ctx.cat.foreColor, QStringLiteral("Select Foreground Color"), [self = QPointer(this)](int32_t colour) {
        if (!self)
            return;
        self->m_ctx.cat.foreColor = colour;
        self->refreshView();
    });
}

void CategoryForm::chooseBackground()
{
    saveFields();
    colourDialog(m_ctx.cat.backColor, QStringLiteral("Select background Color"), [self = QPointer(this)](int32_t colour) {
        if (!self)
            return;
        self->m_ctx.cat.backColor = colour;
        self->refreshView();
    });
}

// Brings the record into line with the transparent check, then redraws the sample, both colour
// buttons and the names from it. Call it after each change of colour; it can be repeated freely.
void CategoryForm::refreshView()
{
    CategoryRecord& c = m_ctx.cat;
    const bool transparent = m_transparent->isChecked();
    applyTransparent(c, transparent);
    m_back->setText(transparent ? QStringLiteral("T") : QString());
    // The view-only test is repeated here because this line sets the state anew at each refresh
    // and would otherwise undo what start() disabled.
    m_back->setEnabled(!transparent && m_request != ViewRecord);

    const QColor window = palette().color(QPalette::Window);
    QPalette tp = m_test->palette();
    tp.setColor(QPalette::WindowText, resolvedColour(c.foreColor));
    if (transparent) {
        m_test->setAutoFillBackground(false);
    } else {
        tp.setColor(QPalette::Window, colourOf(c.backColor, window));
        m_test->setAutoFillBackground(true);
    }
    m_test->setPalette(tp);
    // The transparent sheet names no background, so the window shows through the sample. The other
    // one also draws the border in the drawer's border colour.
    m_test->setStyleSheet(transparent ? QStringLiteral("color: %1;").arg(resolvedColour(c.foreColor).name())
                                      : QStringLiteral("color: %1; background-color: %2; border: 1px solid %3;")
                                            .arg(resolvedColour(c.foreColor).name(), colourOf(c.backColor, window).name(),
                                                 resolvedColour(m_ns.border).name()));
    paintButton(m_back, c.backColor);
    paintButton(m_fore, c.foreColor);

    QPalette hp = m_heading->palette();
    hp.setColor(QPalette::WindowText, resolvedColour(m_ns.fg));
    hp.setColor(QPalette::Window, resolvedColour(m_ns.bg));
    m_heading->setPalette(hp);

    m_foreName->setText(colorName(c.foreColor));
    m_backName->setText(colorName(c.backColor));
}

void CategoryForm::pressOk()
{
    if (m_finished || m_request == ViewRecord)
        return;
    saveFields();
    // A save that fails leaves the form open with the entries intact and m_primed still set, so
    // the user can correct and retry, or cancel and have the new category withdrawn.
    if (saveCategory(m_ctx, m_request == InsertRecord) != DbOk)
        return;
    // The category is now a saved one and no longer the form's to withdraw.
    m_primed = false;
    finish(RequestCompleted);
    QDialog::accept();
}

void CategoryForm::pressCancel()
{
    reject();
}

// Also reached by Esc and by closing the window. Cancelling a change writes nothing to the file,
// but ctx.cat keeps the edits made so far, so a caller must go by the response and not by the
// buffer.
void CategoryForm::reject()
{
    if (!m_finished) {
        if (m_primed) {
            // Withdrawn before finish(), since the lookup's callback rereads the categories and
            // would list the abandoned one.
            cancelCategory(m_ctx);
            m_primed = false;
        }
        finish(RequestCancelled);
    }
    QDialog::reject();
}

void CategoryForm::finish(int response)
{
    if (m_finished)
        return;
    m_finished = true;
    m_ctx.response = uint8_t(response);
    emit finishedWith(response);
    if (m_done) {
        CategoryDone done = std::move(m_done);
        m_done = nullptr;
        done(response);
    }
    // False when start() settles the request before the form is shown; openCategoryForm() deletes
    // the form in that case, and scheduling it here as well is not needed.
    if (isVisible())
        deleteLater();
}

} // namespace kn
