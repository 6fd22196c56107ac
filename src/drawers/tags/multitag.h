#pragma once
// Moving and deleting the entries tagged in the main window's list (tag table
// 1), or the selected entry alone when fewer than two are tagged.
//
// Each entry is changed or deleted in a transaction of its own (its cascade
// included), so one entry that cannot be written changes nothing of the
// others: the run goes on, and one message at the end names every entry that
// failed and says how many were done. Messages are shown only after every
// transaction has ended, so no other window's save can join one meanwhile.
// An entry changed or deleted leaves tag table 1; the ones that failed stay
// tagged, ready for another try. An id whose entry is gone meanwhile is
// reported ("Record Not found") when changing and skipped silently when
// deleting. Deleting tagged entries leaves their log entries in the drawer's
// logs, where the log browse still lists them.
#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

namespace kn {

class Context;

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

struct MultiTagOutcome {
    bool ok = true;          // false: at least one entry could not be written (the message named it)
    int done = 0;            // entries changed or deleted
    int missing = 0;         // tagged ids without an entry
    QStringList failed;      // "name (error text)" of each entry left as it was
};

// Gives the entries a category (Category: value is the CAT:SysID, 0 for none,
// minus a drawer for its "-- no category --" row) or moves them to a note
// drawer (Move: value is the drawer; the category becomes 0). Acts on the
// entry selectedId when fewer than two entries are tagged, else on every
// tagged entry. The context's Notes buffer holds the selected entry afterwards.
// progress(i, n) is called after each entry.
using MultiTagProgress = std::function<void(int done, int total)>;
MultiTagOutcome changeTaggedEntries(Context& ctx, int32_t selectedId, MultiTagChange kind, int32_t value,
                                    const MultiTagProgress& progress = {});

// Deletes every tagged entry, keeping its logs (nothing when fewer than two are
// tagged). A repeating base date deleted while the appointments drawer is
// current first hands its generated dates a new base through
// resetGenerated(baseId, filter), inside that entry's transaction.
using ResetGeneratedFn = std::function<void(int32_t baseId, const QString& filter)>;
MultiTagOutcome deleteTaggedEntries(Context& ctx, const ResetGeneratedFn& resetGenerated = {},
                                    const MultiTagProgress& progress = {});

} // namespace kn
