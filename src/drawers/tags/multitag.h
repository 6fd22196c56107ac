#pragma once
// Moving and deleting the entries tagged in the main window's list (tag table
// 1), or the selected entry alone when fewer than two are tagged.
//
// The entries go in slices, each slice one transaction on the connection of a
// write away from the window's thread (core/dictionary/slicedwrite.h), so the
// window paints and hears Cancel while a long run goes on; a kill leaves each
// entry wholly changed or untouched. Within its slice each entry is written in
// a savepoint of its own, so one entry that cannot be written undoes nothing
// of the others: the run goes on, and one message at the end names the
// entries that failed (the first kMultiTagNamedFailures of them) and says how
// many were done. Once a slice has committed, the window's thread runs for
// each of its entries the entries' hook (the before-delete or before-update
// hook: the reminders kept in step, the other windows told, the same
// announcement sent once for many entries) and takes it out of tag table 1,
// a few thousand entries a turn of its events while the next slice runs; the
// entries that failed or were not reached stay tagged, ready for another try.
// What the entries' logs keep of their name and category (the kept totals,
// the name order) follows all the slice's entries at its end.
// A slice that cannot be stored changes nothing, in the files or in memory,
// and ends the run. Messages are shown only after the last transaction has
// ended. An id whose entry is gone meanwhile is reported ("Record Not found")
// when changing and skipped silently when deleting. Deleting tagged entries
// leaves their log entries in the drawer's logs, where the log browse still
// lists them.
#include "core/dictionary/records.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kn {

class Context;
class SlicedWrite;
class SqlDatabase;

// The "Move" window's texts.
// The number of entries a change acts on: the tag count, 1 when below 2.
int multiTagChangeCount(int tagCount);
// "Change current record selected" or "Change <n> tagged records".
QString multiTagChangeText(int tagCount);
// Contacts (2) and appointments (8) may only change category.
bool multiTagMoveAllowed(int drawer);
QString multiTagHeading(int drawer);

// The "Delete multiple records?" window's texts; OK is enabled only with two
// or more tagged entries.
bool multiTagDeleteAllowed(int tagCount);
QString multiTagDeleteText(int tagCount);      // ?MSG2
QString multiTagDeleteHeading(int tagCount);   // ?MSG1

enum class MultiTagChange { Category, Move };

// The message at the end names this many failed entries and counts the rest
// (a full disk fails every entry after it).
inline constexpr int kMultiTagNamedFailures = 20;
// A slice takes as many entries as fit this long on its connection, its
// logs and its commit included (from the time an entry took in the slices
// before), and at most this many. Each commit writes every page the slice
// changed, and a slice's entries fall all over the keys: longer slices write
// those pages fewer times. Cancel waits for the slice under way.
inline constexpr int kMultiTagSliceMs = 2000;
inline constexpr int kMultiTagSliceEntries = 40000;
// The window's thread runs the hooks of a slice's entries (a few
// microseconds each) this many a turn of its events, while the next slice
// runs on its connection.
inline constexpr int kMultiTagHooksPerTurn = 2000;

struct MultiTagOutcome {
    bool ok = true;          // false: at least one entry could not be written, or the run stopped
    int total = 0;           // entries the run was to act on
    int done = 0;            // entries changed or deleted
    int missing = 0;         // tagged ids without an entry
    int failedCount = 0;     // entries that could not be written
    int left = 0;            // entries not reached (Cancel, or the run stopped)
    bool cancelled = false;
    QString stopText;        // why the run stopped before its end (a slice that could not be stored)
    QStringList failed;      // "name (error text)" of the first kMultiTagNamedFailures entries left as they were
};

// A repeating base date deleted while the appointments drawer is current
// hands its generated dates a new base: resetGenerated(db, baseId, filter),
// on the connection and in the transaction of the delete's slice, once the
// slice's deletes are done (so a series deleted whole is not handed on from
// date to date); false when that could not be done, which undoes the slice.
using ResetGeneratedFn = std::function<bool(SqlDatabase& db, int32_t baseId, const QString& filter)>;

