// "Move", "Delete multiple records?" and "Select move destination icon",
// offscreen over real SQLite files.
#include "drawers/tags/ui/multitag.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/look/ui/progresswindow.h"
#include "core/registry/registry.h"
#include "dates/ui/dayviewwindow.h"
#include "drawers/drawerfixture.h"
#include "drawers/quicknote/ui/quicknote.h"
#include "drawers/tags/tagmanager.h"
#include "drawers/tags/ui/multitagnotetype.h"
#include "drawers/ui/mainwindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QThread>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

using namespace kn;
using ktest::settle;

namespace {

// Tests share the process-wide tag table and message hook, so SetUp and TearDown both reset them.
// Windows are opened as children of parent and driven through their press methods, and settle()
// lets the queued work finish before a result is checked.
class MultiTagUiTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        tagManager().freeAllTags();
        // Without a hook here, a test that expects no message could not prove it: messages must
        // record from the start.
        onEachMessage({});
        ctx->currentDrawer = 1;
        getNSettings(ctx->settings, 1);
    }
    void TearDown() override
    {
        // Work still pending has to finish while the hook is in place and the fixture's database
        // is open, so this comes before everything else.
        settle();
        // The hook holds this, so it must go before the fixture object does.
        setMessageHook({});
        tagManager().freeAllTags();
        DrawerFixture::TearDown();
    }
    // Messages are answered at once and kept in messages; seen runs as each comes.
    void onEachMessage(std::function<void()> seen)
    {
        // A later call replaces the hook but keeps messages, so a test can add its own observer
        // after SetUp without losing what was recorded.
        setMessageHook([this, seen = std::move(seen)](const MessageRequest& r) {
            messages << r.caption + QStringLiteral(": ") + r.text;
            if (seen)
                seen();
            // Every message gets the same answer, so no test here can depend on choosing among a
            // box's buttons.
            return 1;
        });
    }
    // Reads through a cursor of its own, so the selected record in the managers stays where it is.
    // An id that is gone gives an empty record, and the delete tests rely on its sysId being 0.
    NotesRecord entry(int32_t id)
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), QStringLiteral("Notes"));
        c.rec().sysId = id;
        if (c.fetch(SysIdKey) != DbOk)
            return {};
        return c.rec();
    }
    // Makes the entry the managers' current notes record, which the windows take as the selected
    // one. A failed ASSERT leaves just this helper, not the test that called it.
    void select(int32_t id)
    {
        managers(*ctx).notes.rec().sysId = id;
        ASSERT_EQ(managers(*ctx).notes.tryFetch(SysIdKey), DbOk);
    }
    // Adds to the tags already there and frees none: tag({a}) followed by tag({b}) leaves two
    // tagged.
    void tag(std::initializer_list<int32_t> ids)
    {
        for (int32_t id : ids)
            tagManager().setTag(kMainTagTable, id);
    }
    // A lookup that answers at once with this category.
    MultiTagHooks lookupAnswers(int response, int32_t id, const QString& description)
    {
        MultiTagHooks h;
        // The hook runs after this helper has returned, so it holds copies. It puts the choice in
        // c.cat before calling done, because the window reads the category from there. A test
        // using it must select an entry of category 5 or the check below fails.
        h.categoryLookup = [=](Context& c, QWidget*, std::function<void(int)> done) {
            EXPECT_EQ(c.cat.sysId, 5) << "primed with the selected entry's category";
            c.cat.sysId = id;
            c.cat.decription = description;
            done(response);
        };
        return h;
    }
    // The passed pointer, if given, receives the drawer the picker was opened with. The hook keeps
    // the bare pointer, so the int must live until the window has finished with it.
    MultiTagHooks pickAnswers(int drawer, int response, int* passed = nullptr)
    {
        MultiTagHooks h;
        h.pickDrawer = [=](Context&, QWidget*, int from, std::function<void(int, int)> done) {
            if (passed)
                *passed = from;
            done(drawer, response);
        };
        return h;
    }
    QWidget parent;
    QStringList messages;
};

