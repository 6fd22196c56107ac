/*
 * Changes or deletes several entries as one unit: if a write fails, the whole run is undone. Both
 * runs copy the ids first, then take each entry through the managers' shared Notes buffer inside
 * one SqlTransaction and stop at the first failed write. The transaction covers the tables only,
 * so the remind rows held in memory are saved before an entry is written and put back after a
 * rollback. Since the loops overwrite the Notes buffer, a run ends by putting the selected or
 * earlier entry back into it.
 */
#include "drawers/multitag.h"

#include "core/dictionary/cursor.h"
#include "core/dictionary/managers.h"
#include "core/dictionary/records.h"
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"
#include "drawers/mainlogic.h"
#include "drawers/tagmanager.h"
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
    // The ids are copied out before any entry is written, so a tag that changes during the run
    // cannot disturb the loop.
    for (int32_t id : tagManager().ids(kMainTagTable))
        if (id != 0)
            out.push_back(id);
    return out;
}

// Remind rows are kept in memory beside the tables: the record rules change
// them as entries are written or deleted. A rolled-back run puts back the rows
// of the entries it touched.
class RemindGuard {
public:
    explicit RemindGuard(Context& ctx) : m_ctx(ctx) {}
    void keep(int32_t id)
    {
        // Only the first call for an id counts; a later one would save rows the run has already
        // changed.
        if (m_saved.count(id))
            return;
        // An entry without rows is saved as an empty list, so restore() also removes rows the run
        // added to it.
        m_saved[id] = m_ctx.program().tables().remind.rows([id](const RemindRecord& r) { return r.sysId == id; });
    }
    void restore()
    {
        auto& remind = m_ctx.program().tables().remind;
        for (const auto& [id, rows] : m_saved) {
            // A structured binding cannot be captured by a lambda before C++20, hence the plain
            // copy.
            const int32_t entry = id;
            remind.remove([entry](const RemindRecord& r) { return r.sysId == entry; });
            for (const RemindRecord& r : rows)
                remind.add(r);
        }
    }

private:
    Context& m_ctx;
    std::map<int32_t, std::vector<RemindRecord>> m_saved;
};

QString errorTextOf(Context& ctx)
{
    // The storage's own text comes first; the context's text serves when the storage reports none.
    const QString t = ctx.program().storage().lastErrorText();
    return t.isEmpty() ? ctx.errorText : t;
}

// Puts the selected entry back into the context's Notes buffer.
void refetch(Managers& m, int32_t id)
{
    m.notes.rec().sysId = id;
    if (id == 0 || m.notes.tryFetch(SysIdKey) != DbOk) {
        // With id 0 or a failed fetch the cursor is cleared, and the id is set after that so the
        // buffer still names the selected entry.
        m.notes.cursor().clear();
        m.notes.rec().sysId = id;
    }
}

} // namespace

