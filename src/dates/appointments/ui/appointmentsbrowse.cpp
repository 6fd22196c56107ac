#include "dates/appointments/ui/appointmentsbrowse.h"

#include "core/look/message.h"
#include "core/look/ui/helpbutton.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/settings/settings.h"
#include "core/startup/program.h"
#include "core/util/ui/typedfield.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "platform/ui/systemcolour.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kn {

namespace {

const QString kProcedure = QStringLiteral("BRW:Dates");
const QString kDatePicture = QStringLiteral("D17");

int todayOf(Context& ctx) { return dayNumberFromDate(ctx.program().clock().today()); }

} // namespace

AppointmentsServices& appointmentsServices()
{
    static AppointmentsServices s;
    return s;
}

AppointmentsBrowse* openAppointmentsBrowse(Context& ctx, QWidget* parent, std::function<void()> done)
{
    auto* w = new AppointmentsBrowse(ctx, parent, std::move(done));
    w->open();
    return w;
}

// ---- The list ----------------------------------------------------------------

AppointmentsModel::AppointmentsModel(Context& ctx, QObject* parent) : QAbstractTableModel(parent), m_ctx(ctx) {}

void AppointmentsModel::setRange(const AppointmentsRange& r)
{
    m_range = r;
    refill();
}

void AppointmentsModel::setOrder(AppointmentsOrder o)
{
    m_order = o;
    refill();
}

void AppointmentsModel::refill()
{
    beginResetModel();
    AppointmentsQuery q(m_ctx, m_range, m_order);
    m_rows = q.page(0, kPage);
    m_more = int(m_rows.size()) == kPage;
    endResetModel();
}

bool AppointmentsModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more; }

void AppointmentsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    AppointmentsQuery q(m_ctx, m_range, m_order);
    std::vector<AppointmentRow> page = q.page(int(m_rows.size()), kPage);
    m_more = int(page.size()) == kPage;
    if (page.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    endInsertRows();
}

const AppointmentRow* AppointmentsModel::row(int i) const
{
    return i >= 0 && i < int(m_rows.size()) ? &m_rows[size_t(i)] : nullptr;
}

int AppointmentsModel::rowOfSysId(int32_t id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].sysId == id)
            return int(i);
    return -1;
}

int AppointmentsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int AppointmentsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant AppointmentsModel::data(const QModelIndex& index, int role) const
{
    const AppointmentRow* r = row(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return formatDate(r->nDate, u"D17b");
        case 1: return r->weekday;
        case 2: return formatTime(r->time, u"T7B");
        case 3: return r->nName;
        case 4: return r->categoryText;
        }
        return {};
    case Qt::ForegroundRole:
        return resolvedColour(r->fore);
    case Qt::BackgroundRole:
        return isTransparent(r->back) ? QVariant() : QVariant(resolvedColour(r->back));
    default:
        return {};
    }
}

QVariant AppointmentsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char16_t* heads[] = {u"Date", u"", u"Time", u"Name", u"Category"};
    return section >= 0 && section < 5 ? QString::fromUtf16(heads[section]) : QString();
}

void AppointmentsModel::sort(int column, Qt::SortOrder)
{
    static const AppointmentsOrder orders[] = {AppointmentsOrder::Date, AppointmentsOrder::Date, AppointmentsOrder::Time,
                                               AppointmentsOrder::Name, AppointmentsOrder::Category};
    if (column >= 0 && column < 5)
        setOrder(orders[column]);
}

// ---- The purge's progress -----------------------------------------------------

PurgeProgress::PurgeProgress(Context& ctx, int days, QWidget* parent, std::function<void()> done)
    : QDialog(parent), m_purge(ctx, days), m_done(std::move(done))
{
    setObjectName(QStringLiteral("Process Notes2"));
    setWindowTitle(QStringLiteral("Processing Records"));
    setWindowModality(Qt::WindowModal);
    auto* lay = new QVBoxLayout(this);
    auto* user = new QLabel(QStringLiteral("Deleting dates that are more than ")
                                + formatNumber(qint64(days), u"N3").trimmed() + QStringLiteral(" Days"), this);
    user->setObjectName(QStringLiteral("PROGRESS:USERSTRING"));
    user->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("PROGRESS:THERMOMETER"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_pct = new QLabel(QStringLiteral("0% Completed"), this);
    m_pct->setObjectName(QStringLiteral("PROGRESS:PCTTEXT"));
    m_pct->setAlignment(Qt::AlignCenter);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("PROGRESS:CANCEL"));
    cancel->setToolTip(QStringLiteral("Cancel Process"));
    connect(cancel, &QPushButton::clicked, this, &PurgeProgress::cancel);
    lay->addWidget(user);
    lay->addWidget(m_bar);
    lay->addWidget(m_pct);
    lay->addWidget(cancel, 0, Qt::AlignCenter);
    setMinimumWidth(300);
    // One time-boxed batch per tick: the window paints and Cancel is heard
    // between batches, never inside one's transaction.
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &PurgeProgress::step);
    setUpWindow(this, {});
    m_timer->start();
}

