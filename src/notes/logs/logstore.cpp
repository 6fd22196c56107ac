// The log lists' reads. The browse joins each log to its entry and the entry's
// category with outer joins, so that logs of deleted entries and categories
// still list; the categories (kept in memory) are copied into a temporary
// table for the join and the order.
#include "notes/logs/logstore.h"

#include "core/dictionary/lognamekeys.h"
#include "core/dictionary/logtotals.h"
#include "core/dictionary/memorytables.h"
#include "core/dictionary/storage.h"
#include "core/util/storedtext.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <tuple>

namespace kn {

namespace {

const QString kLogColumns = QStringLiteral(
    "l.SYSID, l.MYNSYSID, l.CATEGORYTYPE, l.BILLABLE, l.LogDate, l.LOGTIME, l.ELAPSEDTIME, l.EXPENSE, l.RATE, "
    "l.Description, l.DOCUMENTNAME, l.IMAGENAME, l.FIXEDFONT, l.LRSCROLL, l.UDSCROLL, l.LOGNOTE, "
    "n.NName, n.Category, c.id, c.name, c.fore, c.back, c.hidden");

// A text column as the stored text it holds, read as every record reads it.
QString storedText(const SqlStatement& st, int column) { return decodeStoredText(st.columnBlobView(column)); }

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
    l.description = storedText(st, 9);
    l.documentName = storedText(st, 10);
    l.imageName = storedText(st, 11);
    l.fixedFont = uint8_t(st.columnInt(12));
    l.lrScroll = uint8_t(st.columnInt(13));
    l.udScroll = uint8_t(st.columnInt(14));
    l.logNote = storedText(st, 15);
    r.entryName = storedText(st, 16);
    r.entryCategory = int32_t(st.columnInt(17));
    r.categoryId = int32_t(st.columnInt(18));
    r.categoryName = storedText(st, 19);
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

// SQLite's collations over UTF-8: BINARY compares the bytes, NOCASE folds
// A to Z only, and the shorter of two texts that agree as far as it goes
// comes first.
int compareText(const QByteArray& a, const QByteArray& b, bool nocase)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        auto x = uchar(a[i]), y = uchar(b[i]);
        if (nocase) {
            x = x >= 'A' && x <= 'Z' ? uchar(x + 32) : x;
            y = y >= 'A' && y <= 'Z' ? uchar(y + 32) : y;
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Each text's place among the texts under a collation; texts that collate
// equal share a place.
std::vector<int32_t> textRanks(const std::vector<QByteArray>& texts, bool nocase)
{
    std::vector<int32_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return compareText(texts[size_t(a)], texts[size_t(b)], nocase) < 0; });
    std::vector<int32_t> rank(texts.size());
    int32_t r = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || compareText(texts[size_t(order[i - 1])], texts[size_t(order[i])], nocase) != 0)
            ++r;
        rank[size_t(order[i])] = r;
    }
    return rank;
}

// Texts gathered once each, by their bytes.
struct TextSet {
    QHash<QByteArray, int32_t> index;
    std::vector<QByteArray> texts;
    int32_t add(QByteArrayView t)
    {
        // Looked up without a copy; a text seen the first time is copied.
        const auto it = index.constFind(QByteArray::fromRawData(t.data(), t.size()));
        if (it != index.cend())
            return *it;
        texts.push_back(t.toByteArray());
        return *index.insert(texts.back(), int32_t(texts.size() - 1));
    }
};

// The ranks of the entries' names (NOCASE, when asked for) and of their
// categories' names, as the browse's joins give them: -1 for an entry that
// is gone, or for no category (none, or one that is gone).
struct EntryRanks {
    std::vector<int32_t> name, category;
};

std::optional<EntryRanks> rankEntries(SqlDatabase& db, const MemoryTables& tables, const std::vector<int32_t>& entries, bool names)
{
    SqlStatement* st = db.prepare(QStringLiteral("SELECT NName, Category FROM ") + qualifiedTable(NotesRecord::def())
                                  + QStringLiteral(" WHERE SysID = ?"));
    if (!st)
        return std::nullopt;
    QHash<int32_t, QByteArray> categoryNames;
    for (const CategoryRecord& c : tables.categories.rows([](const CategoryRecord& c) { return c.sysId > 0; }))
        categoryNames.insert(c.sysId, c.decription.toUtf8());
    std::vector<QByteArray> nameTexts(entries.size());
    std::vector<bool> found(entries.size(), false);
    std::vector<int32_t> category(entries.size(), -1);
    TextSet categoryTexts;
    for (size_t i = 0; i < entries.size(); ++i) {
        st->reset();
        st->bindInt(1, entries[i]);
        if (st->step() != 1)
            continue;
        found[i] = true;
        nameTexts[i] = st->columnBlob(0);
        const auto c = categoryNames.constFind(int32_t(st->columnInt(1)));
        if (c != categoryNames.cend())
            category[i] = categoryTexts.add(*c);
    }
    st->reset();
    EntryRanks out;
    const std::vector<int32_t> categoryRank = textRanks(categoryTexts.texts, false);
    for (int32_t& c : category)
        c = c < 0 ? -1 : categoryRank[size_t(c)];
    out.category = std::move(category);
    if (names) {
        out.name = textRanks(nameTexts, true);
        for (size_t i = 0; i < entries.size(); ++i)
            out.name[i] = found[i] ? out.name[i] : -1;
    }
    return out;
}

