// The calendar window.
#include "dates/ui/calendarwindow.h"

#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "core/util/datehelpers.h"
#include "dates/suntimes.h"
#include "platform/colour.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "platform/ui/systemcolour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kn {

namespace {
// Shows a month as a grid and hands the chosen day number, or 0 for no date, back through a
// signal. The buttons, the keys and the grid change the shared CalendarMonth, and refresh() then
// brings the captions, tips, sun text and grid into line with it. While open, the window borrows
// the context's current drawer and look, so the constructor saves the caller's and restoreCaller()
// puts them back. Answers from the buttons, keys, grid and close box meet in acceptDate(), which
// lets just the first one through.
constexpr int kCellW = 30;
constexpr int kCellH = 22;
constexpr int kHeadH = 20;

// Today comes from the program's own clock, so the calendar agrees with the rest of the program.
int todayOf(const Context& ctx) { return dayNumberFromDate(ctx.program().clock().today()); }

QColor colourOr(int32_t v, const QColor& fallback)
{
    // A stored 0 means that no colour was set, and the fallback is used.
    return v == 0 ? fallback : resolvedColour(ColourValue(v));
}
} // namespace

// The weekday headings and the 49 day cells.
class CalendarGrid final : public QWidget {
public:
    CalendarGrid(CalendarWindow* window, Context& ctx) : QWidget(window), m_window(window), m_ctx(ctx)
    {
        setObjectName(QStringLiteral("REGION1"));
        setFixedSize(7 * kCellW + 1, kHeadH + 7 * kCellH + 1);
    }

protected:
    // Reads the month and the settings afresh at each paint and keeps no copy, so update() on the
    // grid is enough after a change.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const RegistrySettings& r = m_ctx.settings.registry;
        const QColor text = palette().color(QPalette::WindowText);
        // Sunday comes first because weekday() gives 0 for Sunday and is used as the index below.
        const int32_t dayColours[7] = {r.sunColor, r.monColor, r.tueColor, r.wedColor, r.thrColor, r.friColor, r.satColor};
        static const char* heads[7] = {"S", "M", "T", "W", "T", "F", "S"};
        QFont bold = font();
        bold.setBold(true);
        QFont light = font();
        light.setWeight(QFont::Thin);
        for (int c = 0; c < 7; ++c) {
            p.setPen(colourOr(dayColours[c], text));
            p.setFont(bold);
            p.drawText(QRect(c * kCellW, 0, kCellW, kHeadH), Qt::AlignCenter, QString::fromLatin1(heads[c]));
        }
        p.setPen(text);
        p.drawLine(0, kHeadH - 1, width(), kHeadH - 1);
        CalendarMonth& m = m_window->month();
        const int active = m.workingCell();
        for (int i = 0; i < 49; ++i) {
            const int date = m.cells()[size_t(i)];
            // Cells without a date stay blank and cannot be marked as active.
            if (!CalendarMonth::holdsDate(date))
                continue;
            const QRect cell((i % 7) * kCellW, kHeadH + (i / 7) * kCellH, kCellW, kCellH);
            if (i == active) {
                // The marking is painted before the number, which it would otherwise cover.
                p.fillRect(cell.adjusted(1, 1, -1, -1), colourOr(r.currentDayColor, QColor(255, 255, 160)));
                p.setPen(colourOr(m_ctx.settings.ns.screenText, text));
                // drawRect() reaches one pixel past the given width and height, so the frame is
                // one smaller than the fill to stay on its edge.
                p.drawRect(cell.adjusted(1, 1, -2, -2));
            }
            const bool inMonth = m.inShownMonth(date);
            QColor colour = inMonth ? colourOr(dayColours[weekday(date)], text) : colourOr(r.notColor, QColor(150, 150, 150));
            // Set last, so that today's colour wins over those of the weekday and of days outside
            // the month.
            if (date == m.today())
                colour = colourOr(r.todayColor, QColor(200, 0, 0));
            p.setFont(inMonth ? bold : light);
            p.setPen(colour);
            p.drawText(cell, Qt::AlignCenter, QString::number(dayOf(date)));
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QPoint pos = e->position().toPoint();
        // Positions outside the columns become -1. x = 95 gives 95 / 30 = column 3.
        const int col = pos.x() >= 0 && pos.x() < 7 * kCellW ? pos.x() / kCellW : -1;
        const int y = pos.y() - kHeadH;
        // The test for y >= 0 is needed because integer division rounds towards zero: a click in
        // the heading at y = -5 would otherwise count as row 0.
        const int row = y >= 0 && y < 7 * kCellH ? y / kCellH : -1;
        m_window->clickCell(row, col, pos.x(), pos.y());
    }

private:
    CalendarWindow* m_window;
    Context& m_ctx;
};

