// The log browse's window: a paged list over the drawer's logs (pages are
// read as the list scrolls, so a drawer of any size opens at once), the
// range pages, the category filter, the totals and the selected log's text.
#include "notes/logs/ui/logbrowse.h"

#include "core/look/message.h"
#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/registry.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "notes/logs/ui/logform.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QButtonGroup>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kn {

namespace {

const QString kProcedure = QStringLiteral("Brw:LogFile");
// A page that comes back with exactly this many rows counts as a sign of more to come, so a list
// of 400 logs takes a third, empty read to find its end.
constexpr int kPageRows = 200;

} // namespace

// The list's rows, read page by page as the view asks for more.
class LogBrowseModel final : public QAbstractTableModel {
public:
    // Both references are kept, not copied: the store and the drawer's settings must outlive the
    // model, and cells are drawn from the settings as they stand at that moment.
    LogBrowseModel(LogStore& store, const DrawerSettings& ns) : m_store(store), m_ns(ns), m_bar(greenBarOf(ns)) {}

    // Reads the list afresh, as far as the row that was selected (which
    // stays selected by its place).
    void reset(const LogBrowseFilter& filter, const std::vector<LogColumn>& columns, int keepRow)
    {
        // The reset empties the view's current index, so a caller that wants to keep its place
        // must read the row beforehand and pass it as keepRow.
        beginResetModel();
        m_filter = filter;
        m_columns = columns;
        m_rows.clear();
        m_more = true;
        // With keepRow 0 this reads one page. With keepRow 450 it reads at offsets 0, 200 and 400
        // and stops at 600 rows, or sooner when a page comes back short.
        while (m_more && int(m_rows.size()) <= keepRow) {
            std::vector<LogRow> more = m_store.browsePage(m_filter, int(m_rows.size()), kPageRows);
            m_more = more.size() == size_t(kPageRows);
            for (LogRow& r : more)
                m_rows.push_back(std::move(r));
        }
        endResetModel();
    }
    // Gives null for a row outside the rows read so far, including the -1 of an invalid index. The
    // pointer goes into m_rows, so it must not be kept across a reset() or fetchMore(), which can
    // move or drop the rows.
    const LogRow* row(int r) const { return r >= 0 && r < int(m_rows.size()) ? &m_rows[size_t(r)] : nullptr; }
    const std::vector<LogColumn>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_columns.size()); }
    // The view asks this while scrolling. Once a short page has been read the answer stays false
    // until the next reset().
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && m_more; }
    void fetchMore(const QModelIndex& parent) override
    {
        if (parent.isValid())
            return;
        // The page is read before the insertion is announced, because beginInsertRows() needs the
        // exact row numbers and an empty page must announce nothing.
        std::vector<LogRow> more = m_store.browsePage(m_filter, int(m_rows.size()), kPageRows);
        m_more = more.size() == size_t(kPageRows);
        if (more.empty())
            return;
        // The last row number is inclusive: with 200 rows held and 200 more read, the new rows are
        // 200 to 399.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size()) - 1);
        for (LogRow& r : more)
            m_rows.push_back(std::move(r));
        endInsertRows();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index past the rows or columns held yields an empty value, so the code below can use
        // both without further checks.
        const LogRow* r = row(index.row());
        if (!r || index.column() >= int(m_columns.size()))
            return {};
        const LogColumn& c = m_columns[size_t(index.column())];
        switch (role) {
        case Qt::DisplayRole: return logCellText(r->log, r->entryName, c, m_ns);
        case Qt::TextAlignmentRole:
            return int(c.align == u'R' ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::DecorationRole:
            // Only the description column carries the picture, and only when the trimmed document
            // name is longer than one character.
            if (c.field == FieldDescription && r->log.documentName.trimmed().size() > 1)
                return iconFor(QStringLiteral("~DocB-16-64.ico"));
            return {};
        // The name wears its category's colours; the other columns the green bar.
        case Qt::ForegroundRole: return coloursOf(*r, c, index.row()).text;
        case Qt::BackgroundRole: return coloursOf(*r, c, index.row()).back;
        case kSelectedTextRole: return coloursOf(*r, c, index.row()).selectedText;
        case kSelectedBackRole: return coloursOf(*r, c, index.row()).selectedBack;
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Text and alignment are answered for the horizontal header alone. Other roles and the
        // vertical header fall through to Qt's defaults.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < int(m_columns.size()))
            return m_columns[size_t(section)].header.trimmed();
        if (o == Qt::Horizontal && role == Qt::TextAlignmentRole && section < int(m_columns.size())) {
            const QChar a = m_columns[size_t(section)].headerAlign;
            return int((a == u'C' ? Qt::AlignHCenter : a == u'R' ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    // Serves all four colour roles of data(), so a cell's normal and selected colours come from
    // one choice. The row number goes along in both cases, the category's id and colours only for
    // the name.
    LogCellColours coloursOf(const LogRow& r, const LogColumn& c, int row) const
    {
        return c.field == FieldName ? nameCellColours(m_ns, row, r.categoryId, r.categoryFore, r.categoryBack)
                                    : barCellColours(m_ns, row);
    }

    LogStore& m_store;
    const DrawerSettings& m_ns;
    GreenBar m_bar;
    LogBrowseFilter m_filter;
    std::vector<LogColumn> m_columns;
    std::vector<LogRow> m_rows;
    bool m_more = false;   // the last page read was full
};

// Opens a context for the window and gives it up again when a drawer log is already open, in which
// case the result is null and callers must allow for it. Otherwise the window shows itself and is
// deleted when it is closed.
LogBrowse* startLogBrowse(Program& program, const QString& drawer, const QString& date)
{
    Context* ctx = program.contexts().start();
    ctx->threadInfo = ThreadInfo{};
    // The type has to be in place before isThreadActive(), which is handed nothing but this
    // context.
    ctx->threadInfo.wType = WinDrawerLogs;
    if (isThreadActive(*ctx) == 5) {
        myMessage(QStringLiteral("You may only have one copy of a drawer log open at a time."),
                  QStringLiteral("Drawer log already open"));
        // No window was made to take the context over, so it is ended here.
        program.contexts().end(ctx);
        return nullptr;
    }
    // Text that is no number reads as 0, and anything outside 1 to 9 becomes drawer 1. The limit
    // matters later, when storeFormat() uses the drawer less one as an array index.
    int d = drawer.trimmed().toInt();
    if (d < 1 || d > 9)
        d = 1;
    return new LogBrowse(*ctx, d, date.trimmed().toInt());
}

// The order of the steps matters: the drawer's settings are loaded and copied to m_ns before the
// model takes its reference, build() needs the model to give it to the list, and open() needs the
// widgets and then makes the first fill.
LogBrowse::LogBrowse(Context& ctx, int drawer, int date)
    : RegisteredWidget(ctx), m_drawer(drawer), m_store(ctx.program().storage(), ctx.program().tables())
{
    // The window can vanish while a form or lookup it started is still open, which is why the
    // callbacks below hold it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("LogBrowse"));
    loadSettings(m_ctx);
    m_ctx.currentDrawer = drawer;
    getNSettings(m_ctx.settings, drawer);
    m_ns = m_ctx.settings.ns;
    m_model = std::make_unique<LogBrowseModel>(m_store, m_ns);
    build();
    open(date);
}

LogBrowse::~LogBrowse()
{
    // The list is a child widget, deleted by the QWidget base only after the members of this
    // class, m_model among them, are gone. Taking the model off first keeps the view from
    // outliving a model it still uses.
    m_list->setModel(nullptr);
}

// Creates the widgets and their connections but reads no logs. The settings that depend on the
// drawer, the columns and the rows follow in open().
void LogBrowse::build()
{
    setWindowTitle(QStringLiteral("Browse Log File"));
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    m_drawerName = new QLabel;
    m_drawerName->setObjectName(QStringLiteral("NOTETYPENAME"));
    head->addWidget(m_drawerName);
    head->addStretch();
    head->addWidget(new QLabel(QStringLiteral("Category:")));
    m_filterDesc = new QLabel;
    m_filterDesc->setObjectName(QStringLiteral("FILTERDESC"));
    m_filterDesc->setMinimumWidth(160);
    head->addWidget(m_filterDesc);
    m_lookup = new QPushButton(QStringLiteral("+"));
    m_lookup->setObjectName(QStringLiteral("CALLLOOKUP:FILTERCAT"));
    m_lookup->setToolTip(QStringLiteral(" Select filter"));
    m_lookup->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Plus));
    // The click handler calls this service without testing it and relies on the button being
    // disabled when there is none. The services must therefore be set before the window is built.
    m_lookup->setEnabled(bool(logServices().categoryLookup));
    m_filterOff = new QPushButton(QStringLiteral("-"));
    m_filterOff->setObjectName(QStringLiteral("FILTERCAT:REMOVE"));
    m_filterOff->setToolTip(QStringLiteral("Filter off"));
    m_filterOff->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Minus));
    m_filterCat = new QLineEdit;
    m_filterCat->setObjectName(QStringLiteral("FILTERCAT"));
    m_filterCat->setMaximumWidth(80);
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget* w : {static_cast<QWidget*>(m_lookup), static_cast<QWidget*>(m_filterOff), static_cast<QWidget*>(m_filterCat)})
        head->addWidget(w);
    top->addLayout(head);

    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("SPLITREGION"));
    split->setHandleWidth(6);
    m_list = new QTableView;
    m_list->setObjectName(QStringLiteral("OLDBROWSELIST"));
    m_list->setToolTip(QStringLiteral("Browsing the LogFile file"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(false);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Setting the model also creates the selection model that refill() connects to. The model has
    // no columns yet, as these arrive with its first reset().
    m_list->setModel(m_model.get());
    split->addWidget(m_list);
    auto* lower = new QWidget;
    auto* lg = new QGridLayout(lower);
    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("LOG:LOGNOTE"));
    m_note->setReadOnly(true);
    lg->addWidget(m_note, 0, 0, 1, 8);
    m_totalLogs = new QLabel;
    m_totalLogs->setObjectName(QStringLiteral("TOTALLOGS"));
    m_totalTime = new QLabel;
    m_totalTime->setObjectName(QStringLiteral("TOTALTIME"));
    m_totalDollars = new QLabel;
    m_totalDollars->setObjectName(QStringLiteral("TOTALDOLLARS"));
    m_totalUnitsPrompt = new QLabel;
    m_totalUnitsPrompt->setObjectName(QStringLiteral("TOTENGINEHOURS:PROMPT"));
    m_totalUnits = new QLabel;
    m_totalUnits->setObjectName(QStringLiteral("TOTENGINEHOURS"));
    for (QLabel* money : {m_totalTime, m_totalDollars})
        money->setToolTip(billableTotalsTip());
    lg->addWidget(new QLabel(QStringLiteral("Logs:")), 1, 0);
    lg->addWidget(m_totalLogs, 1, 1);
    lg->addWidget(m_totalTime, 1, 2);
    lg->addWidget(m_totalDollars, 1, 3);
    lg->addWidget(m_totalUnitsPrompt, 1, 4);
    lg->addWidget(m_totalUnits, 1, 5);
    // The empty last column takes the spare width, so the totals stay together at the left under
    // the full-width note.
    lg->setColumnStretch(7, 1);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    top->addWidget(split, 1);

    auto* range = new QHBoxLayout;
    m_begin = new LogDateField(m_ctx, QStringLiteral("BEGINDATE"), false);
    m_end = new LogDateField(m_ctx, QStringLiteral("ENDDATE"), false);
    m_begin->setEnterStays(true);
    m_end->setEnterStays(true);
    auto* beginPrompt = new QLabel(QStringLiteral("&Begin Date:"));
    beginPrompt->setBuddy(m_begin);
    range->addWidget(beginPrompt);
    range->addWidget(m_begin);
    // A date's prompt and its calendar button share one key: it opens the calendar.
    QPushButton* beginCalendar = calendarButton(m_ctx, m_begin, QStringLiteral("CALLCALENDAR:BEGINDATE"));
    shareAltKey(beginPrompt, beginCalendar);
    range->addWidget(beginCalendar);
    // The four range pages, as a row of choices.
    m_pages = new QButtonGroup(this);
    // The button ids run from 0 to 3 and are converted straight to and from RangePage, so the
    // order of the captions must match that enum. The object names count from 1: id 0 is TAB1.
    int id = 0;
    for (const char* t : {" &1 Any ", " &2 year", " &3 Month", " &4 Day"}) {
        auto* b = new QRadioButton(QString::fromLatin1(t));
        b->setObjectName(QStringLiteral("TAB%1").arg(id + 1));
        m_pages->addButton(b, id++);
        range->addWidget(b);
    }
    auto* endPrompt = new QLabel(QStringLiteral("&End Date:"));
    endPrompt->setBuddy(m_end);
    range->addWidget(endPrompt);
    range->addWidget(m_end);
    QPushButton* endCalendar = calendarButton(m_ctx, m_end, QStringLiteral("CALLCALENDAR:ENDDATE"));
    shareAltKey(endPrompt, endCalendar);
    range->addWidget(endCalendar);
    range->addStretch();
    top->addLayout(range);

    auto* buttons = new QHBoxLayout;
    m_document = new QPushButton(QStringLiteral("Open docu&ment"));
    m_document->setObjectName(QStringLiteral("DOCUMENTBUTTON"));
    m_document->setToolTip(QStringLiteral("Open log document"));
    m_change = new QPushButton(QStringLiteral("Ch&ange (Alt A)"));
    m_change->setObjectName(QStringLiteral("CHANGE"));
    m_delete = new QPushButton(QStringLiteral("&Delete (Alt D)"));
    m_delete->setObjectName(QStringLiteral("DELETE"));
    m_image = new QPushButton(QStringLiteral("&View image"));
    m_image->setObjectName(QStringLiteral("IMAGEBUTTON"));
    m_image->setToolTip(QStringLiteral("View image"));
    auto* help = new QPushButton(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("HELP"));
    help->setToolTip(QStringLiteral("Help\r\n(F1 Key)"));
    help->setShortcut(QKeySequence(Qt::Key_F10));
    help->setEnabled(bool(logServices().help));
    auto* calculator = new QPushButton(QStringLiteral("Calculator"));
    calculator->setObjectName(QStringLiteral("CALCULATOR"));
    calculator->setToolTip(QStringLiteral("Calculator"));
    calculator->setShortcut(QKeySequence(Qt::Key_F7));
    calculator->setEnabled(bool(logServices().calculator));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("CLOSE"));
    close->setToolTip(QStringLiteral("Close window"));
    buttons->addWidget(m_document);
    buttons->addWidget(m_image);
    buttons->addStretch();
    for (QPushButton* b : {m_change, m_delete, help, calculator, close})
        buttons->addWidget(b);
    top->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_change, &QPushButton::clicked, this, &LogBrowse::pressChange);
    connect(m_delete, &QPushButton::clicked, this, &LogBrowse::pressDelete);
    connect(m_list, &QTableView::doubleClicked, this, &LogBrowse::pressChange);
    connect(m_document, &QPushButton::clicked, this, &LogBrowse::pressDocument);
    connect(m_image, &QPushButton::clicked, this, &LogBrowse::pressViewImage);
    connect(help, &QPushButton::clicked, this, [this] {
        if (logServices().help)
            logServices().help(m_ctx, QStringLiteral("Logs"));
    });
    connect(calculator, &QPushButton::clicked, this, [this] {
        if (logServices().calculator)
            logServices().calculator(formatNumber(qint64(m_drawer), u"N_2"));
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &LogBrowse::listMenu);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &LogBrowse::sortByColumn);
    connect(m_filterOff, &QPushButton::clicked, this, [this] { setCategoryFilter(0); });
    connect(m_filterCat, &QLineEdit::editingFinished, this, &LogBrowse::typedCategory);
    connect(m_lookup, &QPushButton::clicked, this, [this] {
        // The lookup works through the context: the filter's category goes in as the starting
        // record, and the chosen one comes back in the same field. Any response other than
        // completed leaves the filter alone.
        m_ctx.request = SelectRecord;
        m_ctx.cat.sysId = m_filter.category;
        QPointer<LogBrowse> self(this);
        logServices().categoryLookup(m_ctx, this, [self](int response) {
            if (self && response == RequestCompleted)
                self->setCategoryFilter(self->m_ctx.cat.sysId);
        });
    });
    // idClicked comes from a click, by the user or through click(), and not from setChecked().
    // That lets open() mark the opening page without starting a fill.
    connect(m_pages, &QButtonGroup::idClicked, this, [this](int i) {
        if (m_busy)
            return;
        m_page = RangePage(i);
        // A newly picked page starts without the year and month remembered from earlier, and they
        // must be cleared before rangeChanged() applies the page's rule.
        m_range.rememberedYear = m_range.rememberedMonth = 0;
        rangeChanged();
    });
    // Days that rangeChanged() itself writes into the fields are ignored through m_busy. Otherwise
    // each would lead back into rangeChanged() and read the list again.
    connect(m_begin, &LogDateField::dayChanged, this, [this](int d) {
        if (!m_busy)
            setBeginDate(d);
    });
    connect(m_end, &LogDateField::dayChanged, this, [this](int d) {
        if (!m_busy)
            setEndDate(d);
    });
}

