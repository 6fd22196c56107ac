// The day view window.
#include "dates/ui/dayviewwindow.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/helpbutton.h"
#include "core/look/ui/mymessage.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/datehelpers.h"
#include "core/util/mailrecipient.h"
#include "core/util/ui/typedfield.h"
#include "dates/suntimes.h"
#include "dates/ui/calendarwindow.h"
#include "dates/ui/timepickwindow.h"
#include "platform/colour.h"
#include "platform/inifile.h"
#include "platform/picture.h"
#include "platform/ui/systemcolour.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kn {

// One shared table of callbacks for the day views, built on first use. A slot may be unset, so
// callers test it before calling. The buttons' enabled state is taken from it once, in build(), so
// the slots have to be filled before a window is created.
DayViewServices& dayViewServices()
{
    static DayViewServices s;
    return s;
}

namespace {
// Column 0 holds the name, then one column for each half hour, then the creation date. With 48
// slots the half hours are columns 1 to 48 and "Created On" is column 49.
constexpr int kSlotColumn = 1;
constexpr int kCreatedColumn = kSlotColumn + kDaySlots;
// Pixels. The list's half-hour columns and the light bar above them are both sized from this,
// which keeps the bar in step with the columns.
constexpr int kSlotWidth = 15;
const QString kPlace = QStringLiteral("BRW:DayView");
constexpr int kReopenWidth = 430;   // dialog units
// Refresh notifications that come close together (a run over many dates
// tells the day view once for each turn of its entries) are met by one
// reading of the day at most this often; the reading runs as a timer of its
// own, not in the turn of the event that told it.
constexpr int kRefillMs = 300;
// Width of the name column in pixels; the light bar is also indented by it, so the two have to
// change together.
constexpr int kNameWidth = 170;

// Shared by the window caption and the registry row, so both read alike after a change of date.
QString dayViewTitle(int32_t date) { return QStringLiteral("Appointments for ") + formatDate(date, u"D4").trimmed(); }
} // namespace

// Builds the controls but reads no entries; open() does that. The window deletes itself on close,
// so nobody should keep a pointer to it beyond that. callerThread is where the follow and unfollow
// messages go.
DayViewWindow::DayViewWindow(Context& ctx, int32_t date, int32_t callerThread)
    : RegisteredWidget(ctx), m_date(date), m_caller(callerThread)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("DayView"));
    setWindowTitle(dayViewTitle(date));
    setWindowIcon(iconFor(QStringLiteral("~CalendarTNotc-16-64.ico")));
    build();
}

// Looks a control up by its object name and gives null when there is none. newSelection() depends
// on the names given in build(), so renaming a button there means renaming it here too.
QWidget* DayViewWindow::control(const QString& name) const { return findChild<QWidget*>(name); }

// The name becomes the object name by which newSelection() later finds the button to show or hide
// it.
QPushButton* DayViewWindow::button(const char* name, const QString& text, const QString& tip)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

