// The main window's events: reminders on the injected clock, the new day,
// the clock while a long write runs, the follower protocol and notifications
// after the window closed.
#include "drawers/ui/mainwindow.h"

#include "../drawerfixture.h"
#include "core/util/opendocument.h"
#include "core/util/ui/desktoplauncher.h"
#include "platform/clockvalue.h"
#include "platform/picture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kn;
using ktest::q;

namespace {

class FakeLauncher final : public Launcher {
public:
    bool startProgram(const QString& program, const QStringList&) override
    {
        programs << program;
        return true;
    }
    bool openUrl(const QUrl& url) override
    {
        urls << url.toString();
        return true;
    }
    QStringList programs, urls;
};

// A window on another context that records the notifications it gets.
class Recorder final : public QObject, public NotifyTarget {
public:
    void notify(int code, int sender, int32_t parameter) override
    {
        got << Got{code, sender, parameter, followerMailbox().take(kind)};
    }
    struct Got {
        int code, sender;
        int32_t parameter;
        ViewerBlock block;
    };
    FollowerKind kind = FollowerKind::PostIt;
    QList<Got> got;
};

class MainEventsTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        setLauncher(&launcher);
        followerMailbox().clear(FollowerKind::PostIt);
        followerMailbox().clear(FollowerKind::Image);
        followerMailbox().clear(FollowerKind::DayView);
        services.openDocument = [](Context&, const QString& target, bool isFolder) {
            openDocument(desktopLauncher(), target, QString(), isFolder, {});
        };
        services.reminders.popUpNote = [this](const ViewerBlock& b) { popUps << b; };
    }
    void TearDown() override
    {
        window.reset();
        setLauncher(nullptr);
        DrawerFixture::TearDown();
    }
    void open()
    {
        window = std::make_unique<MainWindow>(*ctx, services);
        window->start();
    }
    void at(const QDate& d, int h, int m, int s = 0) { clock.set(QDateTime(d, QTime(h, m, s))); }
    static void deliver()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Runs the events until the condition holds, or a minute has passed.
    static bool waitFor(const std::function<bool()>& condition)
    {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }
    // At 10:00 on 13 March 2024, popping up 15 minutes before.
    static NotesRecord boardMeeting()
    {
        NotesRecord e;
        e.nDate = day(2024, 3, 13);
        e.nName = q("Board meeting");
        e.time = clockFromTime(QTime(10, 0));
        e.reminder = 1;
        e.popupNote = 1;
        e.minutesPrior = 15;
        return e;
    }
    QString clockText() const { return static_cast<QLabel*>(window->control(q("THETIME")))->text(); }

    FakeLauncher launcher;
    MainWindowServices services;
    QList<ViewerBlock> popUps;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainEventsTest, ReminderPopsUpItsEntryOnceAndOpensItsWebPage)
{
    NotesRecord e = boardMeeting();
    e.executeProgram = 1;
    e.internet = q("https://example.org/agenda");
    const int32_t id = addEntry(e);

    at(QDate(2024, 3, 13), 9, 44);
    open();
    window->tick();
    ASSERT_EQ(popUps.size(), 1);
    EXPECT_EQ(popUps[0].imageSysId, id);
    EXPECT_EQ(popUps[0].imagePrefix, q("MYM"));
    EXPECT_EQ(popUps[0].caller, ctx->threadNumber());
    EXPECT_EQ(launcher.urls, QStringList{q("https://example.org/agenda")});
    EXPECT_EQ(static_cast<QLabel*>(window->control(q("THETIME")))->text(), q("9:44 AM"));

    at(QDate(2024, 3, 13), 9, 46);
    window->tick();
    EXPECT_EQ(popUps.size(), 1);
    EXPECT_EQ(launcher.urls.size(), 1);
}

