/*
 * Lets the user change a note's timer in a window that edits a TimerOptions copy and hands it back
 * through a callback on OK. openNoteTimerOptions ties this to the note: it stops the button's
 * ticks, applies the copy to the group when OK calls back, and ticks again once the window
 * finishes, whichever way it was closed. Inside the window, choose switches the method and
 * showMethod shows the fields that belong to it, while pressOk reads and checks them before
 * anything leaves the window. wireNoteTimers registers the opener for the quick note and the
 * viewers.
 */
#include "drawers/buttons/ui/timeroptions.h"

#include "core/look/message.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/context.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/program.h"
#include "core/util/ui/typedfield.h"
#include "drawers/buttons/ui/notetimerbutton.h"
#include "drawers/quicknote/ui/quicknote.h"
#include "drawers/viewers/ui/viewerstarts.h"
#include "platform/clockvalue.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kn {

TimerOptionsWindow::TimerOptionsWindow(Context& ctx, const TimerGroup& group, QWidget* parent,
                                       std::function<void(const TimerOptions&)> ok)
    : QDialog(parent), m_ctx(ctx), m_okDone(std::move(ok))
{
    setObjectName(QStringLiteral("TimerOptions"));
    setWindowTitle(QStringLiteral("Timer options"));
    // Needed before build, which fills the widgets from m_options; showMethod comes last because
    // it works on the widgets that build creates.
    m_options = openTimerOptions(group, timerMoment(ctx.program().clock().now()));
    build();
    prepareWindow(this, ctx);
    setWindowFont(this, Look::of(ctx.settings, ctx.currentDrawer), 10);
    showMethod();
}