void PurgeProgress::step()
{
    if (m_finished)
        return;
    const bool more = m_purge.runBatch(kPurgeWindowBatch, kPurgeBatchMs);
    const int total = m_purge.total();
    const int pct = total > 0 ? std::min(100, m_purge.done() * 100 / total) : 100;
    m_bar->setValue(pct);
    m_pct->setText(QString::number(pct) + QStringLiteral("% Completed"));
    if (!more)
        finish();
}

void PurgeProgress::cancel()
{
    if (!m_finished)
        finish();
}

void PurgeProgress::finish()
{
    m_finished = true;
    m_timer->stop();
    hide();
    // The box comes after the last transaction has ended.
    if (m_purge.failed())
        myMessage(QStringLiteral("Error: Unable to delete record from Process:View.|") + m_purge.errorText(),
                  QStringLiteral("Delete error"), QStringLiteral("ICON:Exclamation"));
    auto done = std::move(m_done);
    deleteLater();
    if (done)
        done();
}

// ---- The window ---------------------------------------------------------------

AppointmentsBrowse::AppointmentsBrowse(Context& ctx, QWidget* parent, std::function<void()> done)
    : QDialog(parent), m_ctx(ctx), m_done(std::move(done))
{
    setObjectName(kProcedure);
    setWindowTitle(QStringLiteral("Browse Appointments"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_savedDrawer = ctx.currentDrawer;
    ctx.currentDrawer = 8;
    getNSettings(ctx.settings, 8);
    m_range = currentYearRange(todayOf(ctx));
    ctx.pushWindow(this);
    build();
    prepareWindow(this, ctx.settings, 8);
    setUpWindow(this, {.place = kProcedure, .near = parent});
    applyRange();
}

AppointmentsBrowse::~AppointmentsBrowse() { m_ctx.removeWindow(this); }

void AppointmentsBrowse::build()
{
    auto* lay = new QVBoxLayout(this);
    m_model = new AppointmentsModel(m_ctx, this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("BROWSE:1"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->setSortingEnabled(false);
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 30);
    m_list->setColumnWidth(2, 70);
    m_list->setColumnWidth(3, 220);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        m_model->sort(c, Qt::AscendingOrder);
        refresh();
    });
    connect(m_list, &QTableView::doubleClicked, this, [this] { runUpdate(ChangeRecord); });
    // Enter on a row changes it, as a double-click does; no button of the
    // window is the default one that Enter would press.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), m_list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { runUpdate(ChangeRecord); });
    }
    lay->addWidget(m_list, 1);

    m_rootDates = new QCheckBox(QStringLiteral(" &Show repeating base dates only"), this);
    m_rootDates->setObjectName(QStringLiteral("ROOTDATES"));
    connect(m_rootDates, &QCheckBox::toggled, this, &AppointmentsBrowse::setBaseOnly);
    lay->addWidget(m_rootDates);

    auto* dates = new QHBoxLayout;
    auto dateField = [&](const QString& prompt, const QString& name, bool begin) {
        auto* label = new QLabel(prompt, this);
        label->setObjectName(name + QStringLiteral(":PROMPT"));
        // The date is read through its picture as typed; a text that is no
        // date stays with its message (the window kit's typed fields).
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMaxLength(20);
        edit->setMaximumWidth(110);
        checkDateField(edit, kDatePicture, [this] { return m_ctx.program().clock().today(); }, false);
        label->setBuddy(edit);
        auto* cal = new QPushButton(QStringLiteral("..."), this);
        cal->setObjectName(QStringLiteral("CALLCALENDAR:") + name);
        cal->setToolTip(QStringLiteral("Select a date"));
        cal->setAutoDefault(false);
        cal->setEnabled(bool(appointmentsServices().calendar));
        connect(cal, &QPushButton::clicked, this, [this, begin] { callCalendar(begin); });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, begin] {
            if (typedFieldRefusal(edit))
                return;   // said as it was left; the text stays for correction
            const auto d = deformatDate(edit->text().trimmed(), kDatePicture, m_ctx.program().clock().today().year());
            if (d && *d > 10)
                begin ? setBeginDate(*d) : setEndDate(*d);
        });
        dates->addWidget(label);
        dates->addWidget(edit);
        dates->addWidget(cal);
        return edit;
    };
    m_minDate = dateField(QStringLiteral("&Begin Date:"), QStringLiteral("MINDATE"), true);
    dates->addSpacing(12);
    m_highDate = dateField(QStringLiteral("&End Date:"), QStringLiteral("HIGHDATE"), false);
    dates->addStretch(1);
    lay->addLayout(dates);

    auto* purge = new QHBoxLayout;
    auto* before = new QLabel(QStringLiteral("&Purge if Older than"), this);
    before->setObjectName(QStringLiteral("DAYSOLD:PROMPT"));
    m_daysToPurge = new QSpinBox(this);
    m_daysToPurge->setObjectName(QStringLiteral("DAYSTOPURGE"));
    m_daysToPurge->setRange(0, 999);
    m_daysToPurge->setValue(m_ctx.settings.registry.daysToPurge);
    before->setBuddy(m_daysToPurge);
    connect(m_daysToPurge, &QSpinBox::valueChanged, this, [this](int v) { m_ctx.settings.registry.daysToPurge = int16_t(v); });
    auto* after = new QLabel(QStringLiteral("days"), this);
    after->setObjectName(QStringLiteral("DAYSOLD:PROMPT:2"));
    auto* oldNotes = new QPushButton(QStringLiteral("Purge old dates"), this);
    oldNotes->setObjectName(QStringLiteral("OLDNOTES"));
    oldNotes->setAutoDefault(false);
    connect(oldNotes, &QPushButton::clicked, this, &AppointmentsBrowse::askPurge);
    purge->addWidget(before);
    purge->addWidget(m_daysToPurge);
    purge->addWidget(after);
    purge->addWidget(oldNotes);
    purge->addStretch(1);
    lay->addLayout(purge);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* help = button(QStringLiteral("&Help"), QStringLiteral("HELP"));
    connectHelpButton(help, m_ctx, QStringLiteral("Options"));
    buttons->addStretch(1);
    QPushButton* insert = button(QStringLiteral("&Insert"), QStringLiteral("INSERT"));
    m_change = button(QStringLiteral("Ch&ange"), QStringLiteral("CHANGE"));   // Alt C is Close
    m_delete = button(QStringLiteral("&Delete"), QStringLiteral("DELETE"));
    QPushButton* close = button(QStringLiteral("&Close"), QStringLiteral("CLOSE"));
    const bool form = bool(appointmentsServices().entryForm);
    insert->setEnabled(form);
    connect(insert, &QPushButton::clicked, this, [this] { runUpdate(InsertRecord); });
    connect(m_change, &QPushButton::clicked, this, [this] { runUpdate(ChangeRecord); });
    connect(m_delete, &QPushButton::clicked, this, [this] { runUpdate(DeleteRecord); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    lay->addLayout(buttons);
    resize(640, 460);
}

QWidget* AppointmentsBrowse::control(const QString& name) const { return findChild<QWidget*>(name); }

void AppointmentsBrowse::setBeginDate(int date)
{
    if (date <= 0)
        return;
    m_range.begin = date;
    beginDateChanged(m_range);
    applyRange();
}

void AppointmentsBrowse::setEndDate(int date)
{
    if (date <= 0)
        return;
    m_range.end = date;
    endDateChanged(m_range);
    applyRange();
}

void AppointmentsBrowse::setBaseOnly(bool on)
{
    if (m_range.baseOnly == on)
        return;
    m_range.baseOnly = on;
    if (m_rootDates->isChecked() != on)
        m_rootDates->setChecked(on);
    applyRange();
}

void AppointmentsBrowse::applyRange()
{
    // A field holding a text it cannot take keeps it for correction.
    for (auto [field, date] : {std::pair{m_minDate, m_range.begin}, std::pair{m_highDate, m_range.end}})
        if (field->text().trimmed().isEmpty() || !typedFieldRefusal(field))
            field->setText(formatDate(date, kDatePicture));
    m_model->setRange(m_range);
    if (m_model->rowCount() > 0)
        m_list->selectRow(0);
    refresh();
}

// Change and delete are hidden while the list is empty.
void AppointmentsBrowse::refresh()
{
    const bool rows = m_model->rowCount() > 0 && bool(appointmentsServices().entryForm);
    m_change->setEnabled(rows);
    m_delete->setEnabled(rows);
    m_change->setVisible(rows);
    m_delete->setVisible(rows);
}

void AppointmentsBrowse::callCalendar(bool begin)
{
    auto& cal = appointmentsServices().calendar;
    if (!cal || m_busy)
        return;
    m_busy = true;
    QPointer<AppointmentsBrowse> self(this);
    cal(m_ctx, this, begin ? m_range.begin : m_range.end, [self, begin](int chosen) {
        if (!self)
            return;
        self->m_busy = false;
        if (chosen != 0)
            begin ? self->setBeginDate(chosen) : self->setEndDate(chosen);
    });
}

void AppointmentsBrowse::runUpdate(int request)
{
    auto& form = appointmentsServices().entryForm;
    if (!form || m_busy)
        return;
    const AppointmentRow* selected = m_model->row(m_list->currentIndex().row());
    if (request != InsertRecord && !selected)
        return;
    Cursor<NotesRecord>& notes = m_ctx.cursors().notes;
    int date = todayOf(m_ctx);
    int32_t keep = 0;
    if (request != InsertRecord) {
        // The row as stored now (it may have gone since the list was read).
        notes.rec().sysId = selected->sysId;
        if (notes.fetch(SysIdKey) != DbOk) {
            m_model->refill();
            refresh();
            return;
        }
        keep = notes.rec().sysId;
        if (notes.rec().nDate >= 10)
            date = notes.rec().nDate;
    }
    m_busy = true;
    m_ctx.request = uint8_t(request);
    QPointer<AppointmentsBrowse> self(this);
    // The form's delete hands a deleted base's series on to its earliest date.
    form(m_ctx, this, date, [self, request, keep](int) {
        if (!self)
            return;
        self->m_busy = false;
        Context& ctx = self->m_ctx;
        ctx.currentDrawer = 8;
        getNSettings(ctx.settings, 8);
        const int32_t target = request == InsertRecord ? ctx.cursors().notes.rec().sysId : keep;
        self->m_model->refill();
        int row = self->m_model->rowOfSysId(target);
        if (row < 0 && self->m_model->rowCount() > 0)
            row = 0;
        if (row >= 0)
            self->m_list->selectRow(row);
        self->m_list->setFocus();
        self->refresh();
    });
}

void AppointmentsBrowse::askPurge()
{
    if (m_busy)
        return;
    const int days = m_ctx.settings.registry.daysToPurge;
    if (days < 1) {
        // Dates of today and later are never purged.
        myMessage(QStringLiteral("Dates are purged from 1 day old on: enter 1 or more days."), QStringLiteral("Warning"),
                  QStringLiteral("ICON:Asterisk"));
        m_daysToPurge->setFocus();
        return;
    }
    const int answer = myMessage(purgeQuestion(todayOf(m_ctx), days), QStringLiteral("Are You Sure?"),
                                 QStringLiteral("ICON:Exclamation"), MessageButton::Yes | MessageButton::No, MessageButton::No);
    if (answer != MessageButton::Yes) {
        myMessage(QStringLiteral("No dates were purged!"), QStringLiteral("Purge aborted"), QStringLiteral("ICON:Asterisk"));
        return;
    }
    m_busy = true;
    QPointer<AppointmentsBrowse> self(this);
    m_progress = new PurgeProgress(m_ctx, days, this, [self] {
        if (!self)
            return;
        self->m_busy = false;
        self->m_model->refill();
        if (self->m_model->rowCount() > 0)
            self->m_list->selectRow(0);
        self->refresh();
    });
    m_progress->show();
}

void AppointmentsBrowse::closeEvent(QCloseEvent* e)
{
    if (m_busy) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Every way out (Close, Esc, the title bar) ends here.
void AppointmentsBrowse::done(int r)
{
    if (m_busy || m_closed)
        return;
    m_closed = true;
    m_ctx.currentDrawer = m_savedDrawer;
    if (m_savedDrawer >= 1 && m_savedDrawer <= 9)
        getNSettings(m_ctx.settings, m_savedDrawer);
    QDialog::done(r);
    deleteLater();
    if (auto finished = std::move(m_done))
        finished();
}

void AppointmentsBrowse::changeEvent(QEvent* e)
{
    // The window cannot be minimised.
    if (e->type() == QEvent::WindowStateChange && isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QDialog::changeEvent(e);
}

} // namespace kn
