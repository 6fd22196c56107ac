// Tagging in the main window's list: the tag buttons, the icon click, the
// search for tagged entries, and saving and loading tag lists.
#include "drawers/tags/ui/tagactions.h"
#include "exchange/email/ui/emailwindows.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "drawers/drawerfixture.h"
#include "drawers/tags/tagging.h"
#include "drawers/tags/tagmanager.h"
#include "drawers/tags/tagsets.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/viewers/viewerstarts.h"
#include "core/look/ui/progresswindow.h"
#include "support/fulldisk.h"

#include <sqlite3.h>

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <atomic>

#include <QAbstractButton>
#include <QDialog>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include "drawers/list/ui/entrylistview.h"
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

using namespace kn;
using ktest::q;

namespace {

// While set, a write away waits before its first statements (the test
// presses Cancel meanwhile).
std::atomic<bool> g_writerWaits{false};
void waitWhileAsked(SqlDatabase& db)
{
    sqlite3_progress_handler(db.handle(), 1, [](void*) {
        while (g_writerWaits)
            QThread::msleep(1);
        return 0;
    }, nullptr);
}

class TagActions : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        // Every connection, the window's too, on a disk that can fill.
        ktest::fulldisk::install();
        DrawerFixture::SetUp();
        tagManager().freeAllTags();
        wireTags(services);
        services.entryForm = [](Context&, QWidget*, const EntryFormArgs&, Done done) { done(RequestCancelled); };
        services.categoryLookup = [](Context&, QWidget*, Done done) { done(RequestCancelled); };
        setMessageHook([this](const MessageRequest& m) {
            messages << m.text;
            return answers.value(m.text, m.defaultButton);
        });
        for (int i = 0; i < 5; ++i)
            ids.push_back(addEntry(3, QStringLiteral("Entry %1").arg(i)));
    }
    void TearDown() override
    {
        window.reset();
        setMessageHook({});
        tagManager().freeAllTags();
        viewerStartServices().taggedIds = {};
        emailServices().tags.after = {};
        DrawerFixture::TearDown();
    }
    void open()
    {
        window = std::make_unique<MainWindow>(*ctx, services);
        window->start();
        window->selectDrawer(3);
        window->show();
        window->resize(900, 600);
        ktest::settle();
    }
    void click(const char* name)
    {
        auto* b = qobject_cast<QAbstractButton*>(window->control(QLatin1String(name)));
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        ktest::settle();
    }
    // A press and release of the left button on the list.
    void mouseClick(QWidget* w, Qt::KeyboardModifiers mods, QPoint pos)
    {
        const QPointF global = w->mapToGlobal(QPointF(pos));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton, Qt::NoButton, mods);
        QCoreApplication::sendEvent(w, &release);
        ktest::settle();
    }
    int row() const { return window->list()->currentIndex().row(); }
    std::vector<int32_t> tagged() { return tagManager().ids(kMainTagTable); }
    // A flag or flip of the whole list runs in slices: waits until it ended
    // (a minute at most).
    bool tagRunning() const { return listTagRunGoing(window.get()); }
    bool tagRunEnded()
    {
        QElapsedTimer t;
        t.start();
        while (tagRunning() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ktest::settle();
        return !tagRunning();
    }
    // Waits until a run over the window (given by its test) has ended, a minute at most.
    bool ended(bool (*going)(const QWidget*))
    {
        QElapsedTimer t;
        t.start();
        while (going(window.get()) && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ktest::settle();
        return !going(window.get());
    }
    QDialog* browse() { return window->findChild<QDialog*>(QStringLiteral("ST::SelectTagSet")); }
    // The list chosen in the tag lists; settled: what it started has ended.
    void chooseList(int16_t list, bool settled = true)
    {
        QDialog* d = browse();
        ASSERT_TRUE(d);
        auto* t = d->findChild<QTableWidget*>(QStringLiteral("LIST"));
        const auto sets = tagSetsOf(*ctx, 3);
        for (size_t i = 0; i < sets.size(); ++i)
            if (sets[i].tbl == list)
                t->selectRow(int(i));
        d->findChild<QAbstractButton*>(QStringLiteral("SELECT"))->click();
        if (settled)
            ktest::settle();
    }

    MainWindowServices services;
    std::unique_ptr<MainWindow> window;
    std::vector<int32_t> ids;
    QStringList messages;
    QHash<QString, int> answers;   // by message text; else the default button
};

TEST_F(TagActions, TagKeysTagAndMoveDownButTheMenuAndTheLastRowStay)
{
    open();
    ASSERT_EQ(window->logic().model().rowCount(), 5);
    window->selectRow(0);
    click("TAGONE");
    click("TAGONE");
    EXPECT_EQ(tagged(), (std::vector<int32_t>{ids[0], ids[1]}));
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("TAGCOUNTSTR"))->text(), QStringLiteral("2 tagged records"));
    // The tag cell shows drawer 3's flag.
    const QModelIndex cell = window->logic().model().index(0, 0);
    EXPECT_EQ(cell.data(EntryListModel::IconNumberRole).toInt(), 3 + 3);

    window->selectRow(4);
    click("FLIPONE");
    EXPECT_EQ(row(), 4);
    EXPECT_TRUE(tagManager().isTagged(kMainTagTable, ids[4]));
    services.tagAction(*ctx, window->tagList(), QStringLiteral("UntagOne:menu"));
    EXPECT_FALSE(tagManager().isTagged(kMainTagTable, ids[4]));
    EXPECT_EQ(row(), 4);

    // The viewers' runs go over the same tags; the bulk e-mail walks them as they are.
    EXPECT_EQ(viewerStartServices().taggedIds(), tagged());
    ASSERT_TRUE(emailServices().tags.after);
    EXPECT_EQ(emailServices().tags.after(0), ids[0]);
    EXPECT_EQ(emailServices().tags.after(ids[0]), ids[1]);
    EXPECT_EQ(emailServices().tags.after(ids[1]), 0);
    tagManager().setTag(kMainTagTable, ids[3]);
    EXPECT_EQ(emailServices().tags.after(ids[1]), ids[3]);
}

