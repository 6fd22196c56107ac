#include "drawers/tags/tagsets.h"

#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/managers.h"
#include "core/dictionary/storagemessages.h"
#include "core/dictionary/slicedwrite.h"
#include "core/registry/context.h"
#include "core/startup/program.h"
#include "drawers/tags/tagmanager.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <thread>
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
    return freeTagSetNumber(ctx.program().storage().db());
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

// ---- Numbers and the ids no list has ----------------------------------------------

namespace {

// Whether the number is free: no list has it and no id or position is kept under it.
bool numberFree(SqlDatabase& db, int16_t number)
{
    const std::vector<SqlValue> args{int64_t(tagManager().userNo()), int64_t(number)};
    return db.intValue(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(TagSetRecord::def()) + QStringLiteral(" WHERE TBL=?2"), args) == 0
           && db.intValue(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ") + qualifiedTable(TagFileRecord::def())
                               + QStringLiteral(" WHERE Usr=?1 AND Tbl=?2 AND ") + savedTagsPtrKeyCondition() + QStringLiteral(" LIMIT 1)"),
                           args)
                  == 0
           && db.intValue(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ") + qualifiedTable(TagFilePosRecord::def())
                               + QStringLiteral(" WHERE USR=?1 AND TBL=?2 LIMIT 1)"),
                           args)
                  == 0;
}

} // namespace

int16_t freeTagSetNumber(SqlDatabase& db)
{
    bool any = false;
    const int64_t lowest = db.intValue(QStringLiteral("SELECT min(TBL) FROM ") + qualifiedTable(TagSetRecord::def()), {}, &any);
    const bool none = db.intValue(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ") + qualifiedTable(TagSetRecord::def())
                                       + QStringLiteral(" LIMIT 1)"),
                               {})
                      == 0;
    int number = none || lowest > 0 ? -1 : int(lowest) - 1;
    // Below a number that a list had, ids of it may wait to be cleared.
    while (number >= INT16_MIN && !numberFree(db, int16_t(number)))
        --number;
    if (number >= INT16_MIN)
        return int16_t(number);
    // Every number below the lowest list is taken: the first free one from -1 down.
    for (number = -1; number >= INT16_MIN; --number)
        if (numberFree(db, int16_t(number)))
            return int16_t(number);
    return 0;
}

int16_t replacingTagSetNumber(SqlDatabase& db)
{
    // After every number kept, lists' and ids' alike, so that the new ids
    // go at the end of their keys: written among other lists' ids, each
    // page of the keys they fill would be split, which costs twice as much.
    const int64_t lists = db.intValue(QStringLiteral("SELECT ifnull(max(TBL), 0) FROM ") + qualifiedTable(TagSetRecord::def()), {});
    const int64_t ids = db.intValue(QStringLiteral("SELECT ifnull(max(Tbl), 0) FROM ") + qualifiedTable(TagFileRecord::def())
                                         + QStringLiteral(" WHERE Usr=?1 AND ") + savedTagsPtrKeyCondition(),
                                 {int64_t(tagManager().userNo())});
    const int64_t number = std::max<int64_t>(std::max(lists, ids) + 1, 1);
    if (number <= INT16_MAX && numberFree(db, int16_t(number)))
        return int16_t(number);
    return freeTagSetNumber(db);
}

