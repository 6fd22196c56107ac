// The purge of old dates over a few thousand dated entries: the cut-off day
// included, today and later untouched, hidden categories and undated drawers
// left alone, series re-parented, reminders gone and logs kept, cancel between
// batches, a long series cut at every batch size, and a refused delete.
#include "appointmentsfixture.h"
#include "support/commitfiles.h"

#include "dates/appointments/purge.h"

#include <QRandomGenerator>

#include <set>

namespace ktest {
namespace {

class PurgeTest : public AppointmentsFixture {
protected:
    // Today is 13 March 2024; 120 days back is 14 November 2023.
    int today() const { return dn({2024, 3, 13}); }
    int cutoff() const { return today() - 120; }

    struct Built {
        std::set<int32_t> old, kept, hidden, undated;
        std::vector<int32_t> series;
        int32_t earlySeries = 0;
    };

    Built build()
    {
        Built b;
        addCategory(801, 8, QStringLiteral("Work"));
        addCategory(802, 8, QStringLiteral("Private"), /*hidden=*/true);
        QRandomGenerator rng(23);
        SqlTransaction tx(program.storage().db());
        const int first = dn({2023, 1, 1}), last = dn({2024, 6, 30});
        for (int i = 0; i < 3000; ++i) {
            const int d = first + int(rng.bounded(last - first + 1));
            const bool hide = i % 50 == 0;
            const int32_t id = addEntry(d, QStringLiteral("Entry %1").arg(i), hide ? 802 : 801, 100 + int(rng.bounded(8640000)));
            (hide ? b.hidden : d <= cutoff() ? b.old : b.kept).insert(id);
        }
        // Exactly on the cut-off day, the day after, today.
        b.old.insert(addEntry(cutoff(), QStringLiteral("Cut-off day"), 801));
        b.kept.insert(addEntry(cutoff() + 1, QStringLiteral("Day after"), 801));
        b.kept.insert(addEntry(today(), QStringLiteral("Today"), 801));
        for (int drawer = 1; drawer <= 9; ++drawer)
            b.undated.insert(addEntry(drawer, QStringLiteral("Note %1").arg(drawer)));
        EXPECT_TRUE(tx.commit());
        // Weekly series crossing the cut-off, and one wholly old.
        for (int s = 0; s < 6; ++s) {
            NotesRecord r = rule({2023, 9, 1 + s}, {2024, 2, 1 + s}, RepeatEveryDay, "1", uint8_t(1 << ((dn({2023, 9, 1 + s})) % 7)));
            r.category = 801;
            b.series.push_back(addSeries(r));
        }
        NotesRecord early = rule({2023, 6, 1}, {2023, 8, 1}, RepeatThisDayOfMonth);
        early.category = 801;
        b.earlySeries = addSeries(early);
        for (const NotesRecord& r : all()) {
            if (r.parentSysId == 0)
                continue;
            (r.nDate <= cutoff() ? b.old : b.kept).insert(r.sysId);
        }
        return b;
    }
};

TEST_F(PurgeTest, DeletesOldDatesAndKeepsSeriesWhole)
{
    const Built b = build();
    // Reminders and logs on old and kept entries.
    const int32_t oldOne = *b.old.begin(), keptOne = *b.kept.begin();
    addRemind(oldOne, 0);
    addRemind(keptOne, 0);
    addLog(oldOne);
    addLog(keptOne);
    const int logsBefore = logCount();

    OldDatesPurge purge(*ctx, 120);
    EXPECT_EQ(purge.cutoff(), dn({2023, 11, 14}));
    EXPECT_EQ(purge.total(), int(b.old.size()));
    std::vector<int> progress;
    purgeOldDates(
        purge,
        [&](int done, int total) {
            EXPECT_FALSE(program.storage().db().inTransaction());
            EXPECT_EQ(total, int(b.old.size()));
            progress.push_back(done);
            return true;
        },
        kPurgeBatch, 0);
    EXPECT_FALSE(purge.failed()) << purge.errorText().toStdString();
    EXPECT_EQ(purge.done(), int(b.old.size()));
    EXPECT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    std::set<int32_t> left;
    for (const NotesRecord& r : all()) {
        left.insert(r.sysId);
        if (r.nDate > 10 && r.category != 802) {
            EXPECT_GT(r.nDate, cutoff()) << r.nName.toStdString();
        }
    }
    for (const std::set<int32_t>* keep : {&b.kept, &b.hidden, &b.undated})
        for (int32_t id : *keep)
            EXPECT_TRUE(left.count(id)) << id;
    EXPECT_EQ(left.size(), b.kept.size() + b.hidden.size() + b.undated.size());
    expectSeriesConsistent();
    // The wholly old series is gone; each crossing series has a base after the cut-off.
    EXPECT_EQ(left.count(b.earlySeries), 0u);
    for (int32_t s : b.series)
        EXPECT_EQ(left.count(s), 0u);
    EXPECT_GE(purge.reparented(), int(b.series.size()));

    EXPECT_FALSE(program.tables().remind.find([&](const RemindRecord& r) { return r.sysId == oldOne; }));
    EXPECT_TRUE(program.tables().remind.find([&](const RemindRecord& r) { return r.sysId == keptOne; }));
    EXPECT_EQ(logCount(), logsBefore);
}

// Each batch's commit writes the entries' file alone, but for the batch that
// deletes a date with a log: that log's place in the log browse's name order
// is its file's, and it becomes a log of no entry there.
TEST_F(PurgeTest, EachBatchCommitsTheEntriesFileAloneUnlessADateHasLogs)
{
    const Built b = build();
    const int32_t logged = *b.old.rbegin();
    const int32_t log = addLog(logged);
    const auto nameKey = [&] {
        SqlStatement* st = program.storage().db().prepare(QStringLiteral("SELECT NAMEKEY FROM logfile.LogNameKeys WHERE SYSID=?"));
        st->bind({int64_t(log)});
        const QString key = st->step() == 1 ? st->columnText(0) : QStringLiteral("(none)");
        st->reset();
        return key;
    };
    ASSERT_NE(nameKey(), QString());
    const CommitFiles files(program.storage().db());
    OldDatesPurge purge(*ctx, 120);
    purgeOldDates(purge, {}, kPurgeBatch, 0);
    EXPECT_FALSE(purge.failed()) << purge.errorText().toStdString();
    ASSERT_GT(files.commits().size(), 2u);
    int withLogs = 0;
    for (QStringList written : files.commits()) {
        written.sort();
        withLogs += written.contains(QStringLiteral("logfile")) ? 1 : 0;
        EXPECT_TRUE(written == QStringList{QStringLiteral("notes")}
                    || written == (QStringList{QStringLiteral("logfile"), QStringLiteral("notes")}))
            << written.join(QLatin1Char(',')).toStdString();
    }
    EXPECT_EQ(withLogs, 1);
    EXPECT_EQ(nameKey(), QString());
}

TEST_F(PurgeTest, BaseAndFirstDatesBeforeTheCutOff)
{
    // Base 1 November, weekly to 13 December: 1, 8 November before the
    // cut-off (14 November); 15 November becomes the base.
    const int32_t id = addSeries(rule({2023, 11, 1}, {2023, 12, 13}, RepeatEveryDay, "1", 8 /* Wednesday */));
    OldDatesPurge purge(*ctx, 120);
    purgeOldDates(purge);
    EXPECT_EQ(purge.done(), 2);
    const std::vector<NotesRecord> rows = all();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().nDate, dn({2023, 11, 15}));
    EXPECT_EQ(rows.front().parentSysId, rows.front().sysId);
    for (const NotesRecord& r : rows)
        EXPECT_EQ(r.parentSysId, rows.front().sysId);
    EXPECT_NE(rows.front().sysId, id);
}

TEST_F(PurgeTest, NeverTodayOrLater)
{
    const int32_t yesterday = addEntry(today() - 1, QStringLiteral("Yesterday"));
    const int32_t now = addEntry(today(), QStringLiteral("Today"));
    const int32_t tomorrow = addEntry(today() + 1, QStringLiteral("Tomorrow"));
    for (int days : {0, -1, -30}) {
        OldDatesPurge purge(*ctx, days);
        EXPECT_TRUE(purge.refused()) << days;
        EXPECT_FALSE(purge.runBatch());
        EXPECT_EQ(all().size(), 3u) << days;
    }
    OldDatesPurge one(*ctx, 1);
    purgeOldDates(one);
    std::set<int32_t> left;
    for (const NotesRecord& r : all())
        left.insert(r.sysId);
    EXPECT_EQ(left, (std::set<int32_t>{now, tomorrow}));
    EXPECT_FALSE(left.count(yesterday));
}

TEST_F(PurgeTest, CancelBetweenBatchesLeavesSeriesConsistent)
{
    const Built b = build();
    std::map<int32_t, int> datesBefore;
    for (const NotesRecord& r : all())
        datesBefore[r.sysId] = r.nDate;
    OldDatesPurge purge(*ctx, 120);
    int batches = 0;
    while (purge.runBatch(40) && ++batches < 20) {
    }
    EXPECT_FALSE(purge.finished());
    EXPECT_EQ(purge.done(), 20 * 40);
    EXPECT_LT(purge.done(), int(b.old.size()));
    expectSeriesConsistent();
    // In date order: every purged date lies on or before every old date left.
    std::set<int32_t> left;
    int firstLeft = INT32_MAX;
    for (const NotesRecord& r : all()) {
        left.insert(r.sysId);
        if (b.old.count(r.sysId))
            firstLeft = std::min(firstLeft, r.nDate);
    }
    for (const auto& [id, date] : datesBefore)
        if (!left.count(id)) {
            EXPECT_LE(date, firstLeft) << id;
        }
}

TEST_F(PurgeTest, LongSeriesCutAtAnyBatchKeepsItsEarliestDateAsBase)
{
    // A daily series from 1 July 2023 to 31 January 2024 with its 12 August
    // in a hidden category: the other 136 dates up to the cut-off go, and
    // after every batch (where a Cancel could stop the run) the earliest
    // date left heads the series; at the end 12 August does.
    addCategory(802, 8, QStringLiteral("Private"), /*hidden=*/true);
    SqlStatement* hide = program.storage().db().prepare(
        QStringLiteral("UPDATE notes.Notes SET Category=802 WHERE ParentSysID=? AND NDate=?"));
    for (int n : {1, 42, 135, 500}) {
        SCOPED_TRACE(n);
        const int32_t base = addSeries(rule({2023, 7, 1}, {2024, 1, 31}, RepeatEveryDay));
        hide->bind({int64_t(base), int64_t(dn({2023, 8, 12}))});
        EXPECT_EQ(hide->step(), 0);
        hide->reset();
        OldDatesPurge purge(*ctx, 120);
        EXPECT_EQ(purge.total(), 136);
        while (purge.runBatch(n))
            expectSeriesConsistent();
        EXPECT_FALSE(purge.failed());
        EXPECT_EQ(purge.done(), 136);
        expectSeriesConsistent();
        // This run's series: the ids from its base on.
        std::vector<NotesRecord> rows = all();
        std::erase_if(rows, [&](const NotesRecord& r) { return r.sysId < base; });
        ASSERT_EQ(rows.size(), 215u - 136u);
        const auto head = std::find_if(rows.begin(), rows.end(), [&](const NotesRecord& r) { return r.nDate == dn({2023, 8, 12}) && r.parentSysId == r.sysId; });
        ASSERT_NE(head, rows.end());
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const NotesRecord& r) { return r.parentSysId == head->sysId; }), 215 - 136);
    }
}

