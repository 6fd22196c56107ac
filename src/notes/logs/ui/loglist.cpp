// The entry form's log list over the shared log rules and reads.
#include "notes/logs/ui/loglist.h"

#include "core/look/ui/builtinpictures.h"
#include "core/registry/context.h"
#include "core/startup/program.h"
#include "notes/logs/ui/logform.h"
#include "notes/logs/ui/logservices.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kn {

namespace {

// Turns the alignment letter of a column into Qt flags. The match is case-sensitive, and every
// letter other than R and C, or a null character, falls to the left. AlignCenter already centres
// both ways, so it needs no vertical flag of its own.
Qt::Alignment alignmentOf(QChar a)
{
    if (a == u'R')
        return Qt::AlignRight | Qt::AlignVCenter;
    if (a == u'C')
        return Qt::AlignCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// A row that sorts by the values its cells show (dates as days, amounts as
// numbers), kept in each column's sort role.
constexpr int kSortRole = Qt::UserRole + 1;
// Compares by the values refill() puts under kSortRole, not by the cell text, so an amount of 90
// stands before 1000 although "90" follows "1000" as text.
class LogItem final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item that is not yet in a tree has no sort column to ask for, so column 0 stands in.
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(c, kSortRole), b = other.data(c, kSortRole);
        // The left value alone picks the kind of comparison. That works because all cells of one
        // column come from the same case in sortValue(), so both sides hold text or both hold a
        // number.
        if (a.typeId() == QMetaType::QString)
            return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
        return a.toLongLong() < b.toLongLong();
    }
};

// Gives the sort key for one cell. A case must return the same type for every row, qint64 or
// QString, because the row comparison looks only at the type of its left side.
QVariant sortValue(const LogRow& r, int field)
{
    switch (field) {
    // Day and time share one number, so logs of the same day stand in order of time: day 80000 at
    // time 4321 gives 800000004321. The day decides as long as the time stays below 10000000. The
    // cast comes before the multiplication because the product does not fit in 32 bits.
    case FieldDate: return qint64(r.log.logDate) * 10000000 + r.log.logTime;
    case FieldTime:
    case FieldReading: return qint64(r.log.logTime);
    case FieldAmount: return qint64(r.log.elapsedTime);
    case FieldRate: return qint64(r.log.rate);
    case FieldExpense: return qint64(r.log.expense);
    case FieldName: return r.entryName;
    default: return r.log.description;
    }
}

} // namespace

