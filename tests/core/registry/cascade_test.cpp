/*
 * Checks which notifications the cascade code plans for a set of thread rows, without any real
 * window. Each test builds plain ThreadQRecord values, passes them to a planning function and
 * compares the returned list in order, since the order of the actions is part of the result. The
 * first tests cover kinds, button states and single-row actions, the later ones whole drawers and
 * the full cascade schedule. Nothing is sent here, and the tests share only the row helper.
 */
#include "core/registry/cascade.h"

#include "core/registry/registry.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

// The current size is set equal to the default size, 200 by 100, so a row needs no resizing until
// a test changes one of the two.
ThreadQRecord row(int32_t id, int32_t thread, int32_t type, int32_t drawer, QString title = {}, uint8_t iconized = 0)
{
    ThreadQRecord r;
    r.sysId = id;
    r.threadId = thread;
    r.wType = type;
    r.categoryType = drawer;
    r.winTitle = std::move(title);
    r.iconized = iconized;
    r.wWidth = r.defWidth = 200;
    r.wHeight = r.defHeight = 100;
    return r;
}

} // namespace

TEST(Cascade, OnlyFiveKindsCascadeAndOthersGetTheProgrammerMessage)
{
    for (int t = 0; t <= 12; ++t)
        EXPECT_EQ(canCascade(t), t == 1 || t == 4 || t == 6 || t == 8 || t == 9) << t;
    EXPECT_EQ(cascadeTypeError(3), QStringLiteral("We can not cascade type 3 Windows"));
    EXPECT_EQ(cascadeStepX(0), 15);
    EXPECT_EQ(cascadeStepY(0), 13);
    // Only zero is replaced by the default step; a negative or a larger step passes through
    // unchanged.
    EXPECT_EQ(cascadeStepX(-4), -4);
    EXPECT_EQ(cascadeStepY(20), 20);
}

TEST(Cascade, ButtonStatesFollowThreadKindAndMinimisedState)
{
    struct Case { int32_t thread; int32_t type; uint8_t iconized; ThreadsButtons want; };
    ThreadsButtons mainRow; // display only
    ThreadsButtons postIt{true, true, true, true, true, true, true, true};
    ThreadsButtons postItIcon{true, true, false, false, true, true, true, true};
    ThreadsButtons threadsView{true, true, false, true, false, false, false, false};
    ThreadsButtons lockRow{true, false, false, true, false, false, false, false};
    ThreadsButtons dayView{true, true, true, true, false, false, false, false};
    const Case cases[] = {
        {1, WinMain, 0, mainRow},
        {1, WinNoteUpdate, 0, mainRow}, // a form on the main window's thread
        {3, WinPostIt, 0, postIt},
        {3, WinPostIt, 1, postItIcon},
        {4, WinThreadsView, 0, threadsView},
        {5, WinNoteUpdate, 0, lockRow},
        {5, WinLogUpdate, 0, lockRow},
        {6, WinDayView, 0, dayView},
    };
    // The last argument, 1, is the main window's thread, which is why the WinNoteUpdate row on
    // thread 1 gets the display-only buttons while the same type on thread 5 gets lockRow.
    for (const Case& c : cases)
        EXPECT_EQ(threadsButtonStates(row(9, c.thread, c.type, 2, {}, c.iconized), 1), c.want)
            << c.thread << '/' << c.type << '/' << int(c.iconized);
}

TEST(Cascade, RowActionsRefuseTheKindsThatCannotTakeThem)
{
    const auto note = row(1, 4, WinPostIt, 3);
    EXPECT_EQ(rowAction(note, RowAction::Close), (std::vector<ThreadAction>{{4, Notify::Close, 0}}));
    EXPECT_EQ(rowAction(note, RowAction::Display), (std::vector<ThreadAction>{{4, Notify::Restore, 0}}));
    EXPECT_EQ(rowAction(note, RowAction::ToIcon), (std::vector<ThreadAction>{{4, Notify::Minimize, 0}}));
    EXPECT_EQ(rowAction(note, RowAction::Resize), (std::vector<ThreadAction>{{4, Notify::DefaultSize, 0}}));
    EXPECT_TRUE(rowAction(row(1, 4, WinNoteUpdate, 3), RowAction::Close).empty());
    EXPECT_TRUE(rowAction(row(1, 4, WinLogUpdate, 3), RowAction::ToIcon).empty());
    EXPECT_TRUE(rowAction(row(1, 4, WinThreadsView, 0), RowAction::Display).empty());
    EXPECT_TRUE(rowAction(row(1, 4, WinThreadsView, 0), RowAction::ToIcon).empty());
}

