#pragma once
// The month grid: weekday letters over seven rows of seven day cells, the
// working date framed, today in its colour, days of other months thin.
#include "core/settings/settings.h"

#include <QWidget>

#include <array>

namespace kn {

class MonthGridWidget : public QWidget {
    Q_OBJECT
public:
    explicit MonthGridWidget(QWidget* parent = nullptr);

    void setMonth(int workingDate, int today, const RegistrySettings& r, const DrawerSettings& ns);
    const std::array<int, 49>& dates() const { return m_dates; }
    // The cell (0..48) at a point of the widget, or -1.
    int cellAt(const QPoint& p) const;
    QRect cellRect(int cell) const;

    QSize sizeHint() const override;

signals:
    void dateClicked(int date);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::array<int, 49> m_dates{};
    int m_working = 0;
    int m_today = 0;
    int m_month = 0;
    RegistrySettings m_r;
    DrawerSettings m_ns;
};

} // namespace kn
