#pragma once
// A row of controls that wraps onto further rows when the window is too
// narrow for it, so a window keeps every button reachable on a small screen.
// Items keep their order and their own size; a row is as tall as its
// tallest item. Stretch items are not supported (a row is left-aligned, or
// right-aligned when asked).
#include <QLayout>
#include <QList>

namespace kn {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 2);
    ~FlowLayout() override;

    void setRightAligned(bool right) { m_right = right; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> m_items;
    bool m_right = false;
};

} // namespace kn
