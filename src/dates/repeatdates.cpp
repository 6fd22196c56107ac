#include "dates/repeatdates.h"

#include "core/dictionary/bulkentries.h"
#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/managers.h"
#include "core/dictionary/recordrules.h"
#include "core/look/message.h"
#include "core/startup/program.h"
#include "platform/daynumber.h"
#include "platform/trace.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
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
    case 5:    // the file stayed locked by another connection
    case 6:    // a table locked on this connection
    case 7:    // out of memory
    case 8:    // read-only
    case 9:    // interrupted
    case 10:   // disk I/O
    case 11:   // damaged file
    case 13:   // disk full
    case 14:   // a file (the journal) could not be opened: the folder gone
    case 26:   // not a database
        return true;
    default:
        return false;
    }
}

// The entries table, which holds a series' dates.
QString seriesTable() { return qualifiedTable(NotesRecord::def()); }

// A step of a run: a few hundred dates added, or removed, in one statement,
// so that the work a statement costs beside its rows (its own journal of the
// pages it changes, which grows with the pages and not with the rows) is
// paid once for them all; between two steps a run looks whether it is to
// stop and says how far it has come.
constexpr int kStepDates = 500;

// The removal: the base's generated entries, a step at a time. Returns false
// when the transaction is lost or a stop was asked.
bool removeGenerated(SqlDatabase& db, int32_t baseId, const std::vector<int32_t>& remindIds, DateRunGauge* gauge,
                     DateRunResult& out)
{
    // Parent id 0 marks every plain entry: no series has it.
    if (baseId <= 0)
        return true;
    const QString series = QStringLiteral(" WHERE ParentSysID=?1 AND SysID<>?1 AND Pending=0");
    // The removed dates that have a reminder row, told back once committed.
    if (!remindIds.empty()) {
        SqlStatement* member = db.prepare(QStringLiteral("SELECT 1 FROM ") + seriesTable() + series + QStringLiteral(" AND SysID=?2"));
        if (!member)
            return false;
        for (int32_t id : remindIds) {
            member->bind({int64_t(baseId), int64_t(id)});
            if (member->step() == 1)
                out.remindRemoved.push_back(id);
            member->reset();
        }
    }
    SqlStatement* del = db.prepare(QStringLiteral("DELETE FROM ") + seriesTable() + QStringLiteral(" WHERE SysID IN (SELECT SysID FROM ")
                                   + seriesTable() + series + QStringLiteral(" LIMIT ?2)"));
    if (!del) {
        out.messages.push_back({QStringLiteral("ERROR = ") + db.errorText(), QStringLiteral("Delete error")});
        return false;
    }
    for (;;) {
        if (gauge && gauge->stop)
            return false;
        del->bind({int64_t(baseId), int64_t(kStepDates)});
        const int rc = del->step();
        const int gone = rc >= 0 ? db.changes() : 0;
        del->reset();
        if (rc < 0)
            break;
        out.removed += gone;
        if (gauge)
            gauge->done += gone;
        if (gone < kStepDates)
            return true;
    }
    // A step that failed is undone whole; a failure that leaves the
    // transaction standing goes on one date at a time, each failure said.
    out.messages.push_back({QStringLiteral("ERROR = ") + db.errorText(), QStringLiteral("Delete error")});
    if (isFatal(db))
        return false;
    SqlStatement* ids = db.prepare(QStringLiteral("SELECT SysID FROM ") + seriesTable() + series);
    SqlStatement* one = db.prepare(QStringLiteral("DELETE FROM ") + seriesTable() + QStringLiteral(" WHERE SysID=?"));
    if (!ids || !one)
        return false;
    std::vector<int32_t> left;
    ids->bind({int64_t(baseId)});
    while (ids->step() == 1)
        left.push_back(int32_t(ids->columnInt(0)));
    ids->reset();
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        if (gauge && gauge->stop)
            return false;
        one->bind({int64_t(*it)});
        const int rc = one->step();
        one->reset();
        if (rc >= 0) {
            ++out.removed;
            continue;
        }
        out.messages.push_back({QStringLiteral("ERROR = ") + db.errorText(), QStringLiteral("Delete error")});
        if (isFatal(db))
            return false;
    }
    return true;
}

// The insert of `rows` generated entries in one statement: every value of the
// base entry bound once (?1 on), each row's date and day of the month from a
// list of values after them. The entries' insert triggers are set aside
// while the run adds its dates, and what they would have done is done once
// for all of them at its end (finish()).
class DateInserts {
public:
    DateInserts(SqlDatabase& db, const NotesRecord& templ) : m_db(db), m_templ(templ), m_aside(setEntryInsertTriggersAside(db)) {}

    // What the set-aside triggers would have done for the dates added; false
    // when that failed (the transaction is then to be rolled back).
    bool finish() { return !m_aside || catchUpEntryInsertTriggers(m_db, m_first, m_last); }

