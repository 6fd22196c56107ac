#pragma once
// Saved tag sets of the main window's list: the TagSet_ records of a drawer
// (one per named list, numbered -1, -2, ... in order of creation) and the
// loading and saving of tag table 1 through them.
#include "core/dictionary/records.h"
#include "platform/sqlite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kn {

class Context;
class SlicedWrite;

// TS_:Source of a drawer: its number as two digits ("01" to "09").
QString tagSetSource(int drawer);

// The lists made in the drawer (user 0), by ascending description.
std::vector<TagSetRecord> tagSetsOf(Context& ctx, int drawer);

// The number a new list gets: -1 when there is none or the lowest number of
// all lists is above 0, else the lowest number less 1 (newTagSetNumber); a
// number under which ids of no list still wait to be cleared is passed
// over, and once the numbers below the lowest list are used up the first
// free one from -1 down is taken (0 when none is free).
int16_t newTagSetNumber(Context& ctx);
int16_t freeTagSetNumber(SqlDatabase& db);
// The number a replace gives a list: one above every number kept (at least
// 1), so that its ids are written at the end of their keys; a free number
// as above once those run out.
int16_t replacingTagSetNumber(SqlDatabase& db);

// Adds a list of the drawer with today's date and no ids; its number, 0 when
// the insert failed. A count cached for a deleted list of that number is dropped.
int16_t addTagSet(Context& ctx, int drawer, const QString& description, int today);
// Renames a list; false when it is gone or the write failed.
bool renameTagSet(Context& ctx, int16_t list, const QString& description);
// Deletes a list with its saved ids at once, as TagListWrite does (asking
// "Confirm Delete" first when confirm); the count cached for the list goes
// with it.
bool deleteTagSet(Context& ctx, int16_t list, bool confirm = false);

// Merges the saved ids of the list into tag table 1 a batch at a time: each
// step reads the next ids by the list's id key and tags them under one lock of
// the tag manager, so the window can answer between steps.
class TagListLoad {
public:
    TagListLoad(Context& ctx, int16_t list, bool clearFirst);
    // Reads and tags up to maxIds further ids; false once the list is read.
    bool step(int maxIds = kIdsAStep);
    int ids() const { return m_read; }   // read so far
    static constexpr int kIdsAStep = 50000;   // some 15 ms

private:
    Context& m_ctx;
    int16_t m_list;
    // Where the reading is: after this id, as its row holds it (a text or a
    // number with a fraction from another version or a hand edit).
    SqlValue m_after = int64_t(INT64_MIN);
    bool m_done = false;
    int m_read = 0;
};

// The same at once. Ids whose entries are gone are tagged all the same.
// Answers the number of ids read.
int loadTagSet(Context& ctx, int16_t list, bool clearFirst);

// A write of a tag list that grows with its ids: the save of tag table 1
// (as it is when the save starts) into a list, or the delete of a list. It
// runs as one transaction on the connection of a write away
// (core/dictionary/slicedwrite.h), off the window's thread, a chunk of ids a
// statement, and commits once. A save with clearFirst replaces the list's
// ids: the new ones are written under a free number of their own
// (replacingTagSetNumber), and the commit gives the list that number with
// its count and date, so the old ids are left under a number no list has
// (an empty list keeps its number and takes the ids); without clearFirst the tags are
// added to the list's ids (an id saved once). A delete takes the list out,
// its ids left the same way. Cancel, a kill, a power cut or a failure (a
// full disk) at any moment leaves the list as it was, whole, or the new
// list whole with its count (a delete: the list, or none). The ids left to
// no list are cleared after the commit (below). The storage's connection
// writes nothing while it runs. A list that is gone takes no save.
class TagListWrite {
public:
    static std::unique_ptr<TagListWrite> save(Context& ctx, int16_t list, bool clearFirst, int today);
    static std::unique_ptr<TagListWrite> remove(Context& ctx, int16_t list);
    // Waits for a run still away (it is then cancelled).
    ~TagListWrite();
    TagListWrite(const TagListWrite&) = delete;
    TagListWrite& operator=(const TagListWrite&) = delete;

    // Starts the run; ended runs on this thread once it is over.
    void start(std::function<void()> ended);
    // Runs it to the end without an event loop (a test, a bench, code
    // without a window).
    void runToEnd();
    // Stops the run at its next chunk; nothing is stored.
    void cancel();
    bool running() const;
    // Ids dealt with so far and in all (the old ids a replace or a delete
    // removes, and the tags a save adds), for a progress bar; any thread.
    int reached() const;
    int total() const;

    enum class Outcome { Running, Done, Cancelled, Failed, Gone };
    Outcome outcome() const;
    bool removing() const { return m_delete; }
    int16_t list() const { return m_list; }
    // Once it is over: the ids the list holds (a save) or held before, its
    // number (a replace gives it another), and what stopped a failed run
    // (its connection's failure).
    int count() const;
    int16_t savedAs() const;
    const SqlFailure& failure() const;
    // The storage's words for that failure.
    QString failureText() const;

    // The words other writes are refused with while the run is away.
    static QString heldText();

private:
    struct Work;
    TagListWrite(Context& ctx, int16_t list, bool remove);
    static void run(SqlDatabase& db, Work& w, const std::function<bool()>& stopAsked);
    void finish();

    Context& m_ctx;
    int16_t m_list;
    bool m_delete;
    std::shared_ptr<Work> m_work;
    std::unique_ptr<SlicedWrite> m_slices;
    std::function<void()> m_ended;
};

// The whole save at once, the ids it leaves to no list cleared before it
// returns; false when it failed or the list is gone (the list is then as it
// was). The list's number after it: *savedAs.
bool saveTagSet(Context& ctx, int16_t list, bool clearFirst, int today, int16_t* savedAs = nullptr);

// The ids (and positions) kept under numbers that no list has: what a
// replace or a delete leaves behind its commit, and what a program ended
// before they were cleared left. No list reads them. Cleared on db a chunk a
// transaction, each making sure first that no list has the number; stopAsked
// is asked between chunks. False when a statement failed (the rest waits).
inline constexpr int kLeftoverIdsATransaction = 5000;
bool clearLeftoverTagIds(SqlDatabase& db, const std::function<bool()>& stopAsked);
// The same on a thread and a connection of its own to the tag files, so
// that the window's thread and the storage's connection are left free (a
// read of the ids on the window's thread waits at most for a chunk's
// commit). One clearing a context; a write of a tag list stops it first, and
// it is stopped and waited for when the context ends.
void startClearingLeftoverTagIds(Context& ctx);
void stopClearingLeftoverTagIds(Context& ctx);
bool clearingLeftoverTagIds(Context& ctx);

} // namespace kn