// One run over the tagged entries (or the selected entry alone). start()
// hands its slices to the storage's write away one after the other and
// returns; ended() runs on the window's thread once the last slice is met,
// and the messages then belong to the caller (report()).
class MultiTagRun {
public:
    // Gives the entries a category (Category: value is the CAT:SysID, 0 for
    // none, minus a drawer for its "-- no category --" row) or moves them to
    // a note drawer (Move: value is the drawer; the category becomes 0). Acts
    // on the entry selectedId when fewer than two entries are tagged, else on
    // every tagged entry.
    static std::unique_ptr<MultiTagRun> change(Context& ctx, int32_t selectedId, MultiTagChange kind, int32_t value);
    // Deletes every tagged entry, keeping its logs (nothing when fewer than
    // two are tagged).
    static std::unique_ptr<MultiTagRun> remove(Context& ctx, ResetGeneratedFn resetGenerated);
    ~MultiTagRun();
    MultiTagRun(const MultiTagRun&) = delete;
    MultiTagRun& operator=(const MultiTagRun&) = delete;

    // At most this many entries a slice (kMultiTagSliceEntries; tests take fewer).
    void setSliceEntries(int n) { m_sliceEntries = n > 0 ? n : 1; }
    // Told after each slice, on the window's thread.
    void setProgress(std::function<void(int reached, int total)> told) { m_progress = std::move(told); }
    // Starts the first slice; ended is called at once when there is nothing to do.
    void start(std::function<void()> ended);
    // Runs every slice to the end without an event loop.
    void runToEnd();
    // No slice starts after the one running, which ends early and keeps what it did.
    void cancel();
    bool running() const;
    // Entries dealt with so far, the running slice's included (for a progress bar).
    int reached() const { return m_reached + m_sliceReached.load(); }
    int total() const { return int(m_ids.size()); }
    const MultiTagOutcome& outcome() const { return m_out; }
    // The messages of the run, once it has ended; the context's Notes buffer
    // holds the selected entry (a change) or what it held before (a delete).
    void report();

private:
    enum class Action { Category, Move, Delete };
    struct Slice;
    struct Batch;
    MultiTagRun(Context& ctx, Action action, int32_t value, int32_t selectedId, bool multi);
    bool prepareSlice();
    bool runSlice(SqlDatabase& db);
    void meetSlice();
    void runHooks(size_t n);
    void hooksLater();
    void finish();
    void complete();

    Context& m_ctx;
    Action m_action;
    int32_t m_value;
    int32_t m_selectedId;
    bool m_multi;
    bool m_appointments = false;   // the appointments drawer is current: bases hand on their dates
    int m_today = 0;
    ResetGeneratedFn m_resetGenerated;
    std::vector<int32_t> m_ids;
    int m_sliceEntries = kMultiTagSliceEntries;
    size_t m_next = 0;             // the first id no slice has reached
    int m_reached = 0;
    std::atomic<int> m_sliceReached{0};
    // The time an entry took in the last slice, its logs and the commit
    // included, in microseconds. The first slice takes it as about what a
    // note with five logs takes at 1,000,000 entries, so that it ends
    // within its time there (a cheaper run's next slices are longer).
    double m_usPerEntry = 150.0;
    std::unique_ptr<Slice> m_slice;
    // The entries a slice reads before it writes them, kept from slice to
    // slice: their memory is taken once for the run, not again for each slice.
    std::unique_ptr<Batch> m_batch;
    std::unique_ptr<SlicedWrite> m_slices;
    std::function<void()> m_ended;
    std::function<void(int, int)> m_progress;
    // The slices met whose entries' hooks have not all run yet; m_hooked of
    // the first one's have.
    std::deque<std::unique_ptr<Slice>> m_pending;
    size_t m_hooked = 0;
    size_t m_hooksLeft = 0;
    bool m_hooksQueued = false;
    QObject m_turns;            // the turns of the window's events the hooks wait for
    bool m_sync = false;        // runToEnd: everything at once
    bool m_slicesEnded = false;
    bool m_finished = false;
    MultiTagOutcome m_out;
};

// The whole run without an event loop, its messages included (tests, and a
// caller that cannot wait). progress(done, total) is called after each slice.
using MultiTagProgress = std::function<void(int done, int total)>;
MultiTagOutcome changeTaggedEntries(Context& ctx, int32_t selectedId, MultiTagChange kind, int32_t value,
                                    const MultiTagProgress& progress = {});
MultiTagOutcome deleteTaggedEntries(Context& ctx, const ResetGeneratedFn& resetGenerated = {},
                                    const MultiTagProgress& progress = {});

} // namespace kn