TEST_F(MultiTagUiTest, MoveWindowTextsAndTheDrawersThatMayOnlyChangeCategory)
{
    const int32_t a = addEntry(1, QStringLiteral("A"));
    select(a);
    // Three tags and one selected entry: the window counts the tags, so the text says 3.
    tag({a, addEntry(1, QStringLiteral("B")), addEntry(1, QStringLiteral("C"))});
    // The pointer turns null once the window has deleted itself, which is how the tests see that
    // it closed.
    QPointer<MultiTagWindow> w = openMultiTag(*ctx, &parent);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Move"));
    EXPECT_EQ(w->countText()->text(), QStringLiteral("Change 3 tagged records"));
    EXPECT_EQ(w->heading()->text(), QStringLiteral("Move to new drawer or change category"));
    EXPECT_TRUE(w->categoryOption()->isChecked());
    EXPECT_TRUE(w->moveOption()->isEnabled());
    w->moveOption()->setChecked(true);
    EXPECT_EQ(w->option(), 2);
    w->pressCancel();
    settle();
    EXPECT_TRUE(w.isNull());

    ctx->currentDrawer = 2;
    // The three tags from above would otherwise be counted again; with none left the window falls
    // back to the selected record.
    tagManager().freeTags(kMainTagTable);
    w = openMultiTag(*ctx, &parent);
    EXPECT_EQ(w->countText()->text(), QStringLiteral("Change current record selected"));
    EXPECT_EQ(w->heading()->text(), QStringLiteral("Contacts and Appointments may only change category"));
    EXPECT_FALSE(w->moveOption()->isEnabled());
    w->pressCancel();
}

TEST_F(MultiTagUiTest, ChosenCategoryGoesToTheTaggedEntries)
{
    struct Case { int32_t chosen; const char* description; int32_t expected; };
    // The description matters as well as the id: 12 with "Uncategorized" is stored as 0, while 12
    // with "Clients" is stored as 12. The id -1 goes through as it is.
    const Case cases[] = {
        {-1, "-- no category --", -1},   // a drawer's own "no category" row
        {12, "Uncategorized", 0},
        {12, "Clients", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        tagManager().freeTags(kMainTagTable);
        const int32_t a = addEntry(1, QStringLiteral("A"), 5);
        const int32_t b = addEntry(1, QStringLiteral("B"), 7);
        // Left untagged on purpose: with a and b tagged, the change must pass the selected entry
        // by, so it keeps its 5.
        const int32_t sel = addEntry(1, QStringLiteral("Selected"), 5);
        tag({a, b});
        select(sel);
        // Starts at a value that shows whether the callback came at all.
        int response = -1;
        openMultiTag(*ctx, &parent, lookupAnswers(RequestCompleted, c.chosen, QString::fromUtf8(c.description)),
                     [&](int r) { response = r; });
        // the OK press is what the user does next
        auto* w = parent.findChild<MultiTagWindow*>();
        ASSERT_TRUE(w);
        w->pressOk();
        // The window has to be gone before the next round, whose findChild could otherwise find
        // this one.
        settle();
        EXPECT_EQ(response, RequestCompleted);
        EXPECT_EQ(entry(a).category, c.expected);
        EXPECT_EQ(entry(b).category, c.expected);
        EXPECT_EQ(entry(sel).category, 5);
        EXPECT_EQ(managers(*ctx).notes.rec().sysId, sel) << "the selected entry is current again";
        EXPECT_EQ(ctx->currentDrawer, 1);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MultiTagUiTest, ALookupClosedWithoutChoiceChangesNothing)
{
    // Nothing is tagged, so the selected entry alone is what the change would reach.
    const int32_t a = addEntry(1, QStringLiteral("A"), 5);
    select(a);
    int response = -1;
    openMultiTag(*ctx, &parent, lookupAnswers(RequestCancelled, 9, QStringLiteral("Clients")), [&](int r) { response = r; })
        ->pressOk();
    settle();
    EXPECT_EQ(entry(a).category, 5);
    EXPECT_EQ(response, RequestCancelled);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Notice: No change was performed!")});
}

TEST_F(MultiTagUiTest, MovingTakesThePickedDrawerAndItsOwnDrawerIsNoChange)
{
    // The entry lies in drawer 3 while the current drawer is 1, so a 3 handed to the picker can
    // only have come from the entry.
    const int32_t a = addEntry(3, QStringLiteral("A"), 5);
    const int32_t b = addEntry(1, QStringLiteral("B"), 6);
    tag({a, b});
    select(a);

    int passed = 0;
    auto* w = openMultiTag(*ctx, &parent, pickAnswers(3, RequestCompleted, &passed));
    w->moveOption()->setChecked(true);
    w->pressOk();
    settle();
    EXPECT_EQ(passed, 3) << "the picker opens on the selected entry's drawer";
    EXPECT_EQ(messages, QStringList{QStringLiteral("Notice: No change was performed!")});
    // For these entries nDate holds the drawer number. Entry b could have moved from 1 to 3, but
    // picking the selected entry's own drawer stops the run for all tagged entries, not just for
    // a.
    EXPECT_EQ(entry(b).nDate, 1);

    messages.clear();
    // Both tags outlived the run that changed nothing, so they are not set again here.
    w = openMultiTag(*ctx, &parent, pickAnswers(6, RequestCompleted));
    w->moveOption()->setChecked(true);
    w->pressOk();
    settle();
    EXPECT_TRUE(messages.isEmpty());
    for (int32_t id : {a, b}) {
        EXPECT_EQ(entry(id).nDate, 6);
        EXPECT_EQ(entry(id).category, 0) << "a moved entry loses its category";
    }
}

TEST_F(MultiTagUiTest, SelectedEntryThatIsGoneIsReported)
{
    const int32_t a = addEntry(1, QStringLiteral("A"), 5);
    select(a);
    // Removes the row behind the managers' back: their buffer still holds the entry, and the loss
    // comes out when OK is pressed.
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral("DELETE FROM notes.Notes")));
    openMultiTag(*ctx, &parent, lookupAnswers(RequestCompleted, 9, QStringLiteral("Clients")))->pressOk();
    settle();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error: No change was performed because no record selected.")});
}