// The browse's range as a condition on the date of the table `t` (none
// when both days are 0), its days added to `args`.
QString dateRange(const QString& t, const LogBrowseFilter& f, std::vector<SqlValue>& args)
{
    if (f.begin == f.end && f.begin != 0) {
        args.push_back(int64_t(f.begin));
        return QStringLiteral(" AND ") + t + QStringLiteral(".LogDate = ?");
    }
    if (f.begin + f.end == 0)
        return QString();
    args.insert(args.end(), {int64_t(f.begin), int64_t(f.end)});
    return QStringLiteral(" AND ") + t + QStringLiteral(".LogDate >= ? AND ") + t + QStringLiteral(".LogDate <= ?");
}

const char* numericSortColumn(int field)
{
    switch (field) {
    case FieldDate: return "l.LogDate";
    case FieldTime:
    case FieldReading: return "l.LOGTIME";
    case FieldAmount: return "l.ELAPSEDTIME";
    case FieldRate: return "l.RATE";
    case FieldExpense: return "l.EXPENSE";
    default: return nullptr;
    }
}

// How a long list sorted by a column is read in its order: the log file's
// table or the kept name order leading through the order's index, joined to
// the other (k, l); the sorted value; the table whose drawer and date the
// index holds; and what the index asks of a log.
struct KeyedSource {
    QString from;
    QString lead;       // the leading table alone
    QString key;
    QString own;
    QString condition;
    bool text = false;
};

KeyedSource keyedSource(int field)
{
    const QString logs = qualifiedTable(LogFileRecord::def());
    if (field == FieldName) {
        const QString lead = logNameKeysTable() + QStringLiteral(" k INDEXED BY ") + logNameKeysIndex();
        return {lead + QStringLiteral(" CROSS JOIN ") + logs + QStringLiteral(" l ON l.SYSID = k.SYSID"), lead, QStringLiteral("k.NAMEKEY"),
                QStringLiteral("k"), QString(), true};
    }
    const auto source = [&](const QString& index, const QString& key, const QString& condition, bool text) -> KeyedSource {
        const QString lead = logs + QStringLiteral(" l INDEXED BY ") + index;
        return {lead + QStringLiteral(" CROSS JOIN ") + logNameKeysTable() + QStringLiteral(" k ON k.SYSID = l.SYSID"), lead, key,
                QStringLiteral("l"), condition, text};
    };
    if (field == FieldDescription)
        return source(logSortIndex("Description"), QStringLiteral("l.Description COLLATE NOCASE"), QStringLiteral(" AND l.Pending = 0"), true);
    if (const char* numeric = numericSortColumn(field); numeric && field != FieldDate)
        return source(logSortIndex(numeric + 2), QLatin1String(numeric), QStringLiteral(" AND l.Pending = 0"), false);
    // The browse's own order and the date order: the date-and-time key.
    return source(QLatin1String(LogFileRecord::def().prefix) + QStringLiteral("_DATETIMEKEY"), QStringLiteral("l.LogDate"),
                  QStringLiteral(" AND l.Pending = 0 AND NOT (l.CATEGORYTYPE=0 AND l.LogDate=0 AND l.LOGTIME=0)"), false);
}

} // namespace

int64_t LogStore::writesSeen()
{
    // The writes of this connection (the temporary tables' included) and the
    // commits of any other connection to the logs' and the entries' files.
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT total_changes()"));
    int64_t mark = 0;
    if (st && st->step() == 1)
        mark = st->columnInt(0);
    if (st)
        st->reset();
    for (const char* schema : {LogFileRecord::def().schema, NotesRecord::def().schema}) {
        SqlStatement* v = m_storage.db().prepare(QStringLiteral("PRAGMA ") + QLatin1String(schema) + QStringLiteral(".data_version"));
        if (v && v->step() == 1)
            mark = mark * 1000003 + v->columnInt(0);
        if (v)
            v->reset();
    }
    return mark;
}

void LogStore::refreshCategories()
{
    // Writes by anyone but this store since it last looked make the kept
    // order of a sorted browse and the copied entries of hidden categories stale.
    if (writesSeen() != m_writesSeen) {
        m_written = true;
        m_hiddenEntriesFresh = false;
    }
    // A new opening of the files has none of the temporary tables.
    if (m_storage.generation() != m_generation) {
        m_generation = m_storage.generation();
        m_categoriesCopied = false;
        m_hiddenEntriesFresh = false;
    }
    // The categories as the joins and the order see them; copied again only
    // when one of them changed.
    const std::vector<CategoryRecord> categories = m_tables.categories.rows([](const CategoryRecord& c) { return c.sysId > 0; });
    size_t copied = categories.size();
    size_t sum = 0;
    std::vector<int32_t> hidden;
    for (const CategoryRecord& c : categories) {
        // The names order ties and the hidden ones filter: a change to either changes the sum.
        sum = sum * 31 + qHash(c.decription, size_t(c.sysId) * 2 + (c.hidden != 0));
        copied = copied * 31 + sum + qHash(std::pair(c.foreColor, c.backColor));
        if (c.hidden != 0)
            hidden.push_back(c.sysId);
    }
    std::sort(hidden.begin(), hidden.end());
    if (hidden != m_hidden)
        m_hiddenEntriesFresh = false;
    m_hidden = std::move(hidden);
    m_categorySum = sum;
    if (m_categoriesCopied && copied == m_copiedSum)
        return;
    SqlDatabase& db = m_storage.db();
    m_categoriesCopied = false;
    SqlStatement* st = nullptr;
    // Each name's place among the names (as SQLite orders them), for the
    // order by name, which compares a log's category by its place.
    std::vector<QByteArray> names;
    names.reserve(categories.size());
    for (const CategoryRecord& c : categories)
        names.push_back(c.decription.toUtf8());
    const std::vector<int32_t> ranks = textRanks(names, false);
    if (db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kn_logcats(id INTEGER PRIMARY KEY, name TEXT, fore INTEGER, back INTEGER, "
                               "hidden INTEGER, rank INTEGER)"))
        && db.exec(QStringLiteral("DELETE FROM temp.kn_logcats")))
        st = db.prepare(QStringLiteral("INSERT OR REPLACE INTO temp.kn_logcats VALUES(?,?,?,?,?,?)"));
    bool ok = st != nullptr;
    for (size_t i = 0; ok && i < categories.size(); ++i) {
        const CategoryRecord& c = categories[i];
        st->bind({int64_t(c.sysId), c.decription, int64_t(c.foreColor), int64_t(c.backColor), int64_t(c.hidden), int64_t(ranks[i])});
        ok = st->step() >= 0;
        st->reset();
    }
    m_categoriesCopied = ok;
    m_copiedSum = copied;
    // The table's own writes leave the kept order standing.
    m_writesSeen = writesSeen();
}

