/*
 * Carries the entry form's writes from one record buffer to the table managers of a context. The
 * caller fills the buffer that rec() returns, then calls a write and judges it by the returned
 * code. Deletions go to the relations manager, the other writes to the notes manager. The store
 * keeps only a reference to the managers, so they must outlive it.
 */
#include "notes/notestore.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/registry/context.h"

namespace kn {

namespace {

// The Notes table through the context's file and relation managers, so every
// write passes the record rules, the reminder upkeep and the notifications.
class ManagedNoteStore final : public NoteStore {
public:
    explicit ManagedNoteStore(Context& ctx) : m_m(managers(ctx)) {}

    NotesRecord& rec() override { return m_m.notes.rec(); }
    int prime() override { return m_m.notes.primeRecord(); }
    int insert() override { return m_m.notes.insert(); }
    int update() override
    {
        // The buffer may have been read through another cursor: make its record current.
        if (const int rc = m_m.notes.positionOn(rec().sysId); rc != DbOk)
            return rc;
        return m_m.notes.update();
    }
    int writeQuietly(bool insert) override
    {
        if (insert)
            return m_m.notes.insert(false);
        // Position comes first here as in update(); if it fails, its code goes back and nothing is
        // written.
        if (const int rc = m_m.notes.positionOn(rec().sysId); rc != DbOk)
            return rc;
        return m_m.notes.update(false);
    }
    void reportFailure(int rc) override
    {
        // A refused record is shown by running the field checks again with messages on, so the
        // buffer must still hold the refused values.
        if (rc == DbRefused) {
            m_m.notes.checkAllFields(true);
            return;
        }
        // A message needs both a failing rc and an error that the storage still holds. DbNotFound
        // stays silent.
        const Storage& st = m_m.notes.cursor().storage();
        if (rc != DbOk && rc != DbNotFound && st.lastError() != DbOk && st.lastError() != DbRefused)
            myMessage(st.lastErrorText(), QStringLiteral("Error"));
    }
    int deleteEntry(bool confirm, const EntryDeleteInside& alsoInside) override
    {
        return m_m.relations.deleteEntry(confirm, alsoInside);
    }
    void deleteEntryThen(bool confirm, EntryDeleteInside alsoInside, std::function<void(int rc)> done) override
    {
        m_m.relations.deleteEntryThen(confirm, std::move(alsoInside), std::move(done));
    }
    int cancelPrimed() override { return m_m.notes.cancelAutoInc(); }
    int checkField(int field, bool showMessage) override { return m_m.notes.checkFieldValue(field, showMessage); }

private:
    Managers& m_m;
};

} // namespace

std::unique_ptr<NoteStore> makeNoteStore(Context& ctx)
{
    return std::make_unique<ManagedNoteStore>(ctx);
}

} // namespace kn