TEST_F(MultiTagUiTest, TaggedEntriesThatAreGoneAreCountedAfterTheMainWindowRefilled)
{
    const int32_t a = addEntry(1, QStringLiteral("A"), 5);
    const int32_t b = addEntry(1, QStringLiteral("B"), 7);
    select(a);
    // Two ids with entries and two without: the first two are changed, and the box counts the
    // other two.
    tag({a, b, b + 100, b + 101});
    int response = -1;
    int responseAtTheBox = -1;
    // Copies response at the moment the box appears; it would still be -1 if the box came before
    // the callback.
    onEachMessage([&] { responseAtTheBox = response; });
    openMultiTag(*ctx, &parent, lookupAnswers(RequestCompleted, 9, QStringLiteral("Clients")), [&](int r) { response = r; })
        ->pressOk();
    settle();
    // Missing entries do not stop the run: those that exist are changed although the box's text
    // opens with "No change was performed".
    EXPECT_EQ(entry(a).category, 9);
    EXPECT_EQ(entry(b).category, 9);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error: No change was performed - Record Not found||"
                                                   "2 tagged records no longer exist.")});
    EXPECT_EQ(responseAtTheBox, RequestCompleted) << "the main window refills its list before the box speaks of it";
}

TEST_F(MultiTagUiTest, DeleteWindowNeedsTwoTagsAndDeletesThemOnOk)
{
    const int32_t a = addEntry(1, QStringLiteral("A"));
    const int32_t b = addEntry(1, QStringLiteral("B"));
    // One tag is below the minimum of two, so the window treats it like none.
    tag({a});
    QPointer<MultiTagDeleteWindow> w = openMultiTagDelete(*ctx, &parent);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Delete multiple records?"));
    EXPECT_EQ(w->countText()->text(), QStringLiteral("No records selected"));
    EXPECT_EQ(w->heading()->text(), QStringLiteral("No records were tagged!"));
    EXPECT_FALSE(w->okButton()->isEnabled());
    // Goes past the disabled button, so the window's own check must refuse as well.
    w->pressOk();
    EXPECT_EQ(entry(a).sysId, a);
    w->pressCancel();
    settle();

    // Joins a, which is still tagged, and so reaches the two that the window needs.
    tag({b});
    int response = -1;
    w = openMultiTagDelete(*ctx, &parent, {}, [&](int r) { response = r; });
    EXPECT_EQ(w->countText()->text(), QStringLiteral("Delete 2 tagged records"));
    EXPECT_EQ(w->heading()->text(), QStringLiteral("Select OK to delete records"));
    w->okButton()->click();
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(entry(a).sysId, 0);
    EXPECT_EQ(entry(b).sysId, 0);
    EXPECT_TRUE(messages.isEmpty()) << "the window itself is the confirmation";
}

