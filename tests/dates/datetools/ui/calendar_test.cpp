// The calendar on an offscreen display: its keys, its clicks, Esc and the
// caller's drawer given back.
#include "dates/ui/calendarwindow.h"

#include "core/startup/program.h"
#include "platform/clock.h"
#include "platform/daynumber.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

using namespace kn;

namespace {

int day(int y, int m, int d) { return dayNumberFromDate(QDate(y, m, d)); }

// Each test gets a new Program with one context and a clock standing at 14 December 2026, so that
// "today" is a known day. The tests drive CalendarWindow by keys and clicks, or CalendarMonth
// directly where the date arithmetic alone is in question.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.setClock(&clock);
        ctx = program.contexts().start();
        // Any number but 8 would do: the window switches the context to drawer 8, and only a
        // different start value shows that the caller's drawer comes back.
        ctx->currentDrawer = 3;
    }
    void TearDown() override { program.contexts().end(ctx); }
    void key(CalendarWindow& w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // sendEvent delivers at once and leaves the event with the caller, so it can live on the
        // stack and the window has dealt with the key on return. The window need not be shown or
        // hold the focus.
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(&w, &e);
    }

    // Declared before the program, hence destroyed after it: the program was given this clock's
    // address.
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(14, 0))};
    Program program;
    Context* ctx = nullptr;
};

TEST_F(CalendarTest, KeysPageMonthsAndYears)
{
    CalendarWindow w(*ctx, nullptr, day(2024, 1, 31));
    EXPECT_EQ(ctx->currentDrawer, 8);
    key(w, Qt::Key_PageDown);
    EXPECT_EQ(w.month().workingDate(), day(2024, 2, 29));   // the last day of a shorter month
    key(w, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w.month().workingDate(), day(2025, 2, 28));   // 29 February becomes 28 February
    key(w, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w.month().workingDate(), day(2024, 2, 28));
    // A day lost to a short month is not remembered: from 28 February the two steps give 28
    // January and 28 December, not the 31st.
    key(w, Qt::Key_PageUp);
    key(w, Qt::Key_PageUp);
    EXPECT_EQ(w.month().workingDate(), day(2023, 12, 28));
    EXPECT_EQ(w.month().shownYear(), 2023);
    key(w, Qt::Key_Right);
    key(w, Qt::Key_Down);
    EXPECT_EQ(w.month().workingDate(), day(2024, 1, 5));
    EXPECT_EQ(w.month().shownMonth(), 1);
    // Home goes to the date the window was opened with, not to the clock's today.
    key(w, Qt::Key_Home);
    EXPECT_EQ(w.month().workingDate(), day(2024, 1, 31));
    // The keys the step buttons' tips name.
    key(w, Qt::Key_Greater);
    EXPECT_EQ(w.month().workingDate(), day(2024, 2, 29));
    key(w, Qt::Key_Greater, Qt::ControlModifier);
    EXPECT_EQ(w.month().workingDate(), day(2025, 2, 28));
    key(w, Qt::Key_Less, Qt::ControlModifier);
    key(w, Qt::Key_Less);
    EXPECT_EQ(w.month().workingDate(), day(2024, 1, 28));
    key(w, Qt::Key_Home);
    // -1 stands for "no signal yet"; 0 will not do, because Esc sends it.
    int chosen = -1;
    QObject::connect(&w, &CalendarWindow::chosen, [&](int d) { chosen = d; });
    key(w, Qt::Key_Return);
    EXPECT_EQ(chosen, day(2024, 1, 31));
    EXPECT_EQ(ctx->currentDrawer, 3);   // the caller's drawer again
}

TEST_F(CalendarTest, YearOnFromLeapDayAndMonthAcrossYears)
{
    CalendarMonth m(day(2024, 2, 29), day(2026, 12, 14));
    m.moveYears(-1);
    EXPECT_EQ(m.workingDate(), day(2023, 2, 28));
    CalendarMonth dec(day(2024, 12, 15), 0);
    dec.moveMonths(1);
    EXPECT_EQ(dec.workingDate(), day(2025, 1, 15));
    dec.moveMonths(-1);
    dec.moveMonths(-12);
    EXPECT_EQ(dec.workingDate(), day(2023, 12, 15));
}

TEST_F(CalendarTest, GridStartsAWeekBeforeTheFirstsWeek)
{
    // 1 September 2024 is a Sunday: it stands first in the second row.
    CalendarMonth m(day(2024, 9, 10), 0);
    // Columns run from Sunday (0) to Saturday (6), and cell 7 is the Sunday of the week that holds
    // the 1st.
    EXPECT_EQ(m.cells()[0], day(2024, 8, 25));
    EXPECT_EQ(m.cells()[7], day(2024, 9, 1));
    // Left arrow on a Sunday in mid-month: the Saturday of the row above.
    m.goTo(day(2024, 9, 15));
    // Cell 21 here, 14 days after cell 7; one day back is cell 20, and 20 % 7 is 6.
    const int cell = m.workingCell();
    m.moveDays(-1);
    EXPECT_EQ(m.workingCell(), cell - 1);
    EXPECT_EQ(m.workingCell() % 7, 6);
}

