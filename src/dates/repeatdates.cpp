#include "dates/repeatdates.h"

#include "core/dictionary/managers.h"
#include "core/dictionary/recordrules.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"
#include "platform/trace.h"

#include <QRegularExpression>

#include <algorithm>

#include <set>

namespace kn {

namespace {

const QString kDebug = QStringLiteral("Debug");

bool monthChosen(const NotesRecord& base, int d)
{
    if (base.monthGroup == kAllMonths)
        return true;
    return (base.monthGroup & (1 << (monthOf(d) - 1))) != 0;
}

// Kind 1: month, weekday, occurrence, stopping at the first test that fails.
bool everyDaySelects(const NotesRecord& base, int d)
{
    if (!monthChosen(base, d))
        return false;
    if (base.dayGroup != kAllWeekdays && (base.dayGroup & (1 << weekday(d))) == 0)
        return false;
    if (base.weekGroup != kAllOccurrences && (base.weekGroup & occurrenceBits(d)) == 0)
        return false;
    return true;
}

bool validKind(int kind) { return kind >= RepeatEveryDay && kind <= RepeatThisDayOfMonth; }

// The last candidate of a walk: the until date, or the last day a date can
// hold when an until date was stored beyond it.
int lastCandidate(const NotesRecord& base) { return std::min<int>(base.repeatUntil, lastDayNumber()); }

int todayOf(Context& ctx) { return dayNumberFromDate(ctx.program().clock().today()); }

// SQLite's primary result codes after which the transaction cannot go on.
bool isFatal(SqlDatabase& db)
{
    if (!db.inTransaction())
        return true;
    switch (db.errorCode() & 0xff) {
    case 7:    // out of memory
    case 8:    // read-only
    case 10:   // disk I/O
    case 11:   // damaged file
    case 13:   // disk full
    case 26:   // not a database
        return true;
    default:
        return false;
    }
}

QString storageErrorText(Context& ctx)
{
    const QString t = ctx.program().storage().lastErrorText();
    return t.isEmpty() ? ctx.errorText : t;
}

// The generated entries of a base in parent-key order (parent, date, time),
// the base itself left out by a typed filter on its id.
Cursor<NotesRecord>::View seriesView(int32_t baseId)
{
    Cursor<NotesRecord>::View v;
    v.key = ParentIdKey;
    v.equal = {int64_t(baseId)};
    v.filters = {{0 /* SysID */, FilterOp::NotEqual, int64_t(baseId)}};
    return v;
}

// The removal: the view on Notes4 limited to the base's generated entries,
// read in pages and deleted from the last to the first. Returns false when
// the transaction is lost.
bool removeGenerated(Context& ctx, int32_t baseId, DateRunResult& out, std::vector<int32_t>& removedIds)
{
    // Parent id 0 marks every plain entry: no series has it.
    if (baseId <= 0)
        return true;
    Cursor<NotesRecord>& c = ctx.cursors().notes4;
    const NotesRecord saved = c.rec();
    c.setView(seriesView(baseId));
    std::vector<int32_t> ids;
    for (std::vector<NotesRecord> page = c.nextPage(512); !page.empty(); page = c.nextPage(512))
        for (const NotesRecord& r : page)
            ids.push_back(r.sysId);
    c.rec() = saved;
    c.set(0);
    Storage& st = ctx.program().storage();
    SqlDatabase& db = st.db();
    SqlStatement* del = db.prepare(QStringLiteral("DELETE FROM ") + qualifiedTable(NotesRecord::def())
                                   + QStringLiteral(" WHERE SysID=?"));
    if (!del) {
        out.messages.push_back({QStringLiteral("ERROR = ") + db.errorText(), QStringLiteral("Delete error")});
        return false;
    }
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        del->bind({int64_t(*it)});
        const int rc = del->step();
        del->reset();
        if (rc >= 0) {
            ++out.removed;
            removedIds.push_back(*it);
            continue;
        }
        out.messages.push_back({QStringLiteral("ERROR = ") + db.errorText(), QStringLiteral("Delete error")});
        if (isFatal(db))
            return false;
    }
    return true;
}

// The generation walk through Notes3. Returns false when the transaction is lost.
bool writeGenerated(Context& ctx, const NotesRecord& base, DateRunResult& out, const DateRunProgress& progress)
{
    if (!base.repeatThisDate || base.nDate >= base.repeatUntil) {
        out.messages.push_back({QStringLiteral("There are no repeat dates to add."), QStringLiteral("Dates were the same")});
        return true;
    }
    Cursor<NotesRecord>& c = ctx.cursors().notes3;
    const NotesRecord saved = c.rec();
    SqlDatabase& db = ctx.program().storage().db();
    const int today = todayOf(ctx);
    const int32_t baseId = base.sysId;
    const int last = lastCandidate(base);
    const int total = std::max(last - base.nDate, 0);
    bool ok = true;
    for (int d = base.nDate + 1; d <= last; ++d) {
        if (progress && ((d - base.nDate) & 255) == 0)
            progress(d - base.nDate, total);
        if (!validKind(base.specialGroup)) {
            out.messages.push_back({QStringLiteral("Invalid Special = ") + QString::number(base.specialGroup), kDebug});
            break;
        }
        if (!repeatSelects(base, d))
            continue;
        const int when = base.specialGroup == RepeatEveryDay ? d : noWeekends(d, base.noWeekends);
        if (when == 0)
            continue;
        c.rec() = generatedEntry(base, baseId, when, today);
        // Each date in a savepoint of its own: a failed one is undone alone.
        SqlTransaction one(db);
        if (one.ok() && c.add() == DbOk && one.commit()) {
            ++out.written;
            out.writtenIds.push_back(c.rec().sysId);
            continue;
        }
        out.messages.push_back({QStringLiteral("2 Error = ") + storageErrorText(ctx), kDebug});
        one.rollback();
        if (isFatal(db)) {
            ok = false;
            break;
        }
    }
    if (progress)
        progress(total, total);
    c.rec() = saved;
    c.resetPosition();
    return ok;
}

// Reminders of the series, once its transaction is over.
void remindUpkeep(Context& ctx, const NotesRecord& base, const std::vector<int32_t>& removedIds,
                  const std::vector<int32_t>& writtenIds)
{
    auto& remind = ctx.program().tables().remind;
    if (!removedIds.empty()) {
        const std::set<int32_t> gone(removedIds.begin(), removedIds.end());
        remind.remove([&gone](const RemindRecord& r) { return gone.count(r.sysId) != 0; });
    }
    if (!base.reminder || writtenIds.empty())
        return;
    Managers& m = managers(ctx);
    const int today = todayOf(ctx);
    Cursor<NotesRecord>& c = ctx.cursors().notes3;
    const NotesRecord saved = c.rec();
    for (int32_t id : writtenIds) {
        c.rec().sysId = id;
        if (c.fetch(SysIdKey) != DbOk || !reminderDueToday(c.rec(), today))
            continue;
        if (m.remind.primeRecord() == DbOk) {
            remindFromEntry(m.remind.rec(), c.rec());
            if (m.remind.insert() == DbOk)
                continue;
        }
        m.remind.cancelAutoInc();
    }
    c.rec() = saved;
    c.resetPosition();
}

} // namespace

