#pragma once
// Saved tag sets of the main window's list: the TagSet_ records of a drawer
// (one per named list, numbered -1, -2, ... in order of creation) and the
// loading and saving of tag table 1 through them.
#include "core/dictionary/records.h"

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

// Merges the saved ids of the list into tag table 1 (emptied first when
// clearFirst). Ids whose entries are gone are tagged all the same. Answers the
// number of ids read.
int loadTagSet(Context& ctx, int16_t list, bool clearFirst);

// Saves tag table 1 into the list: its saved ids are removed first when
// clearFirst (else the present tags are added to them, an id saved once), then
// TS_:COUNT and TS_:DATE (today) are set. One transaction: on any failure
// nothing of it stays and the answer is false.
bool saveTagSet(Context& ctx, int16_t list, bool clearFirst, int today);

} // namespace kn