TEST_F(TagActions, PlainClickOnTheTagIconFlipsThatRowOnly)
{
    open();
    EntryListView* list = window->list();
    const QRect cell = list->visualRect(window->logic().model().index(2, 0));
    const QPoint onIcon(cell.left() + 8, cell.center().y());
    mouseClick(list->viewport(), Qt::ControlModifier, onIcon);
    EXPECT_TRUE(tagged().empty());
    mouseClick(list->viewport(), Qt::NoModifier, QPoint(cell.left() + 40, cell.center().y()));
    EXPECT_TRUE(tagged().empty());
    EXPECT_EQ(row(), 2);
    mouseClick(list->viewport(), Qt::NoModifier, onIcon);
    EXPECT_EQ(tagged(), (std::vector<int32_t>{ids[2]}));
    EXPECT_EQ(row(), 2);
}

TEST_F(TagActions, NextAndPrevFlagStopAtTheEndWithAMessage)
{
    open();
    tagManager().setTag(kMainTagTable, ids[1]);
    tagManager().setTag(kMainTagTable, ids[3]);
    window->selectRow(0);
    click("NEXTTAG");
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(window->logic().selected().sysId, ids[1]);
    click("NEXTTAG");
    EXPECT_EQ(row(), 3);
    click("NEXTTAG");
    EXPECT_EQ(row(), 3);
    EXPECT_EQ(messages.last(), QStringLiteral("There are no more tagged records!"));
    click("PREVTAG");
    EXPECT_EQ(row(), 1);
}

TEST_F(TagActions, FlagAllFlipAllAndUnflagAll)
{
    open();
    window->selectRow(0);
    click("TAGONE");
    click("FLIPALL");
    ASSERT_TRUE(tagRunEnded());
    EXPECT_EQ(tagged(), (std::vector<int32_t>{ids[1], ids[2], ids[3], ids[4]}));
    click("TAGALL");
    ASSERT_TRUE(tagRunEnded());
    EXPECT_EQ(tagged().size(), 5u);
    click("UNTAGALL");
    EXPECT_TRUE(tagged().empty());
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("TAGCOUNTSTR"))->text(), QString());
}

