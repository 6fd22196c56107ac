// Every window of the program, opened as the program opens it on a 1024 x 768
// screen: it fits the screen less a 24-pixel panel with every control on it,
// no two shown controls answer the same Alt letter, Escape closes it as its
// Close or Cancel does, and a window with a place of its own reopens where it
// was left and comes back on the screen from a place left on a larger one.
// A new window joins the list in windowList().
#include "calculator/ui/calculatorwindow.h"
#include "calculator/ui/tokenwindows.h"
#include "core/look/ui/mymessage.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/paths.h"
#include "core/startup/ui/selectcolor.h"
#include "dates/appointments/ui/appointmentsbrowse.h"
#include "dates/ui/calendarwindow.h"
#include "dates/ui/dayviewwindow.h"
#include "dates/ui/timepickwindow.h"
#include "drawers/buttons/ui/timeroptions.h"
#include "drawers/categories/ui/categoriesbrowse.h"
#include "drawers/drawerfixture.h"
#include "drawers/quicknote/ui/quicknote.h"
#include "drawers/tags/ui/multitag.h"
#include "drawers/tags/ui/multitagnotetype.h"
#include "drawers/tags/ui/tagactions.h"
#include "drawers/threadsview/ui/threadsview.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/viewers/ui/desktopnote.h"
#include "drawers/viewers/ui/imageview.h"
#include "drawers/viewers/viewerblock.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/email/ui/emailwindows.h"
#include "exchange/options/colourgroup.h"
#include "exchange/options/ui/optionswindows.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "exchange/printhelp/ui/printhelpwindows.h"
#include "notes/buttons/ui/addressblockwindow.h"
#include "notes/encryption/ui/encryptionwindow.h"
#include "notes/logs/ui/logbrowse.h"
#include "notes/logs/ui/logform.h"
#include "notes/ui/noteform.h"
#include "platform/inifile.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <map>

using namespace kn;
using ktest::q;

namespace {

// The screen less the panel a desktop keeps at its bottom.
const QRect kWorkArea(0, 0, 1024, 768 - 24);

struct WindowCase {
    const char* name;
    std::function<void()> open;   // opens the window as the program does
    QString place;                // its INI section, when it keeps its place
    bool escapeCloses = true;     // it has Close or Cancel
};

class AllWindows : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
        setMessageHook([](const MessageRequest& r) { return r.defaultButton; });
        program.mainThread = ctx->threadNumber();
        ctx->currentDrawer = 2;
        getNSettings(ctx->settings, 2);
        // Contacts with entries widen what the main window shows.
        for (const char* n : {"Lee, Ann", "Brook, Tom", "Hale, Vera"}) {
            NotesRecord r;
            r.nDate = 2;
            r.nName = q(n);
            r.firstName = q(n).section(u',', 1).trimmed();
            r.lastName = q(n).section(u',', 0, 0);
            r.address1 = q("12 Northfield Road");
            r.city = q("Brackley");
            r.nNote = QByteArray("A note of some length to fill the text of the entry.");
            contact = addEntry(r);
        }
        appointment = addEntry(day(2024, 3, 13), q("Dentist"), 0, 1000 * 360 + 1);
        csvFile = dir.file(q("contacts.csv"));
        QFile csv(csvFile);
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("\"MYN:FirstName\",\"MYN:LastName\"\r\n\"Ann\",\"Lee\"\r\n");
        host.resize(400, 300);
        host.move(300, 200);
        host.show();
    }
    void TearDown() override
    {
        closeAll();
        csvFileDialogs() = savedDialogs;
        setMessageHook({});
        DrawerFixture::TearDown();
    }
    void closeAll()
    {
        for (int pass = 0; pass < 3; ++pass) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &host && w->isVisible())
                    w->close();
            ktest::settle();
        }
    }
    ViewerBlock block(int32_t id, const QString& title, int drawer = 2)
    {
        ViewerBlock b;
        b.imagePrefix = q("MYM");
        b.imageSysId = id;
        b.imageTitle = title;
        b.caller = ctx->threadNumber();
        b.category = drawer;
        return b;
    }
    // The window that `open` shows: the newest shown top-level window.
    QWidget* opened(const std::function<void()>& open)
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        open();
        ktest::settle();
        QWidget* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu*>(w))
                found = w;
        if (!found)
            found = QApplication::activeModalWidget();
        return found;
    }

    std::vector<WindowCase> windowList();

    QString csvFile;
    CsvFileDialogs savedDialogs = csvFileDialogs();
    QWidget host;
    int32_t contact = 0, appointment = 0;
    MainWindow* main = nullptr;
    ColourGroup colours;
    QPrinter printer;
};