bool LogStore::copyHiddenEntries()
{
    if (m_hidden.empty() || m_hiddenEntriesFresh)
        return true;
    // The entries of hidden categories, looked up by id for each log of a
    // walk over a whole list: far cheaper than asking the entries again for
    // every log. Asked as a list of ids, the few hidden categories are each
    // looked up in the entries' category key; as a join, SQLite walks that key whole.
    SqlDatabase& db = m_storage.db();
    const bool ok = db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kn_loghidden(id INTEGER PRIMARY KEY)"))
        && db.exec(QStringLiteral("DELETE FROM temp.kn_loghidden"))
        && db.exec(QStringLiteral("INSERT OR IGNORE INTO temp.kn_loghidden SELECT h.SysID FROM ") + qualifiedTable(NotesRecord::def())
                   + QStringLiteral(" h WHERE h.Category IN (SELECT id FROM temp.kn_logcats WHERE hidden <> 0)"));
    if (!ok)
        m_error = db.errorText();
    m_hiddenEntriesFresh = ok;
    m_writesSeen = writesSeen();
    return ok;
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

QString LogStore::browseWhere(const LogBrowseFilter& f, std::vector<SqlValue>& args, bool inDateOrder, bool joined) const
{
    // For a page in date order the condition of the drawer-and-date index is
    // repeated, so that the index serves the range and the order; a walk over
    // every log is left to read the table in its own order.
    QString where = QStringLiteral(" WHERE l.CATEGORYTYPE = ? AND l.Pending = 0");
    if (inDateOrder)
        where += QStringLiteral(" AND NOT (l.CATEGORYTYPE=0 AND l.LogDate=0 AND l.LOGTIME=0)");
    args.push_back(int64_t(f.drawer));
    where += dateRange(QStringLiteral("l"), f, args);
    // The category part asks the entries, so a log needs no join to be
    // counted; a list that joins each log to its category anyway asks the
    // category. A log whose entry or category is gone counts as not hidden.
    const QString notes = qualifiedTable(NotesRecord::def());
    if (f.category != 0) {
        where += QStringLiteral(" AND l.MYNSYSID IN (SELECT SysID FROM ") + notes + QStringLiteral(" WHERE Category = ?)");
        args.push_back(int64_t(f.category));
    } else if (!m_hidden.empty()) {
        where += joined ? QStringLiteral(" AND coalesce(c.hidden, 0) = 0") : QStringLiteral(" AND l.MYNSYSID NOT IN temp.kn_loghidden");
    }
    return where;
}

QString LogStore::browseOrderBy(const LogBrowseFilter& filter)
{
    // A column the user sorted by comes first; the browse's order breaks its ties.
    QString order;
    if (const char* numeric = numericSortColumn(filter.sortField))
        order = QLatin1String(numeric);
    else if (filter.sortField == FieldDescription)
        order = QStringLiteral("l.Description COLLATE NOCASE");
    else if (filter.sortField == FieldName)
        order = QStringLiteral("n.NName COLLATE NOCASE");
    if (!order.isEmpty())
        order += (filter.sortDescending ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
    return QStringLiteral(" ORDER BY ") + order + QStringLiteral("l.LogDate, c.name, l.Description, l.SYSID");
}

void LogStore::forgetBrowseOrder()
{
    m_order.reset();
    m_keyPlace.reset();
}

int LogStore::countListed(const LogBrowseFilter& filter)
{
    if (const std::optional<LogSums> kept = keptSums(filter, true))
        return int(kept->count);
    if (!copyHiddenEntries())
        return -1;
    std::vector<SqlValue> args;
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(LogFileRecord::def())
                                              + QStringLiteral(" l") + browseWhere(filter, args, false, false));
    if (!st)
        return -1;
    st->bind(args);
    const int n = st->step() == 1 ? int(st->columnInt(0)) : -1;
    st->reset();
    return n;
}

bool LogStore::orderInTable(const LogBrowseFilter& filter)
{
    // SQLite's sorter holds a bounded part of the list in memory and merges
    // runs it wrote to temporary files; the ids land in a table by position.
    SqlDatabase& db = m_storage.db();
    if (!db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kn_logorder(pos INTEGER PRIMARY KEY, id INTEGER)"))
        || !db.exec(QStringLiteral("DELETE FROM temp.kn_logorder"))) {
        m_error = db.errorText();
        return false;
    }
    std::vector<SqlValue> args;
    SqlStatement* st = db.prepare(QStringLiteral("INSERT INTO temp.kn_logorder(id) SELECT l.SYSID") + fromJoined()
                                  + browseWhere(filter, args, false, true) + browseOrderBy(filter));
    if (!st) {
        m_error = db.errorText();
        return false;
    }
    st->bind(args);
    const bool ok = st->step() >= 0;
    st->reset();
    if (!ok) {
        m_error = db.errorText();
        return false;
    }
    // The insert's own count of rows is the list's length.
    m_order = BrowseOrder{filter, m_categorySum, {}, true, size_t(db.changes())};
    m_written = false;
    // The table's own writes leave the order standing.
    m_writesSeen = writesSeen();
    return true;
}

std::vector<int32_t> LogStore::orderedIds(size_t first, size_t last)
{
    if (!m_order || first >= last)
        return {};
    if (!m_order->inTable)
        return {m_order->ids.begin() + ptrdiff_t(first), m_order->ids.begin() + ptrdiff_t(last)};
    std::vector<int32_t> out;
    out.reserve(last - first);
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT id FROM temp.kn_logorder WHERE pos > ? ORDER BY pos LIMIT ?"));
    if (!st)
        return out;
    st->bind({int64_t(first), int64_t(last - first)});
    while (st->step() == 1)
        out.push_back(int32_t(st->columnInt(0)));
    st->reset();
    return out;
}

bool LogStore::ofCategory(const LogBrowseFilter& filter)
{
    if (filter.category == 0)
        return false;
    LogBrowseFilter everyDate = filter, everyCategory = filter;
    everyDate.begin = everyDate.end = 0;
    everyCategory.category = 0;
    const std::optional<LogSums> own = keptSums(everyDate, true);
    const std::optional<LogSums> range = keptSums(everyCategory, true);
    return own && (!range || own->count <= range->count);
}

bool LogStore::browseOrder(const LogBrowseFilter& filter, bool ofCategory)
{
    if (m_order && !m_written && m_order->filter == filter && m_order->categorySum == m_categorySum)
        return true;
    m_order.reset();
    // Room for the whole list at once (growing a list this long step by step
    // costs more than reading it, and twice its memory); a list too long to
    // order in memory is ordered on disk.
    const int listed = countListed(filter);
    if (listed < 0) {
        m_error = m_storage.db().errorText();
        return false;
    }
    if (size_t(listed) > m_orderInMemory)
        return orderInTable(filter);
    // The same order as the browse's query sorted by the column (the column,
    // then date, category name, description and id; a missing entry or
    // category first), worked out here: the logs are read once without a
    // join, each distinct text is ranked once, and the sort runs on numbers.
    // Over a range of more than a year the table is read in its own order,
    // which is far quicker than visiting most of it through the date index.
    // One category's logs are read entry by entry, from the entries of the
    // category (by the entries' key by category) to the logs of each (by the
    // logs' key by entry and date, which SQLite would otherwise pass over
    // for the drawer's range of every entry).
    const char* numeric = numericSortColumn(filter.sortField);
    const bool wide = filter.begin + filter.end == 0 || filter.end - filter.begin > 366;
    if (!copyHiddenEntries())
        return false;
    std::vector<SqlValue> args;
    const QString logs = qualifiedTable(LogFileRecord::def());
    QString from;
    if (ofCategory) {
        from = qualifiedTable(NotesRecord::def()) + QStringLiteral(" n CROSS JOIN ") + logs + QStringLiteral(" l INDEXED BY ")
            + QLatin1String(LogFileRecord::def().prefix)
            + QStringLiteral("_MYNSysIDKey ON l.MYNSYSID = n.SysID WHERE n.Category = ? AND l.CATEGORYTYPE = ? AND l.Pending = 0 "
                             "AND NOT (l.MYNSYSID=0 AND l.LogDate=0 AND l.LOGTIME=0)");
        args = {int64_t(filter.category), int64_t(filter.drawer)};
        from += dateRange(QStringLiteral("l"), filter, args);
    } else {
        from = logs + (wide ? QStringLiteral(" l NOT INDEXED") : QStringLiteral(" l")) + browseWhere(filter, args, false, false);
    }
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT l.SYSID, l.MYNSYSID, l.LogDate, l.Description, ")
                                              + QLatin1String(numeric ? numeric : "0") + QStringLiteral(" FROM ") + from);
    if (!st) {
        m_error = m_storage.db().errorText();
        return false;
    }
    struct Sorted {
        int64_t key;              // the column's value or its text's rank
        int32_t date;
        int32_t category;         // the rank of its name, -1 = none; until ranked, an index into the entries
        int32_t description;      // its text, until ranked
        int32_t id;
    };
    std::vector<Sorted> rows;
    rows.reserve(size_t(listed));
    TextSet descriptions;
    QHash<int32_t, int32_t> entryIndex;
    std::vector<int32_t> entries;
    st->bind(args);
    int rc;
    while ((rc = st->step()) == 1) {
        const auto entry = int32_t(st->columnInt(1));
        auto e = entryIndex.constFind(entry);
        if (e == entryIndex.cend()) {
            entries.push_back(entry);
            e = entryIndex.insert(entry, int32_t(entries.size() - 1));
        }
        rows.push_back({st->columnInt(4), int32_t(st->columnInt(2)), *e, descriptions.add(st->columnBytes(3)), int32_t(st->columnInt(0))});
    }
    st->reset();
    if (rc < 0) {
        m_error = m_storage.db().errorText();
        return false;
    }

    const std::optional<EntryRanks> ranks = rankEntries(m_storage.db(), m_tables, entries, filter.sortField == FieldName);
    if (!ranks) {
        m_error = m_storage.db().errorText();
        return false;
    }
    const std::vector<int32_t> descriptionRank = textRanks(descriptions.texts, false);
    const std::vector<int32_t> descriptionNoCase = filter.sortField == FieldDescription ? textRanks(descriptions.texts, true)
                                                                                        : std::vector<int32_t>();
    for (Sorted& r : rows) {
        const auto e = size_t(r.category);
        r.category = ranks->category[e];
        if (filter.sortField == FieldName)
            r.key = ranks->name[e];
        else if (filter.sortField == FieldDescription)
            r.key = descriptionNoCase[size_t(r.description)];
        r.description = descriptionRank[size_t(r.description)];
    }
    const bool down = filter.sortDescending;
    std::sort(rows.begin(), rows.end(), [down](const Sorted& a, const Sorted& b) {
        if (a.key != b.key)
            return down ? a.key > b.key : a.key < b.key;
        return std::tie(a.date, a.category, a.description, a.id) < std::tie(b.date, b.category, b.description, b.id);
    });
    BrowseOrder order{filter, m_categorySum, {}, false, rows.size()};
    order.ids.reserve(rows.size());
    for (const Sorted& r : rows)
        order.ids.push_back(r.id);
    rows = {};
    m_order = std::move(order);
    m_written = false;
    return true;
}