// Lays out the window and connects it. Buttons are governed twice: here they are enabled according
// to the services that exist, and later newSelection() shows or hides many of them according to
// the selected entry. A button therefore has to pass both tests to be usable.
void DayViewWindow::build()
{
    auto* root = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    m_dayName = new QLabel(this);
    m_dayName->setObjectName(QStringLiteral("DAYNAMETX"));
    QFont bold = m_dayName->font();
    bold.setBold(true);
    m_dayName->setFont(bold);
    m_dateEdit = new QLineEdit(this);
    m_dateEdit->setObjectName(QStringLiteral("WORKINGDATE:2"));
    m_dateEdit->setMaximumWidth(110);
    checkDateField(m_dateEdit, QStringLiteral("D17"), [this] { return m_ctx.program().clock().today(); }, false);
    // Runs on Enter and also when the field loses focus, so it can fire without any change;
    // setWorkingDate() then merely refreshes.
    connect(m_dateEdit, &QLineEdit::editingFinished, this, [this] {
        if (typedFieldRefusal(m_dateEdit))
            return;   // said as it was left; the text stays for correction
        const auto d = deformatDate(m_dateEdit->text(), u"D17", m_ctx.program().clock().today().year());
        // Values up to 10 count as no date, the same limit as in setWorkingDate() and
        // startDayView(). For those, or for text that gives no date, the current day is written
        // back into the field.
        if (d && *d > 10)
            setWorkingDate(*d);
        else
            m_dateEdit->setText(formatDate(m_date, u"D17"));
    });
    auto* cal = new QToolButton(this);
    cal->setObjectName(QStringLiteral("CALLCALENDAR"));
    cal->setText(QStringLiteral("..."));
    cal->setToolTip(QStringLiteral("Calendar"));
    // The calendar answers 0 when left with Esc, in which case the day stays as it is.
    connect(cal, &QToolButton::clicked, this, [this] {
        openCalendar(m_ctx, this, m_date, [this](int chosen) {
            if (chosen > 0)
                setWorkingDate(chosen);
        });
    });
    m_sun = new QToolButton(this);
    m_sun->setObjectName(QStringLiteral("SUN"));
    m_sun->setIcon(iconFor(QStringLiteral("~Sun.ico")));
    m_sun->setText(QStringLiteral("Sun"));
    // The tooltip doubles as the store of the sun times. refresh() runs first so that it belongs
    // to the date now shown.
    connect(m_sun, &QToolButton::clicked, this, [this] {
        refresh();
        const QString text = sunTimesClipboardText(m_sun->toolTip());
        QString shown = text;
        // The message gets a copy with '|' in place of each newline; the clipboard receives the
        // text with its newlines intact.
        shown.replace(QLatin1Char('\n'), QLatin1Char('|'));
        if (myMessage(shown, QStringLiteral("Copy to clipboard?"), {}, messageButtons(MessageButton::Yes | MessageButton::No))
            == MessageButton::Yes)
            QApplication::clipboard()->setText(text);
    });
    m_appTime = new QLabel(this);
    m_appTime->setObjectName(QStringLiteral("APPTIME"));
    m_filterDesc = new QLabel(this);
    m_filterDesc->setObjectName(QStringLiteral("FILTERDESC"));
    head->addWidget(m_dayName);
    head->addWidget(m_dateEdit);
    head->addWidget(cal);
    head->addWidget(m_sun);
    head->addSpacing(12);
    head->addWidget(m_appTime, 1);
    head->addWidget(m_filterDesc, 1);
    root->addLayout(head);

    // The day's light lies over the 48 half-hour columns.
    m_bar = new DayLightBar(this);
    m_bar->setObjectName(QStringLiteral("NIGHT"));
    // 48 slots of 15 pixels make a bar 720 pixels wide, the same as the half-hour columns
    // together.
    m_bar->setFixedSize(kDaySlots * kSlotWidth, 14);
    auto* barRow = new QHBoxLayout;
    // Skips the name column plus one pixel, 171 in all, so that the bar starts over the midnight
    // slot.
    barRow->addSpacing(kNameWidth + 1);
    barRow->addWidget(m_bar);
    barRow->addStretch(1);
    root->addLayout(barRow);

    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setColumnCount(kCreatedColumn + 1);
    QStringList heads{QStringLiteral("Name")};
    for (int n = 0; n < kDaySlots; ++n) {
        // Twelve-hour labels on the full hours, blanks on the half hours. Slot 0 gives 12, slot 2
        // gives 1, slot 24 gives 12 again and slot 26 gives 1; slots 1 and 3 stay blank.
        const int hour = (n / 2) % 12 == 0 ? 12 : (n / 2) % 12;
        heads << (n % 2 == 0 ? QString::number(hour) : QString());
    }
    heads << QStringLiteral("Created On");
    m_list->setHorizontalHeaderLabels(heads);
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(false);
    // Has to come before the column widths: the style's own minimum could otherwise hold the slots
    // wider than 15 pixels, and the light bar would no longer match them.
    m_list->horizontalHeader()->setMinimumSectionSize(4);
    m_list->setColumnWidth(0, kNameWidth);
    for (int n = 0; n < kDaySlots; ++n)
        m_list->setColumnWidth(kSlotColumn + n, kSlotWidth);
    QFont headFont = m_list->horizontalHeader()->font();
    headFont.setPointSizeF(headFont.pointSizeF() * 0.8);
    m_list->horizontalHeader()->setFont(headFont);
    m_list->setColumnWidth(kCreatedColumn, 90);
    m_list->verticalHeader()->setDefaultSectionSize(20);
    // Covers selection by mouse and keyboard. fill() blocks this signal while it rebuilds the list
    // and calls newSelection() itself.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { newSelection(); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { callUpdate(ChangeRecord); });
    root->addWidget(m_list, 1);

    auto* links = new QHBoxLayout;
    const DayViewServices& sv = dayViewServices();
    QPushButton* mail = button("SENDEMAIL", QStringLiteral("&eMail"), QStringLiteral("Send eMail (Alt E)"));
    QPushButton* folder = button("FOLDER", QStringLiteral("&Folder"), QStringLiteral("Open folder (Alt F)"));
    QPushButton* doc = button("SHELLEXECUTE", QStringLiteral("Docu&ment"), QStringLiteral("Open document (Alt M)"));
    QPushButton* web = button("INTERNET", QStringLiteral("&Web"), QStringLiteral("Open web page (Alt W)"));
    QPushButton* app = button("APPNAME", QStringLiteral("Applicat&ion"), QStringLiteral("Launch application (Alt U)"));
    QPushButton* image = button("IMAGE", QStringLiteral("&Image"), QStringLiteral("View Image (Alt V)"));
    QPushButton* addLog = button("ADDLOG", QStringLiteral("&Log"), QStringLiteral("Insert a log entry (Alt L)"));
    QPushButton* adjust = button("ADJAPPOINTMENT", QStringLiteral("Ad&just"), QStringLiteral("Adjust Appointment (Alt J)"));
    QPushButton* move = button("MOVE", QStringLiteral("Move &Note"), QStringLiteral("Move Note (Alt N)"));
    QPushButton* postIt = button("POSTIT", QStringLiteral("Des&ktop"), QStringLiteral("Post to Desktop (Alt K)"));
    for (QPushButton* b : {mail, folder, doc, web, app, image, addLog, adjust, move, postIt})
        links->addWidget(b);
    links->addStretch(1);
    root->addLayout(links);
    // Either mail service is enough to enable the button; the click handler picks between them by
    // useDefaultMail.
    mail->setEnabled(bool(sv.sendEmail) || bool(sv.mailSubject));
    image->setEnabled(bool(sv.imageView));
    postIt->setEnabled(bool(sv.postIt));
    addLog->setEnabled(bool(sv.logForm));
    move->setEnabled(bool(sv.moveEntry));

    connect(mail, &QPushButton::clicked, this, [this] {
        const NotesRecord* e = selected();
        if (!e || e->eMail.trimmed().isEmpty())
            return;
        const DayViewServices& s = dayViewServices();
        // With 0 the address goes to mailSubject without a name; any other value opens the send
        // window, which is given the entry's name as well.
        if (m_ctx.settings.registry.useDefaultMail == 0) {
            if (s.mailSubject)
                s.mailSubject(m_ctx, this, entryMailRecipient(*e, RecipientName::None));
        } else if (s.sendEmail) {
            // The send window takes the drawer first, then the recipient.
            s.sendEmail(m_ctx, this, formatNumber(qint64(m_ctx.currentDrawer), u"N2"),
                        entryMailRecipient(*e, RecipientName::EntryName));
        }
    });
    connect(folder, &QPushButton::clicked, this, [this] { if (auto* e = selected()) openLink(e->folderName, true); });
    connect(doc, &QPushButton::clicked, this, [this] { if (auto* e = selected()) openLink(e->documentName, false); });
    connect(web, &QPushButton::clicked, this, [this] { if (auto* e = selected()) openLink(e->internet, false); });
    connect(app, &QPushButton::clicked, this, [this] { if (auto* e = selected()) openLink(e->appName, false); });
    connect(image, &QPushButton::clicked, this, [this] {
        const NotesRecord* e = selected();
        if (e && !e->imageName.trimmed().isEmpty() && dayViewServices().imageView)
            dayViewServices().imageView(m_ctx, *e);
    });
    connect(postIt, &QPushButton::clicked, this, [this] {
        if (const NotesRecord* e = selected(); e && dayViewServices().postIt)
            dayViewServices().postIt(m_ctx, *e);
    });
    // The log form gets no entry as an argument, so the selected one is placed in the context's
    // notes buffer and the request set to insert beforehand. Afterwards the head is refreshed, but
    // the day is not read again.
    connect(addLog, &QPushButton::clicked, this, [this] {
        const NotesRecord* e = selected();
        if (!e || !dayViewServices().logForm)
            return;
        m_ctx.cursors().notes.rec() = *e;
        m_ctx.request = InsertRecord;
        dayViewServices().logForm(m_ctx, this, [this](int) { refresh(); });
    });
    connect(adjust, &QPushButton::clicked, this, [this] { adjustAppointment(); });
    // The entry travels in the context's notes buffer, as for the log form. A move can change what
    // the list shows, so the day is read again before the refresh.
    connect(move, &QPushButton::clicked, this, [this] {
        const NotesRecord* e = selected();
        if (!e || !dayViewServices().moveEntry)
            return;
        m_ctx.cursors().notes.rec() = *e;
        dayViewServices().moveEntry(m_ctx, this, [this](int) { fill(); refresh(); });
    });

    auto* bottom = new QHBoxLayout;
    m_sync = new QCheckBox(QStringLiteral("Sync to main window"), this);
    m_sync->setObjectName(QStringLiteral("SYNCTOMAINWINDOW"));
    connect(m_sync, &QCheckBox::toggled, this, [this](bool on) { setFollowing(on); });
    QPushButton* insert = button("INSERT", QStringLiteral("&Insert"), QStringLiteral("Add an appointment"));
    QPushButton* change = button("CHANGE", QStringLiteral("&Change"), QStringLiteral("Change the appointment"));
    QPushButton* del = button("DELETE", QStringLiteral("&Delete"), QStringLiteral("Delete the appointment"));
    QPushButton* close = button("CLOSE", QStringLiteral("Close"), QString());
    // Insert, change and delete all go through the entry form, so without that service the three
    // are greyed while Close stays usable.
    for (QPushButton* b : {insert, change, del})
        b->setEnabled(bool(sv.entryForm));
    connect(insert, &QPushButton::clicked, this, [this] { callUpdate(InsertRecord); });
    connect(change, &QPushButton::clicked, this, [this] { callUpdate(ChangeRecord); });
    connect(del, &QPushButton::clicked, this, [this] { callUpdate(DeleteRecord); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    QPushButton* help = button("HELP", QStringLiteral("Help"), QStringLiteral("Help\r\n(F1 Key)"));
    connectHelpButton(help, m_ctx, QStringLiteral("Drawers"));
    bottom->addWidget(help);
    bottom->addWidget(m_sync);
    bottom->addStretch(1);
    for (QPushButton* b : {insert, change, del, close})
        bottom->addWidget(b);
    root->addLayout(bottom);

    // The list's menu: each item presses its button.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Button pointers are captured by value because the local variables are gone when the menu
    // opens. An item takes its button's enabled state at that moment. Hiding a button does not
    // disable it, so a link item can be chosen for an entry without that link; the empty checks in
    // the handlers then make the click do nothing.
    connect(m_list, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& at) {
        QMenu menu(this);
        auto item = [&](const QString& text, QPushButton* b) { menu.addAction(text, b, &QPushButton::click)->setEnabled(b->isEnabled()); };
        item(QStringLiteral("Send &eMail (Alt E)"), mail);
        item(QStringLiteral("Open &folder (Alt F)"), folder);
        item(QStringLiteral("Open docu&ment (Alt M)"), doc);
        item(QStringLiteral("Open &web page (Alt W)"), web);
        item(QStringLiteral("La&uch Application (Alt U)"), app);
        item(QStringLiteral("&View Image (Alt V)"), image);
        menu.addSeparator();
        item(QStringLiteral("Ad&just Appointment (Alt J)"), adjust);
        item(QStringLiteral("Insert a log entry (Alt L)"), addLog);
        item(QStringLiteral("Move &Note (Alt N)"), move);
        item(QStringLiteral("Post to Des&ktop (Alt K)"), postIt);
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    // 170 + 720 + 140 gives 1030 pixels. The width is provisional, since open() sets another; the
    // height of 420 is kept there.
    resize(kNameWidth + kDaySlots * kSlotWidth + 140, 420);
}

// Blank targets are ignored, so callers may pass a field of the entry unchecked. The target is
// trimmed before it is handed on.
void DayViewWindow::openLink(const QString& target, bool isFolder)
{
    if (!target.trimmed().isEmpty() && dayViewServices().openDocument)
        dayViewServices().openDocument(m_ctx, target.trimmed(), isFolder);
}

// List rows and m_rows share one order, so the row number serves as the index. The result points
// into m_rows and dies with the next fill(); code that runs after a form or picker closes has to
// keep a copy or the sysId instead. Null when no row is current.
const NotesRecord* DayViewWindow::selected() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)].entry : nullptr;
}

