/*
 * Builds the main window and keeps its widgets in step with MainWindowLogic, which holds the
 * selection, the list model, the captions and the filter. Clicks go to the logic or to an optional
 * service callback, and the result is shown in steps: selectRow moves the selection, updatePanel
 * shows the entry, refreshDisplay renews title, captions, tag count and followers. The constructor
 * makes the widgets; start() must follow to load, register and choose a drawer, after which tick()
 * keeps re-arming its timer. A close hides the window in the tray unless a shutdown was asked for
 * or there is no tray.
 */
#include "drawers/ui/mainwindow.h"

#include "core/look/message.h"
#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/flowlayout.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/textfit.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "core/util/mailrecipient.h"
#include "drawers/list/ui/entrydelegate.h"
#include "drawers/list/ui/entrylistview.h"
#include "drawers/list/ui/lettertabbar.h"
#include "drawers/list/ui/listscrollbar.h"
#include "drawers/list/ui/monthgridwidget.h"
#include "drawers/panel/ui/wrappedlabelbox.h"
#include "drawers/tags/ui/tagclickfilter.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/inifile.h"
#include "platform/picture.h"
#include "platform/sqlite.h"
#include "platform/trace.h"
#include "platform/ui/systemcolour.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QShortcutEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kn {

namespace {

// start() gives this name to setUpWindow for the window's stored place, so a changed value would
// no longer match a place stored before.
const QString kPlaceSection = QStringLiteral("MainWindow");

// A button's key shortcut clicks it at once: a button's own shortcut shows a
// pressed button for 100 ms before it clicks, which holds up a drawer switch.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The picture made smaller to fit `box`, keeping its proportions, never
// larger, at the screen's pixel ratio (as an icon gives it).
QPixmap fittedPicture(const QImage& image, const QSize& box, qreal ratio)
{
    // No image or no room gives a null pixmap, which a label shows as nothing.
    if (image.isNull() || box.isEmpty())
        return {};
    // The box is in logical pixels and the image in device pixels. At a ratio of 1.5 a box of 200
    // x 100 has room for 300 x 150: an image of 600 x 600 is scaled to 150 x 150, while one of 100
    // x 100 is left as it is.
    const QSize room = box * ratio;
    QPixmap fitted = QPixmap::fromImage(image.width() > room.width() || image.height() > room.height()
                                            ? image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                            : image);
    // With the ratio set, those 150 device pixels are drawn as 100 logical ones and fit the box;
    // without it the label would draw them half as large again.
    fitted.setDevicePixelRatio(ratio);
    return fitted;
}

} // namespace

// Creates the logic and the reminders before build(), which puts the logic's model into the list
// and hands the reminders to the main timer. The logic's listRefilled and monthChanged signals are
// connected after build(), so that their handlers find the list, the grid and the date label in
// place. The logic's init() and the loading of the reminders wait for start().
MainWindow::MainWindow(Context& ctx, MainWindowServices services, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_services(std::move(services))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Kestrelon / Appointments / Dates"));
    m_logic = new MainWindowLogic(ctx, this);
    m_reminders = new Reminders(ctx, this);
    // Worked on as a copy, so that m_services stays as it was given. When the caller set no
    // openLink, links in reminders go through openDocument with the same last argument as
    // documents and web pages.
    ReminderActions actions = m_services.reminders;
    if (!actions.openLink && m_services.openDocument)
        actions.openLink = [this](const QString& target) { m_services.openDocument(m_ctx, target, false); };
    m_reminders->setActions(std::move(actions));
    m_logic->setTagAccess(m_services.tags);
    // The logic can ask for the present column widths at any time from here on;
    // currentListFormat() answers even when there is no list yet.
    m_logic->setCurrentFormatReader([this] { return currentListFormat(); });
    build();
    connect(m_logic, &MainWindowLogic::listRefilled, this, &MainWindow::onListRefilled);
    connect(m_logic, &MainWindowLogic::monthChanged, this, [this] {
        m_grid->setMonth(m_logic->workingDate, m_logic->today(), m_ctx.settings.registry, m_ctx.settings.ns);
        m_workingDate->setText(formatDate(m_logic->workingDate, u"D18"));
    });
}

MainWindow::~MainWindow()
{
    // The close-down in closeEvent() has already removed the window in the normal case. This
    // covers a window destroyed without it, and touches the context only while this window is
    // still the top one.
    if (m_ctx.topWindow() == this)
        m_ctx.removeWindow(this);
}

// Makes a push button that control() can find later by its object name. The button starts as a
// child of the window and moves to the widget whose layout takes it; findChild searches all levels
// below the window, so the lookup works from either place.
QPushButton* MainWindow::button(const QString& name, const QString& text, const QString& tip)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    // Reached by the Tab key but not focused by a click, so a click on a button leaves the
    // keyboard with the list or field that had it.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// Looks a child up by object name and keeps the answer in m_controls. A kept answer counts only
// while its pointer is set and the widget still bears the name; otherwise findChild searches
// again. A name that no child has gives null, and since a kept null is never taken as an answer, a
// control created later under that name is still found.
QWidget* MainWindow::control(const QString& name) const
{
    // Each update of the panel looks up some twenty controls by name.
    if (auto it = m_controls.constFind(name); it != m_controls.constEnd() && *it && (*it)->objectName() == name)
        return *it;
    QWidget* w = findChild<QWidget*>(name);
    m_controls.insert(name, w);
    return w;
}

TagListServices MainWindow::tagList()
{
    // The tag services get callbacks in place of fixed objects. The model is asked for at each
    // call, because useListModel() can put another one in the list, and currentRow gives -1 when
    // no row is current. The callbacks hold this window's pointer, so they must not be used after
    // it is gone.
    TagListServices t;
    t.window = this;
    t.model = [this]() -> EntryListModel& { return m_logic->model(); };
    t.currentRow = [this] { return m_list->currentIndex().row(); };
    t.selectRow = [this](int row) { selectRow(row); };
    t.repaintList = [this] { m_list->viewport()->update(); };
    t.focusList = [this] { m_list->setFocus(); };
    t.refreshDisplay = [this] { refreshDisplay(); };
    return t;
}

void MainWindow::setEnabledBy(QWidget* w, bool available)
{
    if (w)
        w->setEnabled(available);
}