TEST(Cascade, DrawerActionsWalkBackwardsAndSkipMainOwnAndMinimisedRows)
{
    const std::vector<ThreadQRecord> rows = {
        row(1, 1, WinMain, 3),
        row(2, 4, WinPostIt, 3),
        row(3, 5, WinPostIt, 3, {}, 1),
        row(4, 6, WinPostIt, 2),
        row(5, 7, WinThreadsView, 0),
    };
    // The final 5 is the row id of the threads view, not a thread number: thread 5 is still
    // restored here. Row 1 drops out as the main thread, row 4 because it lies in drawer 2.
    EXPECT_EQ(drawerActions(rows, DrawerAction::Display, 3, 1, 5),
              (std::vector<ThreadAction>{{5, Notify::Restore, 0}, {4, Notify::Restore, 0}}));
    // Thread 5 is already minimised, so only thread 4 is left to turn into an icon.
    EXPECT_EQ(drawerActions(rows, DrawerAction::ToIcon, 3, 1, 5),
              (std::vector<ThreadAction>{{4, Notify::Minimize, 0}}));
    EXPECT_EQ(drawerActions(rows, DrawerAction::Close, 3, 1, 5),
              (std::vector<ThreadAction>{{5, Notify::Close, 0}, {4, Notify::Close, 0}}));
    // The threads view's own row is in drawer 0: closing drawer 0 closes it too,
    // while display leaves it out.
    EXPECT_EQ(drawerActions(rows, DrawerAction::Close, 0, 1, 5), (std::vector<ThreadAction>{{7, Notify::Close, 0}}));
    EXPECT_TRUE(drawerActions(rows, DrawerAction::Display, 0, 1, 5).empty());
}

TEST(Cascade, ThreeNotesMoveFromTheOriginInTitleOrderAndTheLastEndsOnTop)
{
    std::vector<ThreadQRecord> rows = {
        row(1, 1, WinMain, 3),
        row(2, 10, WinPostIt, 3, QStringLiteral("Cherry")),
        row(3, 11, WinPostIt, 3, QStringLiteral("Apple"), 1),
        row(4, 12, WinCalculator, 3, QStringLiteral("Calc")),
        row(5, 13, WinPostIt, 4, QStringLiteral("Other drawer")),
        row(6, 14, WinPostIt, 3, QStringLiteral("Banana")),
    };
    // Width 300 against a default of 200 makes thread 14 the one row that needs the size pass.
    rows[5].wWidth = 300; // differs from its default
    CascadeOptions o{100, 50, 15, 13, 1920, 1080, true};
    // By title the order is Apple (11), Banana (14), Cherry (10). Pass 1 restores the minimised
    // 11, pass 2 resets the size of 14, and pass 3 moves each by one step: 100 + 15 = 115 and 50 +
    // 13 = 63, then 130 and 76. Pass 4 restores them in the same order, leaving Cherry on top. The
    // calculator and the drawer 4 note take no part.
    const std::vector<CascadeStep> want = {
        {1, 0, {11, Notify::Restore, 0}},
        {2, 5, {14, Notify::DefaultSize, 0}},
        {3, 10, {11, Notify::Move, packPosition(100, 50)}},
        {3, 10, {14, Notify::Move, packPosition(115, 63)}},
        {3, 10, {10, Notify::Move, packPosition(130, 76)}},
        {4, 90, {11, Notify::Restore, 0}},
        {4, 0, {14, Notify::Restore, 0}},
        {4, 0, {10, Notify::Restore, 0}},
    };
    EXPECT_EQ(cascadeSchedule(rows, 3, WinPostIt, o), want);

    // Without the reset flag no window is resized.
    o.resetSize = false;
    for (const CascadeStep& s : cascadeSchedule(rows, 3, WinPostIt, o))
        EXPECT_NE(s.pass, 2);
}

TEST(Cascade, PlacesPastTheMaximumStartAgainAtOne)
{
    std::vector<ThreadQRecord> rows = {row(1, 2, WinNoteImage, 5, QStringLiteral("a")),
                                       row(2, 3, WinNoteImage, 5, QStringLiteral("b")),
                                       row(3, 4, WinNoteImage, 5, QStringLiteral("c"))};
    // 300 + 200 wide: x 500 is within, 520 past it; y steps stay within.
    const CascadeOptions o{480, 10, 20, 5, 300, 1000, false};
    std::vector<int32_t> moves;
    for (const CascadeStep& s : cascadeSchedule(rows, 5, WinNoteImage, o))
        if (s.pass == 3)
            moves.push_back(s.action.parameter);
    // Only x starts again at 1; y goes on from 15 to 20, because each axis is checked by itself.
    EXPECT_EQ(moves, (std::vector<int32_t>{packPosition(480, 10), packPosition(500, 15), packPosition(1, 20)}));
}
