#include "drawers/tags/tagsets.h"

#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/managers.h"
#include "core/dictionary/slicedwrite.h"
#include "core/registry/context.h"
#include "core/startup/program.h"
#include "drawers/tags/tagmanager.h"

#include <algorithm>
#include <atomic>
#include <utility>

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
    if (!fetchSet(ctx, list) || (confirm && !RelationManager::confirmDelete()))
        return false;
    const std::unique_ptr<TagListWrite> run = TagListWrite::remove(ctx, list);
    run->runToEnd();
    return run->outcome() == TagListWrite::Outcome::Done;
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

// ---- Saving and deleting a list ----------------------------------------------------

// What the run shares between the window's thread and the writer's: set
// before it starts, the progress while it runs, what it did once it is over.
struct TagListWrite::Work {
    int32_t usr = 0;
    int16_t list = 0;
    bool remove = false;
    bool clear = false;
    int today = 0;
    std::vector<int32_t> ids;    // the tags to save
    SqlValue value;              // TF_:VAL of each, as it is stored
    std::atomic<int> reached{0};
    std::atomic<int> total{0};
    std::atomic<bool> over{false};
    // Read once the writer is done with them.
    Outcome outcome = Outcome::Running;
    int count = -1;              // the list's ids after the save, or before a failed one
    SqlFailure failure;
    QString failureText;
};

// The run on the writer's connection: one transaction, committed once.
void TagListWrite::run(SqlDatabase& db, Work& w, const std::function<bool()>& stopAsked)
{
    const auto stop = [&](Outcome outcome) {
        if (outcome == Outcome::Failed) {
            // The facts before the rollback takes their place.
            w.failure = db.failure();
            w.failureText = db.errorText();
        }
        if (db.inTransaction())
            db.exec(QStringLiteral("ROLLBACK"));
        w.outcome = outcome;
    };
    const QString ids = qualifiedTable(TagFileRecord::def());
    const QString sets = qualifiedTable(TagSetRecord::def());
    const std::vector<SqlValue> list{int64_t(w.usr), int64_t(w.list)};
    const auto scalar = [&db](const QString& sql, const std::vector<SqlValue>& args, int64_t& out) {
        SqlStatement* st = db.prepare(sql);
        if (!st)
            return false;
        st->bind(args);
        const int rc = st->step();
        out = rc == 1 ? st->columnInt(0) : -1;
        st->reset();
        return rc >= 0;
    };
    if (!db.exec(QStringLiteral("BEGIN")))
        return stop(Outcome::Failed);
    int64_t found = 0, held = 0;
    if (!scalar(QStringLiteral("SELECT 1 FROM ") + sets + QStringLiteral(" WHERE TBL=?2 AND Usr=?1"), list, found))
        return stop(Outcome::Failed);
    if (found != 1)
        return stop(Outcome::Gone);
    if (!scalar(QStringLiteral("SELECT count(*) FROM ") + ids + QStringLiteral(" WHERE Usr=? AND Tbl=? AND ") + savedTagsPtrKeyCondition(),
                list, held))
        return stop(Outcome::Failed);
    w.count = int(held);
    const bool clearing = w.remove || w.clear;
    w.total = (clearing ? int(held) : 0) + (w.remove ? 0 : int(w.ids.size()));
    // The old ids go first, a chunk a statement, stopping between chunks
    // when asked.
    if (clearing) {
        const int rc = deleteTagSetRows(db, w.usr, w.list, [&](int deleted) {
            w.reached = deleted;
            return !stopAsked();
        }, !w.remove);
        if (rc != DbOk)
            return stop(rc == DbRefused ? Outcome::Cancelled : Outcome::Failed);
        w.reached = int(held);
    }
    if (w.remove) {
        if (!db.run(QStringLiteral("DELETE FROM ") + sets + QStringLiteral(" WHERE TBL=?2 AND Usr=?1"), list))
            return stop(Outcome::Failed);
    } else {
        // Then the tags, a chunk a statement; an id saved before stays once,
        // its value written again.
        const bool merge = !w.clear && held > 0;
        int64_t count = w.clear ? 0 : held;
        SqlStatement* insert = db.prepare(QStringLiteral("INSERT OR IGNORE INTO ") + ids
                                          + QStringLiteral("(Usr,Tbl,PTR,VAL) SELECT ?1,?2,value,?3 FROM json_each(?4) WHERE value<>0"));
        SqlStatement* rewrite = merge ? db.prepare(QStringLiteral("UPDATE ") + ids + QStringLiteral(" SET VAL=?3 WHERE Usr=?1 AND Tbl=?2 AND ")
                                                   + savedTagsPtrKeyCondition()
                                                   + QStringLiteral(" AND PTR IN (SELECT value FROM json_each(?4)) AND VAL IS NOT ?3"))
                                        : nullptr;
        if (!insert || (merge && !rewrite))
            return stop(Outcome::Failed);
        const int before = w.reached;
        for (size_t next = 0; next < w.ids.size();) {
            if (stopAsked())
                return stop(Outcome::Cancelled);
            const size_t end = std::min(w.ids.size(), next + size_t(kTagSetRowsAStatement));
            QByteArray json = "[";
            for (size_t i = next; i < end; ++i) {
                if (i > next)
                    json += ',';
                json += QByteArray::number(w.ids[i]);
            }
            json += ']';
            const std::vector<SqlValue> args{list[0], list[1], w.value, QString::fromLatin1(json)};
            insert->bind(args);
            bool ok = insert->step() >= 0;
            insert->reset();
            count += ok ? db.changes() : 0;
            if (ok && rewrite) {
                rewrite->bind(args);
                ok = rewrite->step() >= 0;
                rewrite->reset();
            }
            if (!ok)
                return stop(Outcome::Failed);
            next = end;
            w.reached = before + int(next);
        }
        // The count and the date go with the ids.
        if (!db.run(QStringLiteral("UPDATE ") + sets + QStringLiteral(" SET COUNT=?3, DATE=?4 WHERE TBL=?2 AND Usr=?1"),
                    {list[0], list[1], count, int64_t(w.today)}))
            return stop(Outcome::Failed);
        w.count = int(count);
    }
    if (stopAsked())
        return stop(Outcome::Cancelled);
    if (!db.exec(QStringLiteral("COMMIT")))
        return stop(Outcome::Failed);
    w.outcome = Outcome::Done;
}

