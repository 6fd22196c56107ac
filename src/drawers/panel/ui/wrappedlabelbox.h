#pragma once
// The panel's word-wrapped label (the address block) in a box that asks the
// window's layout for room again only when a new text needs another height:
// a label's new text alone lays out the whole window again, for every entry
// chosen.
#include <QWidget>

class QLabel;

namespace kn {

class WrappedLabelBox : public QWidget {
public:
    WrappedLabelBox(QLabel* label, QWidget* parent);
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QLabel* m_label;
};

} // namespace kn
