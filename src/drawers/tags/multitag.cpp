#include "drawers/tags/multitag.h"

#include "core/dictionary/bulkentries.h"
#include "core/dictionary/lognamekeys.h"
#include "core/dictionary/logtotals.h"
#include "core/dictionary/managers.h"
#include "core/dictionary/namegroups.h"
#include "core/dictionary/recordrules.h"
#include "core/dictionary/slicedwrite.h"
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"
#include "drawers/list/entrylist.h"
#include "drawers/mainlogic.h"
#include "drawers/tags/tagmanager.h"
#include "platform/daynumber.h"
#include "platform/picture.h"
#include "platform/sqlite.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <map>

namespace kn {

namespace {

const QString kExclamation = QStringLiteral("Exclamation");

void notice(const QString& text, const QString& caption)
{
    myMessage(text, caption, kExclamation);
}

// The ids to act on: the selected entry alone, or the tagged entries in
// FirstTag/NextTag order (ascending).
std::vector<int32_t> targets(int32_t selectedId, bool multi)
{
    if (!multi)
        return {selectedId};
    std::vector<int32_t> out;
    for (int32_t id : tagManager().ids(kMainTagTable))
        if (id != 0)
            out.push_back(id);
    return out;
}

// Puts the selected entry back into the context's Notes buffer.
void refetch(Managers& m, int32_t id)
{
    m.notes.rec().sysId = id;
    if (id == 0 || m.notes.tryFetch(SysIdKey) != DbOk) {
        m.notes.cursor().clear();
        m.notes.rec().sysId = id;
    }
}

QString entryLabel(const NotesRecord& e)
{
    const QString name = e.nName.trimmed();
    return name.isEmpty() ? QStringLiteral("(no name, id %1)").arg(e.sysId) : name;
}

QString heldText()
{
    return QStringLiteral("The tagged records are still being changed, and nothing else is saved until that is done. "
                          "Try again in a moment.");
}

} // namespace

int multiTagChangeCount(int tagCount)
{
    return tagCount < 2 ? 1 : tagCount;
}

QString multiTagChangeText(int tagCount)
{
    if (tagCount < 2)
        return QStringLiteral("Change current record selected");
    return QStringLiteral("Change ") + tagCountText(tagCount).trimmed();
}

bool multiTagMoveAllowed(int drawer)
{
    return drawer != 2 && drawer != 8;
}

QString multiTagHeading(int drawer)
{
    return multiTagMoveAllowed(drawer) ? QStringLiteral("Move to new drawer or change category")
                                       : QStringLiteral("Contacts and Appointments may only change category");
}

bool multiTagDeleteAllowed(int tagCount)
{
    return tagCount >= 2;
}

QString multiTagDeleteText(int tagCount)
{
    if (tagCount < 2)
        return QStringLiteral("No records selected");
    return QStringLiteral("Delete ") + tagCountText(tagCount).trimmed();
}

QString multiTagDeleteHeading(int tagCount)
{
    return tagCount < 2 ? QStringLiteral("No records were tagged!") : QStringLiteral("Select OK to delete records");
}


// ---- The run in slices -----------------------------------------------------------

// One slice: the ids handed to the connection of the write away, and what it
// did with them, read on the window's thread once it has ended.
struct MultiTagRun::Slice {
    std::vector<int32_t> ids;
    bool moreAfter = false;            // further ids wait after these
    size_t reached = 0;                // ids[0, reached) were dealt with
    std::vector<NotesRecord> written;  // stored: each entry before its delete, or as written
    QStringList failures;              // "name (error text)", the first few
    int failedCount = 0;
    int missing = 0;
    QString stopText;                  // nothing of the slice was stored, and the run ends
};

namespace {

// Rewrites the columns the change and the record rules changed, and no
// other: the keys and triggers of the columns that stay are not touched,
// and the stored entry is the one a whole rewrite would leave.
bool writeChanged(SqlDatabase& db, const QString& table, const NotesRecord& before, const NotesRecord& after, int64_t rowId,
                  QString& error)
{
    QString sets;
    std::vector<SqlValue> args;
    for (const auto& f : NotesRecord::def().fields) {
        SqlValue v = fieldValue(after, f);
        if (v == fieldValue(before, f))
            continue;
        sets += (sets.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1String(f.name) + QStringLiteral("=?");
        args.push_back(std::move(v));
    }
    if (args.empty())
        return true;
    args.push_back(rowId);
    SqlStatement* st = db.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets + QStringLiteral(" WHERE rowid=?"));
    if (!st) {
        error = db.errorText();
        return false;
    }
    st->bind(args);
    const bool ok = st->step() >= 0;
    if (!ok)
        error = db.errorText();
    st->reset();
    return ok;
}

// An entry of a slice that changes entries: as read, and as it will be written.
struct ChangedEntry {
    NotesRecord before, after;
    int64_t rowId = 0;
    int64_t pending = 0;   // the row's Pending, which the write leaves
};

// What the letter counts' trigger would have done for each written entry,
// done once for each group the entries leave or join: taken away first, then
// added, as the trigger does entry by entry.
bool changeNameGroups(SqlDatabase& db, const std::vector<ChangedEntry>& batch, QString& error)
{
    std::map<std::array<int64_t, 3>, int64_t> change;
    for (const ChangedEntry& c : batch) {
        const int from = nameGroupOf(c.before.nName), to = nameGroupOf(c.after.nName);
        if (c.before.nDate == c.after.nDate && c.before.category == c.after.category && from == to)
            continue;
        if (nameGroupCounts(c.pending, c.before.nDate))
            --change[{c.before.nDate, c.before.category, from}];
        if (nameGroupCounts(c.pending, c.after.nDate))
            ++change[{c.after.nDate, c.after.category, to}];
    }
    for (const bool adding : {false, true})
        for (const QString& sql : nameGroupsChangeCount(adding))
            for (const auto& [group, n] : change)
                if ((adding ? n > 0 : n < 0) && !db.run(sql, {group[0], group[1], group[2], adding ? n : -n})) {
                    error = db.errorText();
                    return false;
                }
    return true;
}

// Writes the changed columns of the entries, one statement for all the
// entries whose writes change the same columns (for a slice, as a rule, one
// statement in all): what each entry's own UPDATE would leave, at a part of
// the cost of as many statements.
bool writeTogether(SqlDatabase& db, const TableDef<NotesRecord>& def, const std::vector<ChangedEntry>& batch, QString& error)
{
    std::map<std::vector<size_t>, std::vector<size_t>> groups;
    for (size_t k = 0; k < batch.size(); ++k) {
        std::vector<size_t> columns;
        for (size_t f = 0; f < def.fields.size(); ++f)
            if (!sameField(batch[k].after, batch[k].before, def.fields[f])
                && !(fieldValue(batch[k].after, def.fields[f]) == fieldValue(batch[k].before, def.fields[f])))
                columns.push_back(f);
        if (!columns.empty())
            groups[columns].push_back(k);
    }
    const QString rows = QStringLiteral("temp.kn_tagged_rows");
    for (const auto& group : groups) {
        const std::vector<size_t>& columns = group.first;
        const std::vector<size_t>& members = group.second;
        // A move or a category change gives its entries the same values as a
        // rule: those go into the statement once, and the rows' table holds
        // the ids alone (no look-up of each entry's values in it).
        const ChangedEntry& first = batch[members.front()];
        const bool same = std::all_of(members.begin(), members.end(), [&](size_t k) {
            return std::all_of(columns.begin(), columns.end(), [&](size_t f) {
                return fieldValue(batch[k].after, def.fields[f]) == fieldValue(first.after, def.fields[f]);
            });
        });
        QString values, names, picks, marks;
        std::vector<SqlValue> shared;
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString sep = c == 0 ? QString() : QStringLiteral(",");
            names += sep + QLatin1String(def.fields[columns[c]].name);
            if (same) {
                picks += sep + QLatin1Char('?');
                shared.push_back(fieldValue(first.after, def.fields[columns[c]]));
                continue;
            }
            values += QStringLiteral(", V%1").arg(c);
            picks += sep + QStringLiteral("s.V%1").arg(c);
            marks += QStringLiteral(",?");
        }
        if (!db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + rows)
            || !db.exec(QStringLiteral("CREATE TEMP TABLE kn_tagged_rows(ID INTEGER PRIMARY KEY") + values + QLatin1Char(')'))) {
            error = db.errorText();
            return false;
        }
        SqlStatement* put = db.prepare(QStringLiteral("INSERT INTO %1 VALUES(?%2)").arg(rows, marks));
        if (!put) {
            error = db.errorText();
            return false;
        }
        std::vector<SqlValue> args;
        for (const size_t k : members) {
            args.clear();
            args.push_back(batch[k].rowId);
            if (!same)
                for (const size_t f : columns)
                    args.push_back(fieldValue(batch[k].after, def.fields[f]));
            put->bind(args);
            const bool ok = put->step() >= 0;
            put->reset();
            if (!ok) {
                error = db.errorText();
                return false;
            }
        }
        const QString sql =
            same ? QStringLiteral("UPDATE %1 SET (%2) = (%3) WHERE rowid IN (SELECT ID FROM %4)").arg(qualifiedTable(def), names, picks, rows)
                 : QStringLiteral("UPDATE %1 SET (%2) = (SELECT %3 FROM %4 s WHERE s.ID = %5.rowid) WHERE rowid IN (SELECT ID FROM %4)")
                       .arg(qualifiedTable(def), names, picks, rows, QLatin1String(def.table));
        if (!db.run(sql, shared)) {
            error = db.errorText();
            return false;
        }
    }
    return true;
}

