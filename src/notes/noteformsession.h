#pragma once
// One call of the entry form, without its window: the request taken from the
// caller's context, the drawer, the settings, the one-copy edit lock, priming
// a new entry or deleting one, the OK checks and the write, cancel and close.
// The widget shows the record and calls these steps; tests drive them directly.
//
//   NoteFormSession s(ctx, {name, drawerOrDate, override});
//   if (s.open(window)) { ...show... s.accept() / s.cancel() ... }
//   s.close();   // always: lock released, drawer given back, response left
#include "core/registry/context.h"
#include "dates/repeatrule.h"
#include "dates/seriessave.h"
#include "notes/noteformrules.h"
#include "notes/notestore.h"

#include <functional>
#include <memory>

namespace kn {

class RegisteredWindow;

struct NoteFormCall {
    QString name;          // the name of a new entry (blank for none)
    int drawerOrDate = 0;  // 1..7 a drawer; anything else an appointment on that date
    int dateOverride = 0;  // replaces a new entry's date when not 0
};

class NoteFormSession {
public:
    NoteFormSession(Context& ctx, NoteFormCall call, std::unique_ptr<NoteStore> store = {});
    ~NoteFormSession();
    NoteFormSession(const NoteFormSession&) = delete;
    NoteFormSession& operator=(const NoteFormSession&) = delete;

    // The opening steps up to the window: takes the request, sets the drawer,
    // loads the settings, checks and takes the edit lock, primes a new entry or
    // deletes one. True when the window is to open; false when the call is
    // over already (delete done, lock refused, nothing could be prepared).
    bool open(RegisteredWindow& window);

    Context& context() { return m_ctx; }
    int drawer() const { return m_drawer; }
    int request() const { return m_request; }
    bool viewOnly() const { return m_request == ViewRecord; }
    NotesRecord& rec() { return m_store->rec(); }
    const DrawerSettings& ns() const { return m_ctx.settings.ns; }
    const RegistrySettings& registry() const { return m_ctx.settings.registry; }
    NoteFormPlan plan() const;
    QString caption() const;

    // OK. Checks the required fields (message "Warning"), runs the steps before
    // the write and writes. Returns true when the form is to close (written, or
    // view mode); false keeps it open, with failedField() naming where the
    // focus goes (None after a refused write), or with saveUnderWay() while an
    // appointment is saved with its repeated dates off the window's thread.
    bool accept();
    NoteField failedField() const { return m_failedField; }

    // Set before accept() to save an appointment with its repeated dates
    // without holding the window: accept() then returns false with
    // saveUnderWay() while the save runs, and this is called once it has
    // ended, with whether the form is to close (the entry and its dates were
    // saved; otherwise nothing was, and the form keeps what was typed).
    // Unset, accept() waits for the end.
    std::function<void(bool close)> saveEnded;
    bool saveUnderWay() const { return m_series && m_saving; }
    // The save under way (null when none): how far it has come.
    const SeriesSave* seriesSave() const { return m_saving ? m_series.get() : nullptr; }
    // Cancel of the save under way: nothing of it stays, the form stays open.
    void stopSave();

    // Cancel or closing the window: nothing is written and a primed entry goes again.
    void cancel();

    // Ends the call: releases the edit lock, gives the caller its drawer back and
    // leaves the response (1 completed, 2 cancelled) in the context. Idempotent.
    void close();
    bool closed() const { return m_closed; }
    // The id of this form's own row in the window list (0 before it has one).
    // The context's row buffer is not it: a log form opened on the same
    // context takes its own row there and leaves that row behind when it closes.
    int32_t windowRowId() const { return m_rowId; }
    uint8_t response() const { return m_response; }

    // Later parts plug in here: the repeat rule on OK (drawer 8) and the text's
    // re-encryption. reencryptOnOk returns false to stop the OK handler.
    // repeatOnOk asks its questions and returns what to write: the series is
    // written with the entry in one transaction, after every question, and
    // repeatSaved is called once that transaction has ended.
    std::function<RepeatSavePlan(NoteFormSession&)> repeatOnOk;
    std::function<void(NoteFormSession&)> repeatSaved;
    std::function<bool(NoteFormSession&)> reencryptOnOk;

    // Set before open() to delete without holding the window: open() then
    // returns false with deleteUnderWay() while the delete runs, and this is
    // called once it has ended (response() known then; at once, inside
    // open(), when the delete never began). Unset, open() waits for the end.
    std::function<void()> deleteEnded;
    bool deleteUnderWay() const { return m_deleting; }

    // Whether a category id names an existing category of the program.
    bool categoryExists(int32_t id) const;

    // After OK on an entry that was deleted meanwhile and saved as a new one:
    // the new entry's id (0 otherwise).
    int32_t savedAsNew() const { return m_savedAsNew; }

    // The answers of the question asked when OK finds the entry deleted.
    enum EntryGoneAnswer { EntryGoneSaveAsNew = 1, EntryGoneDiscard = 2, EntryGoneBack = 3 };

private:
    int writeEntry();
    // The write's outcome: true when the form is to close.
    bool written(int rc);
    bool saveWithSeries(RepeatAction action);
    bool seriesSaveEnded();
    int askEntryGone();
    int saveAsNewEntry();

    Context& m_ctx;
    NoteFormCall m_call;
    std::unique_ptr<NoteStore> m_store;
    int m_request = 0;
    int m_drawer = 8;
    int m_callerDrawer = 0;
    bool m_locked = false;
    int32_t m_lockId = 0;
    int32_t m_rowId = 0;
    bool m_primed = false;
    bool m_closed = false;
    bool m_opened = false;
    uint8_t m_response = RequestCancelled;
    NoteField m_failedField = NoteField::None;
    int32_t m_savedAsNew = 0;
    bool m_deleting = false;
    std::unique_ptr<SeriesSave> m_series;
    bool m_saving = false;
    NotesRecord m_beforeSave;   // the record as OK found it, for a save that did not happen
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);   // for the delete's answer
};

// The texts of the edit-lock messages.
inline QString editLockText() { return QStringLiteral("You may only change one copy of a note at a time.||Note currently being edited."); }
inline QString editLockCaption() { return QStringLiteral("Unable to edit note"); }
inline QString deleteLockText() { return QStringLiteral("You may not delete the note from here.||Note currently being edited."); }
inline QString deleteLockCaption() { return QStringLiteral("Unable to delete note"); }
// OK on an entry that no longer exists.
inline QString entryGoneText()
{
    return QStringLiteral("This entry no longer exists: it was deleted while this form was open.||"
                          "Save the form's contents as a new entry, or discard them?");
}
inline QString entryGoneCaption() { return QStringLiteral("Entry deleted"); }

} // namespace kn
