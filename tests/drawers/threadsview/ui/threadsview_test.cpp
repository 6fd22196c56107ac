// The threads view on its own context: one at a time, its buttons per row,
// drawer actions, close-all, and the cascade of real notifications with the
// offsets saved to the settings file.
#include "drawers/threadsview/ui/threadsview.h"

#include "core/startup/paths.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/ui/viewer_fixture.h"
#include "platform/inifile.h"

#include <QGuiApplication>
#include <QScreen>

#include <QApplication>
#include <QCheckBox>
#include <deque>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

using namespace kn;
using ktest::q;

namespace {

class ThreadsViewTest : public ktest::ViewerFixture {
protected:
    void TearDown() override
    {
        ViewerFixture::TearDown();
        for (auto& o : others) {
            // The context holds a bare pointer to the target, so the target is taken off before
            // the context ends and before clear() destroys it.
            o.ctx->removeWindow(o.target.get());
            program.contexts().end(o.ctx);
        }
        others.clear();
        // Several tests end with the view still open; no watcher number may stay set after them.
        program.watcherThread = 0;
    }

    // A window on a context of its own that records what it is sent.
    struct Other {
        Context* ctx;
        std::unique_ptr<ktest::LeaderStandIn> target;
        // The sysId of the registry row, which is what selectRow takes.
        int32_t rowId;
    };
    // Adds the row to the table only: a view that is already open learns of it through
    // notifyWatcher. The reference returned stays good while more windows are added.
    Other& addWindow(int32_t type, int32_t drawer, const QString& title, uint8_t iconized = 0)
    {
        Context* c = program.contexts().start();
        auto target = std::make_unique<ktest::LeaderStandIn>();
        c->pushWindow(target.get());
        ThreadQRecord r;
        // Counted before the push: the first window gets 2000, the second 2001, clear of the main
        // window's 1000.
        r.sysId = 2000 + int32_t(others.size());
        r.threadId = c->threadNumber();
        r.wType = type;
        r.categoryType = drawer;
        r.nName = windowTypeName(type);
        r.winTitle = title;
        r.iconized = iconized;
        r.wWidth = r.defWidth = 300;
        r.wHeight = r.defHeight = 200;
        program.tables().threadQ.add(r);
        others.push_back({c, std::move(target), r.sysId});
        return others.back();
    }
    bool enabled(ThreadsView* v, const char* name) { return v->button(q(name))->isEnabled(); }
    // Lets the program's clock run, a tenth of a second at a time, until
    // done() or no timer is left.
    void runClockUntil(const std::function<bool()>& done)
    {
        // Ends early when no timer is left, so the caller has to check its condition again
        // afterwards. While a repeating timer runs, only done() ends the loop.
        while (!done() && clock.pendingTimers() > 0) {
            clock.advanceMs(100);
            settle();
        }
    }