bool LogStore::readsKeyed(const LogBrowseFilter& filter)
{
    if (m_keyPlace && m_keyPlace->filter == filter)
        return m_keyPlace->keyed;
    // A short list is ordered at once (through the date index where the
    // range is narrow); a long one is read page by page from its index,
    // which a page near the top of a short list would mostly skip.
    const int listed = countListed(filter);
    KeyPlace place;
    place.filter = filter;
    place.keyed = listed < 0 || size_t(listed) >= m_keyedFrom;
    place.ofCategory = !place.keyed && ofCategory(filter);
    place.categorySum = m_categorySum;
    m_keyPlace = place;
    return place.keyed;
}

std::optional<std::vector<LogStore::EntryGroup>> LogStore::categoryGroups(int32_t category)
{
    // One seek a run: the first (drawer, pending mark) after the last one.
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT NDate, Pending FROM ") + qualifiedTable(NotesRecord::def())
                                              + QStringLiteral(" INDEXED BY MYN_CategoryNameIndex WHERE Category = ?1 AND (NDate, Pending) > (?2, ?3) "
                                                               "ORDER BY NDate, Pending LIMIT 1"));
    if (!st)
        return std::nullopt;
    std::vector<EntryGroup> out;
    EntryGroup after{std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()};
    for (;;) {
        st->bind({int64_t(category), after.nDate, after.pending});
        const int rc = st->step();
        if (rc == 1)
            after = {st->columnInt(0), st->columnInt(1)};
        st->reset();
        if (rc != 1)
            return rc == 0 ? std::optional(out) : std::nullopt;
        if (int(out.size()) == m_entryGroups)
            return std::nullopt;
        out.push_back(after);
    }
}