TEST_F(MultiTagUiTest, DrawerPickerChoosesOnOkAndGivesThePassedDrawerOnCancel)
{
    // The settings count drawers from 0, so index 6 is drawer 7.
    ctx->settings.drawers[6].nName = QStringLiteral("Projects");
    struct Case { bool ok; int expected; int response; };
    // Both rounds click drawer 7. OK hands back 7, while Cancel drops the click and hands back the
    // 4 that was passed in.
    for (const Case& c : {Case{true, 7, RequestCompleted}, Case{false, 4, RequestCancelled}}) {
        int drawer = -1;
        int response = -1;
        QPointer<ChangeNoteTypeWindow> w = openChangeNoteType(*ctx, &parent, 4, [&](int d, int r) {
            drawer = d;
            response = r;
        });
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Select move destination icon"));
        EXPECT_EQ(w->drawerName(7)->text(), QStringLiteral("Projects"));
        EXPECT_EQ(w->drawerButton(7)->objectName(), QStringLiteral("NOTE1")) << "drawer 7 is the first button";
        EXPECT_TRUE(w->drawerName(4)->font().bold()) << "the passed drawer starts chosen";
        w->drawerButton(7)->click();
        EXPECT_EQ(w->chosen(), 7);
        EXPECT_TRUE(w->drawerName(7)->font().bold());
        EXPECT_FALSE(w->drawerName(4)->font().bold());
        EXPECT_EQ(drawer, -1) << "a drawer button only chooses";
        c.ok ? w->pressOk() : w->pressCancel();
        settle();
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(drawer, c.expected);
        EXPECT_EQ(response, c.response);
    }
}

TEST_F(MultiTagUiTest, WiringFillsTheMainWindowsEntryPointsAndTheQuickNotePicker)
{
    MainWindowServices services;
    QStringList resets;
    services.resetGenerated = [&](SqlDatabase&, int32_t base, const QString&) {
        resets << QString::number(base);
        return true;
    };
    // wireMultiTag writes into services shared by the whole process, so the picker is kept here
    // and put back below.
    const auto savedPick = quickNoteServices().changeNoteType;
    wireMultiTag(services);
    ASSERT_TRUE(services.multiTag);
    ASSERT_TRUE(services.multiTagDelete);
    ASSERT_TRUE(quickNoteServices().changeNoteType);

    int picked = -1;
    quickNoteServices().changeNoteType(*ctx, &parent, [&](int d) { picked = d; });
    auto* pick = parent.findChild<ChangeNoteTypeWindow*>();
    ASSERT_TRUE(pick);
    pick->pressCancel();
    settle();
    // The picker itself answers Cancel with the drawer it was passed; the wiring turns that into
    // 0, and the starting -1 shows the call was made.
    EXPECT_EQ(picked, 0) << "the quick note hears 0 for Cancel";
    quickNoteServices().changeNoteType = savedPick;

    bool closed = false;
    services.multiTagDelete(*ctx, &parent, [&](int) { closed = true; });
    auto* del = parent.findChild<MultiTagDeleteWindow*>();
    ASSERT_TRUE(del);
    del->pressCancel();
    settle();
    EXPECT_TRUE(closed);
}