    // A deque, because push_back leaves references to its elements valid; a vector could move them
    // while a test holds several.
    std::deque<Other> others;
};

TEST_F(ThreadsViewTest, OnlyOneOpensAndItListsTheRegistry)
{
    // The QPointer turns null when the view is destroyed, which is how the close is checked below.
    QPointer<ThreadsView> v = startThreadsView(program);
    ASSERT_TRUE(v);
    settle();
    EXPECT_EQ(v->windowTitle(), q("Kestrelon active windows"));
    EXPECT_EQ(program.watcherThread, v->context().threadNumber());
    EXPECT_EQ(v->context().currentDrawer, 9);
    EXPECT_EQ(v->list()->topLevelItemCount(), 2);   // the main window and itself
    EXPECT_EQ(v->windowCount()->text(), q("2"));

    // A second start gives null and adds no row: the count stays at 2.
    EXPECT_EQ(startThreadsView(program), nullptr);
    settle();
    EXPECT_EQ(v->list()->topLevelItemCount(), 2);

    // A window that registers later is listed at once.
    Other& note = addWindow(WinPostIt, 3, q("Shopping"));
    notifyWatcher(*note.ctx);
    settle();
    EXPECT_EQ(v->windowCount()->text(), q("3"));

    v->close();
    settle();
    EXPECT_FALSE(v);
    EXPECT_EQ(program.watcherThread, 0);
    EXPECT_TRUE(rowsOfType(WinThreadsView).empty());
}

TEST_F(ThreadsViewTest, ButtonsFollowTheSelectedRowAndSendTheirCodes)
{
    Other& lock = addWindow(WinNoteUpdate, 2, q("Entry form"));
    Other& note = addWindow(WinPostIt, 3, q("Shopping"));
    ThreadsView* v = startThreadsView(program);
    settle();

    ASSERT_TRUE(v->selectRow(1000));   // the main window
    EXPECT_TRUE(enabled(v, "DISPLAY"));
    EXPECT_FALSE(enabled(v, "CLOSE:2"));
    EXPECT_FALSE(enabled(v, "TOICON"));
    EXPECT_FALSE(enabled(v, "RESIZE"));
    EXPECT_FALSE(enabled(v, "CASCADE"));

    ASSERT_TRUE(v->selectRow(lock.rowId));
    EXPECT_FALSE(enabled(v, "CLOSE:2"));
    EXPECT_FALSE(enabled(v, "TOICON"));
    // act() does not go through the button, so its disabled state cannot stop the code; the view
    // itself has to refuse it. The lock's recorder is checked for this further down.
    v->act(q("CLOSE:2"));   // refused for a lock row

    ASSERT_TRUE(v->selectRow(note.rowId));
    EXPECT_TRUE(enabled(v, "CASCADE"));
    EXPECT_TRUE(enabled(v, "DRAWERCLOSE"));
    for (const char* b : {"DISPLAY", "TOICON", "RESIZE", "CLOSE:2"})
        v->button(q(b))->click();
    settle();
    EXPECT_TRUE(lock.target->got.isEmpty());
    // One code for each click, in click order. click() does nothing on a disabled button, so this
    // also shows that all four were enabled.
    EXPECT_EQ(note.target->codes(), (QList<int>{Notify::Restore, Notify::Minimize, Notify::DefaultSize, Notify::Close}));
    EXPECT_FALSE(v->button(q("INSERT:3"))->isEnabled());
}

TEST_F(ThreadsViewTest, DrawerActionsReachEveryWindowOfTheDrawer)
{
    Other& a = addWindow(WinPostIt, 3, q("A"));
    Other& b = addWindow(WinNoteImage, 3, q("B"), 1);
    Other& other = addWindow(WinPostIt, 4, q("C"));
    ThreadsView* v = startThreadsView(program);
    settle();
    ASSERT_TRUE(v->selectRow(a.rowId));
    v->act(q("DRAWERICON"));
    v->act(q("TOFRONT"));
    v->act(q("DRAWERCLOSE"));
    settle();
    EXPECT_EQ(a.target->codes(), (QList<int>{Notify::Minimize, Notify::Restore, Notify::Close}));
    // B was registered as iconized, so DRAWERICON passes it over and it gets no Minimize; the
    // other two actions reach it as they reach A.
    EXPECT_EQ(b.target->codes(), (QList<int>{Notify::Restore, Notify::Close}));
    EXPECT_TRUE(other.target->got.isEmpty());
    EXPECT_TRUE(leader.got.isEmpty());
}

TEST_F(ThreadsViewTest, CloseAllLeavesTheMainWindowAndANewViewCanOpen)
{
    Other& a = addWindow(WinPostIt, 3, q("A"));
    QPointer<ThreadsView> v = startThreadsView(program);
    settle();
    v->button(q("CLOSEALL"))->click();
    settle();
    // The view closes itself along with the others, while the main window keeps its row.
    EXPECT_FALSE(v);
    EXPECT_EQ(a.target->codes(), (QList<int>{Notify::Close}));
    EXPECT_TRUE(rowsOfType(WinThreadsView).empty());
    EXPECT_EQ(rowsOfType(WinMain).size(), 1u);
    EXPECT_EQ(program.watcherThread, 0);
    ThreadsView* again = startThreadsView(program);
    EXPECT_NE(again, nullptr);
}

TEST_F(ThreadsViewTest, CascadeMovesTheNotesInTitleOrderAndSavesTheDefaultSteps)
{
    // Zero offsets go to the file first, so the 15 and 13 seen below are the cascade's defaults
    // and not values left in the settings.
    ctx->settings.registry.xOffset = 0;
    ctx->settings.registry.yOffset = 0;
    ASSERT_EQ(saveSettings(*ctx).ok, true);
    // Added out of title order, so that neither the row ids nor the selected row, Banana, could
    // give the expected order.
    Other& c = addWindow(WinPostIt, 3, q("Cherry"));
    Other& a = addWindow(WinPostIt, 3, q("Apple"));
    Other& b = addWindow(WinPostIt, 3, q("Banana"));
    Other& other = addWindow(WinPostIt, 5, q("Elsewhere"));
    ThreadsView* v = startThreadsView(program);
    settle();
    ASSERT_TRUE(v->selectRow(b.rowId));
    v->act(q("CASCADE"));
    QPointer<CascadeWindow> w = v->cascadeWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->field(q("XOFFSET"))->value(), 15);
    EXPECT_EQ(w->field(q("YOFFSET"))->value(), 13);
    // Where the cascade window stands when it starts is the place of the first note.
    w->move(100, 50);
    settle();
    EXPECT_EQ(w->field(q("THISXPOS"))->value(), 100);
    w->start();
    runClockUntil([&] { return !w; });
    ASSERT_FALSE(w);
    settle();   // the last notifications are still queued