bool LogStore::nextEntryName(KeyPlace& p, const std::vector<EntryGroup>& groups, const QString& range, const std::vector<SqlValue>& rangeArgs)
{
    // Each run of the category's entries, from the last name on: the first
    // entry with a listed log (the name of an entry is the kept name key
    // without its first character); when none is in its window, the
    // window's last name, from which the run reads on. The nearest of those
    // is the next value; every name before it has no listed log.
    const LogBrowseFilter& f = p.filter;
    const bool down = f.sortDescending;
    SqlDatabase& db = m_storage.db();
    SqlStatement* st = db.prepare(
        QStringLiteral("SELECT char(1) || n.NName, EXISTS (SELECT 1 FROM ") + logNameKeysTable() + QStringLiteral(" k INDEXED BY ")
        + logNameKeysEntryIndex() + QStringLiteral(" WHERE k.MYNSYSID = n.SysID AND k.CATEGORYTYPE = ? AND k.CATEGORY = ?") + range
        + QStringLiteral(") FROM ")
        + qualifiedTable(NotesRecord::def()) + QStringLiteral(" n INDEXED BY MYN_CategoryNameIndex WHERE n.Category = ? AND n.NDate = ? AND n.Pending = ?")
        + (p.started ? (down ? QStringLiteral(" AND n.NName < substr(?, 2)") : QStringLiteral(" AND n.NName > substr(?, 2)")) : QString())
        + (down ? QStringLiteral(" ORDER BY n.NName DESC LIMIT ?") : QStringLiteral(" ORDER BY n.NName LIMIT ?")));
    if (!st) {
        m_error = db.errorText();
        return false;
    }
    // The names as stored (a bound copy of each value finds the kept name
    // keys that hold its bytes), compared as SQLite orders them.
    std::optional<QByteArray> nearest;
    SqlValue nearestValue;
    for (const EntryGroup& g : groups) {
        std::vector<SqlValue> args{int64_t(f.drawer), int64_t(f.category)};
        args.insert(args.end(), rangeArgs.begin(), rangeArgs.end());
        args.insert(args.end(), {int64_t(f.category), g.nDate, g.pending});
        if (p.started)
            args.push_back(p.key);
        args.push_back(int64_t(m_keyWindow));
        st->bind(args);
        int seen = 0, rc;
        QByteArray last;
        SqlValue lastValue;
        bool listed = false;
        while ((rc = st->step()) == 1) {
            ++seen;
            last = st->columnBlob(0);
            lastValue = st->columnValue(0);
            if ((listed = st->columnInt(1) != 0))
                break;
        }
        st->reset();
        if (rc < 0) {
            m_error = db.errorText();
            return false;
        }
        if ((listed || seen == m_keyWindow)
            && (!nearest || (down ? compareText(last, *nearest, true) > 0 : compareText(last, *nearest, true) < 0))) {
            nearest = last;
            nearestValue = lastValue;
        }
    }
    p.ended = !nearest;
    if (nearest) {
        p.key = nearestValue;
        p.started = true;
        p.inGroup = false;
    }
    return true;
}