void TimerOptionsWindow::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(6);

    m_message = new QLabel(m_options.message);
    m_message->setObjectName(QStringLiteral("MSG"));
    root->addWidget(m_message);

    m_method = new QGroupBox(QStringLiteral(" Time method "));
    m_method->setObjectName(QStringLiteral("TMETHOD"));
    auto* radios = new QVBoxLayout(m_method);
    const char* captions[4] = {" &1 Stop / Cancel", " &2 Measure elaspsed time", " &3 Countdown until zero",
                               " &4 Countdown until time"};
    // The index doubles as the TimerMethod value, so the order of the captions must follow that
    // enum: i = 2 is the countdown.
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QLatin1String(captions[i]), m_method);
        r->setObjectName(QStringLiteral("TMETHOD:RADIO") + QString::number(i + 1));
        r->setChecked(m_options.tMethod == i);
        // clicked comes from the user and not from setChecked, so checking a radio in code, here
        // or in choose, does not call choose again.
        connect(r, &QRadioButton::clicked, this, [this, i] { choose(i); });
        m_radios[size_t(i)] = r;
        radios->addWidget(r);
    }
    root->addWidget(m_method);

    m_limit = new QLabel;
    m_limit->setObjectName(QStringLiteral("MAXNUMS"));
    root->addWidget(m_limit);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    m_endTimePrompt = new QLabel(QStringLiteral("&End Time:"));
    m_endTimePrompt->setObjectName(QStringLiteral("ENDTIME:PROMPT"));
    // Typed text, read as typed when the window applies it (a time edit
    // would take "22:21:00" typed over its whole text section by section).
    m_endTimeShown = timerEndTimeText(m_options.endTime);
    m_endTime = new QLineEdit(m_endTimeShown);
    m_endTime->setObjectName(QStringLiteral("ENDTIME"));
    m_endTime->setMaxLength(11);
    m_endTime->setFixedWidth(m_endTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 PM")) + 12);
    m_endTimePrompt->setBuddy(m_endTime);
    // A text that is no time of day stays with its message however the field
    // is left; the time shown as the window opened keeps its seconds.
    checkTypedField(m_endTime, TypedKind::Time, [this](const QString& t) -> std::optional<QString> {
        // The text the window itself put there is accepted without being parsed.
        if (t == m_endTimeShown || timerEndTimeFromText(t))
            return std::nullopt;
        return timerEndTimeRefusal(t);
    });
    grid->addWidget(m_endTimePrompt, 0, 0);
    grid->addWidget(m_endTime, 0, 1, Qt::AlignLeft);

    const char* prompts[3] = {"&Hours:", "&Minutes:", "&Seconds:"};
    const char* names[3] = {"HOURS", "MINUTES", "SECONDS"};
    const int values[3] = {m_options.hours, m_options.minutes, m_options.seconds};
    for (int i = 0; i < 3; ++i) {
        auto* prompt = new QLabel(QLatin1String(prompts[i]));
        prompt->setObjectName(QLatin1String(names[i]) + QStringLiteral(":PROMPT"));
        auto* field = new QLineEdit(QString::number(values[i]));
        field->setObjectName(QLatin1String(names[i]));
        field->setMaxLength(2);
        // Wider than the real limits on purpose: 75 minutes can be typed and is then answered with
        // the range message, where a tighter validator would just swallow the key.
        field->setValidator(new QIntValidator(0, 99, field));
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
        prompt->setBuddy(field);
        // Hours, minutes and seconds out of range stay with their message
        // however the field is left (the window kit's typed fields).
        checkTypedField(field, TypedKind::Number, [which = TimerField(i)](const QString& t) -> std::optional<QString> {
            if (const auto p = timerFieldProblem(which, t.toInt()))
                return p->message;
            return std::nullopt;
        });
        m_prompts[size_t(i)] = prompt;
        m_fields[size_t(i)] = field;
        grid->addWidget(prompt, 1 + i, 0);
        grid->addWidget(field, 1 + i, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(2, 1);
    root->addLayout(grid);
    root->addStretch(1);

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("CANCEL"));
    m_ok->setToolTip(QStringLiteral("Resume Timer\n(Alt O)"));
    m_ok->setStatusTip(QStringLiteral("~OK.ICO"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &TimerOptionsWindow::pressOk);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    root->addLayout(buttons);
}

void TimerOptionsWindow::choose(int tMethod)
{
    // Drops a held stopwatch time when another method is picked, so merely looking at another
    // method and returning restarts the stopwatch from zero.
    chooseTimerMethod(m_options, tMethod);
    // After a click the radio is already checked; this matters when choose is called from code.
    if (!m_radios[size_t(tMethod)]->isChecked())
        m_radios[size_t(tMethod)]->setChecked(true);
    showMethod();
}

// Fields are hidden, not cleared, so what was typed for one method is still there when the user
// comes back to it.
void TimerOptionsWindow::showMethod()
{
    const TimerOptionsView view = timerOptionsView(m_options.tMethod);
    m_limit->setText(view.limit);
    m_endTimePrompt->setVisible(view.endTimeShown);
    m_endTime->setVisible(view.endTimeShown);
    for (size_t i = 0; i < 3; ++i) {
        m_prompts[i]->setVisible(view.durationShown);
        m_fields[i]->setVisible(view.durationShown);
    }
}

// Reads all three fields whatever the method, hidden ones included; timerOptionsProblem judges
// them for a countdown only.
void TimerOptionsWindow::readFields()
{
    m_options.hours = m_fields[0]->text().toInt();
    m_options.minutes = m_fields[1]->text().toInt();
    m_options.seconds = m_fields[2]->text().toInt();
}

bool TimerOptionsWindow::readEndTime()
{
    const QString text = m_endTime->text();
    // Unchanged text leaves m_options.endTime as openTimerOptions set it, so nothing is lost by
    // going through the displayed form.
    if (text == m_endTimeShown)
        return true;
    const std::optional<int> t = timerEndTimeFromText(text);
    if (!t)
        return false;
    // On success the new text becomes the reference, so a further call with the same text returns
    // early; on failure both values stay as they were.
    m_options.endTime = *t;
    m_endTimeShown = text;
    return true;
}

// Shows the message, then puts the focus back with the text selected, so that typing replaces the
// refused value. The window stays open.
bool TimerOptionsWindow::refuse(const QString& message, QLineEdit* field)
{
    // The message box takes the focus from the field; that is no second acceptance.
    m_refusing = true;
    myMessage(message, timerInvalidDataCaption(), QStringLiteral("Exclamation"));
    m_refusing = false;
    field->setFocus();
    field->selectAll();
    return false;
}

void TimerOptionsWindow::pressOk()
{
    // Enter or a click can arrive while a refusal is still showing, and a field may still hold
    // text its own check rejects; in both cases OK does nothing more.
    if (m_refusing || !typedFieldsTaken(this))
        return;
    readFields();
    // The problem names its field, and that enum value is the index into m_fields, so the focus
    // lands on the first wrong entry.
    if (const auto p = timerOptionsProblem(m_options)) {
        refuse(p->message, m_fields[size_t(p->field)]);
        return;
    }
    // The end time is parsed for this method alone, since its field is hidden for the others and
    // could hold text nobody can see to correct.
    if (m_options.tMethod == TimerUntil && !readEndTime()) {
        refuse(timerEndTimeRefusal(m_endTime->text()), m_endTime);
        return;
    }
    // Runs before accept, because accept emits finished, whose handler ticks the button: the group
    // must already hold the new timer by then.
    if (m_okDone)
        m_okDone(m_options);
    accept();
}

// Returns null when the window has no note timer, but still calls done, so a caller waiting for it
// can go on. Otherwise done runs after the window has finished and the button has ticked.
TimerOptionsWindow* openNoteTimerOptions(Context& ctx, QWidget* noteWindow, std::function<void()> done)
{
    // A guarded pointer, because the window opens without blocking and the note's button may be
    // destroyed before the callbacks run.
    QPointer<NoteTimerButton> timer = NoteTimerButton::of(noteWindow);
    if (!timer) {
        if (done)
            done();
        return nullptr;
    }
    // The note's timer is held while the window is open.
    timer->stop();
    QPointer<Context> context(&ctx);
    auto* w = new TimerOptionsWindow(ctx, timer->group(), noteWindow, [timer, context](const TimerOptions& o) {
        // Takes the moment of OK, not the one from opening, so a held countdown or stopwatch does
        // not lose or gain the time spent in the window.
        if (timer && context)
            applyTimerOptions(timer->group(), o, timerMoment(context->program().clock().now()));
    });
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::WindowModal);
    // finished is emitted for OK and for a dismissed window alike, so the ticks stopped above
    // resume in both cases. After OK the tick shows the new group, otherwise the old one.
    QObject::connect(w, &QDialog::finished, w, [timer, done = std::move(done)](int) {
        if (timer)
            timer->tick();
        if (done)
            done();
    });
    setUpWindow(w, {.escape = WindowSetup::Escape::CloseBox});
    w->open();
    keepWindowOnDesktop(w);
    return w;
}

// Connects the timer to its surroundings: stores the sound player that the alarm uses and gives
// the quick note and the viewers the same opener.
void wireNoteTimers(std::function<void(const QString& soundFile)> playSound)
{
    noteTimerServices().playSound = std::move(playSound);
    // The wrapper discards the returned window pointer, as these services pass just the context,
    // the parent and the done callback.
    auto options = [](Context& ctx, QWidget* parent, std::function<void()> done) {
        openNoteTimerOptions(ctx, parent, std::move(done));
    };
    quickNoteServices().timerOptions = options;
    viewerServices().timerOptions = options;
}

} // namespace kn
