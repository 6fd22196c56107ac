/*
 * Draws 49 day cells under a row of weekday letters and reports the day on which the mouse button
 * is released. setMonth stores the dates and the colours, then asks for a repaint; painting and
 * clicking both read m_dates, where 0 marks a cell without a day. cellRect and cellAt map the same
 * layout in opposite directions, so they must change together.
 */
#include "drawers/list/ui/monthgridwidget.h"

#include "drawers/list/monthgrid.h"
#include "platform/daynumber.h"
#include "platform/ui/systemcolour.h"

#include <QMouseEvent>
#include <QPainter>

namespace kn {

namespace {
constexpr int kCell = 22;    // pixels per cell
constexpr int kHeader = 18;  // the weekday letters
} // namespace

MonthGridWidget::MonthGridWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("REGION1"));
    setMinimumSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

QSize MonthGridWidget::sizeHint() const
{
    // One pixel of margin on each side: 7 * 22 + 2 = 156 wide, 18 + 154 + 2 = 174 high.
    return {7 * kCell + 2, kHeader + 7 * kCell + 2};
}

void MonthGridWidget::setMonth(int workingDate, int today, const RegistrySettings& r, const DrawerSettings& ns)
{
    m_dates = monthGridDates(workingDate);
    m_working = workingDate;
    m_today = today;
    m_month = monthOf(workingDate);
    m_r = r;
    m_ns = ns;
    update();
}

QRect MonthGridWidget::cellRect(int cell) const
{
    return {1 + (cell % 7) * kCell, kHeader + 1 + (cell / 7) * kCell, kCell, kCell};
}

int MonthGridWidget::cellAt(const QPoint& p) const
{
    const int col = (p.x() - 1) / kCell;
    const int row = (p.y() - kHeader - 1) / kCell;
    // The point itself is tested because integer division rounds toward zero: x = 0 gives column
    // 0, not -1. At x = 45, y = 63 column and row are both 2, so the cell is 16.
    if (p.x() < 1 || p.y() < kHeader + 1 || col > 6 || row > 6)
        return -1;
    return row * 7 + col;
}

void MonthGridWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Sunday first, like the letters: weekday(d) indexes this array for the day cells.
    const int32_t dayColours[7] = {m_r.sunColor, m_r.monColor, m_r.tueColor, m_r.wedColor, m_r.thrColor, m_r.friColor, m_r.satColor};
    static const char16_t* letters[7] = {u"S", u"M", u"T", u"W", u"T", u"F", u"S"};
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    for (int c = 0; c < 7; ++c) {
        p.setPen(resolvedColour(dayColours[c]));
        p.drawText(QRect(1 + c * kCell, 0, kCell, kHeader), Qt::AlignCenter, QString::fromUtf16(letters[c]));
    }
    for (int i = 0; i < 49; ++i) {
        const int d = m_dates[size_t(i)];
        if (d == 0)
            continue;
        const QRect r = cellRect(i);
        const bool inMonth = monthOf(d) == m_month;
        QFont cf = font();
        cf.setPointSize(inMonth ? 10 : 9);
        cf.setWeight(inMonth ? QFont::Bold : QFont::Thin);
        p.setFont(cf);
        QColor colour = resolvedColour(inMonth ? dayColours[weekday(d)] : m_r.notColor);
        // Today's colour wins over the weekday's and over that of another month.
        if (d == m_today)
            colour = resolvedColour(m_r.todayColor);
        if (d == m_working) {
            p.setBrush(resolvedColour(m_r.currentDayColor));
            p.setPen(QPen(resolvedColour(m_ns.screenText), 1));
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
        }
        // Set after the frame, which leaves its own pen behind.
        p.setPen(colour);
        p.drawText(r, Qt::AlignCenter, QString::number(dayOf(d)));
    }
}

void MonthGridWidget::mouseReleaseEvent(QMouseEvent* e)
{
    const int cell = cellAt(e->position().toPoint());
    if (cell >= 0 && m_dates[size_t(cell)] != 0)
        emit dateClicked(m_dates[size_t(cell)]);
}

} // namespace kn