TagListWrite::TagListWrite(Context& ctx, int16_t list, bool remove)
    : m_ctx(ctx), m_list(list), m_delete(remove), m_work(std::make_shared<Work>())
{
    m_work->usr = tagManager().userNo();
    m_work->list = list;
    m_work->remove = remove;
    m_slices = std::make_unique<SlicedWrite>(ctx.program().storage(), heldText());
}

std::unique_ptr<TagListWrite> TagListWrite::save(Context& ctx, int16_t list, bool clearFirst, int today)
{
    std::unique_ptr<TagListWrite> run(new TagListWrite(ctx, list, false));
    Work& w = *run->m_work;
    w.clear = clearFirst;
    w.today = today;
    // A copy of the tags, so that the walk of table 1 is not disturbed.
    w.ids = tagManager().ids(kMainTagTable);
    TagFileRecord blank;
    blank.val = savedTagValue(QString());
    w.value = fieldValue(blank, TagFileRecord::def().fields[3]);
    return run;
}

std::unique_ptr<TagListWrite> TagListWrite::remove(Context& ctx, int16_t list)
{
    return std::unique_ptr<TagListWrite>(new TagListWrite(ctx, list, true));
}

TagListWrite::~TagListWrite()
{
    // The run's transaction, if it is still away, is undone before it goes.
    m_ended = nullptr;
    m_slices.reset();
}

QString TagListWrite::heldText()
{
    return QStringLiteral("A saved tag list is still being written, and nothing else is saved until it is done. Try again in a moment.");
}

void TagListWrite::start(std::function<void()> ended)
{
    m_ended = std::move(ended);
    if (m_list == 0) {
        m_work->outcome = Outcome::Gone;
        return finish();
    }
    const std::shared_ptr<Work> work = m_work;
    SlicedWrite* slices = m_slices.get();
    m_slices->start(
        [work, slices](SqlDatabase& db) {
            run(db, *work, [slices] { return slices->stopAsked(); });
            return false;
        },
        {},
        [this](const QString& notOpened) {
            if (!notOpened.isEmpty()) {
                m_work->outcome = Outcome::Failed;
                m_work->failureText = notOpened;
            } else if (m_work->outcome == Outcome::Running) {
                // Stopped before its one slice was handed over.
                m_work->outcome = Outcome::Cancelled;
            }
            finish();
        });
}

void TagListWrite::finish()
{
    m_work->over = true;
    // The count this context remembers follows what the list holds now.
    if (m_work->outcome == Outcome::Done && !m_delete)
        setSavedTagsCount(m_ctx, m_list, m_work->count);
    else
        forgetSavedTagsCount(m_ctx);
    if (m_work->outcome == Outcome::Failed)
        m_ctx.program().storage().fail(DbFailed, (m_delete ? QStringLiteral("TagSet_: ") : QStringLiteral("TagFile_: ")) + m_work->failureText);
    if (const auto ended = std::exchange(m_ended, nullptr))
        ended();
}

void TagListWrite::runToEnd()
{
    if (!running() && m_work->outcome == Outcome::Running)
        start({});
    m_slices->runToEnd();
}

void TagListWrite::cancel()
{
    m_slices->stop();
}

bool TagListWrite::running() const
{
    return m_slices->running();
}

int TagListWrite::reached() const
{
    return m_work->reached;
}

int TagListWrite::total() const
{
    return m_work->total;
}

TagListWrite::Outcome TagListWrite::outcome() const
{
    return m_work->over ? m_work->outcome : Outcome::Running;
}

int TagListWrite::count() const
{
    return m_work->count;
}

const SqlFailure& TagListWrite::failure() const
{
    return m_work->failure;
}

QString TagListWrite::failureText() const
{
    return m_work->failureText;
}

bool saveTagSet(Context& ctx, int16_t list, bool clearFirst, int today)
{
    const std::unique_ptr<TagListWrite> save = TagListWrite::save(ctx, list, clearFirst, today);
    save->runToEnd();
    return save->outcome() == TagListWrite::Outcome::Done;
}

} // namespace kn