// Builds the widgets and connections only; no log is read until start() sets the range. The entry
// is held as a function and asked again at each refill and each opening of the form, so the panel
// follows whichever entry its owner shows at that moment.
LogListPanel::LogListPanel(Context& ctx, std::function<int32_t()> entryId, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_entryId(std::move(entryId)), m_store(ctx.program().storage(), ctx.program().tables())
{
    setObjectName(QStringLiteral("LOG"));
    auto* top = new QVBoxLayout(this);
    auto* range = new QHBoxLayout;
    m_beginEdit = new LogDateField(ctx, QStringLiteral("BEGINDATE"), true);
    m_endEdit = new LogDateField(ctx, QStringLiteral("ENDDATE"), true);
    m_beginEdit->setEnterStays(true);
    m_endEdit->setEnterStays(true);
    range->addWidget(new QLabel(QStringLiteral("From:")));
    range->addWidget(m_beginEdit);
    range->addWidget(calendarButton(ctx, m_beginEdit, QStringLiteral("CALLCALENDAR:2")));
    range->addWidget(new QLabel(QStringLiteral("To:")));
    range->addWidget(m_endEdit);
    range->addWidget(calendarButton(ctx, m_endEdit, QStringLiteral("CALLCALENDAR:ENDDATE")));
    range->addStretch();
    top->addLayout(range);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformRowHeights(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter() see the list's font changes, on which the column widths depend.
    m_list->installEventFilter(this);
    m_list->header()->setSectionsClickable(true);
    // The arrow stays hidden until sortByColumn() picks a column, as the rows first stand in the
    // order they were read.
    m_list->header()->setSortIndicatorShown(false);
    top->addWidget(m_list, 1);

    auto* totals = new QHBoxLayout;
    m_totalPrompt = new QLabel(QStringLiteral("Total"));
    m_totalDollars = new QLabel;
    m_totalDollars->setObjectName(QStringLiteral("TOTALDOLLARS"));
    m_totalUnitsPrompt = new QLabel;
    m_totalUnits = new QLabel;
    m_totalUnits->setObjectName(QStringLiteral("TOTENGINEHOURS"));
    for (QLabel* money : {m_totalPrompt, m_totalDollars})
        money->setToolTip(billableTotalsTip());
    for (QWidget* w : {static_cast<QWidget*>(m_totalPrompt), static_cast<QWidget*>(m_totalDollars),
                       static_cast<QWidget*>(m_totalUnitsPrompt), static_cast<QWidget*>(m_totalUnits)})
        totals->addWidget(w);
    totals->addStretch();
    top->addLayout(totals);

    auto* buttons = new QHBoxLayout;
    m_insert = new QPushButton(QStringLiteral("&Insert (Alt I)"));
    m_insert->setObjectName(QStringLiteral("INSERT"));
    m_change = new QPushButton(QStringLiteral("Ch&ange (Alt A)"));
    m_change->setObjectName(QStringLiteral("CHANGE"));
    m_delete = new QPushButton(QStringLiteral("&Delete (Alt D)"));
    m_delete->setObjectName(QStringLiteral("DELETE"));
    for (QPushButton* b : {m_insert, m_change, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    m_viewDocument = new QPushButton(QStringLiteral("View Docu&ment"));
    m_viewDocument->setObjectName(QStringLiteral("LOGNOTE:BUTTON"));
    m_viewDocument->setToolTip(QStringLiteral("Open the log's document"));
    m_viewImage = new QPushButton(QStringLiteral("&View Image"));
    m_viewImage->setObjectName(QStringLiteral("LOGNOTE:IMAGE"));
    m_viewImage->setToolTip(QStringLiteral("View the log's picture"));
    buttons->addWidget(m_viewDocument);
    buttons->addWidget(m_viewImage);
    top->addLayout(buttons);

    connect(m_insert, &QPushButton::clicked, this, [this] { runLogForm(InsertRecord); });
    connect(m_change, &QPushButton::clicked, this, [this] { runLogForm(ChangeRecord); });
    connect(m_delete, &QPushButton::clicked, this, [this] { runLogForm(DeleteRecord); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { runLogForm(ChangeRecord); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, &LogListPanel::showButtons);
    connect(m_viewDocument, &QPushButton::clicked, this, &LogListPanel::viewDocument);
    connect(m_viewImage, &QPushButton::clicked, this, &LogListPanel::viewImage);
    // The menu takes its enabled states from what showButtons() last set: the two view actions
    // follow the visibility of their buttons. exec() waits for the choice, so the menu can live on
    // the stack.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("View Docu&ment (Alt M)"), this, &LogListPanel::viewDocument)->setEnabled(m_viewDocument->isVisible());
        menu.addAction(QStringLiteral("&View Image (Alt V)"), this, &LogListPanel::viewImage)->setEnabled(m_viewImage->isVisible());
        menu.addSeparator();
        if (!m_viewOnly) {
            menu.addAction(QStringLiteral("&Insert"), this, [this] { runLogForm(InsertRecord); });
            menu.addAction(QStringLiteral("Ch&ange"), this, [this] { runLogForm(ChangeRecord); })->setEnabled(currentRow() != nullptr);
            menu.addAction(QStringLiteral("&Delete"), this, [this] { runLogForm(DeleteRecord); })->setEnabled(currentRow() != nullptr);
        }
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &LogListPanel::sortByColumn);
    // Runs for a change in either field and reads both. While setRange() fills the fields,
    // refill() returns at once, and setRange() then sets both days itself.
    auto rangeChanged = [this] {
        m_begin = m_beginEdit->day();
        m_end = m_endEdit->day();
        refill();
    };
    connect(m_beginEdit, &LogDateField::dayChanged, this, rangeChanged);
    connect(m_endEdit, &LogDateField::dayChanged, this, rangeChanged);
}

// The list is a child widget and is deleted only later, by the QWidget base, so its column widths
// can still be read here. The context must outlive the panel for the same reason: the format is
// saved through it.
LogListPanel::~LogListPanel()
{
    storeFormat();
}

// Sets the panel up for one drawer. The order matters: the drawer's settings come first, then the
// columns made from them, and the range last, because setRange() does the first read and needs
// both.
void LogListPanel::start(int drawer, int logTabNumber, bool viewOnly, std::function<void(const QString&)> setCaption)
{
    m_drawer = drawer;
    m_tabNumber = logTabNumber;
    m_viewOnly = viewOnly;
    m_setCaption = std::move(setCaption);
    // Drawers count from 1, so drawer 3 is at index 2. With a number outside the list m_ns stays
    // as it was, and storeFormat() later saves nothing.
    if (drawer >= 1 && size_t(drawer) <= m_ctx.settings.drawers.size())
        m_ns = m_ctx.settings.drawers[size_t(drawer - 1)];
    const LogUnit unit = logUnit(m_ns);
    m_layout = formLayoutNumber(m_ns);
    const StoredFormat f = chooseStoredFormat(m_ns.formBrwFormat, m_ns.formFormat, m_layout, formDefaultFormat(m_layout), unit);
    // Remembers the stored text only when the chosen format has the stored layout number.
    // Otherwise it stays empty, and storeFormat() measures against an empty format instead of one
    // that belongs to another layout.
    m_startFormat = m_ns.formBrwFormat == f.number ? m_ns.formFormat : QString();
    applyFormat(f.text);

    const DayRange r = formLogRange(m_ns.logRange, dayNumberFromDate(m_ctx.program().clock().today()));
    const QString caption = formTotalUnitsCaption(unit);
    m_totalUnitsPrompt->setText(caption);
    m_totalUnitsPrompt->setVisible(!caption.isEmpty());
    m_totalUnits->setVisible(!caption.isEmpty());
    m_totalPrompt->setVisible(m_ns.logExpense != 1);
    m_totalDollars->setVisible(m_ns.logExpense != 1);
    for (QPushButton* b : {m_insert, m_change, m_delete})
        b->setVisible(!viewOnly);
    applyGreenBar(m_list, m_ns);
    setRange(r.begin, r.end);
}

// Puts both days into the fields and reads the logs once.
void LogListPanel::setRange(int begin, int end)
{
    // Without this flag a change signal from the first field could start a read with the new begin
    // and the old end, and the second field another one.
    m_busy = true;
    m_beginEdit->setDay(begin);
    m_endEdit->setDay(end);
    m_busy = false;
    m_begin = begin;
    m_end = end;
    refill();
}

// Replaces all columns with those of the format text. Headers are trimmed only for display;
// m_columns keeps them as parsed, so currentFormat() writes them back unchanged.
void LogListPanel::applyFormat(const QString& format)
{
    m_columns = parseLogFormat(format);
    m_list->setColumnCount(int(m_columns.size()));
    QStringList headers;
    for (const LogColumn& c : m_columns)
        headers << c.header.trimmed();
    m_list->setHeaderLabels(headers);
    for (int i = 0; i < int(m_columns.size()); ++i)
        m_list->headerItem()->setTextAlignment(i, alignmentOf(m_columns[size_t(i)].headerAlign));
    applyWidths();
}

void LogListPanel::applyWidths()
{
    // In the list's own font, which the window's look may set later (the
    // widths follow it then, so a stored width reads back as it was left).
    // The last column takes the room that is left.
    const QFontMetrics fm(m_list->font());
    int needed = 0;
    for (int i = 0; i + 1 < int(m_columns.size()); ++i) {
        const int w = logColumnPixels(m_columns[size_t(i)], fm, m_ns);
        m_list->setColumnWidth(i, w);
        needed += w;
    }
    // The list is never so narrow that the last column (the expense in most
    // layouts) cuts its values.
    if (!m_columns.empty()) {
        // Works on a copy with width 0, so the last column's stored width does not count towards
        // the minimum and m_columns keeps it.
        LogColumn last = m_columns.back();
        last.width = 0;
        needed += logColumnPixels(last, fm, m_ns);
    }
    // The frame on both sides and the vertical scroll bar take room from the columns, so they are
    // added: columns of 300, a frame of 1 and a bar of 17 give 319.
    m_list->setMinimumWidth(needed + 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width());
}

// Before start() there are no columns to measure, hence the check for empty. The event is passed
// on in any case, so the list still handles its own font change.
bool LogListPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_list && e->type() == QEvent::FontChange && !m_columns.empty())
        applyWidths();
    return QWidget::eventFilter(watched, e);
}

// Reads the widths the user left, turned from pixels back into format units by the list's average
// character width. The last column keeps its parsed width, since its width on screen only shows
// how wide the window is.
QString LogListPanel::currentFormat() const
{
    std::vector<LogColumn> cols = m_columns;
    const int cw = QFontMetrics(m_list->font()).averageCharWidth();
    for (int i = 0; i < int(cols.size()) && i < m_list->columnCount(); ++i)
        if (i + 1 < int(cols.size()))   // the last column takes what is left
            cols[size_t(i)].width = pixelsToDialogUnits(m_list->columnWidth(i), cw);
    return logFormatText(cols);
}

// Saves the columns into the drawer's settings, but only when they differ from what start() found.
void LogListPanel::storeFormat()
{
    if (m_drawer < 1 || size_t(m_drawer) > m_ctx.settings.drawers.size() || m_columns.empty())
        return;
    const QString now = currentFormat();
    // The second comparison parses the stored text and writes it again, so a text that differs
    // only in how it is spelled does not count as a change.
    if (now == m_startFormat || now == logFormatText(parseLogFormat(m_startFormat)))
        return;
    DrawerSettings& d = m_ctx.settings.drawers[size_t(m_drawer - 1)];
    d.formBrwFormat = int16_t(m_layout);
    d.formFormat = now.left(600);
    // The settings hold a second copy of one drawer's values in ns. When that is this drawer, both
    // get the new format before saving, or the copy would keep the old one.
    if (m_ctx.settings.settingsDrawer == m_drawer) {
        m_ctx.settings.ns.formBrwFormat = d.formBrwFormat;
        m_ctx.settings.ns.formFormat = d.formFormat;
    }
    saveSettings(m_ctx);
}

// Reads the entry's logs again and rebuilds rows, colours, totals and caption. It replaces m_rows,
// so a pointer from currentRow() must not be used after it.
void LogListPanel::refill()
{
    if (m_busy)
        return;
    // Override cursors stack, so a return added between here and the end must restore the cursor
    // first.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Entry 0, or no function to ask, means there is no entry: the list is emptied without a read.
    const int32_t entry = m_entryId ? m_entryId() : 0;
    m_rows = entry != 0 ? m_store.entryLogs(entry, m_begin, m_end) : std::vector<LogRow>{};
    LogTotalsPass pass;
    for (const LogRow& r : m_rows)
        pass.add(r.log);
    m_totals = pass.finish(m_ns.timeIsTenths == 1);
    // The selected log's id has to be taken before clear() deletes the items; it is used below to
    // select the same log again.
    const int32_t keep = m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toInt() : 0;
    m_list->clear();
    QTreeWidgetItem* current = nullptr;
    QList<QTreeWidgetItem*> items;
    for (const LogRow& r : m_rows) {
        auto* item = new LogItem;
        // The id ties an item to its row in m_rows. It sits in column 0 under UserRole, apart from
        // the sort values, which use the next role.
        item->setData(0, Qt::UserRole, r.log.sysId);
        for (int i = 0; i < int(m_columns.size()); ++i) {
            const LogColumn& c = m_columns[size_t(i)];
            item->setText(i, logCellText(r.log, r.entryName, c, m_ns));
            item->setData(i, kSortRole, sortValue(r, c.field));
            item->setTextAlignment(i, alignmentOf(c.align));
            if (c.field == FieldDescription && r.log.documentName.trimmed().size() >= 2)
                item->setIcon(i, iconFor(QStringLiteral("~DocB-16-64.ico")));
        }
        if (r.log.sysId == keep)
            current = item;
        items << item;
    }
    m_list->addTopLevelItems(items);
    // With m_sortColumn at -1 the rows keep the order in which the store gave them.
    if (m_sortColumn >= 0)
        m_list->sortItems(m_sortColumn, m_sortOrder);
    // The rows are coloured by their place once they stand in order.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const LogCellColours colours = barCellColours(m_ns, i);
        for (int c = 0; c < m_list->columnCount(); ++c) {
            item->setBackground(c, colours.back);
            item->setForeground(c, colours.text);
            item->setData(c, kSelectedTextRole, colours.selectedText);
            item->setData(c, kSelectedBackRole, colours.selectedBack);
        }
    }
    // If the earlier log is gone, the first row is selected. In an empty list topLevelItem(0) is
    // null, which leaves nothing selected.
    m_list->setCurrentItem(current ? current : m_list->topLevelItem(0));
    // Called directly as well, because the signal for a changed current item does not come when
    // there was none before and there is none now.
    showButtons();
    m_totalDollars->setText(totalText(m_totals.expense, u"N-13.2"));
    m_totalUnits->setText(totalText(m_totals.span, u"n9.1"));
    // The caption is sent only when the count changes and the panel has a tab number. Tab 3 with
    // 12 logs gives " &3  Logs [ 12 ]  ", where the ampersand makes 3 the shortcut key.
    if (m_tabNumber > 0 && m_totals.count != m_shownCount && m_setCaption) {
        m_shownCount = m_totals.count;
        m_setCaption(QStringLiteral(" &") + QString::number(m_tabNumber) + QStringLiteral("  Logs [ ")
                     + QString::number(m_totals.count) + QStringLiteral(" ]  "));
    }
    QApplication::restoreOverrideCursor();
}

// Finds the selected log by its id, not by its place, because sorting moves the items but not
// m_rows. The pointer goes into m_rows and holds only until the next refill(); it is null when
// nothing is selected.
const LogRow* LogListPanel::currentRow() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return nullptr;
    const int32_t id = item->data(0, Qt::UserRole).toInt();
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [id](const LogRow& r) { return r.log.sysId == id; });
    return it == m_rows.end() ? nullptr : &*it;
}

