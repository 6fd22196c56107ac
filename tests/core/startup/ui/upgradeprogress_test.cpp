// The opening of an older log file under its progress window, on a real
// data folder: the window answers while the opening runs on its own thread,
// its bar follows the work, Cancel stops the opening and says so, and a
// start after an upgrade killed at any of its steps runs what is left under
// the window again.
#include "core/startup/ui/upgradeprogress.h"

#include "core/look/message.h"
#include "core/look/ui/progresswindow.h"
#include "core/startup/program.h"
#include "support/powercutdisk.h"
#include "support/storecheck.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <set>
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

// A data folder whose log file, of `logs` logs, is of version 13: the
// logs' name order still holds the category, and the step that makes it
// again without it reads every log.
void makeVersion13(const QString& dir, int logs)
{
    Storage s;
    ASSERT_TRUE(s.open(dir));
    SqlTransaction tx(s.db());
    ASSERT_TRUE(s.db().exec(QStringLiteral("INSERT INTO notes.Notes(NDate, NName) VALUES(3, 'Boat')")));
    ASSERT_TRUE(s.db().exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
                                           "INSERT INTO logfile.LogFile(MYNSYSID, CATEGORYTYPE, LogDate, LOGTIME, Description) "
                                           "SELECT 1, 3, 80000 + i % 300, 1000 + i, printf('Oil change number %d', i) FROM c")
                                .arg(logs - 1)));
    ASSERT_TRUE(tx.commit());
    for (const char* sql : {"DROP INDEX logfile.LogNameKeys_Order",
                            "CREATE INDEX logfile.LogNameKeys_Order ON LogNameKeys(CATEGORYTYPE, NAMEKEY, LogDate, CATEGORY)",
                            "PRAGMA logfile.user_version=13"})
        ASSERT_TRUE(s.db().exec(QLatin1String(sql))) << sql;
}

// The log file's version as its file says, read with a connection of its own.
int logFileVersion(const QString& dir)
{
    SqlDatabase raw;
    if (!raw.open(QDir(dir).filePath(QStringLiteral("LogFile.nkf"))))
        return -1;
    SqlStatement* st = raw.prepare(QStringLiteral("PRAGMA user_version"));
    const int v = st && st->step() == 1 ? int(st->columnInt(0)) : -1;
    if (st)
        st->reset();
    return v;
}

ProgressWindow* shownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ProgressWindow*>(w); p && p->isVisible())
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

// The bar, as a share of its range, each time it changes once the window is
// shown (watching() from then on).
class BarWatch {
public:
    BarWatch()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ProgressWindow* w = shownProgress();
            if (!w || m_watching)
                return;
            QProgressBar* bar = w->thermometer();
            QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, bar](int v) {
                if (bar->maximum() > 0)
                    m_shares.push_back(v * 1000 / bar->maximum());
            });
            m_watching = true;
        });
        m_timer.start();
    }
    const std::atomic<bool>& watching() const { return m_watching; }
    const std::vector<int>& shares() const { return m_shares; }

private:
    QTimer m_timer;
    std::atomic<bool> m_watching = false;
    std::vector<int> m_shares;
};

TEST(UpgradeProgress, TheBarMovesWithTheWorkOfTheStep)
{
    // One step of two statements: the old name order dropped, a new one
    // made from every log. The bar moves while the second runs, not once
    // per statement.
    ktest::TempDataDir dir;
    makeVersion13(dir.path(), 5000);
    Storage storage;
    BarWatch watch;
    ASSERT_TRUE(runOpeningWithProgress(storage, [&] { return waitFor(watch.watching()) && storage.open(dir.path()); }))
        << storage.errorText().toStdString();
    const std::vector<int>& shares = watch.shares();
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << "never backwards";
    EXPECT_EQ(shares.back(), 1000);
    EXPECT_GE(std::set<int>(shares.begin(), shares.end()).size(), 20u) << "moved in " << shares.size() << " changes";
    EXPECT_EQ(logFileVersion(dir.path()), Storage::kSchemaVersion);
}

// Boxes the start shows, each answered with its default.
struct Boxes {
    Boxes()
    {
        setMessageHook([this](const MessageRequest& r) {
            said.push_back(r.caption + QStringLiteral(": ") + r.text);
            return messageUnattendedAnswer(r);
        });
    }
    ~Boxes() { setMessageHook({}); }
    QStringList said;
};

