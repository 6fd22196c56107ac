/*
 * Runs the window registry against a real Program in a temporary data directory, with FakeWindow
 * objects in place of real windows. A window registers a row in the shared threadQ table; changes
 * to records look up the rows concerned and post notifications to their contexts; the window on
 * top of that context receives them and acts on itself and its row. Delivery is queued, so a test
 * has to call deliver() before it looks at what arrived. The tests also cover the uses built on
 * those rows: twin detection, edit locks, viewers that follow another record, and clean-up after
 * contexts that have ended.
 */
#include "core/registry/registry.h"

#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/settings/settings.h"
#include "core/startup/program.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kn;

namespace {

// One notification as it arrived; the defaulted comparison lets a test check a whole list, order
// included, in a single expectation.
struct Received {
    int code;
    int sender;
    int32_t parameter;
    bool operator==(const Received&) const = default;
};

// A window as the registry sees it: geometry, minimised state, front and close
// requests, and the notifications it took.
class FakeWindow : public QObject, public NotifyTarget, public RegisteredWindow {
public:
    // The window goes on top of its context's stack at construction, before it has any row.
    // Notifications go to the top window, so with two windows on one context the one built last
    // receives them.
    FakeWindow(Context& ctx, QString title, int mode = 0, QRect geometry = {100, 50, 400, 300})
        : ctx(ctx), m_title(std::move(title)), m_mode(mode), m_geometry(geometry)
    {
        ctx.pushWindow(this);
    }
    // After a queued close this removes the window a second time. It also uses ctx, so the window
    // must be destroyed while its context still exists.
    ~FakeWindow() override { ctx.removeWindow(this); }

    // Registers like a window on a context of its own.
    void open(int32_t type, int32_t primaryId = 0, int32_t parentId = 0)
    {
        // Starts from an empty ThreadInfo so that nothing stays behind from a window opened
        // earlier on the same context. The tests read the new row's id from ownSysId afterwards.
        ctx.threadInfo = ThreadInfo{};
        ctx.threadInfo.wType = type;
        ctx.threadInfo.primaryId = primaryId;
        ctx.threadInfo.parentId = parentId;
        mainWindow = type == WinMain;
        addMyThread(ctx, *this);
    }

    void notify(int code, int sender, int32_t parameter) override
    {
        // Recorded before it is handled, so got also lists the codes that the main window does not
        // pass on to handleNotification.
        got.push_back({code, sender, parameter});
        // The main window handles all but restore and default size itself.
        if (!mainWindow || code == Notify::Restore || code == Notify::DefaultSize)
            refreshes += handleNotification(ctx, *this, code, parameter, m_mode);
    }

    QString title() const override { return m_title; }
    QRect geometry() const override { return m_geometry; }
    void setPosition(int x, int y) override { m_geometry.moveTo(x, y); }
    void setSize(int w, int h) override { m_geometry.setSize({w, h}); }
    bool isMinimized() const override { return minimized; }
    void setMinimized(bool m) override { minimized = m; }
    void bringToFront() override { ++fronts; }
    void postClose() override
    {
        ++closeRequests;
        // The row is removed in a later event, not inside the call, so a test sees the row go only
        // after deliver(). Because this is the context object of the queued call, Qt drops the
        // call if the window is destroyed first.
        if (closes)
            QMetaObject::invokeMethod(this, [this] {
                updateThreadQ(ctx, *this, WindowEvent::Close);
                ctx.removeWindow(this);
            }, Qt::QueuedConnection);
    }

    Context& ctx;
    std::vector<Received> got;
    int refreshes = 0;
    int fronts = 0;
    int closeRequests = 0;
    bool minimized = false;
    bool closes = true;   // false: a window that stays open when asked to close
    bool mainWindow = false;

private:
    QString m_title;
    int m_mode;
    QRect m_geometry;
};

void deliver()
{
    // Handling one event can post others: a Close notification leads to postClose, which queues
    // the removal of the row. Several rounds let such chains finish before the test checks the
    // outcome.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a Program
        // without data.
        ASSERT_TRUE(program.openData(dir.path()));
        // Messages are collected as "caption: text" and answered by messageUnattendedAnswer, so a
        // test can check them afterwards.
        setMessageHook([this](const MessageRequest& r) {
            messages.push_back(r.caption + QStringLiteral(": ") + r.text);
            return messageUnattendedAnswer(r);
        });
        main = program.contexts().start();
        // The registry tells the main window's thread from the others by this number, so it is set
        // before a test opens any window.
        program.mainThread = main->threadNumber();
    }
    // The hook captures this, so it has to be cleared before the fixture is destroyed.
    void TearDown() override { setMessageHook({}); }