void LogListPanel::showButtons()
{
    const LogRow* r = currentRow();
    // Change and delete show only while there is a log to change.
    m_change->setVisible(r && !m_viewOnly);
    m_delete->setVisible(r && !m_viewOnly);
    // The view buttons show only while the selected log has what they open.
    m_viewDocument->setVisible(r && !r->log.documentName.trimmed().isEmpty());
    // Visibility depends on the log, enabling on whether the program has supplied a function that
    // opens documents.
    m_viewDocument->setEnabled(bool(logServices().openDocument));
    m_viewImage->setVisible(r && !r->log.imageName.trimmed().isEmpty());
    m_viewImage->setEnabled(bool(logServices().imageView));
}

// Checks everything again because the call may come from the context menu as well as from the
// button.
void LogListPanel::viewDocument()
{
    const LogRow* r = currentRow();
    if (r && !r->log.documentName.trimmed().isEmpty() && logServices().openDocument)
        logServices().openDocument(m_ctx, r->log.documentName.trimmed(), false);
}

void LogListPanel::viewImage()
{
    if (const LogRow* r = currentRow())
        viewLogImage(m_ctx, logImageOf(r->log, m_ctx.threadNumber(), m_drawer, 1));
}

// Three clicks on column 2 give ascending, descending and then no sorting; a click on another
// column starts there with ascending.
void LogListPanel::sortByColumn(int column)
{
    // Ascending, then descending, then the list's own order by date.
    if (column != m_sortColumn) {
        m_sortColumn = column;
        m_sortOrder = Qt::AscendingOrder;
    } else if (m_sortOrder == Qt::AscendingOrder) {
        m_sortOrder = Qt::DescendingOrder;
    } else {
        // No column has the number -1, so the next click, even on the same header, counts as a new
        // column and resets the order to ascending.
        m_sortColumn = -1;
    }
    m_list->header()->setSortIndicatorShown(m_sortColumn >= 0);
    if (m_sortColumn >= 0)
        m_list->header()->setSortIndicator(m_sortColumn, m_sortOrder);
    // A full refill is needed, not just a sort: the unsorted order exists only in the rows as
    // read, and the bar colours go by place.
    refill();
}

