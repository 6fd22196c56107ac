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

    // Deletes the entry in the Notes buffer with its logs, in one transaction:
    // each log passes the LogFile after-delete hook, then the entry its
    // before-delete hook. The windows hear of it only once it is done; when any
    // step fails nothing is deleted. confirm asks "Confirm Delete" first.
    // alsoInside, when given, runs after the entry is removed and before the
    // commit, so what it writes stands or falls with the delete.
    int deleteEntry(bool confirm = false, const std::function<int()>& alsoInside = {});

    // Deletes the category in the context's Categories buffer (ctx.cat) unless
    // a calculator token or an entry uses it ("Referential Integrity Delete
    // Error", the token table checked first).
    int deleteCategory(bool confirm = false);

    // Deletes the tag set in the TagSet_ buffer with its TagFile_ and
    // TagFilePos_ rows, in one transaction.
    int deleteTagSet(bool confirm = false);

    // Gives the current tag set a new user and set number and moves its rows with it.
    int changeTagSet(int32_t newUsr, int16_t newTbl);

private:
    bool confirmDelete();
    Managers& m_m;
};

} // namespace kn