    int rowCount() { return program.tables().threadQ.count(); }
    std::optional<ThreadQRecord> row(int32_t id)
    {
        // Gives an empty optional when the row is gone, which the tests use to check that a window
        // was unregistered.
        return program.tables().threadQ.find([id](const ThreadQRecord& r) { return r.sysId == id; });
    }

    // Declared before program because members are destroyed in reverse order: the Program goes
    // first, while its data directory still exists.
    ktest::TempDataDir dir;
    Program program;
    Context* main = nullptr;
    QStringList messages;
};

TEST_F(RegistryTest, RowsCarryTheWindowsTypeTitleAndGeometry)
{
    FakeWindow mw(*main, QStringLiteral("ignored"));
    main->currentDrawer = 3;
    mw.open(WinMain);
    Context* c = program.contexts().start();
    c->currentDrawer = 5;
    FakeWindow help(*c, QStringLiteral("Help topics"));
    help.open(WinHelp);

    const auto m = row(main->threadInfo.ownSysId);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->nName, QStringLiteral("Main window"));
    // The main window's row does not use the window's own title, hence "ignored" above; it is
    // built from the program caption, padded to 31 characters, and a fixed suffix.
    EXPECT_EQ(m->winTitle, programCaption().leftJustified(31) + QStringLiteral("  -   Main window   -"));
    EXPECT_EQ(m->categoryType, 3);
    EXPECT_EQ(m->threadId, main->threadNumber());
    EXPECT_EQ(main->threadInfo.threadNumber, main->threadNumber());

    const auto h = row(c->threadInfo.ownSysId);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->nName, QStringLiteral("Help"));
    EXPECT_EQ(h->categoryType, 0); // help belongs to no drawer
    EXPECT_EQ(h->winTitle, QStringLiteral("Help topics"));
    EXPECT_EQ(QRect(h->wXPos, h->wYPos, h->wWidth, h->wHeight), help.geometry());
    // The default size is the size the window had when it registered, here 400 by 300.
    EXPECT_EQ(h->defWidth, 400);
    EXPECT_EQ(h->defHeight, 300);
    EXPECT_NE(h->sysId, m->sysId);

    const QStringList names{QStringLiteral("Main window"), QStringLiteral("Post It"),      QStringLiteral("Help"),
                            QStringLiteral("Reports menu"), QStringLiteral("Calculator"),  QStringLiteral("Drawer logs"),
                            QStringLiteral("New note"),     QStringLiteral("Day view"),    QStringLiteral("Log Image"),
                            QStringLiteral("Note Image"),   QStringLiteral("Threads view"), QStringLiteral("Note Update"),
                            QStringLiteral("Log Update")};
    // The position in the list is the window type number, so the order of the names matters: entry
    // 0 is the main window and entry 12 the log update form.
    for (int t = 0; t < names.size(); ++t)
        EXPECT_EQ(windowTypeName(t), names[t]);
}

