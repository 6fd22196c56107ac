// The main window's timer over the reminders: the clock text, the checks
// every 20 seconds, the full passes and the new day.
#include "drawers/mainevents.h"

#include "drawerfixture.h"
#include "platform/clockvalue.h"

using namespace kn;
using ktest::q;

namespace {

class MainTimerTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        reminders = std::make_unique<Reminders>(*ctx);
        ReminderActions a;
        a.popUpNote = [this](const ViewerBlock& b) { fired << b.imageSysId; };
        reminders->setActions(a);
        timer = std::make_unique<MainTimer>(*ctx, *reminders,
                                            MainTimer::Hooks{[this](const QString& t) { clockTexts << t; },
                                                             [this] { ++newDays; },
                                                             [this] { ++monthRedraws; }});
    }
    void TearDown() override
    {
        timer.reset();
        reminders.reset();
        DrawerFixture::TearDown();
    }
    void at(int dayOffset, int h, int m, int s = 0)
    {
        clock.set(QDateTime(QDate(2024, 3, 13).addDays(dayOffset), QTime(h, m, s)));
    }
    int32_t remindAt(int dayOffset, QTime t)
    {
        NotesRecord e;
        e.nDate = day(2024, 3, 13) + dayOffset;
        e.nName = q("Call");
        e.time = clockFromTime(t);
        e.reminder = 1;
        e.popupNote = 1;
        return addEntry(e);
    }

    std::unique_ptr<Reminders> reminders;
    std::unique_ptr<MainTimer> timer;
    QStringList clockTexts;
    QList<int32_t> fired;
    int newDays = 0, monthRedraws = 0;
};

TEST_F(MainTimerTest, ClockTextRedrawnOnlyWhenItChanges)
{
    at(0, 9, 44);
    reminders->load();   // as the window's opening does
    timer->tick();
    at(0, 9, 44, 30);
    timer->tick();
    timer->tick();
    at(0, 9, 45, 1);
    timer->tick();
    EXPECT_EQ(clockTexts, (QStringList{q("9:44 AM"), q("9:45 AM")}));
    // A changed picture shows at the next tick.
    ctx->settings.registry.timeFormat = q("@T4");
    timer->tick();
    EXPECT_EQ(clockTexts.back(), q("9:45:01"));
    EXPECT_EQ(newDays, 0);
}

TEST_F(MainTimerTest, ChecksEveryTwentySecondsAndFullPassesByTheRules)
{
    const int32_t call = remindAt(0, QTime(9, 1));
    at(0, 8, 59);
    reminders->load();
    timer->tick();   // before 11:06:40 the first tick makes no full pass ...
    EXPECT_EQ(timer->lastFullPass(), 0);
    EXPECT_EQ(timer->lastRemindCheck(), clockFromTime(QTime(8, 59)));   // ... but checks
    EXPECT_TRUE(fired.isEmpty());
    at(0, 8, 59, 20);   // 20 seconds is not more than 20 seconds: no check
    timer->tick();
    EXPECT_EQ(timer->lastRemindCheck(), clockFromTime(QTime(8, 59)));
    EXPECT_TRUE(fired.isEmpty());
    at(0, 8, 59, 21);
    timer->tick();
    EXPECT_EQ(fired, QList<int32_t>{call});
    EXPECT_EQ(monthRedraws, 0);

    // Opened after 11:06:40, the first tick makes a full pass.
    MainTimer late(*ctx, *reminders, {});
    at(0, 11, 6, 41);
    late.tick();
    EXPECT_EQ(late.lastFullPass(), clockFromTime(QTime(11, 6, 41)));
}

// Midnight: the next tick selects the appointments drawer, fires what fell
// due just before midnight, loads the new day and redraws the month.
TEST_F(MainTimerTest, NewDaySelectsAppointmentsReloadsAndRedraws)
{
    const int32_t lateCall = remindAt(0, QTime(23, 59, 30));
    const int32_t tomorrow = remindAt(1, QTime(0, 1));
    at(0, 23, 57);
    reminders->load();
    timer->tick();
    EXPECT_TRUE(fired.isEmpty());
    // The machine was busy from 23:57 until after midnight.
    at(1, 0, 0, 20);
    timer->tick();
    EXPECT_EQ(newDays, 1);
    EXPECT_EQ(monthRedraws, 2);   // the first tick after 11:06:40 made a full pass too
    EXPECT_EQ(reminders->todayMark(), day(2024, 3, 14));
    EXPECT_EQ(fired, (QList<int32_t>{lateCall, tomorrow}));
    EXPECT_EQ(timer->lastFullPass(), clockFromTime(QTime(0, 0, 20)));
    at(1, 0, 0, 45);
    timer->tick();
    EXPECT_EQ(newDays, 1);
    EXPECT_EQ(fired.size(), 2);
}

} // namespace
