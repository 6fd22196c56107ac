// The log lists' reads. The browse joins each log to its entry and the entry's
// category with outer joins, so that logs of deleted entries and categories
// still list; the categories (kept in memory) are copied into a temporary
// table for the join and the order.
#include "notes/logs/logstore.h"

#include "core/dictionary/logtotals.h"
#include "core/dictionary/memorytables.h"
#include "core/dictionary/storage.h"

namespace kn {

namespace {

const QString kLogColumns = QStringLiteral(
    "l.SYSID, l.MYNSYSID, l.CATEGORYTYPE, l.BILLABLE, l.LogDate, l.LOGTIME, l.ELAPSEDTIME, l.EXPENSE, l.RATE, "
    "l.Description, l.DOCUMENTNAME, l.IMAGENAME, l.FIXEDFONT, l.LRSCROLL, l.UDSCROLL, l.LOGNOTE, "
    "n.NName, n.Category, c.id, c.name, c.fore, c.back, c.hidden");

LogRow readRow(SqlStatement& st)
{
    LogRow r;
    LogFileRecord& l = r.log;
    l.sysId = int32_t(st.columnInt(0));
    l.mynSysId = int32_t(st.columnInt(1));
    l.categoryType = int32_t(st.columnInt(2));
    l.billable = uint8_t(st.columnInt(3));
    l.logDate = int32_t(st.columnInt(4));
    l.logTime = int32_t(st.columnInt(5));
    l.elapsedTime = st.columnInt(6);
    l.expense = st.columnInt(7);
    l.rate = st.columnInt(8);
    l.description = st.columnText(9);
    l.documentName = st.columnText(10);
    l.imageName = st.columnText(11);
    l.fixedFont = uint8_t(st.columnInt(12));
    l.lrScroll = uint8_t(st.columnInt(13));
    l.udScroll = uint8_t(st.columnInt(14));
    l.logNote = st.columnText(15);
    r.entryName = st.columnText(16);
    r.entryCategory = int32_t(st.columnInt(17));
    r.categoryId = int32_t(st.columnInt(18));
    r.categoryName = st.columnText(19);
    r.categoryFore = int32_t(st.columnInt(20));
    r.categoryBack = int32_t(st.columnInt(21));
    r.categoryHidden = uint8_t(st.columnInt(22));
    return r;
}

QString fromJoined()
{
    return QStringLiteral(" FROM ") + qualifiedTable(LogFileRecord::def()) + QStringLiteral(" l LEFT JOIN ")
        + qualifiedTable(NotesRecord::def()) + QStringLiteral(" n ON n.SysID = l.MYNSYSID LEFT JOIN temp.kn_logcats c ON c.id = n.Category");
}

} // namespace

void LogStore::refreshCategories()
{
    SqlDatabase& db = m_storage.db();
    db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kn_logcats(id INTEGER PRIMARY KEY, name TEXT, fore INTEGER, back INTEGER, hidden INTEGER)"));
    db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kn_loghidden(id INTEGER PRIMARY KEY)"));
    db.exec(QStringLiteral("DELETE FROM temp.kn_logcats"));
    db.exec(QStringLiteral("DELETE FROM temp.kn_loghidden"));
    m_anyHidden = false;
    SqlStatement* st = db.prepare(QStringLiteral("INSERT OR REPLACE INTO temp.kn_logcats VALUES(?,?,?,?,?)"));
    if (!st)
        return;
    for (const CategoryRecord& c : m_tables.categories.rows([](const CategoryRecord& c) { return c.sysId > 0; })) {
        st->bind({int64_t(c.sysId), c.decription, int64_t(c.foreColor), int64_t(c.backColor), int64_t(c.hidden)});
        st->step();
        st->reset();
        m_anyHidden = m_anyHidden || c.hidden != 0;
    }
    // The entries of hidden categories, looked up by id for each log: far
    // cheaper than asking the entries again for every log.
    if (m_anyHidden)
        db.exec(QStringLiteral("INSERT OR IGNORE INTO temp.kn_loghidden SELECT h.SysID FROM ") + qualifiedTable(NotesRecord::def())
                + QStringLiteral(" h JOIN temp.kn_logcats hc ON hc.id = h.Category AND hc.hidden <> 0"));
}

std::vector<LogRow> LogStore::entryLogs(int32_t entryId, int begin, int end)
{
    refreshCategories();
    std::vector<SqlValue> args{int64_t(entryId)};
    QString sql = QStringLiteral("SELECT ") + kLogColumns + fromJoined() + QStringLiteral(" WHERE l.MYNSYSID = ? AND l.Pending = 0 AND NOT (l.MYNSYSID=0 AND l.LogDate=0 AND l.LOGTIME=0)");
    if (begin + end != 0) {
        sql += QStringLiteral(" AND l.LogDate >= ? AND l.LogDate <= ?");
        args.push_back(int64_t(begin));
        args.push_back(int64_t(end));
    }
    sql += QStringLiteral(" ORDER BY l.LogDate, l.LOGTIME, l.SYSID");
    return readRows(sql, args);
}

std::vector<LogRow> LogStore::readRows(const QString& sql, const std::vector<SqlValue>& args)
{
    std::vector<LogRow> out;
    SqlStatement* st = m_storage.db().prepare(sql);
    if (!st) {
        m_error = m_storage.db().errorText();
        return out;
    }
    st->bind(args);
    while (st->step() == 1)
        out.push_back(readRow(*st));
    st->reset();
    return out;
}

QString LogStore::browseWhere(const LogBrowseFilter& f, std::vector<SqlValue>& args, bool inDateOrder) const
{
    // For a page in date order the condition of the drawer-and-date index is
    // repeated, so that the index serves the range and the order; a walk over
    // every log is left to read the table in its own order.
    QString where = QStringLiteral(" WHERE l.CATEGORYTYPE = ? AND l.Pending = 0");
    if (inDateOrder)
        where += QStringLiteral(" AND NOT (l.CATEGORYTYPE=0 AND l.LogDate=0 AND l.LOGTIME=0)");
    args.push_back(int64_t(f.drawer));
    if (f.begin == f.end && f.begin != 0) {
        where += QStringLiteral(" AND l.LogDate = ?");
        args.push_back(int64_t(f.begin));
    } else if (f.begin + f.end != 0) {
        where += QStringLiteral(" AND l.LogDate >= ? AND l.LogDate <= ?");
        args.push_back(int64_t(f.begin));
        args.push_back(int64_t(f.end));
    }
    // The category part asks the entries, so a log needs no join to be
    // counted. A log whose entry or category is gone counts as not hidden.
    const QString notes = qualifiedTable(NotesRecord::def());
    if (f.category != 0) {
        where += QStringLiteral(" AND l.MYNSYSID IN (SELECT SysID FROM ") + notes + QStringLiteral(" WHERE Category = ?)");
        args.push_back(int64_t(f.category));
    } else if (m_anyHidden) {
        where += QStringLiteral(" AND l.MYNSYSID NOT IN temp.kn_loghidden");
    }
    return where;
}

std::vector<LogRow> LogStore::browsePage(const LogBrowseFilter& filter, int offset, int limit)
{
    refreshCategories();
    std::vector<SqlValue> args;
    // A column the user sorted by comes first; the browse's order breaks its ties.
    QString order;
    switch (filter.sortField) {
    case FieldDate: order = QStringLiteral("l.LogDate"); break;
    case FieldTime:
    case FieldReading: order = QStringLiteral("l.LOGTIME"); break;
    case FieldAmount: order = QStringLiteral("l.ELAPSEDTIME"); break;
    case FieldRate: order = QStringLiteral("l.RATE"); break;
    case FieldExpense: order = QStringLiteral("l.EXPENSE"); break;
    case FieldDescription: order = QStringLiteral("l.Description COLLATE NOCASE"); break;
    case FieldName: order = QStringLiteral("n.NName COLLATE NOCASE"); break;
    default: break;
    }
    if (!order.isEmpty())
        order += (filter.sortDescending ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
    const QString sql = QStringLiteral("SELECT ") + kLogColumns + fromJoined() + browseWhere(filter, args, true)
        + QStringLiteral(" ORDER BY ") + order + QStringLiteral("l.LogDate, c.name, l.Description, l.SYSID LIMIT ? OFFSET ?");
    args.push_back(int64_t(limit));
    args.push_back(int64_t(offset));
    return readRows(sql, args);
}

int LogStore::browseCount(const LogBrowseFilter& filter)
{
    refreshCategories();
    std::vector<SqlValue> args;
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(LogFileRecord::def())
                                              + QStringLiteral(" l") + browseWhere(filter, args, false));
    if (!st)
        return 0;
    st->bind(args);
    const int n = st->step() == 1 ? int(st->columnInt(0)) : 0;
    st->reset();
    return n;
}

bool LogStore::LogSums::add(const LogSums& o)
{
    if (__builtin_add_overflow(count, o.count, &count) || __builtin_add_overflow(billed, o.billed, &billed)
        || __builtin_add_overflow(billedExpense, o.billedExpense, &billedExpense))
        return false;
    if (o.lowReading != 0)
        lowReading = lowReading == 0 ? o.lowReading : std::min(lowReading, o.lowReading);
    if (o.highReading != 0)
        highReading = highReading == 0 ? o.highReading : std::max(highReading, o.highReading);
    return true;
}

std::optional<LogStore::LogSums> LogStore::logSums(const LogBrowseFilter& filter, const QString& also)
{
    std::vector<SqlValue> args;
    // One pass over the totals index. The sums are exact integers of
    // hundredths; one too large for 64 bits fails.
    SqlStatement* st = m_storage.db().prepare(
        QStringLiteral("SELECT count(*), sum(l.ELAPSEDTIME) FILTER (WHERE l.BILLABLE = 1), "
                       "sum(l.EXPENSE) FILTER (WHERE l.BILLABLE = 1), min(l.LOGTIME) FILTER (WHERE l.LOGTIME <> 0), "
                       "max(l.LOGTIME) FILTER (WHERE l.LOGTIME <> 0) FROM ")
        + qualifiedTable(LogFileRecord::def()) + QStringLiteral(" l") + browseWhere(filter, args, false) + also);
    if (!st)
        return std::nullopt;
    st->bind(args);
    std::optional<LogSums> sums;
    if (st->step() == 1)
        sums = LogSums{st->columnInt(0), st->columnInt(1), st->columnInt(2), int32_t(st->columnInt(3)), int32_t(st->columnInt(4))};
    st->reset();
    return sums;
}

std::optional<LogStore::LogSums> LogStore::keptSums(const LogBrowseFilter& f)
{
    SqlDatabase& db = m_storage.db();
    // The entries' kept totals, with the browse's category condition.
    std::vector<SqlValue> args{int64_t(f.drawer)};
    QString sql = QStringLiteral("SELECT MYNSYSID, LOGS, AMOUNT, EXPENSE, LOWREADING, HIGHREADING, FIRSTDATE, LASTDATE, "
                                 "typeof(AMOUNT) = 'integer' AND typeof(EXPENSE) = 'integer' FROM ")
        + logTotalsTable() + QStringLiteral(" WHERE CATEGORYTYPE = ?");
    if (f.category != 0) {
        sql += QStringLiteral(" AND MYNSYSID IN (SELECT SysID FROM ") + qualifiedTable(NotesRecord::def()) + QStringLiteral(" WHERE Category = ?)");
        args.push_back(int64_t(f.category));
    } else if (m_anyHidden) {
        sql += QStringLiteral(" AND MYNSYSID NOT IN temp.kn_loghidden");
    }
    SqlStatement* st = db.prepare(sql);
    if (!st)
        return std::nullopt;
    st->bind(args);
    const bool everyDate = f.begin + f.end == 0;
    LogSums sums;
    std::vector<int64_t> partly;   // entries with logs inside the range and outside it
    bool usable = true;
    int rc = 0;
    while (usable && (rc = st->step()) == 1) {
        const int64_t first = st->columnInt(6), last = st->columnInt(7);
        if (!everyDate && (last < f.begin || first > f.end))
            continue;
        if (!everyDate && (first < f.begin || last > f.end))
            partly.push_back(st->columnInt(0));
        else   // a sum past 64 bits is no integer: the logs are then summed one by one
            usable = st->columnInt(8) != 0
                && sums.add({st->columnInt(1), st->columnInt(2), st->columnInt(3), int32_t(st->columnInt(4)), int32_t(st->columnInt(5))});
    }
    st->reset();
    if (!usable || rc < 0)
        return std::nullopt;
    if (partly.empty())
        return sums;
    // Only entries partly in the range: their logs are the range's.
    if (sums.count == 0)
        return logSums(f, QString());
    if (!db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kn_logpartly(id INTEGER PRIMARY KEY)"))
        || !db.exec(QStringLiteral("DELETE FROM temp.kn_logpartly")))
        return std::nullopt;
    SqlStatement* ins = db.prepare(QStringLiteral("INSERT OR IGNORE INTO temp.kn_logpartly VALUES(?)"));
    if (!ins)
        return std::nullopt;
    for (const int64_t id : partly) {
        ins->reset();
        ins->bindInt(1, id);
        if (ins->step() < 0) {
            ins->reset();
            return std::nullopt;
        }
    }
    ins->reset();
    const std::optional<LogSums> rest = logSums(f, QStringLiteral(" AND l.MYNSYSID IN temp.kn_logpartly"));
    if (!rest || !sums.add(*rest))
        return std::nullopt;
    return sums;
}

std::optional<LogTotals> LogStore::browseTotals(const LogBrowseFilter& filter, bool tenths)
{
    refreshCategories();
    // The kept totals of the drawer's entries; when they cannot serve, one
    // pass over the totals index; when a sum there is too large for 64 bits,
    // the walk below finds which total overflowed.
    std::optional<LogSums> sums = keptSums(filter);
    if (!sums)
        sums = logSums(filter, QString());
    if (sums) {
        LogTotalsPass pass;
        pass.addGroup(sums->count, sums->billed, sums->billedExpense, sums->lowReading, sums->highReading);
        return pass.finish(tenths);
    }
    std::vector<SqlValue> args;
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT l.BILLABLE, l.ELAPSEDTIME, l.EXPENSE, l.LOGTIME FROM ")
                                              + qualifiedTable(LogFileRecord::def()) + QStringLiteral(" l") + browseWhere(filter, args, false));
    if (!st) {
        m_error = m_storage.db().errorText();
        return std::nullopt;
    }
    st->bind(args);
    LogTotalsPass pass;
    int rc;
    while ((rc = st->step()) == 1)
        pass.add(uint8_t(st->columnInt(0)), st->columnInt(1), st->columnInt(2), int32_t(st->columnInt(3)));
    st->reset();
    if (rc < 0) {
        m_error = m_storage.db().errorText();
        return std::nullopt;
    }
    return pass.finish(tenths);
}

std::optional<LogStore::Reading> LogStore::latestReading(int drawer)
{
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT SYSID, LogDate, LOGTIME FROM ") + qualifiedTable(LogFileRecord::def())
                                              + QStringLiteral(" WHERE CATEGORYTYPE = ? AND LOGTIME <> 0 AND Pending = 0 AND NOT (CATEGORYTYPE=0 AND LogDate=0 AND LOGTIME=0) ORDER BY LogDate DESC, LOGTIME DESC LIMIT 1"));
    if (!st)
        return std::nullopt;
    st->bind({int64_t(drawer)});
    std::optional<Reading> r;
    if (st->step() == 1)
        r = Reading{int32_t(st->columnInt(0)), int32_t(st->columnInt(1)), int32_t(st->columnInt(2))};
    st->reset();
    return r;
}

} // namespace kn