TEST_F(RegistryTest, ChangeReachesEveryWindowShowingTheEntryAndNoOther)
{
    const int32_t day = 81000;
    FakeWindow mw(*main, QStringLiteral("main"));
    mw.open(WinMain);
    main->currentDrawer = 8;

    struct Win {
        int32_t type;
        int32_t primary;
        int mode;
    };
    // Entry 512 is shown by a desktop note and an image view; log 512 by a log
    // image view; the day view of the entry's date and of another date.
    const Win windows[] = {{WinPostIt, 512, 0}, {WinNoteImage, 512, 0}, {WinLogImage, 512, 1}, {WinDayView, day, 0},
                         {WinDayView, day + 1, 0}, {WinPostIt, 513, 0}};
    std::vector<std::unique_ptr<FakeWindow>> wins;
    for (const Win& s : windows) {
        // Each window gets its own context, since a context hands a notification only to its top
        // window.
        Context* c = program.contexts().start();
        wins.push_back(std::make_unique<FakeWindow>(*c, QStringLiteral("w"), s.mode));
        wins.back()->open(s.type, s.primary);
    }
    Context* writer = program.contexts().start();
    writer->currentDrawer = 8;

    NotesRecord entry;
    entry.sysId = 512;
    entry.nDate = day;
    forceNoteUpdate(*writer, entry);
    deliver();
    const int w = writer->threadNumber();
    // The parameter depends on who receives it: the main window gets the drawer, 8, a window on
    // the entry gets the entry's id, 512, and the day view gets 0.
    EXPECT_EQ(mw.got, (std::vector<Received>{{Notify::Refresh, w, 8}}));
    EXPECT_EQ(wins[0]->got, (std::vector<Received>{{Notify::Refresh, w, 512}}));
    EXPECT_EQ(wins[1]->got, (std::vector<Received>{{Notify::Refresh, w, 512}}));
    EXPECT_TRUE(wins[2]->got.empty()) << "the image view of log 512 shows another record";
    EXPECT_EQ(wins[3]->got, (std::vector<Received>{{Notify::Refresh, w, 0}}));
    EXPECT_TRUE(wins[4]->got.empty());
    // This note shows entry 513, so the type alone is not enough to match; the record id has to
    // match as well.
    EXPECT_TRUE(wins[5]->got.empty());
    EXPECT_EQ(wins[0]->refreshes, 1);

    // Deleting entry 512 closes its windows, and only those.
    const int before = rowCount();
    // The entry's own windows are asked to close, the main window is told Deleted with the drawer,
    // and the day view of that date only refreshes, as it can go on without the entry.
    forceNoteDelete(*writer, entry);
    deliver();
    EXPECT_EQ(wins[0]->closeRequests, 1);
    EXPECT_EQ(wins[1]->closeRequests, 1);
    EXPECT_EQ(wins[2]->closeRequests, 0);
    EXPECT_EQ(mw.got.back(), (Received{Notify::Deleted, w, 8}));
    EXPECT_EQ(wins[3]->got.back(), (Received{Notify::Refresh, w, 0}));
    // The desktop note and the image view of entry 512 removed their rows through the queued
    // close, which makes the difference of two.
    EXPECT_EQ(rowCount(), before - 2);
}

TEST_F(RegistryTest, WriterSkipsItsOwnRowsButItsFollowersHearOfAChange)
{
    FakeWindow mw(*main, QStringLiteral("main"));
    mw.open(WinMain);
    // A desktop note of entry 7 on the main window's own context.
    FakeWindow note(*main, QStringLiteral("note"));
    // Adds a second row for the same context, unlike open(), which registers the context's main
    // row. Both rows therefore carry the same thread number.
    addMyWindow(*main, note, WinPostIt, 7);
    NotesRecord entry;
    entry.sysId = 7;
    entry.nDate = 3;
    forceNoteUpdate(*main, entry);
    deliver();
    // Delivered to the window on top of the context: the note.
    EXPECT_EQ(note.got, (std::vector<Received>{{Notify::Refresh, main->threadNumber(), 7}}));
    EXPECT_TRUE(mw.got.empty());
    // Cleared so that the check after the deletion sees only what the deletion sends.
    note.got.clear();
    forceNoteDelete(*main, entry);
    deliver();
    EXPECT_TRUE(note.got.empty()) << "a deletion never notifies the writer's own windows";
}

