#pragma once
// "Calendar": the program's date picker. One month as a grid of 7 x 7 days
// around the highlighted day; arrows move a day or a week, PgUp/PgDn a month,
// Ctrl+PgUp/PgDn a year, Home back to the start date, Enter or a second click
// on the same day accepts, Esc leaves without a date (0). Its sun icon carries
// the day's sun times. It wears the appointments drawer's look while open and
// gives the caller's drawer back on every way out.
//
//   openCalendar(ctx, parent, date, [](int chosen) { if (chosen) ...; });
#include "core/registry/context.h"
#include "dates/calendarmonth.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace kn {

class CalendarGrid;

class CalendarWindow final : public QDialog {
    Q_OBJECT
public:
    CalendarWindow(Context& ctx, QWidget* parent, int startDate);
    ~CalendarWindow() override;

    CalendarMonth& month() { return m_month; }
    // The chosen date once the window closed (0 after Esc).
    int chosenDate() const { return m_chosen; }
    QToolButton* sunButton() const { return m_sun; }
    QLabel* workingDateLabel() const { return m_workingText; }
    // A release on the grid at a cell (for tests and the grid itself).
    void clickCell(int row, int col, int x, int y);

signals:
    void chosen(int date);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void acceptDate(int date);
    void refresh();
    void sunCaption();
    void restoreCaller();

    Context& m_ctx;
    CalendarMonth m_month;
    int m_callerDrawer = 0;
    DrawerSettings m_callerLook;
    int m_callerLookDrawer = 0;
    int m_chosen = 0;
    bool m_done = false;
    CalendarGrid* m_grid = nullptr;
    QLabel* m_workingText = nullptr;
    QToolButton* m_sun = nullptr;
    QPushButton* m_today = nullptr;
    QToolButton* m_stepButtons[4] = {};
};

// Opens the calendar window-modal to parent; done(date or 0) when it closes.
void openCalendar(Context& ctx, QWidget* parent, int date, std::function<void(int chosen)> done);

} // namespace kn