bool runOnce(SqlStatement* st)
{
    st->bind({});
    const bool ok = st->step() >= 0;
    st->reset();
    return ok;
}

// What the logs of the slice's entries must follow is kept by the entries'
// triggers one entry at a time, some fourteen statements for an entry with
// logs. A slice sets those triggers aside for its transaction, notes each
// entry whose name or category it changed or that it deleted (with the
// category its logs counted under), and has their logs follow together at
// its end: the kept totals in a few statements over all their logs, the
// logs' name order in two (the logs of an entry whose name stayed take its
// category alone, which leaves their place in the name key).
const QString kFollowTable = QStringLiteral("temp.kn_tagged_logs");

std::initializer_list<const char*> entryTriggers(bool deleting)
{
    static constexpr std::initializer_list<const char*> update = {"kn_LogTotalsOnEntryUpdate", "kn_LogNameKeysOnEntryUpdate"};
    static constexpr std::initializer_list<const char*> remove = {"kn_LogTotalsOnEntryDelete", "kn_LogNameKeysOnEntryDelete"};
    return deleting ? remove : update;
}

bool setEntryTriggersAside(SqlDatabase& db, bool deleting)
{
    return db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kn_tagged_logs(ID INTEGER PRIMARY KEY, FROMCAT INTEGER NOT NULL, "
                                  "TOCAT INTEGER NOT NULL, MOVED INTEGER NOT NULL, RENAMED INTEGER NOT NULL)"))
           && db.exec(QStringLiteral("DELETE FROM ") + kFollowTable) && setLogTriggersAside(db, entryTriggers(deleting));
}