bool LogStore::keyedRows(KeyPlace& p, size_t count, std::vector<LogRow>* out)
{
    const LogBrowseFilter& f = p.filter;
    const KeyedSource src = keyedSource(f.sortField);
    const QString own = src.own;
    // Where the value is the date itself, the one date a value's rows are
    // read for stands in for the range: SQLite would otherwise walk the
    // range instead of the one date.
    const bool dated = src.key == QLatin1String("l.LogDate");
    std::vector<SqlValue> base, groupBase;
    QString where = QStringLiteral(" WHERE ") + own + QStringLiteral(".CATEGORYTYPE = ?") + src.condition;
    base.push_back(int64_t(f.drawer));
    std::vector<SqlValue> rangeArgs;
    const QString range = dateRange(own, f, rangeArgs);
    QString groupWhere = where;
    groupBase = base;
    where += range;
    base.insert(base.end(), rangeArgs.begin(), rangeArgs.end());
    if (!dated) {
        groupWhere += range;
        groupBase.insert(groupBase.end(), rangeArgs.begin(), rangeArgs.end());
    }
    QString category;
    std::vector<SqlValue> categoryArgs;
    if (f.category != 0) {
        category = QStringLiteral(" AND k.CATEGORY = ?");
        categoryArgs.push_back(int64_t(f.category));
        base.push_back(int64_t(f.category));
        groupBase.push_back(int64_t(f.category));
    } else if (!m_hidden.empty()) {
        category = QStringLiteral(" AND coalesce(c.hidden, 0) = 0");
    }
    where += category;
    groupWhere += category;
    const QString categories = QStringLiteral(" LEFT JOIN temp.kn_logcats c ON c.id = k.CATEGORY");
    const QString rank = QStringLiteral("coalesce(c.rank, -1)");
    // The rows of one sorted value come by date from the index; SQLite
    // orders each date's run by category name, description and id.
    const QString group = QStringLiteral("SELECT ") + kLogColumns + QStringLiteral(", ") + rank + QStringLiteral(" FROM ") + src.from
        + QStringLiteral(" LEFT JOIN ") + qualifiedTable(NotesRecord::def()) + QStringLiteral(" n ON n.SysID = k.MYNSYSID") + categories + groupWhere
        + QStringLiteral(" AND ") + src.key + QStringLiteral(" = ?");
    const QString groupOrder = QStringLiteral(" ORDER BY ") + own + QStringLiteral(".LogDate, ") + rank + QStringLiteral(", l.Description, l.SYSID LIMIT ?");
    // The rows after the last one read; where the value is the date itself,
    // the date stays out of the comparison, for the same reason.
    const QString groupRest = QStringLiteral(" AND (") + (dated ? QString() : own + QStringLiteral(".LogDate, ")) + rank
        + (dated ? QStringLiteral(", l.Description, l.SYSID) > (?, ?, ?)") : QStringLiteral(", l.Description, l.SYSID) > (?, ?, ?, ?)"));
    const QString next = QStringLiteral("SELECT ") + src.key + QStringLiteral(" FROM ") + src.from + categories + where;
    const QString nextOrder = QStringLiteral(" ORDER BY ") + src.key + (f.sortDescending ? QStringLiteral(" DESC LIMIT 1") : QStringLiteral(" LIMIT 1"));
    SqlDatabase& db = m_storage.db();
    // A statement of this read, its values bound; none, with the error kept, when it can't be made.
    const auto prepared = [&](const QString& sql, const std::vector<SqlValue>& args) -> SqlStatement* {
        SqlStatement* st = db.prepare(sql);
        if (!st) {
            m_error = db.errorText();
            return nullptr;
        }
        st->bind(args);
        return st;
    };
    // The runs of the category's entries, for a list of one category by name.
    std::optional<std::vector<EntryGroup>> groups;
    bool groupsRead = false;
    size_t read = 0;
    while (read < count && !p.ended) {
        if (p.started) {
            // The rest of the value's rows.
            std::vector<SqlValue> args = groupBase;
            args.push_back(p.key);
            if (p.inGroup && !dated)
                args.push_back(p.date);
            if (p.inGroup)
                args.insert(args.end(), {p.categoryRank, p.description, int64_t(p.id)});
            const int64_t asked = int64_t(count - read);
            args.push_back(asked);
            SqlStatement* st = prepared(group + (p.inGroup ? groupRest : QString()) + groupOrder, args);
            if (!st)
                return false;
            int64_t got = 0;
            int rc;
            while ((rc = st->step()) == 1) {
                // A read that gets all it asked goes on in the value's rows
                // after its last one: that row's date and description as the
                // row holds them (a log's record may not give them back: a
                // file of another version, a hand edit), taken once, before
                // the row is read into its record.
                if (++got == asked) {
                    p.date = st->columnValue(4);
                    p.description = st->columnValue(9);
                }
                LogRow r = readRow(*st);
                p.inGroup = true;
                p.categoryRank = st->columnInt(23);
                p.id = r.log.sysId;
                ++p.offset;
                if (out)
                    out->push_back(std::move(r));
            }
            st->reset();
            if (rc < 0) {
                m_error = db.errorText();
                return false;
            }
            read += size_t(got);
            if (got == asked)
                continue;
        }
        // The next sorted value that has a listed log.
        const QString after = p.started ? QStringLiteral(" AND ") + src.key + (f.sortDescending ? QStringLiteral(" < ?") : QStringLiteral(" > ?")) : QString();
        int rc;
        if (dated) {
            // By date, the range is part of the key: one look-up in the index.
            std::vector<SqlValue> args = base;
            if (p.started)
                args.push_back(p.key);
            SqlStatement* st = prepared(next + after + nextOrder, args);
            if (!st)
                return false;
            rc = st->step();
            if (rc == 1) {
                p.key = st->columnValue(0);
                p.started = true;
                p.inGroup = false;
            } else if (rc == 0) {
                p.ended = true;
            }
            st->reset();
        } else {
            // A window of the index after the last value, read in order: the
            // value of the first listed log in it; when none is listed, the
            // window's last value, whose rows may go on past the window and
            // are sought by date through the index (a value many logs share,
            // outside the range but for a few, is skipped at once). Every
            // other value in the window had no listed log.
            const int kWindow = m_keyWindow;
            // One category by name: its entries in the entries' own order of
            // the category by name (which every move and category change
            // keeps anyway), not the drawer's logs of every category.
            if (f.category != 0 && f.sortField == FieldName && !groupsRead) {
                groups = categoryGroups(f.category);
                groupsRead = true;
            }
            if (groups) {
                if (!nextEntryName(p, *groups, range, rangeArgs))
                    return false;
                continue;
            }
            const bool joined = !category.isEmpty();
            std::vector<SqlValue> args = rangeArgs;
            args.insert(args.end(), categoryArgs.begin(), categoryArgs.end());
            args.push_back(int64_t(f.drawer));
            if (p.started)
                args.push_back(p.key);
            args.push_back(int64_t(kWindow));
            SqlStatement* st = prepared(QStringLiteral("SELECT ") + src.key + QStringLiteral(", 1") + range + category + QStringLiteral(" FROM ")
                                          + (joined && own == QLatin1String("l") ? src.from : src.lead) + (joined ? categories : QString())
                                          + QStringLiteral(" WHERE ") + own + QStringLiteral(".CATEGORYTYPE = ?") + src.condition + after
                                          + QStringLiteral(" ORDER BY ") + src.key + (f.sortDescending ? QStringLiteral(" DESC LIMIT ?") : QStringLiteral(" LIMIT ?")),
                                      args);
            if (!st)
                return false;
            int seen = 0;
            SqlValue last;
            while ((rc = st->step()) == 1) {
                ++seen;
                last = st->columnValue(0);
                if (st->columnInt(1) != 0)
                    break;
            }
            st->reset();
            if (rc >= 0) {
                if (rc == 1 || seen == kWindow) {
                    p.key = last;
                    p.started = true;
                    p.inGroup = false;
                } else {
                    p.ended = true;
                }
            }
        }
        if (rc < 0) {
            m_error = db.errorText();
            return false;
        }
    }
    return true;
}