TEST(UpgradeProgress, CancelStopsTheOpeningSaysSoAndTheNextOneFinishesTheFile)
{
    ktest::TempDataDir dir;
    makeVersion13(dir.path(), 100);
    Boxes boxes;
    std::atomic<bool> cancelled = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&cancelled] {
        if (ProgressWindow* p = shownProgress(); p && !cancelled) {
            p->cancelButton()->click();
            cancelled = true;
        }
    });
    timer.start();
    {
        Program program;
        const auto longOpening = [&program, &cancelled](const std::function<bool()>& open) {
            return runOpeningWithProgress(program.storage(), [&] { return waitFor(cancelled) && open(); });
        };
        EXPECT_FALSE(program.openData(dir.path(), longOpening));
        EXPECT_TRUE(program.storage().upgradeCancelled());
        EXPECT_FALSE(program.storage().isOpen());
        EXPECT_EQ(program.storageError(), QString()) << "said in its box";
    }
    ASSERT_EQ(boxes.said.size(), 1) << boxes.said.join(u'\n').toStdString();
    EXPECT_TRUE(boxes.said[0].startsWith(QStringLiteral("Log file not brought up to date: You cancelled bringing the log file "
                                                        "LogFile.nkf up to date")))
        << boxes.said[0].toStdString();
    EXPECT_TRUE(boxes.said[0].contains(QStringLiteral("left whole, with all its logs"))) << boxes.said[0].toStdString();
    EXPECT_EQ(logFileVersion(dir.path()), 13) << "the file stays at its old version";
    EXPECT_TRUE(Storage::longStepsAhead(dir.path()));
    timer.stop();
    boxes.said.clear();
    Storage next;
    ASSERT_TRUE(next.open(dir.path())) << next.errorText().toStdString();
    EXPECT_FALSE(next.upgradeCancelled());
    EXPECT_FALSE(Storage::longStepsAhead(dir.path()));
}

// An upgrade killed at each of its syncs (the journal of the step under way
// written and synced, the file written, the journal deleted) and the start
// after it, as the program makes it: the steps the file still needs run
// under the window, never on the window's thread without it.
TEST(UpgradeProgress, AStartAfterAnUpgradeKilledAtAnyStepRunsTheRestUnderTheWindow)
{
    using namespace ktest::powercut;
    ktest::TempDataDir dir;
    const QString original = dir.file(QStringLiteral("original"));
    const QString work = dir.file(QStringLiteral("work"));
    makeVersion13(original, 300);
    const auto upgrade = [&work](QByteArray& said) {
        Storage st;
        said = st.open(work) ? QByteArray() : st.errorText().toUtf8();
        return 0;
    };
    copyFolder(original, work);
    const ChildRun clean = runInChild(work, 0, Cut::Kill, upgrade);
    ASSERT_EQ(clean.exitCode, 0);
    ASSERT_EQ(clean.said, QByteArray());
    ASSERT_GT(clean.syncs, 2);
    int underTheWindow = 0;
    for (int at = 1; at <= clean.syncs; ++at) {
        SCOPED_TRACE(QStringLiteral("killed at sync %1 of %2").arg(at).arg(clean.syncs).toStdString());
        copyFolder(original, work);
        ASSERT_EQ(runInChild(work, at, Cut::Kill, upgrade).exitCode, 77);

        Program program;
        std::atomic<bool> windowUp = false;
        bool stepWithoutWindow = false, stepUnderWindow = false;
        program.storage().setUpgradeProgress([&](int, int) { (windowUp ? stepUnderWindow : stepWithoutWindow) = true; });
        const auto longOpening = [&](const std::function<bool()>& open) {
            windowUp = true;
            const bool opened = runOpeningWithProgress(program.storage(), open);
            windowUp = false;
            return opened;
        };
        ASSERT_TRUE(program.openData(work, longOpening)) << program.storageError().toStdString();
        EXPECT_FALSE(stepWithoutWindow) << "a long step ran on the window's thread, with no window";
        underTheWindow += stepUnderWindow ? 1 : 0;
        EXPECT_EQ(ktest::scalar(program.storage(), QStringLiteral("PRAGMA logfile.user_version")), Storage::kSchemaVersion);
        EXPECT_EQ(ktest::scalar(program.storage(), QStringLiteral("SELECT count(*) FROM logfile.LogNameKeys INDEXED BY LogNameKeys_Order")),
                  300);
    }
    // The kills before the step's commit leave it to run again.
    EXPECT_GT(underTheWindow, 0);
}

} // namespace
