/*
 * Keeps a set of repeat controls and one borrowed record in step. An edit handler writes its value
 * to the record and calls ruleChanged(), which ends in showRule(); that passes the record through
 * applyRepeatTab() and refills the controls from it. load() has to run once the record is in
 * place, as it sets the view-only state and the rule kept for comparison. On OK prepareSave()
 * turns record, request and kept rule into a plan, and saveDone() closes the progress display and
 * shows the rule again. A running save is reached through a callback that is asked again each
 * time, because it may have ended meanwhile.
 */
#include "dates/ui/repeattab.h"

#include "core/startup/program.h"
#include "core/util/ui/typedfield.h"
#include "platform/picture.h"
#include "platform/ui/systemcolour.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <QPointer>

#include <type_traits>

namespace kn {

namespace {

// The kind serves as the id in the button group and is written unchanged to the record's
// specialGroup.
struct KindRadio {
    const char* label;
    uint8_t kind;
    const char* tip;
};

// The repeat kinds in window order.
const KindRadio kKindRadios[] = {
    {"E&very day", RepeatEveryDay, "Use check boxes below \nto limit the dates.\n(Alt V)"},
    {"&Annual (this month and day)", RepeatAnnual, "Each annual anniversary\n(Alt A)"},
    {"&End of month", RepeatEndOfMonth, "Last day of\neach month\n(Alt E)"},
    {"1&st of month", RepeatFirstOfMonth, "Only when the date\nis the 1st\n(Alt S)"},
    {"15th of mont&h", RepeatFifteenth, "Only when the date\nis the 15th\n(Alt H)"},
    {"Th&is day of the month", RepeatThisDayOfMonth, "The same day of the month\nas this date\n(Alt I)"},
};

// The order is the bit order: label i stands for bit 1 << i, so "Wed" at index 3 is 8 in dayGroup.
// The upper-cased label also ends the box's object name, as in DAY:WED, so a changed label changes
// that name.
const char* const kDayLabels[] = {"Sun", "Mon", "Tue", "Wed", "Thr", "Fri", "Sat"};
const char* const kWeekLabels[] = {"1st", "2nd", "3rd", "4th", "Last"};
const char* const kMonthLabels[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Appends the boxes in label order, which setGroup() and groupBits() rely on. The "All" box comes
// back separately and stays out of the list, so it never takes a bit of its own.
QGroupBox* boxGroup(const QString& title, const char* const* labels, int count, int columns, QList<QCheckBox*>& boxes,
                    QCheckBox*& all, const QString& prefix)
{
    auto* g = new QGroupBox(title);
    auto* grid = new QGridLayout(g);
    for (int i = 0; i < count; ++i) {
        auto* b = new QCheckBox(QString::fromLatin1(labels[i]));
        b->setObjectName(prefix + QString::fromLatin1(labels[i]).toUpper());
        grid->addWidget(b, i / columns, i % columns);
        boxes << b;
    }
    all = new QCheckBox(QStringLiteral("All"));
    all->setObjectName(prefix + QStringLiteral("ALL"));
    // Rounds up to the first free row: 12 months in 6 columns give 17 / 6 = 2, below rows 0 and 1;
    // 7 days in 7 columns give 13 / 7 = 1.
    grid->addWidget(all, (count + columns - 1) / columns, 0);
    return g;
}

} // namespace

RepeatTabServices& repeatTabServices()
{
    // One set shared by all tabs. The calendar entry is looked up at each click and each
    // redisplay, so it may be filled in after a tab was built.
    static RepeatTabServices services;
    return services;
}

// Context and record are held by reference and must outlive the tab. build() makes the controls
// without reading the rule; load() fills them.
RepeatTab::RepeatTab(Context& ctx, NotesRecord& rec, QWidget* parent) : QWidget(parent), m_ctx(ctx), m_rec(rec)
{
    setObjectName(QStringLiteral("REPEATDATE"));
    build();
}

void RepeatTab::build()
{
    auto* top = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    m_repeat = new QCheckBox(QStringLiteral("&Repeat this date"));
    m_repeat->setObjectName(QStringLiteral("MYN:REPEATTHISDATE"));
    head->addWidget(m_repeat);
    head->addSpacing(12);
    auto* untilLabel = new QLabel(QStringLiteral("&Until:"));
    m_until = new QLineEdit;
    m_until->setObjectName(QStringLiteral("MYN:REPEATUNTIL"));
    m_until->setMinimumWidth(m_until->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 16);
    m_until->setMaximumWidth(m_until->minimumWidth() + 20);
    untilLabel->setBuddy(m_until);
    checkDateField(m_until, QStringLiteral("D17b"), [this] { return m_ctx.program().clock().today(); }, true);
    m_calendar = new QPushButton(QStringLiteral("..."));
    m_calendar->setObjectName(QStringLiteral("CALLCALENDAR:UNTIL"));
    m_calendar->setToolTip(QStringLiteral("Pick the until date"));
    head->addWidget(untilLabel);
    head->addWidget(m_until);
    head->addWidget(m_calendar);
    head->addSpacing(12);
    auto* weekendLabel = new QLabel(QStringLiteral("&Weekend options:"));
    m_weekends = new QComboBox;
    m_weekends->setObjectName(QStringLiteral("MYN:NOWEEKENDS"));
    weekendLabel->setBuddy(m_weekends);
    // The trimmed code is the item's data, since showRule() searches with a trimmed code and a
    // padded one would not be found.
    for (const WeekendRecord& w : m_ctx.program().tables().weekends.rows())
        m_weekends->addItem(w.description.trimmed(), w.code.trimmed());
    head->addWidget(weekendLabel);
    head->addWidget(m_weekends);
    head->addStretch();
    top->addLayout(head);

    auto* middle = new QHBoxLayout;
    m_kindBox = new QGroupBox(QStringLiteral("Repeat dates"));
    m_kindBox->setObjectName(QStringLiteral("MYN:SPECIALGROUP"));
    auto* kv = new QVBoxLayout(m_kindBox);
    auto* kinds = new QButtonGroup(this);
    for (const KindRadio& k : kKindRadios) {
        auto* r = new QRadioButton(QString::fromLatin1(k.label));
        r->setToolTip(QString::fromLatin1(k.tip));
        r->setProperty("kn_kind", int(k.kind));
        kinds->addButton(r, k.kind);
        kv->addWidget(r);
        m_kinds << r;
    }
    kv->addStretch();
    middle->addWidget(m_kindBox);

    auto* groups = new QVBoxLayout;
    m_dayGroup = boxGroup(QStringLiteral("Days of the week:"), kDayLabels, 7, 7, m_days, m_allDays, QStringLiteral("DAY:"));
    m_weekGroup = boxGroup(QStringLiteral("Day in the month:"), kWeekLabels, 5, 5, m_weeks, m_allWeeks, QStringLiteral("WEK:"));
    m_monthGroup = boxGroup(QStringLiteral("Months:"), kMonthLabels, 12, 6, m_months, m_allMonths, QStringLiteral("MON:"));
    groups->addWidget(m_dayGroup);
    groups->addWidget(m_weekGroup);
    groups->addWidget(m_monthGroup);
    middle->addLayout(groups, 1);
    top->addLayout(middle);

    auto* foot = new QHBoxLayout;
    foot->addWidget(new QLabel(QStringLiteral("Last Generate:")));
    m_lastGenerate = new QLineEdit;
    m_lastGenerate->setObjectName(QStringLiteral("MYN:LASTGENERATE"));
    m_lastGenerate->setReadOnly(true);
    m_lastGenerate->setMaximumWidth(110);
    foot->addWidget(m_lastGenerate);
    foot->addSpacing(12);
    m_force = new QCheckBox(QStringLiteral("Force repeat all dates"));
    m_force->setObjectName(QStringLiteral("FORCEREPEATALLDATES"));
    foot->addWidget(m_force);
    foot->addStretch();
    top->addLayout(foot);
    top->addStretch();

    // Editing.
    connect(m_repeat, &QCheckBox::clicked, this, [this](bool on) {
        // The handlers use clicked, idClicked and activated, which Qt sends for the user's actions
        // and not for setChecked() or setCurrentIndex(), so the redisplay does not come back in as
        // an edit.
        setRepeatThisDate(m_rec, on, m_ctx.settings.registry.futureDays);
        ruleChanged();
    });
    connect(kinds, &QButtonGroup::idClicked, this, [this](int kind) {
        m_rec.specialGroup = uint8_t(kind);
        ruleChanged();
    });
    connect(m_until, &QLineEdit::editingFinished, this, [this] {
        readUntil();
        ruleChanged();
    });
    connect(m_weekends, &QComboBox::activated, this, [this](int i) {
        m_rec.noWeekends = m_weekends->itemData(i).toString();
        ruleChanged();
    });
    // Takes a pointer to the record's field, so one lambda serves three groups. The box list is
    // captured by reference and therefore has to be a member of the tab, not a local list.
    const auto wire = [this](QList<QCheckBox*>& boxes, QCheckBox* all, auto member, int allBits) {
        for (QCheckBox* b : boxes)
            connect(b, &QCheckBox::clicked, this, [this, &boxes, member] {
                // Reads the whole group again instead of flipping one bit: Sunday and Tuesday
                // ticked give 1 + 4 = 5. The cast strips the reference from the member's type to
                // get the field's own integer type.
                m_rec.*member = std::remove_reference_t<decltype(m_rec.*member)>(groupBits(boxes));
                ruleChanged();
            });
        // "All" sets or clears the whole field; the redisplay then ticks or clears the single
        // boxes from it.
        connect(all, &QCheckBox::clicked, this, [this, member, allBits](bool on) {
            m_rec.*member = std::remove_reference_t<decltype(m_rec.*member)>(on ? allBits : 0);
            ruleChanged();
        });
    };
    wire(m_days, m_allDays, &NotesRecord::dayGroup, kAllWeekdays);
    wire(m_weeks, m_allWeeks, &NotesRecord::weekGroup, kAllOccurrences);
    wire(m_months, m_allMonths, &NotesRecord::monthGroup, kAllMonths);
    connect(m_calendar, &QPushButton::clicked, this, [this] {
        auto& calendar = repeatTabServices().calendar;
        if (!calendar)
            return;
        // The answer may come after the tab is gone, hence the guarded pointer. Clearing the
        // modified flag matters because ruleChanged() would otherwise read the typed text and
        // overwrite the chosen date.
        calendar(m_ctx, this, m_rec.repeatUntil, [self = QPointer<RepeatTab>(this)](int chosen) {
            if (self && chosen != 0) {
                self->m_rec.repeatUntil = chosen;
                self->m_until->setModified(false);   // the chosen date replaces what was typed
                self->ruleChanged();
            }
        });
    });
}

// Gives null for a kind that has no button.
QRadioButton* RepeatTab::kindRadio(int kind) const
{
    for (QRadioButton* r : m_kinds)
        if (r->property("kn_kind").toInt() == kind)
            return r;
    return nullptr;
}

// In these three a negative index means "All", and an index past the end gives null, the default
// of QList::value().
QCheckBox* RepeatTab::dayBox(int i) const { return i < 0 ? m_allDays : m_days.value(i); }
QCheckBox* RepeatTab::weekBox(int i) const { return i < 0 ? m_allWeeks : m_weeks.value(i); }
QCheckBox* RepeatTab::monthBox(int i) const { return i < 0 ? m_allMonths : m_months.value(i); }

void RepeatTab::load(int request, bool viewOnly)
{
    m_viewOnly = viewOnly;
    // Starts from a blank rule, so a rule kept from an earlier load cannot reach the comparison.
    // It is filled only for a change to an entry that is its own parent; otherwise it stays blank.
    m_saved = NotesRecord{};
    if (request == ChangeRecord && m_rec.sysId != 0 && m_rec.parentSysId == m_rec.sysId)
        copyRepeatGroup(m_saved, m_rec);
    showRule();
}

void RepeatTab::setGroup(const QList<QCheckBox*>& boxes, int bits)
{
    // Bits 5 tick boxes 0 and 2 and clear the rest; bits beyond the last box are ignored.
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked((bits & (1 << i)) != 0);
}

int RepeatTab::groupBits(const QList<QCheckBox*>& boxes) const
{
    // The reverse of setGroup(): box i adds 1 << i, and no ticked box gives 0.
    int bits = 0;
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked())
            bits |= 1 << i;
    return bits;
}

void RepeatTab::readUntil()
{
    // A text that is no date leaves the date as it was: the field says so and
    // keeps the text, and OK refuses it.
    if (typedFieldRefusal(m_until))
        return;
    const QString text = m_until->text().trimmed();
    // A blank field means no until date and stores 0. If the text cannot be converted, value_or()
    // keeps the date already in the record.
    m_rec.repeatUntil = text.isEmpty() ? 0 : deformatDate(text, u"D17b", m_ctx.program().clock().today().year()).value_or(m_rec.repeatUntil);
    // Marks the text as taken, so ruleChanged() does not read it a second time.
    m_until->setModified(false);
}

void RepeatTab::ruleChanged()
{
    // showRule() raises this flag while it fills the controls, so a change reported in that time
    // does not start another redisplay.
    if (m_loading)
        return;
    // A box clicked while the until date is still being typed (its field has
    // not been left) takes the typed date first, so the redisplay keeps it.
    if (m_until->isModified())
        readUntil();
    showRule();
}

// FrmMyNotes:RepeatTab, then the controls from the record.
void RepeatTab::showRule()
{
    m_loading = true;
    // Runs before any control is filled, so they show the record as it stands after this call. The
    // returned state decides below which parts can be edited.
    const RepeatTabState s = applyRepeatTab(m_rec, m_ctx.settings.registry.futureDays);
    const bool on = m_rec.repeatThisDate == 1;
    m_repeat->setChecked(on);
    // An until date it cannot take stays as typed, for correction, while the rule can be edited.
    if (!(on && !m_viewOnly && typedFieldRefusal(m_until)))
        m_until->setText(m_rec.repeatUntil ? formatDate(m_rec.repeatUntil, u"D17b") : QString());
    for (QRadioButton* r : m_kinds)
        r->setChecked(r->property("kn_kind").toInt() == m_rec.specialGroup);
    // A blank code is looked up as "1". A code missing from the list gives index -1, which leaves
    // the combo box without a selection.
    const int w = m_weekends->findData(m_rec.noWeekends.trimmed().isEmpty() ? QStringLiteral("1") : m_rec.noWeekends.trimmed());
    m_weekends->setCurrentIndex(w);
    setGroup(m_days, m_rec.dayGroup);
    setGroup(m_weeks, m_rec.weekGroup);
    setGroup(m_months, m_rec.monthGroup);
    // "All" is worked out from the field, not stored: it is ticked once each bit of the mask is
    // set, so ticking the last single box ticks it too. Bits outside the mask do not count.
    m_allDays->setChecked((m_rec.dayGroup & kAllWeekdays) == kAllWeekdays);
    m_allWeeks->setChecked((m_rec.weekGroup & kAllOccurrences) == kAllOccurrences);
    m_allMonths->setChecked((m_rec.monthGroup & kAllMonths) == kAllMonths);
    m_lastGenerate->setText(m_rec.lastGenerate ? formatDate(m_rec.lastGenerate, u"D17b") : QString());

    const bool edit = !m_viewOnly;
    m_repeat->setEnabled(edit);
    m_until->setEnabled(edit && s.ruleEnabled);
    // Needs the calendar entry as well, since a click without one does nothing.
    m_calendar->setEnabled(edit && s.ruleEnabled && bool(repeatTabServices().calendar));
    m_kindBox->setEnabled(edit && s.ruleEnabled);
    m_weekends->setEnabled(edit && s.weekendEnabled);
    m_dayGroup->setEnabled(edit && s.daysEnabled);
    m_weekGroup->setEnabled(edit && s.weeksEnabled);
    m_monthGroup->setEnabled(edit && s.monthsEnabled);
    // A tick left in a disabled box would still be read by prepareSave(), so it is taken out here.
    if (!s.forceEnabled)
        m_force->setChecked(false);
    m_force->setEnabled(edit && s.forceEnabled);
    // The boxes show their state (ticked in black, the others in the screen
    // text colour, dimmed while disabled) through the window's look.
    m_loading = false;
}

namespace {

// How long a save runs before its progress window shows, when it did not at once.
constexpr int kProgressLaterMs = 400;
// How often the progress window shows how far the save has come.
constexpr int kProgressMs = 100;

} // namespace

void RepeatTab::showProgress(std::function<const SeriesSave*()> save, std::function<void()> cancel)
{
    // Drops the window or waiting timer of an earlier save, so there is one progress display at a
    // time.
    endProgress();
    const SeriesSave* now = save();
    if (!now)
        return;
    const NotesRecord& e = now->input().entry;
    // With the default of 1500, a generating save whose until date lies 2000 days after the
    // entry's date opens the window now; one of 100 days, or a save that only removes dates, waits
    // for the timer.
    if (generatesDates(now->input().action) && e.repeatUntil - e.nDate >= m_progressFromDays) {
        openProgress(std::move(save), std::move(cancel));
        return;
    }
    m_progressLater = new QTimer(this);
    m_progressLater->setSingleShot(true);
    // The lambda is mutable so that it can move the two callbacks on to openProgress(). It runs
    // once, as the timer is single-shot.
    connect(m_progressLater, &QTimer::timeout, this, [this, save = std::move(save), cancel = std::move(cancel)]() mutable {
        // Deferred, because the timer is still sending the signal that runs this code.
        m_progressLater->deleteLater();
        // Asks again, since the save may have ended during the wait; then no window appears.
        if (save())
            openProgress(std::move(save), std::move(cancel));
    });
    m_progressLater->start(kProgressLaterMs);
}

void RepeatTab::openProgress(std::function<const SeriesSave*()> save, std::function<void()> cancel)
{
    // Uses save() without a null check, so callers must have just seen a running save. Both do.
    const bool generates = generatesDates(save()->input().action);
    m_progress = new ProgressWindow(window(), QStringLiteral("Repeat Date"));
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->setWindowModality(Qt::ApplicationModal);
    if (auto* line = m_progress->findChild<QLabel*>(QStringLiteral("PROGRESS:USERSTRING")))
        line->setText(generates ? QStringLiteral("Generating the repeated dates...") : QStringLiteral("Removing the repeated dates..."));
    connect(m_progress, &ProgressWindow::cancelPressed, this, [this, cancel = std::move(cancel)] {
        // One press is enough: the button goes grey, while the window stays until endProgress()
        // takes it down.
        if (m_progress)
            m_progress->cancelButton()->setEnabled(false);
        cancel();
    });
    // Child of the progress window, so the polling ends when that window is deleted.
    auto* timer = new QTimer(m_progress);
    timer->setInterval(kProgressMs);
    connect(timer, &QTimer::timeout, m_progress, [this, save = std::move(save)] {
        const SeriesSave* s = save();
        // With 3 of 12 steps done this shows 3 * 100 / 12 = 25. A total of 0 is skipped, which
        // avoids a division by zero, and the result is capped at 100.
        if (m_progress && s && s->total() > 0)
            m_progress->setPercent(int(std::min<int64_t>(s->done() * 100 / s->total(), 100)));
    });
    timer->start();
    m_progress->show();   // open() would make it modal to the form alone
    ++m_progressShown;
}

void RepeatTab::endProgress()
{
    // Stops a save that ended early from opening its window afterwards.
    if (m_progressLater) {
        m_progressLater->stop();
        m_progressLater->deleteLater();
    }
    if (m_progress) {
        // Cut before hiding, so that taking the window down cannot reach the cancel handler.
        // Deletion is deferred and the guarded pointer becomes null by itself.
        disconnect(m_progress, nullptr, this, nullptr);
        m_progress->hide();
        m_progress->deleteLater();
    }
}

RepeatSavePlan RepeatTab::prepareSave(int request)
{
    m_okPressed = true;
    // OK can arrive while the until field still has the focus, so its text is taken here before
    // the decision.
    readUntil();
    RepeatSaveInput in;
    in.request = request;
    in.force = m_force->isChecked();
    in.savedGroup = m_saved;
    in.futureDays = m_ctx.settings.registry.futureDays;
    RepeatSavePlan plan;
    plan.action = decideRepeatSave(m_rec, in);
    // Taken from the input after the decision, not from the box, so it holds the value as
    // decideRepeatSave() left it. saveDone() puts it back into the box.
    m_forceAnswer = in.force;
    return plan;
}

void RepeatTab::saveDone()
{
    endProgress();
    m_okPressed = false;
    // Has to come before the force box is set: it settles whether that box is enabled, and the
    // tick returns only if it is.
    showRule();
    m_force->setChecked(m_forceAnswer && m_force->isEnabled());
}

} // namespace kn