TEST_F(RegistryTest, OneRowAloneIsNeverNotified)
{
    // The main context has no window here, so the note's row is the only one in the table. An
    // update, a log deletion and a close of all threads then leave it untouched, although entry 9
    // matches the note.
    Context* c = program.contexts().start();
    FakeWindow note(*c, QStringLiteral("note"));
    note.open(WinPostIt, 9);
    NotesRecord entry;
    entry.sysId = 9;
    forceNoteUpdate(*main, entry);
    LogFileRecord log;
    forceLogUpdate(*main, log, true);
    closeAllThreads(*main);
    deliver();
    EXPECT_TRUE(note.got.empty());
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(RegistryTest, LogChangesReachTheLogListsImageViewAndEntryForm)
{
    FakeWindow mw(*main, QStringLiteral("main"));
    mw.open(WinMain);
    // The drawer is set before open() because the row takes it at registration; set later, it
    // would not decide which log list is told.
    auto open = [&](int32_t type, int32_t primary, int drawer) {
        Context* c = program.contexts().start();
        c->currentDrawer = drawer;
        auto w = std::make_unique<FakeWindow>(*c, QStringLiteral("w"), 1);
        w->open(type, primary);
        return w;
    };
    auto logsOf3 = open(WinDrawerLogs, 0, 3);
    auto logsOf5 = open(WinDrawerLogs, 0, 5);
    auto image = open(WinLogImage, 40, 3);
    Context* formCtx = program.contexts().start();
    FakeWindow form(*formCtx, QStringLiteral("Entry 12"), 3);
    // The form has no open() call: taking the edit lock is what creates its row, and that row is
    // how the log change finds it.
    ASSERT_TRUE(takeEditLock(*formCtx, form, WinNoteUpdate, 12));

    LogFileRecord log;
    log.sysId = 40;
    log.mynSysId = 12;
    log.categoryType = 3;
    // The last argument tells a change (false) from a deletion (true). Log 40 belongs to entry 12
    // through mynSysId, which links it to the entry form.
    forceLogUpdate(*main, log, false);
    deliver();
    const int s = main->threadNumber();
    EXPECT_EQ(logsOf3->got, (std::vector<Received>{{Notify::Refresh, s, 0}}));
    EXPECT_TRUE(logsOf5->got.empty());
    EXPECT_EQ(image->got, (std::vector<Received>{{Notify::Refresh, s, 40}}));
    // The form's row is keyed by entry 12, yet the parameter is the log's id, 40, so the receiver
    // knows which log changed.
    EXPECT_EQ(form.got, (std::vector<Received>{{Notify::Refresh, s, 40}}));

    forceLogUpdate(*main, log, true);
    deliver();
    // The image view gets Deleted with parameter 0 and then asks itself to close, as the record it
    // showed is gone.
    EXPECT_EQ(image->got.back(), (Received{Notify::Deleted, s, 0}));
    EXPECT_EQ(image->closeRequests, 1);
}

TEST_F(RegistryTest, TwinCheckBringsTheOpenTwinToTheFront)
{
    Context* first = program.contexts().start();
    FakeWindow day(*first, QStringLiteral("Day view"));
    day.open(WinDayView, 81000);
    day.minimized = true;

    Context* second = program.contexts().start();
    // The second context has no window and no row yet; it only describes the one it is about to
    // open, and the check looks for a row that already matches.
    second->threadInfo.wType = WinDayView;
    second->threadInfo.primaryId = 81000;
    ASSERT_EQ(isThreadActive(*second), 5);
    // On a hit, thr holds the twin's row, and its thread number is the address for the Restore
    // that follows.
    EXPECT_EQ(second->thr.threadId, first->threadNumber());
    EXPECT_TRUE(sendNotify(*second, second->thr.threadId, Notify::Restore, 0));
    deliver();
    EXPECT_FALSE(day.minimized);
    EXPECT_GE(day.fronts, 1);
    EXPECT_EQ(program.tables().threadQ.find([&](const ThreadQRecord& r) { return r.threadId == first->threadNumber(); })->iconized, 0);

    // Another day, and calculators (each its own parent), have no twin.
    second->threadInfo.primaryId = 81001;
    EXPECT_EQ(isThreadActive(*second), 0);
    FakeWindow calc1(*first, QStringLiteral("calc"));
    // The third argument is the parent id. Each calculator passes its own thread number, so two of
    // them differ even though both have record id 0.
    calc1.open(WinCalculator, 0, first->threadNumber());
    second->threadInfo = ThreadInfo{0, 0, WinCalculator, second->threadNumber(), 0};
    EXPECT_EQ(isThreadActive(*second), 0);
}

TEST_F(RegistryTest, AViewerFollowingAnotherRecordTakesItUnlessAViewerShowsItAlready)
{
    Context* a = program.contexts().start();
    FakeWindow viewA(*a, QStringLiteral("Lee, Ann"));
    viewA.open(WinNoteImage, 11);
    Context* b = program.contexts().start();
    FakeWindow viewB(*b, QStringLiteral("Brook, Tom"));
    viewB.open(WinNoteImage, 12);
    viewB.minimized = true;

    // A record nobody shows: the row takes its id and title.
    EXPECT_EQ(followRecord(*a, 13, QStringLiteral("Hale, Vera")), RowFollow::Taken);
    // Three places have to agree after a follow: the context's threadInfo, the stored row and the
    // copy in thr.
    EXPECT_EQ(a->threadInfo.primaryId, 13);
    auto rowA = row(a->threadInfo.ownSysId);
    ASSERT_TRUE(rowA);
    EXPECT_EQ(rowA->primaryId, 13);
    EXPECT_EQ(rowA->winTitle, QStringLiteral("Hale, Vera"));
    EXPECT_EQ(a->thr.primaryId, 13);

    // The record another view shows: that one comes to the front, nothing moves.
    EXPECT_EQ(followRecord(*a, 12, QStringLiteral("Brook, Tom")), RowFollow::Twin);
    deliver();
    EXPECT_FALSE(viewB.minimized);
    EXPECT_EQ(a->threadInfo.primaryId, 13);
    // The search for a twin can leave another window's row in thr, as the twin check above shows;
    // after a refused follow it must hold this window's own row again.
    EXPECT_EQ(a->thr.sysId, a->threadInfo.ownSysId);
    EXPECT_EQ(row(a->threadInfo.ownSysId)->primaryId, 13);

    // Its own record again: no row changes, no notification.
    viewA.got.clear();
    // A viewer's own record also counts as shown already, so the answer is Twin, but here no
    // Restore is sent.
    EXPECT_EQ(followRecord(*a, 13, QStringLiteral("Hale, Vera")), RowFollow::Twin);
    deliver();
    EXPECT_TRUE(viewA.got.empty());

    // A window whose row has gone cannot follow.
    updateThreadQ(*a, viewA, WindowEvent::Close);
    EXPECT_EQ(followRecord(*a, 14, QStringLiteral("Other")), RowFollow::Failed);
    // A failed follow leaves the old id in place, so the window does not claim record 14 without a
    // row to back it.
    EXPECT_EQ(a->threadInfo.primaryId, 13);
}

TEST_F(RegistryTest, ASecondEditLockOnTheSameRecordIsRefused)
{
    Context* a = program.contexts().start();
    Context* b = program.contexts().start();
    FakeWindow fa(*a, QStringLiteral("Edit A"));
    FakeWindow fb(*b, QStringLiteral("Edit B"));
    EXPECT_FALSE(isEditLocked(program, WinNoteUpdate, 77));
    // The lock is itself a row in the table, holding the form's type and the record id. A refused
    // request means that such a row exists already.
    ASSERT_TRUE(takeEditLock(*a, fa, WinNoteUpdate, 77));
    EXPECT_TRUE(isEditLocked(program, WinNoteUpdate, 77));
    EXPECT_FALSE(takeEditLock(*b, fb, WinNoteUpdate, 77));
    EXPECT_TRUE(takeEditLock(*b, fb, WinLogUpdate, 77)) << "a log lock is another lock";
    // The row that makes the lock also carries the form's title and size, as for other windows.
    EXPECT_EQ(a->thr.winTitle, QStringLiteral("Edit A"));
    EXPECT_EQ(a->thr.wWidth, 400);

    // Removing the row for this type and record releases the lock; the window itself stays, and
    // the other context can take the lock at once.
    deleteMyWindow(*a, WinNoteUpdate, 77);
    EXPECT_FALSE(isEditLocked(program, WinNoteUpdate, 77));
    EXPECT_TRUE(takeEditLock(*b, fb, WinNoteUpdate, 77));
}

TEST_F(RegistryTest, EditLockIsOneStepUnderRacingContexts)
{
    constexpr int n = 8;
    std::vector<Context*> ctxs;
    std::vector<std::unique_ptr<FakeWindow>> wins;
    // Contexts and windows are created here on the test's thread, so that the threads below race
    // only in takeEditLock.
    for (int i = 0; i < n; ++i) {
        ctxs.push_back(program.contexts().start());
        wins.push_back(std::make_unique<FakeWindow>(*ctxs.back(), QStringLiteral("f")));
    }
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> winners = 0;
        std::atomic<bool> go = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                // Every thread spins until the flag is set, so that they reach the lock as close
                // together as possible; starting them one by one would let the first finish before
                // the last begins. A check followed by a separate insert could then let two of
                // them through.
                while (!go) {
                }
                // Each round uses a new record id, 1000 to 1019, because locks from earlier rounds
                // are not released.
                if (takeEditLock(*ctxs[size_t(i)], *wins[size_t(i)], WinNoteUpdate, 1000 + round))
                    ++winners;
            });
        go = true;
        for (auto& t : threads)
            t.join();
        // No winner would be as wrong as two: a free record must go to exactly one context.
        EXPECT_EQ(winners, 1) << "round " << round;
    }
}