bool clearLeftoverTagIds(SqlDatabase& db, const std::function<bool()>& stopAsked)
{
    const QString ids = qualifiedTable(TagFileRecord::def());
    const QString sets = qualifiedTable(TagSetRecord::def());
    const QString positions = qualifiedTable(TagFilePosRecord::def());
    // The numbers of the kept ids, one seek each along their key.
    SqlStatement* nextGroup = db.prepare(QStringLiteral("SELECT Usr, Tbl FROM ") + ids + QStringLiteral(" WHERE (Usr, Tbl) > (?1, ?2) AND ")
                                         + savedTagsPtrKeyCondition() + QStringLiteral(" ORDER BY Usr, Tbl, PTR LIMIT 1"));
    if (!nextGroup)
        return false;
    std::vector<std::pair<int64_t, int64_t>> groups;
    for (std::pair<int64_t, int64_t> at{INT64_MIN, INT64_MIN};;) {
        nextGroup->bind({at.first, at.second});
        const int rc = nextGroup->step();
        if (rc == 1)
            at = {nextGroup->columnInt(0), nextGroup->columnInt(1)};
        nextGroup->reset();
        if (rc != 1)
            break;
        groups.push_back(at);
    }
    const QString listed = QStringLiteral("SELECT count(*) FROM ") + sets + QStringLiteral(" WHERE Usr=?1 AND TBL=?2");
    for (const auto& [usr, tbl] : groups) {
        bool ok = false;
        if (db.intValue(listed, {usr, tbl}, &ok) > 0 || !ok)
            continue;
        // A chunk a transaction, each sure first that no list has the number
        // (a list made meanwhile takes a free number, never this one).
        for (int gone = kLeftoverIdsATransaction; gone == kLeftoverIdsATransaction;) {
            if (stopAsked && stopAsked())
                return true;
            // The read of the lists holds them until the commit: no list
            // can take the number meanwhile.
            if (!db.exec(QStringLiteral("BEGIN")))
                return false;
            const bool taken = db.intValue(listed, {usr, tbl}, &ok) > 0;
            gone = ok && !taken ? deleteTagSetIds(db, int32_t(usr), int16_t(tbl), kLeftoverIdsATransaction) : 0;
            if (gone < 0 || !ok || !db.exec(QStringLiteral("COMMIT"))) {
                if (db.inTransaction())
                    db.exec(QStringLiteral("ROLLBACK"));
                return false;
            }
        }
    }
    // The positions, which nothing writes, in one statement (when there are any).
    const QString ofNoList = QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + sets + QStringLiteral(" WHERE ") + sets
                             + QStringLiteral(".Usr = ") + positions + QStringLiteral(".USR AND ") + sets + QStringLiteral(".TBL = ")
                             + positions + QStringLiteral(".TBL)");
    bool ok = false;
    const bool any = db.intValue(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ") + positions + ofNoList + QStringLiteral(" LIMIT 1)"), {},
                              &ok)
                     > 0;
    if (!ok || !any || (stopAsked && stopAsked()))
        return ok;
    return db.run(QStringLiteral("DELETE FROM ") + positions + ofNoList, {});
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
    int16_t savedAs = 0;         // the list's number after a replace
    bool leftovers = false;      // ids of no list were left behind the commit
    bool clearLeftovers = false; // and are cleared by the run itself (runToEnd)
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
    // The pages the write changes stay in memory until the commit.
    db.exec(QStringLiteral("PRAGMA ") + QLatin1String(TagFileRecord::def().schema) + QStringLiteral(".cache_size=-200000"));
    if (!db.exec(QStringLiteral("BEGIN")))
        return stop(Outcome::Failed);
    bool ok = false;
    if (db.intValue(QStringLiteral("SELECT count(*) FROM ") + sets + QStringLiteral(" WHERE TBL=?2 AND Usr=?1"), list, &ok) != 1)
        return stop(ok ? Outcome::Gone : Outcome::Failed);
    const int64_t held = db.intValue(QStringLiteral("SELECT count(*) FROM ") + ids + QStringLiteral(" WHERE Usr=?1 AND Tbl=?2 AND ")
                                          + savedTagsPtrKeyCondition(),
                                  list, &ok);
    if (!ok)
        return stop(Outcome::Failed);
    w.count = int(held);
    int after = int(held);
    if (w.remove) {
        // The list goes at once; its ids, which no list has then, are
        // cleared after the commit.
        if (!db.run(QStringLiteral("DELETE FROM ") + sets + QStringLiteral(" WHERE TBL=?2 AND Usr=?1"), list))
            return stop(Outcome::Failed);
        w.leftovers = held > 0;
    } else {
        // A replace writes the new ids under a free number of their own and
        // gives the list that number in the same commit: the old ids, under
        // a number no list has then, are cleared after it. An empty list
        // takes the ids under its own number.
        const bool switching = w.clear && held > 0;
        const int16_t target = switching ? replacingTagSetNumber(db) : w.list;
        if (target == 0)
            return stop(Outcome::Failed);
        const bool merge = !w.clear && held > 0;
        int64_t count = w.clear ? 0 : held;
        w.total = int(w.ids.size());
        SqlStatement* insert = db.prepare(QStringLiteral("INSERT OR IGNORE INTO ") + ids
                                          + QStringLiteral("(Usr,Tbl,PTR,VAL) SELECT ?1,?2,value,?3 FROM json_each(?4) WHERE value<>0"));
        // An id saved before stays once, its value written again.
        SqlStatement* rewrite = merge ? db.prepare(QStringLiteral("UPDATE ") + ids + QStringLiteral(" SET VAL=?3 WHERE Usr=?1 AND Tbl=?2 AND ")
                                                   + savedTagsPtrKeyCondition()
                                                   + QStringLiteral(" AND PTR IN (SELECT value FROM json_each(?4)) AND VAL IS NOT ?3"))
                                        : nullptr;
        if (!insert || (merge && !rewrite))
            return stop(Outcome::Failed);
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
            const std::vector<SqlValue> args{list[0], int64_t(target), w.value, QString::fromLatin1(json)};
            insert->bind(args);
            bool written = insert->step() >= 0;
            insert->reset();
            count += written ? db.changes() : 0;
            if (written && rewrite) {
                rewrite->bind(args);
                written = rewrite->step() >= 0;
                rewrite->reset();
            }
            if (!written)
                return stop(Outcome::Failed);
            next = end;
            w.reached = int(next);
        }
        // The number, the count and the date go with the ids.
        if (!db.run(QStringLiteral("UPDATE ") + sets + QStringLiteral(" SET TBL=?3, COUNT=?4, DATE=?5 WHERE TBL=?2 AND Usr=?1"),
                    {list[0], list[1], int64_t(target), count, int64_t(w.today)}))
            return stop(Outcome::Failed);
        after = int(count);
        w.savedAs = target;
        w.leftovers = switching;
    }
    if (stopAsked())
        return stop(Outcome::Cancelled);
    if (!db.exec(QStringLiteral("COMMIT")))
        return stop(Outcome::Failed);
    w.count = after;
    w.outcome = Outcome::Done;
    // Run to its end without a window: the ids left behind go now, in
    // transactions of their own (a failure there leaves them for later).
    if (w.leftovers && w.clearLeftovers)
        clearLeftoverTagIds(db, {});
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
    // The clearing of ids no list has waits: this write comes first.
    stopClearingLeftoverTagIds(m_ctx);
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
        setSavedTagsCount(m_ctx, m_work->savedAs, m_work->count);
    else
        forgetSavedTagsCount(m_ctx);
    if (m_work->outcome == Outcome::Failed)
        m_ctx.program().storage().fail(DbFailed, (m_delete ? QStringLiteral("TagSet_: ") : QStringLiteral("TagFile_: ")) + m_work->failureText);
    // The ids the commit left to no list go on a thread of their own,
    // unless the run cleared them itself.
    if (m_work->outcome == Outcome::Done && m_work->leftovers && !m_work->clearLeftovers)
        startClearingLeftoverTagIds(m_ctx);
    if (const auto ended = std::exchange(m_ended, nullptr))
        ended();
}