std::vector<WindowCase> AllWindows::windowList()
{
    Context& c = *ctx;
    const QString pdfs = dir.path();
    return {
        {"main window",
         [this] {
             main = new MainWindow(*ctx);
             main->setAttribute(Qt::WA_DeleteOnClose);
             main->start();
             main->show();
             // The contacts, whose entries make the widest list.
             main->findChild<QAbstractButton*>(q("PHONE"))->click();
         },
         {}, false},
        {"quick note", [this] { startQuickNote(program, q("2")); }, {}, false},
        {"desktop note", [this] { startDesktopNote(program, block(contact, q("Hale, Vera"))); }, {}, false},
        {"image view", [this] { startImageView(program, block(contact, q("Hale, Vera"))); }, q("Win:ImageView"), true},
        {"threads view", [this] { startThreadsView(program); }, q("Brw:ThreadQ"), true},
        // The categories browse reads its place and never writes it.
        {"cascade", [&c, this] { showMeWhere(c, WinNewNote, 2, &host); }, q("ShowMeWhere"), true},
        {"window details",
         [&c, this] {
             ThreadQRecord row;
             row.sysId = 7;
             row.winTitle = q("Quick note");
             showThreadDetails(c, row, &host);
         },
         q("Frm:ThreadQ"), true},
        {"drawer picker", [&c, this] { pickNoteDrawer(c, &host, [](int) {}); }, {}, true},
        {"timer options",
         [this] {
             QuickNote* note = startQuickNote(program, q("2"));
             openNoteTimerOptions(note->context(), note, {});
         },
         {}, true},
        {"contact import",
         [&c, this] {
             csvFileDialogs().chooseImport = [this](QWidget*) { return csvFile; };
             importData(c, &host, {}, {});
         },
         {}, true},
        {"categories browse", [&c, this] { openCategoryLookup(c, &host); }, {}, true},
        {"category form",
         [&c, this] {
             c.request = InsertRecord;
             openCategoryForm(c, &host, 2);
         },
         q("Frm:Categories"), true},
        {"tag lists", [&c, this] { openTagSetBrowse(c, &host, {}); }, {}, true},
        {"tag list name", [&c, this] { openTagSetName(c, &host, true, {}, {}); }, {}, true},
        {"move tagged entries", [&c, this] { openMultiTag(c, &host); }, q("Win:MultiTag"), true},
        {"delete tagged entries", [&c, this] { openMultiTagDelete(c, &host); }, q("Win:MultiTagDelete"), true},
        {"change note type", [&c, this] { openChangeNoteType(c, &host, 2, {}); }, {}, true},
        {"entry form",
         [&c, this] {
             c.request = InsertRecord;
             openNoteForm(c, &host, QString(), 8, day(2024, 3, 13));
         },
         q("FRM:MyNotes"), true},
        {"contact form",
         [&c, this] {
             c.request = InsertRecord;
             openNoteForm(c, &host, QString(), 2, 0);
         },
         q("FRM:MyNotes"), true},
        {"log browse", [this] { startLogBrowse(program, q("2"), QString()); }, q("Brw:LogFile"), true},
        {"log form",
         [&c, this] {
             c.cursors().notes.rec().sysId = contact;
             c.cursors().notes.fetch(SysIdKey);
             c.request = InsertRecord;
             openLogForm(c, &host, {});
         },
         q("Frm:LogFile"), true},
        {"encryption",
         [&c, this] { winEncryption(c, &host, 1, QByteArray("text"), false, SecretText(), {}); }, {}, true},
        {"address block",
         [this] {
             NotesRecord r;
             r.firstName = q("Ann");
             r.lastName = q("Lee");
             openAddressBlock(r, &host);
         },
         {}, true},
        {"day view", [this] { startDayView(program, day(2024, 3, 13), ctx->threadNumber()); }, q("BRW:DayView"), true},
        {"calendar", [&c, this] { openCalendar(c, &host, day(2024, 3, 13), {}); }, {}, false},
        {"time picker",
         [&c, this] { openTimePick(c, &host, TimePickValues{}, q("Pick a time"), {}); }, q("Win:TimePick"), true},
        {"appointments browse", [&c, this] { openAppointmentsBrowse(c, &host); }, q("BRW:Dates"), true},
        // The purge starts as its window opens; held back here, it deletes
        // nothing and its window stays up to be looked at.
        {"purge progress",
         [&c, this] {
             auto* w = new PurgeProgress(c, 365, &host, {});
             w->findChild<QTimer*>()->stop();
             w->show();
         },
         {}, true},
        {"calculator", [this] { startCalculator(program, q("9")); }, q("Win:Calculator"), true},
        {"token browse", [&c, this] { openTokenBrowse(c, &host, {}); }, q("Brw:CalcTokens"), true},
        {"token form",
         [&c, this] {
             c.cursors().calcTokens.clear();
             openTokenForm(c, &host, InsertRecord, {});
         },
         q("Frm:CalcTokens"), true},
        {"token prompt",
         [&c, this] {
             auto* p = new TokenPrompt(c, &host, q("Rate per hour"), q("?"));
             p->setAttribute(Qt::WA_DeleteOnClose);
             p->open();
         },
         q("Win:PromptTokParm"), true},
        {"options", [&c, this] { openOptionsWindow(c, &host, 0, {}); }, {}, true},
        {"colour window",
         [&c, this] {
             auto* w = new ColourWindow(c.settings, q("Contacts"), colours, 0, &host);
             w->setAttribute(Qt::WA_DeleteOnClose);
             w->open();
         },
         {}, true},
        {"colour picker",
         [&c, this] { selectColor(c.program(), 0x0000FF, q("Select Foreground Color"), &host, {}); }, {}, true},
        {"colour chart", [] { openColourChart(); }, {}, true},
        {"theme window", [&c, pdfs, this] { openThemeWindow(c.settings, 2, pdfs, &host, {}); }, {}, true},
        {"import / export", [&c, this] { (new ImportExportWindow(c, &host, {}))->open(); }, {}, true},
        {"contact export", [&c, this] { (new ExportWindow(c, &host, {}))->show(); }, {}, true},
        // Its Cancel asks the run to stop; the run closes it.
        {"progress",
         [this] {
             auto* w = new CsvProgressWindow(&host, q("Importing"));
             w->setAttribute(Qt::WA_DeleteOnClose);
             w->setPercent(40);
             w->show();
         },
         {}, false},
        {"enter picture", [this] { enterPicture(&host, q("##-##"), [](const QString&) {}); }, {}, true},
        {"send e-mail", [&c, this] { sendTheEMail(c, &host, q("2"), q("ann@example.com")); }, q("SendTheEMail"), true},
        {"bulk e-mail",
         [&c] {
             auto* w = new BulkEmailWindow(c, nullptr, std::nullopt, [](bool) {});
             w->show();
         },
         {}, true},
        {"mail subject", [&c, this] { getMailSubject(c, &host, q("ann@example.com")); }, q("Win:GetMailSubject"), true},
        {"print menu", [this] { startPrintReports(program, q("2")); }, q("Win:PrintReports"), true},
        {"label preview",
         [this] {
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(dir.file(q("labels.pdf")));
             auto labels = std::make_shared<const std::vector<LabelLines>>(
                 std::vector<LabelLines>{{q("Ann Lee"), q("12 Northfield Road"), q("Brackley"), {}}});
             auto* p = new LabelPreview(&printer, labels, 10, 3, &host);
             p->setAttribute(Qt::WA_DeleteOnClose);
             p->open();
         },
         {}, true},
        {"help", [this] { startMainHelp(program); }, {}, true},
        {"about box", [this] { showSplash2(1, &host); }, {}, true},
        {"system information", [this] { showUserConfig(&host); }, {}, true},
        {"message box",
         [this] {
             auto* m = new MyMessage({q("First line|second line|third line"), q("Note"), {}, q("3"), 0, 0}, &host);
             m->setAttribute(Qt::WA_DeleteOnClose);
             m->open();
         },
         q("MyMessage"), true},
    };
}