TEST_F(RegistryTest, ClosingAWindowRemovesItsRow)
{
    Context* c = program.contexts().start();
    FakeWindow w(*c, QStringLiteral("calc"));
    w.open(WinCalculator, 0, c->threadNumber());
    Context* other = program.contexts().start();
    FakeWindow stays(*other, QStringLiteral("help"));
    stays.open(WinHelp);
    ASSERT_EQ(rowCount(), 2);
    updateThreadQ(*c, w, WindowEvent::Close);
    EXPECT_EQ(rowCount(), 1);
    updateThreadQ(*c, w, WindowEvent::Close); // a second close deletes nothing
    EXPECT_EQ(rowCount(), 1);
    EXPECT_TRUE(row(other->threadInfo.ownSysId));
}

TEST_F(RegistryTest, WindowEventsFollowTheWindowAndTellTheThreadsView)
{
    Context* tv = program.contexts().start();
    FakeWindow view(*tv, QStringLiteral("Threads"), 0);
    view.open(WinThreadsView);
    // Opening a threads view makes its thread the watcher, which receives a Refresh when rows
    // change; closing it sets the number back to 0.
    EXPECT_EQ(program.watcherThread, tv->threadNumber());

    Context* c = program.contexts().start();
    FakeWindow w(*c, QStringLiteral("note"));
    w.open(WinPostIt, 3);
    // Delivers what the opening of the note caused, so that clearing the list below leaves only
    // later events to check.
    deliver();
    view.got.clear();

    w.setPosition(10, 20);
    // The window has moved already; this call copies its geometry to the row. Without it the row
    // would keep the old position.
    updateThreadQ(*c, w, WindowEvent::Moved);
    EXPECT_EQ(row(c->threadInfo.ownSysId)->wXPos, 10);
    deliver();
    EXPECT_TRUE(view.got.empty()) << "a move is not announced";

    w.minimized = true;
    updateThreadQ(*c, w, WindowEvent::Iconized);
    EXPECT_EQ(row(c->threadInfo.ownSysId)->iconized, 1);
    deliver();
    EXPECT_EQ(view.got, (std::vector<Received>{{Notify::Refresh, c->threadNumber(), 0}}));

    updateThreadQ(*tv, view, WindowEvent::Close);
    EXPECT_EQ(program.watcherThread, 0);
}

