#include "drawers/reminders/reminders.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "drawers/drawerfixture.h"
#include "drawers/mainevents.h"
#include "platform/clockvalue.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <map>
#include <thread>

using namespace kn;
using ktest::q;

namespace {

class RemindersTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QLatin1Char('|') + r.text;
            return 1;
        });
        reminders = std::make_unique<Reminders>(*ctx);
        reminders->setActions(recordingActions());
    }
    void TearDown() override
    {
        reminders.reset();
        setMessageHook({});
        DrawerFixture::TearDown();
    }

    ReminderActions recordingActions()
    {
        ReminderActions a;
        a.playSound = [this](const QString& f) { sounds << f; };
        a.popUpNote = [this](const ViewerBlock& b) { notes << b; };
        a.openLink = [this](const QString& t) { links << t; };
        return a;
    }

    static int today() { return day(2024, 3, 13); }
    void atDay(int dayNumber, int h, int m, int s = 0) { clock.set(QDateTime(dateFromDayNumber(dayNumber), QTime(h, m, s))); }
    void at(int h, int m, int s = 0) { atDay(today(), h, m, s); }

    // An appointment with a reminder that pops the entry up.
    NotesRecord appointment(int date, QTime time, int minutesPrior, int daysPrior = 0)
    {
        NotesRecord e;
        e.nDate = date;
        e.nName = q("Dentist");
        e.time = clockFromTime(time);
        e.reminder = 1;
        e.popupNote = 1;
        e.minutesPrior = minutesPrior;
        e.daysPrior = int16_t(daysPrior);
        return e;
    }

    QList<int32_t> fired() const
    {
        QList<int32_t> ids;
        for (const ViewerBlock& b : notes)
            ids << b.imageSysId;
        return ids;
    }
    std::optional<RemindRecord> row(int32_t id)
    {
        return program.tables().remind.find([id](const RemindRecord& r) { return r.sysId == id; });
    }

    std::unique_ptr<Reminders> reminders;
    QStringList sounds, links, messages;
    QList<ViewerBlock> notes;
};

// 10:00 with 15 minutes' warning: the moment is 9:45, and a check fires it
// when it is less than 100 seconds away. Two days prior moves the same moment
// two days back, and the date itself is then no longer near.
TEST_F(RemindersTest, FirstCheckFiresWithinHundredSecondsOfTheMoment)
{
    const int32_t sameDay = addEntry(appointment(today(), QTime(10, 0), 15));
    const int32_t twoDaysOn = addEntry(appointment(today() + 2, QTime(10, 0), 15, 2));
    struct Case {
        int dayOffset;
        QTime now;
        QList<int32_t> expected;
    };
    const Case cases[] = {
        {0, QTime(9, 43, 20), {}},
        {0, QTime(9, 43, 21), {twoDaysOn, sameDay}},
        {0, QTime(9, 46, 39), {twoDaysOn, sameDay}},
        {0, QTime(9, 46, 40), {}},
        {2, QTime(9, 45), {}},   // the two-days-prior entry on its own date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString() + " +" + std::to_string(c.dayOffset));
        program.tables().remind.clear();
        notes.clear();
        atDay(today() + c.dayOffset, c.now.hour(), c.now.minute(), c.now.second());
        Reminders fresh(*ctx);
        fresh.setActions(recordingActions());
        fresh.load();
        fresh.check();
        EXPECT_EQ(fired(), c.expected);
    }
}

TEST_F(RemindersTest, FiresOnceByEitherMomentAndMarksTheRow)
{
    NotesRecord both = appointment(today(), QTime(10, 0), 15);
    both.remindAt = clockFromTime(QTime(14, 0));
    const int32_t bothId = addEntry(both);
    NotesRecord afternoon = appointment(today(), QTime(8, 0), 0);
    afternoon.remindAt = clockFromTime(QTime(14, 0));
    const int32_t afternoonId = addEntry(afternoon);

    at(9, 44);
    reminders->load();
    EXPECT_EQ(reminders->todayMark(), today());
    EXPECT_EQ(reminders->remindUntil(), today() + 14);
    EXPECT_EQ(reminders->check(), 1);
    EXPECT_EQ(row(bothId)->documentName, q("Already Done"));
    at(9, 46);
    EXPECT_EQ(reminders->check(), 0);
    // The remind-at time fires the row whose first moment has passed, but not
    // the one that has fired already.
    at(14, 0, 30);
    EXPECT_EQ(reminders->check(), 1);
    EXPECT_EQ(fired(), (QList<int32_t>{bothId, afternoonId}));
    // A reload keeps the fired rows as they are.
    reminders->load();
    EXPECT_EQ(reminders->check(), 0);
    EXPECT_EQ(row(afternoonId)->documentName, q("Already Done"));
}

