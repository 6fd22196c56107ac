#include "drawers/tags/multitag.h"

#include "core/dictionary/cursor.h"
#include "core/dictionary/managers.h"
#include "core/dictionary/records.h"
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"
#include "drawers/mainlogic.h"
#include "drawers/tags/tagmanager.h"
#include "platform/sqlite.h"

#include <map>
#include <vector>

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

// Remind rows are kept in memory beside the tables: the record rules change
// them as entries are written or deleted. A rolled-back write puts back the
// rows of its entry.
class RemindGuard {
public:
    explicit RemindGuard(Context& ctx) : m_ctx(ctx) {}
    void keep(int32_t id)
    {
        if (m_saved.count(id))
            return;
        m_saved[id] = m_ctx.program().tables().remind.rows([id](const RemindRecord& r) { return r.sysId == id; });
    }
    // Puts back the rows of one entry whose write was rolled back.
    void restore(int32_t id)
    {
        const auto it = m_saved.find(id);
        if (it == m_saved.end())
            return;
        auto& remind = m_ctx.program().tables().remind;
        remind.remove([id](const RemindRecord& r) { return r.sysId == id; });
        for (const RemindRecord& r : it->second)
            remind.add(r);
    }

private:
    Context& m_ctx;
    std::map<int32_t, std::vector<RemindRecord>> m_saved;
};

QString errorTextOf(Context& ctx)
{
    const QString t = ctx.program().storage().lastErrorText();
    return t.isEmpty() ? ctx.errorText : t;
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

} // namespace

int multiTagChangeCount(int tagCount)
{
    return tagCount < 2 ? 1 : tagCount;
}

QString multiTagChangeText(int tagCount)
{
    if (tagCount < 2)
        return QStringLiteral("Change current record selected");
    return QStringLiteral("Change ") + QString::number(tagCount) + QStringLiteral(" tagged records");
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
    return QStringLiteral("Delete ") + QString::number(tagCount) + QStringLiteral(" tagged records");
}

QString multiTagDeleteHeading(int tagCount)
{
    return tagCount < 2 ? QStringLiteral("No records were tagged!") : QStringLiteral("Select OK to delete records");
}

namespace {

// One entry's write in a transaction of its own, its cascade included: the
// notifications go out and the Remind rows stay as the record rules left them
// only when it commits; else the entry is as it was. No message and no event
// loop while the transaction is open: the caller reports after.
int writeOne(Context& ctx, RemindGuard& remind, int32_t id, const std::function<int()>& write, QString& errorText)
{
    Storage& st = ctx.program().storage();
    remind.keep(id);
    int rc = DbOk;
    {
        NotificationHold hold(ctx);
        SqlTransaction tx(st.db());
        rc = tx.ok() ? write() : st.fail(DbFailed, st.db().errorText());
        if (rc == DbOk && !tx.commit())
            rc = st.fail(DbFailed, st.db().errorText());
        if (rc == DbOk) {
            hold.release();
        } else {
            errorText = errorTextOf(ctx);
            tx.rollback();
        }
    }
    if (rc != DbOk)
        remind.restore(id);
    return rc;
}

QString entryLabel(const NotesRecord& e)
{
    const QString name = e.nName.trimmed();
    return name.isEmpty() ? QStringLiteral("(no name, id %1)").arg(e.sysId) : name;
}

// The "name (error text)" of each failed entry, one per line of the message.
QString failureLines(const QStringList& failures)
{
    return failures.join(QLatin1Char('|'));
}

} // namespace