TEST_F(RegistryTest, NotificationCodesActOnTheWindowAndItsRow)
{
    Context* c = program.contexts().start();
    FakeWindow w(*c, QStringLiteral("image"));
    w.open(WinNoteImage, 5);
    const int32_t id = c->threadInfo.ownSysId;
    // Sends through the context like any other thread would, with the main thread as sender, and
    // waits until the code has taken effect.
    auto send = [&](int code, int32_t p) {
        program.contexts().notify(c->threadNumber(), code, p, main->threadNumber());
        deliver();
    };

    send(Notify::Minimize, 0);
    EXPECT_TRUE(w.minimized);
    EXPECT_EQ(row(id)->iconized, 1);
    send(Notify::Restore, 0);
    EXPECT_FALSE(w.minimized);
    EXPECT_EQ(row(id)->iconized, 0);

    send(Notify::Move, packPosition(123, 45));
    EXPECT_EQ(w.geometry().topLeft(), QPoint(123, 45));
    EXPECT_EQ(row(id)->wXPos, 123);
    EXPECT_EQ(row(id)->wYPos, 45);
    send(Notify::Move, packPosition(-300, 12000));
    // Negative coordinates and a y of 10000 or more must survive the packing too.
    EXPECT_EQ(w.geometry().topLeft(), QPoint(-300, 12000));

    // Default size: already there changes nothing but still asks for a refresh.
    w.setSize(400, 300);
    // Brings the row in line with the window first, so that the request finds both at the default
    // size.
    updateThreadQ(*c, w, WindowEvent::Sized);
    const int before = w.refreshes;
    send(Notify::DefaultSize, 0);
    EXPECT_EQ(w.refreshes, before + 1);
    w.setSize(640, 480);
    updateThreadQ(*c, w, WindowEvent::Sized);
    send(Notify::DefaultSize, 0);
    // Resizing to 640 by 480 changed the current size in the row but not the default, so the
    // window returns to the 400 by 300 it registered with.
    EXPECT_EQ(w.geometry().size(), QSize(400, 300));
    EXPECT_EQ(row(id)->wWidth, 400);

    // Close does not delete the row directly: the handler calls postClose, the window queues its
    // own closing, and that removes the row.
    send(Notify::Close, 0);
    EXPECT_EQ(w.closeRequests, 1);
    EXPECT_FALSE(row(id)) << "the window closed through its own close path";
}