// The logs of the entries whose name stayed take their entry's new category
// (TOCAT, as the slice wrote it), one statement for each category: a move
// or a category change gives all its entries the same one.
bool logsTakeNewCategories(SqlDatabase& db)
{
    SqlStatement* cats = db.prepare(QStringLiteral("SELECT DISTINCT TOCAT FROM %1 WHERE NOT RENAMED").arg(kFollowTable));
    if (!cats)
        return false;
    std::vector<int64_t> tocats;
    cats->bind({});
    int found = 0;
    while ((found = cats->step()) == 1)
        tocats.push_back(cats->columnInt(0));
    cats->reset();
    if (found < 0)
        return false;
    const QString sql = QStringLiteral("UPDATE %1 SET CATEGORY = ?1 WHERE MYNSYSID IN (SELECT ID FROM %2 WHERE NOT RENAMED AND TOCAT = ?1)")
                            .arg(logNameKeysTable(), kFollowTable);
    return std::all_of(tocats.begin(), tocats.end(), [&](int64_t c) { return db.run(sql, {c}); });
}

// The logs of the noted entries follow them, and the triggers are back.
bool logsFollow(SqlDatabase& db, bool deleting)
{
    const QString notes = qualifiedTable(NotesRecord::def());
    const QString keys = logNameKeysTable();
    const bool ok = logTotalsMoveEntriesLogs(db, kFollowTable)
                    && db.run(QStringLiteral("UPDATE %1 SET NAMEKEY = coalesce((SELECT char(1) || n.NName FROM %2 n WHERE n.SysID = MYNSYSID), ''), "
                                             "CATEGORY = (SELECT n.Category FROM %2 n WHERE n.SysID = MYNSYSID) "
                                             "WHERE MYNSYSID IN (SELECT ID FROM %3 WHERE RENAMED)")
                                  .arg(keys, notes, kFollowTable),
                              {})
                    && logsTakeNewCategories(db);
    return ok && restoreLogTriggers(db, entryTriggers(deleting));
}

} // namespace