// Selecting the row that is already selected sends no signal, so newSelection() is called
// explicitly. When the selection does change it runs twice, with the same result. A row out of
// range leaves the selection alone.
void DayViewWindow::selectRow(int row)
{
    if (row >= 0 && row < m_list->rowCount())
        m_list->selectRow(row);
    newSelection();
}

// Reads the day anew and rebuilds the list. The selection follows the entry's sysId, not its row
// number; if that entry is gone the first row is taken, and with an empty day none. The head is
// left to refresh(), which callers run afterwards.
void DayViewWindow::fill()
{
    // Timed from the start of the reading; refillSoon() measures its distance from here.
    m_lastFill.start();
    ++m_readings;
    // Must be taken before m_rows is replaced, because selected() points into it.
    const int32_t keep = selected() ? selected()->sysId : 0;
    const int savedDrawer = m_ctx.currentDrawer;
    // The reading runs with drawer 8 current, the number startDayView() also sets. The caller's
    // drawer is put back straight after, since forms opened from here may have left another one in
    // the context.
    m_ctx.currentDrawer = 8;
    m_rows = readDay(m_ctx, m_date, m_filter);
    m_ctx.currentDrawer = savedDrawer;
    const DrawerSettings& ns = m_ctx.settings.ns;
    // Without the block, changing the row count or the selection could run newSelection() on a
    // half-filled list. It lasts to the end of the method, hence the explicit call there.
    QSignalBlocker block(m_list);
    m_list->setRowCount(int(m_rows.size()));
    int select = m_rows.empty() ? -1 : 0;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const DayViewRow& row = m_rows[size_t(r)];
        if (row.entry.sysId == keep)
            select = r;
        // Starts from the settings' colours for uncategorised entries. A category replaces them
        // only when its two colours differ; equal ones would make the text vanish into its
        // background.
        int32_t fore = ns.browseUncatF, back = ns.browseUncat;
        if (row.category && row.category->foreColor != row.category->backColor) {
            fore = row.category->foreColor;
            back = row.category->backColor;
        }
        // Two zeros count as "no colours set" and give the palette's text on its base. With fore 0
        // and a nonzero back, the 0 is taken as a real colour. A transparent background also falls
        // back to the base, but keeps its text colour.
        const QColor text = fore == 0 && back == 0 ? palette().color(QPalette::Text) : resolvedColour(ColourValue(fore));
        const QColor fill = isTransparent(ColourValue(back)) || (fore == 0 && back == 0) ? palette().color(QPalette::Base)
                                                                                           : resolvedColour(ColourValue(back));
        // The table owns the new item and deletes the one it replaces in that cell.
        auto cell = [&](int col, const QString& t, bool coloured) {
            auto* item = new QTableWidgetItem(t);
            if (coloured) {
                item->setForeground(text);
                item->setBackground(fill);
            }
            m_list->setItem(r, col, item);
        };
        cell(0, row.entry.nName, true);
        if (row.entry.reminder == 1)
            m_list->item(r, 0)->setIcon(iconFor(QStringLiteral("~ClockB-16-64.ico")));
        // Unmarked slots get a fresh, uncoloured item too, which wipes marks left by the previous
        // day. Slot 19 is the half hour from 9:30 and sits in column 20.
        for (int n = 0; n < kDaySlots; ++n) {
            const bool marked = row.marks[size_t(n)];
            cell(kSlotColumn + n, marked ? QStringLiteral("\u2022") : QString(), marked);
            // An entry without a category shows its time in a light shade of the highlight colour
            // rather than in the uncategorised colours used for its name.
            if (marked)
                m_list->item(r, kSlotColumn + n)->setBackground(row.category ? fill : palette().color(QPalette::Highlight).lighter(150));
        }
        cell(kCreatedColumn, formatDate(row.entry.createdOn, u"D17"), true);
    }
    if (select >= 0)
        m_list->selectRow(select);
    newSelection();
}

