// The time-range picker window and the day-phase bar.
#include "dates/ui/timepickwindow.h"

#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "core/look/ui/builtinpictures.h"
#include "core/util/datehelpers.h"
#include "core/util/ui/typedfield.h"
#include "dates/ui/calendarwindow.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kn {

// ---- The day-phase bar ----------------------------------------------------------

DayLightBar::DayLightBar(QWidget* parent) : QWidget(parent)
{
    // At least two pixels a unit, and one more because unitAt() and xAt() scale over width() - 1,
    // which puts both ends of the day on a pixel.
    setMinimumSize(kBarUnits * 2 + 1, 34);
}

void DayLightBar::setSun(const SunTimesGroup& g, bool dated)
{
    // When dated is false the group is kept but not painted; the bar then shows the plain window
    // colour with its hour ticks.
    m_sunGroup = g;
    m_dated = dated;
    update();
}

double DayLightBar::unitAt(int x) const
{
    // The reverse of xAt(). The divisor is held at 1 or more for a bar with no usable width. The
    // result is not clamped, so an x left of the bar gives a negative unit.
    return double(x) * kBarUnits / std::max(1, width() - 1);
}

int DayLightBar::xAt(double unit) const
{
    // Adding 0.5 rounds to the nearest pixel. At the minimum width, unit 90 lands on pixel 180,
    // and unitAt(180) gives 90 again.
    return int(unit * (width() - 1) / kBarUnits + 0.5);
}

void DayLightBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor night(25, 30, 70), day(250, 220, 80), dim(170, 150, 80);
    const int h = height();
    // Night is the ground colour of a dated bar. The three pieces are painted over it, so whatever
    // they leave uncovered is night.
    p.fillRect(rect(), m_dated ? night : palette().color(QPalette::Window));
    if (m_dated) {
        const DayLightLayout l = dayLightLayout(m_sunGroup, kBarUnits);
        auto piece = [&](const DayLightPiece& pc, bool dawn) {
            if (!pc.shown || pc.width <= 0)
                return;
            // The right edge comes from converting the piece's end, not its width, so neighbouring
            // pieces share an edge with no rounding gap. A very narrow piece still gets one pixel.
            const QRect r(xAt(pc.x), 0, std::max(1, xAt(pc.x + pc.width) - xAt(pc.x)), h);
            // The picture name chooses the fill: a name containing "Twi" gets a flat dim colour,
            // the day picture a flat bright one, and any other a gradient between night and day.
            if (pc.picture.contains(QLatin1String("Twi"))) {
                p.fillRect(r, dim);
            } else if (pc.picture == QLatin1String("~Day.jpg")) {
                p.fillRect(r, day);
            } else {
                QLinearGradient grad(r.topLeft(), r.topRight());
                // The flag sets the direction: dawn runs from dark to light, dusk from light to
                // dark.
                grad.setColorAt(0, dawn ? night : day);
                grad.setColorAt(1, dawn ? day : night);
                p.fillRect(r, grad);
            }
        };
        piece(l.dawn, true);
        piece(l.day, false);
        piece(l.dusk, false);
    }
    p.setPen(QColor(120, 120, 120));
    // An hour is 15 units, so one unit is four minutes and 6:00 sits at unit 90. Every third hour
    // has a tick of 8 pixels, the others 4.
    for (int hour = 0; hour <= 24; ++hour)
        p.drawLine(xAt(hour * 15), h - (hour % 3 == 0 ? 8 : 4), xAt(hour * 15), h - 1);
    // Comes last so that what a subclass draws lies over the phases and ticks.
    paintOver(p);
}