int multiTagChangeCount(int tagCount)
{
    // Tag counts 0 and 1 both give 1, the selected entry; 5 gives 5. The change run uses the same
    // limit.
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
    // Drawers 2 and 8 hold the contacts and appointments named in multiTagHeading; their entries
    // may change category but not drawer.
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

// Applies one category or drawer to the targets. Missing entries are counted and reported but do
// not stop the run; a failed put, begin or commit does, and then done is 0 again.
MultiTagOutcome changeTaggedEntries(Context& ctx, int32_t selectedId, MultiTagChange kind, int32_t value,
                                    const MultiTagProgress& progress)
{
    MultiTagOutcome out;
    Managers& m = managers(ctx);
    // A single tagged entry is not enough: with one tag the change goes to selectedId, even when
    // another entry carries the tag.
    const bool multi = tagManager().tagCount(kMainTagTable) >= 2;
    const std::vector<int32_t> ids = targets(selectedId, multi);
    Storage& st = ctx.program().storage();
    RemindGuard remind(ctx);
    QString failedName;
    QString failedText;
    {
        NotificationHold hold(ctx);
        SqlTransaction tx(st.db());
        if (!tx.ok()) {
            out.ok = false;
            failedText = st.db().errorText();
        }
        const int total = int(ids.size());
        int step = 0;
        for (int32_t id : ids) {
            if (!out.ok)
                break;
            m.notes.rec().sysId = id;
            if (id == 0 || m.notes.tryFetch(SysIdKey) != DbOk) {
                ++out.missing;
                notice(multi ? QStringLiteral("No change was performed - Record Not found")
                             : QStringLiteral("No change was performed because no record selected."),
                       QStringLiteral("Error"));
            } else {
                // Must come before put(), whose record rules may change the remind rows.
                remind.keep(id);
                NotesRecord& e = m.notes.rec();
                if (kind == MultiTagChange::Category) {
                    e.category = value;
                } else {
                    // A move stores the drawer number in nDate, the field that holds a date for
                    // appointments, and drops the category.
                    e.nDate = value;
                    e.category = 0;
                }
                if (m.notes.put() == DbOk) {
                    ++out.done;
                } else {
                    out.ok = false;
                    // The name stays empty when the transaction could not begin or commit, as no
                    // single entry failed then.
                    failedName = e.nName;
                    failedText = errorTextOf(ctx);
                }
            }
            // Called for missing and failed entries too. With three entries and a failure at the
            // second, the calls are 1 of 3 and 2 of 3.
            if (progress)
                progress(++step, total);
        }
        if (out.ok && !tx.commit()) {
            out.ok = false;
            failedText = st.db().errorText();
        }
        // The hold is released only after a successful commit, so a rolled-back run never reaches
        // release().
        if (out.ok) {
            hold.release();
        } else {
            tx.rollback();
        }
    }
    // The inner block has ended here, so the message box opens with the transaction and the hold
    // already gone.
    if (!out.ok) {
        remind.restore();
        out.done = 0;
        notice(QStringLiteral("No change was performed for||") + failedName.trimmed() + QStringLiteral("||") + failedText,
               QStringLiteral("Error"));
    }
    refetch(m, selectedId);
    return out;
}

// Deletes the tagged entries, never the selected one alone: below two tags it returns an untouched
// outcome. Entries no longer found are counted as missing without a message.
MultiTagOutcome deleteTaggedEntries(Context& ctx, const ResetGeneratedFn& resetGenerated, const MultiTagProgress& progress)
{
    MultiTagOutcome out;
    if (tagManager().tagCount(kMainTagTable) < 2)
        return out;
    Managers& m = managers(ctx);
    const std::vector<int32_t> ids = targets(0, true);
    Storage& st = ctx.program().storage();
    // A copy by value, since the loop fetches each entry into this same buffer.
    const NotesRecord savedEntry = m.notes.rec();
    RemindGuard remind(ctx);
    QString failedText;
    {
        NotificationHold hold(ctx);
        SqlTransaction tx(st.db());
        if (!tx.ok()) {
            out.ok = false;
            failedText = st.db().errorText();
        }
        const int total = int(ids.size());
        int step = 0;
        for (int32_t id : ids) {
            if (!out.ok)
                break;
            m.notes.rec().sysId = id;
            if (m.notes.tryFetch(SysIdKey) != DbOk) {
                ++out.missing;   // deleted meanwhile: nothing to do
            } else {
                // Copied because resetGenerated may use the Notes buffer for other entries.
                const NotesRecord e = m.notes.rec();
                remind.keep(id);
                // Only a repeating base, an entry that is its own parent, hands its dates on, and
                // only while the appointments drawer is current. This runs before the base is
                // removed, inside the same transaction.
                if (e.sysId == e.parentSysId && ctx.currentDrawer == 8 && e.repeatThisDate == 1 && resetGenerated) {
                    resetGenerated(id, resetGeneratedFilter(id));
                    m.notes.rec() = e;
                }
                // The entry goes by itself: its log entries stay in the
                // drawer's logs, where the log browse still lists them.
                m.notes.rec().sysId = id;
                // Fetched again so that remove() works on this entry's row, wherever the callback
                // left the cursor.
                int rc = m.notes.tryFetch(SysIdKey);
                if (rc == DbOk)
                    rc = m.notes.remove();
                if (rc == DbOk) {
                    ++out.done;
                } else {
                    out.ok = false;
                    failedText = errorTextOf(ctx);
                }
            }
            if (progress)
                progress(++step, total);
        }
        if (out.ok && !tx.commit()) {
            out.ok = false;
            failedText = st.db().errorText();
        }
        if (out.ok)
            hold.release();
        else
            tx.rollback();
    }
    m.notes.rec() = savedEntry;
    // The buffer was restored by assignment, so the cursor's position still belongs to the last
    // entry handled and has to be dropped.
    m.notes.cursor().resetPosition();
    if (!out.ok) {
        remind.restore();
        out.done = 0;
        notice(QStringLiteral("Deleting record caused an error!||") + failedText, QStringLiteral("Error"));
    }
    return out;
}

} // namespace kn
