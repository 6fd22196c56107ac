// The kept log totals: the table, the triggers that keep it, and its first
// filling. A log taken out of a row subtracts its sums; the row's readings
// are read again only when the log held one of them: a day's from the kept
// readings of its logs (lognamekeys.h), starting from the row's own, a
// longer period's from the 32 rows of the span below.
#include "core/dictionary/logtotals.h"

#include "core/dictionary/entrylogs.h"
#include "core/dictionary/lognamekeys.h"
#include "core/dictionary/storage.h"

#include <array>
#include <functional>
#include <map>
#include <optional>

namespace kn {

namespace {

constexpr int kSpans[] = {0, 5, 10};
constexpr int kSpanStep = 5;   // each span holds 32 periods of the span below

const QString kColumns = QStringLiteral("CATEGORYTYPE, SPAN, PERIOD, CATEGORY, LOGS, AMOUNT, EXPENSE, LOWREADING, HIGHREADING");
const QString kKey = QStringLiteral("CATEGORYTYPE, SPAN, PERIOD, CATEGORY");
// What an INSERT of rows does to a row that is there: adds the sums, and
// takes a reading the row has none of or one past its own.
const QString kAddToRow = QStringLiteral(
    "ON CONFLICT(CATEGORYTYPE, SPAN, PERIOD, CATEGORY) DO UPDATE SET LOGS = LOGS + excluded.LOGS, "
    "AMOUNT = AMOUNT + excluded.AMOUNT, EXPENSE = EXPENSE + excluded.EXPENSE, "
    "LOWREADING = CASE WHEN excluded.LOWREADING <> 0 AND (LOWREADING = 0 OR excluded.LOWREADING < LOWREADING) "
    "THEN excluded.LOWREADING ELSE LOWREADING END, "
    "HIGHREADING = CASE WHEN excluded.HIGHREADING <> 0 AND (HIGHREADING = 0 OR excluded.HIGHREADING > HIGHREADING) "
    "THEN excluded.HIGHREADING ELSE HIGHREADING END;");

QString schema() { return QLatin1String(LogFileRecord::def().schema); }

// The category the logs of entry `entry` count under.
QString categoryOf(const QString& entry)
{
    return QStringLiteral("coalesce((SELECT n.Category FROM Notes n WHERE n.SysID = %1), 0)").arg(entry);
}

// A log's share of a billable sum; r is a log ("old", "f").
QString billed(const QString& r, const char* column)
{
    return QStringLiteral("CASE WHEN %1.BILLABLE = 1 THEN %1.%2 ELSE 0 END").arg(r, QLatin1String(column));
}

// A sum that cannot fail: the exact integer while it fits 64 bits, else a
// REAL (SQLite's sum() would stop the statement with an error instead). The
// totals read a row whose sum is no integer from the logs.
QString safeSum(const QString& value)
{
    return QStringLiteral("(sum((%1) >> 32) * 4294967296 + sum((%1) & 4294967295))").arg(value);
}

// Adds (sign 1) or takes away (sign -1) the completed logs of LogFile f that
// `where` selects, as rows of `span` under the category `category`. Taking
// away leaves the readings as they are.
QString addGrouped(int span, int sign, const QString& category, const QString& where)
{
    const QString minus = sign < 0 ? QStringLiteral("-") : QString();
    const QString readings = sign < 0 ? QStringLiteral("0, 0")
                                      : QStringLiteral("coalesce(min(f.LOGTIME) FILTER (WHERE f.LOGTIME <> 0), 0), "
                                                       "coalesce(max(f.LOGTIME) FILTER (WHERE f.LOGTIME <> 0), 0)");
    return QStringLiteral(
               "INSERT INTO LogPeriodTotals(%1) SELECT f.CATEGORYTYPE, %2, f.LogDate >> %2, %3, %4count(*), %4%5, %4%6, %7 "
               "FROM LogFile f WHERE f.Pending = 0 AND (%8) GROUP BY 1, 3, 4 ")
               .arg(kColumns, QString::number(span), category, minus, safeSum(billed(QStringLiteral("f"), "ELAPSEDTIME")),
                    safeSum(billed(QStringLiteral("f"), "EXPENSE")), readings, where)
           + kAddToRow;
}

// The lowest or highest reading of the row being updated, read again: a
// day's from the kept readings of its logs, a longer period's from the rows
// of the span below. `leaving` names the logs being taken out of the row (a
// condition on k, a row of LogNameKeys): the kept readings may still hold
// them, as the triggers that keep those run in no set order beside these.
//
// Logs only leave a row when its readings are read again, so its new lowest
// reading is not below the one it has and its new highest not above: a day's
// readings in order are walked from there, past the logs of other
// categories and the ones leaving, to the first of the row's category.
QString readingAgain(int span, const char* agg, const char* column, const QString& leaving)
{
    const QString row = QStringLiteral("LogPeriodTotals");
    if (span == 0) {
        const bool low = qstrcmp(agg, "min") == 0;
        // Where the walk starts: the row's reading, or the end of the range
        // when it has none.
        const QString from = QStringLiteral("CASE WHEN %1.%2 <> 0 THEN %1.%2 ELSE %3 END")
                                 .arg(row, QLatin1String(column),
                                      low ? QStringLiteral("-9223372036854775807 - 1") : QStringLiteral("9223372036854775807"));
        // The first reading of the row's category at or past `from` in the
        // range `range` (0 is no reading), in the walk's direction.
        const auto first = [&](const QString& range) {
            return QStringLiteral("(SELECT k.LOGTIME FROM LogNameKeys k WHERE k.CATEGORYTYPE = %1.CATEGORYTYPE AND k.LogDate = %1.PERIOD "
                                  "AND %2 AND k.%3 = %1.CATEGORY AND NOT (%4) ORDER BY k.LOGTIME%5 LIMIT 1)")
                .arg(row, range, logTotalsCategoryColumn(), leaving, low ? QString() : QStringLiteral(" DESC"));
        };
        // The lowest is the first below 0 or else the first above it, the
        // highest the other way round.
        if (low)
            return QStringLiteral("coalesce(%1, %2, 0)")
                .arg(first(QStringLiteral("k.LOGTIME BETWEEN %1 AND -1").arg(from)),
                     first(QStringLiteral("k.LOGTIME >= max(%1, 1)").arg(from)));
        return QStringLiteral("coalesce(%1, %2, 0)")
            .arg(first(QStringLiteral("k.LOGTIME BETWEEN 1 AND %1").arg(from)), first(QStringLiteral("k.LOGTIME <= min(%1, -1)").arg(from)));
    }
    return QStringLiteral("coalesce((SELECT %1(d.%2) FROM LogPeriodTotals d WHERE d.CATEGORYTYPE = %3.CATEGORYTYPE AND d.SPAN = %4 "
                          "AND d.PERIOD BETWEEN %3.PERIOD << %5 AND (%3.PERIOD << %5) + %6 AND d.CATEGORY = %3.CATEGORY "
                          "AND d.%2 <> 0), 0)")
        .arg(QLatin1String(agg), QLatin1String(column), row, QString::number(span - kSpanStep), QString::number(kSpanStep),
             QString::number((1 << kSpanStep) - 1));
}

// Reads both readings of the rows `where` selects again, without the logs `leaving` names.
QString readingsAgain(int span, const QString& where, const QString& leaving)
{
    return QStringLiteral("UPDATE LogPeriodTotals SET LOWREADING = %1, HIGHREADING = %2 WHERE %3;")
        .arg(readingAgain(span, "min", "LOWREADING", leaving), readingAgain(span, "max", "HIGHREADING", leaving), where);
}

// Takes the completed log `old` out of its rows.
QString removeLog()
{
    QString out;
    for (const int span : kSpans) {
        const QString row = QStringLiteral("CATEGORYTYPE = old.CATEGORYTYPE AND SPAN = %1 AND PERIOD = old.LogDate >> %1 AND CATEGORY = %2 "
                                           "AND old.Pending = 0")
                                .arg(QString::number(span), categoryOf(QStringLiteral("old.MYNSYSID")));
        out += QStringLiteral("UPDATE LogPeriodTotals SET LOGS = LOGS - 1, AMOUNT = AMOUNT - %2, EXPENSE = EXPENSE - %3 WHERE %1;"
                              "DELETE FROM LogPeriodTotals WHERE %1 AND LOGS <= 0;")
                   .arg(row, billed(QStringLiteral("old"), "ELAPSEDTIME"), billed(QStringLiteral("old"), "EXPENSE"));
        out += readingsAgain(span, row + QStringLiteral(" AND old.LOGTIME <> 0 AND old.LOGTIME IN (LOWREADING, HIGHREADING)"),
                             QStringLiteral("k.SYSID = old.SYSID"));
    }
    return out;
}

// Adds the completed log `logId` (which is in the table) to its rows.
QString addLog(const QString& logId)
{
    QString out;
    for (const int span : kSpans)
        out += addGrouped(span, 1, categoryOf(QStringLiteral("f.MYNSYSID")), QStringLiteral("f.SYSID = %1").arg(logId));
    return out;
}

// Takes the completed logs `logs` (a condition on f, a row of LogFile) out of
// the rows of category `from` (an expression of f): their sums, the rows
// left empty, and the readings of the rows they were in (rows(span, also),
// with also a further condition on f) read again without them (`leaving`, a
// condition on k). One statement an item.
QStringList takeLogsOut(const QString& logs, const QString& from, const std::function<QString(int, const QString&)>& rows,
                        const QString& leaving)
{
    QStringList out;
    for (const int span : kSpans)
        out += addGrouped(span, -1, from, logs);
    for (const int span : kSpans) {
        out += QStringLiteral("DELETE FROM LogPeriodTotals WHERE %1 AND LOGS <= 0;").arg(rows(span, QString()));
        out += readingsAgain(span, rows(span, QStringLiteral(" AND f.LOGTIME <> 0")), leaving);
    }
    return out;
}

// Takes the logs of entry `entry` out of the rows of category `from`.
QStringList takeLogsOutStatements(const QString& entry, const QString& from)
{
    const QString logs = QStringLiteral("f.MYNSYSID = %1").arg(entry);
    // The rows of `from` that held the entry's logs.
    const auto rows = [&](int span, const QString& also) {
        return QStringLiteral("SPAN = %1 AND CATEGORY = %2 AND (CATEGORYTYPE, PERIOD) IN "
                              "(SELECT f.CATEGORYTYPE, f.LogDate >> %1 FROM LogFile f WHERE %3 AND f.Pending = 0%4)")
            .arg(QString::number(span), from, logs, also);
    };
    return takeLogsOut(logs, from, rows, QStringLiteral("k.MYNSYSID = %1").arg(entry));
}

// Moves the logs of entry `entry` from category `from` to category `to`, one
// statement an item.
QStringList moveLogStatements(const QString& entry, const QString& from, const QString& to)
{
    QStringList out = takeLogsOutStatements(entry, from);
    const QString logs = QStringLiteral("f.MYNSYSID = %1").arg(entry);
    for (const int span : kSpans)
        out += addGrouped(span, 1, to, logs);
    return out;
}

// An entry's change moves its logs only when it has any; the move is
// written after the entry's statement (entrylogs.h), so that an entry saved
// alone writes the entries' file alone.
QString hasLogs(const char* entry)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM LogFile f WHERE f.MYNSYSID = %1 AND f.Pending = 0)").arg(QLatin1String(entry));
}