std::vector<LogRow> LogStore::keyedPage(const LogBrowseFilter& f, int offset, int limit)
{
    // Each page reads on after the last page's last row: the rest of the
    // rows of the sorted value it ended in, then value after value, so a
    // page reads about its own rows however deep it is in the list. A page
    // further on reads the rows before it and passes over them.
    KeyPlace place;
    if (m_keyPlace && m_keyPlace->keyed && m_keyPlace->filter == f && m_keyPlace->categorySum == m_categorySum
        && m_keyPlace->offset <= size_t(offset)) {
        place = *m_keyPlace;
    } else {
        place.filter = f;
        place.keyed = true;
        place.categorySum = m_categorySum;
    }
    m_keyPlace.reset();
    while (place.offset < size_t(offset) && !place.ended)
        if (!keyedRows(place, std::min(size_t(offset) - place.offset, size_t(1000)), nullptr))
            return {};
    std::vector<LogRow> out;
    if (!keyedRows(place, size_t(std::max(limit, 0)), &out))
        return out;
    m_keyPlace = std::move(place);
    return out;
}

std::vector<LogRow> LogStore::browsePage(const LogBrowseFilter& filter, int offset, int limit)
{
    refreshCategories();
    offset = std::max(offset, 0);
    // In the date order the index serves the pages near the top; deeper
    // down, skipping to the page costs more than the kept order.
    if (readsKeyed(filter))
        return keyedPage(filter, offset, limit);
    // A category with fewer logs than the range is ordered from its own,
    // whatever the order: the date index would walk the range's logs of
    // every other category to find its few.
    const bool dateOrder = filter.sortField == 0 || filter.sortField == FieldDate;
    const bool byCategory = m_keyPlace && m_keyPlace->ofCategory;
    if (!dateOrder || offset >= m_indexedDepth || byCategory) {
        if (!browseOrder(filter, byCategory))
            return {};
        std::vector<LogRow> out;
        const size_t first = std::min(size_t(offset), m_order->size);
        const size_t last = std::min(first + size_t(std::max(limit, 0)), m_order->size);
        const std::vector<int32_t> ids = orderedIds(first, last);
        SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT ") + kLogColumns + fromJoined() + QStringLiteral(" WHERE l.SYSID = ?"));
        if (!st) {
            m_error = m_storage.db().errorText();
            return out;
        }
        out.reserve(ids.size());
        for (const int32_t id : ids) {
            st->reset();
            st->bindInt(1, id);
            if (st->step() == 1)
                out.push_back(readRow(*st));
        }
        st->reset();
        return out;
    }
    std::vector<SqlValue> args;
    const QString sql = QStringLiteral("SELECT ") + kLogColumns + fromJoined() + browseWhere(filter, args, true, true) + browseOrderBy(filter)
        + QStringLiteral(" LIMIT ? OFFSET ?");
    args.push_back(int64_t(limit));
    args.push_back(int64_t(offset));
    return readRows(sql, args);
}