TEST_F(MultiTagUiTest, CancelInTheProgressWindowKeepsWhatWasDoneAndTheBoxCountsTheRest)
{
    std::vector<int32_t> ids;
    for (int i = 1; i <= 5; ++i) {
        ids.push_back(addEntry(1, QStringLiteral("E%1").arg(i)));
        tag({ids.back()});
    }
    // The first slice waits on its connection until Cancel was pressed.
    static std::atomic<bool> go;
    // A static keeps its value if the test is repeated in one process, so it is closed again each
    // time.
    go = false;
    // The writer's connection opens away from the window's thread, so waiting here holds back the
    // first delete while the test goes on pressing buttons.
    Storage::setWriterOpened([](SqlDatabase&) {
        while (!go)
            QThread::msleep(1);
    });
    int response = -1;
    int responseAtTheBox = -1;
    onEachMessage([&] { responseAtTheBox = response; });
    QPointer<MultiTagDeleteWindow> w = openMultiTagDelete(*ctx, &parent, {}, [&](int r) { response = r; });
    w->okButton()->click();
    auto* progress = w->findChild<ProgressWindow*>();
    // Kept in a bool and checked after go is set: an ASSERT that returned here would leave the
    // writer waiting for good.
    const bool shown = progress && progress->isVisible() && progress->windowModality() == Qt::WindowModal;
    w->pressCancel();
    const bool stayed = !w.isNull();
    if (progress)
        progress->cancelButton()->click();
    go = true;
    settle();
    Storage::setWriterOpened(nullptr);
    EXPECT_TRUE(shown) << "a modal progress window while the run goes on";
    EXPECT_TRUE(stayed) << "the window's own Cancel does not end a run";
    EXPECT_TRUE(w.isNull());
    // A run cancelled part way still reports completion, since entries may have gone and the
    // caller has to refill its list.
    EXPECT_EQ(response, RequestCompleted);
    EXPECT_EQ(responseAtTheBox, RequestCompleted) << "the main window refills its list before the box speaks of it";
    EXPECT_EQ(entry(ids[0]).sysId, 0) << "a slice deals with one entry at least";
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(entry(ids[i]).sysId, ids[i]);
    // The deleted entry loses its tag and the other four keep theirs, so the delete can be started
    // again for the rest.
    EXPECT_EQ(tagManager().ids(kMainTagTable), (std::vector<int32_t>{ids.begin() + 1, ids.end()}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Notice: The delete was cancelled.||1 of 5 tagged records were deleted. "
                                                   "4 were left. The records not deleted stay tagged.")});
}

TEST_F(MultiTagUiTest, TheDayViewsMoveButtonChangesTheTaggedDatesAndTheMainWindowHearsOnce)
{
    // The test's own context plays the main window: its thread is set as the main one and listed
    // with type WinMain, so the refresh notice comes to ctx, where the filter below counts it.
    program.mainThread = ctx->threadNumber();
    ThreadQRecord mainRow;
    mainRow.sysId = 1;
    mainRow.threadId = ctx->threadNumber();
    mainRow.wType = WinMain;
    program.tables().threadQ.add(mainRow);
    const int d = day(2024, 3, 13);
    std::vector<int32_t> dates;
    for (const char* name : {"Standup", "Review", "Lunch", "Call"}) {
        // These entries carry a day number in nDate instead of a drawer, which makes them dates.
        // Their category 5 is what lookupAnswers expects to find.
        dates.push_back(addEntry(d, QString::fromLatin1(name), 5, 36000));
        tag({dates.back()});
    }
    int refreshes = 0;
    struct Ear : QObject {
        int* refreshes;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == NotifyEvent::eventType() && static_cast<NotifyEvent*>(e)->code == Notify::Refresh)
                ++*refreshes;
            // Returning false lets the event go on to ctx, so counting changes nothing in how it
            // is handled.
            return false;
        }
    } ear;
    ear.refreshes = &refreshes;
    ctx->installEventFilter(&ear);
    // Opens the same window the main program would, but with the ready-made lookup; done is passed
    // on so the day view hears the result.
    dayViewServices().moveEntry = [this](Context& c, QWidget* p, std::function<void(int)> done) {
        openMultiTag(c, p, lookupAnswers(RequestCompleted, 12, QStringLiteral("Clients")), std::move(done));
    };
    QPointer<DayViewWindow> view = startDayView(program, d, ctx->threadNumber());
    ASSERT_TRUE(view);
    view->list()->selectRow(0);
    qobject_cast<QAbstractButton*>(view->control(QStringLiteral("MOVE")))->click();
    auto* move = view->findChild<MultiTagWindow*>();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->countText()->text(), QStringLiteral("Change 4 tagged records"));
    EXPECT_FALSE(move->moveOption()->isEnabled()) << "dates only change category";
    move->pressOk();
    settle();
    for (int32_t id : dates)
        EXPECT_EQ(entry(id).category, 12) << id;
    // After a run that changed every tagged date, no tag is left.
    EXPECT_EQ(tagManager().tagCount(kMainTagTable), 0);
    EXPECT_EQ(refreshes, 1) << "one refresh of the main window's list for the slice, not one an entry";
    EXPECT_TRUE(messages.isEmpty());
    ctx->removeEventFilter(&ear);
    view->close();
    settle();
    // The service set above holds this and outlives the test, so it is emptied before the fixture
    // goes.
    dayViewServices() = {};
}

} // namespace