// The sum of a kept column over rows, exact while every part is an integer.
QString sumOfRows(const QString& column)
{
    return QStringLiteral("CASE WHEN min(typeof(%1)) = 'integer' AND max(typeof(%1)) = 'integer' THEN %2 ELSE total(%1) END")
        .arg(column, safeSum(column));
}

} // namespace

QString logTotalsTable() { return schema() + QStringLiteral(".LogPeriodTotals"); }

int logLongestSpan() { return kSpans[std::size(kSpans) - 1]; }

std::vector<LogPeriodRun> logPeriodRuns(int64_t begin, int64_t end)
{
    std::vector<LogPeriodRun> out;
    if (end < begin)
        return out;
    // The days lo..hi-1 are left; both are whole periods of the span at hand.
    int64_t lo = begin, hi = end + 1;
    for (size_t i = 0; i < std::size(kSpans); ++i) {
        const int span = kSpans[i];
        if (i + 1 == std::size(kSpans)) {
            out.push_back({span, lo >> span, (hi >> span) - 1});
            break;
        }
        const int next = kSpans[i + 1];
        const int64_t loUp = ((lo + (int64_t(1) << next) - 1) >> next) << next;
        const int64_t hiDown = (hi >> next) << next;
        if (loUp >= hiDown) {
            out.push_back({span, lo >> span, (hi >> span) - 1});
            break;
        }
        if (lo < loUp)
            out.push_back({span, lo >> span, (loUp >> span) - 1});
        if (hiDown < hi)
            out.push_back({span, hiDown >> span, (hi >> span) - 1});
        lo = loUp;
        hi = hiDown;
    }
    return out;
}