// Settles format, columns and captions first, since the fill at the end passes m_columns and the
// filter to the model. The range is worked out last, from the drawer's setting, today and the date
// asked for.
void LogBrowse::open(int date)
{
    const LogUnit unit = logUnit(m_ns);
    m_format = browseFormatNumber(m_ns);
    const StoredFormat f = chooseStoredFormat(m_ns.browseBrwFormat, m_ns.browseFormat, m_format, browseDefaultFormat(m_format), unit);
    // The text chosen at opening is kept so that storeFormat() can tell on closing whether the
    // user changed anything.
    m_startFormat = f.text;
    m_columns = parseLogFormat(f.text);
    m_filter.drawer = m_drawer;
    setWindowTitle(windowTitle() + QStringLiteral("   -   ") + m_ns.nName.trimmed());
    m_drawerName->setText(m_ns.nName);
    // A drawer whose logExpense is 1 shows neither time nor money. The labels are still filled by
    // showTotals(), only out of sight.
    m_totalTime->setVisible(m_ns.logExpense != 1);
    m_totalDollars->setVisible(m_ns.logExpense != 1);
    const QString caption = browseTotalUnitsCaption(unit);
    m_totalUnitsPrompt->setText(caption);
    m_totalUnitsPrompt->setVisible(!caption.isEmpty());
    m_totalUnits->setVisible(!caption.isEmpty());

    prepareWindow(this, m_ctx);
    applyGreenBar(m_list, m_ns);
    colourSplitter(findChild<QSplitter*>(QStringLiteral("SPLITREGION")), m_ns);
    enterRegistry();
    resize(1000, 560);   // room for every column of the widest set, unless a place was stored
    setUpWindow(this, {.place = kProcedure});

    // This also sets m_page, so the matching button can be checked only afterwards.
    m_range = openingBrowseRange(m_ns.logRange, dayNumberFromDate(m_ctx.program().clock().today()), date, m_drawer, &m_page);
    m_pages->button(int(m_page))->setChecked(true);
    show();
    rangeChanged();
    // The last column takes the room that is left.
    const QFontMetrics fm(m_list->font());
    // The widths wait until the fill above, because before the model's first reset() there are no
    // columns to size.
    for (int i = 0; i + 1 < int(m_columns.size()); ++i)
        m_list->setColumnWidth(i, logColumnPixels(m_columns[size_t(i)], fm, m_ns));
}