// The control's rectangle on the screen, and whether it can be reached
// there: a control inside a scroll area's viewport is reached by scrolling.
bool scrolled(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

QString describe(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() + u' ' + u'"' + text + u'"';
}

// What does not fit: the window's size, then every shown control outside the work area.
QStringList outside(QWidget* window)
{
    QStringList out;
    const QRect frame = window->frameGeometry();
    if (frame.width() > kWorkArea.width() || frame.height() > kWorkArea.height())
        out << q("window %1 x %2").arg(frame.width()).arg(frame.height());
    if (!kWorkArea.contains(frame))
        out << q("window at %1,%2").arg(frame.x()).arg(frame.y());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || w->window() != window || w->width() <= 1 || w->height() <= 1
            || scrolled(w, window))
            continue;
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!kWorkArea.contains(r) || !window->rect().contains(inWindow))
            out << describe(w);
    }
    return out;
}

// Alt letters that more than one shown control answers to. A prompt whose
// buddy is the button of its key is one control with it.
QStringList sharedAltLetters(QWidget* window)
{
    std::map<QChar, QStringList> byLetter;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && qobject_cast<QAbstractButton*>(l->buddy())
            && altLetterOf(l->buddy()).isNull())
            continue;
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i) && !altLetter(bar->tabText(i)).isNull())
                    byLetter[altLetter(bar->tabText(i))] << u"tab \"" + bar->tabText(i) + u'"';
            continue;
        }
        QChar letter = altLetterOf(w);
        if (auto* g = qobject_cast<QGroupBox*>(w); g && g->isCheckable())
            letter = altLetter(g->title());
        if (!letter.isNull())
            byLetter[letter] << describe(w);
    }
    QStringList out;
    for (const auto& [letter, controls] : byLetter)
        if (controls.size() > 1)
            out << QString(letter) + u": " + controls.join(q(" / "));
    return out;
}