CalendarWindow::CalendarWindow(Context& ctx, QWidget* parent, int startDate)
    : QDialog(parent), m_ctx(ctx), m_month(startDate, todayOf(ctx)), m_callerDrawer(ctx.currentDrawer),
      m_callerLook(ctx.settings.ns), m_callerLookDrawer(ctx.settings.settingsDrawer)
{
    setObjectName(QStringLiteral("Calendar"));
    setWindowTitle(QStringLiteral("Calendar"));
    // Uses the caller's icon, so this has to come before the look of drawer 8 is loaded below.
    if (ctx.settings.loaded() && ctx.settings.settingsDrawer != 9 && !ctx.settings.ns.icon.isEmpty())
        setWindowIcon(iconFor(ctx.settings.ns.icon));
    // The calendar wears the look of the appointments drawer while it is open.
    ctx.currentDrawer = 8;
    if (ctx.settings.loaded())
        getNSettings(ctx.settings, 8);

    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    m_sun = new QToolButton(this);
    m_sun->setObjectName(QStringLiteral("SUNTIME"));
    m_sun->setIcon(iconFor(QStringLiteral("~Sun.ico")));
    m_sun->setText(QStringLiteral("Sun"));
    m_sun->setAutoRaise(true);
    connect(m_sun, &QToolButton::clicked, this, [this] {
        // Works out the text again first, so that the copy belongs to the day now highlighted.
        sunCaption();
        QApplication::clipboard()->setText(m_sun->toolTip());
    });
    m_workingText = new QLabel(this);
    m_workingText->setObjectName(QStringLiteral("WORKINGDATE"));
    m_workingText->setAlignment(Qt::AlignCenter);
    QFont big = m_workingText->font();
    big.setPointSize(10);
    big.setBold(true);
    m_workingText->setFont(big);
    head->addWidget(m_sun);
    head->addWidget(m_workingText, 1);
    top->addLayout(head);

    m_grid = new CalendarGrid(this, ctx);
    top->addWidget(m_grid, 0, Qt::AlignHCenter);

    auto* steps = new QHBoxLayout;
    // The order of the names, texts and m_stepButtons is shared with refresh(), which sets the
    // tips by index.
    const char* names[4] = {"YEARMINUS", "MONTHMINUS", "MONTHPLUS", "YEARPLUS"};
    const char* texts[4] = {"<<", "<", ">", ">>"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setText(QString::fromLatin1(texts[i]));
        m_stepButtons[i] = b;
        // The today button is added just before the third step button and so sits in the middle of
        // the row.
        if (i == 2) {
            m_today = new QPushButton(this);
            m_today->setObjectName(QStringLiteral("GOTODAY"));
            m_today->setAutoDefault(false);
            steps->addWidget(m_today, 1);
            connect(m_today, &QPushButton::clicked, this, [this] {
                m_month.goTo(m_month.today());
                refresh();
            });
        }
        steps->addWidget(b);
        // i is captured by value because the click comes long after the loop has ended.
        connect(b, &QToolButton::clicked, this, [this, i] {
            // The outer two buttons move by a year, the inner two by a month.
            if (i == 0 || i == 3)
                m_month.moveYears(i == 0 ? -1 : 1);
            else
                m_month.moveMonths(i == 1 ? -1 : 1);
            refresh();
        });
    }
    top->addLayout(steps);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OKBUTTON"));
    auto* none = new QPushButton(QStringLiteral("&No date"), this);
    none->setObjectName(QStringLiteral("EXITNODATE"));
    // QDialog makes push buttons auto-default, which would let Enter press one of them; here Enter
    // belongs to keyPressEvent().
    ok->setAutoDefault(false);
    none->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(none);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { acceptDate(m_month.workingDate()); });
    connect(none, &QPushButton::clicked, this, [this] { acceptDate(0); });
    // The keys belong to the grid: no button takes the focus (and the arrows) away.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        b->setFocusPolicy(Qt::NoFocus);
    m_grid->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    // Writes to the labels, buttons and grid, so it must follow their creation.
    refresh();
}

// A window destroyed before any answer, for example along with its parent, still gives the caller
// its drawer and look back. No chosen signal is sent then.
CalendarWindow::~CalendarWindow()
{
    if (!m_done)
        restoreCaller();
}

// The times depend on the highlighted day, so refresh() calls this after each change. An empty
// text means that no place is set, and the button is hidden.
void CalendarWindow::sunCaption()
{
    SunTimesGroup g = sunTimesGroupFor(m_ctx.settings.registry, m_month.workingDate());
    const QString tip = sunTimes(g);
    if (tip.isEmpty()) {
        m_sun->hide();
        return;
    }
    m_sun->setToolTip(tip);
    m_sun->show();
}

