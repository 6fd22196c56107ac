#pragma once
// The main window list's cells: each painted in the colours and with the icon
// the entry list's model gives it.
#include <QStyledItemDelegate>

namespace kn {

class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kn