// A long write (a delete of an entry with many logs, the flagged entries'
// delete) runs on a thread of its own. Meanwhile the window's own timer keeps
// the clock going; the reminders, which read the files, wait for the write's
// end, and one that came due meanwhile fires then, once.
TEST_F(MainEventsTest, TheClockGoesOnWhileALongWriteRunsAndAReminderDueMeanwhileFiresAfterIt)
{
    const int32_t id = addEntry(boardMeeting());

    at(QDate(2024, 3, 13), 9, 40);
    open();
    ASSERT_TRUE(waitFor([&] { return clockText() == q("9:40 AM"); }));

    // The write is held away until the test lets it end (and always lets it
    // end, whatever fails on the way).
    std::atomic<bool> release = false;
    struct Release {
        std::atomic<bool>& flag;
        Storage& storage;
        ~Release()
        {
            flag = true;
            storage.waitForWriteAway();
        }
    } releaseAtEnd{release, program.storage()};
    bool writeEnded = false;
    ASSERT_TRUE(program.storage().writeAway(
        [&](SqlDatabase&, const QString&) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&] { writeEnded = true; }, q("A long write is still running")));

    at(QDate(2024, 3, 13), 9, 45);
    ASSERT_TRUE(waitFor([&] { return clockText() == q("9:45 AM"); })) << clockText().toStdString();
    // The reminder's moment passes while the write runs, beyond its 100 seconds.
    at(QDate(2024, 3, 13), 9, 48);
    EXPECT_TRUE(waitFor([&] { return clockText() == q("9:48 AM"); })) << clockText().toStdString();
    EXPECT_TRUE(program.storage().writeAwayRunning());
    EXPECT_TRUE(popUps.isEmpty()) << "no reminder while the write runs";

    release = true;
    ASSERT_TRUE(waitFor([&] { return writeEnded; }));
    ASSERT_TRUE(waitFor([&] { return !popUps.isEmpty(); }));
    EXPECT_EQ(popUps[0].imageSysId, id);
    // The tick that shows 9:50 checks again (two minutes on): nothing more fires.
    at(QDate(2024, 3, 13), 9, 50);
    ASSERT_TRUE(waitFor([&] { return clockText() == q("9:50 AM"); }));
    EXPECT_EQ(popUps.size(), 1) << "it fires once";
}

TEST_F(MainEventsTest, MidnightInANoteDrawerSwitchesToTodaysAppointments)
{
    addEntry(day(2024, 4, 1), q("April fool"), 0, clockFromTime(QTime(9, 0)));
    at(QDate(2024, 3, 31), 23, 59, 50);
    open();
    window->selectDrawer(3);
    window->tick();
    ASSERT_EQ(ctx->currentDrawer, 3);

    at(QDate(2024, 4, 1), 0, 0, 5);
    window->tick();
    EXPECT_EQ(ctx->currentDrawer, 8);
    EXPECT_EQ(window->logic().workingDate, day(2024, 4, 1));
    EXPECT_EQ(window->reminders().todayMark(), day(2024, 4, 1));
    EXPECT_EQ(window->logic().selected().nName, q("April fool"));
    // The title: the caption in 31 characters, 38 blanks, the drawer's name.
    EXPECT_EQ(window->windowTitle(), programCaption().leftJustified(31, u' ') + QString(38, u' ') + ctx->settings.ns.nName.trimmed());
    EXPECT_EQ(static_cast<QAbstractButton*>(window->control(q("GOTODAY")))->text(), formatDate(day(2024, 4, 1), u"D17").trimmed());
}