// Creates the widgets from top to bottom, then the timer objects. Many buttons are made in a loop
// first and wired afterwards by name; those lookups are cast and used without a null test, so a
// name in a connect has to match one in the tables before it.
void MainWindow::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(4);

    // ---- Toolbar --------------------------------------------------------------
    // The toolbar and the bottom row wrap on a narrow screen.
    auto* bar = new FlowLayout;
    // One row for each toolbar button that depends on a service. The available flag is worked out
    // once, when build() runs, from whether the callback is set; LOGBUTTON alone is enabled afresh
    // by updatePanel().
    struct Tool {
        const char16_t* name;
        const char16_t* text;
        const char16_t* tip;
        QKeySequence key;
        bool available;
    };
    const Tool tools[] = {
        {u"CONFIG", u"Options", u"Kestrelon  Options\r\nand Utilities\r\n(F2 Key)", Qt::Key_F2, bool(m_services.options)},
        {u"BLANKNOTE", u"Quick note", u"Quick note\n(F3 Key)", Qt::Key_F3, bool(m_services.blankNote)},
        {u"COMPUTE", u"Calculator", u"Calculator\n(F4 Key)", Qt::Key_F4, bool(m_services.calculator)},
        {u"PRINT", u"Print", u"Print labels\n(F5 Key)", Qt::Key_F5, bool(m_services.printReports)},
        {u"LOGBUTTON", u"Logs", u"Drawer logs\n(F6 Key)", Qt::Key_F6, bool(m_services.logBrowse)},
        {u"IMPORTEXPORT", u"Import/Export", u"Import / export contacts\n(F7 Key)", Qt::Key_F7, bool(m_services.importExport)},
    };
    for (const Tool& t : tools) {
        QPushButton* b = button(QString::fromUtf16(t.name), QString::fromUtf16(t.text), QString::fromUtf16(t.tip));
        b->setShortcut(t.key);
        b->setEnabled(t.available);
        // A button shown in some drawers only keeps its room in the others, so
        // the buttons after it never move under the mouse.
        QSizePolicy keep = b->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
        bar->addWidget(b);
    }
    QPushButton* appts = button(QStringLiteral("APPOINTMENTS"), QStringLiteral("Dates"), QStringLiteral("Appointments / Dates\n(F8 Key)"));
    appts->setShortcut(Qt::Key_F8);
    // Drawer 8 holds the appointments: applyDrawerToWidgets() gives it the calendar page and hides
    // the letter tabs. Contacts are drawer 2, the only one that shows the import button.
    connect(appts, &QPushButton::clicked, this, [this] { selectDrawer(8); });
    bar->addWidget(appts);
    QPushButton* phone = button(QStringLiteral("PHONE"), QStringLiteral("Contacts"), QStringLiteral("Contacts\n(F9 Key)"));
    phone->setShortcut(Qt::Key_F9);
    connect(phone, &QPushButton::clicked, this, [this] { selectDrawer(2); });
    bar->addWidget(phone);
    // The order pairs by index with kNoteDrawerButtons and drawerTips, and the same array stands
    // in applyDrawerToWidgets(), so the two have to change together. The buttons read 1 to 6 and
    // answer to Alt+1 to Alt+6 by position; the drawer each one opens comes from
    // kNoteDrawerButtons.
    const char16_t* noteButtons[6] = {u"RED", u"ORANGE", u"BLACK", u"GREEN", u"BLUE", u"PURPLE"};
    for (int i = 0; i < 6; ++i) {
        const int drawer = kNoteDrawerButtons[size_t(i)];
        QPushButton* b = button(QString::fromUtf16(noteButtons[i]), QString::number(i + 1),
                                QStringLiteral("Display Data Note ") + QString::number(i + 1));
        b->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
        b->setMinimumWidth(34);
        connect(b, &QPushButton::clicked, this, [this, drawer] { selectDrawer(drawer); });
        bar->addWidget(b);
    }
    QPushButton* threads = button(QStringLiteral("SHOWTHREADS"), QStringLiteral("Windows"), QStringLiteral("Open windows"));
    threads->setEnabled(bool(m_services.threadsView));
    bar->addWidget(threads);
    QPushButton* help = button(QStringLiteral("HELP"), QStringLiteral("Help"), QStringLiteral("Help\n(F1 Key)"));
    help->setShortcut(Qt::Key_F10);
    help->setEnabled(bool(m_services.help));
    bar->addWidget(help);
    root->addLayout(bar);

    connect(static_cast<QPushButton*>(control(QStringLiteral("CONFIG"))), &QPushButton::clicked, this, [this] {
        if (!m_services.options)
            return;
        // The drawer and the entry's id are noted before the options open, because by the time the
        // callback runs the context may hold another drawer and another record. The callback puts
        // both back and fetches the record by its id, so that the logic and the widgets go on from
        // the entry chosen before.
        m_logic->appliedDrawer = m_ctx.currentDrawer;
        const int32_t keep = m_logic->selected().sysId;
        m_services.options(m_ctx, this, [this, keep](int) {
            m_ctx.currentDrawer = m_logic->appliedDrawer;
            m_ctx.cursors().notes.rec().sysId = keep;
            m_ctx.cursors().notes.fetch(SysIdKey);
            m_logic->afterOptions();
            m_logic->keepList = true;
            m_logic->reselectDrawer();
            applyDrawerToWidgets();
        });
    });
    // The text is made at the click, so it names the drawer open at that moment: drawer 8 gives
    // "8". The lambda is copied into each handler that uses it, since build() has long returned
    // when one of them runs.
    auto drawerText = [this](const char* pic) { return formatNumber(qint64(m_ctx.currentDrawer), QString::fromLatin1(pic)); };
    connect(static_cast<QPushButton*>(control(QStringLiteral("BLANKNOTE"))), &QPushButton::clicked, this,
            [this, drawerText] { if (m_services.blankNote) m_services.blankNote(drawerText("N1")); });
    connect(static_cast<QPushButton*>(control(QStringLiteral("COMPUTE"))), &QPushButton::clicked, this,
            [this, drawerText] { if (m_services.calculator) m_services.calculator(drawerText("N1")); });
    connect(static_cast<QPushButton*>(control(QStringLiteral("PRINT"))), &QPushButton::clicked, this,
            [this, drawerText] { if (m_services.printReports) m_services.printReports(drawerText("N1")); });
    connect(static_cast<QPushButton*>(control(QStringLiteral("LOGBUTTON"))), &QPushButton::clicked, this,
            [this, drawerText] { if (m_services.logBrowse) m_services.logBrowse(drawerText("N1"), QStringLiteral("0")); });
    connect(static_cast<QPushButton*>(control(QStringLiteral("IMPORTEXPORT"))), &QPushButton::clicked, this,
            [this] {
                if (!m_services.importExport)
                    return;
                m_services.importExport(m_ctx, this, [this](int) {
                    // Contacts are stored without the entry hooks: the list reads them again.
                    m_logic->refill();
                    refreshDisplay();
                });
            });
    connect(threads, &QPushButton::clicked, this, [this] { if (m_services.threadsView) m_services.threadsView(); });
    connect(help, &QPushButton::clicked, this, [this] { if (m_services.help) m_services.help(); });

    // ---- Body: sheet on the left, list and note on the right -------------------------
    auto* body = new QHBoxLayout;
    body->setSpacing(6);
    root->addLayout(body, 1);

    m_sheet = new QStackedWidget(this);
    m_sheet->setObjectName(QStringLiteral("SHEET1"));
    m_sheet->setFixedWidth(230);
    body->addWidget(m_sheet);

    // Calendar tab.
    m_tabCal = new QWidget(m_sheet);
    m_tabCal->setObjectName(QStringLiteral("TAB:CAL"));
    auto* cal = new QVBoxLayout(m_tabCal);
    cal->setContentsMargins(0, 0, 0, 0);
    cal->setSpacing(3);
    QPushButton* sun = button(QStringLiteral("SUNRISE"), QStringLiteral("Sun times"));
    sun->setEnabled(bool(m_services.sunTimes));
    // The times are asked for again at the click for the current working date. When this hides the
    // button, refreshDisplay() shows it again as soon as the service gives a text.
    connect(sun, &QPushButton::clicked, this, [this, sun] {
        if (!m_services.sunTimes)
            return;
        const QString tip = m_services.sunTimes(m_ctx, m_logic->workingDate);
        // No place (or no date): nothing to show.
        sun->setVisible(!tip.isEmpty());
        if (tip.isEmpty())
            return;
        sun->setToolTip(tip);
        // The last 34 characters of the tip are left out of the message and of the copied text: a
        // tip of 100 characters gives 66. The length is held at 0 or above because left() with a
        // negative count would return the whole tip.
        const QString shown = tip.left(std::max<qsizetype>(0, tip.size() - 34));
        QString asMessage = shown;
        // The message carries its line breaks as bars, while the clipboard gets the text with its
        // real newlines.
        asMessage.replace(QLatin1Char('\n'), QLatin1Char('|'));
        if (myMessage(asMessage, QStringLiteral("Copy to clipboard?"), {}, messageButtons(MessageButton::Yes | MessageButton::No))
            == MessageButton::Yes)
            QApplication::clipboard()->setText(shown);
    });
    cal->addWidget(sun);
    m_workingDate = makeLabel(m_tabCal, QStringLiteral("WORKINGDATE"));
    m_workingDate->setAlignment(Qt::AlignCenter);
    cal->addWidget(m_workingDate);
    auto* nav = new QHBoxLayout;
    nav->setSpacing(1);
    // The pointer to a member function lets the five buttons share one handler that differs only
    // in the step the logic takes.
    struct Nav {
        const char16_t* name;
        const char16_t* text;
        QKeySequence key;
        void (MainWindowLogic::*step)();
    };
    const Nav navs[] = {
        {u"YEARMINUS", u"<<", QKeySequence(Qt::CTRL | Qt::Key_Comma), &MainWindowLogic::prevYear},
        {u"MONTHMINUS", u"<", QKeySequence(Qt::SHIFT | Qt::Key_Comma), &MainWindowLogic::prevMonth},
        {u"GOTODAY", u"", QKeySequence(Qt::ALT | Qt::Key_T), &MainWindowLogic::gotoToday},
        {u"MONTHPLUS", u">", QKeySequence(Qt::SHIFT | Qt::Key_Period), &MainWindowLogic::nextMonth},
        {u"YEARPLUS", u">>", QKeySequence(Qt::CTRL | Qt::Key_Period), &MainWindowLogic::nextYear},
    };
    for (const Nav& n : navs) {
        QPushButton* b = button(QString::fromUtf16(n.name), QString::fromUtf16(n.text));
        b->setShortcut(n.key);
        // This button has no text yet: refreshDisplay() writes today's date on it. It is therefore
        // kept in m_goToday and spared the narrow width of the arrow buttons.
        if (QString::fromUtf16(n.name) == QStringLiteral("GOTODAY"))
            m_goToday = b;
        else
            b->setMaximumWidth(28);
        auto step = n.step;
        connect(b, &QPushButton::clicked, this, [this, step] {
            m_logic->skipFollow = true;
            (m_logic->*step)();
            // The step changes the working date, so its row is looked for afterwards. A negative
            // row is passed on as well, and selectRow() then clears the selection.
            selectRow(m_logic->locateWorkingDate());
            refreshDisplay();
        });
        nav->addWidget(b);
    }
    cal->addLayout(nav);
    m_grid = new MonthGridWidget(m_tabCal);
    connect(m_grid, &MonthGridWidget::dateClicked, this, [this](int date) {
        m_logic->clickDate(date);
        const int row = m_logic->locateWorkingDate();
        // Unlike the arrow buttons, a clicked date that has no row leaves the selection where it
        // was.
        if (row >= 0)
            selectRow(row);
        refreshDisplay();
    });
    cal->addWidget(m_grid, 0, Qt::AlignHCenter);
    m_dateRange = new QGroupBox(QStringLiteral("Appointment range display"), m_tabCal);
    m_dateRange->setObjectName(QStringLiteral("DATERANGE"));
    auto* rl = new QVBoxLayout(m_dateRange);
    rl->setSpacing(1);
    // The values pair by index with the labels, with m_radios and with the caption arrays in
    // refreshDisplay(), which checks the radio whose value equals the logic's dateRange.
    const int values[4] = {RangeYear, RangeMonth, RangeWeek, RangeDay};
    const char16_t* labels[4] = {u"Year", u"Month", u"Week", u"Day"};
    for (int i = 0; i < 4; ++i) {
        m_radios[i] = new QRadioButton(QString::fromUtf16(labels[i]), m_dateRange);
        m_radios[i]->setObjectName(QStringLiteral("DATERANGE:RADIO") + QString::number(i + 1));
        m_radios[i]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        rl->addWidget(m_radios[i]);
        const int v = values[i];
        // Connected to clicked and not to toggled: setChecked() in build() and refreshDisplay()
        // then does not run this handler, which itself calls refreshDisplay().
        connect(m_radios[i], &QRadioButton::clicked, this, [this, v] {
            m_logic->setDateRangeChoice(v);
            selectRow(m_logic->locateWorkingDate());
            m_list->setFocus();
            refreshDisplay();
        });
    }
    // Stands until refreshDisplay() checks the radio that matches the logic's range.
    m_radios[1]->setChecked(true);
    cal->addWidget(m_dateRange);
    auto* calButtons = new QHBoxLayout;
    // Alt+J comes from the ampersand in the caption. The day view's caption has none, so its key
    // is set by hand below.
    QPushButton* adj = button(QStringLiteral("ADJAPPOINTMENT"), QStringLiteral("Ad&just"), QStringLiteral("Adjust appointment\n(Alt J)"));
    QPushButton* dayView = button(QStringLiteral("DAYVIEW:BUTTON"), QStringLiteral("Day view"), QStringLiteral("View Day by hour\n(Alt Z)"));
    dayView->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Z));
    calButtons->addWidget(adj);
    calButtons->addWidget(dayView);
    cal->addLayout(calButtons);
    connect(adj, &QPushButton::clicked, this, [this] {
        // A sysId of 0 means that no entry is chosen. The record handed over is the cursor's own
        // buffer and not a copy, and the list is read again only when the picker ends with
        // RequestCompleted; a cancelled one changes nothing here.
        if (!m_services.timePick || m_logic->selected().sysId == 0)
            return;
        NotesRecord& rec = m_ctx.cursors().notes.rec();
        m_services.timePick(m_ctx, this, rec, [this](int r) {
            if (r == RequestCompleted) {
                m_logic->refill();
                refreshDisplay();
            }
        });
    });
    connect(dayView, &QPushButton::clicked, this, [this] {
        if (m_ctx.currentDrawer == 8 && m_services.dayView)
            m_services.dayView(m_ctx, m_logic->workingDate);
    });
    cal->addStretch(1);
    m_sheet->addWidget(m_tabCal);

    // Data tab.
    m_tabData = new QWidget(m_sheet);
    m_tabData->setObjectName(QStringLiteral("TAB:DATA"));
    auto* data = new QVBoxLayout(m_tabData);
    data->setContentsMargins(0, 0, 0, 0);
    data->setSpacing(3);
    m_contactPrompt = makeLabel(m_tabData, QStringLiteral("CONTACT:PROMPT"), QStringLiteral("Contact Information"));
    QFont bold = m_contactPrompt->font();
    bold.setBold(true);
    m_contactPrompt->setFont(bold);
    data->addWidget(m_contactPrompt);
    m_addressBox = makeLabel(m_tabData, QStringLiteral("ADDRESSBOX"));
    m_addressBox->setWordWrap(true);
    m_addressBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_addressBox->setMinimumHeight(70);
    m_addressBox->setAutoFillBackground(true);
    m_addressBox->setMargin(4);
    // The address text is set through this box in updatePanel(), not on the label itself, so the
    // pointer to the box is kept too.
    m_addressHolder = new WrappedLabelBox(m_addressBox, m_tabData);
    data->addWidget(m_addressHolder);
    auto* fields = new QGridLayout;
    fields->setSpacing(2);
    // Index i means the same field in these three arrays, in m_fieldPrompts and m_fields, and in
    // the values and shown arrays of updatePanel(). Rows 0 to 2 are the ones with a dial button.
    const char16_t* prompts[5] = {u"Phone:", u"Phone 2:", u"Cell:", u"Fax:", u"Email:"};
    const char16_t* promptNames[5] = {u"PHONE:PROMPT", u"PHONE2:PROMPT", u"CELL:PROMPT", u"FAX:PROMPT", u"EMAIL:PROMPT"};
    const char16_t* fieldNames[5] = {u"MYN:PHONENUMBER", u"MYN:PHONENUMBER2", u"MYN:CELLNUMBER", u"MYN:FAXNUMBER", u"MYN:EMAIL"};
    for (int i = 0; i < 5; ++i) {
        m_fieldPrompts[i] = makeLabel(m_tabData, QString::fromUtf16(promptNames[i]), QString::fromUtf16(prompts[i]));
        m_fields[i] = makeLabel(m_tabData, QString::fromUtf16(fieldNames[i]));
        m_fields[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        fields->addWidget(m_fieldPrompts[i], i, 0);
        // A row without a dial button gives its value the button's room too.
        fields->addWidget(m_fields[i], i, 1, 1, i < 3 ? 1 : 2);
        if (i < 3) {
            QPushButton* dial = button(QStringLiteral("SKYPE:B") + QString::number(i + 1), QStringLiteral("Call"));
            dial->setMaximumWidth(40);
            // Ctrl+1 and Ctrl+2 are also the keys of the first two range radios. The two sets sit
            // on different pages of m_sheet, and Qt does not act on the shortcut of a hidden
            // button, so the page in front decides which one runs.
            if (i < 2)
                dial->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
            // The link is read from the logic at the click, so it belongs to the entry chosen
            // then. The index is copied, because the loop variable no longer exists by that time.
            connect(dial, &QPushButton::clicked, this, [this, i] {
                if (m_services.openDocument && !m_logic->buttons.dialLink[i].isEmpty())
                    m_services.openDocument(m_ctx, m_logic->buttons.dialLink[i], false);
            });
            fields->addWidget(dial, i, 2);
        }
    }
    fields->setColumnStretch(1, 1);
    data->addLayout(fields);
    QPushButton* map = button(QStringLiteral("MAPQUEST"), QStringLiteral("Map"), QStringLiteral("Map of the address\n(Alt Q)"));
    map->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Q));
    connect(map, &QPushButton::clicked, this, [this] {
        if (m_services.mapQuest)
            m_services.mapQuest(m_ctx, m_logic->selected());
    });
    data->addWidget(map);
    m_image = makeLabel(m_tabData, QStringLiteral("NOTE:IMAGE"));
    m_image->setMinimumHeight(60);
    m_image->setAlignment(Qt::AlignCenter);
    // eventFilter() watches for a new size of this label and fits the picture to it again.
    m_image->installEventFilter(this);
    data->addWidget(m_image, 1);
    // The look makes this a small picture button: it shows the copy icon, no text.
    QPushButton* copyImage = button(QStringLiteral("COPYIMAGE"), QString(), QStringLiteral("Copy image to clipboard"));
    copyImage->setIcon(iconFor(QStringLiteral("~Copy.ico")));
    connect(copyImage, &QPushButton::clicked, this, [this] {
        if (m_services.copyImage)
            m_services.copyImage(m_ctx, m_logic->selected().imageName);
    });
    data->addWidget(copyImage);
    m_sheet->addWidget(m_tabData);

    // Right side: filter, status line, letters, list | note.
    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    body->addLayout(right, 1);
    auto* filter = new QHBoxLayout;
    m_filterDesc = makeLabel(this, QStringLiteral("FILTERDESC"));
    m_filterDesc->setAutoFillBackground(true);
    m_filterDesc->setMargin(3);
    filter->addWidget(m_filterDesc, 1);
    QPushButton* lookup = button(QStringLiteral("CALLLOOKUP"), QStringLiteral("Filter..."), QStringLiteral(" Select category filter\r\n(Alt Plus)"));
    lookup->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Plus));
    connect(lookup, &QPushButton::clicked, this, &MainWindow::callLookup);
    filter->addWidget(lookup);
    QPushButton* clear = button(QStringLiteral("CLEARFILTER"), QStringLiteral("Filter off"), QStringLiteral("Filter Off\r\n(Alt minus)"));
    clear->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Minus));
    connect(clear, &QPushButton::clicked, this, &MainWindow::clearFilter);
    filter->addWidget(clear);
    right->addLayout(filter);
    m_appointment = makeLabel(this, QStringLiteral("APPOINTMENT"));
    m_appointment->setAutoFillBackground(true);
    m_appointment->setMargin(3);
    right->addWidget(m_appointment);

    m_letters = new LetterTabBar(this);
    m_letters->setObjectName(QStringLiteral("LOCATORSHEET"));
    m_letters->setExpanding(false);
    m_letters->setUsesScrollButtons(false);
    m_letters->setDrawBase(false);
    m_letters->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 1px 3px; min-width: 10px; }"));
    // Tab 0 is A and tab 25 is Z; letterLocate() gets this number, so no other tab may be put in
    // between.
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        m_letters->addTab(QString(QChar(c)));
    // tabBarClicked also comes for the letter that is already current, so a second click searches
    // again. It comes from the mouse alone, so showTab() in updatePanel() and refreshDisplay()
    // starts no search.
    connect(m_letters, &QTabBar::tabBarClicked, this, [this](int tab) {
        m_logic->letterTabState = 1;
        {
            // The letter's place, its page and the chosen entry in one read.
            const SqlReadScope reads(m_ctx.program().storage().db());
            const int row = m_logic->letterLocate(tab);
            // A letter for which no row is found leaves the selection as it is; settleLetterTabs()
            // and the refresh then set the tab again.
            if (row >= 0)
                selectRow(row);
        }
        m_logic->settleLetterTabs();
        refreshDisplay();
    });
    right->addWidget(m_letters);

    m_splitter = new QSplitter(Qt::Vertical, this);
    // The object name is the one the window's look and settings can find the splitter by; the
    // bar's place itself is read and written under a fixed key in start() and saveLayout().
    m_splitter->setObjectName(QStringLiteral("SPLITREGION"));
    // Each side of the bar in a pane of its own, so the look's frame boxes stay with their controls.
    auto* listPane = new QWidget(m_splitter);
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new EntryListView(listPane);
    connect(m_list, &EntryListView::fontChanged, this, &MainWindow::sizeListColumns);
    m_list->setVerticalScrollBar(new ListScrollBar(Qt::Vertical, m_list));
    listLayout->addWidget(m_list);
    m_list->setObjectName(QStringLiteral("BROWSELIST"));
    m_list->setModel(&m_logic->model());
    m_list->setItemDelegate(new EntryDelegate(m_list));
    // A row is the font's height plus 4 pixels, but at least 18: a font 12 pixels high gives 18
    // and not 16, one 20 pixels high gives 24.
    m_list->setRowHeight(std::max(18, fontMetrics().height() + 4));
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The selection model was made by setModel() above and goes with that model, so useListModel()
    // has to repeat this connection each time it puts another model in the list.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &MainWindow::onCurrentRowChanged);
    // Letters typed in the list find the entry by its name through the
    // list's key, never by reading the rows one by one.
    m_list->setTypeAhead([this](const QString& typed) {
        const SqlReadScope reads(m_ctx.program().storage().db());
        return m_logic->typedLocate(typed);
    });
    connect(m_logic, &MainWindowLogic::modelChanged, this, &MainWindow::useListModel);
    // The tag buttons above the list; each runs its tag action.
    {
        // The name is the button's object name, the action is the word sent to the tag service.
        // The list's menu sends the same words with ":menu" added and the mouse filter sends
        // "FlipOne:click", so the service can tell where a request came from.
        struct TagButton {
            const char16_t* name;
            const char16_t* action;
            const char16_t* text;
            const char16_t* tip;
            QKeySequence key;
        };
        const TagButton tagButtons[] = {
            {u"TAGONE", u"TagOne", u"Flag", u"Flag (Ctrl +)", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
            {u"UNTAGONE", u"UntagOne", u"Unflag", u"Unflag (Ctrl -)", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
            {u"FLIPONE", u"FlipOne", u"Flip", u"Flip (Ctrl Left Mouse)", QKeySequence()},
            {u"PREVTAG", u"PrevTag", u"Prev flag", u"Prev Flag (Ctrl P)", QKeySequence(Qt::CTRL | Qt::Key_P)},
            {u"NEXTTAG", u"NextTag", u"Next flag", u"Next Flag (Ctrl N)", QKeySequence(Qt::CTRL | Qt::Key_N)},
            {u"TAGALL", u"TagAll", u"Flag all", u"Flag All (Ctrl Shift +)", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)},
            {u"UNTAGALL", u"UntagAll", u"Unflag all", u"Unflag All (Ctrl Shift -)", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus)},
            {u"FLIPALL", u"FlipAll", u"Flip all", u"Flip All (CtrlShift F)", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
        };
        auto* tagRow = new FlowLayout;
        for (const TagButton& t : tagButtons) {
            QPushButton* b = button(QString::fromUtf16(t.name), QString::fromUtf16(t.text), QString::fromUtf16(t.tip));
            if (!t.key.isEmpty())
                b->setShortcut(t.key);
            // Off until onListRefilled() finds at least one row and a tag service.
            b->setEnabled(false);
            const QString action = QString::fromUtf16(t.action);
            connect(b, &QPushButton::clicked, this, [this, action] {
                if (m_services.tagAction)
                    m_services.tagAction(m_ctx, tagList(), action);
            });
            tagRow->addWidget(b);
        }
        // The row of buttons is made after the list but goes in at index 0, which puts it above
        // the list.
        listLayout->insertLayout(0, tagRow);
        // An item view gets its mouse events through its viewport, so a filter on the list itself
        // would not see the clicks on its rows.
        m_list->viewport()->installEventFilter(new TagClickFilter(m_list, [this] {
            if (m_services.tagAction)
                m_services.tagAction(m_ctx, tagList(), QStringLiteral("FlipOne:click"));
        }));
    }
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { runUpdate(ChangeRecord); });
    auto* notePane = new QWidget(m_splitter);
    auto* noteLayout = new QVBoxLayout(notePane);
    noteLayout->setContentsMargins(2, 2, 2, 2);
    m_note = new QPlainTextEdit(notePane);
    noteLayout->addWidget(m_note);
    m_note->setObjectName(QStringLiteral("MYN:NNOTE"));
    m_note->setReadOnly(true);
    // The list pane has to come first: applyPendingSplit() and saveLayout() take the first of the
    // splitter's sizes as the list's height.
    m_splitter->addWidget(listPane);
    m_splitter->addWidget(notePane);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    m_splitter->installEventFilter(this);
    // Once the user has moved the bar, the stored place is spent. With m_pendingSplit at 0, later
    // resizes leave the bar alone and saveLayout() writes its real position.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_pendingSplit = 0; });
    right->addWidget(m_splitter, 1);
    m_cryptString = makeLabel(this, QStringLiteral("CRYPTSTRING"), QStringLiteral("This note has been encrypted and can not be displayed!"));
    m_cryptString->hide();
    right->addWidget(m_cryptString);

    // List menu and keys.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Builds the menu afresh at each request, so that its items show the state of the buttons at
    // that moment. Items of the first table click the button they name, which keeps one handler
    // for button and menu alike; a null text stands for a separator.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        const struct {
            const char16_t* text;
            const char16_t* control;
        } items[] = {
            {u"Send email (Alt E)", u"SENDEMAIL"}, {u"Open &folder (Alt F)", u"FOLDER"}, {u"Open Docu&ment (Alt M)", u"SHELLEXECUTE"},
            {u"Open &web page (Alt W)", u"INTERNET"}, {u"La&uch application Alt U)", u"APPNAME"}, {u"&View Image (Alt V)", u"IMAGE"},
            {nullptr, nullptr}, {u"&Set appointment (Alt S)", u"SETAPPOINTMENT"}, {u"Ad&just appointment (Alt J)", u"ADJAPPOINTMENT"},
            {u"View Day by hour (Alt Z)", u"DAYVIEW:BUTTON"}, {nullptr, nullptr}, {u"Insert a &log (Alt L)", u"ADDLOG"},
            {u"Move &Note (Alt N)", u"MOVE"}, {u"Pin to Des&ktop (Alt K)", u"POSTIT"},
        };
        for (const auto& it : items) {
            if (!it.text) {
                menu.addSeparator();
                continue;
            }
            auto* b = qobject_cast<QAbstractButton*>(control(QString::fromUtf16(it.control)));
            QAction* a = menu.addAction(QString::fromUtf16(it.text));
            // An item is greyed when its button is hidden, switched off or not found. This makes
            // the menu follow what updatePanel() decided for the chosen entry.
            a->setEnabled(b && b->isEnabled() && b->isVisible());
            connect(a, &QAction::triggered, this, [b] { if (b) b->click(); });
        }
        QMenu* flags = menu.addMenu(QStringLiteral("Flag options"));
        flags->setEnabled(bool(m_services.tagAction));
        const struct {
            const char16_t* text;
            const char16_t* action;
        } flagItems[] = {
            {u"Flag (Ctrl +)", u"TagOne"}, {u"Unflag (Ctrl -)", u"UntagOne"}, {u"Flip", u"FlipOne"},
            {u"Next Flag (Ctrl N)", u"NextTag"}, {u"Prev Flag (Ctrl P)", u"PrevTag"}, {u"Flag All (Ctrl Shift +)", u"TagAll"},
            {u"Unflag All (Ctrl Shift -)", u"UntagAll"}, {u"Flip All (CtrlShift F)", u"FlipAll"},
        };
        for (const auto& f : flagItems) {
            QAction* a = flags->addAction(QString::fromUtf16(f.text));
            // Single flag items need at least one row in the list, while the submenu as a whole
            // needs the tag service.
            a->setEnabled(m_logic->model().rowCount() > 0);
            const QString action = QString::fromUtf16(f.action) + QStringLiteral(":menu");
            connect(a, &QAction::triggered, this, [this, action] {
                if (m_services.tagAction)
                    m_services.tagAction(m_ctx, tagList(), action);
            });
        }
        // exec() returns only when the menu has closed, so the menu can live on the stack together
        // with the actions it owns.
        menu.exec(m_list->viewport()->mapToGlobal(pos));
    });

    // ---- Bottom row ------------------------------------------------------------------
    auto* bottom = new FlowLayout;
    m_clock = makeLabel(this, QStringLiteral("THETIME"));
    m_clock->setMinimumWidth(80);
    QPushButton* timeButton = button(QStringLiteral("TIMEBUTTON"), {}, QStringLiteral("Click to change time format"));
    timeButton->setFlat(true);
    auto* clockBox = new QWidget(this);
    auto* clockStack = new QGridLayout(clockBox);
    clockStack->setContentsMargins(0, 0, 0, 0);
    clockStack->addWidget(m_clock, 0, 0);
    // Label and button share one grid cell. The button is see-through and lies over the label, so
    // the time shows while a click on it reaches the button.
    clockStack->addWidget(timeButton, 0, 0);
    timeButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    connect(timeButton, &QPushButton::clicked, this, [this] {
        // A reference to the setting itself: what the loop writes is what saveSettings() stores.
        QString& f = m_ctx.settings.registry.timeFormat;
        const size_t n = kClockPictures.size();
        // Steps to the next clock picture and wraps at the end: with four pictures, index 3 is
        // followed by (3 + 1) % 4 = 0. The break is needed, since the picture just written would
        // match on the next round and be stepped on again. A format that matches none of them
        // stays as it is.
        for (size_t i = 0; i < n; ++i)
            if (f.trimmed().compare(QString::fromUtf16(kClockPictures[i]), Qt::CaseInsensitive) == 0) {
                f = QString::fromUtf16(kClockPictures[(i + 1) % n]);
                break;
            }
        saveSettings(m_ctx);
        // Shows the new format at once. tick() stops the timer before it starts it again, so this
        // extra call does not set up a second run of ticks.
        tick();
    });
    bottom->addWidget(clockBox);
    m_tagCount = makeLabel(this, QStringLiteral("TAGCOUNTSTR"));
    m_tagCount->setMinimumWidth(100);
    bottom->addWidget(m_tagCount);
    struct Act {
        const char16_t* name;
        const char16_t* text;
        const char16_t* tip;
        QKeySequence key;
    };
    const Act acts[] = {
        {u"SENDEMAIL", u"Email", u"Send email\n(Alt E)", QKeySequence(Qt::ALT | Qt::Key_E)},
        {u"FOLDER", u"Folder", u"Open folder\n(Alt F)", QKeySequence(Qt::ALT | Qt::Key_F)},
        {u"SHELLEXECUTE", u"Document", u"Open document\n(Alt M)", QKeySequence()},
        {u"INTERNET", u"Web", u"Open web page\n(Alt W)", QKeySequence(Qt::ALT | Qt::Key_W)},
        {u"APPNAME", u"Program", u"Launch application\n(Alt U)", QKeySequence(Qt::ALT | Qt::Key_U)},
        {u"SETAPPOINTMENT", u"Set date", u"Set appointment\n(Alt S)", QKeySequence(Qt::ALT | Qt::Key_S)},
        {u"IMAGE", u"Image", u"View image\n(Alt V)", QKeySequence(Qt::ALT | Qt::Key_V)},
    };
    for (const Act& a : acts) {
        QPushButton* b = button(QString::fromUtf16(a.name), QString::fromUtf16(a.text), QString::fromUtf16(a.tip));
        b->setShortcut(a.key);
        bottom->addWidget(b);
    }
    const Act right2[] = {
        {u"LOADTAGS", u"Load tags", u"Load a saved tag set\n(Ctrl L)", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {u"SAVETAGS", u"Save tags", u"Save the tags\n(Ctrl S)", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {u"ADDLOG", u"Add log", u"Insert a log\n(Alt L)", QKeySequence(Qt::ALT | Qt::Key_L)},
        {u"MOVE", u"Move", u"Move note\n(Alt N)", QKeySequence(Qt::ALT | Qt::Key_N)},
        {u"POSTIT", u"Pin", u"Pin to desktop\n(Alt K)", QKeySequence(Qt::ALT | Qt::Key_K)},
        {u"CHANGE", u"&Change", u"Change the entry\n(Enter)", QKeySequence()},
        {u"DELETE", u"&Delete", u"Delete the entry\n(Alt D)", QKeySequence()},
        {u"INSERT", u"&Insert", u"New entry\n(Alt I)", QKeySequence()},
    };
    for (const Act& a : right2) {
        QPushButton* b = button(QString::fromUtf16(a.name), QString::fromUtf16(a.text), QString::fromUtf16(a.tip));
        // An empty key is skipped because setShortcut() would replace the key that the ampersand
        // in the caption has given: &Change keeps Alt+C this way.
        if (!a.key.isEmpty())
            b->setShortcut(a.key);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    // Actions of the bottom row.
    auto on = [this](const char16_t* name, auto fn) {
        connect(static_cast<QPushButton*>(control(QString::fromUtf16(name))), &QPushButton::clicked, this, fn);
    };
    on(u"INSERT", [this] { runUpdate(InsertRecord); });
    on(u"CHANGE", [this] { runUpdate(ChangeRecord); });
    on(u"DELETE", [this] { runUpdate(DeleteRecord); });
    // Made with Qt's default context, which is the whole window: Return opens the entry while the
    // focus is on another control as well. The Insert and Delete shortcuts below are held to the
    // list itself.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), m_list);
    connect(enter, &QShortcut::activated, this, [this] { runUpdate(ChangeRecord); });
    // The Insert and Delete keys on the list act as the list's own buttons do
    // (Delete still asks first); elsewhere in the window they stay the fields' keys.
    for (const auto& [key, name] : {std::pair{Qt::Key_Insert, u"INSERT"}, std::pair{Qt::Key_Delete, u"DELETE"}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), m_list, nullptr, nullptr, Qt::WidgetShortcut);
        const QString button = QString::fromUtf16(name);
        connect(shortcut, &QShortcut::activated, this, [this, button] {
            if (QWidget* b = control(button); b && b->isVisible() && b->isEnabled())
                static_cast<QPushButton*>(b)->click();
        });
    }
    on(u"FOLDER", [this] {
        // A name of blanks counts as empty, but the field is passed on as it stands. The last
        // argument is true here and false in the three handlers that follow.
        if (m_services.openDocument && !m_logic->selected().folderName.trimmed().isEmpty())
            m_services.openDocument(m_ctx, m_logic->selected().folderName, true);
    });
    on(u"SHELLEXECUTE", [this] {
        if (m_services.openDocument && !m_logic->selected().documentName.trimmed().isEmpty())
            m_services.openDocument(m_ctx, m_logic->selected().documentName, false);
    });
    on(u"INTERNET", [this] {
        if (m_services.openDocument && !m_logic->selected().internet.trimmed().isEmpty())
            m_services.openDocument(m_ctx, m_logic->selected().internet, false);
    });
    on(u"APPNAME", [this] {
        if (m_services.openDocument && !m_logic->selected().appName.trimmed().isEmpty())
            m_services.openDocument(m_ctx, m_logic->selected().appName, false);
    });
    on(u"SENDEMAIL", [this] {
        const NotesRecord& e = m_logic->selected();
        // Called for what it does to tagCount, which the tests below read; the text it makes is
        // not used here.
        m_logic->tagCountText();
        // An address of fewer than 3 characters ends the request when at most one entry is tagged.
        // With two or more tagged the mail goes on without it, since the chosen entry is then not
        // the only one meant.
        if (e.eMail.trimmed().size() < 3 && m_logic->tagCount < 2)
            return;
        const QString recipient = entryMailRecipient(e);
        // At 0 the mail goes out through the Windows mail program, which gets this one recipient
        // even after the warning about several tagged entries. Any other value takes the program's
        // own sending, and the list is read again after it.
        if (m_ctx.settings.registry.useDefaultMail == 0) {
            if (m_logic->tagCount > 1)
                myMessage(QStringLiteral("When more than one record is tagged bulk Email is not supported when you have selected to use the Windows default mail application."),
                          QStringLiteral("Warning"));
            if (m_services.mailSubject)
                m_services.mailSubject(m_ctx, this, recipient);
        } else if (m_services.sendEmail) {
            m_services.sendEmail(m_ctx, this, formatNumber(qint64(m_ctx.currentDrawer), u"N2"), recipient);
            m_logic->refill();
        }
    });
    on(u"SETAPPOINTMENT", [this] {
        // In drawers up to 7 this opens the form for a new entry that starts with the chosen
        // entry's name, cut to 35 characters, and today's date. In drawer 8, or without the form,
        // only the focus goes to the list.
        if (m_ctx.currentDrawer <= 7 && m_services.entryForm) {
            m_logic->appliedDrawer = m_ctx.currentDrawer;
            // The form is told what to do through the context and not by an argument, so the
            // request has to be set before the call.
            m_ctx.request = InsertRecord;
            m_services.entryForm(m_ctx, this, {m_logic->selected().nName.left(35), m_logic->today(), 0}, [this](int) {
                // The form can leave another drawer in the context. The one noted before is put
                // back together with its settings, as the list on the screen still belongs to it.
                m_ctx.currentDrawer = m_logic->appliedDrawer;
                getNSettings(m_ctx.settings, m_ctx.currentDrawer);
                m_list->setFocus();
            });
            return;
        }
        m_list->setFocus();
    });
    on(u"IMAGE", [this] {
        if (m_services.showTagged && !m_logic->selected().imageName.trimmed().isEmpty())
            m_services.showTagged(m_ctx, u'I');
    });
    on(u"POSTIT", [this] {
        if (m_services.showTagged)
            m_services.showTagged(m_ctx, u'P');
    });
    on(u"ADDLOG", [this] {
        if (!m_services.logForm)
            return;
        m_ctx.request = InsertRecord;
        m_services.logForm(m_ctx, this, [](int) {});
    });
    on(u"MOVE", [this] {
        if (!m_services.multiTag)
            return;
        m_services.multiTag(m_ctx, this, [this](int) {
            // The run untagged what it changed: what stays tagged could not be changed.
            m_logic->tagCountText();
            m_logic->refill();
            refreshDisplay();
        });
    });
    on(u"LOADTAGS", [this] { if (m_services.loadTags) m_services.loadTags(m_ctx, tagList()); });
    on(u"SAVETAGS", [this] { if (m_services.saveTags) m_services.saveTags(m_ctx, tagList()); });

    m_timer = new QTimer(this);
    // Single shot, so the next tick is timed from the end of the one before it: a slow pass delays
    // the ticks and does not let them pile up.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &MainWindow::tick);
    // The three hooks are given by position, so they have to keep the order of the members of
    // MainTimer::Hooks: show the clock text, switch to drawer 8, draw the month grid and the
    // working date again.
    m_mainTimer = std::make_unique<MainTimer>(m_ctx, *m_reminders,
        MainTimer::Hooks{[this](const QString& text) { m_clock->setText(text); },
                         [this] { selectDrawer(8); },
                         [this] {
                             m_grid->setMonth(m_logic->workingDate, m_logic->today(), m_ctx.settings.registry, m_ctx.settings.ns);
                             m_workingDate->setText(formatDate(m_logic->workingDate, u"D18"));
                         }});
    // The first callback tries to dock the icon and tells whether it can be seen. The second
    // renews the caption of an icon that exists and shows it again, and does nothing before there
    // is one.
    m_trayKeeper = std::make_unique<TrayKeeper>([this] { return addTrayIcon(); },
                                                [this] {
                                                    if (m_tray) {
                                                        m_tray->setToolTip(programCaption());
                                                        m_tray->show();
                                                    }
                                                });
    // A size to start from; start() may put the stored place over it.
    resize(900, 560);
}

// Has to run before addTrayIcon(), which hands this menu to the icon. The menu belongs to the
// window and not to the icon, because the icon may come into being only at a later retry.
void MainWindow::buildTray()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("TrayMenu"));
    QAction* help = m_trayMenu->addAction(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("ShowMainHelp"));
    help->setEnabled(bool(m_services.help));
    connect(help, &QAction::triggered, this, [this] { if (m_services.help) m_services.help(); });
    m_trayMenu->addSeparator();
    QAction* calc = m_trayMenu->addAction(QStringLiteral("Calculator"));
    calc->setObjectName(QStringLiteral("ShowCalculator"));
    calc->setEnabled(bool(m_services.calculator));
    // The tray gives a fixed "9" to this service and to the blank note, where the toolbar gives
    // the number of the open drawer.
    connect(calc, &QAction::triggered, this, [this] { if (m_services.calculator) m_services.calculator(QStringLiteral("9")); });
    QAction* pin = m_trayMenu->addAction(QStringLiteral("Pin note to desktop"));
    pin->setObjectName(QStringLiteral("PinBlankNote"));
    pin->setEnabled(bool(m_services.blankNote));
    connect(pin, &QAction::triggered, this, [this] { if (m_services.blankNote) m_services.blankNote(QStringLiteral("9")); });
    m_trayMenu->addSeparator();
    QAction* show = m_trayMenu->addAction(QStringLiteral("Show main window"));
    show->setObjectName(QStringLiteral("ShowSelected"));
    connect(show, &QAction::triggered, this, &MainWindow::restoreFromTray);
    QAction* hide = m_trayMenu->addAction(QStringLiteral("Hide main window"));
    hide->setObjectName(QStringLiteral("HideSelected"));
    // Hides the window without a close event, so neither the balloon nor the close-down in
    // closeEvent() can start from here.
    connect(hide, &QAction::triggered, this, [this] { QWidget::hide(); });
    m_trayMenu->addSeparator();
    QAction* close = m_trayMenu->addAction(QStringLiteral("Shutdown main window"));
    close->setObjectName(QStringLiteral("CloseSelected"));
    connect(close, &QAction::triggered, this, &MainWindow::shutdown);
}

