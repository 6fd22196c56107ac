// The day view on real SQLite files and an offscreen display: the marks of a
// busy day, one window per date, following the main window's date, and a
// deleted base entry that keeps its series.
#include "dates/ui/dayviewwindow.h"

#include "core/dictionary/managers.h"
#include "core/look/ui/builtinpictures.h"
#include "dates/datesfixture.h"
#include "dates/repeatdates.h"
#include "dates/ui/datetoolswiring.h"
#include "dates/ui/timepickwindow.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/viewers/ui/desktopnote.h"
#include "drawers/viewers/ui/imageview.h"
#include "drawers/viewers/ui/viewerstarts.h"
#include "drawers/viewers/viewerstarts.h"
#include "notes/logs/logformsession.h"
#include "notes/logs/ui/logwiring.h"
#include "notes/ui/noteform.h"
#include "platform/clockvalue.h"
#include "support/mailcalls.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kn;
using ktest::settle;

namespace {

int hm(int h, int m) { return clockFromParts(h, m); }

class DayViewTest : public ktest::DatesFixture {
protected:
    void SetUp() override
    {
        DatesFixture::SetUp();
        program.mainThread = ctx->threadNumber();
        ctx->currentDrawer = 8;
        dayViewServices() = {};
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<DayViewWindow*>(w))
                d->close();
        settle();
        dayViewServices() = {};
        DatesFixture::TearDown();
    }
    int32_t add(int date, const char* name, int time, int until)
    {
        NotesRecord r;
        r.nDate = date;
        r.nName = QString::fromLatin1(name);
        r.time = time;
        r.timeUntil = until;
        return addEntry(r);
    }
    static std::vector<int> marked(const DayViewRow& row)
    {
        std::vector<int> out;
        for (int n = 0; n < kDaySlots; ++n)
            if (row.marks[size_t(n)])
                out.push_back(n + 1);
        return out;
    }
};

TEST_F(DayViewTest, MarksOfABusyDay)
{
    const int d = day(2024, 3, 13);
    add(d, "Midnight call", hm(0, 0), hm(0, 30));
    add(d, "Last minute", hm(23, 59), 0);
    add(d, "Holiday", 0, 0);
    add(d, "Standup", hm(9, 0), hm(10, 0));
    add(d, "Review", hm(9, 30), hm(11, 0));
    add(day(2024, 3, 14), "Tomorrow", hm(9, 0), 0);
    DayViewWindow* w = startDayView(program, d, ctx->threadNumber());
    ASSERT_NE(w, nullptr);
    const auto& rows = w->rows();
    ASSERT_EQ(rows.size(), 5u);
    // In time order: all-day (time 0) first.
    EXPECT_EQ(rows[0].entry.nName, QStringLiteral("Holiday"));
    EXPECT_EQ(marked(rows[0]).size(), 48u);
    EXPECT_EQ(marked(rows[1]), (std::vector<int>{1}));
    EXPECT_EQ(marked(rows[2]), (std::vector<int>{19, 20}));
    EXPECT_EQ(marked(rows[3]), (std::vector<int>{20, 21, 22}));
    EXPECT_EQ(marked(rows[4]), (std::vector<int>{48}));
    EXPECT_EQ(w->list()->columnCount(), 50);
    EXPECT_EQ(w->list()->item(2, 19)->text(), QStringLiteral("\u2022"));
    EXPECT_TRUE(w->list()->item(2, 21)->text().isEmpty());
    EXPECT_EQ(w->windowTitle().left(17), QStringLiteral("Appointments for "));
}

TEST_F(DayViewTest, SunButtonShowsTheProgramsOwnSun)
{
    // "~Sun.ico" is drawn by the program: a yellow disc, no theme icon.
    EXPECT_EQ(builtinPictureKind(QStringLiteral("~Sun.ico")), BuiltinPictureKind::OwnIcon);
    const QImage sun = builtinPicture(QStringLiteral("~Sun.ico"));
    ASSERT_EQ(sun.size(), QSize(64, 64));
    const QColor middle = sun.pixelColor(36, 36);
    EXPECT_GT(middle.red(), 200);
    EXPECT_GT(middle.green(), 180);
    EXPECT_LT(middle.blue(), 140);
    DayViewWindow* w = startDayView(program, day(2024, 3, 13), ctx->threadNumber());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(qobject_cast<QToolButton*>(w->control(QStringLiteral("SUN")))->icon().isNull());
}

TEST_F(DayViewTest, OneWindowPerDate)
{
    const int d = day(2024, 3, 13);
    DayViewWindow* first = startDayView(program, d, ctx->threadNumber());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(startDayView(program, d, ctx->threadNumber()), nullptr);
    DayViewWindow* other = startDayView(program, d + 1, ctx->threadNumber());
    EXPECT_NE(other, nullptr);
    EXPECT_NE(&other->context(), &first->context());
}

