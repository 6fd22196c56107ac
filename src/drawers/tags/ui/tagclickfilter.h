#pragma once
// Tagging by a click in the main window's list: a plain left click on the
// icon of a row's tag cell (column 1) flips that row's tag; the press has
// already selected the row. A click on the cell's text, with Shift, Ctrl or
// Alt, or on the header does not count.
#include <QObject>

#include <functional>

class QAbstractItemView;

namespace kn {

class TagClickFilter : public QObject {
public:
    TagClickFilter(QAbstractItemView* list, std::function<void()> flip);

    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAbstractItemView* m_list;
    std::function<void()> m_flip;
};

} // namespace kn
