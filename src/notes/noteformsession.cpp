#include "notes/noteformsession.h"

#include "core/dictionary/managers.h"
#include "core/dictionary/recordrules.h"
#include "core/look/message.h"
#include "core/registry/registry.h"
#include "core/startup/program.h"
#include "core/util/storedtext.h"
#include "dates/appointments/appointmentslist.h"
#include "dates/repeatdates.h"
#include "platform/daynumber.h"
#include "platform/trace.h"

namespace kn {

namespace {

const QString kInformation = QStringLiteral("ICON:Asterisk");

} // namespace

NoteFormSession::NoteFormSession(Context& ctx, NoteFormCall call, std::unique_ptr<NoteStore> store)
    : m_ctx(ctx), m_call(std::move(call)), m_store(store ? std::move(store) : makeNoteStore(ctx))
{
}

NoteFormSession::~NoteFormSession()
{
    if (!m_closed) {
        cancel();
        close();
    }
}

bool NoteFormSession::open(RegisteredWindow& window)
{
    m_opened = true;
    // 1-2: the drawer, keeping the caller's.
    m_callerDrawer = m_ctx.currentDrawer;
    m_drawer = noteFormDrawer(m_call.drawerOrDate);
    m_ctx.currentDrawer = m_drawer;
    // 3: settings of the context and the drawer.
    loadSettings(m_ctx);
    getNSettings(m_ctx.settings, m_drawer);
    // 4-5: the request, taken and cleared.
    m_request = m_ctx.request;
    m_ctx.request = NoRequest;
    m_ctx.response = NoResponse;
    writeTrace(QStringLiteral("FRM:MyNotes"), QStringLiteral("request %1 drawer %2").arg(m_request).arg(m_drawer));

    const int32_t id = rec().sysId;
    switch (m_request) {
    case ChangeRecord:
        // 9: the lock check and the lock are one step.
        if (!takeEditLock(m_ctx, window, WinNoteUpdate, id)) {
            myMessage(editLockText(), editLockCaption(), kInformation);
            return false;
        }
        m_locked = true;
        m_lockId = id;
        m_rowId = m_ctx.thr.sysId;
        return true;
    case DeleteRecord: {
        if (isEditLocked(m_ctx.program(), WinNoteUpdate, id)) {
            myMessage(deleteLockText(), deleteLockCaption(), kInformation);
            return false;
        }
        // A repeating base entry hands its series on to its earliest date, in
        // the delete's own transaction, whichever window asked for the delete.
        EntryDeleteInside handOnSeries;
        if (m_drawer == 8 && isBaseEntry(rec()))
            handOnSeries = [id](SqlDatabase& db) {
                resetGenerated(db, id);
                return int(DbOk);
            };
        if (!deleteEnded) {
            if (m_store->deleteEntry(true, handOnSeries) == DbOk)
                m_response = RequestCompleted;
            return false;
        }
        // The window paints while the delete runs; the call ends with it.
        m_deleting = true;
        const std::weak_ptr<int> alive = m_alive;
        m_store->deleteEntryThen(true, std::move(handOnSeries), [this, alive](int rc) {
            if (alive.expired())
                return;
            m_deleting = false;
            if (rc == DbOk)
                m_response = RequestCompleted;
            if (deleteEnded)
                deleteEnded();
        });
        return false;
    }
    case InsertRecord: {
        if (m_store->prime() != DbOk)
            return false;
        m_primed = true;
        fillNewRecord(rec(), m_call.name, m_call.drawerOrDate, m_call.dateOverride,
                      dayNumberFromDate(m_ctx.program().clock().today()));
        if (!m_call.name.trimmed().isEmpty())
            m_ctx.cat = CategoryRecord{};
        rec().lrScroll = 0;
        rec().udScroll = 0;
        if (!takeEditLock(m_ctx, window, WinNoteUpdate, rec().sysId)) {
            cancel();
            return false;
        }
        m_locked = true;
        m_lockId = rec().sysId;
        m_rowId = m_ctx.thr.sysId;
        break;
    }
    case ViewRecord:
        rec().lrScroll = 0;
        rec().udScroll = 0;
        addMyWindow(m_ctx, window, WinNoteUpdate, id);
        m_locked = true;
        m_lockId = id;
        m_rowId = m_ctx.thr.sysId;
        break;
    default:
        return false;
    }
    return true;
}

NoteFormPlan NoteFormSession::plan() const
{
    return planNoteForm(m_drawer, m_ctx.settings.ns, m_ctx.settings.registry, m_store->rec());
}

QString NoteFormSession::caption() const
{
    return noteFormCaption(m_request, m_store->rec());
}

bool NoteFormSession::categoryExists(int32_t id) const
{
    if (id <= 0)
        return false;
    return m_ctx.program().tables().categories.find([id](const CategoryRecord& c) { return c.sysId == id; }).has_value();
}

bool NoteFormSession::accept()
{
    m_failedField = NoteField::None;
    NotesRecord& r = rec();
    // 1: the required fields, in every mode.
    if (auto fail = checkRequiredFields(m_drawer, r)) {
        myMessage(fail->text, QStringLiteral("Warning"), kInformation);
        m_failedField = fail->focus;
        return false;
    }
    // The text is stored whole or not at all: one that does not fit is refused.
    if (!viewOnly()) {
        if (auto fail = checkNoteTextFits(r)) {
            myMessage(fail->text, storedTextTooLongCaption(), QStringLiteral("Exclamation"));
            m_failedField = fail->focus;
            return false;
        }
    }
    // An appointment needs a real date, not a drawer number.
    if (m_drawer == 8 && !isRealDate(r.nDate)) {
        myMessage(QStringLiteral("A date for the event is required!"), QStringLiteral("Warning"), kInformation);
        m_failedField = NoteField::Date;
        return false;
    }
    // 2, 6: a blank text.
    if (isBlankNoteText(r.nNote)) {
        r.encrypt = 0;
        r.lrScroll = 0;
        r.udScroll = 0;
    }
    if (!viewOnly()) {
        for (int f : {kNotesMinutesPriorField, kNotesDaysPriorField})
            if (m_store->checkField(f, true) != DbOk) {
                m_failedField = f == kNotesMinutesPriorField ? NoteField::MinutesPrior : NoteField::DaysPrior;
                return false;
            }
    }
    // 5: a text decrypted in this form is encrypted again.
    if (reencryptOnOk && !reencryptOnOk(*this))
        return false;
    // 8: view mode closes without writing.
    if (viewOnly()) {
        m_response = RequestCancelled;
        return true;
    }
    prepareForSave(r, categoryExists(r.category));
    // Every question is asked before the write's transaction begins.
    RepeatSavePlan repeat;
    if (m_drawer == 8 && repeatOnOk)
        repeat = repeatOnOk(*this);
    // 9: the write; an appointment whose dates change goes with its series.
    if (repeat.action != RepeatAction::None)
        return saveWithSeries(repeat.action);
    const int rc = writeEntry();
    if (repeatSaved)
        repeatSaved(*this);
    return written(rc);
}

bool NoteFormSession::written(int rc)
{
    if (rc == DbNotFound && m_request == ChangeRecord) {
        // The entry was deleted while the form was open (from another window,
        // or with the tagged entries): its contents are not thrown away unasked.
        switch (askEntryGone()) {
        case EntryGoneSaveAsNew:
            rc = saveAsNewEntry();
            break;
        case EntryGoneDiscard:
            m_response = RequestCancelled;
            return true;
        default:
            return false;   // back to the form, nothing written
        }
    }
    if (rc != DbOk)
        return false;
    if (m_request == InsertRecord)
        m_primed = false;
    m_response = RequestCompleted;
    return true;
}

int NoteFormSession::writeEntry()
{
    Storage& st = m_ctx.program().storage();
    int rc = DbOk;
    {
        SqlTransaction tx(st.db());
        if (!tx.ok())
            rc = st.fail(DbFailed, st.db().errorText());
        if (rc == DbOk)
            rc = m_store->writeQuietly(m_request == InsertRecord);
        if (rc == DbOk && !tx.commit())
            rc = st.fail(DbFailed, tx.errorText());
    }
    // An entry deleted meanwhile is asked about next, with nothing written.
    if (rc != DbOk && rc != DbNotFound)
        m_store->reportFailure(rc);
    return rc;
}

// The entry with its series, in one transaction on a connection of the
// storage's own, off the window's thread: the entry's row is written there
// as its file manager writes it, and the entry's hook runs here once it is
// committed (its reminder, the windows told), as for the tagged entries.
bool NoteFormSession::saveWithSeries(RepeatAction action)
{
    NotesRecord& r = rec();
    m_beforeSave = r;
    Managers& m = managers(m_ctx);
    // The field checks of the write, with their messages, before anything is written.
    if (m.notes.checkAllFields(true) != DbOk) {
        if (repeatSaved)
            repeatSaved(*this);
        return false;
    }
    const int today = dayNumberFromDate(m_ctx.program().clock().today());
    applySeriesFields(r, action, today);
    SeriesSaveInput in;
    in.entry = r;
    applyNoteRules(in.entry, false, today);
    in.completesPrimed = m_request == InsertRecord && m_primed;
    in.action = action;
    in.today = today;
    in.remindIds = remindedIds(m_ctx);
    m_series = std::make_unique<SeriesSave>(m_ctx.program().storage(), std::move(in));
    m_saving = true;
    if (!saveEnded) {
        m_series->runToEnd();
        m_saving = false;
        return seriesSaveEnded();
    }
    const std::weak_ptr<int> alive = m_alive;
    m_series->start([this, alive] {
        if (alive.expired() || !m_saving)
            return;
        m_saving = false;
        const bool close = seriesSaveEnded();
        if (saveEnded)
            saveEnded(close);
    });
    return false;
}

void NoteFormSession::stopSave()
{
    if (m_series && m_saving)
        m_series->stop();
}

bool NoteFormSession::seriesSaveEnded()
{
    NotesRecord& r = rec();
    const std::unique_ptr<SeriesSave> save = std::move(m_series);
    DateRunResult& run = save->result();
    const SeriesSave::Outcome outcome = save->outcome();
    // Nothing written: the entry is as OK found it, its series too.
    if (outcome != SeriesSave::Outcome::Saved) {
        r.parentSysId = m_beforeSave.parentSysId;
        r.lastGenerate = m_beforeSave.lastGenerate;
    }
    // The tab shows the rule as it stands now, before any message.
    if (repeatSaved)
        repeatSaved(*this);
    if (outcome == SeriesSave::Outcome::Saved) {
        finishRepeatRun(m_ctx, save->input().entry, run, true);
        // The entry's hook, as its file manager's write runs it.
        if (const auto& hook = managers(m_ctx).notes.hooks.beforeUpdate) {
            detail::ErrorStateGuard guard(m_ctx, &m_ctx.program().storage());
            hook(r);
        }
        showDateRunMessages(run);
        return written(DbOk);
    }
    if (outcome == SeriesSave::Outcome::Failed) {
        finishRepeatRun(m_ctx, save->input().entry, run, false, save->errorText());
        showDateRunMessages(run);
    }
    return outcome == SeriesSave::Outcome::EntryGone && written(DbNotFound);
}

int NoteFormSession::askEntryGone()
{
    MessageRequest q;
    q.text = entryGoneText();
    q.caption = entryGoneCaption();
    q.icon = QStringLiteral("Exclamation");
    q.buttons = QStringLiteral("Save as &new entry|&Discard changes|&Back to the form");
    q.defaultButton = EntryGoneSaveAsNew;
    return myMessage(q);
}

int NoteFormSession::saveAsNewEntry()
{
    NotesRecord& r = rec();
    const int32_t oldId = r.sysId;
    r.sysId = 0;
    // A repeating base that is gone has no dates of its own any more.
    if (r.parentSysId == oldId)
        r.parentSysId = 0;
    const int rc = m_store->insert();
    if (rc != DbOk) {
        r.sysId = oldId;
        return rc;
    }
    m_savedAsNew = r.sysId;
    writeTrace(QStringLiteral("FRM:MyNotes"), QStringLiteral("entry %1 was gone: saved as new entry %2").arg(oldId).arg(r.sysId));
    return DbOk;
}

void NoteFormSession::cancel()
{
    if (m_saving) {
        // The save under way ends first, undone whole, and is not met.
        m_saving = false;
        m_series->stop();
        m_series->runToEnd();
        m_series.reset();
        rec().parentSysId = m_beforeSave.parentSysId;
        rec().lastGenerate = m_beforeSave.lastGenerate;
    }
    if (m_primed) {
        m_store->cancelPrimed();
        m_primed = false;
    }
    m_response = RequestCancelled;
}

void NoteFormSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_primed) {
        m_store->cancelPrimed();
        m_primed = false;
    }
    if (m_locked) {
        deleteMyWindow(m_ctx, WinNoteUpdate, m_lockId);
        m_locked = false;
    }
    if (m_opened)
        m_ctx.currentDrawer = m_callerDrawer;
    m_ctx.response = m_response;
}

} // namespace kn