// Docks the icon, or shows the one made earlier, and tells whether it is visible. It can be called
// again and again: without a tray nothing is made, and no second icon is ever created.
bool MainWindow::addTrayIcon()
{
    if (!trayAvailable())
        return false;
    if (m_tray) {
        m_tray->show();
        return m_tray->isVisible();
    }
    m_tray = new QSystemTrayIcon(this);
    // Three sources are tried in turn: the picture file, the window's own icon, and a blue square
    // with a white letter drawn here. The tray icon therefore has something to show even when no
    // picture is found.
    QIcon icon = iconFor(QStringLiteral("~Kestrelon.ico"));
    if (icon.isNull())
        icon = windowIcon();
    if (icon.isNull()) {
        QPixmap pm(32, 32);
        pm.fill(QColor(0x2E, 0x6B, 0xB0));
        QPainter p(&pm);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(22);
        p.setFont(f);
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("K"));
        // The painter has to let go of the pixmap before the icon takes its copy.
        p.end();
        icon = QIcon(pm);
    }
    m_tray->setIcon(icon);
    m_tray->setToolTip(programCaption());
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Trigger is the plain click. The click for the menu is left to Qt, which opens the menu
        // set above.
        if (r == QSystemTrayIcon::Trigger)
            restoreFromTray();
    });
    m_tray->show();
    // The window takes the icon that was found or drawn for the tray, so both look alike.
    setWindowIcon(m_tray->icon());
    return m_tray->isVisible();
}

