#include "drawers/list/ui/entrydelegate.h"

#include "core/look/ui/builtinpictures.h"
#include "drawers/list/entrylist.h"
#include "platform/ui/systemcolour.h"

#include <QPainter>

#include <algorithm>

namespace kn {

void EntryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const int fg = index.data(selected ? EntryListModel::SelectedFgRole : EntryListModel::NormalFgRole).toInt();
    const int bg = index.data(selected ? EntryListModel::SelectedBgRole : EntryListModel::NormalBgRole).toInt();
    QColor back = bg == -1 ? (selected ? option.palette.highlight().color() : QColor()) : resolvedColour(bg);
    QColor text = fg == -1 ? (selected ? option.palette.highlightedText().color() : option.palette.text().color())
                           : resolvedColour(fg);
    if (back.isValid())
        p->fillRect(option.rect, back);
    QRect r = option.rect.adjusted(3, 0, -2, 0);
    const int icon = index.data(EntryListModel::IconNumberRole).toInt();
    if (icon > 0) {
        QIcon ic;
        if (size_t(icon) < m_icons.size()) {
            if (m_icons[size_t(icon)].isNull())
                m_icons[size_t(icon)] = iconFor(listIconName(icon));
            ic = m_icons[size_t(icon)];
        }
        const int s = std::min(16, r.height() - 2);
        ic.paint(p, QRect(r.left(), r.top() + (r.height() - s) / 2, s, s));
        r.setLeft(r.left() + s + 3);
    }
    const QString align = index.data(EntryListModel::AlignRole).toString();
    const Qt::Alignment a = align == QStringLiteral("R") ? Qt::AlignRight : align == QStringLiteral("C") ? Qt::AlignHCenter : Qt::AlignLeft;
    p->setPen(text);
    p->setFont(option.font);
    // A text that surely fits is drawn as it is: measuring it for the
    // ellipsis lays it out a second time. Only Latin-1 text is sure: other
    // characters may come from a wider fallback font.
    const QString t = index.data().toString();
    const bool fits = qint64(t.size()) * option.fontMetrics.maxWidth() <= r.width()
        && std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x100; });
    const QFontMetrics& fm = option.fontMetrics;
    if (fits && a == Qt::AlignLeft && r.height() >= fm.height()) {
        // Where the rectangle's centring puts it, without laying out a text line.
        p->drawText(QPointF(r.left(), r.top() + (r.height() - fm.height()) / 2.0 + fm.ascent()), t);
    } else {
        p->drawText(r, int(a | Qt::AlignVCenter), fits ? t : fm.elidedText(t, Qt::ElideRight, r.width()));
    }
}

} // namespace kn
