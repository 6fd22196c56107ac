/*
 * A value change repaints only what moved, starting from the slider rectangle the last paint
 * stored in m_painted; without a usable rectangle sliderChange leaves the work to QScrollBar.
 */
#include "drawers/list/ui/listscrollbar.h"

#include <QStyleOptionSlider>

namespace kn {

namespace {

// How far a style may draw a slider outside its rectangle (an outline sits
// just outside).
constexpr int kSliderOutside = 3;

} // namespace

void ListScrollBar::sliderChange(SliderChange change)
{
    // A held slider or a pressed arrow may look different as well as move, so these cases take the
    // base class's full path.
    if (change != SliderValueChange || m_painted.isNull() || isSliderDown() || !m_pressedNothing) {
        QScrollBar::sliderChange(change);
        return;
    }
    for (const QRect& r : {m_painted, part(QStyle::SC_ScrollBarSlider), part(QStyle::SC_ScrollBarSubLine),
                           part(QStyle::SC_ScrollBarAddLine)})
        update(r.adjusted(-kSliderOutside, -kSliderOutside, kSliderOutside, kSliderOutside));
}

void ListScrollBar::paintEvent(QPaintEvent* e)
{
    QScrollBar::paintEvent(e);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    m_pressedNothing = opt.activeSubControls == QStyle::SC_None || !(opt.state & QStyle::State_Sunken);
    m_painted = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
}

void ListScrollBar::resizeEvent(QResizeEvent* e)
{
    // The stored rectangle belongs to the old size; while it is null, value changes repaint the
    // whole bar until the next paint.
    m_painted = {};
    QScrollBar::resizeEvent(e);
}

QRect ListScrollBar::part(QStyle::SubControl sc) const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
}

} // namespace kn
