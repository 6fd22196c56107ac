#include "drawers/tags/tagsets.h"

#include "core/dictionary/managers.h"
#include "core/registry/context.h"
#include "core/startup/program.h"
#include "drawers/tags/tagmanager.h"

#include <algorithm>

namespace kn {

namespace {
enum { TblKey = 0, UsrTblKey = 1, UsrSourceDateKey = 2 };

bool fetchSet(Context& ctx, int16_t list)
{
    FileManager<TagSetRecord>& fm = managers(ctx).tagSet;
    fm.cursor().clear();
    fm.rec().tbl = list;
    return list != 0 && fm.tryFetch(TblKey) == DbOk;
}
} // namespace

QString tagSetSource(int drawer)
{
    return QStringLiteral("%1").arg(drawer, 2, 10, QLatin1Char('0'));
}

std::vector<TagSetRecord> tagSetsOf(Context& ctx, int drawer)
{
    Cursor<TagSetRecord> c(ctx.program().storage(), TagSetRecord::def(), QStringLiteral("TagSet_"));
    Cursor<TagSetRecord>::View v;
    v.key = UsrSourceDateKey;
    v.equal = {SqlValue(int64_t(tagManager().userNo())), SqlValue(tagSetSource(drawer))};
    c.setView(v);
    std::vector<TagSetRecord> out;
    while (c.next() == DbOk)
        out.push_back(c.rec());
    std::stable_sort(out.begin(), out.end(), [](const TagSetRecord& a, const TagSetRecord& b) {
        return a.description < b.description;
    });
    return out;
}

int16_t newTagSetNumber(Context& ctx)
{
    Cursor<TagSetRecord> c(ctx.program().storage(), TagSetRecord::def(), QStringLiteral("TagSet_"));
    c.set(TblKey);
    if (c.next() != DbOk || c.rec().tbl > 0)
        return -1;
    return int16_t(c.rec().tbl - 1);
}

int16_t addTagSet(Context& ctx, int drawer, const QString& description, int today)
{
    FileManager<TagSetRecord>& fm = managers(ctx).tagSet;
    const int16_t number = newTagSetNumber(ctx);
    fm.cursor().clear();
    fm.rec().tbl = number;
    fm.rec().usr = tagManager().userNo();
    fm.rec().source = tagSetSource(drawer);
    fm.rec().date = today;
    fm.rec().description = description;
    if (fm.insert() != DbOk)
        return 0;
    // The number may have been a deleted list's: a count cached for it is not this list's.
    forgetSavedTagsCount(ctx);
    return number;
}

bool renameTagSet(Context& ctx, int16_t list, const QString& description)
{
    if (!fetchSet(ctx, list))
        return false;
    managers(ctx).tagSet.rec().description = description;
    return managers(ctx).tagSet.update() == DbOk;
}

bool deleteTagSet(Context& ctx, int16_t list, bool confirm)
{
    if (!fetchSet(ctx, list))
        return false;
    const bool deleted = managers(ctx).relations.deleteTagSet(confirm) == DbOk;
    // The count cached for the list goes with it.
    if (deleted)
        forgetSavedTagsCount(ctx);
    return deleted;
}

int loadTagSet(Context& ctx, int16_t list, bool clearFirst)
{
    TagManager& tm = tagManager();
    if (clearFirst)
        tm.freeTags(kMainTagTable);
    int n = 0;
    for (int32_t id = savedTagsFirst(ctx, list); id != 0; id = savedTagsNext(ctx, list)) {
        tm.setTag(kMainTagTable, id);
        ++n;
    }
    return n;
}

bool saveTagSet(Context& ctx, int16_t list, bool clearFirst, int today)
{
    if (list == 0)
        return false;
    Storage& storage = ctx.program().storage();
    // A copy of the tags, so that the walk of table 1 is not disturbed.
    const std::vector<int32_t> ids = tagManager().ids(kMainTagTable);
    SqlTransaction tx(storage.db());
    bool ok = tx.ok();
    if (ok && clearFirst)
        ok = savedTagsDelete(ctx, list);
    for (size_t i = 0; ok && i < ids.size(); ++i) {
        bool failed = false;
        savedTagsAdd(ctx, list, ids[i], QString(), &failed);
        ok = !failed;
    }
    if (ok)
        ok = fetchSet(ctx, list);
    if (ok) {
        FileManager<TagSetRecord>& fm = managers(ctx).tagSet;
        fm.rec().count = savedTagsCount(ctx, list);
        fm.rec().date = today;
        ok = fm.update() == DbOk;
    }
    if (ok)
        ok = tx.commit();
    if (!ok) {
        tx.rollback();
        forgetSavedTagsCount(ctx);
    }
    return ok;
}

} // namespace kn
