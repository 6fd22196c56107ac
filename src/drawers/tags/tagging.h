#pragma once
// The main window's tagging over its whole list: find the next or previous
// tagged entry, tag or flip every entry, in the list's current order, range
// and filter. The tags are tag table 1 of the tag manager.
#include "drawers/list/entrylist.h"

#include <functional>

namespace kn {

// The row of the first tagged entry after `fromRow` (forward) or before it;
// -1 when there is none that way (the search does not wrap around). `pump`
// runs after every 10th entry read so the window stays alive.
int findTaggedRow(Storage& storage, const ListQuery& query, int fromRow, bool forward,
                  const std::function<void()>& pump = {});

// Tags (flip false) or flips the tag of every entry of the list; answers the
// number of entries.
int tagListEntries(Storage& storage, const ListQuery& query, bool flip, const std::function<void()>& pump = {});

} // namespace kn