// Flag all over a long list runs in slices: the window answers while it runs
// (a timer set as it starts fires before it ends), the tags are then every
// entry of the list, Flip all twice gives them back, and a drawer switch
// while it runs ends it (the switch clears the tags, and they stay clear).
TEST_F(TagActions, FlagAllOverALongListLeavesTheWindowAnsweringAndTheTagsWhole)
{
    SqlDatabase& db = program.storage().db();
    ASSERT_TRUE(db.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < 44999) "
                                       "INSERT INTO notes.Notes(NDate, NName) SELECT 3, printf('Bulk %05d', (i * 7919) % 45000) FROM c")));
    std::vector<int32_t> all;
    SqlStatement* st = db.prepare(QStringLiteral("SELECT SysID FROM notes.Notes WHERE NDate = 3 AND Pending = 0 ORDER BY SysID"));
    while (st->step() == 1)
        all.push_back(int32_t(st->columnInt(0)));
    st->reset();
    ASSERT_EQ(all.size(), 45005u);
    open();
    window->selectRow(0);

    int taggedWhenTheTimerFired = -1;
    auto* b = qobject_cast<QAbstractButton*>(window->control(QStringLiteral("TAGALL")));
    ASSERT_TRUE(b);
    b->click();
    QTimer::singleShot(0, window.get(), [&] { taggedWhenTheTimerFired = int(tagged().size()); });
    ASSERT_TRUE(tagRunEnded());
    EXPECT_GE(taggedWhenTheTimerFired, 0) << "the timer fired";
    EXPECT_LT(taggedWhenTheTimerFired, int(all.size())) << "the timer fired while the run went on";
    EXPECT_EQ(tagged(), all);

    tagManager().clearTag(kMainTagTable, all[5]);
    const std::vector<int32_t> before = tagged();
    click("FLIPALL");
    ASSERT_TRUE(tagRunEnded());
    EXPECT_EQ(tagged(), std::vector<int32_t>{all[5]});
    click("FLIPALL");
    ASSERT_TRUE(tagRunEnded());
    EXPECT_EQ(tagged(), before);

    click("UNTAGALL");
    b->click();
    QCoreApplication::processEvents();   // the run's first slice, perhaps
    window->selectDrawer(4);
    ASSERT_TRUE(tagRunEnded());
    EXPECT_TRUE(tagged().empty()) << "the run ended with the switch";
}

// Next flag with more tags than it looks up by id reads the list a step at a
// time: over a long list the window answers while it runs (a timer set as it
// starts fires before it ends), and it stops on the flagged last row; with
// few tags the same walk ends at once.
TEST_F(TagActions, NextFlagOverALongListLeavesTheWindowAnswering)
{
    SqlDatabase& db = program.storage().db();
    ASSERT_TRUE(db.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < 44999) "
                                       "INSERT INTO notes.Notes(NDate, NName) SELECT 3, printf('Bulk %05d', i) FROM c")));
    open();
    const int last = window->list()->model()->rowCount() - 1;
    ASSERT_EQ(last, 45004);
    std::vector<int32_t> many;
    for (int32_t i = 1; i <= TaggedWalk::kSeekTags; ++i)
        many.push_back(2000000 + i);   // entries that do not exist
    tagManager().setTags(kMainTagTable, many);
    tagManager().setTag(kMainTagTable, ids[4]);   // "Entry 4", the last row
    window->selectRow(0);

    bool timerFiredWhileWalking = false;
    qobject_cast<QAbstractButton*>(window->control(QStringLiteral("NEXTTAG")))->click();
    QTimer::singleShot(0, window.get(), [&] { timerFiredWhileWalking = taggedWalkGoing(window.get()); });
    ASSERT_TRUE(ended(taggedWalkGoing));
    EXPECT_TRUE(timerFiredWhileWalking);
    EXPECT_EQ(row(), last);
    EXPECT_EQ(window->logic().selected().sysId, ids[4]);

    tagManager().freeTags(kMainTagTable);
    tagManager().setTag(kMainTagTable, ids[4]);
    window->selectRow(0);
    click("NEXTTAG");
    EXPECT_FALSE(taggedWalkGoing(window.get()));
    EXPECT_EQ(row(), last);
}

