#pragma once
// The writes the entry form makes to the Notes table, as one small interface,
// so that the form always writes through the table's file and relation
// managers (and so through the record rules) and tests can count what it does.
#include "core/dictionary/entrydelete.h"
#include "core/dictionary/records.h"

#include <functional>
#include <memory>

namespace kn {

class Context;

class NoteStore {
public:
    virtual ~NoteStore() = default;
    // The record buffer the form works on (the context's Notes buffer).
    virtual NotesRecord& rec() = 0;
    // Clears the buffer, applies the new-record defaults, numbers the record
    // and adds it as pending (a crash leaves it to the next start to remove).
    virtual int prime() = 0;
    // Completes the primed record from the buffer (or adds an unprimed one).
    virtual int insert() = 0;
    // Rewrites the entry from the buffer.
    virtual int update() = 0;
    // insert() or update() without any message, for a write inside the
    // caller's transaction; reportFailure(rc) shows what it kept quiet about
    // once that transaction has ended.
    virtual int writeQuietly(bool insert) = 0;
    virtual void reportFailure(int rc) = 0;
    // Deletes the entry in the buffer with its logs, all or nothing; confirm
    // asks "Confirm Delete" first. alsoInside (may be empty) writes in the same
    // transaction, on its connection, after the entry is gone. deleteEntry
    // waits for the end; deleteEntryThen lets the window paint meanwhile and
    // calls done(rc) once it has ended (at once when it never began).
    virtual int deleteEntry(bool confirm, const EntryDeleteInside& alsoInside) = 0;
    virtual void deleteEntryThen(bool confirm, EntryDeleteInside alsoInside, std::function<void(int rc)> done) = 0;
    // Removes the primed record (with any log added to it) when it was never completed.
    virtual int cancelPrimed() = 0;
    // Checks one field by the table's own rules; 0 when valid.
    virtual int checkField(int field, bool showMessage) = 0;
};

// The store of the context: the context's Notes file and relation managers.
std::unique_ptr<NoteStore> makeNoteStore(Context& ctx);

// Field numbers of the Notes layout the form checks on its own.
inline constexpr int kNotesMinutesPriorField = 11;
inline constexpr int kNotesDaysPriorField = 12;

} // namespace kn
