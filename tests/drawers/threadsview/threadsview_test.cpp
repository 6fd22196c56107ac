/*
 * Checks how thread queue records become display rows, with their order, names, colours and title
 * icon, and how a second start reaches a view that is already open. The row test needs only
 * in-memory tables and settings. The opening test works on the fixture's program, where the thread
 * queue, the contexts and the watcher thread number are shared state.
 */
#include "drawers/threadsview/threadsview.h"

#include "core/registry/registry.h"
#include "drawers/drawerfixture.h"

#include <QCoreApplication>

using namespace kn;

namespace {

// The thread id is set to id + 1, so it never equals the record's own id and a mix-up of the two
// would show.
ThreadQRecord thr(int32_t id, int32_t type, int32_t drawer, int32_t category, uint8_t iconized = 0)
{
    ThreadQRecord r;
    r.sysId = id;
    r.threadId = id + 1;
    r.wType = type;
    r.categoryType = drawer;
    r.category = category;
    r.iconized = iconized;
    r.nName = windowTypeName(type);
    r.winTitle = QStringLiteral("Title ") + QString::number(id);
    return r;
}

} // namespace

TEST(ThreadsViewRows, OrderByTypeAndColoursFallBackToUncategorised)
{
    MemoryTables t;
    t.categoryType.add({2, QStringLiteral("Contacts"), 0x111111, 0x222222});
    t.categoryType.add({3, QStringLiteral("Same colours"), 0x333333, 0x333333});
    t.categoryType.add({4, QStringLiteral("Both zero"), 0, 0});
    t.categories.add({7, 2, QStringLiteral("Friends"), 0x444444, 0x555555, 0});
    t.categories.add({8, 2, QStringLiteral("Equal"), 0x666666, 0x666666, 0});
    // Added as records 1, 2, 3, 4; the rows are expected back as 3, 2, 4, 1, so insertion order
    // cannot pass for sorting.
    t.threadQ.add(thr(1, WinNoteImage, 2, 7, 1));
    t.threadQ.add(thr(2, WinPostIt, 3, 8));
    t.threadQ.add(thr(3, WinMain, 4, 0));
    t.threadQ.add(thr(4, WinHelp, 0, 99));
    DrawerSettings ns;
    // Neither value occurs in the tables above, so a row showing this pair can only have got it
    // from the fallback.
    ns.browseUncatF = 0xAA;
    ns.browseUncat = 0xBB;

    const auto rows = threadsViewRows(t, ns);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<int32_t> types;
    for (const auto& r : rows)
        types.push_back(r.thr.wType);
    EXPECT_EQ(types, (std::vector<int32_t>{WinMain, WinPostIt, WinHelp, WinNoteImage}));

    const ThreadsViewRow& image = rows[3];
    EXPECT_EQ(image.drawer, QStringLiteral("Contacts"));
    EXPECT_EQ(image.category, QStringLiteral("Friends"));
    EXPECT_EQ(image.windowType, QStringLiteral("Note Image"));
    EXPECT_EQ(std::pair(image.drawerFg, image.drawerBg), std::pair(0x111111, 0x222222));
    EXPECT_EQ(std::pair(image.categoryFg, image.categoryBg), std::pair(0x444444, 0x555555));
    EXPECT_FALSE(image.titleIcon);   // minimised

    // Row 0 is record 3 (category 0), row 1 is record 2, row 2 is record 4 (drawer 0, category
    // 99).
    for (size_t i : {0u, 1u, 2u}) {  // both zero, equal, no drawer / unknown category
        EXPECT_EQ(std::pair(rows[i].drawerFg, rows[i].drawerBg), std::pair(0xAA, 0xBB)) << i;
        EXPECT_EQ(std::pair(rows[i].categoryFg, rows[i].categoryBg), std::pair(0xAA, 0xBB)) << i;
        EXPECT_TRUE(rows[i].titleIcon);
    }
    // Equal colours replace only the colour pair; the name is still shown.
    EXPECT_EQ(rows[1].category, QStringLiteral("Equal"));
    EXPECT_TRUE(rows[2].drawer.isEmpty());
    EXPECT_TRUE(rows[2].category.isEmpty());
}

class ThreadsViewOpening : public ktest::DrawerFixture {};

TEST_F(ThreadsViewOpening, SecondStartRaisesTheFirstAndStaleRowsAreRemoved)
{
    EXPECT_FALSE(raiseOpenThreadsView(*ctx));

    // Two rows left by threads views that ended without removing them.
    program.tables().threadQ.add(thr(50, WinThreadsView, 0, 0));
    program.tables().threadQ.add(thr(51, WinThreadsView, 0, 0));
    program.tables().threadQ.add(thr(52, WinPostIt, 3, 0));
    // The post-it row has another window type, so it must survive.
    EXPECT_EQ(removeStaleThreadsViewRows(*ctx), 2);
    EXPECT_EQ(program.tables().threadQ.count(), 1);

    Context* open = program.contexts().start();
    struct Target : QObject, NotifyTarget {
        std::vector<int> codes;
        void notify(int code, int, int32_t) override { codes.push_back(code); }
    } target;
    open->pushWindow(&target);
    program.watcherThread = open->threadNumber();
    EXPECT_TRUE(raiseOpenThreadsView(*ctx));
    // Lets a queued notification arrive before the codes are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(target.codes, (std::vector<int>{Notify::Restore}));
    // The target is a local object, so it is taken off the context before it goes out of scope.
    open->removeWindow(&target);
    program.watcherThread = 0;
    program.contexts().end(open);
}