TEST_F(TagActions, SaveMergesOnNoAndLoadMergesOnNo)
{
    const int16_t list = addTagSet(*ctx, 3, q("Mine"), day(2024, 1, 1));
    addTagSet(*ctx, 4, q("Elsewhere"), day(2024, 1, 1));
    ASSERT_TRUE(savedTagsAdd(*ctx, list, 5));
    ASSERT_TRUE(savedTagsAdd(*ctx, list, 9));
    open();
    tagManager().setTag(kMainTagTable, 9);
    tagManager().setTag(kMainTagTable, 12);

    click("SAVETAGS");
    ASSERT_TRUE(browse());
    EXPECT_EQ(browse()->windowTitle().left(21), QStringLiteral("Browse tag lists for "));
    EXPECT_EQ(browse()->findChild<QTableWidget*>(QStringLiteral("LIST"))->rowCount(), 1);   // only drawer 3's
    answers[q("Clear previously saved tags first?")] = MessageButton::No;
    chooseList(list);
    ASSERT_TRUE(ended(tagListRunGoing));
    EXPECT_EQ(messages.last(), QStringLiteral("Clear previously saved tags first?"));
    EXPECT_EQ(savedTagsCount(*ctx, list), 3);
    EXPECT_EQ(tagSetsOf(*ctx, 3)[0].count, 3);
    EXPECT_EQ(tagSetsOf(*ctx, 3)[0].date, day(2024, 3, 13));

    tagManager().freeTags(kMainTagTable);
    tagManager().setTag(kMainTagTable, ids[0]);
    click("LOADTAGS");
    answers[q("Clear browse tags first?")] = MessageButton::No;
    chooseList(list);
    ASSERT_TRUE(ended(tagListRunGoing));
    EXPECT_EQ(messages.last(), QStringLiteral("Clear browse tags first?"));
    EXPECT_EQ(tagged().size(), 4u);   // ids[0] with 5, 9 and 12
    EXPECT_TRUE(tagManager().isTagged(kMainTagTable, ids[0]));
    EXPECT_TRUE(tagManager().isTagged(kMainTagTable, 12));

    // Cancelling the browse changes nothing.
    click("LOADTAGS");
    browse()->findChild<QAbstractButton*>(QStringLiteral("CLOSE"))->click();
    ktest::settle();
    EXPECT_EQ(tagged().size(), 4u);
    EXPECT_EQ(ctx->response, RequestCancelled);
}

TEST_F(TagActions, BrowseAddsRenamesAndDeletesListsOfTheDrawer)
{
    open();
    click("SAVETAGS");
    QDialog* d = browse();
    ASSERT_TRUE(d);
    auto* table = d->findChild<QTableWidget*>(QStringLiteral("LIST"));
    EXPECT_TRUE(d->findChild<QAbstractButton*>(QStringLiteral("DELETE"))->isHidden());   // empty list
    // Each button answers the Alt key its caption names; Change and Cancel do not share C.
    EXPECT_EQ(d->findChild<QAbstractButton*>(QStringLiteral("CHANGE"))->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
    EXPECT_EQ(d->findChild<QAbstractButton*>(QStringLiteral("CLOSE"))->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    // The name form opens window-modal over the list without waiting: fill it in.
    const auto answerForm = [d](const char* button, const QString& text, bool ok) {
        d->findChild<QAbstractButton*>(QLatin1String(button))->click();
        auto* form = d->findChild<QDialog*>(QStringLiteral("ST::UpdateTagSet"));
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowModality(), Qt::WindowModal);
        form->findChild<QLineEdit*>(QStringLiteral("TS_:DESCRIPTION"))->setText(text);
        form->findChild<QAbstractButton*>(ok ? QStringLiteral("OK") : QStringLiteral("CANCEL"))->click();
        ktest::settle();
    };
    answerForm("INSERT", q("First"), true);
    answerForm("INSERT", q("Second"), true);
    answerForm("INSERT", q("Never"), false);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 2)->text(), q("Second"));
    EXPECT_EQ(table->item(1, 1)->text(), q("0"));
    EXPECT_EQ(tagSetsOf(*ctx, 3)[1].tbl, -2);

    table->selectRow(0);
    answerForm("CHANGE", q("Zero"), true);
    EXPECT_EQ(table->item(1, 2)->text(), q("Zero"));

    answers[q("Are you sure you want to delete the highlighted record?")] = MessageButton::Yes;
    table->selectRow(0);   // "Second"
    d->findChild<QAbstractButton*>(QStringLiteral("DELETE"))->click();
    ktest::settle();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 2)->text(), q("Zero"));
    d->findChild<QAbstractButton*>(QStringLiteral("CLOSE"))->click();
    ktest::settle();
}