void LogBrowse::selectPage(RangePage page)
{
    // Goes through a real click, so a page chosen by code takes the same path as one chosen by the
    // user, clearing the remembered year and month included.
    m_pages->button(int(page))->click();
}

void LogBrowse::setBeginDate(int day)
{
    m_range.begin = day;
    rangeChanged();
}

void LogBrowse::setEndDate(int day)
{
    m_range.end = day;
    rangeChanged();
}

// Every change of page or date ends here. The page's rule is applied to m_range first, so the date
// fields and the filter both take the range as the rule leaves it, not as it was typed.
void LogBrowse::rangeChanged()
{
    applyRangeRule(m_range, m_page);
    m_busy = true;
    m_begin->setDay(m_range.begin);
    m_end->setDay(m_range.end);
    m_busy = false;
    refill();
}

// Category 0 switches the filter off and blanks the field. Setting the text does not emit
// editingFinished, so this does not come back through typedCategory().
void LogBrowse::setCategoryFilter(int32_t category)
{
    m_filter.category = category;
    m_filterCat->setText(category ? QString::number(category) : QString());
    refill();
}

// Runs on Enter and also whenever the field loses focus. A known category becomes the filter, an
// unknown one opens the lookup, and a blank, a 0 or text that is no number switches the filter
// off.
void LogBrowse::typedCategory()
{
    bool ok = false;
    const int32_t id = m_filterCat->text().trimmed().toInt(&ok);
    if (!ok || id == 0) {
        setCategoryFilter(0);
        return;
    }
    if (m_ctx.program().tables().categories.find([id](const CategoryRecord& c) { return c.sysId == id; })) {
        // Merely leaving the field with its category unchanged does not read the list again.
        if (id != m_filter.category)
            setCategoryFilter(id);
        return;
    }
    // With no lookup to offer, an unknown number cannot be corrected, so the filter is cleared and
    // the cursor goes back to the field.
    if (!logServices().categoryLookup) {
        setCategoryFilter(0);
        m_filterCat->setFocus();
        return;
    }
    m_ctx.request = SelectRecord;
    QPointer<LogBrowse> self(this);
    logServices().categoryLookup(m_ctx, this, [self](int response) {
        if (!self)
            return;
        // Unlike the lookup button, giving up here clears the filter, because the field holds a
        // number that names no category.
        self->setCategoryFilter(response == RequestCompleted ? self->m_ctx.cat.sysId : 0);
        if (response != RequestCompleted)
            self->m_filterCat->setFocus();
    });
}

