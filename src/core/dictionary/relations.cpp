#include "core/dictionary/relations.h"

#include "core/dictionary/managers.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"

namespace kn {

namespace {

// Ids in the child table whose link column holds the value (pending rows included).
std::vector<int64_t> childIds(Storage& st, const QString& table, const char* idColumn, const char* linkColumn,
                              int64_t value, const char* order)
{
    std::vector<int64_t> out;
    SqlStatement* q = st.db().prepare(QStringLiteral("SELECT ") + QLatin1String(idColumn) + QStringLiteral(" FROM ") + table
                                      + QStringLiteral(" WHERE ") + QLatin1String(linkColumn) + QStringLiteral("=? ORDER BY ")
                                      + QLatin1String(order));
    if (!q)
        return out;
    q->bind({value});
    while (q->step() == 1)
        out.push_back(q->columnInt(0));
    q->reset();
    return out;
}

bool anyChild(Storage& st, const QString& table, const char* linkColumn, int64_t value)
{
    SqlStatement* q = st.db().prepare(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ")
                                      + QLatin1String(linkColumn) + QStringLiteral("=? LIMIT 1"));
    if (!q)
        return false;
    q->bind({value});
    const bool found = q->step() == 1;
    q->reset();
    return found;
}

} // namespace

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

int RelationManager::deleteEntry(bool confirm, const std::function<int()>& alsoInside)
{
    Context& ctx = m_m.ctx;
    Storage& st = m_m.notes.cursor().storage();
    if (confirm && !confirmDelete())
        return st.fail(DbRefused, QStringLiteral("Notes: the delete was cancelled"));
    const int32_t entryId = m_m.notes.rec().sysId;
    if (entryId == 0 || m_m.notes.positionOn(entryId) != DbOk) {
        ctx.setError(DbNoRecord, QStringLiteral("Notes: no current record to delete"));
        return st.fail(DbNoRecord, ctx.errorText);
    }
    const auto remindBefore = ctx.program().tables().remind.find([entryId](const RemindRecord& r) { return r.sysId == entryId; });
    const LogFileRecord savedLog = m_m.logFile.rec();

    int rc = DbOk;
    {
        NotificationHold hold(ctx);
        SqlTransaction tx(st.db());
        if (!tx.ok())
            rc = st.fail(DbFailed, st.db().errorText());
        // The logs first, in their key order, each through the LogFile manager.
        if (rc == DbOk) {
            for (int64_t id : childIds(st, qualifiedTable(LogFileRecord::def()), "SYSID", "MYNSYSID", entryId,
                                       "LogDate, LOGTIME, SYSID")) {
                m_m.logFile.rec().sysId = int32_t(id);
                rc = m_m.logFile.tryFetch(LogSysIdKey);
                if (rc == DbOk)
                    rc = m_m.logFile.remove();
                if (rc != DbOk)
                    break;
            }
        }
        if (rc == DbOk)
            rc = m_m.notes.remove();
        if (rc == DbOk && alsoInside)
            rc = alsoInside();
        if (rc == DbOk && !tx.commit())
            rc = st.fail(DbFailed, st.db().errorText());
        if (rc == DbOk) {
            hold.release();
        } else {
            const QString text = st.lastErrorText();
            tx.rollback();
            st.fail(rc, text);
        }
    }

    m_m.logFile.rec() = savedLog;
    m_m.logFile.cursor().resetPosition();
    if (rc != DbOk) {
        // The delete did not happen: the entry's reminder comes back with it.
        if (remindBefore && !ctx.program().tables().remind.find([entryId](const RemindRecord& r) { return r.sysId == entryId; }))
            ctx.program().tables().remind.add(*remindBefore);
        myMessage(st.lastErrorText(), QStringLiteral("Error"));
    }
    ctx.setError(rc, rc == DbOk ? QString() : st.lastErrorText());
    return rc;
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
    for (const auto& c : children) {
        if (anyChild(st, c.table, c.column, id)) {
            const QString text = referenceErrorText(QLatin1String(c.name));
            myMessage(text, QStringLiteral("Referential Integrity Delete Error"), {}, MessageButton::Ok);
            ctx.setError(DbRefused, text);
            return DbRefused;
        }
    }
    return m_m.categories.remove();
}

int RelationManager::deleteTagSet(bool confirm)
{
    Context& ctx = m_m.ctx;
    Storage& st = ctx.program().storage();
    if (confirm && !confirmDelete())
        return DbRefused;
    const TagSetRecord set = m_m.tagSet.rec();
    int rc = DbOk;
    {
        SqlTransaction tx(st.db());
        bool ok = tx.ok();
        for (const QString& table : {qualifiedTable(TagFileRecord::def()), qualifiedTable(TagFilePosRecord::def())}) {
            if (!ok)
                break;
            SqlStatement* q = st.db().prepare(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE Usr=? AND Tbl=?"));
            ok = q != nullptr;
            if (ok) {
                q->bind({int64_t(set.usr), int64_t(set.tbl)});
                ok = q->step() >= 0;
                q->reset();
            }
        }
        rc = ok ? DbOk : st.fail(DbFailed, st.db().errorText());
        if (rc == DbOk)
            rc = m_m.tagSet.remove();
        if (rc == DbOk && !tx.commit())
            rc = st.fail(DbFailed, st.db().errorText());
        if (rc != DbOk) {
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

int RelationManager::changeTagSet(int32_t newUsr, int16_t newTbl)
{
    Context& ctx = m_m.ctx;
    Storage& st = ctx.program().storage();
    TagSetRecord& set = m_m.tagSet.rec();
    const int32_t oldUsr = set.usr;
    const int16_t oldTbl = set.tbl;
    SqlTransaction tx(st.db());
    bool ok = tx.ok();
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
    if (rc != DbOk) {
        set.usr = oldUsr;
        set.tbl = oldTbl;
    }
    ctx.setError(rc, rc == DbOk ? QString() : st.lastErrorText());
    return rc;
}

} // namespace kn