void TagListWrite::runToEnd()
{
    if (!running() && m_work->outcome == Outcome::Running) {
        m_work->clearLeftovers = true;
        start({});
    }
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

int16_t TagListWrite::savedAs() const
{
    return outcome() == Outcome::Done && !m_delete ? m_work->savedAs : m_list;
}

const SqlFailure& TagListWrite::failure() const
{
    return m_work->failure;
}

QString TagListWrite::failureText() const
{
    return m_work->failureText;
}

// ---- Clearing the ids of no list on a thread of its own ------------------------------

namespace {

// Opens db on the tag files (the ids, their positions and the lists, by
// schema name and path): empty, or what stopped it.
QString openTagFiles(const std::vector<std::pair<QString, QString>>& files, SqlDatabase& db)
{
    db.setWording(&sqlFailureText);
    if (!db.open(QStringLiteral(":memory:")))
        return QStringLiteral("the tag files could not be opened");
    for (const auto& [schema, path] : files) {
        // A file that is gone is not made again empty by the attach.
        if (path.isEmpty() || !QFileInfo(path).isFile() || !db.run(QStringLiteral("ATTACH DATABASE ? AS ") + schema, {path})
            || !db.exec(QStringLiteral("PRAGMA %1.synchronous=EXTRA").arg(schema)))
            return QStringLiteral("%1: the file could not be opened").arg(path);
    }
    return {};
}

} // namespace

// The context's clearing: at most one thread at a time, stopped and waited
// for when the context ends.
struct LeftoverClearing {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> going{false};
    ~LeftoverClearing()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

void startClearingLeftoverTagIds(Context& ctx)
{
    Storage& storage = ctx.program().storage();
    LeftoverClearing& c = ctx.attached<LeftoverClearing>();
    // Not while a write of the storage's is away, nor where damage was met.
    if (c.going || !storage.isOpen() || storage.writeAwayRunning() || storage.startCheckRunning()
        || storage.db().isDamaged(QLatin1String(TagFileRecord::def().schema)))
        return;
    if (c.thread.joinable())
        c.thread.join();
    std::vector<std::pair<QString, QString>> files;
    for (const char* schema : {TagFileRecord::def().schema, TagFilePosRecord::def().schema, TagSetRecord::def().schema})
        files.emplace_back(QLatin1String(schema), storage.db().pathOf(QLatin1String(schema)));
    c.stop = false;
    c.going = true;
    c.thread = std::thread([&c, files = std::move(files)] {
        {
            SqlDatabase db;
            if (openTagFiles(files, db).isEmpty())
                clearLeftoverTagIds(db, [&c] { return c.stop.load(); });
        }
        c.going = false;
    });
}

void stopClearingLeftoverTagIds(Context& ctx)
{
    LeftoverClearing& c = ctx.attached<LeftoverClearing>();
    c.stop = true;
    if (c.thread.joinable())
        c.thread.join();
}

bool clearingLeftoverTagIds(Context& ctx)
{
    return ctx.attached<LeftoverClearing>().going;
}

bool saveTagSet(Context& ctx, int16_t list, bool clearFirst, int today, int16_t* savedAs)
{
    const std::unique_ptr<TagListWrite> save = TagListWrite::save(ctx, list, clearFirst, today);
    save->runToEnd();
    if (savedAs)
        *savedAs = save->savedAs();
    return save->outcome() == TagListWrite::Outcome::Done;
}

} // namespace kn