// Every way of closing the day view goes one way: the window goes, its row
// with it, and no box tells of a row it no longer has (the date field, left
// with the focus, takes its text back as the window goes).
TEST_F(DayViewTest, EveryWayOfClosingLeavesQuietly)
{
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
    const int d = day(2026, 12, 15);
    add(d, "Dentist", hm(9, 0), hm(10, 0));
    const std::vector<std::pair<const char*, std::function<void(DayViewWindow*)>>> ways = {
        {"Close button", [](DayViewWindow* w) { qobject_cast<QPushButton*>(w->control(QStringLiteral("CLOSE")))->click(); }},
        {"Escape",
         [](DayViewWindow* w) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &press);
         }},
        {"close box", [](DayViewWindow* w) { w->close(); }},
        {"close-all",
         [this, d](DayViewWindow*) {
             startDayView(program, d + 1, ctx->threadNumber());
             closeAllThreads(*ctx);
         }},
    };
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        QPointer<DayViewWindow> w = startDayView(program, d, ctx->threadNumber());
        ASSERT_TRUE(w);
        w->activateWindow();
        w->control(QStringLiteral("WORKINGDATE:2"))->setFocus();
        settle();
        const int thread = w->context().threadNumber();
        close(w);
        for (int i = 0; i < 100 && w; ++i)
            settle();
        EXPECT_FALSE(w) << way << " left the day view open";
        EXPECT_TRUE(program.tables().threadQ.rows([thread](const ThreadQRecord& r) { return r.threadId == thread; }).empty());
        EXPECT_EQ(log.messages().join(u'\n'), QString()) << way;
        log.clear();
    }
}

TEST_F(DayViewTest, FollowsTheMainWindowsDate)
{
    const int d = day(2024, 3, 13);
    add(d + 2, "Dentist", hm(15, 0), hm(16, 0));
    DayViewWindow* w = startDayView(program, d, ctx->threadNumber());
    ASSERT_NE(w, nullptr);
    qobject_cast<QCheckBox*>(w->control(QStringLiteral("SYNCTOMAINWINDOW")))->setChecked(true);
    const int dayThread = w->context().threadNumber();
    program.contexts().notify(dayThread, Notify::FollowDayView, d + 2, ctx->threadNumber());
    settle();
    EXPECT_EQ(w->workingDate(), d + 2);
    ASSERT_EQ(w->rows().size(), 1u);
    EXPECT_EQ(w->rows()[0].entry.nName, QStringLiteral("Dentist"));
    // Its registry row moved with it: the new date is taken, the old one free.
    EXPECT_EQ(startDayView(program, d + 2, ctx->threadNumber()), nullptr);
    DayViewWindow* old = startDayView(program, d, ctx->threadNumber());
    EXPECT_NE(old, nullptr);
    // A follow to a date another day view shows leaves this one where it is.
    program.contexts().notify(dayThread, Notify::FollowDayView, d, ctx->threadNumber());
    settle();
    EXPECT_EQ(w->workingDate(), d + 2);
    program.contexts().notify(dayThread, Notify::UnfollowDayView, 0, ctx->threadNumber());
    settle();
    EXPECT_FALSE(qobject_cast<QCheckBox*>(w->control(QStringLiteral("SYNCTOMAINWINDOW")))->isChecked());
}

// A run over many dates tells the day view once for each turn of its
// entries: the notifications that come close together are met by one
// reading of the day, which shows what they told of.
TEST_F(DayViewTest, ABurstOfRefreshesReadsTheDayOnce)
{
    const int d = day(2024, 3, 13);
    add(d, "Dentist", hm(9, 0), hm(10, 0));
    DayViewWindow* w = startDayView(program, d, ctx->threadNumber());
    ASSERT_NE(w, nullptr);
    settle();
    add(d, "Haircut", hm(11, 0), hm(12, 0));
    const int before = w->readings();
    for (int i = 0; i < 20; ++i)
        program.contexts().notify(w->context().threadNumber(), Notify::Refresh, 0, ctx->threadNumber());
    QElapsedTimer waited;
    waited.start();
    while (w->rows().size() != 2u && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle();
    EXPECT_EQ(w->rows().size(), 2u);
    EXPECT_EQ(w->readings() - before, 1);
}

TEST_F(DayViewTest, DeletingABaseEntryKeepsItsSeries)
{
    const int32_t id = storeBase(ktest::rule({2024, 3, 13}, {2024, 3, 31}, 1));
    ctx->cursors().notes.rec() = base(id);
    generateDates(*ctx, id);
    std::vector<NotesRecord> before = series(id);
    ASSERT_GE(before.size(), 2u);
    std::sort(before.begin(), before.end(), [](const NotesRecord& a, const NotesRecord& b) { return a.nDate < b.nDate; });
    // The real entry form deletes (its "Confirm Delete" answered Yes) and
    // hands the series on by itself.
    dayViewServices().entryForm = [](Context& c, QWidget* parent, int32_t date, std::function<void(int)> done) {
        openNoteForm(c, parent, QString(), date, 0, std::move(done));
    };
    DayViewWindow* w = startDayView(program, day(2024, 3, 13), ctx->threadNumber());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rows().size(), 1u);
    w->selectRow(0);
    w->callUpdate(DeleteRecord);
    settle();
    EXPECT_TRUE(w->rows().empty());
    // The earliest generated date is the new base; the rest point to it.
    EXPECT_TRUE(series(id).empty());
    const int32_t newBase = before.front().sysId;
    EXPECT_EQ(series(newBase).size(), before.size() - 1);
    EXPECT_EQ(base(newBase).parentSysId, newBase);
}

