#include "drawers/list/ui/entrylistview.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace kn {

EntryListView::EntryListView(QWidget* parent)
    : QAbstractItemView(parent), m_header(new QHeaderView(Qt::Horizontal, this)),
      m_rowHeight(std::max(1, fontMetrics().height() + 4))
{
    m_header->setSectionsClickable(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    const auto relayout = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(m_header, &QHeaderView::sectionResized, this, relayout);
    connect(m_header, &QHeaderView::sectionMoved, this, relayout);
    connect(m_header, &QHeaderView::sectionCountChanged, this, relayout);
    connect(m_header, &QHeaderView::geometriesChanged, this, relayout);
    // A double click on a column's edge fits the column to what is in sight.
    connect(m_header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        if (model() && m_header->sectionResizeMode(column) == QHeaderView::Interactive)
            m_header->resizeSection(column, std::max(m_header->sectionSizeHint(column), sizeHintForColumn(column)));
    });
}

void EntryListView::setModel(QAbstractItemModel* model)
{
    if (model == this->model())
        return;
    QAbstractItemView::setModel(model);
    // The header makes a selection model of its own for each model it is
    // given and keeps the one before as its child, still connected to that
    // model: as each drawer keeps its model, every switch back to a drawer
    // would add one, and every change of that drawer's rows would reach them
    // all. The caller drops the view's old one; the header's goes here.
    QItemSelectionModel* headerSelection = m_header->selectionModel();
    m_header->setModel(model);
    if (headerSelection && headerSelection != m_header->selectionModel() && headerSelection->parent() == m_header)
        headerSelection->deleteLater();
    // A model shown before (each drawer keeps its own) and shown again gets
    // its connections once: left connected, every switch back would add a
    // set, and each change of the rows would lay the list out once per switch
    // made in the session.
    for (const QMetaObject::Connection& c : std::exchange(m_modelRows, {}))
        disconnect(c);
    if (model) {
        // The rows' count moves the bar's range; nothing is kept per row.
        const auto rows = [this] { updateGeometries(); };
        m_modelRows = {connect(model, &QAbstractItemModel::modelReset, this, rows),
                       connect(model, &QAbstractItemModel::rowsInserted, this, rows),
                       connect(model, &QAbstractItemModel::rowsRemoved, this, rows),
                       connect(model, &QAbstractItemModel::layoutChanged, this, rows)};
    }
    updateGeometries();
    viewport()->update();
}

void EntryListView::setRowHeight(int px)
{
    px = std::max(1, px);
    if (px == m_rowHeight)
        return;
    m_rowHeight = px;
    updateGeometries();
    viewport()->update();
}

int EntryListView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int EntryListView::visibleRows() const
{
    return std::max(1, viewport()->height() / m_rowHeight);
}

int EntryListView::rowAt(int y) const
{
    if (!model() || y < 0)
        return -1;
    const int row = firstVisibleRow() + y / m_rowHeight;
    return row < model()->rowCount(rootIndex()) ? row : -1;
}

int EntryListView::columnAt(int x) const
{
    return m_header->logicalIndexAt(x);
}

void EntryListView::selectRow(int row)
{
    if (!model() || !selectionModel() || row < 0 || row >= model()->rowCount(rootIndex()))
        return;
    const int column = std::max(0, m_header->logicalIndexAt(0));
    const QModelIndex idx = model()->index(row, column, rootIndex());
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void EntryListView::keyboardSearch(const QString& search)
{
    if (!m_typeAhead) {
        QAbstractItemView::keyboardSearch(search);
        return;
    }
    if (!model() || search.isEmpty())
        return;
    // Letters typed in quick succession add up to one text.
    if (!m_typedAt.isValid() || m_typedAt.hasExpired(QApplication::keyboardInputInterval()))
        m_typed.clear();
    m_typedAt.start();
    m_typed += search;
    const int row = m_typeAhead(m_typed);
    if (row < 0 || row >= model()->rowCount(rootIndex()))
        return;
    setCurrentIndex(model()->index(row, std::max(0, currentIndex().column()), rootIndex()));
    scrollTo(currentIndex(), PositionAtCenter);
}

QRect EntryListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()
        || m_header->isSectionHidden(index.column()))
        return {};
    return QRect(m_header->sectionViewportPosition(index.column()), (index.row() - firstVisibleRow()) * m_rowHeight,
                 m_header->sectionSize(index.column()), m_rowHeight);
}

void EntryListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    updateScrollRanges();
    // Rows: the bar counts rows.
    const int row = index.row();
    const int rows = visibleRows();
    int first = firstVisibleRow();
    switch (hint) {
    case EnsureVisible:
        if (row < first)
            first = row;
        else if (row >= first + rows)
            first = row - rows + 1;
        break;
    case PositionAtTop:
        first = row;
        break;
    case PositionAtBottom:
        first = row - rows + 1;
        break;
    case PositionAtCenter:
        first = row - (rows - 1) / 2;
        break;
    }
    verticalScrollBar()->setValue(first);
    // Columns: the whole column in sight, or its start when it is wider.
    if (m_header->isSectionHidden(index.column()))
        return;
    const int left = m_header->sectionPosition(index.column());
    const int right = left + m_header->sectionSize(index.column());
    const int width = viewport()->width();
    int offset = horizontalScrollBar()->value();
    if (left < offset)
        offset = left;
    else if (right > offset + width)
        offset = std::min(left, right - width);
    horizontalScrollBar()->setValue(offset);
}

QModelIndex EntryListView::indexAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    const int column = columnAt(point.x());
    if (row < 0 || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

int EntryListView::sizeHintForRow(int) const
{
    return m_rowHeight;
}

int EntryListView::sizeHintForColumn(int column) const
{
    // The rows in sight, not every row of the list.
    if (!model())
        return -1;
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    int width = 0;
    const int last = std::min(model()->rowCount(rootIndex()), firstVisibleRow() + visibleRows() + 1);
    for (int row = firstVisibleRow(); row < last; ++row) {
        const QModelIndex idx = model()->index(row, column, rootIndex());
        width = std::max(width, itemDelegateForIndex(idx)->sizeHint(opt, idx).width());
    }
    return width;
}

QModelIndex EntryListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    if (!model())
        return {};
    const int rows = model()->rowCount(rootIndex());
    const int columns = model()->columnCount(rootIndex());
    if (rows == 0 || columns == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, std::max(0, m_header->logicalIndex(0)), rootIndex());
    int row = current.row();
    int visual = m_header->visualIndex(current.column());
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= visibleRows();
        break;
    case MovePageDown:
        row += visibleRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
        while (visual > 0 && m_header->isSectionHidden(m_header->logicalIndex(--visual))) {
        }
        break;
    case MoveRight:
        while (visual + 1 < columns && m_header->isSectionHidden(m_header->logicalIndex(++visual))) {
        }
        break;
    }
    row = std::clamp(row, 0, rows - 1);
    const int column = m_header->logicalIndex(visual);
    if (column < 0 || m_header->isSectionHidden(column))
        return model()->index(row, current.column(), rootIndex());
    return model()->index(row, column, rootIndex());
}

int EntryListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int EntryListView::verticalOffset() const
{
    return firstVisibleRow() * m_rowHeight;
}

bool EntryListView::isIndexHidden(const QModelIndex& index) const
{
    return m_header->isSectionHidden(index.column());
}

void EntryListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model() || !selectionModel())
        return;
    const QRect r = rect.normalized();
    const int top = rowAt(r.top());
    const int bottom = rowAt(r.bottom());
    const int columns = model()->columnCount(rootIndex());
    if (top < 0 || bottom < 0 || columns == 0)
        return;
    selectionModel()->select(QItemSelection(model()->index(top, 0, rootIndex()), model()->index(bottom, columns - 1, rootIndex())),
                             command);
}

QRegion EntryListView::visualRegionForSelection(const QItemSelection& selection) const
{
    // Whole rows, clipped to those in sight: a range of any length costs the same.
    QRegion region;
    const int first = firstVisibleRow();
    const int last = first + visibleRows();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top <= bottom)
            region += QRect(0, (top - first) * m_rowHeight, viewport()->width(), (bottom - top + 1) * m_rowHeight);
    }
    return region;
}