    // Adds the dates; false when the statement failed (it is undone whole).
    bool add(const int* dates, int rows)
    {
        SqlStatement* st = statement(rows);
        if (!st)
            return false;
        st->reset();
        const auto& fields = NotesRecord::def().fields;
        int p = 1;
        for (size_t i = 1; i < fields.size(); ++i)
            if (int(i) != kDateField && int(i) != kDayField)
                st->bindValue(p++, fieldValue(m_templ, fields[i]));
        for (int r = 0; r < rows; ++r) {
            st->bindInt(p++, dates[r]);
            st->bindInt(p++, dayOf(dates[r]));
        }
        const int rc = st->step();
        st->reset();
        if (rc < 0)
            return false;
        // The rows of one statement take the ids after the last one given.
        m_last = m_db.lastInsertRowId();
        if (m_first == 0)
            m_first = m_last - rows + 1;
        return true;
    }

private:
    // Field numbers of Notes: the date and its day of the month.
    static constexpr int kDateField = 2;
    static constexpr int kDayField = 4;

    SqlStatement* statement(int rows)
    {
        if (const auto it = m_statements.find(rows); it != m_statements.end())
            return it->second;
        const auto& fields = NotesRecord::def().fields;
        QString cols, values;
        int p = 1;
        for (size_t i = 1; i < fields.size(); ++i) {
            cols += (i > 1 ? QStringLiteral(",") : QString()) + QLatin1String(fields[i].name);
            values += i > 1 ? QStringLiteral(",") : QString();
            if (int(i) == kDateField)
                values += QStringLiteral("v.column1");
            else if (int(i) == kDayField)
                values += QStringLiteral("v.column2");
            else
                values += QStringLiteral("?%1").arg(p++);
        }
        QString list;
        for (int r = 0; r < rows; ++r, p += 2)
            list += (r ? QStringLiteral(",(?%1,?%2)") : QStringLiteral("(?%1,?%2)")).arg(p).arg(p + 1);
        // Made once for each number of rows (a run has a few: a full step, one date, its last).
        SqlStatement* st = m_db.prepare(QStringLiteral("INSERT INTO ") + seriesTable() + QStringLiteral("(") + cols
                                        + QStringLiteral(") SELECT ") + values + QStringLiteral(" FROM (VALUES ") + list
                                        + QStringLiteral(") AS v"));
        if (st)
            m_statements[rows] = st;
        return st;
    }

    SqlDatabase& m_db;
    const NotesRecord& m_templ;
    const bool m_aside;
    int64_t m_first = 0, m_last = 0;   // the row ids of the dates added
    std::map<int, SqlStatement*> m_statements;
};

// The generation walk. Returns false when the transaction is lost or a stop was asked.
bool writeGenerated(SqlDatabase& db, const NotesRecord& base, int today, DateRunGauge* gauge, const DateRunProgress& progress,
                    DateRunResult& out)
{
    if (!base.repeatThisDate || base.nDate >= base.repeatUntil) {
        out.messages.push_back({QStringLiteral("There are no repeat dates to add."), QStringLiteral("Dates were the same")});
        return true;
    }
    if (!validKind(base.specialGroup)) {
        out.messages.push_back({QStringLiteral("Invalid Special = ") + QString::number(base.specialGroup), kDebug});
        return true;
    }
    NotesRecord templ = generatedEntry(base, base.sysId, base.nDate, today);
    DateInserts inserts(db, templ);
    const int last = lastCandidate(base);
    const int total = std::max(last - base.nDate, 0);
    std::vector<int> step;
    step.reserve(kStepDates);
    int reported = 0;
    // The dates gathered so far go in; one whose insert fails is undone
    // alone (its step is tried again a date at a time) and the run goes on.
    const auto flush = [&]() {
        if (step.empty())
            return true;
        if (inserts.add(step.data(), int(step.size()))) {
            out.written += int(step.size());
            step.clear();
            return true;
        }
        if (isFatal(db))
            return false;
        for (int d : step) {
            if (inserts.add(&d, 1)) {
                ++out.written;
                continue;
            }
            out.messages.push_back({QStringLiteral("2 Error = ") + db.errorText(), kDebug});
            if (isFatal(db))
                return false;
        }
        step.clear();
        return true;
    };
    for (int d = base.nDate + 1; d <= last; ++d) {
        if (!repeatSelects(base, d))
            continue;
        const int when = base.specialGroup == RepeatEveryDay ? d : noWeekends(d, base.noWeekends);
        if (when == 0)
            continue;
        templ.nDate = when;
        if (base.reminder && reminderDueToday(templ, today)) {
            // A date due today goes in alone, so its reminder knows its id.
            if (!flush())
                return false;
            if (inserts.add(&when, 1)) {
                ++out.written;
                out.remindAdded.emplace_back(int32_t(db.lastInsertRowId()), when);
            } else {
                out.messages.push_back({QStringLiteral("2 Error = ") + db.errorText(), kDebug});
                if (isFatal(db))
                    return false;
            }
            continue;
        }
        step.push_back(when);
        if (int(step.size()) < kStepDates)
            continue;
        if (!flush())
            return false;
        const int done = d - base.nDate;
        if (gauge) {
            gauge->done += done - reported;
            if (gauge->stop)
                return false;
        }
        reported = done;
        if (progress)
            progress(done, total);
    }
    if (!flush() || !inserts.finish())
        return false;
    if (gauge)
        gauge->done += total - reported;
    if (progress)
        progress(total, total);
    return true;
}