bool MainWindow::trayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// Runs once after construction, and its order counts: the logic is set up before its drawer is
// chosen, the window is registered with its thread data filled in, the tray menu exists before the
// icon, and the timer starts after the first drawer is on the screen. The last step sends the
// window to the tray or shows it.
void MainWindow::start()
{
    // The screen font: set as the program's font and read back.
    m_logic->checkScreenFont(
        [](const QString& family) {
            // QFontInfo tells the family really in use. When the wanted font is not installed this
            // is the name of the substitute, so the logic can see that the two differ.
            QFont f = QApplication::font();
            f.setFamily(family);
            QApplication::setFont(f);
            return QFontInfo(QApplication::font()).family();
        },
        [](const QString& caption, const QString& text) { myMessage(text, caption); });
    m_logic->init();
    m_reminders->load();
    m_ctx.pushWindow(this);
    m_ctx.program().mainThread = m_ctx.threadNumber();
    // These go into the context before addMyThread() is given it; the ids are 0 because no other
    // window stands above this one.
    m_ctx.threadInfo.wType = WinMain;
    m_ctx.threadInfo.parentId = 0;
    m_ctx.threadInfo.primaryId = 0;
    addMyThread(m_ctx, *this);

    buildTray();
    // The tray icon, retried every 5 seconds while the desktop has no tray.
    m_trayKeeper->addAtStart(clockFromTime(m_ctx.program().clock().now().time()));

    // The stored place and the splitter bar. The bar's place is the list
    // pane's height; it is put back once the splitter has its real size.
    if (!appPaths().iniPath.isEmpty()) {
        // It starts hidden in the tray: a stored place is kept on the work area.
        setUpWindow(this, {.place = kPlaceSection, .centreWhenNone = false, .ownKeys = true});
        const int split = IniFile(appPaths().iniPath).integer(QStringLiteral("mhSplit SplitRegion"), QStringLiteral("Main"));
        if (split > 0) {
            // Kept as a member and not used up: the splitter may still be too low for it, and
            // eventFilter() tries again at each resize.
            m_pendingSplit = split;
            applyPendingSplit();
        }
    }

    m_logic->selectDrawer(8);
    applyDrawerToWidgets();
    // Started only now, because a tick can run hooks that switch the drawer and draw the grid.
    m_timer->start(MainTimer::kFirstIntervalMs);
    m_started = true;

    // "Clear existing tags?" before the loop starts.
    if (m_services.tags.count && m_services.tags.count() > 0) {
        MessageRequest q;
        q.text = QStringLiteral("Clear existing tags?");
        q.icon = QStringLiteral("Question");
        q.buttons = messageButtons(MessageButton::Yes | MessageButton::No);
        q.defaultButton = MessageButton::Yes;
        if (myMessage(q) == MessageButton::Yes && m_services.tags.freeTags)
            m_services.tags.freeTags();
    }
    writeTrace(QStringLiteral("MainWindow"), QStringLiteral("ThisWindow.Init - Out"));
    // Closing only hides: the program runs in the tray. The window closes
    // itself once at the start, so the tray's balloon says it is running:
    // here and now, not posted, since a click on the icon (docked a moment
    // ago) may already wait in the queue, and a close handled after it would
    // hide the window it has just shown. Without a tray the window shows.
    if (hasTray())
        close();
    else
        show();
}

