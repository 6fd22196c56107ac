/*
 * Wraps one label and answers the size questions of the layout with the label's own figures, so
 * the box takes the room the label would.
 */
#include "drawers/panel/ui/wrappedlabelbox.h"

#include <QLabel>

namespace kn {

WrappedLabelBox::WrappedLabelBox(QLabel* label, QWidget* parent) : QWidget(parent), m_label(label)
{
    label->setParent(this);
    setSizePolicy(label->sizePolicy());
    setMinimumHeight(label->minimumHeight());
}

void WrappedLabelBox::setText(const QString& text)
{
    if (m_label->text() == text)
        return;
    // Both heights are measured at the box's present width, so a one-line text replaced by another
    // one-line text asks for nothing.
    const int before = m_label->heightForWidth(width());
    m_label->setText(text);
    if (m_label->heightForWidth(width()) != before)
        updateGeometry();
}

QSize WrappedLabelBox::sizeHint() const { return m_label->sizeHint(); }
QSize WrappedLabelBox::minimumSizeHint() const { return m_label->minimumSizeHint(); }
bool WrappedLabelBox::hasHeightForWidth() const { return m_label->hasHeightForWidth(); }
int WrappedLabelBox::heightForWidth(int w) const { return m_label->heightForWidth(w); }

// The box has no layout of its own, so the label is stretched over it by hand.
void WrappedLabelBox::resizeEvent(QResizeEvent*) { m_label->setGeometry(rect()); }

} // namespace kn