int noWeekends(int date, const QString& rule)
{
    const int w = weekday(date);
    if (w >= 1 && w <= 5)
        return date;
    const bool sunday = w == 0;
    if (rule == QLatin1String("2"))
        return sunday ? date + 1 : date - 1;
    if (rule == QLatin1String("3"))
        return sunday ? date - 2 : date - 1;
    if (rule == QLatin1String("4"))
        return sunday ? date + 1 : date + 2;
    if (rule == QLatin1String("5"))
        return 0;
    return date;
}

int occurrenceBits(int date)
{
    const DateParts p = datePartsFromDayNumber(date);
    const int n = (p.day - 1) / 7 + 1;
    if (n == 4 && p.day + 7 > daysInMonth(p.month, p.year))
        return 8 | 16;
    return 1 << (n - 1);
}

bool repeatSelects(const NotesRecord& base, int d)
{
    switch (base.specialGroup) {
    case RepeatEveryDay:
        return everyDaySelects(base, d);
    case RepeatAnnual: {
        const DateParts p = datePartsFromDayNumber(d);
        return dateFromParts(p.month, p.day, yearOf(base.nDate)) == base.nDate;
    }
    case RepeatFirstOfMonth:
        return dayOf(d) == 1 && monthChosen(base, d);
    case RepeatFifteenth:
        return dayOf(d) == 15 && monthChosen(base, d);
    case RepeatEndOfMonth: {
        const DateParts p = datePartsFromDayNumber(d);
        return dateFromParts(p.month + 1, 1, p.year) == d + 1 && monthChosen(base, d);
    }
    case RepeatThisDayOfMonth:
        return dayOf(d) == dayOf(base.nDate) && monthChosen(base, d);
    default:
        return false;
    }
}

