#pragma once
// The relations between the tables and the rules applied when a parent record
// is deleted or its link fields change.
//
//   Notes      -> LogFile      delete: cascade (the entry's logs go with it)
//   Categories -> CalcTokens   delete: restrict
//   Categories -> Notes2       delete: restrict (entries of the category)
//   TagSet_    -> TagFile_     update and delete: cascade
//   TagSet_    -> TagFilePos_  update and delete: cascade
// The other relations carry no rule.
#include "core/dictionary/entrydelete.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kn {

struct Managers;

enum class RelationRule { None, Clear, Restrict, Cascade };

struct RelationDef {
    const char* parent;
    const char* child;
    const char* childKey;
    const char* links;   // parent field = child field, ...
    RelationRule onUpdate;
    RelationRule onDelete;
};

// The relations in the order each parent declares them.
const std::vector<RelationDef>& relationDefs();

// "This record is referenced from the file <table>. This record cannot be
// deleted while these references exist."
QString referenceErrorText(const QString& table);

class RelationManager {
public:
    explicit RelationManager(Managers& m) : m_m(m) {}

    // Deletes the entry in the Notes buffer with its logs, all or nothing: one
    // transaction on a connection and a thread of its own, so that the window
    // keeps painting however many logs go (the storage's connection writes
    // nothing meanwhile). confirm asks "Confirm Delete" first. alsoInside,
    // when given, runs on that connection after the entry is removed and
    // before the commit, so what it writes stands or falls with the delete.
    // The entry's reminder leaves at once and comes back when the delete
    // fails. done(rc) runs on this thread once the delete has ended (at once
    // when it never began): the windows have been told of each log and of the
    // entry by then, or shown the error.
    void deleteEntryThen(bool confirm, EntryDeleteInside alsoInside, std::function<void(int rc)> done);
    // The same, waiting for its end without an event loop (code without a
    // window). Inside a transaction of the caller's, on its connection.
    int deleteEntry(bool confirm = false, const EntryDeleteInside& alsoInside = {});

    // Deletes the category in the context's Categories buffer (ctx.cat) unless
    // a calculator token or an entry uses it ("Referential Integrity Delete
    // Error", the token table checked first).
    int deleteCategory(bool confirm = false);

    // Deletes the tag set in the TagSet_ buffer with its TagFile_ and
    // TagFilePos_ rows, in one transaction on the storage's connection (a
    // list of many ids goes off the window's thread instead: TagListWrite,
    // drawers/tags/tagsets.h).
    int deleteTagSet(bool confirm = false);

    // Gives the current tag set a new user and set number and moves its rows with it.
    int changeTagSet(int32_t newUsr, int16_t newTbl);

    // "Confirm Delete": true on Yes.
    static bool confirmDelete();

private:
    // The start of a delete of the entry in the buffer: false when it is over
    // already (refused, or nothing to delete), with rc.
    bool startEntryDelete(bool confirm, int& rc);
    Managers& m_m;
};

// The condition of a TagFile_ key's index (0: TF_:PtrKey, 1: TF_:ValKey)
// as the index states it (it leaves out records whose key fields are all
// zero or blank): a statement that names it may read that index.
QString tagFileKeyCondition(int key);

// The rows a tag set's delete cascades to (its TagFile_ ids, then its
// TagFilePos_ rows), deleted on db inside the caller's transaction, the ids
// a chunk a statement. DbOk, or DbFailed with db's failure.
inline constexpr int kTagSetRowsAStatement = 20000;
int deleteTagSetRows(SqlDatabase& db, int32_t usr, int16_t tbl);
// Up to limit of a tag set's ids deleted on db in one statement, the lowest
// first: how many, or -1 when the statement failed.
int deleteTagSetIds(SqlDatabase& db, int32_t usr, int16_t tbl, int limit);

} // namespace kn
