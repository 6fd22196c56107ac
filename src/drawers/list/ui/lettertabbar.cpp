#include "drawers/list/ui/lettertabbar.h"

#include <QPaintEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace kn {

namespace {

// How far a style may draw a tab outside its rectangle (a selected tab
// overlaps its neighbours, an outline sits just outside).
constexpr int kTabOutside = 3;

} // namespace

LetterTabBar::LetterTabBar(QWidget* parent) : QTabBar(parent)
{
    // Only the strategy is the bar's own: family, size and weight still
    // follow the window's font.
    QFont noShaping;
    noShaping.setStyleStrategy(QFont::PreferNoShaping);
    setFont(noShaping);
}

void LetterTabBar::showTab(int index)
{
    const int old = currentIndex();
    if (index == old)
        return;
    if (!isVisible() || !plain()) {
        setCurrentIndex(index);
        return;
    }
    const std::vector<QRect> before = tabRects();
    // Set directly: setUpdatesEnabled(true) would repaint the whole bar.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setCurrentIndex(index);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (tabRects() != before || !plain()) {
        update();
        return;
    }
    for (int i : {old, index})
        if (i >= 0)
            update(tabRect(i).adjusted(-kTabOutside, -kTabOutside, kTabOutside, kTabOutside));
}

void LetterTabBar::paintEvent(QPaintEvent* e)
{
    if (!plain()) {
        QTabBar::paintEvent(e);
        return;
    }
    // As the tab bar paints itself without a base or a cut tab, skipping
    // the tabs outside the region; the current tab last, on top.
    QStylePainter p(this);
    const int selected = currentIndex();
    auto draw = [&](int i) {
        if (!isTabVisible(i) || !e->region().intersects(tabRect(i).adjusted(-kTabOutside, -kTabOutside, kTabOutside, kTabOutside)))
            return;
        QStyleOptionTab tab;
        initStyleOption(&tab, i);
        if (!(tab.state & QStyle::State_Enabled))
            tab.palette.setCurrentColorGroup(QPalette::Disabled);
        p.drawControl(QStyle::CE_TabBarTab, tab);
    };
    for (int i = 0; i < count(); ++i)
        if (i != selected)
            draw(i);
    if (selected >= 0)
        draw(selected);
}

bool LetterTabBar::plain() const
{
    if (drawBase() || usesScrollButtons() || isMovable() || shape() != QTabBar::RoundedNorth)
        return false;
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i) && !rect().contains(tabRect(i)))
            return false;
    return true;
}

std::vector<QRect> LetterTabBar::tabRects() const
{
    std::vector<QRect> out;
    for (int i = 0; i < count(); ++i)
        out.push_back(tabRect(i));
    return out;
}

} // namespace kn