// Pages that scroll sideways: a page in a scroll area is laid out to the
// screen's width and scrolls only down.
QStringList scrollingSideways(QWidget* window)
{
    QStringList out;
    for (QScrollArea* area : window->findChildren<QScrollArea*>())
        if (area->isVisible() && area->window() == window && area->horizontalScrollBar()->isVisible())
            out << q("a page scrolls sideways by %1 px").arg(area->horizontalScrollBar()->maximum());
    return out;
}

// A check on every page of the window's tabs.
QStringList onEveryPage(QWidget* window, QStringList (*check)(QWidget*))
{
    QStringList out = check(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible() || tabs->window() != window)
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i) || i == was)
                continue;
            tabs->setCurrentIndex(i);
            for (const QString& found : check(window))
                out << u"page \"" + tabs->tabText(i) + u"\" " + found;
        }
        tabs->setCurrentIndex(was);
    }
    return out;
}

void pressEscape(QWidget* window)
{
    window->activateWindow();
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    ktest::settle();
}

std::string listed(const QStringList& items)
{
    return items.join(QStringLiteral("; ")).toStdString();
}

TEST_F(AllWindows, FitTheScreenAnswerTheirKeysAndKeepTheirPlaces)
{
    for (const WindowCase& wc : windowList()) {
        SCOPED_TRACE(wc.name);
        QPointer<QWidget> w = opened(wc.open);
        if (!w) {
            ADD_FAILURE() << wc.name << " did not open";
            continue;
        }
        // KTEST_WINDOW_PICTURES=<folder> keeps a picture of each window to look at.
        if (const QString pictures = qEnvironmentVariable("KTEST_WINDOW_PICTURES"); !pictures.isEmpty())
            w->grab().save(pictures + u'/' + QString::fromLatin1(wc.name).replace(u' ', u'_').remove(u'/') + u".png");
        // A maximised window is laid over the work area by the window system.
        if (w->isMaximized()) {
            const QRect f = w->frameGeometry(), g = w->geometry();
            w->setGeometry(kWorkArea.marginsRemoved(QMargins(g.x() - f.x(), g.y() - f.y(), f.right() - g.right(), f.bottom() - g.bottom())));
            ktest::settle();
        }
        EXPECT_EQ(listed(outside(w)), "") << wc.name << " does not fit the screen";
        EXPECT_EQ(listed(onEveryPage(w, sharedAltLetters)), "") << wc.name << " shares Alt letters";
        EXPECT_EQ(listed(onEveryPage(w, scrollingSideways)), "") << wc.name << " does not fit across";
        if (wc.escapeCloses) {
            pressEscape(w);
            EXPECT_TRUE(!w || !w->isVisible()) << wc.name << " stays open on Escape";
        }
        closeAll();
        if (wc.place.isEmpty())
            continue;
        // Reopens where it was left.
        w = opened(wc.open);
        if (!w)
            continue;
        // A place where the whole window fits.
        w->move(std::clamp(kWorkArea.width() - w->frameGeometry().width() - 12, 0, 37), 41);
        ktest::settle();
        const QPoint left = w->frameGeometry().topLeft();
        closeAll();
        w = opened(wc.open);
        if (!w)
            continue;
        EXPECT_EQ(w->frameGeometry().topLeft(), left) << wc.name << " did not reopen where it was left";
        closeAll();
        // A place left on a larger screen comes back on this one.
        IniFile ini(appPaths().iniPath);
        const std::optional<WindowPlace> kept = ini.windowPlace(wc.place);
        if (!kept) {
            ADD_FAILURE() << wc.name << " stored no place under " << wc.place.toStdString();
            continue;
        }
        ini.putWindowPlace(wc.place, {1700, 1000, kept->width, kept->height, false});
        ini.sync();
        w = opened(wc.open);
        if (!w)
            continue;
        EXPECT_TRUE(kWorkArea.adjusted(0, 0, 0, 24).contains(w->frameGeometry()))
            << wc.name << " opened off the screen at " << w->x() << "," << w->y();
        closeAll();
    }
}