RepeatSchedule repeatSchedule(const NotesRecord& base)
{
    RepeatSchedule s;
    if (!base.repeatThisDate || base.nDate >= base.repeatUntil) {
        s.nothingToAdd = true;
        return s;
    }
    if (!validKind(base.specialGroup)) {
        s.invalidKind = base.specialGroup;
        return s;
    }
    for (int d = base.nDate + 1, last = lastCandidate(base); d <= last; ++d) {
        if (!repeatSelects(base, d))
            continue;
        const int when = base.specialGroup == RepeatEveryDay ? d : noWeekends(d, base.noWeekends);
        if (when != 0)
            s.dates.push_back(when);
    }
    return s;
}

NotesRecord generatedEntry(const NotesRecord& base, int32_t baseId, int d, int today)
{
    NotesRecord g;
    notesDefaults(g);
    g.parentSysId = baseId;
    g.nDate = d;
    g.dayNumber = int16_t(dayOf(d));
    g.createdOn = g.makeDate = g.lastGenerate = today;
    g.category = base.category;
    g.time = base.time;
    g.timeUntil = base.timeUntil;
    g.reminder = base.reminder;
    g.popupNote = base.popupNote;
    g.playSound = base.playSound;
    g.executeProgram = base.executeProgram;
    g.minutesPrior = base.minutesPrior;
    g.daysPrior = base.daysPrior;
    g.remindAt = base.remindAt;
    g.phoneNumber = base.phoneNumber;
    g.phoneNumber2 = base.phoneNumber2;
    g.faxNumber = base.faxNumber;
    g.cellNumber = base.cellNumber;
    g.firstName = base.firstName;
    g.lastName = base.lastName;
    g.nName = base.nName;
    g.documentName = base.documentName;
    g.folderName = base.folderName;
    g.eMail = base.eMail;
    g.appName = base.appName;
    g.internet = base.internet;
    g.imageName = base.imageName;
    g.address1 = base.address1;
    g.address2 = base.address2;
    g.city = base.city;
    g.state = base.state;
    g.zip = base.zip;
    g.fixedFont = base.fixedFont;
    g.lrScroll = base.lrScroll;
    g.udScroll = base.udScroll;
    g.encrypt = base.encrypt;
    copyRepeatGroup(g, base);
    g.nNote = base.nNote;
    return g;
}

DateRunResult repeatWrites(Context& ctx, const NotesRecord& base, bool removeOld, bool generate,
                           const DateRunProgress& progress)
{
    DateRunResult out;
    if (removeOld)
        out.ok = removeGenerated(ctx, base.sysId, out, out.removedIds);
    if (out.ok && generate)
        out.ok = writeGenerated(ctx, base, out, progress);
    return out;
}

void finishRepeatRun(Context& ctx, const NotesRecord& base, DateRunResult& result, bool committed)
{
    if (!committed) {
        writeTrace(QStringLiteral("Src:GenerateDates"), QStringLiteral("run for %1 rolled back").arg(base.sysId));
        result.ok = false;
        result.messages.push_back({QStringLiteral("The repeated dates could not be written; the old dates were kept."),
                                   QStringLiteral("Error")});
        result.written = result.removed = 0;
        result.writtenIds.clear();
        result.removedIds.clear();
        return;
    }
    remindUpkeep(ctx, base, result.removedIds, result.writtenIds);
}