QStringList logTotalsSchema()
{
    const QString s = schema();
    QStringList out = {
        // Version 5 kept the totals of each entry by triggers of the file's own.
        QStringLiteral("DROP TRIGGER IF EXISTS %1.LOG_TotalsOnInsert").arg(s),
        QStringLiteral("DROP TRIGGER IF EXISTS %1.LOG_TotalsOnDelete").arg(s),
        QStringLiteral("DROP TRIGGER IF EXISTS %1.LOG_TotalsOnUpdate").arg(s),
        QStringLiteral("DROP TABLE IF EXISTS %1.LogTotals").arg(s),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.LogPeriodTotals(CATEGORYTYPE INTEGER NOT NULL, SPAN INTEGER NOT NULL, "
                       "PERIOD INTEGER NOT NULL, CATEGORY INTEGER NOT NULL, LOGS INTEGER NOT NULL, AMOUNT INTEGER NOT NULL, "
                       "EXPENSE INTEGER NOT NULL, LOWREADING INTEGER NOT NULL, HIGHREADING INTEGER NOT NULL, "
                       "PRIMARY KEY(%2)) WITHOUT ROWID").arg(s, kKey),
        QStringLiteral("DELETE FROM %1.LogPeriodTotals").arg(s),
        // The days from the logs, each joined once to its entry; the longer
        // periods from the days.
        QStringLiteral("INSERT INTO %1.LogPeriodTotals(%2) SELECT f.CATEGORYTYPE, 0, f.LogDate, coalesce(n.Category, 0), count(*), %3, %4, "
                       "coalesce(min(f.LOGTIME) FILTER (WHERE f.LOGTIME <> 0), 0), coalesce(max(f.LOGTIME) FILTER (WHERE f.LOGTIME <> 0), 0) "
                       "FROM %1.LogFile f LEFT JOIN %5 n ON n.SysID = f.MYNSYSID WHERE f.Pending = 0 GROUP BY 1, 3, 4")
            .arg(s, kColumns, safeSum(billed(QStringLiteral("f"), "ELAPSEDTIME")), safeSum(billed(QStringLiteral("f"), "EXPENSE")),
                 qualifiedTable(NotesRecord::def())),
    };
    for (size_t i = 1; i < std::size(kSpans); ++i)
        out << QStringLiteral("INSERT INTO %1.LogPeriodTotals(%2) SELECT CATEGORYTYPE, %3, PERIOD >> %4, CATEGORY, sum(LOGS), %5, %6, "
                              "coalesce(min(LOWREADING) FILTER (WHERE LOWREADING <> 0), 0), "
                              "coalesce(max(HIGHREADING) FILTER (WHERE HIGHREADING <> 0), 0) "
                              "FROM %1.LogPeriodTotals WHERE SPAN = %7 GROUP BY CATEGORYTYPE, PERIOD >> %4, CATEGORY")
                   .arg(s, kColumns, QString::number(kSpans[i]), QString::number(kSpanStep), sumOfRows(QStringLiteral("AMOUNT")),
                        sumOfRows(QStringLiteral("EXPENSE")), QString::number(kSpans[i - 1]));
    return out;
}