// Brings everything that depends on the selected entry into line: the time text, the category
// text, the buttons and the followers. It works without a selection, so it may be called for an
// empty day.
void DayViewWindow::newSelection()
{
    const NotesRecord* e = selected();
    const bool empty = m_rows.empty();
    m_appTime->setText(e ? appointmentTimeText(*e, empty) : QString());
    // The category is described here only when the list is not filtered by one; under a filter the
    // label is left untouched.
    if (m_filter.category == 0 && !m_filter.noCategory) {
        // An entry from selected() means the current row is a valid index into m_rows, so no
        // further range check is needed.
        const DayViewRow* row = e ? &m_rows[size_t(m_list->currentRow())] : nullptr;
        if (row && row->category && !row->category->decription.trimmed().isEmpty())
            m_filterDesc->setText(row->category->decription);
        else
            m_filterDesc->setText(e && !e->nName.isEmpty() ? QStringLiteral("-- no category --") : QString());
    }
    auto show = [this](const char* name, bool on) {
        if (QWidget* w = control(QString::fromLatin1(name)))
            w->setVisible(on);
    };
    const DrawerSettings& ns = m_ctx.settings.ns;
    show("ADDLOG", ns.hideLog == 0 && !empty);
    // Adjust is greyed on an empty day, whereas the buttons below are hidden.
    if (QWidget* w = control(QStringLiteral("ADJAPPOINTMENT")))
        w->setEnabled(!empty);
    show("SENDEMAIL", ns.hideContact == 0 && e && !e->eMail.trimmed().isEmpty());
    show("IMAGE", ns.hideImage == 0 && e && !e->imageName.trimmed().isEmpty());
    show("FOLDER", e && !e->folderName.trimmed().isEmpty());
    show("SHELLEXECUTE", e && !e->documentName.trimmed().isEmpty());
    show("INTERNET", e && !e->internet.trimmed().isEmpty());
    show("APPNAME", e && !e->appName.trimmed().isEmpty());
    show("MOVE", !empty);
    show("POSTIT", !empty);
    show("CHANGE", !empty);
    show("DELETE", !empty);
    leadFollowers();
}

