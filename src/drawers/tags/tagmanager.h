#pragma once
// The program's tags: sets of record ids, one set per tag table, shared by
// every window. Table 1 holds the MYN:SysID of the entries tagged in the main
// window's list. Every operation takes one re-entrant lock, so a check and the
// change it leads to are one step. Table 0 and id 0 are never valid: given
// either, an operation does nothing and answers 0 or false.
//
// A walk (firstTag, then nextTag until 0) belongs to the table, not to the
// caller, and finds its place again by value on every step: it returns the
// lowest id above the one it returned last, so ids added or removed between
// steps are seen or skipped in ascending order.
//
// The second half keeps saved tags: the ids of a tag list (TS_:TBL of its
// TagSet_ record) as TagFile_ records of user userNo(). These work through the
// calling context's TagFile_ cursor and take no lock of the tag tables.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <QString>

namespace kn {

class Context;

// The main window's entry list.
inline constexpr int32_t kMainTagTable = 1;

class TagManager {
public:
    bool setTag(int32_t table, int32_t id);     // true when added, false when already tagged
    void clearTag(int32_t table, int32_t id);
    void flipTag(int32_t table, int32_t id);
    bool isTagged(int32_t table, int32_t id);
    int tagCount(int32_t table);
    int32_t firstTag(int32_t table);            // lowest id, 0 when empty; starts a walk
    int32_t nextTag(int32_t table);             // next id of the walk, 0 at its end
    void freeTags(int32_t table);               // empties the table; ends its walk
    void freeAllTags();                         // discards every table
    // A copy of the table's ids, ascending (does not touch the walk).
    std::vector<int32_t> ids(int32_t table);
    // The lowest id of the table above `id`, 0 when none: a walk of the
    // caller's own, which sees the table as it is at each step and leaves
    // the table's walk alone.
    int32_t tagAfter(int32_t table, int32_t id);
    // Tags every id, or flips the tag of each, under one lock.
    void setTags(int32_t table, const std::vector<int32_t>& ids);
    void flipTags(int32_t table, const std::vector<int32_t>& ids);
    // The user number of saved tags; always 0 in this program.
    int32_t userNo();

private:
    // The ids of a table as bits, in blocks of consecutive ids: tagging a
    // whole list of a million entries sets a bit per id (no allocation per
    // id, a few hundred KB in all), and the ids come out ascending.
    static constexpr int kBlockShift = 12;   // 4,096 ids a block
    static constexpr int kBlockWords = (1 << kBlockShift) / 64;
    struct Block {
        uint64_t bits[kBlockWords] = {};
        int count = 0;
    };
    class IdBits {
    public:
        IdBits() = default;
        IdBits(const IdBits&) = delete;   // m_last points into m_blocks
        IdBits& operator=(const IdBits&) = delete;
        bool contains(int32_t id) const;
        bool insert(int32_t id);   // true when added
        bool erase(int32_t id);    // true when removed
        void flip(int32_t id);
        void clear()
        {
            m_blocks.clear();
            m_count = 0;
            m_last = nullptr;
        }
        int size() const { return m_count; }
        // The lowest id above `id` (any id when `from` is false), 0 when none.
        int32_t after(int32_t id, bool from = true) const;
        std::vector<int32_t> all() const;

    private:
        Block* find(int32_t key) const;
        Block& make(int32_t key);
        std::map<int32_t, Block> m_blocks;   // by id >> kBlockShift; none empty
        int m_count = 0;
        // The block used last, found again without a look-up while the ids
        // that follow one another fall in one block.
        mutable int32_t m_lastKey = 0;
        mutable Block* m_last = nullptr;
    };
    // A walk's state: none (never started, ended or emptied), the table
    // changed since its last step, or walking.
    enum class Walk { None, Changed, Walking };
    struct Table {
        IdBits ids;
        Walk walk = Walk::None;
        int32_t lastPtr = 0;    // the id returned last by the walk
    };
    Table& select(int32_t table);

    std::recursive_mutex m_sync;
    std::map<int32_t, Table> m_tables;
    int32_t m_userNo = 0;
};

// The one tag manager of the process.
TagManager& tagManager();

// ---- Saved tags (TagFile_) ------------------------------------------------------

// TF_:VAL from a value: numeric text right-justified in 10 characters, other
// text as given.
QString savedTagValue(const QString& value);

// The first and the next saved id of the list, in TF_:ValKey order; 0 when
// there is none (or no further one).
int32_t savedTagsFirst(Context& ctx, int32_t list);
int32_t savedTagsNext(Context& ctx, int32_t list);
// Saves one id; true when a record was inserted, false when the id was already
// saved (its value is rewritten) or nothing was done. *failed tells a failed
// write from an id saved before.
bool savedTagsAdd(Context& ctx, int32_t list, int32_t id, const QString& value = QString(), bool* failed = nullptr);
// Number of saved ids; the context remembers the list it counted last and
// keeps that count current across its own inserts.
int savedTagsCount(Context& ctx, int32_t list);
// Removes every saved id of the list (all of them or none); false when the
// delete failed.
bool savedTagsDelete(Context& ctx, int32_t list);
// Drops the context's cached count (after writes it did not see through).
void forgetSavedTagsCount(Context& ctx);
// Sets the count the context remembers for the list (one just written).
void setSavedTagsCount(Context& ctx, int32_t list, int count);
// The conditions of the saved ids' two keys (TF_:PtrKey, TF_:ValKey) as their
// indexes state them: a statement that names one may read that index.
QString savedTagsPtrKeyCondition();
QString savedTagsValueKeyCondition();

} // namespace kn