struct MultiTagRun::Batch {
    std::vector<ChangedEntry> entries;
};

MultiTagRun::MultiTagRun(Context& ctx, Action action, int32_t value, int32_t selectedId, bool multi)
    : m_ctx(ctx), m_action(action), m_value(value), m_selectedId(selectedId), m_multi(multi)
{
    m_today = dayNumberFromDate(ctx.program().clock().today());
    m_appointments = ctx.currentDrawer == 8;
    m_ids = targets(selectedId, multi);
    m_out.total = int(m_ids.size());
    m_batch = std::make_unique<Batch>();
}

MultiTagRun::~MultiTagRun() = default;

std::unique_ptr<MultiTagRun> MultiTagRun::change(Context& ctx, int32_t selectedId, MultiTagChange kind, int32_t value)
{
    const bool multi = tagManager().tagCount(kMainTagTable) >= 2;
    return std::unique_ptr<MultiTagRun>(
        new MultiTagRun(ctx, kind == MultiTagChange::Category ? Action::Category : Action::Move, value, selectedId, multi));
}

std::unique_ptr<MultiTagRun> MultiTagRun::remove(Context& ctx, ResetGeneratedFn resetGenerated)
{
    const bool multi = tagManager().tagCount(kMainTagTable) >= 2;
    std::unique_ptr<MultiTagRun> run(new MultiTagRun(ctx, Action::Delete, 0, 0, true));
    if (!multi) {
        run->m_ids.clear();   // deleting needs two tags
        run->m_out.total = 0;
    }
    run->m_resetGenerated = std::move(resetGenerated);
    return run;
}

void MultiTagRun::start(std::function<void()> ended)
{
    m_ended = std::move(ended);
    m_slices = std::make_unique<SlicedWrite>(m_ctx.program().storage(), heldText());
    if (!prepareSlice())
        return finish();
    m_slices->start([this](SqlDatabase& db) { return runSlice(db); }, [this] { meetSlice(); },
                    [this](const QString& notOpened) {
                        if (!notOpened.isEmpty() && m_out.stopText.isEmpty())
                            m_out.stopText = notOpened;
                        finish();
                    });
}

void MultiTagRun::runToEnd()
{
    m_sync = true;
    if (!m_slices)
        start({});
    if (m_slices->running())
        m_slices->runToEnd();
}

void MultiTagRun::cancel()
{
    m_out.cancelled = true;
    if (m_slices)
        m_slices->stop();
}

bool MultiTagRun::running() const
{
    return !m_finished && m_slices;
}

// The next ids for the connection of the write away, on the window's thread.
bool MultiTagRun::prepareSlice()
{
    if (m_next >= m_ids.size())
        return false;
    auto slice = std::make_unique<Slice>();
    const size_t end = std::min(m_ids.size(), m_next + size_t(m_sliceEntries));
    slice->ids.assign(m_ids.begin() + std::ptrdiff_t(m_next), m_ids.begin() + std::ptrdiff_t(end));
    slice->moreAfter = end < m_ids.size();
    m_slice = std::move(slice);
    return true;
}