// With nothing selected no message goes out, so the followers keep the last entry they were given.
void DayViewWindow::leadFollowers()
{
    if (const NotesRecord* e = selected(); e && dayViewServices().leadFollowers)
        dayViewServices().leadFollowers(m_ctx, *e);
}

// Redraws the head from m_date without reading the entries; a changed day needs fill() first. It
// also leads the followers again, which is how a newly attached one gets the current selection.
void DayViewWindow::refresh()
{
    m_dayName->setText(dayName(m_date));
    // While the user is typing in the field its text is left alone, as refreshes can arrive at any
    // time through notify().
    if (!m_dateEdit->hasFocus())
        m_dateEdit->setText(formatDate(m_date, u"D17"));
    SunTimesGroup g = sunTimesGroupFor(m_ctx.settings.registry, m_date);
    const QString tip = sunTimes(g);
    // No text means there are no sun times to show for the day, so the icon disappears instead of
    // offering an empty tip.
    m_sun->setVisible(!tip.isEmpty());
    if (!tip.isEmpty())
        m_sun->setToolTip(tip);
    m_bar->setSun(g, true);
    setWindowTitle(dayViewTitle(m_date));
    leadFollowers();
    updateRow();
}

// The way to another day for the date field, the calendar and the followed main window. The date
// goes into the context and the registry before the entries are read. An unusable or unchanged
// date costs no reading, just a refresh.
void DayViewWindow::setWorkingDate(int32_t date)
{
    if (date <= 10 || date == m_date) {
        refresh();
        return;
    }
    m_date = date;
    m_ctx.threadInfo.primaryId = date;
    // The registry row follows: one day view per date.
    const int32_t own = m_ctx.threadInfo.ownSysId;
    // Before registration there is no row to correct; the thread info alone carries the date then.
    if (m_registered && own != 0) {
        m_ctx.program().tables().threadQ.transact([&](std::vector<ThreadQRecord>& rows) {
            for (ThreadQRecord& r : rows)
                if (r.sysId == own) {
                    // The row's primaryId has to keep up with the shown date, because
                    // startDayView() and notify() look for an open day view by it. Left stale, a
                    // second window could open on the same day.
                    r.primaryId = date;
                    r.winTitle = dayViewTitle(date).left(99);
                }
        });
        m_ctx.thr.sysId = 0;
        getThreadQ(m_ctx);
    }
    m_appTime->clear();
    fill();
    refresh();
}