TEST_F(RegistryTest, MovePositionsRoundTrip)
{
    // The plain form is x * 10000 + y: 123 * 10000 + 45 = 1230045.
    EXPECT_EQ(packPosition(123, 45), 1230045); // the plain form for ordinary positions
    // The plain form alone would be ambiguous: (-1, 9995) gives -10000 + 9995 = -5, the same as
    // (0, -5), and (50, 10000) gives 510000, the same as (51, 0). The point (214747, 9999) gives
    // 2147479999, just below the 32-bit limit of 2147483647.
    const QPoint cases[] = {{0, 0},     {123, 45},   {214747, 9999}, {-5, 0},       {0, -5},
                            {-1, 9995}, {50, 10000}, {-16384, -16384}, {16383, 16383}, {3000, 14000}};
    for (const QPoint& p : cases)
        EXPECT_EQ(unpackPosition(packPosition(p.x(), p.y())), p) << p.x() << "," << p.y();
}

TEST_F(RegistryTest, NotificationsToAnEndedContextAreDropped)
{
    FakeWindow mw(*main, QStringLiteral("main"));
    mw.open(WinMain);
    Context* gone = program.contexts().start();
    auto w = std::make_unique<FakeWindow>(*gone, QStringLiteral("note"));
    w->open(WinPostIt, 21);
    // The number is saved now, so that later lines can address the context without reading it
    // after it has ended.
    const int goneThread = gone->threadNumber();
    Context* alive = program.contexts().start();
    FakeWindow stubborn(*alive, QStringLiteral("stays"));
    stubborn.open(WinHelp);
    stubborn.closes = false;

    // A notification is queued, then the context ends before its loop takes it.
    EXPECT_TRUE(program.contexts().notify(goneThread, Notify::Refresh, 21, main->threadNumber()));
    // The window goes before its context because its destructor still calls removeWindow on it.
    // Its row stays in the table, as only a close event removes it.
    w.reset();
    program.contexts().end(gone);
    deliver();
    // Sending now returns false, while the earlier call returned true although its notification
    // was never handled: the result tells that it was queued, not that it was received.
    EXPECT_FALSE(program.contexts().notify(goneThread, Notify::Refresh, 21, main->threadNumber()));
    NotesRecord entry;
    entry.sysId = 21;
    forceNoteUpdate(*main, entry); // its stale row is passed over without error
    deliver();

    // Closing everything removes the stale row and keeps the one of the window that stayed open.
    closeAllThreads(*main);
    deliver();
    // This window was asked to close but stays, so its row has to stay as well; only the row whose
    // thread has ended may be dropped.
    EXPECT_EQ(stubborn.closeRequests, 1);
    EXPECT_TRUE(row(alive->threadInfo.ownSysId));
    EXPECT_FALSE(program.tables().threadQ.find([&](const ThreadQRecord& r) { return r.threadId == goneThread; }));
    EXPECT_TRUE(row(main->threadInfo.ownSysId));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RegistryTest, UpdateMyWindowCopiesTitleAndGeometryAndReportsAMissingRow)
{
    Context* c = program.contexts().start();
    FakeWindow w(*c, QStringLiteral("Day view"));
    w.open(WinDayView, 81000);
    c->cursors().notes.rec().nDate = 81000; // the context's current entry is an appointment
    c->cursors().notes.rec().category = 4;
    w.setPosition(7, 8);
    // Besides title and geometry, the row takes its category from the context's current note
    // record, which is why that record is filled in above.
    updateMyWindow(*c, w, c->threadInfo.ownSysId);
    const auto r = row(c->threadInfo.ownSysId);
    EXPECT_EQ(r->categoryType, 8);
    EXPECT_EQ(r->category, 4);
    EXPECT_EQ(r->wXPos, 7);
    EXPECT_TRUE(messages.isEmpty());

    // No row has the id 999. The failure is reported as a message naming the id that was looked
    // for, which the hook collects.
    updateMyWindow(*c, w, 999);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("UpdateMyWindow Try Fetch error: ThreadQ error ")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("|pSYSID        = 999|")));
}

} // namespace
