/*
 * Keeps numbered tables of tagged ids in memory, and stores saved tag lists as TagFile_ rows of
 * the current user. In memory a table's ids are bits in blocks held by an ordered map, so a
 * membership test reads one bit and a walk runs in ascending id order. The tag calls take m_sync,
 * reach their table through select() and note changes in its walk state, which nextTag() reads. Id
 * 0 is never stored, since 0 is the answer for no tag. The saved lists work through the file
 * manager's cursor and a row count cached in the context.
 */
#include "drawers/tags/tagmanager.h"

#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/managers.h"
#include "core/registry/context.h"

#include <bit>

namespace kn {

TagManager& tagManager()
{
    static TagManager m;
    return m;
}

// ---- A table's ids -------------------------------------------------------------

namespace {

constexpr uint32_t kOffsetMask = (1u << 12) - 1;

// Puts an id together again from its block key and the place in the block. Id 5000 has key 1 and
// offset 904, and 1 * 4096 + 904 gives 5000. A negative id works too: -1 has key -1 and offset
// 4095. The product is taken in 64 bits so that it cannot overflow before the offset is added.
int32_t idOf(int32_t key, int offset)
{
    return int32_t(int64_t(key) * (int64_t(kOffsetMask) + 1) + offset);
}

} // namespace

// Remembers the last block found, as ids asked for in a row often share one. This writes m_last
// and m_lastKey even in a const call, so readers need the lock as much as writers do. The pointer
// stays good only while the map keeps its entries in place when others are added.
TagManager::Block* TagManager::IdBits::find(int32_t key) const
{
    if (m_last && m_lastKey == key)
        return m_last;
    const auto it = m_blocks.find(key);
    if (it == m_blocks.end())
        return nullptr;
    m_lastKey = key;
    m_last = const_cast<Block*>(&it->second);
    return m_last;
}

TagManager::Block& TagManager::IdBits::make(int32_t key)
{
    if (Block* b = find(key))
        return *b;
    m_lastKey = key;
    m_last = &m_blocks.try_emplace(key).first->second;
    return *m_last;
}

// For id 5000 the offset 904 means bit 8 of word 14.
bool TagManager::IdBits::contains(int32_t id) const
{
    static_assert(kOffsetMask + 1 == 1u << kBlockShift);
    const Block* b = find(id >> kBlockShift);
    const uint32_t off = uint32_t(id) & kOffsetMask;
    return b && (b->bits[off / 64] >> (off % 64) & 1) != 0;
}

// Answers whether the id is new. The block's count and the table's count rise together, and only
// for a new bit, so erase() can tell when a block is empty.
bool TagManager::IdBits::insert(int32_t id)
{
    Block& b = make(id >> kBlockShift);
    const uint32_t off = uint32_t(id) & kOffsetMask;
    uint64_t& word = b.bits[off / 64];
    const uint64_t bit = uint64_t(1) << (off % 64);
    if (word & bit)
        return false;
    word |= bit;
    ++b.count;
    ++m_count;
    return true;
}

bool TagManager::IdBits::erase(int32_t id)
{
    const int32_t key = id >> kBlockShift;
    Block* b = find(key);
    const uint32_t off = uint32_t(id) & kOffsetMask;
    const uint64_t bit = uint64_t(1) << (off % 64);
    if (!b || !(b->bits[off / 64] & bit))
        return false;
    b->bits[off / 64] &= ~bit;
    --m_count;
    // An empty block goes, so that the walk never meets one.
    if (--b->count == 0) {
        // find() has just remembered this block, so the pointer must be dropped before the block
        // is erased, or the next lookup of the same key would use freed memory.
        if (m_last == b)
            m_last = nullptr;
        m_blocks.erase(key);
    }
    return true;
}

void TagManager::IdBits::flip(int32_t id)
{
    if (!erase(id))
        insert(id);
}

// Gives the lowest id above id, or with from false the lowest of the table; 0 when there is none.
// The id itself need not be in the set.
int32_t TagManager::IdBits::after(int32_t id, bool from) const
{
    const auto firstIn = [](int32_t key, const Block& b, int word) -> int32_t {
        for (int w = word; w < kBlockWords; ++w)
            if (b.bits[w])
                return idOf(key, w * 64 + std::countr_zero(b.bits[w]));
        return 0;
    };
    if (!from)
        return m_blocks.empty() ? 0 : firstIn(m_blocks.begin()->first, m_blocks.begin()->second, 0);
    const int32_t key = id >> kBlockShift;
    const uint32_t off = uint32_t(id) & kOffsetMask;
    // At offset 4095 the next place would be 4096, beyond the block, so the search goes straight
    // to the next block.
    if (const Block* b = find(key); b && off < kOffsetMask) {
        const uint32_t next = off + 1;
        // The rest of id's own word, then the words after it.
        const uint64_t rest = b->bits[next / 64] & (~uint64_t(0) << (next % 64));
        if (rest)
            return idOf(key, int(next / 64 * 64) + std::countr_zero(rest));
        if (const int32_t found = firstIn(key, *b, int(next / 64) + 1))
            return found;
    }
    // Blocks hold at least one id each: the next block's first.
    const auto it = m_blocks.upper_bound(key);
    return it == m_blocks.end() ? 0 : firstIn(it->first, it->second, 0);
}

std::vector<int32_t> TagManager::IdBits::all() const
{
    std::vector<int32_t> out;
    out.reserve(size_t(m_count));
    // Ids come out ascending: the map orders the blocks, and bits &= bits - 1 removes the lowest
    // set bit after it has been read.
    for (const auto& [key, b] : m_blocks)
        for (int w = 0; w < kBlockWords; ++w)
            for (uint64_t bits = b.bits[w]; bits; bits &= bits - 1)
                out.push_back(idOf(key, w * 64 + std::countr_zero(bits)));
    return out;
}

// ---- The tag tables ----------------------------------------------------------------

TagManager::Table& TagManager::select(int32_t table)
{
    std::lock_guard lock(m_sync);
    return m_tables[table];   // created empty on first use
}

// True only when the tag was not there before; setting it again leaves a walk's state alone.
bool TagManager::setTag(int32_t table, int32_t id)
{
    if (table == 0 || id == 0)
        return false;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    if (!t.ids.insert(id))
        return false;
    t.walk = Walk::Changed;
    return true;
}

void TagManager::clearTag(int32_t table, int32_t id)
{
    if (table == 0 || id == 0)
        return;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    if (t.ids.erase(id))
        t.walk = Walk::Changed;
}

void TagManager::flipTag(int32_t table, int32_t id)
{
    if (table == 0 || id == 0)
        return;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    t.ids.flip(id);
    t.walk = Walk::Changed;
}

bool TagManager::isTagged(int32_t table, int32_t id)
{
    if (table == 0 || id == 0)
        return false;
    std::lock_guard lock(m_sync);
    return select(table).ids.contains(id);
}

int TagManager::tagCount(int32_t table)
{
    if (table == 0)
        return 0;
    std::lock_guard lock(m_sync);
    return select(table).ids.size();
}

int32_t TagManager::firstTag(int32_t table)
{
    if (table == 0)
        return 0;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    t.lastPtr = t.ids.after(0, false);
    // None marks the walk as over, and nextTag() then answers 0 without searching until a change
    // to the tags sets Changed.
    t.walk = t.lastPtr == 0 ? Walk::None : Walk::Walking;
    return t.lastPtr;
}

// Tags may be changed between calls. With tags 3, 7 and 9 and the walk at 3, removing 7 makes the
// next answer 9, and removing 3 itself does no harm.
int32_t TagManager::nextTag(int32_t table)
{
    if (table == 0)
        return 0;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    if (t.walk == Walk::None)
        return 0;
    // The walk finds its place again by value: the lowest id above the last one.
    t.lastPtr = t.ids.after(t.lastPtr);
    t.walk = t.lastPtr == 0 ? Walk::None : Walk::Walking;
    return t.lastPtr;
}

void TagManager::freeTags(int32_t table)
{
    if (table == 0)
        return;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    t.ids.clear();
    t.walk = Walk::None;
}

void TagManager::freeAllTags()
{
    std::lock_guard lock(m_sync);
    m_tables.clear();
}

void TagManager::setTags(int32_t table, const std::vector<int32_t>& ids)
{
    if (table == 0 || ids.empty())
        return;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    for (const int32_t id : ids)
        if (id != 0)
            t.ids.insert(id);
    t.walk = Walk::Changed;
}

// An id listed twice is flipped twice and ends as it was.
void TagManager::flipTags(int32_t table, const std::vector<int32_t>& ids)
{
    if (table == 0 || ids.empty())
        return;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    for (const int32_t id : ids)
        if (id != 0)
            t.ids.flip(id);
    t.walk = Walk::Changed;
}

// A copy, so the caller can go through it without the lock; later changes to the tags do not show
// in it.
std::vector<int32_t> TagManager::ids(int32_t table)
{
    if (table == 0)
        return {};
    std::lock_guard lock(m_sync);
    return select(table).ids.all();
}

// Leaves lastPtr and the walk state untouched, so it can be used while a firstTag()/nextTag() walk
// of the same table is under way.
int32_t TagManager::tagAfter(int32_t table, int32_t id)
{
    if (table == 0)
        return 0;
    std::lock_guard lock(m_sync);
    return select(table).ids.after(id);
}

int32_t TagManager::userNo()
{
    std::lock_guard lock(m_sync);
    return m_userNo;
}

// ---- Saved tags --------------------------------------------------------------------

namespace {

enum { PtrKey = 0, ValKey = 1 };

// The list this context counted last and its count (list 0: nothing cached).
struct SavedTagCountCache {
    int32_t list = 0;
    int count = 0;
};

Cursor<TagFileRecord>::View listView(int key, int32_t list)
{
    Cursor<TagFileRecord>::View v;
    v.key = key;
    v.equal = {SqlValue(int64_t(tagManager().userNo())), SqlValue(int64_t(list))};
    return v;
}

// Answers the id of the cursor's next row. A failed read gives 0 just as the end of the list does.
int32_t readSaved(Cursor<TagFileRecord>& c, int32_t list)
{
    if (c.next() != DbOk)
        return 0;
    if (int16_t(c.rec().tbl) != int16_t(list) || c.rec().usr != tagManager().userNo())
        return 0;
    return c.rec().ptr;
}

} // namespace

QString savedTagsPtrKeyCondition() { return tagFileKeyCondition(PtrKey); }

QString savedTagsValueKeyCondition() { return tagFileKeyCondition(ValKey); }

void setSavedTagsCount(Context& ctx, int32_t list, int count)
{
    ctx.attached<SavedTagCountCache>() = {list, count};
}

// Pads a number to ten characters so that whole numbers compare as text in their numeric order:
// unpadded, "10" would come before "9". Text that is empty, not a number or longer than ten
// characters when trimmed is returned as it came, its spaces included.
QString savedTagValue(const QString& value)
{
    bool numeric = false;
    const QString t = value.trimmed();
    if (!t.isEmpty())
        t.toDouble(&numeric);
    if (numeric && t.size() <= 10)
        return t.rightJustified(10, u' ');
    return value;
}

// Sets the view on the file manager's own cursor, and savedTagsNext() reads on from there. Other
// work on that cursor between the two, such as savedTagsAdd() or savedTagsDelete(), disturbs the
// walk.
int32_t savedTagsFirst(Context& ctx, int32_t list)
{
    if (list == 0)
        return 0;
    Cursor<TagFileRecord>& c = managers(ctx).tagFile.cursor();
    c.setView(listView(ValKey, list));
    return readSaved(c, list);
}

int32_t savedTagsNext(Context& ctx, int32_t list)
{
    if (list == 0)
        return 0;
    return readSaved(managers(ctx).tagFile.cursor(), list);
}

// True only when a row was added. An id already in the list gets the new value and the answer is
// false, so failed is what tells an error from an update.
bool savedTagsAdd(Context& ctx, int32_t list, int32_t id, const QString& value, bool* failed)
{
    if (failed)
        *failed = false;
    if (list == 0 || id == 0)
        return false;
    FileManager<TagFileRecord>& fm = managers(ctx).tagFile;
    fm.rec().usr = tagManager().userNo();
    fm.rec().tbl = int16_t(list);
    fm.rec().ptr = id;
    if (fm.tryFetch(PtrKey) == DbOk) {
        fm.rec().val = savedTagValue(value);
        if (fm.update() != DbOk && failed)
            *failed = true;
        return false;
    }
    fm.cursor().clear();
    fm.rec().usr = tagManager().userNo();
    fm.rec().tbl = int16_t(list);
    fm.rec().ptr = id;
    fm.rec().val = savedTagValue(value);
    if (fm.insert() != DbOk) {
        if (failed)
            *failed = true;
        return false;
    }
    // An update returns earlier, as it leaves the number of rows unchanged. After an insert the
    // count goes up if it belongs to this list; a count for another list is dropped.
    auto& cache = ctx.attached<SavedTagCountCache>();
    if (cache.list == list)
        ++cache.count;
    else
        cache = {};
    return true;
}

int savedTagsCount(Context& ctx, int32_t list)
{
    if (list == 0)
        return 0;
    auto& cache = ctx.attached<SavedTagCountCache>();
    if (cache.list == list)
        return cache.count;
    // A cursor of its own, so that counting does not replace the view of a
    // savedTagsFirst()/savedTagsNext() walk.
    Cursor<TagFileRecord> c(managers(ctx).tagFile.cursor().storage(), TagFileRecord::def(), QStringLiteral("TagFile_"));
    c.setView(listView(PtrKey, list));
    cache.count = c.count();
    cache.list = list;
    return cache.count;
}

void forgetSavedTagsCount(Context& ctx)
{
    ctx.attached<SavedTagCountCache>() = {};
}

bool savedTagsDelete(Context& ctx, int32_t list)
{
    if (list == 0)
        return false;
    auto& cache = ctx.attached<SavedTagCountCache>();
    // Dropped before the delete, so that a failure leaves no count behind and the next
    // savedTagsCount() asks the database. After success the count is known to be 0 and is stored
    // as such.
    cache = {};
    Storage& storage = managers(ctx).tagFile.cursor().storage();
    SqlStatement* st = storage.db().prepare(QStringLiteral("DELETE FROM ") + qualifiedTable(TagFileRecord::def())
                                            + QStringLiteral(" WHERE Usr=? AND Tbl=? AND ") + savedTagsPtrKeyCondition());
    if (!st) {
        storage.fail(DbFailed, storage.db().errorText());
        return false;
    }
    st->bind({int64_t(tagManager().userNo()), int64_t(list)});
    const int rc = st->step();
    st->reset();
    if (rc < 0) {
        storage.fail(DbFailed, QStringLiteral("TagFile_: ") + storage.db().errorText());
        return false;
    }
    managers(ctx).tagFile.cursor().clear();
    cache = {list, 0};
    return true;
}

} // namespace kn
