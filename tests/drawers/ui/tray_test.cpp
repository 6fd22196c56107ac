// The tray icon: added at start, retried every 5 seconds while the desktop
// has no tray, re-added or refreshed when the tray comes back; the tray menu.
#include "drawers/mainevents.h"
#include "drawers/ui/mainwindow.h"

#include "../drawerfixture.h"

#include <QMenu>

using namespace kn;
using ktest::q;

namespace {

TEST(TrayKeeper, RetriesEveryFiveSecondsUntilTheIconIsThere)
{
    bool available = false;
    int adds = 0, changes = 0;
    TrayKeeper keeper([&] { ++adds; return available; }, [&] { ++changes; });
    keeper.addAtStart(1000);
    EXPECT_FALSE(keeper.hasIcon());
    EXPECT_TRUE(keeper.retryPending());
    keeper.retryIfDue(1500);   // 5 seconds is not more than 5 seconds
    EXPECT_EQ(adds, 1);
    keeper.retryIfDue(1501);
    EXPECT_EQ(adds, 2);
    keeper.retryIfDue(1800);
    EXPECT_EQ(adds, 2);
    available = true;
    keeper.retryIfDue(2100);
    EXPECT_EQ(adds, 3);
    EXPECT_TRUE(keeper.hasIcon());
    EXPECT_FALSE(keeper.retryPending());
    keeper.retryIfDue(9000);
    EXPECT_EQ(adds, 3);
    // The clock's restart at midnight counts as a long time.
    TrayKeeper midnight([&] { ++adds; return false; }, {});
    midnight.addAtStart(8639000);
    midnight.retryIfDue(200);
    EXPECT_EQ(adds, 5);
    // A re-created tray gets the icon changed when there is one.
    keeper.trayRecreated(9100);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(adds, 5);
}

class TrayMenuTest : public ktest::DrawerFixture {};

TEST_F(TrayMenuTest, MenuEndsWithShutdownAndItsItemsAct)
{
    MainWindowServices services;
    QStringList calls;
    services.calculator = [&](const QString& drawer) { calls << q("calc ") + drawer; return 2; };
    services.blankNote = [&](const QString& drawer) { calls << q("note ") + drawer; };
    MainWindow window(*ctx, services);
    window.start();
    QStringList texts;
    for (QAction* a : window.trayMenu()->actions())
        texts << (a->isSeparator() ? q("-") : a->text());
    EXPECT_EQ(texts, (QStringList{q("Help"), q("-"), q("Calculator"), q("Pin note to desktop"), q("-"), q("Show main window"),
                                  q("Hide main window"), q("-"), q("Shutdown main window")}));
    auto act = [&](const char* name) { window.trayMenu()->findChild<QAction*>(QLatin1String(name))->trigger(); };
    act("ShowCalculator");
    act("PinBlankNote");
    EXPECT_EQ(calls, (QStringList{q("calc 9"), q("note 9")}));
    act("HideSelected");
    EXPECT_FALSE(window.isVisible());
    act("ShowSelected");
    EXPECT_TRUE(window.isVisible());
    int ended = 0;
    QObject::connect(&window, &MainWindow::shutdownRequested, [&] { ++ended; });
    act("CloseSelected");
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