// A check after a gap fires what fell due in the gap, once; a clock set back
// checks only its own instant.
TEST_F(RemindersTest, MissedInAGapFiresAtTheNextCheckOnce)
{
    const int32_t ten = addEntry(appointment(today(), QTime(10, 0), 0));
    addEntry(appointment(today(), QTime(8, 0), 0));   // long before the gap
    at(9, 0);
    reminders->load();
    EXPECT_EQ(reminders->check(), 0);
    clock.advanceSeconds(2 * 3600);   // the machine slept
    EXPECT_EQ(reminders->check(), 1);
    EXPECT_EQ(fired(), QList<int32_t>{ten});
    clock.advanceSeconds(30);
    EXPECT_EQ(reminders->check(), 0);

    const int32_t noon = addEntry(appointment(today(), QTime(12, 0), 0));
    const int32_t eleven = addEntry(appointment(today(), QTime(11, 30), 0));
    at(12, 30);
    Reminders fresh(*ctx);   // a program opened at 12:30
    fresh.setActions(recordingActions());
    fresh.load();
    EXPECT_EQ(fresh.check(), 0);
    at(11, 0);   // set back: 11:30 is not near, noon is not near either
    EXPECT_EQ(fresh.check(), 0);
    at(11, 29);
    EXPECT_EQ(fresh.check(), 1);
    EXPECT_EQ(fired().back(), eleven);
    EXPECT_NE(row(noon)->documentName, q("Already Done"));
}

TEST_F(RemindersTest, MomentsJustBeforeMidnightFire)
{
    // 23:59:30 today, last checked at 23:57 (not yet near); the next check
    // comes after midnight, when the day's rows are about to be dropped.
    const int32_t late = addEntry(appointment(today(), QTime(23, 59, 30), 0));
    // 00:04:30 tomorrow with 5 minutes' warning falls due at 23:59:30 today.
    const int32_t early = addEntry(appointment(today() + 1, QTime(0, 4, 30), 5));
    at(23, 57);
    reminders->load();
    ASSERT_TRUE(row(early));
    EXPECT_EQ(reminders->check(), 0);
    atDay(today() + 1, 0, 0, 30);
    EXPECT_EQ(reminders->fullPass(), 2);
    EXPECT_EQ(fired(), (QList<int32_t>{early, late}));
    EXPECT_EQ(reminders->todayMark(), today() + 1);
    EXPECT_FALSE(row(late));   // yesterday's row went with the load
    atDay(today() + 1, 0, 1);
    EXPECT_EQ(reminders->fullPass(), 0);

    // Checked in time, before midnight, it fires then.
    program.tables().remind.clear();
    notes.clear();
    at(23, 59, 25);
    Reminders fresh(*ctx);
    fresh.setActions(recordingActions());
    fresh.load();
    EXPECT_EQ(fresh.check(), 2);
}

TEST_F(RemindersTest, LoadTakesTheNextTwoWeeksDueTodayAndDropsPastRows)
{
    const int32_t todays = addEntry(appointment(today(), QTime(18, 0), 0));
    const int32_t tomorrowPrior = addEntry(appointment(today() + 1, QTime(18, 0), 0, 1));
    const int32_t tomorrow = addEntry(appointment(today() + 1, QTime(18, 0), 0));
    const int32_t farAhead = addEntry(appointment(today() + 15, QTime(18, 0), 0, 14));
    NotesRecord off = appointment(today(), QTime(18, 0), 0);
    off.reminder = 0;
    const int32_t noReminder = addEntry(off);
    RemindRecord old;
    old.sysId = 9999;
    old.nDate = today() - 1;
    program.tables().remind.add(old);

    at(8, 0);
    reminders->load();
    EXPECT_TRUE(row(todays));
    EXPECT_TRUE(row(tomorrowPrior));
    EXPECT_FALSE(row(tomorrow));
    EXPECT_FALSE(row(farAhead));
    EXPECT_FALSE(row(noReminder));
    EXPECT_FALSE(row(9999));
    EXPECT_TRUE(messages.isEmpty());

    // A row that fails its field checks is reported and the rest still load.
    NotesRecord bad = appointment(today(), QTime(19, 0), 0);
    bad.daysPrior = 20;
    const int32_t badId = addEntry(bad);
    const int32_t after = addEntry(appointment(today(), QTime(20, 0), 0));
    reminders->load();
    EXPECT_FALSE(row(badId));
    EXPECT_TRUE(row(after));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(q("Debug|Error Remind Insert "))) << messages[0].toStdString();
}

