/*
 * Carries out the deletes and key changes that reach over several tables: an entry with its logs,
 * a category that may still be in use, a tag set with its rows. An entry's delete is checked by
 * startEntryDelete, run by deleteEntryThen inside the caller's transaction or through the
 * storage's writeAway, and reported by finishEntryDelete once it has ended. deleteEntry is the
 * same path made to wait for its result. Category and tag set work runs straight through on the
 * caller's thread. Outcomes are return codes, with the error text kept on the storage or the
 * context.
 */
#include "core/dictionary/relations.h"

#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/managers.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"

#include <memory>
#include <optional>

namespace kn {

namespace {

// Tells whether a row of the table holds the value in its link column. LIMIT 1 ends the search at
// the first hit, since one child is enough to refuse a delete.
bool anyChild(Storage& st, const QString& table, const char* linkColumn, int64_t value)
{
    SqlStatement* q = st.db().prepare(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ")
                                      + QLatin1String(linkColumn) + QStringLiteral("=? LIMIT 1"));
    if (!q)
        return false;
    q->bind({value});
    const bool found = q->step() == 1;
    // Reset before returning, so that the finished statement does not keep its read open.
    q->reset();
    return found;
}

} // namespace

// The last rule of a line is the one for deletes, the one before it the one for key changes. The
// functions below write these rules out themselves and do not read the list, so a rule changed
// here must be changed there too. Notes2 is the Notes table under another name: deleteCategory
// looks for its rows in NotesRecord's table.
const std::vector<RelationDef>& relationDefs()
{
    using R = RelationRule;
    static const std::vector<RelationDef> defs{
        {"Notes", "LogFile", "LOG:MYNSysIDKey", "MYN:SysID = LOG:MYNSYSID", R::None, R::Cascade},
        {"Notes", "Weekends", "WEE:KEYCODE", "MYN:NOWEEKENDS = WEE:Code", R::None, R::None},
        {"Notes", "Notes3", "NOT3:PARENTIDKEY", "MYN:SysID = NOT3:PARENTSYSID", R::None, R::None},
        {"Categories", "ThreadQ", "THR:CATEGORYKEY", "CAT:SysID = THR:CATEGORY", R::None, R::None},
        {"Categories", "CalcTokens", "CAL:CategoryKey", "CAT:SysID = CAL:Category", R::None, R::Restrict},
        {"Categories", "Notes2", "NOT2:CategoryKey", "CAT:SysID = NOT2:CATEGORY", R::None, R::Restrict},
        {"Categories", "Notes", "MYN:CategoryKey", "CAT:SysID = MYN:Category", R::None, R::None},
        {"CategoryType", "ThreadQ", "THR:DRAWERKEY", "CTY:CATEGORYTYPE = THR:CATEGORYTYPE", R::None, R::None},
        {"CategoryType", "Categories", "CAT:CATEGORYKEY", "CTY:CATEGORYTYPE = CAT:CATEGORYTYPE", R::None, R::None},
        {"TagSet_", "TagFile_", "TF_:PtrKey", "TS_:Usr = TF_:Usr, TS_:TBL = TF_:Tbl", R::Cascade, R::Cascade},
        {"TagSet_", "TagFilePos_", "TP_:ValKey", "TS_:Usr = TP_:USR, TS_:TBL = TP_:TBL", R::Cascade, R::Cascade},
    };
    return defs;
}

QString referenceErrorText(const QString& table)
{
    return QStringLiteral("This record is referenced from the file %1. This record cannot be deleted while these references exist.")
        .arg(table);
}

bool RelationManager::confirmDelete()
{
    MessageRequest q{QStringLiteral("Are you sure you want to delete the highlighted record?"), QStringLiteral("Confirm Delete"),
                     {}, messageButtons(MessageButton::Yes | MessageButton::No), MessageButton::Yes};
    // Enter deletes; Escape or the close box keeps the entry.
    q.closeButton = MessageButton::No;
    return myMessage(q) == MessageButton::Yes;
}

namespace {

// What this thread keeps of an entry's delete while its transaction runs elsewhere.
struct EntryDeleteRun {
    Program* program = nullptr;
    int thread = 0;   // the context that asked for it
    // A copy, because the cursor's own record may move on to another entry before the transaction
    // ends.
    NotesRecord entry;
    std::optional<RemindRecord> remind;   // the entry's reminder, taken out meanwhile
    // Filled in by runEntryDelete and read by finishEntryDelete only after that has ended.
    EntryDeleteWork work;
    // Not called when the asking context has gone by then, so nothing vital may depend on it.
    std::function<void(int)> done;
};

QString stillDeletingText()
{
    return QStringLiteral("An entry is still being deleted, and nothing else is saved until it is done. Try again in a moment.");
}

// Once the transaction has ended, on the thread that asked: the windows hear
// of each log and of the entry, or the error is shown and the reminder is back.
void finishEntryDelete(EntryDeleteRun& run)
{
    const int rc = run.work.rc;
    const QString text = run.work.errorText;
    auto& remind = run.program->tables().remind;
    const int32_t id = run.entry.sysId;
    // Comes before the context is looked up, so the reminder returns even if the windows have
    // gone. The find guards against a second row for the same entry, should one have been added in
    // the meantime.
    if (rc != DbOk && run.remind && !remind.find([id](const RemindRecord& r) { return r.sysId == id; }))
        remind.add(*run.remind);
    // The context was kept by number and is looked up again, since it may have closed while the
    // delete ran.
    Context* ctx = run.program->contexts().find(run.thread);
    if (!ctx)
        return;   // its windows have gone
    Managers& m = managers(*ctx);
    // runEntryDelete works on the database and not through these cursors, so either may still
    // stand on a row that has been removed.
    m.notes.cursor().resetPosition();
    m.logFile.cursor().resetPosition();
    if (rc == DbOk) {
        // Each log's after-delete hook in the logs' key order, then the
        // entry's before-delete hook, as the rows went.
        if (m.logFile.hooks.afterDelete) {
            // One record serves the whole loop and carries just the log's id, its entry's id and
            // its drawer. An after-delete hook finds the other fields at their defaults and must
            // not rely on them.
            LogFileRecord log;
            log.mynSysId = id;
            for (const EntryDeleteWork::Log& l : run.work.logs) {
                log.sysId = l.sysId;
                log.categoryType = l.categoryType;
                m.logFile.hooks.afterDelete(log);
            }
        }
        if (m.notes.hooks.beforeDelete) {
            // The hook gets its own copy, so whatever it changes stays out of run.entry.
            NotesRecord entry = run.entry;
            m.notes.hooks.beforeDelete(entry);
        }
    } else {
        run.program->storage().fail(rc, text);
        myMessage(text, QStringLiteral("Error"));
    }
    // Set after the hooks and the message box, so that done and the caller find this delete's
    // outcome and not something left by a hook.
    ctx->setError(rc, rc == DbOk ? QString() : text);
    if (run.done)
        run.done(rc);
}

} // namespace

// Returns true with rc DbOk only when the delete may begin; otherwise rc holds the reason. A
// cancelled question gives DbRefused with no message box, as the user already knows.
bool RelationManager::startEntryDelete(bool confirm, int& rc)
{
    Context& ctx = m_m.ctx;
    Storage& st = m_m.notes.cursor().storage();
    if (confirm && !confirmDelete()) {
        rc = st.fail(DbRefused, QStringLiteral("Notes: the delete was cancelled"));
        return false;
    }
    const int32_t entryId = m_m.notes.rec().sysId;
    // Zero is the id of an empty record. Any other id must be found by positionOn before the work
    // starts.
    if (entryId == 0 || m_m.notes.positionOn(entryId) != DbOk) {
        ctx.setError(DbNoRecord, QStringLiteral("Notes: no current record to delete"));
        rc = st.fail(DbNoRecord, ctx.errorText);
        return false;
    }
    // One write away at a time: a second entry delete is refused here, before its reminder is
    // touched.
    if (st.writeAwayRunning()) {
        rc = st.fail(DbRefused, stillDeletingText());
        myMessage(stillDeletingText(), QStringLiteral("Error"));
        ctx.setError(rc, stillDeletingText());
        return false;
    }
    rc = DbOk;
    return true;
}

// done may run before this function returns, namely after a refusal, inside the caller's
// transaction, or when the write could not start. Otherwise it runs later, so callers must be
// ready for both.
void RelationManager::deleteEntryThen(bool confirm, EntryDeleteInside alsoInside, std::function<void(int rc)> done)
{
    int rc = DbOk;
    if (!startEntryDelete(confirm, rc)) {
        if (done)
            done(rc);
        return;
    }
    Context& ctx = m_m.ctx;
    Program& program = ctx.program();
    Storage& st = m_m.notes.cursor().storage();
    // Shared, because this function can return while the two lambdas below still need the run.
    auto run = std::make_shared<EntryDeleteRun>();
    run->program = &program;
    run->thread = ctx.threadNumber();
    run->entry = m_m.notes.rec();
    run->work.entryId = run->entry.sysId;
    run->work.alsoInside = std::move(alsoInside);
    run->done = std::move(done);
    // A read scope also counts as being in a transaction, but it is not one the caller writes in,
    // so it is ruled out. In this branch run->remind stays empty, and finishEntryDelete has no
    // reminder to put back.
    if (st.db().inTransaction() && !st.db().inReadScope()) {
        // Inside the caller's transaction: on its connection, where it stands or falls with it.
        runEntryDelete(st.db(), run->work);
        finishEntryDelete(*run);
        return;
    }
    // The reminder goes now, so that it cannot fire for an entry on its way out.
    const int32_t id = run->entry.sysId;
    // The copy must be taken before the remove, as it is what a failed delete restores from.
    run->remind = program.tables().remind.find([id](const RemindRecord& r) { return r.sysId == id; });
    if (run->remind)
        program.tables().remind.remove([id](const RemindRecord& r) { return r.sysId == id; });
    const bool started = st.writeAway(
        [run](SqlDatabase& db, const QString& notOpened) {
            // A text here means the connection could not be opened. Storing it as the result lets
            // finishEntryDelete show it and put the reminder back.
            if (!notOpened.isEmpty()) {
                run->work.rc = DbFailed;
                run->work.errorText = notOpened;
                return;
            }
            runEntryDelete(db, run->work);
        },
        [run] { finishEntryDelete(*run); }, stillDeletingText());
    // Nothing was started, so the ending is run by hand; without it the reminder would stay out
    // and done would not be called. An open database means another write was in the way, a closed
    // one has its own error text.
    if (!started) {
        run->work.rc = DbFailed;
        run->work.errorText = st.db().isOpen() ? stillDeletingText() : st.db().errorText();
        finishEntryDelete(*run);
    }
}

// The callback captures this function's locals by reference, so it must not return while a started
// delete can still call back.
int RelationManager::deleteEntry(bool confirm, const EntryDeleteInside& alsoInside)
{
    // Stays DbFailed if done is not called, as when the context has gone.
    int result = DbFailed;
    bool ended = false;
    deleteEntryThen(confirm, alsoInside, [&](int rc) {
        result = rc;
        ended = true;
    });
    // Already ended after a refusal, a failed start or a delete inside the caller's transaction,
    // and then there is nothing to wait for.
    if (!ended)
        m_m.notes.cursor().storage().waitForWriteAway();
    return result;
}

int RelationManager::deleteCategory(bool confirm)
{
    Context& ctx = m_m.ctx;
    Storage& st = ctx.program().storage();
    if (confirm && !confirmDelete())
        return DbRefused;
    const int32_t id = ctx.cat.sysId;
    // Restrict rules in their declared order: the calculator tokens, then the entries.
    const struct {
        QString table;
        const char* column;
        const char* name;
    } children[] = {
        {qualifiedTable(CalcTokenRecord::def()), "Category", "CalcTokens"},
        {qualifiedTable(NotesRecord::def()), "Category", "Notes2"},
    };
    // Stops at the first table in use: a category with both tokens and entries is reported as
    // referenced from CalcTokens, and Notes2 is not looked at.
    for (const auto& c : children) {
        if (anyChild(st, c.table, c.column, id)) {
            const QString text = referenceErrorText(QLatin1String(c.name));
            myMessage(text, QStringLiteral("Referential Integrity Delete Error"), {}, MessageButton::Ok);
            ctx.setError(DbRefused, text);
            return DbRefused;
        }
    }
    // Goes through the manager and not plain SQL, so the table's hooks can keep CategoriesDisk in
    // step.
    return m_m.categories.remove();
}

int RelationManager::deleteTagSet(bool confirm)
{
    Context& ctx = m_m.ctx;
    Storage& st = ctx.program().storage();
    if (confirm && !confirmDelete())
        return DbRefused;
    // A copy of the key, so the rows and the set are deleted by the same values whatever happens
    // to the manager's record.
    const TagSetRecord set = m_m.tagSet.rec();
    int rc = DbOk;
    {
        // The rows and the set go in one transaction, so a failure cannot leave a set without its
        // rows or rows without their set. The braces end it before the message box opens.
        SqlTransaction tx(st.db());
        rc = tx.ok() ? deleteTagSetRows(st.db(), set.usr, set.tbl) : DbFailed;
        if (rc != DbOk)
            st.fail(rc, st.db().errorText());
        if (rc == DbOk)
            rc = m_m.tagSet.remove();
        if (rc == DbOk && !tx.commit())
            rc = st.fail(DbFailed, st.db().errorText());
        if (rc != DbOk) {
            // The text is saved first and recorded again after the rollback, which could otherwise
            // replace the error that caused it.
            const QString text = st.lastErrorText();
            tx.rollback();
            st.fail(rc, text);
        }
    }
    // The message only once the transaction has ended.
    if (rc != DbOk)
        myMessage(st.lastErrorText(), QStringLiteral("Error"));
    ctx.setError(rc, rc == DbOk ? QString() : st.lastErrorText());
    return rc;
}

// Builds a condition that leaves out rows whose key columns are all empty. Key 0 gives NOT (Usr=0
// AND Tbl=0 AND PTR=0), key 1 ends in VAL='' because that column is text. For a set with a nonzero
// Usr it holds for each of its rows. The key number is not checked.
QString tagFileKeyCondition(int key)
{
    const auto& def = TagFileRecord::def();
    QStringList terms;
    for (const int c : def.keys[size_t(key)].components) {
        const auto& f = def.fields[size_t(c)];
        terms << QLatin1String(f.name) + (fieldIsText(f) ? QStringLiteral("=''") : QStringLiteral("=0"));
    }
    return QStringLiteral("NOT (") + terms.join(QStringLiteral(" AND ")) + QStringLiteral(")");
}

// Deletes at most limit rows of the set and returns how many went, or -1 on an error.
int deleteTagSetIds(SqlDatabase& db, int32_t usr, int16_t tbl, int limit)
{
    // By the ids' key, the list's first ones each time.
    const QString ids = qualifiedTable(TagFileRecord::def());
    // The limit sits in a subquery on rowid, because SQLite takes LIMIT on a DELETE itself only
    // when built with that option.
    SqlStatement* chunk = db.prepare(QStringLiteral("DELETE FROM ") + ids + QStringLiteral(" WHERE rowid IN (SELECT rowid FROM ") + ids
                                     + QStringLiteral(" WHERE Usr=?1 AND Tbl=?2 AND ") + tagFileKeyCondition(0)
                                     + QStringLiteral(" LIMIT ?3)"));
    if (!chunk)
        return -1;
    chunk->bind({int64_t(usr), int64_t(tbl), int64_t(limit)});
    const bool ok = chunk->step() >= 0;
    chunk->reset();
    return ok ? db.changes() : -1;
}

int deleteTagSetRows(SqlDatabase& db, int32_t usr, int16_t tbl)
{
    // A full batch means there may be more. With a batch of 100, 250 rows go as 100, 100 and 50,
    // and the 50 ends the loop; exactly 100 rows take a second pass that deletes none. On an error
    // the batches already deleted are left for the caller's transaction to undo.
    for (int gone = kTagSetRowsAStatement; gone == kTagSetRowsAStatement;)
        if ((gone = deleteTagSetIds(db, usr, tbl, kTagSetRowsAStatement)) < 0)
            return DbFailed;
    // The positions, which nothing writes, in one statement.
    return db.run(QStringLiteral("DELETE FROM ") + qualifiedTable(TagFilePosRecord::def()) + QStringLiteral(" WHERE Usr=? AND Tbl=?"),
                  {int64_t(usr), int64_t(tbl)})
               ? DbOk
               : DbFailed;
}

int RelationManager::changeTagSet(int32_t newUsr, int16_t newTbl)
{
    Context& ctx = m_m.ctx;
    Storage& st = ctx.program().storage();
    // A reference to the manager's current record, which must be the set to change. The old key is
    // saved below, as the record is edited in place.
    TagSetRecord& set = m_m.tagSet.rec();
    const int32_t oldUsr = set.usr;
    const int16_t oldTbl = set.tbl;
    SqlTransaction tx(st.db());
    bool ok = tx.ok();
    // The rows move before the set does. Changing (1, 3) to (1, 4) gives each row with Usr 1 and
    // Tbl 3 the Tbl 4 in both tables.
    for (const QString& table : {qualifiedTable(TagFileRecord::def()), qualifiedTable(TagFilePosRecord::def())}) {
        if (!ok)
            break;
        SqlStatement* q = st.db().prepare(QStringLiteral("UPDATE ") + table
                                          + QStringLiteral(" SET Usr=?, Tbl=? WHERE Usr=? AND Tbl=?"));
        ok = q != nullptr;
        if (ok) {
            q->bind({int64_t(newUsr), int64_t(newTbl), int64_t(oldUsr), int64_t(oldTbl)});
            ok = q->step() >= 0;
            q->reset();
        }
    }
    int rc = ok ? DbOk : st.fail(DbFailed, st.db().errorText());
    if (rc == DbOk) {
        set.usr = newUsr;
        set.tbl = newTbl;
        rc = m_m.tagSet.update();
    }
    if (rc == DbOk && !tx.commit())
        rc = st.fail(DbFailed, st.db().errorText());
    // The record in memory goes back to the old key, so that it still matches the stored set after
    // a failure.
    if (rc != DbOk) {
        set.usr = oldUsr;
        set.tbl = oldTbl;
    }
    ctx.setError(rc, rc == DbOk ? QString() : st.lastErrorText());
    return rc;
}

} // namespace kn
