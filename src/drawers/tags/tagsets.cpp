#include "drawers/tags/tagsets.h"

#include "core/dictionary/managers.h"
#include "core/registry/context.h"
#include "core/startup/program.h"
#include "drawers/tags/tagmanager.h"

#include "core/dictionary/fieldaccess.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace kn {

namespace {
enum { TblKey = 0, UsrTblKey = 1, UsrSourceDateKey = 2 };

// Saved ids a clearing statement removes at a time.
constexpr int kDeleteChunk = 20000;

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

TagListLoad::TagListLoad(Context& ctx, int16_t list, bool clearFirst) : m_ctx(ctx), m_list(list)
{
    if (clearFirst)
        tagManager().freeTags(kMainTagTable);
    m_done = list == 0;
}

bool TagListLoad::step(int maxIds)
{
    if (m_done)
        return false;
    Storage& storage = managers(m_ctx).tagFile.cursor().storage();
    // By the list's id key, the condition of its index named so that it
    // serves; the order of the ids does not matter to the tags.
    QString sql = QStringLiteral("SELECT PTR FROM ") + qualifiedTable(TagFileRecord::def())
        + QStringLiteral(" WHERE Usr=? AND Tbl=? AND ") + savedTagsPtrKeyCondition() + QStringLiteral(" AND PTR>?");
    std::vector<SqlValue> args{int64_t(tagManager().userNo()), int64_t(m_list), m_after};
    sql += QStringLiteral(" ORDER BY Usr,Tbl,PTR LIMIT ?");
    args.push_back(int64_t(std::max(maxIds, 1)));
    SqlStatement* st = storage.db().prepare(sql);
    if (!st) {
        storage.fail(DbFailed, storage.db().errorText());
        m_done = true;
        return false;
    }
    st->bind(args);
    std::vector<int32_t> ids;
    const int limit = std::max(maxIds, 1);
    while (st->step() == 1) {
        ids.push_back(int32_t(st->columnInt(0)));
        // A full step goes on after its last id (a shorter one is the end):
        // taken once, not from each of its ids.
        if (int(ids.size()) == limit)
            m_after = st->columnValue(0);
    }
    st->reset();
    tagManager().setTags(kMainTagTable, ids);
    m_read += int(ids.size());
    m_done = int(ids.size()) < limit;
    return !m_done;
}

int loadTagSet(Context& ctx, int16_t list, bool clearFirst)
{
    TagListLoad load(ctx, list, clearFirst);
    while (load.step())
        ;
    return load.ids();
}

TagListSave::TagListSave(Context& ctx, int16_t list, bool clearFirst, int today)
    : m_ctx(ctx), m_list(list), m_clear(clearFirst), m_today(today), m_ids(tagManager().ids(kMainTagTable))
{
    // A copy of the tags, so that the walk of table 1 is not disturbed.
    m_failed = m_done = list == 0;
}

bool TagListSave::step(int budgetMs)
{
    if (m_done)
        return false;
    if (!batch(budgetMs)) {
        m_failed = m_done = true;
        forgetSavedTagsCount(m_ctx);
        // What the batches before stored stays: the list counts it.
        const int held = countSaved();
        if (held >= 0)
            writeCount(held);
        return false;
    }
    return !m_done;
}

int TagListSave::countSaved()
{
    SqlDatabase& db = m_ctx.program().storage().db();
    SqlStatement* st = db.prepare(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(TagFileRecord::def())
                                  + QStringLiteral(" WHERE Usr=? AND Tbl=? AND ") + savedTagsPtrKeyCondition());
    if (!st)
        return -1;
    st->bind({int64_t(tagManager().userNo()), int64_t(m_list)});
    const int n = st->step() == 1 ? int(st->columnInt(0)) : -1;
    st->reset();
    return n;
}

bool TagListSave::writeCount(int count)
{
    if (!fetchSet(m_ctx, m_list))
        return false;
    FileManager<TagSetRecord>& fm = managers(m_ctx).tagSet;
    fm.rec().count = count;
    fm.rec().date = m_today;
    return fm.update() == DbOk;
}

bool TagListSave::batch(int budgetMs)
{
    Storage& storage = m_ctx.program().storage();
    SqlDatabase& db = storage.db();
    const QString table = qualifiedTable(TagFileRecord::def());
    const QString ofList = QStringLiteral(" WHERE Usr=? AND Tbl=? AND ") + savedTagsPtrKeyCondition();
    const std::vector<SqlValue> list{int64_t(tagManager().userNo()), int64_t(m_list)};
    const auto fail = [&storage, &db] {
        storage.fail(DbFailed, QStringLiteral("TagFile_: ") + db.errorText());
        return false;
    };
    QElapsedTimer timer;
    timer.start();
    SqlTransaction tx(db);
    if (!tx.ok())
        return fail();
    // The list must still be there: a batch for a list that is gone writes nothing.
    if (!fetchSet(m_ctx, m_list)) {
        tx.rollback();
        return false;
    }
    int count = m_count;
    if (count < 0) {
        count = countSaved();
        if (count < 0)
            return fail();
        m_merge = !m_clear && count > 0;
    }
    bool clear = m_clear;
    size_t next = m_next;
    // Each batch moves the save on by at least one statement, whatever its
    // budget; its statements leave the time the last commit took for its own.
    bool moved = false;
    const qint64 workMs = std::max<qint64>(budgetMs - m_commitMs, budgetMs / 3);
    const auto timeLeft = [&] { return !std::exchange(moved, true) || timer.elapsed() < workMs; };
    // Clearing first: the saved ids a bounded delete at a time.
    while (clear && timeLeft()) {
        SqlStatement* st = db.prepare(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE rowid IN (SELECT rowid FROM ") + table
                                      + ofList + QStringLiteral(" LIMIT ?)"));
        if (!st)
            return fail();
        std::vector<SqlValue> args = list;
        args.push_back(int64_t(kDeleteChunk));
        st->bind(args);
        const bool ok = st->step() >= 0;
        st->reset();
        if (!ok)
            return fail();
        const int gone = db.changes();
        count -= gone;
        if (gone < kDeleteChunk) {
            clear = false;
            count = 0;
        }
    }
    // Then the ids, a chunk a statement; an id saved before stays once, its
    // value written again.
    TagFileRecord blank;
    blank.val = savedTagValue(QString());
    const SqlValue value = fieldValue(blank, TagFileRecord::def().fields[3]);
    while (!clear && next < m_ids.size() && timeLeft()) {
        QElapsedTimer chunkTime;
        chunkTime.start();
        const size_t end = std::min(m_ids.size(), next + size_t(m_chunk));
        QByteArray json = "[";
        for (size_t i = next; i < end; ++i) {
            if (i > next)
                json += ',';
            json += QByteArray::number(m_ids[i]);
        }
        json += ']';
        const QString ids = QString::fromLatin1(json);
        SqlStatement* ins = db.prepare(QStringLiteral("INSERT OR IGNORE INTO ") + table
                                       + QStringLiteral("(Usr,Tbl,PTR,VAL) SELECT ?,?,value,? FROM json_each(?) WHERE value<>0"));
        if (!ins)
            return fail();
        ins->bind({list[0], list[1], value, ids});
        bool ok = ins->step() >= 0;
        ins->reset();
        if (!ok)
            return fail();
        count += db.changes();
        if (m_merge) {
            SqlStatement* upd = db.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET VAL=?") + ofList
                                           + QStringLiteral(" AND PTR IN (SELECT value FROM json_each(?)) AND VAL IS NOT ?"));
            if (!upd)
                return fail();
            upd->bind({value, list[0], list[1], ids, value});
            ok = upd->step() >= 0;
            upd->reset();
            if (!ok)
                return fail();
        }
        next = end;
        // Chunks of some 8 ms: the batch then ends close to its budget.
        const qint64 took = std::max<qint64>(chunkTime.elapsed(), 1);
        m_chunk = int(std::clamp<qint64>(qint64(m_chunk) * 8 / took, 1024, 65536));
    }
    const bool done = !clear && next >= m_ids.size();
    // The list's count and date in every batch's commit: a save broken off
    // by a kill leaves a list that counts the ids it holds (commits that
    // write two files cost several more syncs, which the batch's budget
    // takes into account).
    if (!writeCount(count))
        return false;
    const qint64 committing = timer.elapsed();
    if (!tx.commit())
        return fail();
    m_commitMs = timer.elapsed() - committing;
    m_count = count;
    m_clear = clear;
    m_next = next;
    m_done = done;
    setSavedTagsCount(m_ctx, m_list, m_count);
    return true;
}

bool saveTagSet(Context& ctx, int16_t list, bool clearFirst, int today)
{
    TagListSave save(ctx, list, clearFirst, today);
    while (save.step())
        ;
    return !save.failed();
}

} // namespace kn