void CalendarWindow::refresh()
{
    m_workingText->setText(formatDate(m_month.workingDate(), u"D18"));
    m_today->setText(formatDate(m_month.today(), u"D17"));
    const int w = m_month.workingDate();
    const DateParts d = datePartsFromDayNumber(w);
    // Counts from the first of the month, a day every month has. From March 31, a delta of -1
    // starts at March 1 and names February, with no 31st to fit in.
    auto first = [&](int monthDelta) { return monthYearText(CalendarMonth::shiftMonths(d.year, d.month, 1, monthDelta)); };
    m_stepButtons[0]->setToolTip(first(-12) + QStringLiteral("\nPrevious year\n(Ctrl <)"));
    m_stepButtons[1]->setToolTip(first(-1) + QStringLiteral("\nPrevious month\n(< Key)"));
    m_stepButtons[2]->setToolTip(first(1) + QStringLiteral("\nNext month\n(> Key)"));
    m_stepButtons[3]->setToolTip(first(12) + QStringLiteral("\nNext year\n(Ctrl >)"));
    sunCaption();
    m_grid->update();
}

void CalendarWindow::clickCell(int row, int col, int x, int y)
{
    // The month decides whether a click picks the day or just moves the highlight; a true result
    // ends the window.
    if (m_month.click(row, col, x, y)) {
        acceptDate(m_month.workingDate());
        return;
    }
    refresh();
}

// Cases that break have changed the month and go on to refresh(); those that return have closed
// the window or passed the key on.
void CalendarWindow::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: acceptDate(m_month.workingDate()); return;
    case Qt::Key_Escape: acceptDate(0); return;
    case Qt::Key_Left: m_month.moveDays(-1); break;
    case Qt::Key_Right: m_month.moveDays(1); break;
    case Qt::Key_Up: m_month.moveDays(-7); break;
    case Qt::Key_Down: m_month.moveDays(7); break;
    case Qt::Key_PageUp: ctrl ? m_month.moveYears(-1) : m_month.moveMonths(-1); break;
    case Qt::Key_PageDown: ctrl ? m_month.moveYears(1) : m_month.moveMonths(1); break;
    // The keys the step buttons' tips name: < and > a month, with Ctrl a year.
    case Qt::Key_Less: ctrl ? m_month.moveYears(-1) : m_month.moveMonths(-1); break;
    case Qt::Key_Greater: ctrl ? m_month.moveYears(1) : m_month.moveMonths(1); break;
    // Home goes back to the date the calendar was opened with, not to today.
    case Qt::Key_Home: m_month.goTo(m_month.startDate()); break;
    default: QDialog::keyPressEvent(e); return;
    }
    refresh();
}

void CalendarWindow::reject()
{
    // Replaces the plain QDialog rejection, which would close the window without sending chosen or
    // restoring the caller's look.
    acceptDate(0);
}

void CalendarWindow::closeEvent(QCloseEvent* e)
{
    // The close box accepts the highlighted day.
    if (!m_done)
        acceptDate(m_month.workingDate());
    e->accept();
}

// Undoes what the constructor changed in the shared context. The look and the number of the drawer
// it belongs to go back together, so that they keep matching.
void CalendarWindow::restoreCaller()
{
    m_ctx.currentDrawer = m_callerDrawer;
    m_ctx.settings.ns = m_callerLook;
    m_ctx.settings.settingsDrawer = m_callerLookDrawer;
}

// The single way out with an answer; 0 stands for no date and gives the result Rejected.
void CalendarWindow::acceptDate(int date)
{
    if (m_done)
        return;
    // Set before anything else, because the signal and done() can lead back here, for instance
    // through closeEvent().
    m_done = true;
    m_chosen = date;
    // Comes before the signal, so that the receiver already works with its own drawer and look.
    restoreCaller();
    emit chosen(date);
    done(date != 0 ? QDialog::Accepted : QDialog::Rejected);
}

// Returns at once, while the calendar is still open; the result arrives later through the
// callback. The window deletes itself on closing, so the caller keeps no pointer to it.
void openCalendar(Context& ctx, QWidget* parent, int date, std::function<void(int chosen)> done)
{
    auto* w = new CalendarWindow(ctx, parent, date);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The callback is moved into the connection because it must outlive this function. It may be
    // empty, hence the test, and it runs at most once, as acceptDate() sends a single answer.
    QObject::connect(w, &CalendarWindow::chosen, w, [done = std::move(done)](int chosen) {
        if (done)
            done(chosen);
    });
    // Escape chooses no date (reject), the close box the highlighted day.
    setUpWindow(w, {.escape = WindowSetup::Escape::Own});
    w->open();
}

} // namespace kn