// A save or a delete of a tag list that is still going when its moment
// comes shows its progress window, whose Cancel leaves the list as it was
// and says so. (The writer waits until the test has pressed Cancel.)
TEST_F(TagActions, ALongSaveOrDeleteShowsItsProgressAndCancelLeavesTheListAsItWas)
{
    const int16_t list = addTagSet(*ctx, 3, q("Customers"), day(2024, 1, 1));
    tagManager().setTags(kMainTagTable, {5, 9, 12});
    ASSERT_TRUE(saveTagSet(*ctx, list, true, day(2024, 1, 1)));
    tagManager().freeAllTags();
    const auto held = [this, list] {
        std::vector<int32_t> out;
        for (int32_t id = savedTagsFirst(*ctx, list); id != 0; id = savedTagsNext(*ctx, list))
            out.push_back(id);
        std::sort(out.begin(), out.end());
        return out;
    };
    tagListProgressAfterMs() = 0;
    // Whatever stops the test, the writer goes on and the delay is back.
    const auto release = qScopeGuard([] {
        g_writerWaits = false;
        Storage::setWriterOpened(nullptr);
        tagListProgressAfterMs() = 1000;
    });
    open();
    answers[q("Clear previously saved tags first?")] = MessageButton::Yes;
    answers[q("Are you sure you want to delete the highlighted record?")] = MessageButton::Yes;
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "delete" : "save");
        tagManager().setTags(kMainTagTable, {7, 8});
        messages.clear();
        g_writerWaits = true;
        Storage::setWriterOpened(waitWhileAsked);
        click(remove ? "LOADTAGS" : "SAVETAGS");
        QWidget* over = window.get();
        if (remove) {
            QDialog* d = browse();
            ASSERT_TRUE(d);
            over = d;
            d->findChild<QTableWidget*>(QStringLiteral("LIST"))->selectRow(0);
            d->findChild<QAbstractButton*>(QStringLiteral("DELETE"))->click();
        } else {
            chooseList(list, false);
        }
        ProgressWindow* progress = nullptr;
        QElapsedTimer t;
        t.start();
        while (!(progress = over->findChild<ProgressWindow*>()) && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(progress) << "no progress window";
        EXPECT_TRUE(progress->isVisible());
        EXPECT_EQ(progress->windowTitle(), remove ? q("Delete tag list") : q("Save tags"));
        progress->cancelButton()->click();
        g_writerWaits = false;
        ASSERT_TRUE(ended(remove ? [](const QWidget* w) { return w && tagListRunGoing(w->findChild<QDialog*>(q("ST::SelectTagSet"))); }
                                 : tagListRunGoing));
        Storage::setWriterOpened(nullptr);
        EXPECT_EQ(held(), (std::vector<int32_t>{5, 9, 12}));
        EXPECT_EQ(tagSetsOf(*ctx, 3)[0].count, 3);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.last(), remove ? q("The tag list \"Customers\" was not deleted: the delete was cancelled. It is as it was, with its 3 ids.")
                                          : q("The tags were not saved: the save was cancelled. The tag list \"Customers\" is as it was, with its 3 ids."));
        if (QDialog* d = browse())
            d->findChild<QAbstractButton*>(QStringLiteral("CLOSE"))->click();
        ktest::settle();
    }
}

// Save tags on a full disk: the box says the disk is full and that the list is as it was.
TEST_F(TagActions, SaveTagsOnAFullDiskSaysSoAndKeepsTheList)
{
    const int16_t list = addTagSet(*ctx, 3, q("Customers"), day(2024, 1, 1));
    std::vector<int32_t> old, now;
    for (int32_t id = 1; id <= 30000; ++id)
        old.push_back(id);
    for (int32_t id = 40001; id <= 100000; ++id)
        now.push_back(id);
    tagManager().setTags(kMainTagTable, old);
    ASSERT_TRUE(saveTagSet(*ctx, list, true, day(2024, 1, 1)));
    tagManager().freeAllTags();
    open();
    tagManager().setTags(kMainTagTable, now);
    answers[q("Clear previously saved tags first?")] = MessageButton::Yes;
    {
        const ktest::fulldisk::Room room(900 << 10);
        click("SAVETAGS");
        chooseList(list);
        ASSERT_TRUE(ended(tagListRunGoing));
    }
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), q("The tags could not be saved: the disk that holds the data folder %1 is full. "
                                 "The tag list \"Customers\" is as it was, with its 30,000 ids.")
                                   .arg(QDir::toNativeSeparators(dir.path())));
    forgetSavedTagsCount(*ctx);
    EXPECT_EQ(savedTagsCount(*ctx, list), 30000);
    EXPECT_EQ(tagSetsOf(*ctx, 3)[0].count, 30000);
    EXPECT_EQ(tagSetsOf(*ctx, 3)[0].date, day(2024, 1, 1));
}

} // namespace
