// The opening of an older log file under its progress window, on a real
// data folder: the window answers while the opening runs on its own thread,
// and Cancel stops the opening, which leaves a file the next start finishes.
#include "core/startup/ui/upgradeprogress.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kn;

namespace {

// A data folder whose log file is of version 8: its name order and sort
// indexes are still to be built.
void makeVersion8(const QString& dir)
{
    Storage s;
    ASSERT_TRUE(s.open(dir));
    for (const char* sql : {"INSERT INTO notes.Notes(NDate, NName) VALUES(3, 'Boat')",
                            "INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, Description) VALUES(1, 3, 80000, 'Oil')",
                            "DROP TRIGGER temp.kn_LogNameKeysOnInsert", "DROP TRIGGER temp.kn_LogNameKeysOnDelete",
                            "DROP TRIGGER temp.kn_LogNameKeysOnUpdate", "DROP TRIGGER temp.kn_LogNameKeysOnEntryInsert",
                            "DROP TRIGGER temp.kn_LogNameKeysOnEntryUpdate", "DROP TRIGGER temp.kn_LogNameKeysOnEntryDelete",
                            "DROP TABLE logfile.LogNameKeys", "DROP INDEX logfile.LOG_SortByLOGTIME", "PRAGMA logfile.user_version=8"})
        ASSERT_TRUE(s.db().exec(QLatin1String(sql))) << sql;
}

QProgressDialog* shownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// Waits on the opening's thread for the window's thread to do its part.
bool waitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 60000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

TEST(UpgradeProgress, TheWindowAnswersWhileTheOpeningRunsOnItsOwnThread)
{
    ktest::TempDataDir dir;
    makeVersion8(dir.path());
    ASSERT_TRUE(Storage::longStepsAhead(dir.path()));
    Storage storage;
    // The opening waits until the window's thread, with the window shown,
    // has run a timer: it does only when it is free while the opening runs.
    std::atomic<bool> answered = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&answered] {
        if (shownProgress())
            answered = true;
    });
    timer.start();
    const bool opened = runOpeningWithProgress(storage, [&] { return waitFor(answered) && storage.open(dir.path()); });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(opened) << storage.errorText().toStdString();
    EXPECT_FALSE(Storage::longStepsAhead(dir.path()));
    EXPECT_EQ(shownProgress(), nullptr);
}

TEST(UpgradeProgress, CancelStopsTheOpeningAndTheNextOneFinishesTheFile)
{
    ktest::TempDataDir dir;
    makeVersion8(dir.path());
    Storage storage;
    std::atomic<bool> cancelled = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&cancelled] {
        if (QProgressDialog* p = shownProgress(); p && !cancelled) {
            for (QAbstractButton* b : p->findChildren<QAbstractButton*>())
                b->click();
            cancelled = true;
        }
    });
    timer.start();
    EXPECT_FALSE(runOpeningWithProgress(storage, [&] { return waitFor(cancelled) && storage.open(dir.path()); }));
    EXPECT_TRUE(storage.upgradeCancelled());
    EXPECT_FALSE(storage.isOpen());
    EXPECT_TRUE(Storage::longStepsAhead(dir.path()));
    timer.stop();
    Storage next;
    ASSERT_TRUE(next.open(dir.path())) << next.errorText().toStdString();
    EXPECT_FALSE(next.upgradeCancelled());
    EXPECT_FALSE(Storage::longStepsAhead(dir.path()));
}

} // namespace