// Asks for an icon that exists and is shown, and for a tray that is there at this moment. Closing
// and minimising rest on this answer: a yes without a usable icon would hide the window with
// nothing to bring it back.
bool MainWindow::hasTray() const
{
    return m_tray && m_tray->isVisible() && trayAvailable();
}

// Gives the list pane its stored height and the note the rest. The value is not cleared here, so
// it is applied again at each resize until the user drags the bar.
void MainWindow::applyPendingSplit()
{
    if (m_pendingSplit <= 0)
        return;
    // The two panes share the height without the bar: with a splitter of 500, a bar of 5 and a
    // stored 300, the room is 495 and the note gets 195. With a room of 300 or less nothing is
    // set, and the value waits for a larger size.
    const int room = m_splitter->height() - m_splitter->handleWidth();
    if (room <= m_pendingSplit)
        return;
    // A splitterMoved signal would set m_pendingSplit to 0 as if the user had dragged the bar, so
    // the signals are held while the sizes are set.
    const QSignalBlocker quiet(m_splitter);
    m_splitter->setSizes({m_pendingSplit, room - m_pendingSplit});
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Until the user moves the bar, the list pane keeps its stored height
    // while the window finds its size (the desktop may resize or maximise it
    // after it is shown).
    if (watched == m_splitter && e->type() == QEvent::Resize)
        applyPendingSplit();
    // m_imageSize is the size the picture was last fitted to. Comparing with it avoids fitting the
    // picture again when a resize brings no new size.
    if (watched == m_image && e->type() == QEvent::Resize && !m_imageName.isEmpty() && m_image->size() != m_imageSize)
        showPicture();
    // The events are only watched: the base class lets them go on to the splitter and the label.
    return QWidget::eventFilter(watched, e);
}