// Opens the log form for an insert, change or delete. The form takes its input from the shared
// context, so the entry buffer and current drawer are lent to it and put back afterwards.
void LogListPanel::runLogForm(int request)
{
    if (m_viewOnly)
        return;
    if (request != InsertRecord) {
        const LogRow* r = currentRow();
        if (!r)
            return;
        // Change and delete work on the context's log buffer, so the selected row is copied there
        // before the form opens. After that nothing depends on the pointer, which a refill would
        // make invalid.
        m_ctx.cursors().logFile.rec() = r->log;
    }
    // The form reads its owner from the context's entry buffer while it opens.
    NotesRecord& buffer = m_ctx.cursors().notes.rec();
    // A full copy, since the buffer belongs to the whole context and other code may have its own
    // entry in it.
    const NotesRecord saved = buffer;
    buffer.sysId = m_entryId ? m_entryId() : 0;
    const int drawer = m_ctx.currentDrawer;
    if (m_drawer > 0)
        m_ctx.currentDrawer = m_drawer;
    m_ctx.request = uint8_t(request);
    // The answer can come long after this method has returned. The guarded pointer turns null if
    // the panel is deleted meanwhile, and the answer is then ignored.
    QPointer<LogListPanel> self(this);
    openLogForm(m_ctx, window(), [self](int) {
        if (self)
            self->refill();
    });
    // Runs as soon as openLogForm() returns, while the form may still be on screen. The form must
    // therefore have taken its owner and drawer by then; reading them later would give the
    // restored values.
    buffer = saved;
    m_ctx.currentDrawer = drawer;
}

} // namespace kn