// m_following holds this window's thread number while it follows and 0 otherwise. Messages go out
// only when that state changes, so repeated calls are harmless.
void DayViewWindow::setFollowing(bool on)
{
    if (on && m_following == 0) {
        m_following = m_ctx.threadNumber();
        sendNotify(m_ctx, m_caller, Notify::FollowDayView, m_ctx.threadNumber());
    } else if (!on && m_following != 0) {
        sendNotify(m_ctx, m_caller, Notify::UnfollowDayView, m_ctx.threadNumber());
        m_following = 0;
    }
    // The check box is brought into line for calls that did not come from it; the blocker keeps
    // that from calling back into this method.
    if (m_sync->isChecked() != (m_following != 0)) {
        QSignalBlocker b(m_sync);
        m_sync->setChecked(m_following != 0);
    }
}

// Insert, change and delete share this path. m_busy stays set until the form reports back, so a
// second click or double-click cannot open another form over the same buffer. Change and delete
// need a selected entry; insert does not.
void DayViewWindow::callUpdate(int request)
{
    const DayViewServices& s = dayViewServices();
    if (m_busy || !s.entryForm)
        return;
    const NotesRecord* e = selected();
    if (request != InsertRecord && !e)
        return;
    // The entry form reads the entry to change or delete from the context's buffer.
    if (e)
        m_ctx.cursors().notes.rec() = *e;
    else
        m_ctx.cursors().notes.clear();
    // The id is kept rather than the pointer, which fill() invalidates before it is needed again.
    const int32_t keep = e ? e->sysId : 0;
    m_busy = true;
    m_ctx.request = uint8_t(request);
    const int drawer = m_ctx.currentDrawer;
    // A deleted repeating base hands its series on inside the entry form's delete.
    s.entryForm(m_ctx, this, m_date, [this, keep, request, drawer](int) {
        m_busy = false;
        m_ctx.currentDrawer = drawer;
        // After an insert the entry to select is the one in the context's buffer, so its id is
        // taken before fill() reads the day. If no row carries the id, as after a deletion, the
        // row chosen by fill() stays selected.
        const int32_t target = request == InsertRecord ? m_ctx.cursors().notes.rec().sysId : keep;
        fill();
        for (int r = 0; r < int(m_rows.size()); ++r)
            if (m_rows[size_t(r)].entry.sysId == target)
                selectRow(r);
        m_list->setFocus();
        refresh();
    });
}

