#pragma once
// Saved tag sets of the main window's list: the TagSet_ records of a drawer
// (one per named list, numbered -1, -2, ... in order of creation) and the
// loading and saving of tag table 1 through them.
#include "core/dictionary/records.h"
#include "platform/sqlite.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kn {

class Context;

// TS_:Source of a drawer: its number as two digits ("01" to "09").
QString tagSetSource(int drawer);

// The lists made in the drawer (user 0), by ascending description.
std::vector<TagSetRecord> tagSetsOf(Context& ctx, int drawer);

// The number a new list gets: -1 when there is none or the lowest number of
// all lists is above 0, else the lowest number less 1.
int16_t newTagSetNumber(Context& ctx);

// Adds a list of the drawer with today's date and no ids; its number, 0 when
// the insert failed. A count cached for a deleted list of that number is dropped.
int16_t addTagSet(Context& ctx, int drawer, const QString& description, int today);
// Renames a list; false when it is gone or the write failed.
bool renameTagSet(Context& ctx, int16_t list, const QString& description);
// Deletes a list with its saved ids (asking "Confirm Delete" first when
// confirm); the count cached for the list goes with it.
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

// Saves tag table 1 (as it is when the save starts) into the list a batch at
// a time, each batch one transaction of at most some tens of milliseconds,
// its commit included: its saved ids are removed first when clearFirst (else
// the present tags are added to them, an id saved once). Each batch also
// sets TS_:COUNT to the ids the list then holds and TS_:DATE to today, in
// the same transaction, so a save cut short at any point (a failure, a
// kill, a power cut) leaves a list whose count is the ids it holds: the old
// list, the new one, or the old ids less those cleared so far and the new
// ones saved so far. A list that is gone takes no batch.
class TagListSave {
public:
    TagListSave(Context& ctx, int16_t list, bool clearFirst, int today);
    // One batch of about budgetMs, its commit included; false once the save
    // is done or failed.
    bool step(int budgetMs = kBatchMs);
    bool failed() const { return m_failed; }
    int written() const { return int(m_next); }   // ids of table 1 saved so far
    int total() const { return int(m_ids.size()); }
    // Each commit costs the same syncs whatever it writes: batches as long
    // as the window can wait between its messages pay them least often.
    static constexpr int kBatchMs = 70;

private:
    bool batch(int budgetMs);
    // Sets the list's count and date; false when the list is gone or the write failed.
    bool writeCount(int count);
    // The ids the list holds, -1 when they cannot be counted.
    int countSaved();

    Context& m_ctx;
    int16_t m_list;
    bool m_clear;
    int m_today;
    std::vector<int32_t> m_ids;
    size_t m_next = 0;
    int m_count = -1;        // ids the list holds, once counted
    bool m_merge = false;    // the list held ids that stay: a found id's value is written again
    int m_chunk = 4096;      // ids an insert statement takes, fitted to the time it takes
    qint64 m_commitMs = 20;  // what the last batch's commit took
    bool m_failed = false;
    bool m_done = false;
};

// The whole save at once; false when any batch failed (the batches before it stay).
bool saveTagSet(Context& ctx, int16_t list, bool clearFirst, int today);

} // namespace kn