// The number of steps a run takes, for its gauge: each date removed and each candidate walked.
int64_t runSize(SqlDatabase& db, const NotesRecord& base, bool removeOld, bool generate)
{
    int64_t n = generate ? std::max(lastCandidate(base) - base.nDate, 0) : 0;
    if (removeOld && base.sysId > 0) {
        SqlStatement* count = db.prepare(QStringLiteral("SELECT count(*) FROM ") + seriesTable()
                                         + QStringLiteral(" WHERE ParentSysID=?1 AND SysID<>?1 AND Pending=0"));
        if (count) {
            count->bind({int64_t(base.sysId)});
            if (count->step() == 1)
                n += count->columnInt(0);
            count->reset();
        }
    }
    return n;
}

// Reminders of the series, once its transaction is over.
void remindUpkeep(Context& ctx, const NotesRecord& base, const DateRunResult& run)
{
    auto& remind = ctx.program().tables().remind;
    if (!run.remindRemoved.empty()) {
        const std::set<int32_t> gone(run.remindRemoved.begin(), run.remindRemoved.end());
        remind.remove([&gone](const RemindRecord& r) { return gone.count(r.sysId) != 0; });
    }
    Managers& m = managers(ctx);
    const int today = todayOf(ctx);
    for (const auto& [id, date] : run.remindAdded) {
        NotesRecord g = generatedEntry(base, base.sysId, date, today);
        g.sysId = id;
        if (!reminderDueToday(g, today))
            continue;
        if (m.remind.primeRecord() == DbOk) {
            remindFromEntry(m.remind.rec(), g);
            if (m.remind.insert() == DbOk)
                continue;
        }
        m.remind.cancelAutoInc();
    }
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

DateRunResult writeSeries(SqlDatabase& db, const NotesRecord& base, bool removeOld, bool generate, int today,
                          const std::vector<int32_t>& remindIds, DateRunGauge* gauge, const DateRunProgress& progress)
{
    DateRunResult out;
    if (gauge)
        gauge->total = runSize(db, base, removeOld, generate);
    if (removeOld)
        out.ok = removeGenerated(db, base.sysId, remindIds, gauge, out);
    if (out.ok && generate)
        out.ok = writeGenerated(db, base, today, gauge, progress, out);
    out.stopped = gauge && gauge->stop;
    if (out.stopped)
        out.ok = false;
    return out;
}

std::vector<int32_t> remindedIds(Context& ctx)
{
    std::vector<int32_t> ids;
    for (const RemindRecord& r : ctx.program().tables().remind.rows())
        ids.push_back(r.sysId);
    return ids;
}

DateRunResult repeatWrites(Context& ctx, const NotesRecord& base, bool removeOld, bool generate,
                           const DateRunProgress& progress)
{
    return writeSeries(ctx.program().storage().db(), base, removeOld, generate, todayOf(ctx),
                       removeOld ? remindedIds(ctx) : std::vector<int32_t>{}, nullptr, progress);
}

void finishRepeatRun(Context& ctx, const NotesRecord& base, DateRunResult& result, bool committed, const QString& cause)
{
    if (!committed) {
        writeTrace(QStringLiteral("Src:GenerateDates"), QStringLiteral("run for %1 rolled back").arg(base.sysId));
        result.ok = false;
        if (!result.stopped)
            result.messages.push_back({QStringLiteral("The repeated dates could not be written")
                                           + (cause.isEmpty() ? QString() : QStringLiteral(": ") + cause)
                                           + QStringLiteral("||Nothing was changed: the entry and its dates are as they were."),
                                       QStringLiteral("Error")});
        result.written = result.removed = 0;
        result.remindAdded.clear();
        result.remindRemoved.clear();
        return;
    }
    remindUpkeep(ctx, base, result);
}

DateRunResult repeatRun(Context& ctx, const NotesRecord& base, bool removeOld, bool generate, const DateRunProgress& progress)
{
    DateRunResult out;
    if (!removeOld && !generate)
        return out;
    SqlDatabase& db = ctx.program().storage().db();
    bool committed = false;
    QString cause;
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
                cause = tx.errorText();
        } else {
            cause = db.errorText();
        }
    }
    finishRepeatRun(ctx, base, out, committed, cause);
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