    // Keeps the Move parameters only, as the notes are sent other codes too, such as Restore.
    auto moves = [](const Other& o) {
        QList<int32_t> out;
        for (const auto& g : o.target->got)
            if (g.code == Notify::Move)
                out << g.parameter;
        return out;
    };
    EXPECT_EQ(moves(a), (QList<int32_t>{packPosition(100, 50)}));
    // Each note lies one step further: 100 + 15 and 50 + 13 here, then 100 + 30 and 50 + 26 for
    // Cherry.
    EXPECT_EQ(moves(b), (QList<int32_t>{packPosition(115, 63)}));
    EXPECT_EQ(moves(c), (QList<int32_t>{packPosition(130, 76)}));
    EXPECT_TRUE(other.target->got.isEmpty());
    // The last to come to the front is the highest title.
    EXPECT_EQ(c.target->got.back().code, Notify::Restore);

    // A new context has to read the offsets from the file, so values held only in ctx would not
    // pass.
    Context* fresh = program.contexts().start();
    loadSettings(*fresh);
    EXPECT_EQ(fresh->settings.registry.xOffset, 15);
    EXPECT_EQ(fresh->settings.registry.yOffset, 13);
    program.contexts().end(fresh);
}

TEST_F(ThreadsViewTest, CascadeOfOtherKindsIsRefusedAndCloseNotificationsEndIt)
{
    EXPECT_EQ(showMeWhere(*ctx, WinDayView, 3, nullptr), nullptr);
    EXPECT_EQ(messages, QStringList{q("Programmer Error|We can not cascade type 7 Windows")});

    Other& a = addWindow(WinPostIt, 3, q("Apple"));
    ThreadsView* v = startThreadsView(program);
    settle();
    ASSERT_TRUE(v->selectRow(a.rowId));
    v->act(q("CASCADE"));
    QPointer<CascadeWindow> w = v->cascadeWindow();
    ASSERT_TRUE(w);
    // While it is open it takes the threads view's notifications: a refresh
    // is ignored, a close ends the cascade window and not the view.
    sendNotify(*ctx, v->context().threadNumber(), Notify::Refresh, 0);
    settle();
    EXPECT_TRUE(w);
    sendNotify(*ctx, v->context().threadNumber(), Notify::Close, 0);
    settle();
    EXPECT_FALSE(w);
    EXPECT_TRUE(v->isVisible());
    // The cascade was never started, so ending it sends the note nothing.
    EXPECT_TRUE(a.target->got.isEmpty());
}

TEST_F(ThreadsViewTest, DetailsShowTheRowViewOnly)
{
    Other& a = addWindow(WinPostIt, 3, q("Apple pie as Grandmother made it, with cinnamon"));
    ThreadsView* v = startThreadsView(program);
    settle();
    ASSERT_TRUE(v->selectRow(a.rowId));
    v->act(q("VIEW:2"));
    auto* d = v->findChild<QDialog*>(q("FrmThreadQ"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), q("View Record"));
    auto* title = d->findChild<QLineEdit*>(q("THR:WinTitle"));
    EXPECT_EQ(title->text(), q("Apple pie as Grandmother made it, with cinnamon"));
    EXPECT_TRUE(title->isReadOnly());
    // The type shows as its number, not as its name.
    EXPECT_EQ(d->findChild<QLineEdit*>(q("THR:WType"))->text(), q("1"));
    // The title shows whole.
    settle();
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()) + 8);
}

TEST_F(ThreadsViewTest, OpensOnTheScreenWhereverItWasLeft)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    IniFile ini(appPaths().iniPath);
    // On a 1920 x 1080 area at 0,0 this is a 960 x 540 window at 1859,1039: all but a corner lies
    // off the screen.
    ini.putWindowPlace(q("Brw:ThreadQ"), {area.right() - 60, area.bottom() - 40, area.width() / 2, area.height() / 2, false});
    ini.sync();
    ThreadsView* v = startThreadsView(program);
    settle();
    // The frame counts too, so the title bar must also lie within the area.
    EXPECT_TRUE(area.contains(v->frameGeometry())) << v->x() << "," << v->y();
}

TEST_F(ThreadsViewTest, WiredToTheMainWindowsButton)
{
    MainWindowServices services;
    wireThreadsView(services, program);
    ASSERT_TRUE(bool(services.threadsView));
    services.threadsView();
    settle();
    // The service hands back no view, so the watcher number shows that one opened.
    EXPECT_NE(program.watcherThread, 0);
}

} // namespace
