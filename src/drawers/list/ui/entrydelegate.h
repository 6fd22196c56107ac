#pragma once
// The main window list's cells: each painted in the colours and with the icon
// the entry list's model gives it.
#include <QIcon>
#include <QStyledItemDelegate>

#include <array>

namespace kn {

class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The list's icons by number, made once: a flag column repaints often.
    mutable std::array<QIcon, 12> m_icons;
};

} // namespace kn