// The flag has to be set before close(), or closeEvent() would hide the window in the tray
// instead. The other threads are closed here because closeEvent() does that itself only when the
// flag was not yet set.
void MainWindow::shutdown()
{
    m_reallyClose = true;
    closeAllThreads(m_ctx);
    close();
}

void MainWindow::restoreFromTray()
{
    show();
    // show() leaves a minimised window minimised. Only that flag is taken out of the state, so a
    // window that was maximised comes back maximised.
    if (QWidget::isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    bringToFront();
}

void MainWindow::bringToFront()
{
    writeTrace(QStringLiteral("MainWindow"), QStringLiteral("BringToFront - In"));
    show();
    raise();
    activateWindow();
    // The first time the window comes to the front its drawer is chosen and laid out once more;
    // later calls just raise it.
    if (m_firstFront) {
        m_firstFront = false;
        m_logic->reselectDrawer();
        applyDrawerToWidgets();
    }
}

void MainWindow::setMinimized(bool m)
{
    // With a tray, minimising is a close, which closeEvent() turns into hiding. Without one the
    // window goes to the task bar, where the user can still reach it.
    if (m && hasTray())
        postClose();
    else if (m)
        showMinimized();
    else
        restoreFromTray();
}

// A timer of 0 ms runs close() from the event loop, after the code that asked for it has returned.
// Since the timer is tied to this window, the call is dropped if the window is gone first.
void MainWindow::postClose()
{
    QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::showBalloon(int attempt)
{
    if (!m_tray)
        return;
    // A tray icon that has just been docked has no place on the screen yet
    // (it reads as the screen's corner); the balloon waits for it, a few
    // seconds at most, so it points at the icon.
    const QRect place = m_tray->geometry();
    // An attempt number below 25 waits another 200 ms, so attempts 0 to 24 make 25 waits, 5
    // seconds in all. After that the balloon is shown wherever the icon is said to be.
    if ((place.isEmpty() || place.topLeft().isNull()) && attempt < 25) {
        QTimer::singleShot(200, this, [this, attempt] { showBalloon(attempt + 1); });
        return;
    }
    // The caption is filled with blanks up to 31 characters; a longer one is not cut.
    m_tray->showMessage(programCaption().leftJustified(31, u' '),
                        QStringLiteral("is now running!\r\nRight mouse click the icon for menu options."),
                        QSystemTrayIcon::Information, 15000);
}

// Ends in one of two ways. While a tray icon is there and no shutdown was asked for, the close is
// refused and the window hidden. Otherwise the close-down runs to its end, and m_reallyClose is
// then true, which stops the refreshes that follow from updating the window's registry entry.
void MainWindow::closeEvent(QCloseEvent* e)
{
    // Meant for the close that start() makes. The flag is cleared so that later closes stay
    // silent; when there is no icon yet it stays set, and a later close can still show the
    // balloon.
    if (m_balloonPending && m_tray) {
        m_balloonPending = false;
        showBalloon(0);
    }
    if (!m_reallyClose && hasTray()) {
        e->ignore();
        hide();
        return;
    }
    if (!m_reallyClose) {
        // Nothing would bring a hidden window back: the close box ends the
        // program as "Shutdown main window" does.
        m_reallyClose = true;
        closeAllThreads(m_ctx);
    }
    // The close-down of the window.
    m_timer->stop();
    m_logic->saveContactFormat();
    if (m_tray)
        m_tray->hide();
    saveLayout();
    updateThreadQ(m_ctx, *this, WindowEvent::Close);
    m_ctx.removeWindow(this);
    e->accept();
    // Sent last, so that whoever ends the program on this signal finds the layout saved and the
    // window out of the registry.
    emit shutdownRequested();
}

void MainWindow::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && QWidget::isMinimized() && !m_reallyClose && hasTray()) {
        // Minimising hides the window in the tray; without a tray it stays
        // minimised on the task bar.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            close();
        });
    }
}

void MainWindow::saveLayout()
{
    if (appPaths().iniPath.isEmpty())
        return;
    IniFile ini(appPaths().iniPath);
    const QList<int> sizes = m_splitter->sizes();
    // Until the user drags the bar, the stored height is written back as it was, so that a session
    // in a small window does not replace it. After a drag the list pane's real height is taken. A
    // height of 0, as from a pane pushed shut, is not written and leaves the old value in place.
    const int split = m_pendingSplit > 0 ? m_pendingSplit : (sizes.isEmpty() ? 0 : sizes.front());
    if (split > 0)
        ini.putInteger(QStringLiteral("mhSplit SplitRegion"), QStringLiteral("Main"), split);
    ini.sync();
}

void MainWindow::selectDrawer(int drawer)
{
    // The logic goes first: the widgets are then laid out from the drawer, tips, icons and working
    // date it leaves behind.
    m_logic->selectDrawer(drawer);
    applyDrawerToWidgets();
}

QString MainWindow::currentListFormat() const
{
    // Before a format has been applied, or without a list, there are no widths to read and the
    // text is returned as it stands.
    if (m_appliedFormat.isEmpty() || !m_list)
        return m_appliedFormat;
    QList<int> widths;
    const int n = m_list->model()->columnCount();
    // The 10 pixels that sizeListColumns() adds are taken off before the change to dialog units: a
    // section of 110 pixels counts as 100. The last column gets -1, because it stretches over the
    // rest of the list and its width says nothing about what the user chose.
    for (int i = 0; i < n; ++i)
        widths << (i == n - 1 ? -1 : pixelsToDialogUnitsX(m_list, m_list->horizontalHeader()->sectionSize(i) - 10));
    return listFormatWithWidths(m_appliedFormat, widths);
}