QString createLogTotalsEntryInsertTrigger()
{
    return QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogTotalsOnEntryInsert AFTER INSERT ON %1 "
                          "WHEN new.Category <> 0 AND %2 BEGIN %3 END")
        .arg(qualifiedTable(NotesRecord::def()), hasLogs("new.SysID"),
             followEntryCategory(QStringLiteral("new.SysID"), QStringLiteral("0"), QStringLiteral("new.Category")));
}

QString dropLogTotalsEntryInsertTrigger() { return QStringLiteral("DROP TRIGGER IF EXISTS temp.kn_LogTotalsOnEntryInsert"); }

QStringList logTotalsMoveEntryLogs()
{
    QStringList out = moveLogStatements(QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3"));
    for (QString& st : out)
        st.chop(1);   // the ";" that ends it in a trigger's body
    return out;
}

namespace {

const QString kMovingDays = QStringLiteral("temp.kn_moving_days");

// The moved logs summed by drawer, day, the category they leave and the one
// their entry has now, into kMovingDays (which is empty): the statement.
QString sumMovedLogsStatement(const QString& moved)
{
    return QStringLiteral("INSERT INTO %1 SELECT f.CATEGORYTYPE, f.LogDate, m.FROMCAT, m.TOCAT, count(*), %2, %3, "
                          "coalesce(min(f.LOGTIME) FILTER (WHERE f.LOGTIME <> 0), 0), coalesce(max(f.LOGTIME) FILTER (WHERE f.LOGTIME <> 0), 0) "
                          "FROM %4 m CROSS JOIN %5 f WHERE m.MOVED AND f.MYNSYSID = m.ID AND f.Pending = 0 GROUP BY 1, 2, 3, 4")
        .arg(kMovingDays, safeSum(billed(QStringLiteral("f"), "ELAPSEDTIME")), safeSum(billed(QStringLiteral("f"), "EXPENSE")), moved,
             qualifiedTable(LogFileRecord::def()));
}

// What safeSum() gives for the halves of a sum: the exact integer, or
// nothing where SQLite would give a REAL.
std::optional<int64_t> joinedSum(int64_t high, int64_t low)
{
    int64_t shifted = 0, out = 0;
    if (__builtin_mul_overflow(high, int64_t(4294967296), &shifted) || __builtin_add_overflow(shifted, low, &out))
        return std::nullopt;
    return out;
}

// The same sums, read from the moved logs once and added up here: the
// statement's grouping and its expressions cost more than reading the logs.
// NotHere (and nothing written) where a value is not an integer or a sum
// would not be one, which the statement then sums as it always does; Failed
// with the database's error in db.
enum class Summed { Done, NotHere, Failed };
Summed sumMovedLogsHere(SqlDatabase& db, const QString& moved)
{
    SqlStatement* read = db.prepare(QStringLiteral("SELECT f.CATEGORYTYPE, f.LogDate, m.FROMCAT, m.TOCAT, f.BILLABLE, f.ELAPSEDTIME, f.EXPENSE, "
                                                   "f.LOGTIME FROM %1 m CROSS JOIN %2 f WHERE m.MOVED AND f.MYNSYSID = m.ID AND f.Pending = 0")
                                        .arg(moved, qualifiedTable(LogFileRecord::def())));
    if (!read)
        return Summed::Failed;
    struct Sums {
        int64_t logs = 0, amountHigh = 0, amountLow = 0, expenseHigh = 0, expenseLow = 0, low = 0, high = 0;
    };
    std::map<std::array<int64_t, 4>, Sums> days;
    read->bind({});
    int rc;
    while ((rc = read->step()) == 1) {
        for (int c = 0; c < 8; ++c)
            if (!read->columnIsInteger(c)) {
                read->reset();
                return Summed::NotHere;
            }
        Sums& d = days[{read->columnInt(0), read->columnInt(1), read->columnInt(2), read->columnInt(3)}];
        ++d.logs;
        if (read->columnInt(4) == 1) {
            const int64_t amount = read->columnInt(5), expense = read->columnInt(6);
            d.amountHigh += amount >> 32;
            d.amountLow += amount & 4294967295;
            d.expenseHigh += expense >> 32;
            d.expenseLow += expense & 4294967295;
        }
        if (const int64_t reading = read->columnInt(7); reading != 0) {
            d.low = d.low == 0 ? reading : std::min(d.low, reading);
            d.high = d.high == 0 ? reading : std::max(d.high, reading);
        }
    }
    read->reset();
    if (rc < 0)
        return Summed::Failed;
    SqlStatement* put = db.prepare(QStringLiteral("INSERT INTO %1 VALUES(?,?,?,?,?,?,?,?,?)").arg(kMovingDays));
    if (!put)
        return Summed::Failed;
    for (const auto& [key, d] : days) {
        const std::optional<int64_t> amount = joinedSum(d.amountHigh, d.amountLow), expense = joinedSum(d.expenseHigh, d.expenseLow);
        if (!amount || !expense) {
            if (!db.exec(QStringLiteral("DELETE FROM ") + kMovingDays))
                return Summed::Failed;
            return Summed::NotHere;
        }
        put->bind({key[0], key[1], key[2], key[3], d.logs, *amount, *expense, d.low, d.high});
        const bool ok = put->step() >= 0;
        put->reset();
        if (!ok)
            return Summed::Failed;
    }
    return Summed::Done;
}

// Takes the summed days (kMovingDays) out of the rows of the categories the
// logs leave and adds them to those of the categories they join.
QStringList moveEntriesLogsStatements(const QString& moved)
{
    const QString& days = kMovingDays;
    QStringList out;
    // Each span's rows of the days, under the category `category`, added
    // (sign 1, with their readings) or taken away.
    const auto fromDays = [&](int span, int sign, const char* category) -> QString {
        const QString minus = sign < 0 ? QStringLiteral("-") : QString();
        const QString readings = sign < 0 ? QStringLiteral("0, 0")
                                          : QStringLiteral("coalesce(min(LOWREADING) FILTER (WHERE LOWREADING <> 0), 0), "
                                                           "coalesce(max(HIGHREADING) FILTER (WHERE HIGHREADING <> 0), 0)");
        return QStringLiteral("INSERT INTO LogPeriodTotals(%1) SELECT CATEGORYTYPE, %2, LogDate >> %2, %3, %4sum(LOGS), %4%5, %4%6, %7 "
                              "FROM %8 WHERE 1 GROUP BY 1, 3, 4 ")
                   .arg(kColumns, QString::number(span), QLatin1String(category), minus, sumOfRows(QStringLiteral("AMOUNT")),
                        sumOfRows(QStringLiteral("EXPENSE")), readings, days)
               + kAddToRow;
    };
    for (const int span : kSpans)
        out += fromDays(span, -1, "FROMCAT");
    // The rows the moved logs were in, each under the category its entry had.
    const auto rows = [&](int span, const char* also) {
        return QStringLiteral("SPAN = %1 AND (CATEGORYTYPE, PERIOD, CATEGORY) IN (SELECT d.CATEGORYTYPE, d.LogDate >> %1, d.FROMCAT FROM %2 d "
                              "WHERE 1%3)")
            .arg(QString::number(span), days, QLatin1String(also));
    };
    for (const int span : kSpans) {
        out += QStringLiteral("DELETE FROM LogPeriodTotals WHERE %1 AND LOGS <= 0;").arg(rows(span, ""));
        out += readingsAgain(span, rows(span, " AND d.HIGHREADING <> 0"),
                             QStringLiteral("k.MYNSYSID IN (SELECT ID FROM %1 WHERE MOVED)").arg(moved));
    }
    for (const int span : kSpans)
        out += fromDays(span, 1, "TOCAT");
    out += QStringLiteral("DELETE FROM %1;").arg(days);
    for (QString& st : out)
        st.chop(1);
    return out;
}

} // namespace

bool logTotalsMoveEntriesLogs(SqlDatabase& db, const QString& moved)
{
    // The moved logs are read out of the log file once and summed by drawer,
    // day, the category they leave and the one their entry has now: a few
    // thousand rows however many logs moved, from which each span's rows are
    // taken out and added, in place of reading every moved log from the file
    // for each of some twelve statements.
    if (!db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kn_moving_days(CATEGORYTYPE INTEGER, LogDate INTEGER, FROMCAT INTEGER, "
                                "TOCAT INTEGER, LOGS INTEGER, AMOUNT, EXPENSE, LOWREADING INTEGER, HIGHREADING INTEGER)"))
        || !db.exec(QStringLiteral("DELETE FROM ") + kMovingDays))
        return false;
    const Summed summed = sumMovedLogsHere(db, moved);
    if (summed == Summed::Failed || (summed == Summed::NotHere && !db.run(sumMovedLogsStatement(moved), {})))
        return false;
    for (const QString& sql : moveEntriesLogsStatements(moved))
        if (!db.run(sql, {}))
            return false;
    return true;
}