// Reads totals and rows afresh for the current range, category and sort. The selection is kept by
// position, not by log, so after a new sort the same row number may hold another log.
void LogBrowse::refill()
{
    m_filter.begin = m_range.begin;
    m_filter.end = m_range.end;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // A totals pass that fails keeps the totals shown before.
    if (const auto t = m_store.browseTotals(m_filter, m_ns.timeIsTenths == 1))
        m_totals = *t;
    // Must be read before the model's reset, which loses it. It is -1 when nothing is selected,
    // and the model is then asked for row 0, which reads one page.
    const int keep = m_list->currentIndex().row();
    m_model->reset(m_filter, m_columns, std::max(keep, 0));
    QApplication::restoreOverrideCursor();
    if (m_model->rowCount() > 0)
        m_list->selectRow(std::clamp(keep, 0, m_model->rowCount() - 1));
    // This runs on every refill, and the unique connection keeps showSelected() from being called
    // several times for one change of row.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &LogBrowse::showSelected, Qt::UniqueConnection);
    showTotals();
    // Called directly as well, because an empty list selects no row and so sends no signal, and on
    // the first fill the connection came after the selection.
    showSelected();
    updateRow();
}

void LogBrowse::showTotals()
{
    // Wide enough for every value the totals hold: any count of logs, and
    // any sum (DECIMAL(18,2)) with its sign.
    m_totalLogs->setText(formatNumber(qint64(m_totals.count), u"n_10b"));
    m_totalTime->setText(totalText(m_totals.amount, u"n-_20.2b"));
    m_totalDollars->setText(totalText(m_totals.expense, u"N$-26.2B"));
    m_totalUnits->setText(totalText(m_totals.span, u"n9.1"));
}

