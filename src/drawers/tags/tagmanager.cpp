#include "drawers/tags/tagmanager.h"

#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/managers.h"
#include "core/registry/context.h"

#include <iterator>

namespace kn {

TagManager& tagManager()
{
    static TagManager m;
    return m;
}

TagManager::Table& TagManager::select(int32_t table)
{
    std::lock_guard lock(m_sync);
    return m_tables[table];   // created empty on first use
}

bool TagManager::setTag(int32_t table, int32_t id)
{
    if (table == 0 || id == 0)
        return false;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    if (!t.ids.insert(id).second)
        return false;
    t.ndx = -1;
    return true;
}

void TagManager::clearTag(int32_t table, int32_t id)
{
    if (table == 0 || id == 0)
        return;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    if (t.ids.erase(id))
        t.ndx = -1;
}

void TagManager::flipTag(int32_t table, int32_t id)
{
    if (table == 0 || id == 0)
        return;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    if (!t.ids.erase(id))
        t.ids.insert(id);
    t.ndx = -1;
}

bool TagManager::isTagged(int32_t table, int32_t id)
{
    if (table == 0 || id == 0)
        return false;
    std::lock_guard lock(m_sync);
    return select(table).ids.count(id) != 0;
}

int TagManager::tagCount(int32_t table)
{
    if (table == 0)
        return 0;
    std::lock_guard lock(m_sync);
    return int(select(table).ids.size());
}

int32_t TagManager::firstTag(int32_t table)
{
    if (table == 0)
        return 0;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    if (t.ids.empty()) {
        t.lastPtr = 0;
        t.ndx = 0;
    } else {
        t.lastPtr = *t.ids.begin();
        t.ndx = 1;
    }
    return t.lastPtr;
}

int32_t TagManager::nextTag(int32_t table)
{
    if (table == 0)
        return 0;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    if (t.ndx == 0)
        return 0;
    // The walk finds its place again by value: the lowest id above the last one.
    const auto it = t.ids.upper_bound(t.lastPtr);
    if (it == t.ids.end()) {
        t.lastPtr = 0;
        t.ndx = 0;
    } else {
        t.lastPtr = *it;
        t.ndx = int(std::distance(t.ids.begin(), it)) + 1;
    }
    return t.lastPtr;
}

void TagManager::freeTags(int32_t table)
{
    if (table == 0)
        return;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    t.ids.clear();
    t.ndx = 0;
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
    t.ndx = -1;
}

void TagManager::flipTags(int32_t table, const std::vector<int32_t>& ids)
{
    if (table == 0 || ids.empty())
        return;
    std::lock_guard lock(m_sync);
    Table& t = select(table);
    for (const int32_t id : ids)
        if (id != 0 && !t.ids.erase(id))
            t.ids.insert(id);
    t.ndx = -1;
}

std::vector<int32_t> TagManager::ids(int32_t table)
{
    if (table == 0)
        return {};
    std::lock_guard lock(m_sync);
    const Table& t = select(table);
    return {t.ids.begin(), t.ids.end()};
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

int32_t readSaved(Cursor<TagFileRecord>& c, int32_t list)
{
    if (c.next() != DbOk)
        return 0;
    if (int16_t(c.rec().tbl) != int16_t(list) || c.rec().usr != tagManager().userNo())
        return 0;
    return c.rec().ptr;
}

// The condition of an optional key's index: not every component zero or blank.
QString optionalKeyCondition(int key)
{
    const auto& def = TagFileRecord::def();
    QStringList terms;
    for (const int c : def.keys[size_t(key)].components) {
        const auto& f = def.fields[size_t(c)];
        terms << QLatin1String(f.name) + (fieldIsText(f) ? QStringLiteral("=''") : QStringLiteral("=0"));
    }
    return QStringLiteral("NOT (") + terms.join(QStringLiteral(" AND ")) + QStringLiteral(")");
}

} // namespace

QString savedTagsPtrKeyCondition() { return optionalKeyCondition(PtrKey); }

QString savedTagsValueKeyCondition() { return optionalKeyCondition(ValKey); }

void setSavedTagsCount(Context& ctx, int32_t list, int count)
{
    ctx.attached<SavedTagCountCache>() = {list, count};
}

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