QStringList logTotalsTakeEntryLogsOut()
{
    QStringList out = takeLogsOutStatements(QStringLiteral("?1"), QStringLiteral("?2"));
    for (QString& st : out)
        st.chop(1);
    return out;
}

QStringList logTotalsTriggers()
{
    const QString logs = qualifiedTable(LogFileRecord::def());
    const QString notes = qualifiedTable(NotesRecord::def());
    const QString changed = QStringLiteral(
        "old.CATEGORYTYPE IS NOT new.CATEGORYTYPE OR old.MYNSYSID IS NOT new.MYNSYSID OR old.BILLABLE IS NOT new.BILLABLE "
        "OR old.LogDate IS NOT new.LogDate OR old.LOGTIME IS NOT new.LOGTIME OR old.ELAPSEDTIME IS NOT new.ELAPSEDTIME "
        "OR old.EXPENSE IS NOT new.EXPENSE OR old.Pending IS NOT new.Pending");
    return {
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogTotalsOnInsert AFTER INSERT ON %1 WHEN new.Pending = 0 BEGIN %2 END")
            .arg(logs, addLog(QStringLiteral("new.SYSID"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogTotalsOnDelete AFTER DELETE ON %1 WHEN old.Pending = 0 BEGIN %2 END")
            .arg(logs, removeLog()),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogTotalsOnUpdate AFTER UPDATE OF CATEGORYTYPE, MYNSYSID, BILLABLE, LogDate, "
                       "LOGTIME, ELAPSEDTIME, EXPENSE, Pending ON %1 WHEN (old.Pending = 0 OR new.Pending = 0) AND (%2) BEGIN %3 %4 END")
            .arg(logs, changed, removeLog(), addLog(QStringLiteral("new.SYSID"))),
        createLogTotalsEntryInsertTrigger(),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogTotalsOnEntryDelete AFTER DELETE ON %1 "
                       "WHEN old.Category <> 0 AND %2 BEGIN %3 END")
            .arg(notes, hasLogs("old.SysID"),
                 followEntryCategory(QStringLiteral("old.SysID"), QStringLiteral("old.Category"), QStringLiteral("0"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS kn_LogTotalsOnEntryUpdate AFTER UPDATE OF Category ON %1 "
                       "WHEN old.Category IS NOT new.Category AND %2 BEGIN %3 END")
            .arg(notes, hasLogs("new.SysID"),
                 followEntryCategory(QStringLiteral("new.SysID"), QStringLiteral("old.Category"), QStringLiteral("new.Category"))),
    };
}

} // namespace kn