// On the connection of the write away: the slice's entries in one
// transaction, each in a savepoint of its own, until the slice's time is up
// or a stop is asked. No message and nothing of the window's thread here.
bool MultiTagRun::runSlice(SqlDatabase& db)
{
    Slice& s = *m_slice;
    QElapsedTimer clock;
    clock.start();
    const TableDef<NotesRecord>& def = NotesRecord::def();
    const QString table = qualifiedTable(def);
    QString columns;
    for (const auto& f : def.fields)
        columns += QLatin1Char(',') + QLatin1String(f.name);
    SqlStatement* read =
        db.prepare(QStringLiteral("SELECT rowid") + columns + QStringLiteral(",Pending FROM ") + table + QStringLiteral(" WHERE SysID=?"));
    SqlStatement* del = db.prepare(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE rowid=?"));
    SqlStatement* mark = db.prepare(QStringLiteral("SAVEPOINT kn_entry"));
    SqlStatement* keep = db.prepare(QStringLiteral("RELEASE kn_entry"));
    SqlStatement* undo = db.prepare(QStringLiteral("ROLLBACK TO kn_entry"));
    SqlStatement* markAll = db.prepare(QStringLiteral("SAVEPOINT kn_together"));
    SqlStatement* keepAll = db.prepare(QStringLiteral("RELEASE kn_together"));
    SqlStatement* undoAll = db.prepare(QStringLiteral("ROLLBACK TO kn_together"));
    if (!read || !del || !mark || !keep || !undo || !markAll || !keepAll || !undoAll) {
        s.stopText = db.errorText();
        return false;
    }
    const bool deleting = m_action == Action::Delete;
    s.written.reserve(s.ids.size());
    SqlTransaction tx(db);
    if (!tx.ok() || !setEntryTriggersAside(db, deleting)) {
        s.stopText = db.errorText();
        return false;
    }
    SqlStatement* follow = db.prepare(QStringLiteral("INSERT OR REPLACE INTO %1(ID, FROMCAT, TOCAT, MOVED, RENAMED) VALUES(?,?,?,?,?)").arg(kFollowTable));
    if (!follow) {
        s.stopText = db.errorText();
        return false;
    }
    // The series whose base the slice deleted get their new base once, at the
    // end of the slice: until then their later dates keep pointing at the
    // deleted base, so none of them counts as a base when it goes in turn, and
    // a series deleted whole is not handed on from date to date.
    std::vector<int32_t> bases;
    const bool handOn = m_action == Action::Delete && m_appointments && m_resetGenerated;
    // The entry's logs to follow it, noted for the slice's end.
    const auto noteFollow = [&](const NotesRecord& e, const NotesRecord& written, QString& error) {
        const bool moved = deleting ? e.category != 0 : e.category != written.category;
        const bool renamed = deleting || e.nName != written.nName;
        if (!moved && !renamed)
            return true;
        follow->bind({int64_t(e.sysId), int64_t(e.category), int64_t(deleting ? 0 : written.category), int64_t(moved ? 1 : 0),
                      int64_t(renamed ? 1 : 0)});
        const bool ok = follow->step() >= 0;
        if (!ok)
            error = db.errorText();
        follow->reset();
        return ok;
    };
    const auto noteDone = [&](const NotesRecord& e, NotesRecord&& written) {
        if (handOn && e.sysId == e.parentSysId && e.repeatThisDate == 1)
            bases.push_back(e.sysId);
        s.written.push_back(std::move(written));
    };
    // False when SQLite gave the whole transaction up (a full disk, say):
    // nothing of the slice stands.
    const auto noteFailure = [&](const NotesRecord& e, const QString& error) {
        if (!db.inTransaction()) {
            s.stopText = error;
            return false;
        }
        if (s.failures.size() < kMultiTagNamedFailures)
            s.failures << entryLabel(e) + QStringLiteral(" (Notes: ") + error.trimmed() + QLatin1Char(')');
        ++s.failedCount;
        return true;
    };
    // One entry in a savepoint of its own: a failure undoes that entry alone.
    const auto writeOne = [&](const NotesRecord& e, NotesRecord written, int64_t rowId) {
        QString error;
        bool ok = runOnce(mark);
        if (ok && deleting) {
            del->bind({rowId});
            ok = del->step() >= 0;
            del->reset();
        } else if (ok) {
            ok = writeChanged(db, table, e, written, rowId, error);
        }
        if (!ok && error.isEmpty())
            error = db.errorText();
        ok = ok && noteFollow(e, written, error);
        if (ok && !runOnce(keep)) {
            ok = false;
            error = db.errorText();
        }
        if (ok) {
            noteDone(e, std::move(written));
            return true;
        }
        if (db.inTransaction()) {
            runOnce(undo);
            runOnce(keep);
        }
        return noteFailure(e, error);
    };
    // Reads the slice's next entry: 1 found, 0 gone (counted), -1 not read (a failure noted).
    const auto readOne = [&](int32_t id, NotesRecord& e, int64_t& rowId, int64_t& pending) {
        e.sysId = id;
        read->bind({int64_t(id)});
        const int found = read->step();
        QString error;
        if (found == 1) {
            rowId = read->columnInt(0);
            for (size_t c = 0; c < def.fields.size(); ++c)
                setFieldFromColumn(e, def.fields[c], *read, int(c) + 1);
            pending = read->columnInt(int(def.fields.size()) + 1);
        } else if (found < 0) {
            error = db.errorText();
        }
        read->reset();
        if (found == 0)
            ++s.missing;
        else if (found < 0)
            noteFailure(e, error);
        return found;
    };
    // Whether the slice has as many entries as its time leaves room for.
    const auto full = [&](size_t n) {
        return n > 0
               && (m_slices->stopAsked() || double(n) * m_usPerEntry >= kMultiTagSliceMs * 1000.0 || clock.elapsed() >= kMultiTagSliceMs);
    };
    size_t i = 0;
    if (deleting) {
        for (; i < s.ids.size() && s.stopText.isEmpty() && !full(i); ++i) {
            NotesRecord e;
            int64_t rowId = 0, pending = 0;
            if (readOne(s.ids[i], e, rowId, pending) == 1 && !writeOne(e, e, rowId))
                break;
            ++m_sliceReached;
        }
    } else {
        // The entries as they will be written, read first.
        std::vector<ChangedEntry>& batch = m_batch->entries;
        batch.clear();
        batch.reserve(s.ids.size());
        for (; i < s.ids.size() && s.stopText.isEmpty() && !full(i); ++i) {
            ChangedEntry& c = batch.emplace_back();
            if (readOne(s.ids[i], c.before, c.rowId, c.pending) != 1) {
                batch.pop_back();
                continue;
            }
            c.after = c.before;
            if (m_action == Action::Category) {
                c.after.category = m_value;
            } else {
                c.after.nDate = m_value;
                c.after.category = 0;
            }
            applyNoteRules(c.after, false, m_today);
        }
        // Written together, one statement for the entries whose writes change
        // the same columns; when that fails, each in a savepoint of its own,
        // so that only the entries that cannot be written stay as they were.
        QString error;
        bool together = s.stopText.isEmpty() && !batch.empty() && runOnce(markAll);
        if (together) {
            // The letter counts change once for each group rather than by
            // their trigger entry by entry (unless the entries have an update
            // trigger this does not know of; then the trigger stays).
            const bool groupsAside = setEntryUpdateTriggersAside(db);
            together = writeTogether(db, def, batch, error);
            if (together && groupsAside && !(changeNameGroups(db, batch, error) && restoreEntryUpdateTriggers(db))) {
                together = false;
                if (error.isEmpty())
                    error = db.errorText();
            }
            for (const ChangedEntry& c : batch)
                together = together && noteFollow(c.before, c.after, error);
            if (together && !runOnce(keepAll)) {
                together = false;
                error = db.errorText();
            }
            if (!together && db.inTransaction()) {
                runOnce(undoAll);
                runOnce(keepAll);
            }
        }
        if (together) {
            for (ChangedEntry& c : batch)
                noteDone(c.before, std::move(c.after));
        } else if (s.stopText.isEmpty() && !db.inTransaction()) {
            s.stopText = error.isEmpty() ? db.errorText() : error;
        } else {
            for (ChangedEntry& c : batch)
                if (!s.stopText.isEmpty() || !writeOne(c.before, std::move(c.after), c.rowId))
                    break;
        }
        batch.clear();   // the texts go, the room stays for the next slice
        m_sliceReached += int(i);
    }
    s.reached = i;
    if (s.stopText.isEmpty() && !logsFollow(db, deleting))
        s.stopText = db.errorText();
    for (int32_t base : bases) {
        if (!s.stopText.isEmpty())
            break;
        if (!m_resetGenerated(db, base, resetGeneratedFilter(base)))
            s.stopText = QStringLiteral("the dates of a deleted series could not be given a new base entry");
    }
    if (s.stopText.isEmpty() && !tx.commit())
        s.stopText = tx.errorText();
    if (!s.stopText.isEmpty()) {
        tx.rollback();
        // What the slice did is undone: its entries stay tagged, not reached.
        s.written.clear();
        s.failures.clear();
        s.failedCount = 0;
        s.missing = 0;
        s.reached = 0;
        return false;
    }
    // The next slice takes as many entries as this one's time per entry,
    // its logs and its commit included, leaves room for.
    if (i > 0)
        m_usPerEntry = std::max(1.0, double(clock.nsecsElapsed()) / 1000.0 / double(i));
    return i < s.ids.size() || s.moreAfter;
}

// On the window's thread once a slice has ended: its stored entries leave
// the tags and pass the entries' hook, the other windows hearing of them
// once per slice.
void MultiTagRun::meetSlice()
{
    Slice& s = *m_slice;
    m_sliceReached = 0;
    if (!s.stopText.isEmpty() && m_out.stopText.isEmpty())
        m_out.stopText = s.stopText;
    m_out.done += int(s.written.size());
    m_out.missing += s.missing;
    m_out.failedCount += s.failedCount;
    for (const QString& f : s.failures)
        if (m_out.failed.size() < kMultiTagNamedFailures)
            m_out.failed << f;
    m_reached += int(s.reached);
    m_next += s.reached;
    m_hooksLeft += s.written.size();
    const bool more = s.stopText.isEmpty();
    m_pending.push_back(std::move(m_slice));
    if (more)
        prepareSlice();
    if (m_sync)
        runHooks(m_hooksLeft);
    else
        hooksLater();
    if (m_progress)
        m_progress(m_reached, total());
}

// The stored entries leave the tags and pass the entries' hook, at most n of
// them now; the other windows hear of them once for all n.
void MultiTagRun::runHooks(size_t n)
{
    Managers& m = managers(m_ctx);
    const auto& hook = m_action == Action::Delete ? m.notes.hooks.beforeDelete : m.notes.hooks.beforeUpdate;
    detail::ErrorStateGuard guard(m_ctx, &m_ctx.program().storage());
    NotificationHold hold(m_ctx);
    while (n > 0 && !m_pending.empty()) {
        std::vector<NotesRecord>& written = m_pending.front()->written;
        for (; n > 0 && m_hooked < written.size(); --n, --m_hooksLeft) {
            NotesRecord& e = written[m_hooked++];
            if (m_multi)
                tagManager().clearTag(kMainTagTable, e.sysId);
            if (hook)
                hook(e);
            e = NotesRecord{};   // its texts go now, a few at a time, not all at the end
        }
        if (m_hooked == written.size()) {
            m_pending.pop_front();
            m_hooked = 0;
        }
    }
    hold.release();
}

// The hooks of a slice run a few thousand entries a turn of the window's
// events, while the next slice runs on its connection.
void MultiTagRun::hooksLater()
{
    if (m_hooksQueued || m_hooksLeft == 0)
        return;
    m_hooksQueued = true;
    QTimer::singleShot(0, &m_turns, [this] {
        m_hooksQueued = false;
        runHooks(kMultiTagHooksPerTurn);
        if (m_hooksLeft > 0)
            hooksLater();
        else if (m_slicesEnded)
            complete();
    });
}

void MultiTagRun::finish()
{
    if (m_slicesEnded)
        return;
    m_slicesEnded = true;
    m_batch->entries = {};   // no slice runs any more: its room goes now, not when the window closes
    m_out.left = m_out.total - m_out.done - m_out.missing - m_out.failedCount;
    m_out.ok = m_out.failedCount == 0 && m_out.stopText.isEmpty();
    if (m_out.left == 0)
        m_out.cancelled = false;   // Cancel came as the last slice ended: everything was done
    if (m_sync)
        runHooks(m_hooksLeft);
    if (m_hooksLeft == 0)
        complete();
    else
        hooksLater();
}

void MultiTagRun::complete()
{
    if (m_finished)
        return;
    m_finished = true;
    Managers& m = managers(m_ctx);
    if (m_action == Action::Delete) {
        m.notes.cursor().resetPosition();
    } else {
        refetch(m, m_selectedId);
    }
    if (m_ended) {
        auto ended = std::move(m_ended);
        m_ended = nullptr;
        ended();
    }
}

namespace {

// A count in the end box, grouped in thousands as the main window writes its
// count of tagged records ("153,335 of 600,000").
QString count(qint64 n)
{
    return formatNumber(n, u"N13");
}

// The named failures, one a line, and how many more there were.
QString failureLines(const MultiTagOutcome& out)
{
    QStringList lines = out.failed;
    if (out.failedCount > lines.size())
        lines << QStringLiteral("and %1 more").arg(count(out.failedCount - lines.size()));
    return lines.join(QLatin1Char('|'));
}

// Why the run stopped before its end, as a sentence: "The delete stopped
// part way: a disk is full: ...". What was kept follows it in the box.
QString stopLine(const QString& run, const QString& why, bool partWay)
{
    QString reason = why.trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return run + (partWay ? QStringLiteral(" stopped part way: ") : QStringLiteral(" stopped: ")) + reason + QLatin1Char('.');
}

} // namespace

void MultiTagRun::report()
{
    // The messages come after every transaction has ended.
    const MultiTagOutcome& out = m_out;
    const bool stopped = !out.stopText.isEmpty();
    const bool trouble = out.failedCount > 0 || stopped;
    const QString left = out.left > 0 ? QStringLiteral(" %1 were left.").arg(count(out.left)) : QString();
    const bool deleting = m_action == Action::Delete;
    if (!deleting && out.missing > 0) {
        QString text = m_multi ? QStringLiteral("No change was performed - Record Not found")
                               : QStringLiteral("No change was performed because no record selected.");
        if (out.missing > 1)
            text += QStringLiteral("||%1 tagged records no longer exist.").arg(count(out.missing));
        notice(text, QStringLiteral("Error"));
    }
    if (!trouble && !out.cancelled)
        return;
    // The entries that could not be written, each with its name and error
    // (the heading names at least one), then why the run stopped, then what
    // was done: the counts are what the files hold.
    QStringList parts;
    if (out.failedCount > 0)
        parts << (deleting ? QStringLiteral("Deleting record caused an error!||") : QStringLiteral("No change was performed for||"))
                + failureLines(out);
    if (stopped)
        parts << stopLine(deleting ? QStringLiteral("The delete") : QStringLiteral("The change"), out.stopText, out.done > 0);
    else if (!trouble)
        parts << (deleting ? QStringLiteral("The delete was cancelled.") : QStringLiteral("The change was cancelled."));
    if (deleting)
        parts << QStringLiteral("%1 of %2 tagged records were deleted.").arg(count(out.done), count(out.total)) + left
                + QStringLiteral(" The records not deleted stay tagged.");
    else
        parts << QStringLiteral("%1 of %2 records were changed.").arg(count(out.done), count(out.total)) + left
                + (m_multi ? QStringLiteral(" The records not changed stay tagged.") : QString());
    notice(parts.join(QStringLiteral("||")), trouble ? QStringLiteral("Error") : QStringLiteral("Notice"));
}

namespace {

MultiTagOutcome runWhole(MultiTagRun& run, const MultiTagProgress& progress)
{
    run.setProgress(progress);
    run.runToEnd();
    run.report();
    return run.outcome();
}

} // namespace

MultiTagOutcome changeTaggedEntries(Context& ctx, int32_t selectedId, MultiTagChange kind, int32_t value,
                                    const MultiTagProgress& progress)
{
    return runWhole(*MultiTagRun::change(ctx, selectedId, kind, value), progress);
}

MultiTagOutcome deleteTaggedEntries(Context& ctx, const ResetGeneratedFn& resetGenerated, const MultiTagProgress& progress)
{
    return runWhole(*MultiTagRun::remove(ctx, resetGenerated), progress);
}

} // namespace kn
