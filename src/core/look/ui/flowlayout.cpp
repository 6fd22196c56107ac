/*
 * Places child items from left to right and starts a new row when the next one would pass the
 * right edge. arrange() answers both questions Qt asks: heightForWidth() runs it without moving
 * anything to get the height, and setGeometry() runs it again to place the items. Both walk the
 * same item list, so the measured rows match the placed ones at equal width.
 */
#include "core/look/ui/flowlayout.h"

#include <QWidget>

#include <algorithm>

namespace kn {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items. takeAt(0) gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: everything else wraps.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The first shown item adds no spacing: widths 30 and 40 with spacing 2 give 72.
        width += item->sizeHint().width() + (shown++ > 0 ? spacing() : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // The items in rows, each row as wide as the area allows.
    QList<QList<QLayoutItem*>> rows(1);
    int x = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        // At x = 0 nothing wraps, so an item wider than the area still gets a row. With area 100,
        // spacing 2 and three items of 40, the second ends at 82 and the third, needing 124,
        // wraps.
        if (x > 0 && x + spacing() + w > area.width()) {
            rows.append(QList<QLayoutItem*>());
            x = 0;
        }
        x += (x > 0 ? spacing() : 0) + w;
        rows.last().append(item);
    }
    int y = area.y();
    for (const QList<QLayoutItem*>& row : rows) {
        int width = 0, height = 0;
        for (QLayoutItem* item : row) {
            width += item->sizeHint().width() + (item != row.first() ? spacing() : 0);
            height = std::max(height, item->sizeHint().height());
        }
        int at = area.x() + (m_right ? std::max(0, area.width() - width) : 0);
        for (QLayoutItem* item : row) {
            const QSize s = item->sizeHint();
            // Shorter items are centred in the row's height; an item wider than the area is cut to
            // it.
            if (apply)
                item->setGeometry(QRect(QPoint(at, y + (height - s.height()) / 2), QSize(std::min(s.width(), area.width()), s.height())));
            at += s.width() + spacing();
        }
        y += height + (row.isEmpty() ? 0 : spacing());
    }
    // The last row added spacing below itself, taken off here: two rows of 20 with spacing 2
    // advance y by 44 and need 42.
    return y - area.y() - spacing() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace kn
