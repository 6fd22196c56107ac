#pragma once
// The main window list's scroll bar: when only its value moves, the slider is
// repainted where it was and where it is, with the arrows (which some styles
// draw disabled at an end), instead of the whole bar. A long bar's full
// repaint (its groove a gradient as tall as the list) is a large part of
// repainting a list that jumped to a letter.
#include <QRect>
#include <QScrollBar>
#include <QStyle>

namespace kn {

class ListScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QRect part(QStyle::SubControl sc) const;
    // The slider as last painted; empty until the bar is painted whole.
    QRect m_painted;
    bool m_pressedNothing = true;
};

} // namespace kn
