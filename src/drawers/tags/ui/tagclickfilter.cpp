/*
 * Watches an entry list's mouse events and runs the flip callback when a plain left release lands
 * on the current row's icon; the event still goes on to the list.
 */
#include "drawers/tags/ui/tagclickfilter.h"

#include "drawers/list/entrylist.h"

#include <QMouseEvent>
#include <QAbstractItemView>

#include <algorithm>
#include <utility>

namespace kn {

TagClickFilter::TagClickFilter(QAbstractItemView* list, std::function<void()> flip)
    : QObject(list), m_list(list), m_flip(std::move(flip))
{
}

bool TagClickFilter::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, e);
    const auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() != Qt::LeftButton || me->modifiers() != Qt::NoModifier)
        return false;
    const QPoint pos = me->position().toPoint();
    const QModelIndex idx = m_list->indexAt(pos);
    // The callback is given no row, so a release on a row other than the current one is dropped.
    if (!idx.isValid() || idx.column() != 0 || idx.row() != m_list->currentIndex().row()
        || idx.data(EntryListModel::IconNumberRole).toInt() <= 0)
        return false;
    const QRect cell = m_list->visualRect(idx);
    // A 14-pixel-high cell gives a 12-pixel icon, hit at offsets 3 to 14 from the cell's left
    // edge.
    const int s = std::min(16, cell.height() - 2);
    if (pos.x() >= cell.left() + 3 && pos.x() < cell.left() + 3 + s)
        m_flip();
    return false;
}

} // namespace kn