int LogStore::browseCount(const LogBrowseFilter& filter)
{
    refreshCategories();
    return std::max(countListed(filter), 0);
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

std::optional<LogStore::LogSums> LogStore::logSums(const LogBrowseFilter& filter)
{
    if (!copyHiddenEntries())
        return std::nullopt;
    std::vector<SqlValue> args;
    // One pass over the totals index. The sums are exact integers of
    // hundredths; one too large for 64 bits fails.
    SqlStatement* st = m_storage.db().prepare(
        QStringLiteral("SELECT count(*), sum(l.ELAPSEDTIME) FILTER (WHERE l.BILLABLE = 1), "
                       "sum(l.EXPENSE) FILTER (WHERE l.BILLABLE = 1), min(l.LOGTIME) FILTER (WHERE l.LOGTIME <> 0), "
                       "max(l.LOGTIME) FILTER (WHERE l.LOGTIME <> 0) FROM ")
        + qualifiedTable(LogFileRecord::def()) + QStringLiteral(" l") + browseWhere(filter, args, false, false));
    if (!st)
        return std::nullopt;
    st->bind(args);
    std::optional<LogSums> sums;
    if (st->step() == 1)
        sums = LogSums{st->columnInt(0), st->columnInt(1), st->columnInt(2), int32_t(st->columnInt(3)), int32_t(st->columnInt(4))};
    st->reset();
    return sums;
}

std::optional<LogStore::LogSums> LogStore::keptSums(const LogBrowseFilter& f, bool countOnly)
{
    // The drawer's kept rows that hold the range's days once each; the
    // category condition is the browse's, applied here to each row's category.
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT CATEGORY, LOGS, AMOUNT, EXPENSE, LOWREADING, HIGHREADING, "
                                                             "typeof(AMOUNT) = 'integer' AND typeof(EXPENSE) = 'integer' FROM ")
                                              + logTotalsTable() + QStringLiteral(" WHERE CATEGORYTYPE = ? AND SPAN = ? AND PERIOD BETWEEN ? AND ?"));
    if (!st)
        return std::nullopt;
    const std::vector<LogPeriodRun> runs = f.begin + f.end == 0
        ? std::vector<LogPeriodRun>{{logLongestSpan(), std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}}
        : logPeriodRuns(f.begin, f.end);
    LogSums sums;
    for (const LogPeriodRun& run : runs) {
        st->reset();
        st->bind({int64_t(f.drawer), int64_t(run.span), run.first, run.last});
        int rc;
        while ((rc = st->step()) == 1) {
            const auto category = int32_t(st->columnInt(0));
            if (f.category != 0 ? category != f.category : std::binary_search(m_hidden.begin(), m_hidden.end(), category))
                continue;
            // A sum past 64 bits is no integer: the logs are then summed one by one.
            const LogSums row{st->columnInt(1), countOnly ? 0 : st->columnInt(2), countOnly ? 0 : st->columnInt(3),
                              int32_t(st->columnInt(4)), int32_t(st->columnInt(5))};
            if ((!countOnly && st->columnInt(6) == 0) || !sums.add(row)) {
                st->reset();
                return std::nullopt;
            }
        }
        if (rc < 0) {
            st->reset();
            return std::nullopt;
        }
    }
    st->reset();
    return sums;
}

std::optional<LogTotals> LogStore::browseTotals(const LogBrowseFilter& filter, bool tenths)
{
    refreshCategories();
    // The kept totals of the drawer's entries; when they cannot serve, one
    // pass over the totals index; when a sum there is too large for 64 bits,
    // the walk below finds which total overflowed.
    std::optional<LogSums> sums = keptSums(filter, false);
    if (!sums)
        sums = logSums(filter);
    if (sums) {
        LogTotalsPass pass;
        pass.addGroup(sums->count, sums->billed, sums->billedExpense, sums->lowReading, sums->highReading);
        return pass.finish(tenths);
    }
    if (!copyHiddenEntries())
        return std::nullopt;
    std::vector<SqlValue> args;
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT l.BILLABLE, l.ELAPSEDTIME, l.EXPENSE, l.LOGTIME FROM ")
                                              + qualifiedTable(LogFileRecord::def()) + QStringLiteral(" l") + browseWhere(filter, args, false, false));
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