TEST_F(AllWindows, DesktopNotesOpenCentredAndEachFurtherOneBesideTheLast)
{
    QPointer<QWidget> first = opened([this] { startDesktopNote(program, block(contact, q("Hale, Vera"))); });
    ASSERT_TRUE(first);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((first->frameGeometry().center() - centre).manhattanLength(), 24);
    const int32_t other = addEntry(2, q("Lee, Ben"));
    QPointer<QWidget> second = opened([this, other] { startDesktopNote(program, block(other, q("Lee, Ben"))); });
    ASSERT_TRUE(second);
    EXPECT_NE(second->frameGeometry().topLeft(), first->frameGeometry().topLeft()) << "the second note covers the first";
    EXPECT_TRUE(kWorkArea.adjusted(0, 0, 0, 24).contains(second->frameGeometry()));
}

TEST_F(AllWindows, TheCalendarOpensOnItsDateAndEscapeChoosesNoDate)
{
    int chosen = -1;
    QPointer<QWidget> w = opened([this, &chosen] { openCalendar(*ctx, &host, day(2024, 3, 13), [&chosen](int d) { chosen = d; }); });
    ASSERT_TRUE(w);
    auto* cal = qobject_cast<CalendarWindow*>(w);
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->month().workingDate(), day(2024, 3, 13));
    pressEscape(w);
    EXPECT_EQ(chosen, 0);
}

TEST_F(AllWindows, AMessageBoxShowsItsTextAsTextWithoutMinimiseOrMaximise)
{
    MyMessage box({q("One line|and another"), q("Note"), {}, {}, 0, 0}, &host);
    EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(box.textControl()->frameShape(), QFrame::NoFrame);
    // Two lines: the scroll toggles show, inside the text's frame and off the text.
    box.show();
    ktest::settle();
    for (QToolButton* toggle : {box.upDownToggle(), box.leftRightToggle()}) {
        EXPECT_TRUE(toggle->isVisible());
        EXPECT_TRUE(box.textFrame()->geometry().contains(toggle->geometry()));
        EXPECT_FALSE(box.textControl()->geometry().intersects(toggle->geometry()));
    }
}

TEST_F(AllWindows, EnterPressesTheDefaultButtonAndEscapeTheCloseButtonOfAPlainWindow)
{
    // A window that is not a dialog gets both from its set-up.
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* ok = new QPushButton(q("&OK"), &window);
    auto* close = new QPushButton(q("&Close"), &window);
    ok->setDefault(true);
    ok->move(0, 30);
    close->move(80, 30);
    int pressed = 0, closed = 0;
    QObject::connect(ok, &QPushButton::clicked, [&pressed] { ++pressed; });
    QObject::connect(close, &QPushButton::clicked, [&closed] { ++closed; });
    setUpWindow(&window, {});
    window.show();
    field->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(closed, 1);
}

TEST_F(AllWindows, ThePrintMenuOpensBesideItsButtonUntilItHasAPlace)
{
    host.move(10, 100);   // room beside the button for the menu
    auto* print = new QPushButton(q("Print"), &host);
    print->move(20, 20);
    print->show();
    ktest::settle();
    QPointer<QWidget> menu = opened([this, print] { startPrintReports(program, q("2"), print); });
    ASSERT_TRUE(menu);
    EXPECT_GE(menu->frameGeometry().left(), print->mapToGlobal(QPoint(print->width(), 0)).x());
    EXPECT_TRUE(kWorkArea.adjusted(0, 0, 0, 24).contains(menu->frameGeometry()));
    menu->move(30, 40);
    ktest::settle();
    const QPoint left = menu->frameGeometry().topLeft();
    closeAll();
    menu = opened([this, print] { startPrintReports(program, q("2"), print); });
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->frameGeometry().topLeft(), left);
}

} // namespace