// Works on the stored entry, not on the copy in the list, which may be out of date. The entry is
// read before the picker opens and again when it closes, then written through the Notes file
// manager.
void DayViewWindow::adjustAppointment()
{
    const NotesRecord* e = selected();
    if (!e)
        return;
    Managers& m = managers(m_ctx);
    m.notes.rec().sysId = e->sysId;
    if (m.notes.tryFetch(SysIdKey) != DbOk)
        return;
    // A copy, because the manager's buffer can be used for other entries while the picker is open;
    // the callback holds it by value.
    const NotesRecord entry = m.notes.rec();
    openTimePick(m_ctx, this, {entry.nDate, entry.time, entry.timeUntil}, entry.nName, [this, entry](bool ok, TimePickValues v) {
        Managers& mm = managers(m_ctx);
        mm.notes.rec().sysId = entry.sysId;
        // If the entry can no longer be read when the picker closes, nothing is written.
        if (mm.notes.tryFetch(SysIdKey) != DbOk)
            return;
        // The three values go into the freshly read record, so changes made to its other fields
        // meanwhile are kept. On cancel the record is written back as it was read.
        if (ok) {
            mm.notes.rec().nDate = v.date;
            mm.notes.rec().time = v.begin;
            mm.notes.rec().timeUntil = v.end;
        }
        if (mm.notes.update() != DbOk)
            return;
        fill();
        // An entry moved to another date is no longer among the rows; the loop then finds nothing
        // and fill()'s choice stands.
        for (int r = 0; r < int(m_rows.size()); ++r)
            if (m_rows[size_t(r)].entry.sysId == entry.sysId)
                selectRow(r);
        m_list->setFocus();
        refresh();
    });
}

// Asks for one reading of the day, however many notices arrive before it. The timer is made on
// first use and belongs to the window, so it goes when the window does.
void DayViewWindow::refillSoon()
{
    if (!m_refill) {
        m_refill = new QTimer(this);
        m_refill->setSingleShot(true);
        connect(m_refill, &QTimer::timeout, this, [this] {
            fill();
            refresh();
        });
    }
    // A running timer is not restarted; otherwise a steady stream of notices could put the reading
    // off for ever.
    if (m_refill->isActive())
        return;
    // 100 ms after the last reading the timer waits another 200 ms; after 5 seconds the difference
    // is negative and becomes 1 ms. With no reading so far, 300 - 300 also ends at 1 ms.
    const qint64 since = m_lastFill.isValid() ? m_lastFill.elapsed() : kRefillMs;
    m_refill->start(int(std::clamp<qint64>(kRefillMs - since, 1, kRefillMs)));
}