// Brings everything that depends on the selected row into step, and copes with there being none:
// the buttons go, the note empties and the category text says so.
void LogBrowse::showSelected()
{
    const LogRow* r = rowAt(m_list->currentIndex().row());
    const bool any = r != nullptr;
    // The two buttons are hidden rather than disabled, and listMenu() reads that visibility to
    // enable its own entries.
    m_change->setVisible(any);
    m_delete->setVisible(any);
    m_filterOff->setVisible(m_filter.category != 0);
    m_document->setEnabled(any && !r->log.documentName.trimmed().isEmpty() && logServices().openDocument);
    m_image->setEnabled(any && !r->log.imageName.trimmed().isEmpty() && logServices().imageView);
    m_note->setPlainText(any ? r->log.logNote : QString());
    // The text in the note font or the fixed font, with the log's scroll bars.
    setNoteFont(m_note, Look::of(m_ctx.settings, m_drawer), any && r->log.fixedFont == 1, 3);
    setScrollButtons(m_note, any && r->log.udScroll == 1, any && r->log.lrScroll == 1, nullptr, true, nullptr, true);
    // The category in its colours: the filter's, else the selected log's.
    QString desc;
    std::optional<CategoryRecord> cat;
    // The filter's category wins over the selected log's. The record is looked up in the memory
    // tables for its colours; a category not found there leaves cat empty and passes null on.
    const int32_t catId = m_filter.category != 0 ? m_filter.category : (any ? r->categoryId : 0);
    if (catId != 0)
        cat = m_ctx.program().tables().categories.find([catId](const CategoryRecord& c) { return c.sysId == catId; });
    if (m_filter.category != 0) {
        desc = cat ? cat->decription : QString();
    } else if (!any) {
        desc = QStringLiteral("-- No records --");
    } else {
        // The log's own category name came with the row, so it can be shown even when no record
        // was found for the colours.
        desc = r->categoryName.trimmed().isEmpty() ? QStringLiteral("-- no category --") : r->categoryName;
    }
    m_filterDesc->setText(desc);
    showCategoryColours(m_filterDesc, Look::of(m_ctx.settings, m_drawer), cat ? &*cat : nullptr);
    sendFollower();
}