TEST_F(MainEventsTest, FollowersAnnounceReplaceReleaseAndGetCopies)
{
    addEntry(7, q("alpha"));
    NotesRecord pic;
    pic.nDate = 7;
    pic.nName = q("beta");
    pic.imageName = q("/pics/beta.jpg");
    addEntry(pic);
    open();
    window->selectDrawer(7);
    Context* noteA = program.contexts().start();
    Context* noteB = program.contexts().start();
    Context* image = program.contexts().start();
    Recorder a, b, img;
    img.kind = FollowerKind::Image;
    noteA->pushWindow(&a);
    noteB->pushWindow(&b);
    image->pushWindow(&img);
    const int main = ctx->threadNumber();

    // Announcing with parameter 0 changes nothing.
    sendNotify(*noteA, main, Notify::FollowPostIt, 0);
    deliver();
    EXPECT_EQ(ctx->followPostIt, 0);

    // A follower that announces itself gets the selected entry ("alpha"); it
    // has no picture, so the image view hears nothing yet.
    sendNotify(*noteA, main, Notify::FollowPostIt, noteA->threadNumber());
    sendNotify(*image, main, Notify::FollowImage, image->threadNumber());
    deliver();
    EXPECT_EQ(ctx->followPostIt, noteA->threadNumber());
    ASSERT_EQ(a.got.size(), 1);
    EXPECT_EQ(a.got[0].code, Notify::FollowPostIt);
    EXPECT_EQ(a.got[0].block.imageTitle, q("alpha"));
    EXPECT_EQ(a.got[0].block.imagePrefix, q("MYN"));
    EXPECT_EQ(a.got[0].block.caller, main);
    EXPECT_EQ(a.got[0].block.category, 7);
    EXPECT_TRUE(img.got.isEmpty());
    // The same entry is not sent twice.
    window->refreshDisplay();
    deliver();
    EXPECT_EQ(a.got.size(), 1);

    window->selectRow(1);   // "beta" with a picture
    deliver();
    ASSERT_EQ(a.got.size(), 2);
    EXPECT_EQ(a.got[1].block.imageTitle, q("beta"));
    EXPECT_EQ(a.got[0].block.imageTitle, q("alpha"));   // the first copy is untouched
    ASSERT_EQ(img.got.size(), 1);
    EXPECT_EQ(img.got[0].block.imageName, q("/pics/beta.jpg"));

    // A second desktop note takes the slot: the first is released and the new
    // one gets the current entry at the next refresh.
    sendNotify(*noteB, main, Notify::FollowPostIt, noteB->threadNumber());
    deliver();
    ASSERT_EQ(a.got.size(), 3);
    EXPECT_EQ(a.got[2].code, Notify::UnfollowPostIt);
    ASSERT_EQ(b.got.size(), 1);
    EXPECT_EQ(b.got[0].block.imageTitle, q("beta"));

    // A release from a note that is not in the slot changes nothing; from the
    // one in it, whatever its parameter, frees the slot.
    sendNotify(*noteA, main, Notify::UnfollowPostIt, noteA->threadNumber());
    deliver();
    EXPECT_EQ(ctx->followPostIt, noteB->threadNumber());
    sendNotify(*noteB, main, Notify::UnfollowPostIt, 0);
    deliver();
    EXPECT_EQ(ctx->followPostIt, 0);
    EXPECT_EQ(followerMailbox().take(FollowerKind::PostIt), ViewerBlock{});

    // The day view follows only in the appointments drawer.
    ctx->followDayView = image->threadNumber();
    img.got.clear();
    img.kind = FollowerKind::DayView;
    window->refreshDisplay();
    deliver();
    EXPECT_TRUE(img.got.isEmpty());
    window->selectDrawer(8);
    deliver();
    ASSERT_FALSE(img.got.isEmpty());
    EXPECT_EQ(img.got.back().code, Notify::FollowDayView);
    EXPECT_EQ(img.got.back().block.imageSysId, window->logic().workingDate);
    EXPECT_TRUE(img.got.back().block.imageName.isEmpty());

    for (Context* c : {noteA, noteB, image})
        program.contexts().end(c);
}

TEST_F(MainEventsTest, NotificationsAfterTheWindowClosedAreDropped)
{
    open();
    const int main = ctx->threadNumber();
    Context* other = program.contexts().start();
    window->shutdown();
    for (int code = 1; code <= 16; ++code)
        sendNotify(*other, main, code, 8);
    deliver();
    window.reset();
    deliver();
    // And to a context that has ended: refused without delivery.
    const int ended = other->threadNumber();
    program.contexts().end(other);
    EXPECT_FALSE(program.contexts().notify(ended, Notify::Refresh, 8, main));
}

} // namespace