// The picker's bar: the range box and the mouse.
class TimeBar final : public DayLightBar {
public:
    // The window is both the parent and the source of the range, so the bar is deleted with it and
    // does not outlive the range it paints.
    TimeBar(TimePickWindow* w) : DayLightBar(w), m_window(w)
    {
        setObjectName(QStringLiteral("REGION1"));
        // Without tracking, Qt reports moves only while a button is held, and the cursor could not
        // follow the hover state.
        setMouseTracking(true);
    }
    // Checks the height alone. While a button is held Qt keeps sending moves to this widget, so y
    // may lie above or below the bar; x is passed on as a unit, even outside the bar.
    bool inBand(int y) const { return y >= 0 && y < height(); }

protected:
    void paintOver(QPainter& p) override
    {
        const TimeRange& r = m_window->range();
        const TimeRange::Box b = r.box();
        if (!b.shown)
            return;
        const QColor fill = palette().color(QPalette::Highlight);
        const QColor border = palette().color(QPalette::HighlightedText);
        const QRect box(xAt(b.x), 6, xAt(b.x + b.width) - xAt(b.x), height() - 12);
        // Fill and border colours change places while a drag is on, which makes the drag visible
        // without another colour.
        p.fillRect(box, r.dragState() > 0 ? border : fill);
        p.setPen(r.dragState() > 0 ? fill : border);
        // drawRect() with a one-pixel pen reaches one pixel past the rectangle on the right and
        // bottom, so it is shrunk to match the fill.
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The mouse handlers hold no state: they pass the unit and the band test to the window's
        // range, then refresh() brings fields, help line and bar in line with it.
        m_window->range().mouseDown(unitAt(int(e->position().x())), inBand(int(e->position().y())));
        m_window->refresh();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        m_window->range().mouseMove(unitAt(int(e->position().x())), inBand(int(e->position().y())));
        // Read after the move was passed on, so the cursor belongs to the present position. States
        // without a cursor of their own get the arrow.
        const int hover = m_window->range().hoverState();
        setCursor(hover == 2 || hover == 3 ? Qt::SizeHorCursor : hover == 4 ? Qt::SizeAllCursor : hover == 1 ? Qt::IBeamCursor : Qt::ArrowCursor);
        m_window->refresh();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_window->range().mouseUp(unitAt(int(e->position().x())), inBand(int(e->position().y())));
        m_window->refresh();
    }
    void leaveEvent(QEvent*) override
    {
        // A leave event carries no position that could be passed to mouseMove(), so the range is
        // told separately.
        m_window->range().mouseInOut();
        m_window->refresh();
    }

private:
    TimePickWindow* m_window;
};

// ---- The window ---------------------------------------------------------------

