/*
 * Holds the rules that records obey on their way through the managers: defaults for new rows,
 * checks of single fields, and work done around writes. installRecordRules hangs them on the
 * managers as hooks. An entry being inserted or updated first gets its derived fields from
 * applyNoteRules, then its Remind row is brought in step; deleting it takes that row away.
 * Category writes are repeated on the CategoriesDisk cursor. The helpers load the managers' own
 * record buffers, so what a caller had in the Remind or CategoriesDisk buffer is lost.
 */
#include "core/dictionary/recordrules.h"

#include "core/dictionary/managers.h"
#include "core/registry/registry.h"
#include "core/settings/drawerlook.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"

#include <algorithm>
#include <memory>

namespace kn {

namespace {

// Drops trailing blanks only; leading ones stay, unlike with trimmed().
QString rtrimmed(const QString& s)
{
    QString t = s;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

// The value is looked up with brackets around it, so only a whole item matches: "2" is sought as
// "]2[" and found in "]0[]1[]2[]3[", while "12" or an empty value is not. The list text only words
// the message.
FieldCheck listCheck(const QString& value, const QString& allowed, const QString& field, const QString& list)
{
    if (allowed.contains(QString(QLatin1Char(']') + value + QLatin1Char('['))))
        return {};
    return {false, QStringLiteral("Value Error"),
            QStringLiteral("The value of %1 must be in the list : %2.").arg(field, list)};
}

FieldCheck rangeCheck(int64_t value, int64_t low, int64_t high, const QString& field)
{
    if (low <= value && value <= high)
        return {};
    return {false, QStringLiteral("Range Error"),
            QStringLiteral("The value of %1 must be in range %2 .. %3.").arg(field).arg(low).arg(high)};
}

const QString kProgramList = QStringLiteral("' None ',' Internet ','  Document ',' Application'");
const QString kProgramAllowed = QStringLiteral("]0[]1[]2[]3[");

int todayOf(Context& ctx) { return dayNumberFromDate(ctx.program().clock().today()); }

// Today for a hook that runs once for each entry a run writes (a Move of
// tens of thousands of dates runs the update hook for each): the system
// clock's today turns the time into the local zone's each time it is read,
// so it is read at most once a second, and again as soon as the day it was
// read in has ended. Any other clock (a test's) is read each time.
class HookToday {
public:
    int of(Context& ctx)
    {
        const Clock& clock = ctx.program().clock();
        if (!dynamic_cast<const SystemClock*>(&clock))
            return todayOf(ctx);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A clock set back before the last reading also forces a new one. At the first call
        // m_until is -1, so the initial m_day is not used.
        if (now >= m_from && now < m_until)
            return m_day;
        const QDateTime local = clock.now();
        m_day = dayNumberFromDate(local.date());
        m_from = now;
        // Read at 23:59:59.700, the day is kept for 300 ms, to midnight, and not for the full
        // second.
        m_until = std::min(now + 1000, QDateTime(local.date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch());
        return m_day;
    }

private:
    qint64 m_from = 0;
    qint64 m_until = -1;
    int m_day = 0;
};

// Whether the entry's reminder belongs in today's Remind rows: its day (date
// less days prior) is today, or its first moment (time less minutes prior)
// falls before that day's midnight, today.
bool dueToday(const NotesRecord& e, int today)
{
    const int day = e.nDate - e.daysPrior;
    if (day == today)
        return true;
    constexpr int64_t kDayMs = 86400000;
    // time counts hundredths of a second with 1 at midnight, so 360000 is 3599990 ms, just before
    // 1:00; a time of 0 is taken as midnight.
    const int64_t ms = (e.time > 0 ? int64_t(e.time - 1) * 10 : 0) - int64_t(e.minutesPrior) * 60000;
    // Integer division truncates towards zero, so the added term makes it round down. At 360000
    // with 90 minutes prior, ms is -1800010 and shift is -1: the reminder belongs to the day
    // before.
    const int64_t shift = ms < 0 ? (ms - kDayMs + 1) / kDayMs : 0;
    return day + shift == today;
}

// Whether the row's reminder moment is the entry's (a fired row stays fired then).
bool sameMoment(const RemindRecord& r, const NotesRecord& e)
{
    return r.nDate == e.nDate && r.time == e.time && r.minutesPrior == e.minutesPrior && r.daysPrior == e.daysPrior
        && r.remindAt == e.remindAt;
}

void addRemindRow(Managers& m, const NotesRecord& e)
{
    // Priming fills the row from the Remind defaults, so the entry is copied over it afterwards,
    // its sysId included. A failure at either step abandons the primed row without telling the
    // caller.
    if (m.remind.primeRecord() == DbOk) {
        remindFromEntry(m.remind.rec(), e);
        if (m.remind.insert() == DbOk)
            return;
    }
    m.remind.cancelAutoInc();
}

void removeRemindRow(Managers& m, int32_t entryId)
{
    // The cleared buffer with just sysId set serves as the search key; an entry that has no row
    // needs nothing more.
    m.remind.rec() = RemindRecord{};
    m.remind.rec().sysId = entryId;
    if (m.remind.tryFetch() == DbOk)
        m.remind.remove();
}

// Keeps the entry's Remind row in step before the entry is rewritten.
void remindUpkeep(Managers& m, const NotesRecord& e, int today)
{
    if (!e.reminder) {
        removeRemindRow(m, e.sysId);
        return;
    }
    // An existing row is rewritten whatever its new day; only a missing one is weighed against
    // today.
    m.remind.rec() = RemindRecord{};
    m.remind.rec().sysId = e.sysId;
    if (m.remind.tryFetch() == DbOk) {
        RemindRecord& r = m.remind.rec();
        // This must be settled before remindFromEntry overwrites both the marker and the old
        // moment. An entry edited without moving its reminder keeps the marker; a moved one loses
        // it.
        const bool keepFired = r.documentName.trimmed() == reminderDoneMarker() && sameMoment(r, e);
        remindFromEntry(r, e);
        if (keepFired)
            r.documentName = reminderDoneMarker();
        if (m.remind.update() != DbOk)
            myMessage(QStringLiteral("Error Updating Remind from Note Update"), QStringLiteral("Error"), {},
                      MessageButton::Ok);
    } else if (dueToday(e, today)) {
        addRemindRow(m, e);
    }
}

bool isNoCategoryRow(const CategoryRecord& c) { return rtrimmed(c.decription) == noCategoryText(); }

// The "no category" rows are not copied to disk, here or in the two functions below.
void mirrorInsert(Managers& m, const CategoryRecord& c)
{
    if (isNoCategoryRow(c))
        return;
    auto& disk = m.categoriesDiskCursor;
    disk.rec() = c;
    if (disk.add() != DbOk)
        myMessage(QStringLiteral("Unable to Add CategoriesDisk|") + disk.storage().lastErrorText(), QStringLiteral("Error"), {},
                  MessageButton::Ok);
}

void mirrorUpdate(Managers& m, const CategoryRecord& c)
{
    if (isNoCategoryRow(c))
        return;
    auto& disk = m.categoriesDiskCursor;
    // The stored row is found by sysId first and the other fields are then laid over it. When it
    // is missing, a message is shown and no row is added in its place.
    disk.rec() = CategoryRecord{};
    disk.rec().sysId = c.sysId;
    if (disk.fetch(0) != DbOk) {
        myMessage(QStringLiteral("Unable to Access CategoriesDisk"), QStringLiteral("Error"), {}, MessageButton::Ok);
        return;
    }
    disk.rec().categoryType = c.categoryType;
    disk.rec().decription = c.decription;
    disk.rec().foreColor = c.foreColor;
    disk.rec().backColor = c.backColor;
    disk.rec().hidden = c.hidden;
    if (disk.put() != DbOk)
        myMessage(QStringLiteral("Unable to Update CategoriesDisk|") + disk.storage().lastErrorText(),
                  QStringLiteral("Error"), {}, MessageButton::Ok);
}

void mirrorDelete(Managers& m, const CategoryRecord& c)
{
    if (isNoCategoryRow(c))
        return;
    auto& disk = m.categoriesDiskCursor;
    disk.rec() = CategoryRecord{};
    disk.rec().sysId = c.sysId;
    if (disk.fetch(0) != DbOk) {
        myMessage(QStringLiteral("Unable to Delete CategoriesDisk"), QStringLiteral("Error"), {}, MessageButton::Ok);
        return;
    }
    if (disk.remove() != DbOk)
        myMessage(QStringLiteral("Unable to Delete CategoriesDisk|") + disk.storage().lastErrorText(),
                  QStringLiteral("Error"), {}, MessageButton::Ok);
}

} // namespace

// ---- Record rules ----------------------------------------------------------------

void blankZeroPhones(NotesRecord& r)
{
    // "0" with or without trailing blanks is cleared; "00" and " 0" stay as they are.
    for (QString* p : {&r.phoneNumber, &r.phoneNumber2, &r.faxNumber, &r.cellNumber})
        if (rtrimmed(*p) == QStringLiteral("0"))
            p->clear();
}

// Fills blank last and first names from each other or from nName, then rebuilds nName from them,
// so filled names win over it. With both blank, "Smith, Bob" splits into "Smith" and "Bob" and
// comes back as "Smith, Bob"; "Plumber" becomes the last name alone.
void composeContactName(NotesRecord& r)
{
    if (isBlank(r.lastName) && !isBlank(r.firstName)) {
        r.lastName = r.firstName.trimmed();
        r.firstName.clear();
    } else if (isBlank(r.lastName) && isBlank(r.firstName) && !isBlank(r.nName)) {
        if (!r.nName.contains(QLatin1Char(','))) {
            r.lastName = r.nName.left(40);
        } else {
            r.nName = r.nName.trimmed();
            const int comma = int(r.nName.indexOf(QLatin1Char(',')));
            r.lastName = r.nName.left(comma).left(40);
            // Everything after the comma, the blank of the display form dropped.
            r.firstName = r.nName.mid(comma + 1).trimmed().left(40);
        }
    }
    const QString last = r.lastName.trimmed();
    const QString first = r.firstName.trimmed();
    // Two names of 40 characters would join to 82, so the result is cut to 45.
    if (!last.isEmpty() && !first.isEmpty())
        r.nName = QString(last + QStringLiteral(", ") + first).left(45);
    else if (!last.isEmpty())
        r.nName = last;
    else if (!first.isEmpty())
        r.nName = first;
    else
        r.nName.clear();
}

void applyNoteRules(NotesRecord& r, bool inserting, int today)
{
    blankZeroPhones(r);
    // Values below 8 are drawers and not dates, so they have no day number.
    r.dayNumber = int16_t(r.nDate >= 8 ? dayOf(r.nDate) : 0);
    // Only drawer 2 keeps separate last and first names; elsewhere they are wiped and nName is
    // left as it is.
    if (r.nDate != 2) {
        r.lastName.clear();
        r.firstName.clear();
    } else {
        composeContactName(r);
    }
    if (inserting)
        r.createdOn = today;
    // A repeating entry without a parent becomes its own parent, which needs sysId to be set
    // already; one that has a parent keeps it. Ending the repeat clears the link.
    if (r.parentSysId == 0 && r.repeatThisDate)
        r.parentSysId = r.sysId;
    else if (!r.repeatThisDate)
        r.parentSysId = 0;
    if (isBlank(r.noWeekends))
        r.noWeekends = QStringLiteral("1");
}

// ---- Defaults ------------------------------------------------------------------------

void notesDefaults(NotesRecord& r)
{
    r.parentSysId = 0;
    r.fixedFont = r.lrScroll = r.udScroll = r.encrypt = 0;
    r.noWeekends = QStringLiteral("1");
}

void logDefaults(LogFileRecord& r, int32_t entrySysId, int drawer)
{
    r.mynSysId = entrySysId;
    r.categoryType = drawer;
    r.billable = 0;
    r.lrScroll = r.udScroll = 1;
}

void categoryDefaults(CategoryRecord& r) { r.backColor = 16777215; }

void weekendDefaults(WeekendRecord& r) { r.code = QStringLiteral("1"); }

void calcTokenDefaults(CalcTokenRecord& r)
{
    r.protectedToken = 0;
    r.leftArrow = 0;
    r.lrScroll = r.udScroll = 0;
}

bool reminderDueToday(const NotesRecord& entry, int today) { return dueToday(entry, today); }

void remindFromEntry(RemindRecord& r, const NotesRecord& e)
{
    // Every field of the row is replaced, documentName too, so a fired marker held there is lost
    // unless the caller puts it back, as remindUpkeep does.
    r.sysId = e.sysId;
    r.nDate = e.nDate;
    r.time = e.time;
    r.popupNote = e.popupNote;
    r.minutesPrior = e.minutesPrior;
    r.daysPrior = e.daysPrior;
    r.remindAt = e.remindAt;
    r.playSound = e.playSound;
    r.executeProgram = e.executeProgram;
    r.appName = e.appName;
    r.documentName = e.documentName;
    r.internet = e.internet;
}

// ---- Field checks ------------------------------------------------------------------

FieldCheck checkNotesField(const NotesRecord& r, int field)
{
    switch (field) {
    case MynExecuteProgram:
        return listCheck(QString::number(r.executeProgram), kProgramAllowed, QStringLiteral("MYN:ExecuteProgram"), kProgramList);
    case MynMinutesPrior:
        return rangeCheck(r.minutesPrior, 0, 99999999, QStringLiteral("MYN:MinutesPrior"));
    case MynDaysPrior:
        return rangeCheck(r.daysPrior, 0, 14, QStringLiteral("MYN:DaysPrior"));
    default:
        return {};
    }
}

FieldCheck checkRemindField(const RemindRecord& r, int field)
{
    switch (field) {
    case RemMinutesPrior:
        return rangeCheck(r.minutesPrior, 0, 99999999, QStringLiteral("REM:MinutesPrior"));
    case RemDaysPrior:
        return rangeCheck(r.daysPrior, 0, 14, QStringLiteral("REM:DaysPrior"));
    case RemExecuteProgram:
        return listCheck(QString::number(r.executeProgram), kProgramAllowed, QStringLiteral("REM:ExecuteProgram"), kProgramList);
    default:
        return {};
    }
}

FieldCheck checkWeekendField(const WeekendRecord& r, int field)
{
    if (field != WeeCode)
        return {};
    return listCheck(r.code.trimmed(), QStringLiteral("]1[]2[]3[]4[]5["), QStringLiteral("WEE:Code"),
                     QStringLiteral("'1 Allow Weekends','2 Move Sat to Fri and Sun to Mon','3 Move to Friday','4 Move to "
                                    "Monday','5 Remove any Weekends'"));
}

// ---- Hooks ----------------------------------------------------------------------------

void installRecordRules(Managers& m)
{
    // ctx refers to the context itself, so the hooks may capture it by reference and still use it
    // after this call returns.
    Context& ctx = m.ctx;
    Managers* mp = &m;

    auto& notes = m.notes.hooks;
    notes.setDefaults = notesDefaults;
    notes.checkField = checkNotesField;
    notes.fieldCount = int(NotesRecord::def().fields.size());
    notes.beforeInsert = [mp, &ctx](NotesRecord& r) {
        const int today = todayOf(ctx);
        applyNoteRules(r, true, today);
        if (r.reminder && dueToday(r, today))
            addRemindRow(*mp, r);
        return true;
    };
    // The cached day sits behind a shared_ptr because of() changes it while the lambda's own
    // captures are const, and so that copies of the hook use one cache.
    notes.beforeUpdate = [mp, &ctx, hookToday = std::make_shared<HookToday>()](NotesRecord& r) {
        const int today = hookToday->of(ctx);
        applyNoteRules(r, false, today);
        remindUpkeep(*mp, r, today);
        forceNoteUpdate(ctx, r);
        return true;
    };
    notes.beforeDelete = [mp, &ctx](NotesRecord& r) {
        removeRemindRow(*mp, r.sysId);
        forceNoteDelete(ctx, r);
        return true;
    };
    // A new entry abandoned before it was completed takes the logs made for it along.
    notes.onCancel = [mp](NotesRecord& r) {
        Storage& st = mp->notes.cursor().storage();
        SqlStatement* q = st.db().prepare(QStringLiteral("SELECT SYSID FROM ") + qualifiedTable(LogFileRecord::def())
                                          + QStringLiteral(" WHERE MYNSYSID=?"));
        if (!q)
            return st.fail(DbFailed, st.db().errorText());
        // The ids are collected and the statement reset before any log is removed, so the removals
        // do not disturb a query still walking the same table.
        std::vector<int64_t> ids;
        q->bind({int64_t(r.sysId)});
        while (q->step() == 1)
            ids.push_back(q->columnInt(0));
        q->reset();
        const LogFileRecord saved = mp->logFile.rec();
        int rc = DbOk;
        for (int64_t id : ids) {
            mp->logFile.rec().sysId = int32_t(id);
            rc = mp->logFile.tryFetch(LogSysIdKey);
            if (rc == DbOk)
                rc = mp->logFile.remove();
            // The first failure ends the loop and is returned, leaving the remaining logs in
            // place.
            if (rc != DbOk)
                break;
        }
        // The loop loaded each log into LogFile's own buffer, so the caller's log is put back and
        // the cursor's position, which no longer fits it, is reset.
        mp->logFile.rec() = saved;
        mp->logFile.cursor().resetPosition();
        return rc;
    };

    auto& logs = m.logFile.hooks;
    // Outside primeLogFor newLogEntry is 0, so a log primed directly starts with mynSysId 0.
    logs.setDefaults = [mp, &ctx](LogFileRecord& r) { logDefaults(r, mp->newLogEntry, ctx.currentDrawer); };
    logs.beforeUpdate = [&ctx](LogFileRecord& r) {
        forceLogUpdate(ctx, r, false);
        return true;
    };
    logs.afterDelete = [&ctx](const LogFileRecord& r) { forceLogUpdate(ctx, r, true); };

    m.categoriesDisk.hooks.setDefaults = categoryDefaults;
    m.calcTokens.hooks.setDefaults = calcTokenDefaults;

    // Each write hook below works on the disk copy before the memory table changes and returns
    // true whatever the outcome, so a disk error is shown but does not stop the change.
    auto& cats = m.categories.hooks;
    cats.setDefaults = categoryDefaults;
    cats.beforeInsert = [mp](CategoryRecord& c) {
        mirrorInsert(*mp, c);
        return true;
    };
    cats.beforeUpdate = [mp](CategoryRecord& c) {
        mirrorUpdate(*mp, c);
        return true;
    };
    cats.beforeDelete = [mp](CategoryRecord& c) {
        mirrorDelete(*mp, c);
        return true;
    };

    auto& rem = m.remind.hooks;
    // A new Remind row starts as a copy of the entry in the Notes3 buffer (the
    // reminder loader walks the entries through Notes3).
    rem.setDefaults = [&ctx](RemindRecord& r) { remindFromEntry(r, ctx.cursors().notes3.rec()); };
    rem.checkField = checkRemindField;
    rem.fieldCount = RemFieldCount;

    auto& wee = m.weekends.hooks;
    wee.setDefaults = weekendDefaults;
    wee.checkField = checkWeekendField;
    wee.fieldCount = WeeFieldCount;
}

} // namespace kn
