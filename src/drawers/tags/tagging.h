#pragma once
// The main window's tagging over its whole list: find the next or previous
// tagged entry, tag or flip every entry, in the list's current order, range
// and filter. The tags are tag table 1 of the tag manager.
#include "drawers/list/entrylist.h"

#include <functional>

namespace kn {

// The row of the first tagged entry after `fromRow` (forward) or before it;
// -1 when there is none that way (the search does not wrap around). The ids
// are read from the list's key alone, some thousands at a time; `pump` runs
// after each such slice.
int findTaggedRow(Storage& storage, const ListQuery& query, int fromRow, bool forward,
                  const std::function<void()>& pump = {});

// Tags (flip false) or flips the tag of every entry of the list a slice at a
// time: a slice reads the ids of the list's next entries from its key alone
// and tags them under one lock of the tag manager, so the window can stay
// free between slices.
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
    EntryReader::IdWalk m_walk;
    bool m_flip;
    bool m_done = false;
    int m_entries = 0;
};

// The same run at once, with `pump` between its slices; answers the number
// of entries.
int tagListEntries(Storage& storage, const ListQuery& query, bool flip, const std::function<void()>& pump = {});

} // namespace kn