// Handles the messages meant for a day view and passes the rest to the shared handler, whose
// answer of 1 leads to a fresh reading.
void DayViewWindow::notify(int code, int senderThread, int32_t parameter)
{
    switch (code) {
    case Notify::Refresh:
        refillSoon();
        return;
    case Notify::UnfollowDayView:
        // The main window ended the link itself, so the state is cleared directly and no message
        // goes back, as setFollowing() would send.
        m_following = 0;
        {
            QSignalBlocker b(m_sync);
            m_sync->setChecked(false);
        }
        return;
    case Notify::FollowDayView: {
        // The parameter is the main window's working date (a copy, not its block).
        const int32_t date = parameter;
        if (date <= 10 || date == m_date)
            return;
        // The registry is asked about the new date by lending it to threadInfo for one call; the
        // saved copy goes back at once, since this window has not moved yet.
        ThreadInfo saved = m_ctx.threadInfo;
        m_ctx.threadInfo.primaryId = date;
        const bool other = isThreadActive(m_ctx) == 5;
        m_ctx.threadInfo = saved;
        // Another window already shows that date: it is brought forward and this one keeps its own
        // day. The test on the thread number stops the window from sending the message to itself.
        if (other) {
            if (m_ctx.thr.threadId != m_ctx.threadNumber())
                sendNotify(m_ctx, m_ctx.thr.threadId, Notify::Restore, 0);
            getThreadQ(m_ctx);
            return;
        }
        setWorkingDate(date);
        return;
    }
    case Notify::FollowPostIt:
    case Notify::FollowImage:
    case Notify::UnfollowPostIt:
    case Notify::UnfollowImage:
        // The day view leads its own desktop note and image view; the next
        // redisplay sends a new follower the selection.
        if (dayViewServices().followerNotify)
            dayViewServices().followerNotify(m_ctx, code, senderThread, parameter);
        refresh();
        return;
    default:
        break;
    }
    if (handleNotification(m_ctx, *this, code, parameter, 0) == 1) {
        fill();
        refresh();
    }
}

// Call once after construction. The width is capped at 16 pixels less than the screen's usable
// width, so 1024 leaves at most 1008. That size is set before setUpWindow() places the window.
void DayViewWindow::open()
{
    enterRegistry();
    fill();
    refresh();
    // Centred on the screen when no place is stored, at the width it reopens
    // at (so it keeps one width from the first opening on), or the screen's
    // when that is narrower.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(qMin(dialogUnitsToPixelsX(this, kReopenWidth), screen->availableGeometry().width() - 16), height());
    setUpWindow(this, {.place = kPlace, .reopenWidth = kReopenWidth});
    show();
}

// The main window is told only if it was being followed, while the followers are released in
// either case. Both happen before the window deletes itself.
void DayViewWindow::closeEvent(QCloseEvent* e)
{
    if (m_following != 0)
        sendNotify(m_ctx, m_caller, Notify::UnfollowDayView, 0);
    m_following = 0;
    if (dayViewServices().releaseFollowers)
        dayViewServices().releaseFollowers(m_ctx);
    QWidget::closeEvent(e);
}

// Opens a day view in a context of its own. Null means that no window was made, either for a date
// of 10 or less or because the day is already open. The returned window deletes itself on close,
// so the caller does not own it.
DayViewWindow* startDayView(Program& program, int32_t date, int32_t callerThread)
{
    if (date <= 10)
        return nullptr;
    Context* ctx = program.contexts().start();
    loadSettings(*ctx);
    ctx->currentDrawer = 8;
    if (ctx->settings.loaded())
        getNSettings(ctx->settings, 8);
    ctx->threadInfo = ThreadInfo{};
    // Type and date have to be in threadInfo before isThreadActive() is asked, as it is given
    // nothing but the context.
    ctx->threadInfo.wType = WinDayView;
    ctx->threadInfo.primaryId = date;
    // The open window is asked to come forward, and the context started for this attempt is ended
    // again so that it does not linger.
    if (isThreadActive(*ctx) == 5) {
        sendNotify(*ctx, ctx->thr.threadId, Notify::Restore, 0);
        program.contexts().end(ctx);
        return nullptr;
    }
    auto* w = new DayViewWindow(*ctx, date, callerThread);
    w->open();
    return w;
}

} // namespace kn