void EntryListView::updateScrollRanges()
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const int page = visibleRows();
    QScrollBar* v = verticalScrollBar();
    v->setSingleStep(1);
    v->setPageStep(page);
    v->setRange(0, std::max(0, rows - page));
    const int width = viewport()->width();
    QScrollBar* h = horizontalScrollBar();
    h->setSingleStep(std::max(1, m_rowHeight));
    h->setPageStep(std::max(1, width));
    h->setRange(0, std::max(0, m_header->length() - width));
}

// The header shows its titles in the list's font, whatever style sheet the
// list's colours give it: a new sheet on the list puts a child's inherited
// font back to the program's own, so the header holds the font as its own.
void EntryListView::changeEvent(QEvent* e)
{
    QAbstractItemView::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        if (!m_header->testAttribute(Qt::WA_SetFont) || m_header->font() != font())
            m_header->setFont(font());
        if (e->type() == QEvent::FontChange)
            emit fontChanged();
    }
}

int EntryListView::headerHeight() const
{
    if (m_header->isHidden())
        return 0;
    // Measuring the titles lays their texts out again each time the header
    // forgets its size (as it does for every model and section change); the
    // height changes only with the font, the style or the titles.
    QStringList titles;
    for (int i = 0; model() && i < m_header->count(); ++i)
        titles << model()->headerData(i, Qt::Horizontal).toString();
    if (m_headerHeight < 0 || titles != m_headerTitles || m_header->font() != m_headerFont || m_header->style() != m_headerStyle) {
        m_headerTitles = titles;
        m_headerFont = m_header->font();
        m_headerStyle = m_header->style();
        m_headerHeight = std::clamp(m_header->sizeHint().height(), m_header->minimumHeight(), m_header->maximumHeight());
    }
    return m_headerHeight;
}

void EntryListView::updateGeometries()
{
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    const int height = headerHeight();
    if (viewportMargins().top() != height)
        setViewportMargins(0, height, 0, 0);
    const QRect vg = viewport()->geometry();
    m_header->setGeometry(vg.left(), vg.top() - height, vg.width(), height);
    updateScrollRanges();
    m_header->setOffset(horizontalScrollBar()->value());
    m_inGeometries = false;
    QAbstractItemView::updateGeometries();
}

void EntryListView::scrollContentsBy(int dx, int dy)
{
    if (dx)
        m_header->setOffset(horizontalScrollBar()->value());
    viewport()->scroll(dx, dy * m_rowHeight);
}

void EntryListView::paintEvent(QPaintEvent* e)
{
    if (!model())
        return;
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0 || m_header->count() == 0)
        return;
    const QRect area = e->rect();
    const int first = firstVisibleRow();
    const int top = first + std::max(0, area.top()) / m_rowHeight;
    const int bottom = std::min(rows - 1, first + std::max(0, area.bottom()) / m_rowHeight);
    int left = m_header->visualIndexAt(area.left());
    int right = m_header->visualIndexAt(area.right());
    if (left < 0)
        left = 0;
    if (right < 0)
        right = m_header->count() - 1;

    QPainter p(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    // The cells take the active colours whether or not the window is active.
    if (base.state & QStyle::State_Enabled)
        base.palette.setCurrentColorGroup(QPalette::Normal);
    const QModelIndex current = currentIndex();
    const bool focus = hasFocus() || viewport()->hasFocus();
    const QItemSelectionModel* selection = selectionModel();
    for (int row = top; row <= bottom; ++row) {
        const int y = (row - first) * m_rowHeight;
        for (int v = left; v <= right; ++v) {
            const int column = m_header->logicalIndex(v);
            if (m_header->isSectionHidden(column))
                continue;
            const QModelIndex idx = model()->index(row, column, rootIndex());
            QStyleOptionViewItem opt = base;
            opt.rect = QRect(m_header->sectionViewportPosition(column), y, m_header->sectionSize(column), m_rowHeight);
            if (selection && selection->isSelected(idx))
                opt.state |= QStyle::State_Selected;
            if (focus && idx == current)
                opt.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(idx)->paint(&p, opt, idx);
        }
    }
}

} // namespace kn
