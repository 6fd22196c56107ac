// The drawer buttons' keys (Alt+1 .. Alt+6, F8, F9) switch the main window's
// drawer as the key is pressed, not after the button's pressed look; the keys
// of the print menu, the logs and a new log open theirs so too.
#include "drawers/ui/mainwindow.h"

#include "../drawerfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include "drawers/list/ui/entrylistview.h"

// What a key press does before it reaches the focus widget: the window's
// shortcuts are tried (exported by QtGui; QtTest sends keys the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

using namespace kn;
using ktest::q;

namespace {

class DrawerKeysTest : public ktest::DrawerFixture {
protected:
    void TearDown() override
    {
        window.reset();
        DrawerFixture::TearDown();
    }
    void open(MainWindowServices services = {})
    {
        window = std::make_unique<MainWindow>(*ctx, std::move(services));
        window->start();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        return qt_sendShortcutOverrideEvent(window.get(), 0, key, mods);
    }
    std::unique_ptr<MainWindow> window;
};

TEST_F(DrawerKeysTest, KeysSwitchTheDrawerAtOnce)
{
    addEntry(3, q("in notes 2"));
    addEntry(2, q("a contact"));
    open();
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    // No event is processed between the key and the check: the switch is done
    // by the time the key press returns.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int drawer;
    } keys[] = {{Qt::Key_2, Qt::AltModifier, 3}, {Qt::Key_F9, Qt::NoModifier, 2}, {Qt::Key_1, Qt::AltModifier, 7},
                {Qt::Key_F8, Qt::NoModifier, 8}, {Qt::Key_6, Qt::AltModifier, 6}};
    for (const auto& k : keys) {
        EXPECT_TRUE(press(k.key, k.mods)) << k.drawer;
        EXPECT_EQ(ctx->currentDrawer, k.drawer);
        EXPECT_EQ(window->logic().appliedDrawer, k.drawer);
    }
    press(Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(window->logic().selected().nName, q("in notes 2"));
}

TEST_F(DrawerKeysTest, CtrlOneToFourChooseTheAppointmentsRange)
{
    // The range buttons are given their captions each time the drawer shows,
    // and a new caption took the button's Ctrl key with it.
    open();
    press(Qt::Key_F8);
    ASSERT_EQ(ctx->currentDrawer, 8);
    for (const int i : {2, 3, 4, 1}) {
        auto* radio = static_cast<QAbstractButton*>(window->control(QStringLiteral("DATERANGE:RADIO%1").arg(i)));
        ASSERT_TRUE(radio);
        EXPECT_TRUE(press(Qt::Key_0 + i, Qt::ControlModifier)) << "Ctrl+" << i;
        QCoreApplication::processEvents();
        EXPECT_TRUE(radio->isChecked()) << "Ctrl+" << i << " chose " << radio->text().toStdString();
    }
}

// What the window holds after a round of switches through the drawers: its
// objects, and the connections to the list's model (each drawer keeps its
// model, so the list is given the same models again and again).
struct Held {
    int objects;
    int toModel;
    bool operator==(const Held&) const = default;
};

Held held(MainWindow& w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    struct Peek : QObject {
        using QObject::receivers;
    };
    auto* model = static_cast<Peek*>(static_cast<QObject*>(w.list()->model()));
    return {int(w.findChildren<QObject*>().size()),
            model->receivers(SIGNAL(modelReset())) + model->receivers(SIGNAL(rowsAboutToBeRemoved(QModelIndex, int, int))) +
                model->receivers(SIGNAL(destroyed(QObject*)))};
}

TEST_F(DrawerKeysTest, SwitchingBackAndForthLeavesNothingBehind)
{
    // Each switch back to a drawer once gave its model one more selection
    // model and one more set of the list's own connections: a drawer switch
    // and every change of the list got slower with each switch made.
    addEntry(3, q("in notes 2"));
    addEntry(2, q("a contact"));
    open();
    const auto round = [&] {
        for (const auto& [key, mods] : {std::pair{Qt::Key_2, Qt::AltModifier}, std::pair{Qt::Key_F9, Qt::NoModifier},
                                        std::pair{Qt::Key_1, Qt::AltModifier}, std::pair{Qt::Key_2, Qt::AltModifier}})
            press(key, mods);
        QCoreApplication::processEvents();
        return held(*window);
    };
    round();
    const Held first = round();
    for (int i = 0; i < 30; ++i)
        round();
    const Held later = round();
    EXPECT_EQ(later.objects, first.objects);
    EXPECT_EQ(later.toModel, first.toModel);
    EXPECT_EQ(ctx->currentDrawer, 3);
}

TEST_F(DrawerKeysTest, InsertAndDeleteKeysOnTheListActAsItsButtons)
{
    addEntry(3, q("in notes 2"));
    QList<int> requests;
    MainWindowServices services;
    services.entryForm = [&requests](Context& c, QWidget*, const EntryFormArgs&, Done done) {
        requests << c.request;
        done(RequestCancelled);
    };
    window = std::make_unique<MainWindow>(*ctx, std::move(services));
    window->start();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    window->selectDrawer(3);
    QCoreApplication::processEvents();
    window->list()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(window->list(), 0, Qt::Key_Delete, Qt::NoModifier));
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(window->list(), 0, Qt::Key_Insert, Qt::NoModifier));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, (QList<int>{DeleteRecord, InsertRecord}));
    // Away from the list the keys belong to the focused control.
    requests.clear();
    window->setFocus();
    QWidget* other = window->control(q("INSERT"));
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(qt_sendShortcutOverrideEvent(other, 0, Qt::Key_Delete, Qt::NoModifier));
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(DrawerKeysTest, ToolKeysOpenTheirWindowsAtOnce)
{
    addEntry(3, q("in notes 2"));
    QStringList opened;
    MainWindowServices services;
    services.printReports = [&](const QString&) { opened << q("print"); };
    services.logBrowse = [&](const QString&, const QString&) { opened << q("logs"); };
    services.logForm = [&](Context&, QWidget*, Done) { opened << q("log"); };
    open(std::move(services));
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    press(Qt::Key_2, Qt::AltModifier);
    // No event is processed between a key and its check.
    press(Qt::Key_F5);
    EXPECT_EQ(opened, QStringList{q("print")});
    press(Qt::Key_F6);
    EXPECT_EQ(opened.size(), 2);
    press(Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(opened, (QStringList{q("print"), q("logs"), q("log")}));
}

TEST_F(DrawerKeysTest, ADisabledDrawerButtonIgnoresItsKey)
{
    open();
    window->control(q("PHONE"))->setEnabled(false);
    press(Qt::Key_F9);
    QCoreApplication::processEvents();
    EXPECT_EQ(ctx->currentDrawer, 8);
}

} // namespace