TimePickWindow::TimePickWindow(Context& ctx, QWidget* parent, TimePickValues values, const QString& caption)
    : QDialog(parent), m_ctx(ctx), m_original(values), m_range(values.begin, values.end)
{
    // The range works on the begin and end times, while the values passed in are kept whole,
    // because result() may need their date.
    setObjectName(QStringLiteral("TimePick"));
    setWindowTitle(caption.trimmed().isEmpty() ? QStringLiteral("Select a data and time range") : caption.trimmed());
    m_sun = sunTimesGroupFor(ctx.settings.registry, values.date);

    auto* top = new QVBoxLayout(this);
    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("MSG1"));
    top->addWidget(m_help);

    auto* row = new QHBoxLayout;
    m_sunButton = new QToolButton(this);
    m_sunButton->setObjectName(QStringLiteral("SUN"));
    m_sunButton->setIcon(iconFor(QStringLiteral("~Sun.ico")));
    m_sunButton->setText(QStringLiteral("Sun"));
    connect(m_sunButton, &QToolButton::clicked, this, [this] {
        // The text comes from the tooltip that refresh() sets. With no sun times the button is
        // hidden, so it cannot be clicked then.
        QApplication::clipboard()->setText(sunTimesClipboardText(m_sunButton->toolTip()));
    });
    m_date = new QLineEdit(formatDate(values.date, u"D2B"), this);
    m_date->setObjectName(QStringLiteral("THEDATE"));
    m_date->setMaximumWidth(110);
    // A blank date keeps the date the picker was opened with.
    checkDateField(m_date, QStringLiteral("D2B"), [this] { return m_ctx.program().clock().today(); }, true);
    connect(m_date, &QLineEdit::editingFinished, this, [this] { refresh(); });
    auto* cal = new QToolButton(this);
    cal->setObjectName(QStringLiteral("CALLCALENDAR"));
    cal->setText(QStringLiteral("..."));
    cal->setToolTip(QStringLiteral("Calendar"));
    connect(cal, &QToolButton::clicked, this, [this] {
        // Marks the range busy while the calendar is open. The callback has to clear it on both
        // outcomes; a chosen date of 0 leaves the field as it was.
        m_range.setBusy(true);
        openCalendar(m_ctx, this, shownDate(), [this](int chosen) {
            if (chosen != 0)
                m_date->setText(formatDate(chosen, u"D2B"));
            m_range.setBusy(false);
            refresh();
        });
    });
    m_dayName = new QLabel(this);
    m_dayName->setObjectName(QStringLiteral("DAYNAMETX"));
    row->addWidget(m_sunButton);
    row->addWidget(m_date);
    row->addWidget(cal);
    row->addWidget(m_dayName, 1);
    top->addLayout(row);

    auto* times = new QHBoxLayout;
    m_begin = new QLineEdit(this);
    m_begin->setObjectName(QStringLiteral("BEGTIME"));
    m_end = new QLineEdit(this);
    m_end->setObjectName(QStringLiteral("ENDTIME"));
    m_duration = new QLabel(this);
    m_duration->setObjectName(QStringLiteral("DURATION"));
    for (QLineEdit* e : {m_begin, m_end}) {
        e->setMaximumWidth(90);
        checkTimeField(e);
    }
    connect(m_begin, &QLineEdit::editingFinished, this, [this] {
        // Text that is no time leaves the range alone. refresh() follows either way, and
        // showTimes() decides whether the field is rewritten or keeps what was typed.
        if (auto t = deformatTime(m_begin->text(), u"T7B"))
            m_range.typedBegin(*t);
        refresh();
    });
    connect(m_end, &QLineEdit::editingFinished, this, [this] {
        if (auto t = deformatTime(m_end->text(), u"T7B"))
            m_range.typedEnd(*t);
        refresh();
    });
    times->addWidget(new QLabel(QStringLiteral("Begin:"), this));
    times->addWidget(m_begin);
    times->addWidget(new QLabel(QStringLiteral("End:"), this));
    times->addWidget(m_end);
    times->addWidget(new QLabel(QStringLiteral("Duration:"), this));
    times->addWidget(m_duration);
    times->addStretch(1);
    top->addLayout(times);

    auto* hours = new QGridLayout;
    // Three hours a column, like the bar's long ticks. The outer two labels are aligned to the
    // edges because their times are the ends of the bar.
    const char* labels[9] = {"12:00 AM", "3 AM", "6 AM", "9 AM", "12 PM", "3 PM", "6 PM", "9 PM", "11:59 PM"};
    for (int i = 0; i < 9; ++i) {
        auto* l = new QLabel(QString::fromLatin1(labels[i]), this);
        l->setAlignment(i == 0 ? Qt::AlignLeft : i == 8 ? Qt::AlignRight : Qt::AlignHCenter);
        hours->addWidget(l, 0, i);
    }
    top->addLayout(hours);
    m_bar = new TimeBar(this);
    top->addWidget(m_bar);

    auto* buttons = new QHBoxLayout;
    auto* minus = new QPushButton(QStringLiteral("<< 5 min"), this);
    minus->setObjectName(QStringLiteral("SHIFTMINUS"));
    auto* plus = new QPushButton(QStringLiteral("5 min >>"), this);
    plus->setObjectName(QStringLiteral("SHIFTPLUS"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("CLEAR"));
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OKBUTTON"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCELBUTTON"));
    // Push buttons in a dialog are auto-default, so one with the focus would take Enter in place
    // of OK.
    for (QPushButton* b : {minus, plus, clear, ok, cancel})
        b->setAutoDefault(false);
    ok->setDefault(true);   // "press enter to save changes", as the help line says
    buttons->addWidget(minus);
    buttons->addWidget(plus);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(minus, &QPushButton::clicked, this, [this] {
        // A false return means the range could not be shifted, which the beep tells the user.
        if (!m_range.shiftMinus())
            QApplication::beep();
        refresh();
    });
    connect(plus, &QPushButton::clicked, this, [this] {
        if (!m_range.shiftPlus())
            QApplication::beep();
        refresh();
    });
    connect(clear, &QPushButton::clicked, this, [this] { pressClear(); });
    connect(ok, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Has to stay last: it writes to the labels, fields and bar created above.
    refresh();
}

int32_t TimePickWindow::shownDate() const
{
    // Blank or unreadable text and numbers below 1 all come out as 0, which callers treat as no
    // date.
    const auto d = deformatDate(m_date->text(), u"D2B", m_ctx.program().clock().today().year());
    return d && *d > 0 ? *d : 0;
}