TEST_F(DayViewTest, EmailButtonHandsOnTheRecipientQuoted)
{
    const int d = day(2024, 3, 13);
    NotesRecord r;
    r.nDate = d;
    r.nName = QStringLiteral("Lunch, Ann");
    r.time = hm(12, 0);
    r.eMail = QStringLiteral("ann@example.com");
    addEntry(r);
    ktest::MailCalls mails;
    mails.wire(dayViewServices());
    DayViewWindow* w = startDayView(program, d, ctx->threadNumber());
    ASSERT_NE(w, nullptr);
    w->selectRow(0);
    auto* mail = qobject_cast<QPushButton*>(w->control(QStringLiteral("SENDEMAIL")));
    w->context().settings.registry.useDefaultMail = 0;
    mail->click();
    w->context().settings.registry.useDefaultMail = 1;
    mail->click();
    // The subject window takes the address alone; the send window the
    // entry's name, quoted so that its comma does not split the addressee.
    EXPECT_EQ(mails.calls, (QStringList{QStringLiteral("subject ann@example.com"),
                                  QStringLiteral("send 8 \"Lunch, Ann\" <ann@example.com>")}));
}

TEST_F(DayViewTest, WiredEmailButtonOpensTheSendWindowOfItsOwnContext)
{
    // The program's wiring order: the main window's e-mail (on its own
    // context), the entry form's (a context of its own), then the date tools.
    MainWindowServices services;
    NoteFormServices form;
    QStringList calls;
    services.sendEmail = [&](Context&, QWidget*, const QString&, const QString& to) { calls << QStringLiteral("main ") + to; };
    form.sendEmail = [&](Context&, QWidget*, const QString&, const QString& to) { calls << QStringLiteral("own ") + to; };
    wireDateTools(services, program, form, &startViewer);
    ASSERT_TRUE(bool(dayViewServices().sendEmail));
    dayViewServices().sendEmail(*ctx, nullptr, QStringLiteral("08"), QStringLiteral("Ann <ann@example.com>"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("own Ann <ann@example.com>")});
}

TEST_F(DayViewTest, DesktopNoteAndImageViewFollowTheDayView)
{
    const int d = day(2024, 3, 13);
    NotesRecord r;
    r.nDate = d;
    for (const char* name : {"Standup", "Review", "Lunch"}) {
        r.nName = QString::fromLatin1(name);
        r.time += hm(1, 0);
        r.imageName = dir.file(r.nName + QStringLiteral(".jpg"));
        addEntry(r);
    }
    MainWindowServices services;
    wireViewers(program, services);
    dayViewServices().postIt = [](Context& c, const NotesRecord& e) { startViewer(c, QChar(u'P'), e); };
    dayViewServices().imageView = [](Context& c, const NotesRecord& e) { startViewer(c, QChar(u'I'), e); };
    DayViewWindow* w = startDayView(program, d, ctx->threadNumber());
    ASSERT_NE(w, nullptr);
    const int leader = w->context().threadNumber();
    w->selectRow(0);
    qobject_cast<QPushButton*>(w->control(QStringLiteral("POSTIT")))->click();
    qobject_cast<QPushButton*>(w->control(QStringLiteral("IMAGE")))->click();
    settle();
    DesktopNote* note = nullptr;
    ImageView* view = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (auto* n = qobject_cast<DesktopNote*>(t))
            note = n;
        if (auto* v = qobject_cast<ImageView*>(t))
            view = v;
    }
    ASSERT_NE(note, nullptr);
    ASSERT_NE(view, nullptr);
    // Started from the day view, the viewers are its followers, not the main window's.
    EXPECT_EQ(note->block().caller, leader);
    EXPECT_EQ(view->block().caller, leader);
    const int32_t standup = w->rows()[0].entry.sysId, review = w->rows()[1].entry.sysId, lunch = w->rows()[2].entry.sysId;
    EXPECT_EQ(note->entry().sysId, standup);

    // Sync on (codes 10 and 11): each new selection reaches them.
    note->syncBox()->setChecked(true);
    view->syncBox()->setChecked(true);
    settle();
    EXPECT_EQ(w->context().followPostIt, note->context().threadNumber());
    EXPECT_EQ(w->context().followImage, view->context().threadNumber());
    w->selectRow(1);
    settle();
    EXPECT_EQ(note->entry().sysId, review);
    EXPECT_EQ(note->windowTitle(), QStringLiteral("Review"));
    EXPECT_EQ(view->block().imageSysId, review);
    EXPECT_EQ(view->block().imageName, dir.file(QStringLiteral("Review.jpg")));
    EXPECT_EQ(note->block().caller, leader);
    // The main window's selection does not move them.
    EXPECT_EQ(ctx->followPostIt, 0);

    // Sync off on the note (code 12): it stays where it is; the image view goes on.
    note->syncBox()->setChecked(false);
    settle();
    EXPECT_EQ(w->context().followPostIt, 0);
    w->selectRow(2);
    settle();
    EXPECT_EQ(note->entry().sysId, review);
    EXPECT_EQ(view->block().imageSysId, lunch);

    // The day view closes: the image view stops following (code 13 back to it).
    w->close();
    settle();
    EXPECT_FALSE(view->syncBox()->isChecked());
    EXPECT_EQ(view->context().followImage, 0);
    note->close();
    view->close();
    settle();
}