void MainWindow::applyListFormat()
{
    // Goes on only when the logic has a format waiting or none was ever applied. refreshDisplay()
    // can therefore call this each time without undoing widths the user has dragged.
    if (!m_logic->formats.formatPending && !m_appliedFormat.isEmpty())
        return;
    if (auto f = m_logic->listFormats()) {
        // Set before the columns are sized, since sizeListColumns() returns at once while this is
        // empty. When the logic gives no format, columns and text stay as they are.
        m_appliedFormat = *f;
        sizeListColumns();
        const auto& cols = m_logic->model().columns();
        for (int i = 0; i < cols.size(); ++i)
            m_list->horizontalHeader()->setSectionResizeMode(i, cols[i].resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
}

// The format's widths are in units of the list's font: a list whose font
// changes after its format was applied (the list font comes with the
// drawer's look) sizes its columns again, so that every drawer's columns
// hold their titles alike.
void MainWindow::sizeListColumns()
{
    if (m_appliedFormat.isEmpty())
        return;
    // The 10 pixels added to each width here are taken off again in currentListFormat(). The two
    // have to stay equal, or the columns would grow or shrink each time a format is saved and
    // applied.
    const auto& cols = m_logic->model().columns();
    // The last column takes the rest of the list's width.
    for (int i = 0; i + 1 < cols.size() && i < m_list->horizontalHeader()->count(); ++i)
        m_list->horizontalHeader()->resizeSection(i, dialogUnitsToPixelsX(m_list, cols[i].width) + 10);
}

// Lays the window out for the drawer in the context, which has to be set by the logic beforehand.
// The drawer's settings are loaded first because the panel's colours, heading and buttons are
// taken from them, and refreshDisplay() comes last to show captions, title and tag count.
void MainWindow::applyDrawerToWidgets()
{
    const int drawer = m_ctx.currentDrawer;
    getNSettings(m_ctx.settings, drawer);
    prepareWindow(this, m_ctx);
    // Tips and icons of the drawer buttons.
    const char16_t* noteButtons[6] = {u"RED", u"ORANGE", u"BLACK", u"GREEN", u"BLUE", u"PURPLE"};
    for (int i = 0; i < 6; ++i) {
        auto* b = static_cast<QPushButton*>(control(QString::fromUtf16(noteButtons[i])));
        const int d = kNoteDrawerButtons[size_t(i)];
        // Tips go by the position of the button, icons by the number of the drawer less one:
        // drawer 8 has icon 7 and Contacts icon 1. An empty tip leaves the text that build() gave
        // the button.
        if (!m_logic->drawerTips[size_t(i)].isEmpty())
            b->setToolTip(m_logic->drawerTips[size_t(i)]);
        const QIcon icon = iconFor(drawerButtonIcon(d, m_logic->drawerIcons[size_t(d - 1)], d == drawer));
        b->setIcon(icon);
        QFont f = b->font();
        f.setBold(d == drawer);
        b->setFont(f);
    }
    static_cast<QPushButton*>(control(QStringLiteral("APPOINTMENTS")))->setIcon(iconFor(m_logic->drawerIcons[7]));
    static_cast<QPushButton*>(control(QStringLiteral("PHONE")))->setIcon(iconFor(m_logic->drawerIcons[1]));
    control(QStringLiteral("IMPORTEXPORT"))->setVisible(drawer == 2);

    if (drawer == 8) {
        m_sheet->setCurrentWidget(m_tabCal);
        m_letters->hide();
    } else {
        m_sheet->setCurrentWidget(m_tabData);
        m_letters->show();
    }
    control(QStringLiteral("ADJAPPOINTMENT"))->setVisible(drawer == 8);
    control(QStringLiteral("DAYVIEW:BUTTON"))->setVisible(drawer == 8);
    m_grid->setMonth(m_logic->workingDate, m_logic->today(), m_ctx.settings.registry, m_ctx.settings.ns);
    m_workingDate->setText(formatDate(m_logic->workingDate, u"D18"));
    applyListFormat();
    // The calendar opens at the working date. The other drawers keep the row that the refill has
    // chosen.
    if (drawer == 8)
        selectRow(m_logic->locateWorkingDate());
    m_list->setFocus();
    refreshDisplay();
}

// Runs when the logic has filled the list anew. As it moves the selection to the first row, a
// caller that wants to stay on an entry has to note its sysId before the refill and select its row
// afterwards, as runUpdate() and notify() do.
void MainWindow::onListRefilled()
{
    if (m_started || m_list)
        applyListFormat();
    // The list starts at its top with its first row selected.
    if (m_logic->model().rowCount() > 0)
        selectRow(0);
    else
        selectRow(-1);
    const bool rows = m_logic->model().rowCount() > 0;
    // The tag buttons need both a row to work on and a service to do it, so they are set again
    // with each refill.
    for (const char* n : {"TAGONE", "UNTAGONE", "FLIPONE", "PREVTAG", "TAGALL", "UNTAGALL", "FLIPALL", "NEXTTAG"})
        if (QWidget* w = control(QLatin1String(n)))
            w->setEnabled(rows && bool(m_services.tagAction));
}

void MainWindow::useListModel()
{
    if (!m_list)
        return;
    EntryListModel* model = &m_logic->model();
    // The cast holds because the list is given no other kind of model, here or in build().
    auto* old = static_cast<EntryListModel*>(m_list->model());
    if (old == model)
        return;
    // The model takes the columns shown, so that the column header keeps the
    // widths the user left until the drawer's own format is applied.
    if (model->columns() != old->columns())
        model->setColumns(old->columns());
    // setModel() makes a new selection model but does not delete the old one, which would
    // otherwise stay behind at each switch. It goes by deleteLater(), in case one of its signals
    // is still being handled.
    QItemSelectionModel* oldSelection = m_list->selectionModel();
    m_list->setModel(model);
    if (oldSelection && oldSelection != m_list->selectionModel())
        oldSelection->deleteLater();
    // Without this, a row chosen in the new model would reach neither the panel nor the followers.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &MainWindow::onCurrentRowChanged);
}

// Sets the row from code and keeps list, logic and panel together. A row outside 0 to rowCount -
// 1, such as the -1 of a search that found nothing, clears the selection.
void MainWindow::selectRow(int row)
{
    if (!m_list)
        return;
    if (row < 0 || row >= m_logic->model().rowCount()) {
        m_list->selectionModel()->clearCurrentIndex();
        m_list->clearSelection();
        // Clearing the current index sends a signal only if there was one, so the logic and the
        // panel are told here in any case.
        m_logic->newSelection(-1);
        updatePanel();
        return;
    }
    const QModelIndex idx = m_logic->model().index(row, 0);
    // Qt sends no currentRowChanged for the row that is already current, yet the same number may
    // stand for another entry by now. The logic and the panel are therefore told directly.
    if (m_list->currentIndex().row() == row) {
        m_logic->newSelection(row);
        updatePanel();
    } else {
        m_list->setCurrentIndex(idx);   // onCurrentRowChanged takes it
    }
    m_list->selectRow(row);
    m_list->scrollTo(idx, QAbstractItemView::PositionAtCenter);
}

void MainWindow::onCurrentRowChanged()
{
    // An invalid index has row -1, which tells the logic that no entry is chosen. This comes
    // before the other two calls because both work from selected().
    m_logic->newSelection(m_list->currentIndex().row());
    updatePanel();
    sendFollowers(m_ctx, followerMailbox(), m_logic->selected(), m_logic->workingDate);
}

// Shows the logic's chosen entry in the sheet, the buttons and the note. newSelection() has to run
// first, since the address, the contact fields and the button states shown here are the ones the
// logic holds for that entry; headings and colours come from the drawer's settings.
void MainWindow::updatePanel()
{
    MainWindowLogic& l = *m_logic;
    const NotesRecord& e = l.selected();
    const DrawerSettings& ns = m_ctx.settings.ns;
    const int drawer = m_ctx.currentDrawer;

    // Long texts are cut to the window, whole in the tip.
    setElidedText(m_appointment, l.appointment);
    setElidedText(m_filterDesc, l.filterDesc);
    {
        QPalette p = m_filterDesc->palette();
        // A category background of -1 stands for no colour of its own, and the drawer's background
        // is used. In drawer 8 the appointment line above the list takes the same two colours.
        p.setColor(QPalette::Window, resolvedColour(l.categoryBg == -1 ? ns.bg : l.categoryBg));
        p.setColor(QPalette::WindowText, resolvedColour(l.categoryFg));
        m_filterDesc->setPalette(p);
        if (drawer == 8)
            m_appointment->setPalette(p);
    }
    static_cast<WrappedLabelBox*>(m_addressHolder)->setText(l.addressBox);
    m_contactPrompt->setText(ns.nName.trimmed());
    const QString values[5] = {formatPattern(e.phoneNumber, u"P(###) ###-####PB"), formatPattern(e.phoneNumber2, u"P(###) ###-####PB"),
                               formatPattern(e.cellNumber, u"P(###) ###-####PB"), formatPattern(e.faxNumber, u"P(###) ###-####PB"),
                               e.eMail.trimmed()};
    // A field that is not wanted is hidden together with its prompt, so no prompt stands without a
    // value.
    const bool shown[5] = {l.contactFields.phone, l.contactFields.phone2, l.contactFields.cell, l.contactFields.fax, l.contactFields.email};
    for (int i = 0; i < 5; ++i) {
        setElidedText(m_fields[i], values[i]);
        m_fields[i]->setVisible(shown[i]);
        m_fieldPrompts[i]->setVisible(shown[i]);
    }
    const PanelButtons& b = l.buttons;
    // Whether a button is visible depends on the entry or the drawer, whether it is enabled on its
    // service. A button without a service is thus shown greyed and not hidden. A name that no
    // control has is passed over.
    auto showIf = [this](const char* name, bool visible, bool available = true) {
        if (QWidget* w = control(QLatin1String(name))) {
            w->setVisible(visible);
            w->setEnabled(available);
        }
    };
    // A bottom-row button that comes and goes with the chosen entry keeps its
    // slot while hidden, so no other button moves under the mouse; one the
    // drawer never shows gives its slot up.
    auto keepSlot = [this](const char* name, bool keep) {
        if (QWidget* w = control(QLatin1String(name)); w && w->sizePolicy().retainSizeWhenHidden() != keep) {
            QSizePolicy policy = w->sizePolicy();
            policy.setRetainSizeWhenHidden(keep);
            w->setSizePolicy(policy);
        }
    };
    for (const char* name : {"FOLDER", "SHELLEXECUTE", "INTERNET", "APPNAME", "MOVE", "POSTIT", "LOADTAGS", "SAVETAGS"})
        keepSlot(name, true);
    // For these four the drawer and its settings decide, not the entry, so the gaps in the row
    // change only when the drawer or its settings do.
    keepSlot("SENDEMAIL", !panelHidesContact(ns));
    keepSlot("IMAGE", ns.hideImage == 0);
    keepSlot("SETAPPOINTMENT", drawer != 8);
    keepSlot("ADDLOG", ns.hideLog == 0);
    const bool open = bool(m_services.openDocument);
    showIf("FOLDER", b.folder, open);
    showIf("SHELLEXECUTE", b.document, open);
    showIf("INTERNET", b.internet, open);
    showIf("APPNAME", b.application, open);
    showIf("SENDEMAIL", b.sendEmail, bool(m_services.sendEmail) || bool(m_services.mailSubject));
    showIf("IMAGE", b.image, bool(m_services.showTagged));
    showIf("MAPQUEST", l.contactFields.mapQuest && b.mapQuest, bool(m_services.mapQuest));
    showIf("SETAPPOINTMENT", b.setAppointment, bool(m_services.entryForm));
    showIf("ADJAPPOINTMENT", b.adjAppointment, bool(m_services.timePick));
    showIf("DAYVIEW:BUTTON", b.dayView, bool(m_services.dayView));
    showIf("MOVE", b.entryActions, bool(m_services.multiTag));
    showIf("POSTIT", b.entryActions, bool(m_services.showTagged));
    showIf("LOADTAGS", b.entryActions, bool(m_services.loadTags));
    showIf("SAVETAGS", b.entryActions, bool(m_services.saveTags));
    showIf("ADDLOG", b.addLog, bool(m_services.logForm));
    showIf("LOGBUTTON", b.logButton, bool(m_services.logBrowse));
    // The names run from SKYPE:B1 to SKYPE:B3. The temporary byte array behind constData() lives
    // until the call is over, which is as long as showIf needs the name.
    for (int i = 0; i < 3; ++i)
        showIf(QStringLiteral("SKYPE:B%1").arg(i + 1).toLatin1().constData(), b.dial[i], open);
    // Insert works in an empty list too, while Change and Delete need a row.
    const bool rows = l.rowCount > 0;
    showIf("INSERT", true, bool(m_services.entryForm));
    showIf("CHANGE", true, bool(m_services.entryForm) && rows);
    showIf("DELETE", true, bool(m_services.entryForm) && rows);
    showIf("COPYIMAGE", !e.imageName.trimmed().isEmpty(), bool(m_services.copyImage));

    // The note text, unless it is enciphered.
    if (e.encrypt) {
        m_note->hide();
        m_cryptString->show();
    } else {
        m_note->show();
        m_cryptString->hide();
        setNoteFont(m_note, Look::of(m_ctx.settings, drawer), e.fixedFont != 0, 3);
        // The read-only note takes its text into its document, shown from its
        // top: the editor's own setPlainText lays the text out once more to
        // give all of it the typing format.
        m_note->document()->setPlainText(panelNoteText(e));
        m_note->verticalScrollBar()->setValue(0);
        m_note->horizontalScrollBar()->setValue(0);
    }
    // The letter follows the chosen entry. A value below 0 means there is no letter to show, and
    // drawer 8 has its letter bar hidden. Signals are held because this is not a choice by the
    // user.
    if (l.letterTab >= 0 && l.letterTab != m_letters->currentIndex() && drawer != 8) {
        const QSignalBlocker block(m_letters);
        static_cast<LetterTabBar*>(m_letters)->showTab(l.letterTab);
    }
    // Set before the drawing, and kept because eventFilter() needs the name when the label gets a
    // new size later.
    m_imageName = e.imageName.trimmed();
    showPicture();
}

// The entry's picture fitted to its box; drawn again when the box takes
// another size (the window laid out after a start shows it at its full size).
void MainWindow::showPicture()
{
    if (m_imageName.isEmpty()) {
        // Cleared only when it shows something: clearing repaints the picture's whole box.
        if (!m_image->pixmap().isNull() || !m_image->text().isEmpty())
            m_image->clear();
        m_imageSize = QSize();
        return;
    }
    // Noted before setPixmap(), which changes the label's size hint and so may bring a resize;
    // eventFilter() compares the new size with this one.
    m_imageSize = m_image->size();
    // Fitted here, not through an icon: an icon puts the pixmap it gives into
    // Qt's shared picture cache under its own key, and each show makes a new
    // icon, so every show added an entry that is never asked for again (up to
    // the cache's bound, pushing out the pictures the style keeps there).
    m_image->setPixmap(fittedPicture(pictureFor(m_imageName), m_imageSize, m_image->devicePixelRatioF()));
}

// Renews what does not hang on one entry alone: title, captions, range radios, tips, tag count,
// letter tab and the followers. Callers change the logic first and call this last. The entry's own
// fields are the business of updatePanel().
void MainWindow::refreshDisplay()
{
    MainWindowLogic& l = *m_logic;
    const int drawer = m_ctx.currentDrawer;
    // The settings carry the number of the drawer they were read for, so they are loaded again
    // only when the context has moved to another one.
    if (m_ctx.settings.ns.id != drawer)
        getNSettings(m_ctx.settings, drawer);
    applyListFormat();
    m_goToday->setText(formatDate(l.today(), u"D17").trimmed());
    // The sun button's tip holds the working date's times for the current
    // place; without a place the button is hidden.
    if (QWidget* sun = control(QStringLiteral("SUNRISE")); sun && m_services.sunTimes) {
        const QString tip = m_services.sunTimes(m_ctx, l.workingDate);
        sun->setVisible(!tip.isEmpty());
        if (!tip.isEmpty())
            sun->setToolTip(tip);
    }
    // Either of the two counts as a filter that can be switched off.
    control(QStringLiteral("CLEARFILTER"))->setVisible(l.categoryFilter != 0 || l.noCategory);
    setWindowTitle(l.title());
    l.settleLetterTabs();
    if (l.letterTab >= 0 && drawer != 8) {
        const QSignalBlocker block(m_letters);
        static_cast<LetterTabBar*>(m_letters)->showTab(l.letterTab);
    }
    const QString* caps[4] = {&l.captions.year, &l.captions.month, &l.captions.week, &l.captions.day};
    const QString* tips[4] = {&l.captions.yearTip, &l.captions.monthTip, &l.captions.weekTip, &l.captions.dayTip};
    const int values[4] = {RangeYear, RangeMonth, RangeWeek, RangeDay};
    for (int i = 0; i < 4; ++i) {
        m_radios[i]->setText(*caps[i]);
        // A new caption takes the button's key with it (a button's key is
        // its caption's mnemonic): Ctrl+1 to Ctrl+4 again.
        m_radios[i]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        m_radios[i]->setToolTip(*tips[i]);
        // Does not run the radio's handler, which listens for clicks only.
        if (values[i] == l.dateRange)
            m_radios[i]->setChecked(true);
    }
    control(QStringLiteral("YEARMINUS"))->setToolTip(l.arrows.prevYear);
    control(QStringLiteral("MONTHMINUS"))->setToolTip(l.arrows.prevMonth);
    control(QStringLiteral("MONTHPLUS"))->setToolTip(l.arrows.nextMonth);
    control(QStringLiteral("YEARPLUS"))->setToolTip(l.arrows.nextYear);
    // Brings tagCountStr up to date before it is shown on the next line.
    l.tagCountText();
    m_tagCount->setText(l.tagCountStr);
    // The followers hear of a new image, entry or working date.
    sendFollowers(m_ctx, followerMailbox(), l.selected(), l.workingDate);
    // Written over the filter text that updatePanel() put there, so an empty list says so; the
    // next updatePanel() brings the filter text back.
    if (l.rowCount == 0)
        setElidedText(m_filterDesc, QStringLiteral("-- No Records --"));
    // Closing down, the window has left the registry: a form or the move
    // window closing after it still refills the list, but has no row to update.
    if (!m_reallyClose)
        updateMyWindow(m_ctx, *this, m_ctx.threadInfo.ownSysId);
}

// Opens the form to insert, change or delete an entry, or starts the deletion of all tagged ones.
// The services answer through a callback that may come much later, and m_busy turns down further
// requests until then, so each callback has to clear it.
void MainWindow::runUpdate(int request)
{
    if (m_busy)
        return;
    if (!m_logic->beforeUpdate(request)) {
        // Two or more tagged entries: they are deleted together.
        if (m_logic->multiTagDeletePending() && m_services.multiTagDelete) {
            m_busy = true;
            m_services.multiTagDelete(m_ctx, this, [this](int) {
                m_busy = false;
                m_logic->refill();
                refreshDisplay();
            });
        }
        return;
    }
    if (!m_services.entryForm)
        return;
    // Change and Delete need a chosen entry; Insert goes on with none.
    if (request != InsertRecord && m_logic->selected().sysId == 0)
        return;
    // Set before the call and not after it: a form that answers before it returns would otherwise
    // leave the flag on for good.
    m_busy = true;
    const int32_t keep = m_logic->selected().sysId;
    m_services.entryForm(m_ctx, this, {QString(), m_logic->workingDate, 0}, [this, keep, request](int response) {
        m_busy = false;
        // The form leaves the new entry in the context's buffer; the refill
        // below selects a row and so rewrites that buffer: take the id first.
        const int32_t target = request == InsertRecord ? m_ctx.cursors().notes.rec().sysId : keep;
        m_logic->afterUpdate(response);   // the form's delete hands a series on itself
        m_logic->refill();
        // Found by its id, since the refill may have put the entry in another row. An entry that
        // was deleted, or that the list does not show, has no row here, and the first row chosen
        // by the refill stays.
        const int row = m_logic->model().rowOfSysId(target);
        if (row >= 0)
            selectRow(row);
        m_list->setFocus();
        refreshDisplay();
    });
}

void MainWindow::callLookup()
{
    if (!m_services.categoryLookup)
        return;
    // The lookup and this window exchange the category through m_ctx.cat: the present filter goes
    // in, and after RequestCompleted the picked category is read from the same place.
    m_ctx.cat.sysId = m_logic->categoryFilter;
    m_ctx.request = SelectRecord;
    m_services.categoryLookup(m_ctx, this, [this](int response) {
        if (response == RequestCompleted) {
            m_logic->setCategoryFilter(m_ctx.cat);
        } else {
            m_ctx.cat.sysId = 0;
            m_logic->noCategory = false;
        }
        refreshDisplay();
    });
}

void MainWindow::clearFilter()
{
    m_logic->clearCategoryFilter();
    refreshDisplay();
}

void MainWindow::tick()
{
    // No tick arrives while this one runs; the next comes 5 hundredths after it.
    m_timer->stop();
    // One time is taken for the whole tick, so that the clock, the pass and the tray retry agree.
    const QDateTime now = m_ctx.program().clock().now();
    m_mainTimer->showClock(now);
    // While a long write runs on a thread of its own (a delete), the full
    // pass and the reminder check wait for it: a read of the files at its
    // commit would hold the window until the commit is done. The clock and
    // the tray read no file and go on.
    if (!m_ctx.program().storage().writeAwayRunning())
        m_mainTimer->passOrCheck(now);
    m_trayKeeper->retryIfDue(clockFromTime(now.time()));
    // Tested at the end because something done in this tick may have closed the window; a timer
    // started now would run on after the close-down.
    if (!m_reallyClose)
        m_timer->start(MainTimer::kIntervalMs);
}

// Handles the messages other windows send to this one. What the parameter means depends on the
// code: for Refresh and Deleted it is the drawer that changed.
void MainWindow::notify(int code, int senderThread, int32_t parameter)
{
    switch (code) {
    // Posted, so that the window does not close while this call is still running.
    case Notify::Close: postClose(); break;
    case Notify::Minimize: setMinimized(true); break;
    case Notify::Refresh:
    case Notify::Deleted:
        // A change in another drawer does not touch the list on the screen. For the open one the
        // entry's id is kept over the refill; if the entry is gone, the first row stays chosen.
        if (parameter == m_ctx.currentDrawer) {
            const int32_t keep = m_logic->selected().sysId;
            m_logic->refill();
            const int row = m_logic->model().rowOfSysId(keep);
            if (row >= 0)
                selectRow(row);
            refreshDisplay();
        }
        break;
    case Notify::Restore:
    case Notify::DefaultSize:
        // The redraw is needed only when the common handler reports that it dealt with the
        // message.
        if (handleNotification(m_ctx, *this, code, parameter, 0))
            refreshDisplay();
        break;
    case Notify::NextViewer:
        if (m_services.showNextTagged)
            m_services.showNextTagged(m_ctx);
        break;
    case Notify::FollowPostIt:
    case Notify::FollowImage:
    case Notify::FollowDayView:
    case Notify::UnfollowPostIt:
    case Notify::UnfollowImage:
    case Notify::UnfollowDayView:
        handleFollowerNotify(m_ctx, followerMailbox(), code, senderThread, parameter);
        // A follower that announced itself gets the current selection at once.
        sendFollowers(m_ctx, followerMailbox(), m_logic->selected(), m_logic->workingDate);
        break;
    case Notify::ClearTags:
        if (m_services.tags.freeTags)
            m_services.tags.freeTags();
        // Read again after the tags are gone, which also puts the selection back on the first row.
        m_logic->refill();
        refreshDisplay();
        break;
    case Notify::TagsChanged:
        // Changed tags need no new rows, so a repaint and a new count do, and the selection and
        // the scroll position stay.
        m_list->viewport()->update();
        m_logic->tagCountText();
        m_tagCount->setText(m_logic->tagCountStr);
        break;
    default: break;
    }
}

} // namespace kn