MultiTagOutcome changeTaggedEntries(Context& ctx, int32_t selectedId, MultiTagChange kind, int32_t value,
                                    const MultiTagProgress& progress)
{
    MultiTagOutcome out;
    Managers& m = managers(ctx);
    const bool multi = tagManager().tagCount(kMainTagTable) >= 2;
    const std::vector<int32_t> ids = targets(selectedId, multi);
    RemindGuard remind(ctx);
    const int total = int(ids.size());
    int step = 0;
    for (int32_t id : ids) {
        m.notes.rec().sysId = id;
        if (id == 0 || m.notes.tryFetch(SysIdKey) != DbOk) {
            ++out.missing;
        } else {
            const NotesRecord before = m.notes.rec();
            QString errorText;
            const int rc = writeOne(ctx, remind, id, [&] {
                NotesRecord& e = m.notes.rec();
                if (kind == MultiTagChange::Category) {
                    e.category = value;
                } else {
                    e.nDate = value;
                    e.category = 0;
                }
                return m.notes.put();
            }, errorText);
            if (rc == DbOk) {
                ++out.done;
                // What was changed leaves the list of what is still to do.
                if (multi)
                    tagManager().clearTag(kMainTagTable, id);
            } else {
                m.notes.rec() = before;
                out.ok = false;
                out.failed << entryLabel(before) + QStringLiteral(" (") + errorText.trimmed() + QLatin1Char(')');
            }
        }
        if (progress)
            progress(++step, total);
    }
    // The messages come after every transaction has ended.
    if (out.missing > 0) {
        QString text = multi ? QStringLiteral("No change was performed - Record Not found")
                             : QStringLiteral("No change was performed because no record selected.");
        if (out.missing > 1)
            text += QStringLiteral("||%1 tagged records no longer exist.").arg(out.missing);
        notice(text, QStringLiteral("Error"));
    }
    if (!out.failed.isEmpty())
        notice(QStringLiteral("No change was performed for||") + failureLines(out.failed) + QStringLiteral("||")
                   + QStringLiteral("%1 of %2 records were changed.").arg(out.done).arg(total)
                   + (multi ? QStringLiteral(" The records not changed stay tagged.") : QString()),
               QStringLiteral("Error"));
    refetch(m, selectedId);
    return out;
}

MultiTagOutcome deleteTaggedEntries(Context& ctx, const ResetGeneratedFn& resetGenerated, const MultiTagProgress& progress)
{
    MultiTagOutcome out;
    if (tagManager().tagCount(kMainTagTable) < 2)
        return out;
    Managers& m = managers(ctx);
    const std::vector<int32_t> ids = targets(0, true);
    const NotesRecord savedEntry = m.notes.rec();
    RemindGuard remind(ctx);
    const int total = int(ids.size());
    int step = 0;
    for (int32_t id : ids) {
        m.notes.rec().sysId = id;
        if (m.notes.tryFetch(SysIdKey) != DbOk) {
            ++out.missing;   // deleted meanwhile: nothing to do
        } else {
            const NotesRecord e = m.notes.rec();
            QString errorText;
            const int rc = writeOne(ctx, remind, id, [&] {
                if (e.sysId == e.parentSysId && ctx.currentDrawer == 8 && e.repeatThisDate == 1 && resetGenerated) {
                    resetGenerated(id, resetGeneratedFilter(id));
                    m.notes.rec() = e;
                }
                // The entry goes by itself: its log entries stay in the
                // drawer's logs, where the log browse still lists them.
                m.notes.rec().sysId = id;
                int r = m.notes.tryFetch(SysIdKey);
                if (r == DbOk)
                    r = m.notes.remove();
                return r;
            }, errorText);
            if (rc == DbOk) {
                ++out.done;
                tagManager().clearTag(kMainTagTable, id);
            } else {
                out.ok = false;
                out.failed << entryLabel(e) + QStringLiteral(" (") + errorText.trimmed() + QLatin1Char(')');
            }
        }
        if (progress)
            progress(++step, total);
    }
    m.notes.rec() = savedEntry;
    m.notes.cursor().resetPosition();
    if (!out.failed.isEmpty())
        notice(QStringLiteral("Deleting record caused an error!||") + failureLines(out.failed) + QStringLiteral("||")
                   + QStringLiteral("%1 of %2 tagged records were deleted. The records not deleted stay tagged.")
                         .arg(out.done)
                         .arg(total),
               QStringLiteral("Error"));
    return out;
}

} // namespace kn