TEST_F(PurgeTest, ARefusedDeleteEndsThePurgeWithTheSeriesReparented)
{
    // Base 1 November, weekly: 1 and 8 November go, 15 November is old too
    // but its delete is refused; it becomes the base of what is left.
    addEntry(dn({2023, 10, 30}), QStringLiteral("Single"));
    addSeries(rule({2023, 11, 1}, {2023, 12, 27}, RepeatEveryDay, "1", 8 /* Wednesday */));
    ASSERT_TRUE(program.storage().db().exec(QStringLiteral(
        "CREATE TRIGGER notes.refuse BEFORE DELETE ON Notes WHEN OLD.NDate = %1 "
        "BEGIN SELECT RAISE(ABORT, 'disk failure'); END").arg(dn({2023, 11, 15}))));
    // Make 15 November old: a purge of 110 days on 13 March reaches 24 November.
    OldDatesPurge purge(*ctx, 110);
    EXPECT_EQ(purge.total(), 5);
    purgeOldDates(purge);
    EXPECT_TRUE(purge.failed());
    EXPECT_TRUE(purge.errorText().contains(QStringLiteral("disk failure"))) << purge.errorText().toStdString();
    EXPECT_EQ(purge.done(), 3);
    EXPECT_FALSE(program.storage().db().inTransaction());
    const std::vector<NotesRecord> rows = all();
    ASSERT_EQ(rows.size(), 7u);   // 15 November to 27 December
    EXPECT_EQ(rows.front().nDate, dn({2023, 11, 15}));
    for (const NotesRecord& r : rows)
        EXPECT_EQ(r.parentSysId, rows.front().sysId);
    expectSeriesConsistent();
    EXPECT_FALSE(purge.runBatch());
}

} // namespace
} // namespace ktest
