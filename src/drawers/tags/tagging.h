#pragma once
// The main window's tagging over its whole list: find the next or previous
// tagged entry, tag or flip every entry, in the list's current order, range
// and filter. The tags are tag table 1 of the tag manager.
#include "drawers/list/entrylist.h"

#include <functional>

namespace kn {

// The walk to the next (forward) or previous tagged entry from the row
// `fromRow`, whose entry has the id `fromId` (0: not known). With few tags
// enough to look each up (kSeekTags), its first step finds the answer by the
// tags' ids alone, whatever the rows between; with more, each step reads the
// list's next ids from its key, some thousands at a time, so the window can
// answer between steps.
class TaggedWalk {
public:
    TaggedWalk(Storage& storage, const ListQuery& query, int fromRow, int32_t fromId, bool forward);
    // One step; false once the walk has its answer.
    bool step();
    bool finished() const { return m_done; }
    // The row found, -1 when there is none that way (the walk does not wrap around).
    int found() const { return m_found; }
    const ListQuery& query() const { return m_reader.query(); }
    static constexpr int kSeekTags = 20000;

private:
    EntryReader m_reader;
    EntryReader::IdWalk m_walk;
    int m_fromRow;
    int32_t m_fromId;
    bool m_forward;
    bool m_firstStep = true;
    bool m_done = false;
    int m_found = -1;
    int m_position = 0;
    int m_before = -1;
};

// The row of the first tagged entry after `fromRow` (forward) or before it;
// -1 when there is none that way (the search does not wrap around). The ids
// are read from the list's key alone, some thousands at a time; `pump` runs
// after each such slice.
int findTaggedRow(Storage& storage, const ListQuery& query, int fromRow, bool forward,
                  const std::function<void()>& pump = {});

// Tags (flip false) or flips the tag of every entry of the list a slice at a
// time: a slice reads the ids of further entries of the list from keys alone
// (EntryReader::nextIdsOfSet, in no particular order) and tags them under one
// lock of the tag manager, so the window can stay free between slices.
class ListTagRun {
public:
    ListTagRun(Storage& storage, const ListQuery& query, bool flip);
    // Tags up to maxEntries further entries; false once the whole list is done.
    bool step(int maxEntries);
    bool finished() const { return m_done; }
    const ListQuery& query() const { return m_reader.query(); }
    int entries() const { return m_entries; }   // tagged or flipped so far

private:
    EntryReader m_reader;
    EntryReader::IdSetWalk m_walk;
    bool m_flip;
    bool m_done = false;
    int m_entries = 0;
};

// The same run at once, with `pump` between its slices; answers the number
// of entries.
int tagListEntries(Storage& storage, const ListQuery& query, bool flip, const std::function<void()>& pump = {});

} // namespace kn
