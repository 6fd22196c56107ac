#pragma once
// The purge of old dates: deletes the appointments dated a given number of
// days or more before today, in date order, leaving entries of hidden
// categories alone. A deleted base entry of repeating dates passes its role to
// the earliest date left of its series. The run goes in batches, each one
// transaction that re-parents every series it touched once at its end, so
// that a cancel, a failed delete or a crash between batches leaves every
// series pointing at a stored base entry, and the cost grows with the number
// of dates, not with its square.
//
//   OldDatesPurge purge(ctx, ctx.settings.registry.daysToPurge);
//   while (purge.runBatch()) { /* progress: purge.done() of purge.total() */ }
#include "core/registry/context.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kn {

// A batch deletes at most kPurgeBatch entries and, when the caller gives it a
// time box, keeps to it with its commit: its deletes stop once the box less
// the time the last batch's commit took has passed (at least a third of the
// box). The progress window's box is 70 ms, so a batch with the series it
// re-parents and the repaint after it holds the window under a tenth of a
// second, and the window paints and hears Cancel between batches. The commit's share grows with the
// pages the deletes touch, which grow with the entries' file: at a million
// entries it is most of a batch. Entries are read kPurgeRead at a time.
inline constexpr int kPurgeBatch = 250;
inline constexpr int kPurgeWindowBatch = 20000;
inline constexpr int kPurgeBatchMs = 70;
inline constexpr int kPurgeRead = 500;

class OldDatesPurge {
public:
    OldDatesPurge(Context& ctx, int days);

    // Fewer than 1 day would reach today's and later dates: such a run
    // deletes nothing.
    bool refused() const { return m_days < 1; }
    int days() const { return m_days; }
    int cutoff() const { return m_cutoff; }   // the last day purged
    // The entries to purge when the run began.
    int total() const { return m_total; }
    int done() const { return m_deleted; }
    int reparented() const { return m_reparented; }
    bool finished() const { return m_finished; }
    bool failed() const { return !m_error.isEmpty(); }
    QString errorText() const { return m_error; }

    // Deletes up to n further entries in one transaction, stopping sooner so
    // that it keeps to timeBoxMs with its commit (when above 0); their Remind rows go once it is
    // committed, their logs stay. False when nothing is left, the run was
    // refused or a delete failed: the entries deleted before the failure stay
    // deleted, their series re-parented.
    bool runBatch(int n = kPurgeBatch, int timeBoxMs = 0);

private:
    QString where(std::vector<SqlValue>& args) const;
    Context& m_ctx;
    int m_days;
    int m_cutoff;
    int m_total = 0;
    int m_deleted = 0;
    int m_reparented = 0;
    bool m_finished = false;
    qint64 m_commitMs = 35;   // what the last batch's commit took (a guess for the first)
    QString m_error;
    std::vector<SqlValue> m_hidden;   // ids of hidden categories, bound
};

// The cut-off day of a purge of `days` days on `today`.
inline int purgeCutoff(int today, int days) { return today - days; }

// The question's text before it is asked ("Delete dates older than: ...").
QString purgeQuestion(int today, int days);

// Runs every batch, as the progress window does; between(done, total) is
// called after each committed batch and outside any transaction; returning
// false stops the run there.
void purgeOldDates(OldDatesPurge& purge, const std::function<bool(int done, int total)>& between = {},
                   int n = kPurgeWindowBatch, int timeBoxMs = kPurgeBatchMs);

} // namespace kn