// Called on every change of row. A log without a picture sends nothing and leaves m_imageSent as
// it was, so moving from picture A to a log without one and back to A sends A once.
void LogBrowse::sendFollower()
{
    // The image view that follows the list hears of a new picture only.
    const LogRow* r = rowAt(m_list->currentIndex().row());
    if (m_follower == 0 || !r || !logServices().followImage)
        return;
    const QString image = r->log.imageName.trimmed();
    if (image.isEmpty() || image == m_imageSent)
        return;
    m_imageSent = image;
    logServices().followImage(m_ctx, m_follower, logImageOf(r->log, m_ctx.threadNumber(), m_drawer, 0));
}

void LogBrowse::pressDocument()
{
    const LogRow* r = rowAt(m_list->currentIndex().row());
    if (r && !r->log.documentName.trimmed().isEmpty() && logServices().openDocument)
        logServices().openDocument(m_ctx, r->log.documentName.trimmed(), false);
}

void LogBrowse::pressViewImage()
{
    if (const LogRow* r = rowAt(m_list->currentIndex().row()))
        viewLogImage(m_ctx, logImageOf(r->log, m_ctx.threadNumber(), m_drawer, 0));
}

// The entries take their state from the window's buttons, which showSelected() keeps up to date,
// so menu and buttons follow one rule.
void LogBrowse::listMenu(const QPoint& at)
{
    QMenu menu(this);
    QAction* image = menu.addAction(QStringLiteral("&View image (Alt V)"), this, &LogBrowse::pressViewImage);
    image->setEnabled(m_image->isEnabled());
    QAction* document = menu.addAction(QStringLiteral("Open docu&ment (Alt M)"), this, &LogBrowse::pressDocument);
    document->setEnabled(m_document->isEnabled());
    menu.addSeparator();
    QAction* change = menu.addAction(QStringLiteral("Ch&ange"), this, &LogBrowse::pressChange);
    QAction* remove = menu.addAction(QStringLiteral("&Delete"), this, &LogBrowse::pressDelete);
    change->setEnabled(m_change->isVisible());
    remove->setEnabled(m_delete->isVisible());
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

// Clicks on one column go from ascending to descending to the browse's own order; a click on
// another column starts again at ascending. The view does no sorting itself: the choice travels in
// the filter and the store returns the pages in that order.
void LogBrowse::sortByColumn(int column)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    const int field = m_columns[size_t(column)].field;
    QHeaderView* h = m_list->horizontalHeader();
    if (m_filter.sortField != field) {
        m_filter.sortField = field;
        m_filter.sortDescending = false;
    } else if (!m_filter.sortDescending) {
        m_filter.sortDescending = true;
    } else {
        m_filter.sortField = 0;   // back to the browse's own order
        m_filter.sortDescending = false;
    }
    if (m_filter.sortField == 0)
        h->setSortIndicatorShown(false);
    else {
        h->setSortIndicatorShown(true);
        h->setSortIndicator(column, m_filter.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    refill();
}

int LogBrowse::rowCount() const
{
    return m_model->rowCount();
}

// The result is valid only until the model next reads rows, so use it at once and copy whatever
// must last longer.
const LogRow* LogBrowse::rowAt(int row) const
{
    return m_model->row(row);
}

void LogBrowse::pressChange()
{
    runLogForm(ChangeRecord);
}

void LogBrowse::pressDelete()
{
    runLogForm(DeleteRecord);
}

// Change and delete share this path. The form finds its work in the context, so the record, drawer
// and request must all be set before openLogForm(). The record is copied, so a refill while the
// form is open does not disturb it.
void LogBrowse::runLogForm(int request)
{
    const LogRow* r = rowAt(m_list->currentIndex().row());
    if (!r)
        return;
    m_ctx.cursors().logFile.rec() = r->log;
    m_ctx.currentDrawer = m_drawer;
    m_ctx.request = uint8_t(request);
    QPointer<LogBrowse> self(this);
    openLogForm(m_ctx, this, [self](int response) {
        if (self && response == RequestCompleted) {
            // The kept order goes before the refill, so that the sorted pages it reads already
            // reflect the change. A form that was cancelled changes nothing here.
            self->m_store.forgetBrowseOrder();
            self->refill();
        }
    });
}

// Messages about following pictures are dealt with and end here. The rest go to
// handleNotification(), and a result of 1 makes the list read again.
void LogBrowse::notify(int code, int sender, int32_t parameter)
{
    if (code == Notify::FollowImage) {
        // An image view announces itself as the follower; the one it replaces stops following.
        if (parameter == 0)
            return;
        if (m_follower != 0 && m_follower != parameter)
            sendNotify(m_ctx, m_follower, Notify::UnfollowImage, 0);
        m_follower = parameter;
        // Forgetting the last picture sent lets a new follower receive the selected log's picture
        // at once, even if the previous one already had it.
        m_imageSent.clear();
        sendFollower();
        return;
    }
    if (code == Notify::UnfollowImage) {
        // A message from a view that has since been replaced does not match m_follower and is
        // ignored, so it cannot cut off its successor. Sender 0 ends the following whoever the
        // follower is.
        if (sender == m_follower || sender == 0) {
            m_follower = 0;
            m_imageSent.clear();
        }
        return;
    }
    if (code == Notify::UnfollowPostIt)
        return;
    // A log was written elsewhere: a sorted list orders its logs afresh.
    if (handleNotification(m_ctx, *this, code, parameter, 1) == 1) {
        m_store.forgetBrowseOrder();
        refill();
    }
}

// Saves the column widths for this drawer, but only if they differ from those at opening.
void LogBrowse::storeFormat()
{
    std::vector<LogColumn> cols = m_columns;
    const int cw = QFontMetrics(m_list->font()).averageCharWidth();
    // The last column is left out because it stretches with the window, so its width on screen is
    // not one the user set.
    for (int i = 0; i + 1 < int(cols.size()); ++i)
        cols[size_t(i)].width = pixelsToDialogUnits(m_list->columnWidth(i), cw);
    const QString now = logFormatText(cols);
    // The opening text is parsed and written out again before comparing, so that a mere difference
    // in how the same format is spelled does not count as a change.
    if (now.isEmpty() || now == logFormatText(parseLogFormat(m_startFormat)))
        return;
    // Drawers count from 1 and the array from 0, so drawer 1 is element 0.
    DrawerSettings& d = m_ctx.settings.drawers[size_t(m_drawer - 1)];
    // The format number is stored beside the text, as open() hands both to chooseStoredFormat()
    // when it picks the columns.
    d.browseBrwFormat = int16_t(m_format);
    d.browseFormat = now.left(599);
    saveSettings(m_ctx);
    // Selects the drawer's settings again, so the context's current copy has the format just
    // stored.
    getNSettings(m_ctx.settings, m_drawer);
}

void LogBrowse::changeEvent(QEvent* e)
{
    RegisteredWidget::changeEvent(e);
    // A minimise from the title bar is undone: the browse stays on the desktop.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QMetaObject::invokeMethod(this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); }, Qt::QueuedConnection);
}

void LogBrowse::closeEvent(QCloseEvent* e)
{
    // A second close event must not store the format or notify the follower again.
    if (!m_finished) {
        m_finished = true;
        storeFormat();
        if (m_follower != 0)
            sendNotify(m_ctx, m_follower, Notify::UnfollowImage, 0);
        m_follower = 0;
    }
    QWidget::closeEvent(e);
}

} // namespace kn
