// The log lists' reads. The browse joins each log to its entry and the entry's
// category with outer joins, so that logs of deleted entries and categories
// still list; the categories (kept in memory) are copied into a temporary
// table for the join and the order.
#include "notes/logs/logstore.h"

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

std::optional<LogTotals> LogStore::browseTotals(const LogBrowseFilter& filter, bool tenths)
{
    refreshCategories();
    std::vector<SqlValue> args;
    const QString from = QStringLiteral(" FROM ") + qualifiedTable(LogFileRecord::def()) + QStringLiteral(" l") + browseWhere(filter, args, false);
    // One pass over the totals index: the sums in SQL are exact integers of
    // hundredths; one too large for 64 bits fails, and the walk below then
    // finds which total overflowed.
    SqlStatement* st = m_storage.db().prepare(
        QStringLiteral("SELECT count(*), sum(l.ELAPSEDTIME) FILTER (WHERE l.BILLABLE = 1), "
                       "sum(l.EXPENSE) FILTER (WHERE l.BILLABLE = 1), max(l.LOGTIME), "
                       "min(l.LOGTIME) FILTER (WHERE l.LOGTIME <> 0)") + from);
    if (st) {
        st->bind(args);
        const int rc = st->step();
        if (rc == 1) {
            LogTotalsPass pass;
            const int64_t count = st->columnInt(0);
            if (count > 0) {
                const int32_t high = int32_t(st->columnInt(3));
                const int32_t low = st->columnIsNull(4) ? 0 : int32_t(st->columnInt(4));
                // Two rows carry the sums and the lowest and highest readings.
                pass.add(1, st->columnInt(1), st->columnInt(2), low);
                pass.add(0, 0, 0, std::max(high, low));
            }
            st->reset();
            LogTotals t = pass.finish(tenths);
            t.count = int32_t(count);
            return t;
        }
        st->reset();
    }
    st = m_storage.db().prepare(QStringLiteral("SELECT l.BILLABLE, l.ELAPSEDTIME, l.EXPENSE, l.LOGTIME") + from);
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