TimePickValues TimePickWindow::result() const
{
    TimePickValues v;
    const int32_t date = shownDate();
    v.date = date > 0 ? date : m_original.date;   // never date 0: the entry would vanish from every list
    v.begin = m_range.begin();
    v.end = m_range.end();
    // After Clear the range holds begin 1 and end 0, which becomes 0 and 0 here. With an end time
    // set, a begin of 1 is kept as it is.
    if (v.begin <= 1 && v.end == 0)
        v.begin = 0;   // cleared: all day
    return v;
}

void TimePickWindow::pressOk()
{
    // Keeps the dialog open while a typed field has not been taken, so refused text cannot be
    // passed over by pressing OK.
    if (!typedFieldsTaken(this))
        return;
    // Must be sent before accept(): that call emits finished, and the handler in openTimePick()
    // would report a cancel if no answer had been noted yet.
    emit accepted(result());
    accept();
}

void TimePickWindow::pressClear()
{
    // Empties the times but not the date, and leaves the window open; the caller hears of it only
    // through OK.
    m_range.clear();
    refresh();
}

void TimePickWindow::showTimes()
{
    const int32_t b = m_range.begin();
    const int32_t e = m_range.end();
    // A begin of 1 counts as blank only together with an end of 0. With a later end it is a real
    // time and is shown.
    const bool cleared = b == 1 && e == 0;
    const QString begin = b > 0 && !cleared ? formatTime(b, u"T7B") : QString();
    const QString end = e > 0 ? formatTime(e, u"T7B") : QString();
    // A time it cannot take stays as typed, for correction.
    if (m_begin->text() != begin && !typedFieldRefusal(m_begin))
        m_begin->setText(begin);
    if (m_end->text() != end && !typedFieldRefusal(m_end))
        m_end->setText(end);
    // Stays blank for a duration of 0 or less.
    m_duration->setText(m_range.duration() > 0 ? formatTime(m_range.duration(), u"T1B") : QString());
}

void TimePickWindow::refresh()
{
    const int32_t date = shownDate();
    if (date > 0) {
        m_dayName->setText(dayName(date) + QLatin1Char(' ') + formatDate(date, u"D4B").trimmed());
        m_sun.date = date;
        SunTimesGroup g = sunTimesGroupFor(m_ctx.settings.registry, date);
        // Called before the group is copied to the member and the bar, so both receive it as it
        // stands after this call.
        const QString tip = sunTimes(g);
        m_sun = g;
        // An empty text means there is nothing to show or copy for this date, so the button goes
        // away.
        m_sunButton->setVisible(!tip.isEmpty());
        if (!tip.isEmpty())
            m_sunButton->setToolTip(tip);
        m_bar->setSun(g, true);
    } else {
        m_dayName->setText(QStringLiteral("Please select a date"));
        // Switches the phases off, so the bar does not go on showing those of the former date.
        m_bar->setSun(SunTimesGroup{}, false);
    }
    showTimes();
    m_help->setText(m_range.helpText());
    m_bar->update();
}

void openTimePick(Context& ctx, QWidget* parent, TimePickValues values, const QString& caption,
                  std::function<void(bool ok, TimePickValues values)> done)
{
    // Returns without waiting; the answer comes through done. The window deletes itself on
    // closing, so nobody has to keep or free it.
    auto* w = new TimePickWindow(ctx, parent, values, caption);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent there is no window to block, so the whole program is blocked.
    w->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Both handlers need the same callback and flag, and they run after this function has
    // returned, so the two are shared between them.
    auto shared = std::make_shared<std::function<void(bool, TimePickValues)>>(std::move(done));
    auto answered = std::make_shared<bool>(false);
    QObject::connect(w, &TimePickWindow::accepted, w, [shared, answered](const TimePickValues& v) {
        *answered = true;
        if (*shared)
            (*shared)(true, v);
    });
    // finished follows OK, Cancel and closing alike. The flag lets through only the cases without
    // an answer, and those hand back the values the picker was opened with.
    QObject::connect(w, &QDialog::finished, w, [shared, answered, values](int) {
        if (!*answered && *shared)
            (*shared)(false, values);
    });
    setUpWindow(w, {.place = QStringLiteral("Win:TimePick"), .near = parent});
    w->open();
}

} // namespace kn