TEST_F(DayViewTest, LogButtonOpensTheLogFormForTheSelectedEntry)
{
    const int d = day(2024, 3, 13);
    add(d, "Standup", hm(9, 0), hm(9, 30));
    const int32_t review = add(d, "Review", hm(10, 0), hm(11, 0));
    // The program's own wiring: the log windows, then the date tools.
    MainWindowServices services;
    wireLogs(program, services, viewerServices());
    wireDateTools(services, program, noteFormServices(), &startViewer);
    DayViewWindow* w = startDayView(program, d, ctx->threadNumber());
    ASSERT_NE(w, nullptr);
    w->selectRow(1);
    auto* log = qobject_cast<QPushButton*>(w->control(QStringLiteral("ADDLOG")));
    ASSERT_TRUE(log->isEnabled());
    log->click();
    settle();
    auto* form = w->findChild<LogForm*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->session().request(), InsertRecord);
    EXPECT_EQ(form->session().entryName(), QStringLiteral("Review"));
    EXPECT_EQ(form->session().log().mynSysId, review);
    form->session().log().description = QStringLiteral("Notes taken");
    form->pressOk();
    settle();
    Cursor<LogFileRecord> c(program.storage(), LogFileRecord::def(), QStringLiteral("LogFile"));
    c.set(LogSysIdKey);
    ASSERT_EQ(c.next(), DbOk);
    EXPECT_EQ(c.rec().mynSysId, review);
    EXPECT_EQ(c.rec().categoryType, 8);
    EXPECT_NE(c.next(), DbOk);
}

TEST_F(DayViewTest, PickerTypedRangeOkAndClear)
{
    const int d = day(2024, 3, 13);
    TimePickWindow w(*ctx, nullptr, {d, 0, 0}, QStringLiteral("Standup"));
    w.beginEdit()->setText(QStringLiteral("9:02"));
    emit w.beginEdit()->editingFinished();
    w.endEdit()->setText(QStringLiteral("10:00"));
    emit w.endEdit()->editingFinished();
    TimePickValues got;
    QObject::connect(&w, &TimePickWindow::accepted, [&](const TimePickValues& v) { got = v; });
    // Enter saves the changes, as the help line says.
    w.show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_EQ(got.date, d);
    EXPECT_EQ(got.begin, hm(9, 0));
    EXPECT_EQ(got.end, hm(10, 0));

    TimePickWindow cleared(*ctx, nullptr, {d, hm(9, 0), hm(10, 0)}, QString());
    cleared.pressClear();
    EXPECT_NE(cleared.helpLine()->text(), QStringLiteral("-programmer state error-"));
    cleared.dateEdit()->clear();   // no date chosen: the entry keeps its own
    cleared.refresh();
    QObject::connect(&cleared, &TimePickWindow::accepted, [&](const TimePickValues& v) { got = v; });
    cleared.pressOk();
    EXPECT_EQ(got.date, d);
    EXPECT_EQ(got.begin, 0);
    EXPECT_EQ(got.end, 0);
    EXPECT_EQ(cleared.dayText()->text(), QStringLiteral("Please select a date"));
}

} // namespace