DateRunResult repeatRun(Context& ctx, const NotesRecord& base, bool removeOld, bool generate, const DateRunProgress& progress)
{
    DateRunResult out;
    if (!removeOld && !generate)
        return out;
    SqlDatabase& db = ctx.program().storage().db();
    bool committed = false;
    {
        SqlTransaction tx(db);
        if (!tx.ok()) {
            out.ok = false;
            out.messages.push_back({QStringLiteral("ERROR = ") + db.errorText(), QStringLiteral("Delete error")});
            return out;
        }
        out = repeatWrites(ctx, base, removeOld, generate, progress);
        if (out.ok) {
            committed = tx.commit();
            if (!committed)
                out.messages.push_back({QStringLiteral("2 Error = ") + tx.errorText(), kDebug});
        }
    }
    finishRepeatRun(ctx, base, out, committed);
    return out;
}

void showDateRunMessages(const DateRunResult& result)
{
    for (const DateRunMessage& m : result.messages)
        myMessage(m.text, m.caption);
}

void generateDates(Context& ctx, int32_t baseId, const DateRunProgress& progress)
{
    NotesRecord base = managers(ctx).notes.rec();
    base.sysId = baseId;
    showDateRunMessages(repeatRun(ctx, base, false, true, progress));
}

void delGenerated(Context& ctx, int32_t baseId)
{
    NotesRecord base;
    base.sysId = baseId;
    showDateRunMessages(repeatRun(ctx, base, true, false));
}

int32_t resetGenerated(Context& ctx, int32_t oldBaseId, bool* done)
{
    return resetGenerated(ctx.program().storage().db(), oldBaseId, done);
}

int32_t resetGenerated(SqlDatabase& db, int32_t oldBaseId, bool* done)
{
    bool ignored = true;
    bool& ok = done ? *done : ignored;
    ok = true;
    if (oldBaseId <= 0)
        return 0;
    // Two statements on the parent key, not a walk that rewrites entry by
    // entry: a long series is re-parented in one pass however it is deleted.
    const QString notes = qualifiedTable(NotesRecord::def());
    SqlStatement* first = db.prepare(QStringLiteral("SELECT SysID FROM ") + notes
                                     + QStringLiteral(" WHERE Pending=0 AND ParentSysID=?1 AND SysID<>?1"
                                                      " ORDER BY ParentSysID,NDate,TIME,rowid LIMIT 1"));
    SqlStatement* repoint = db.prepare(QStringLiteral("UPDATE ") + notes
                                       + QStringLiteral(" SET ParentSysID=?2 WHERE Pending=0 AND ParentSysID=?1 AND SysID<>?1"));
    if (!first || !repoint) {
        ok = false;
        return 0;
    }
    first->bind({int64_t(oldBaseId)});
    const int step = first->step();
    const int32_t newBase = step == 1 ? int32_t(first->columnInt(0)) : 0;
    first->reset();
    if (step < 0)
        ok = false;
    if (newBase == 0)
        return 0;
    SqlTransaction tx(db);
    repoint->bind({int64_t(oldBaseId), int64_t(newBase)});
    ok = repoint->step() >= 0;
    repoint->reset();
    ok = tx.commit() && ok;
    return newBase;
}

std::optional<int32_t> parseResetGeneratedFilter(const QString& filter)
{
    static const QRegularExpression form(QStringLiteral("^\\s*NOT3:SysID\\s*<>\\s*([0-9]{1,10})\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(filter);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong id = m.captured(1).toLongLong(&ok);
    if (!ok || id <= 0 || id > INT32_MAX)
        return std::nullopt;
    return int32_t(id);
}

std::function<bool(SqlDatabase&, int32_t, const QString&)> resetGeneratedService()
{
    return [](SqlDatabase& db, int32_t baseId, const QString& filter) {
        const std::optional<int32_t> left = parseResetGeneratedFilter(filter);
        if (!left || *left != baseId) {
            writeTrace(QStringLiteral("Src:ResetGenerated"), QStringLiteral("filter not taken: ") + filter.left(99));
            return true;
        }
        bool done = true;
        resetGenerated(db, baseId, &done);
        return done;
    };
}

} // namespace kn