TEST_F(CalendarTest, EscReturnsNothingAndStartZeroIsToday)
{
    CalendarWindow w(*ctx, nullptr, 0);
    EXPECT_EQ(w.month().workingDate(), day(2026, 12, 14));
    int chosen = -1;
    QObject::connect(&w, &CalendarWindow::chosen, [&](int d) { chosen = d; });
    key(w, Qt::Key_Escape);
    // Esc does send the signal, with 0, so a receiver must take 0 as "nothing chosen".
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(ctx->currentDrawer, 3);
}

TEST_F(CalendarTest, SecondClickAtTheSameSpotAcceptsTheFirstDay)
{
    CalendarWindow w(*ctx, nullptr, day(2024, 9, 10));
    int chosen = -1;
    QObject::connect(&w, &CalendarWindow::chosen, [&](int d) { chosen = d; });
    w.clickCell(0, 3, 100, 30);   // 28 August, in the first row
    EXPECT_EQ(w.month().workingDate(), day(2024, 8, 28));
    EXPECT_EQ(w.month().shownMonth(), 8);
    EXPECT_EQ(chosen, -1);
    // The first click turned the grid to August, where this cell now holds 24 July. The second
    // click must still give the day picked by the first.
    w.clickCell(0, 3, 100, 30);
    EXPECT_EQ(chosen, day(2024, 8, 28));
}

// The colours in a day cell of the grid (30 x 22 under a 20-pixel heading).
int coloursInCell(CalendarWindow& w, int cell)
{
    auto* grid = w.findChild<QWidget*>(QStringLiteral("REGION1"));
    const QImage image = grid->grab().toImage();
    QSet<QRgb> colours;
    // Cell 18, for example, is row 2, column 4: its corner is at x 120, y 64. The loops leave out
    // a 2-pixel margin so that border lines do not count as colours.
    const int x0 = (cell % 7) * 30, y0 = 20 + (cell / 7) * 22;
    for (int y = y0 + 2; y < y0 + 20; ++y)
        for (int x = x0 + 2; x < x0 + 28; ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST_F(CalendarTest, CellsBeyondTheFirstAndLastDatesShowAndGiveNoDate)
{
    const struct {
        const char* what;
        int start;
        int row, col;   // a cell that holds no date
        int dated;      // a cell that does
    } cases[] = {
        // Day numbers 1 to 10 are drawer numbers: 3 January 1801 is one.
        {"the days before 8 January 1801", day(1801, 1, 8), 1, 6, 18},
        {"the days after 31 December 9999", day(9999, 12, 31), 6, 6, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CalendarWindow w(*ctx, nullptr, c.start);
        w.resize(w.sizeHint());
        EXPECT_EQ(coloursInCell(w, c.row * 7 + c.col), 1);   // no number drawn
        EXPECT_GT(coloursInCell(w, c.dated), 1);
        int chosen = -1;
        QObject::connect(&w, &CalendarWindow::chosen, [&](int d) { chosen = d; });
        // On a dated cell this pair of clicks would choose the day.
        w.clickCell(c.row, c.col, 100, 100);
        w.clickCell(c.row, c.col, 100, 100);
        EXPECT_EQ(w.month().workingDate(), c.start);
        EXPECT_EQ(chosen, -1);
    }
    // Nor does a move lead to such a day.
    CalendarMonth first(day(1801, 2, 5), 0);
    // 5 January 1801 lies before the first date, so the move is refused whole and not cut short at
    // 8 January.
    first.moveMonths(-1);
    first.moveYears(-1);
    EXPECT_EQ(first.workingDate(), day(1801, 2, 5));
    first.goTo(day(1801, 1, 8));
    first.moveDays(-1);
    first.moveDays(-7);
    EXPECT_EQ(first.workingDate(), day(1801, 1, 8));
    CalendarMonth last(day(9999, 12, 31), 0);
    last.moveDays(1);
    last.moveMonths(1);
    EXPECT_EQ(last.workingDate(), day(9999, 12, 31));
}

TEST_F(CalendarTest, CloseBoxAcceptsTheHighlightedDay)
{
    // On the heap because WA_DeleteOnClose deletes the window; w must not be used after close().
    auto* w = new CalendarWindow(*ctx, nullptr, day(2024, 5, 5));
    w->setAttribute(Qt::WA_DeleteOnClose);
    int chosen = -1;
    QObject::connect(w, &CalendarWindow::chosen, [&](int d) { chosen = d; });
    w->show();
    w->close();
    EXPECT_EQ(chosen, day(2024, 5, 5));
}

} // namespace