TEST_F(RemindersTest, ExecuteSoundsPopsUpAndOpensTheLinkOfItsKind)
{
    const QString wav = dir.file(q("ding.wav"));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
    f.close();
    ctx->settings.registry.playSound = wav;
    ctx->currentDrawer = 8;

    RemindRecord r;
    r.sysId = 41;
    r.nDate = today();
    r.playSound = 1;
    r.popupNote = 1;
    r.appName = q("/usr/bin/xclock");
    r.documentName = q("/home/u/plan.odt");
    r.internet = q("https://example.org/agenda");
    for (int kind : {0, 1, 2, 3, 4}) {
        r.executeProgram = uint8_t(kind);
        reminders->execute(r);
    }
    EXPECT_EQ(links, (QStringList{q("https://example.org/agenda"), q("/home/u/plan.odt"), q("/usr/bin/xclock")}));
    ASSERT_EQ(notes.size(), 5);
    ViewerBlock expected;
    expected.imagePrefix = q("MYM");
    expected.imageSysId = 41;
    expected.caller = ctx->threadNumber();
    expected.category = 8;
    EXPECT_EQ(notes[0], expected);

    // The sound plays at once and again 0.8 seconds later, without blocking.
    EXPECT_EQ(sounds.size(), 5);
    clock.advanceMs(799);
    EXPECT_EQ(sounds.size(), 5);
    clock.advanceMs(1);
    EXPECT_EQ(sounds.size(), 10);

    // No sound without the file; an entry id of 0 with a date pops nothing
    // up and opens nothing.
    sounds.clear();
    links.clear();
    notes.clear();
    ctx->settings.registry.playSound = dir.file(q("missing.wav"));
    r.sysId = 0;
    r.executeProgram = 1;
    reminders->execute(r);
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_TRUE(links.isEmpty());
}

// A document reminder opens the entry's document even though the fired
// marker takes the row's document name.
TEST_F(RemindersTest, DocumentReminderOpensTheDocumentAtItsFiring)
{
    NotesRecord e = appointment(today(), QTime(10, 0), 0);
    e.popupNote = 0;
    e.executeProgram = 2;
    e.documentName = q("/home/u/minutes.txt");
    addEntry(e);
    at(10, 0);
    reminders->load();
    reminders->check();
    EXPECT_EQ(links, QStringList{q("/home/u/minutes.txt")});
}

// Windows on other threads add and remove rows while the timer checks:
// every reminder fires exactly once and nothing is lost or doubled.
TEST_F(RemindersTest, ChecksAreSafeWhileOtherThreadsWriteTheTable)
{
    at(10, 0);
    reminders->load();
    auto& table = program.tables().remind;
    std::atomic<int> finished = 0;
    auto writer = [&](int32_t base) {
        for (int32_t i = 0; i < 1000; ++i) {
            RemindRecord r;
            r.sysId = base + i;
            r.nDate = today();
            r.time = clockFromTime(QTime(10, 0));
            r.popupNote = 1;
            table.add(r);
            if (i % 5 == 4)   // an entry deleted meanwhile
                table.remove([&](const RemindRecord& x) { return x.sysId == base + i - 2; });
        }
        ++finished;
    };
    std::thread a(writer, 100000), b(writer, 200000);
    std::map<int32_t, int> perId;
    while (finished < 2) {
        notes.clear();
        reminders->check();
        for (int32_t id : fired())
            ++perId[id];
    }
    a.join();
    b.join();
    notes.clear();
    reminders->check();
    for (int32_t id : fired())
        ++perId[id];
    EXPECT_EQ(table.count([](const RemindRecord& r) { return r.documentName != reminderDoneMarker(); }), 0);
    for (const auto& [id, n] : perId)
        ASSERT_EQ(n, 1) << id;
    EXPECT_GT(table.count(), 0);
    EXPECT_GE(int(perId.size()), table.count());
}

} // namespace
