#include "drawers/list/entrylist.h"

#include "core/dictionary/fieldaccess.h"
#include "core/dictionary/namegroups.h"
#include "core/util/datehelpers.h"
#include "platform/clockvalue.h"
#include "platform/daynumber.h"
#include "platform/picture.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace kn {

std::vector<int32_t> hiddenCategoryIds(const MemoryTables& tables, int drawer)
{
    std::vector<int32_t> ids;
    for (const CategoryRecord& c : tables.categories.rows(
             [drawer](const CategoryRecord& c) { return c.hidden != 0 && (drawer == 0 || c.categoryType == drawer); }))
        ids.push_back(c.sysId);
    return ids;
}

QString listFilterText(const ListQuery& q)
{
    if (q.noCategory)
        return QStringLiteral("MYN:Category = 0");
    if (q.categoryFilter != 0)
        return QStringLiteral("MYN:Category = ") + QString::number(q.categoryFilter);
    return QStringLiteral("CAT:Hidden = 0");
}

ListRow formatListRow(const NotesRecord& e, const CategoryRecord* cat, bool tagged, int drawer, int workingDate,
                      const RegistrySettings& r, const DrawerSettings& ns)
{
    ListRow row;
    row.weekday = isRealDate(e.nDate) ? dayAbbrev(e.nDate) : QString();
    row.tag = tagged ? QStringLiteral("*") : QString();
    row.nameIcon = e.reminder == 1 ? 1 : 0;

    int32_t catFg = ns.browseUncatF;
    int32_t catBg = ns.browseUncat;
    if (cat && cat->sysId != 0 && cat->backColor != cat->foreColor) {
        catFg = cat->foreColor;
        catBg = cat->backColor;
    }

    if (e.nDate > 12) {
        const int32_t dayColours[7] = {r.sunColor, r.monColor, r.tueColor, r.wedColor, r.thrColor, r.friColor, r.satColor};
        row.dateColours.normalFg = dayColours[weekday(e.nDate)];
        row.dateColours.selectedFg = ns.selectText;
        if (e.nDate == workingDate && drawer == 8)
            row.dateColours.normalBg = r.currentDayColor;
        else if (ns.browseTransparent)
            row.dateColours.normalBg = -1;
        else
            row.dateColours.normalBg = ns.browseUncat;
        row.dateColours.selectedBg = ns.selectBack;
    }
    if (e.nDate == 2)
        row.addressColours = {catFg, catBg, ns.selectText, ns.selectBack};
    row.nameColours = {catFg, catBg, ns.selectText, ns.selectBack};
    row.tagColours = {-1, -1, ns.selectText, ns.selectBack};

    if (row.tag.trimmed().isEmpty())
        row.tagIcon = 3;
    else if (drawer >= 1 && drawer <= 8)
        row.tagIcon = drawer + 3;
    return row;
}

QString listIconName(int number)
{
    static const char16_t* names[] = {u"~ClockB-16-64.ico", u"~rnds-16.ico", u"~rnds-16.ico", u"~FlagBk-16.ico",
                                      u"~FlagR-16.ico", u"~FlagO-16.ico", u"~FlagB-16.ico", u"~FlagG-16.ico",
                                      u"~FlagP-16.ico", u"~FlagR-16.ico", u"~FlagB-16.ico"};
    if (number < 1 || number > 11)
        return {};
    return QString::fromUtf16(names[number - 1]);
}

QString tagCountText(int count)
{
    if (count < 2)
        return {};
    return formatNumber(qint64(count), u"N10") + QStringLiteral(" tagged records");
}

int letterTabOf(const QString& name)
{
    if (name.isEmpty())
        return -1;
    const QChar c = name[0].toUpper();
    if (c < u'A')
        return 0;
    if (c > u'Z')
        return -1;
    return c.unicode() - u'A';
}

// ---- EntryReader -----------------------------------------------------------

namespace {

constexpr int kNameGroups = 27;
constexpr size_t kKeptQueries = 16;

// The first name of group 1..26: "A" .. "Z".
QString groupStart(int group)
{
    return QString(QChar(u'A' + group - 1));
}

// The list's category condition on a table's Category column, empty when
// the list shows every category.
// "?,?,…", one mark for each hidden category, whose ids go to args.
QString hiddenCategoryMarks(const ListQuery& q, std::vector<SqlValue>& args)
{
    QString marks;
    for (int32_t id : q.hiddenCategories) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        args.push_back(int64_t(id));
    }
    return marks;
}

QString categoryTerm(const ListQuery& q, std::vector<SqlValue>& args)
{
    if (q.noCategory)
        return QStringLiteral("Category=0");
    if (q.categoryFilter != 0) {
        args.push_back(int64_t(q.categoryFilter));
        return QStringLiteral("Category=?");
    }
    if (q.hiddenCategories.empty())
        return {};
    return QStringLiteral("Category NOT IN (") + hiddenCategoryMarks(q, args) + QStringLiteral(")");
}

} // namespace

int nameGroupOf(const QString& name)
{
    // Names compare by their UTF-8 bytes with A-Z folded to a-z: any other
    // character below "a" sorts before "A", any above "z" (and every
    // non-ASCII one) after "Z".
    if (name.isEmpty())
        return 0;
    char16_t c = name[0].unicode();
    if (c >= u'A' && c <= u'Z')
        c = char16_t(c - u'A' + u'a');
    if (c < u'a')
        return 0;
    if (c > u'z')
        return 26;
    return c - u'a' + 1;
}

void EntryReader::setQuery(ListQuery q)
{
    m_query = std::move(q);
    m_learned.clear();
}

EntryReader::Sql EntryReader::viewSql(bool withCategory) const
{
    Sql s;
    QStringList terms{QStringLiteral("Pending=0")};
    if (m_query.sortOrder() == 1) {
        terms << QStringLiteral("NDate=?");
        s.args.push_back(int64_t(m_query.drawer));
    } else {
        terms << QStringLiteral("NDate>=?") << QStringLiteral("NDate<=?");
        s.args.push_back(int64_t(m_query.firstDate));
        s.args.push_back(int64_t(m_query.endDate));
    }
    if (const QString category = withCategory ? categoryTerm(m_query, s.args) : QString(); !category.isEmpty())
        terms << category;
    s.where = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return s;
}

QString EntryReader::orderSql() const
{
    return m_query.sortOrder() == 1 ? QStringLiteral(" ORDER BY NDate,NName,rowid")
                                    : QStringLiteral(" ORDER BY NDate,TIME,NName,rowid");
}

int EntryReader::countWhere(const QString& extra, const std::vector<SqlValue>& extraArgs)
{
    const QString table = qualifiedTable(NotesRecord::def());
    QString sql;
    std::vector<SqlValue> args;
    if (m_query.noCategory || m_query.categoryFilter != 0 || m_query.hiddenCategories.empty()) {
        const Sql s = viewSql();
        sql = QStringLiteral("SELECT count(*) FROM ") + table + s.where + extra;
        args = s.args;
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    } else {
        // The entries of hidden categories are counted apart and taken off:
        // both counts go through keys alone, where "not of a hidden category"
        // read every counted entry's row for its category (the 38,000 names
        // of one letter at 1,000,000 entries, a fifth of a second a letter typed).
        const Sql s = viewSql(false);
        std::vector<SqlValue> hidden;
        const QString marks = hiddenCategoryMarks(m_query, hidden);
        sql = QStringLiteral("SELECT (SELECT count(*) FROM ") + table + s.where + extra + QStringLiteral(") - (SELECT count(*) FROM ")
              + table + s.where + QStringLiteral(" AND Category IN (") + marks + QStringLiteral(")") + extra + QStringLiteral(")");
        for (const std::vector<SqlValue>* part : {&s.args, &extraArgs, &s.args, &std::as_const(hidden), &extraArgs})
            args.insert(args.end(), part->begin(), part->end());
    }
    SqlStatement* st = m_storage.db().prepare(sql);
    if (!st)
        return 0;
    st->bind(args);
    const int n = st->step() == 1 ? int(st->columnInt(0)) : 0;
    st->reset();
    return n;
}

EntryReader::DataStamp EntryReader::dataStamp()
{
    // Within one read scope nothing can change the files unseen: the stamp
    // read first in it stands (closing the files ends the scope).
    SqlDatabase& db = m_storage.db();
    if (db.inReadScope() && m_stampScope == db.readScopeSerial())
        return m_scopeStamp;
    const DataStamp d = readDataStamp();
    if (db.inReadScope()) {
        m_stampScope = db.readScopeSerial();
        m_scopeStamp = d;
    }
    return d;
}

EntryReader::DataStamp EntryReader::readDataStamp()
{
    // Writes on this connection move total_changes(); commits of other
    // connections move the file's data_version; reopening moves the generation.
    DataStamp d;
    d.generation = m_storage.generation();
    auto value = [this](const QString& sql) -> int64_t {
        SqlStatement* st = m_storage.db().prepare(sql);
        if (!st)
            return -1;
        const int64_t v = st->step() == 1 ? st->columnInt(0) : -1;
        st->reset();
        return v;
    };
    d.changes = value(QStringLiteral("SELECT total_changes()"));
    d.version = value(QStringLiteral("PRAGMA ") + QLatin1String(NotesRecord::def().schema) + QStringLiteral(".data_version"));
    return d;
}

void EntryReader::forgetIfChanged()
{
    const DataStamp now = dataStamp();
    if (!(now == m_stamp) || now.changes < 0 || now.version < 0) {
        // Counts and places found before a change no longer hold.
        m_kept.clear();
        m_learned.clear();
        m_stamp = now;
    }
}

const EntryReader::Counts& EntryReader::counts()
{
    forgetIfChanged();
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->query == m_query) {
            std::rotate(it, it + 1, m_kept.end());   // the newest last
            return m_kept.back();
        }
    }
    Counts c;
    c.query = m_query;
    if (m_query.sortOrder() == 1) {
        // The entries of each name group are kept as rows change: a few rows
        // of the drawer, whatever its size.
        std::array<int, kNameGroups> n{};
        if (!keptGroupCounts(n)) {
            for (int g = 0; g < kNameGroups; ++g) {
                if (g == 0)
                    n[size_t(g)] = countWhere(QStringLiteral(" AND NName<?"), {groupStart(1)});
                else if (g == kNameGroups - 1)
                    n[size_t(g)] = countWhere(QStringLiteral(" AND NName>=?"), {groupStart(g)});
                else
                    n[size_t(g)] = countWhere(QStringLiteral(" AND NName>=? AND NName<?"), {groupStart(g), groupStart(g + 1)});
            }
        }
        for (int g = 0; g < kNameGroups; ++g)
            c.groupStart[size_t(g + 1)] = c.groupStart[size_t(g)] + n[size_t(g)];
        c.total = c.groupStart[kNameGroups];
    } else {
        c.total = countWhere({}, {});
    }
    if (m_kept.size() >= kKeptQueries)
        m_kept.erase(m_kept.begin());
    m_kept.push_back(std::move(c));
    return m_kept.back();
}

bool EntryReader::keptGroupCounts(std::array<int, 27>& n)
{
    QString sql = QStringLiteral("SELECT GRP, sum(N) FROM ") + nameGroupsTable() + QStringLiteral(" WHERE NDATE=?");
    std::vector<SqlValue> args{int64_t(m_query.drawer)};
    if (const QString category = categoryTerm(m_query, args); !category.isEmpty())
        sql += QStringLiteral(" AND ") + category;
    sql += QStringLiteral(" GROUP BY GRP");
    // A file whose kept counts could not be read is counted from its key.
    SqlStatement* st = m_storage.db().prepare(sql);
    if (!st)
        return false;
    st->bind(args);
    int rc;
    while ((rc = st->step()) == 1) {
        const int64_t g = st->columnInt(0);
        if (g >= 0 && g < kNameGroups)
            n[size_t(g)] = int(st->columnInt(1));
    }
    st->reset();
    return rc == 0;
}

int EntryReader::count()
{
    return counts().total;
}

namespace {

// The fields a page of the list reads: all, or only the list's own.
const std::vector<size_t>& pageFields(EntryReader::Fields fields)
{
    static const std::vector<size_t> whole = [] {
        std::vector<size_t> v(NotesRecord::def().fields.size());
        std::iota(v.begin(), v.end(), size_t(0));
        return v;
    }();
    static const std::vector<size_t> listColumns = [] {
        const QLatin1String names[] = {QLatin1String("SysID"), QLatin1String("NDate"), QLatin1String("Category"),
                                       QLatin1String("TIME"), QLatin1String("REMINDER"), QLatin1String("NName"),
                                       QLatin1String("City"), QLatin1String("STATE"), QLatin1String("ZIP")};
        std::vector<size_t> v;
        const auto& fields = NotesRecord::def().fields;
        for (size_t i = 0; i < fields.size(); ++i)
            if (std::find(std::begin(names), std::end(names), QLatin1String(fields[i].name)) != std::end(names))
                v.push_back(i);
        Q_ASSERT(v.size() == std::size(names));
        return v;
    }();
    return fields == EntryReader::Fields::Whole ? whole : listColumns;
}

} // namespace

std::vector<NotesRecord> EntryReader::read(const QString& extra, std::vector<SqlValue> extraArgs, int limit, int offset, bool backwards,
                                           Fields fields)
{
    const auto& def = NotesRecord::def();
    const std::vector<size_t>& wanted = pageFields(fields);
    QString sql = QStringLiteral("SELECT rowid");
    for (const size_t f : wanted)
        sql += QLatin1Char(',') + QLatin1String(def.fields[f].name);
    Sql s = viewSql();
    for (SqlValue& v : extraArgs)
        s.args.push_back(std::move(v));
    QString order = orderSql();
    if (backwards)
        order = order.replace(QLatin1String(","), QLatin1String(" DESC,")) + QStringLiteral(" DESC");
    // The rows to skip are walked in the key alone; only the page itself is read whole.
    sql += QStringLiteral(" FROM ") + qualifiedTable(def) + QStringLiteral(" WHERE rowid IN (SELECT rowid FROM ")
        + qualifiedTable(def) + s.where + extra + order + QStringLiteral(" LIMIT ? OFFSET ?)") + order;
    s.args.push_back(int64_t(limit));
    s.args.push_back(int64_t(offset));
    std::vector<NotesRecord> out;
    SqlStatement* st = m_storage.db().prepare(sql);
    if (!st) {
        m_storage.fail(DbFailed, m_storage.db().errorText());
        return out;
    }
    st->bind(s.args);
    out.reserve(size_t(std::max(limit, 0)));
    while (st->step() == 1) {
        NotesRecord& r = out.emplace_back();
        for (size_t i = 0; i < wanted.size(); ++i)
            setFieldFromColumn(r, def.fields[wanted[i]], *st, int(i) + 1);
    }
    st->reset();
    if (backwards)
        std::reverse(out.begin(), out.end());
    return out;
}

std::pair<QString, std::vector<SqlValue>> EntryReader::boundarySql(const ListBoundary& b, bool afterIt) const
{
    const bool byName = m_query.sortOrder() == 1;
    switch (b.kind) {
    case ListBoundary::Top: return {afterIt ? QString() : QStringLiteral(" AND 0"), {}};
    case ListBoundary::Bottom: return {afterIt ? QStringLiteral(" AND 0") : QString(), {}};
    case ListBoundary::Name: return {afterIt ? QStringLiteral(" AND NName>=?") : QStringLiteral(" AND NName<?"), {b.name}};
    case ListBoundary::Date: return {afterIt ? QStringLiteral(" AND NDate>=?") : QStringLiteral(" AND NDate<?"), {int64_t(b.date)}};
    case ListBoundary::BeforeEntry:
    case ListBoundary::AfterEntry: break;
    }
    // Just before an entry, the entries before it are below its key and the
    // others at or above; just after it, at or below and above.
    const bool justBefore = b.kind == ListBoundary::BeforeEntry;
    const QString op = afterIt ? (justBefore ? QStringLiteral(">=") : QStringLiteral(">"))
                               : (justBefore ? QStringLiteral("<") : QStringLiteral("<="));
    if (byName)
        return {QStringLiteral(" AND (NName,rowid)") + op + QStringLiteral("(?,?)"), {b.name, int64_t(b.sysId)}};
    return {QStringLiteral(" AND (NDate,TIME,NName,rowid)") + op + QStringLiteral("(?,?,?,?)"),
            {int64_t(b.date), int64_t(b.time), b.name, int64_t(b.sysId)}};
}

std::vector<NotesRecord> EntryReader::readFrom(const ListBoundary& b, int offset, int n, Fields fields)
{
    // The part before the boundary is read backwards from it, the part after
    // it forwards; each skips only the rows between the boundary and the part.
    std::vector<NotesRecord> out;
    const int end = offset + n;
    if (offset < b.position) {
        const int upto = std::min(end, b.position);
        auto [cond, args] = boundarySql(b, false);
        out = read(cond, std::move(args), upto - offset, b.position - upto, true, fields);
    }
    if (end > b.position) {
        const int from = std::max(offset, b.position);
        auto [cond, args] = boundarySql(b, true);
        std::vector<NotesRecord> more = read(cond, std::move(args), end - from, from - b.position, false, fields);
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return out;
}

std::vector<NotesRecord> EntryReader::page(int offset, int n, int total, const std::vector<ListBoundary>& near, Fields fields)
{
    const Counts& c = counts();
    if (total <= 0)
        total = c.total;
    n = std::min(n, total - offset);
    if (offset < 0 || n <= 0)
        return {};
    // The boundaries the reader knows: the ends, the letters in name order and
    // the dates located in date order.
    std::vector<ListBoundary> known = near;
    known.push_back({ListBoundary::Top, 0});
    known.push_back({ListBoundary::Bottom, total});
    if (m_query.sortOrder() == 1 && c.total == total) {
        for (int g = 1; g < kNameGroups; ++g)
            known.push_back({ListBoundary::Name, c.groupStart[size_t(g)], groupStart(g)});
    }
    known.insert(known.end(), m_learned.begin(), m_learned.end());
    // Take the one that leaves the fewest rows to skip (a read in one part
    // breaks a tie).
    const int end = offset + n;
    auto cost = [&](const ListBoundary& b) {
        int skip = 0, parts = 0;
        if (offset < b.position)
            skip += b.position - std::min(end, b.position), ++parts;
        if (end > b.position)
            skip += std::max(offset, b.position) - b.position, ++parts;
        return 2 * skip + parts;
    };
    const ListBoundary* best = &known.front();
    for (const ListBoundary& b : known)
        if (cost(b) < cost(*best))
            best = &b;
    return readFrom(*best, offset, n, fields);
}

std::vector<int64_t> EntryReader::shownCategories()
{
    if (m_query.noCategory)
        return {0};
    if (m_query.categoryFilter != 0)
        return {m_query.categoryFilter};
    const auto& hidden = m_query.hiddenCategories;
    const auto shown = [&hidden](int64_t c) { return std::find(hidden.begin(), hidden.end(), c) == hidden.end(); };
    std::vector<int64_t> out;
    // The drawer's categories are kept with the counts of its entries: a few rows.
    if (SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT DISTINCT CATEGORY FROM ") + nameGroupsTable()
                                                  + QStringLiteral(" WHERE NDATE=? AND N>0 ORDER BY CATEGORY"))) {
        st->bind({int64_t(m_query.drawer)});
        int rc;
        while ((rc = st->step()) == 1)
            if (const int64_t c = st->columnInt(0); shown(c))
                out.push_back(c);
        st->reset();
        if (rc == 0)
            return out;
        out.clear();
    }
    // A file whose kept counts cannot be read: every category of the file,
    // found a seek each in the category key.
    for (std::optional<int64_t> after;;) {
        SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT min(Category) FROM ") + qualifiedTable(NotesRecord::def())
                                                  + QStringLiteral(" INDEXED BY MYN_CategoryNameIndex")
                                                  + (after ? QStringLiteral(" WHERE Category>?") : QString()));
        if (!st)
            break;
        if (after)
            st->bind({*after});
        const bool found = st->step() == 1 && !st->columnIsNull(0);
        const int64_t c = found ? st->columnInt(0) : 0;
        st->reset();
        if (!found)
            break;
        if (shown(c))
            out.push_back(c);
        after = c;
    }
    return out;
}

std::vector<int32_t> EntryReader::nextIds(IdWalk& walk, int n)
{
    if (walk.ended)
        return {};
    const bool byName = m_query.sortOrder() == 1;
    const bool namesCategories = m_query.noCategory || m_query.categoryFilter != 0 || !m_query.hiddenCategories.empty();
    if (byName && namesCategories) {
        // The name key holds no category: checking it would read each entry's
        // row, a page read each in a drawer of a million notes. The category
        // key holds each category's entries of the drawer in name order, ids
        // and all; the shown categories' runs merged are the list's order.
        if (!walk.categories)
            walk.categories = shownCategories();
        if (walk.categories->size() <= kMergedCategories)
            return nextIdsByCategory(walk, n);
    }
    Sql s = viewSql();
    // Pending is 0 throughout. The key holds the entries of one name (one
    // date, time and name) by id, so read in the key's own order the walk
    // goes on after the last id read; an order naming the id as well would
    // make SQLite sort each run of equal names again.
    QString after;
    if (walk.started) {
        if (byName) {
            after = QStringLiteral(" AND (NName,Pending,rowid)>(?,0,?)");
            s.args.insert(s.args.end(), {walk.name, int64_t(walk.sysId)});
        } else {
            after = QStringLiteral(" AND (NDate,TIME,NName,Pending,rowid)>(?,?,?,0,?)");
            s.args.insert(s.args.end(), {walk.date, walk.time, walk.name, int64_t(walk.sysId)});
        }
    }
    const QString order = byName ? QStringLiteral(" ORDER BY NDate,NName") : QStringLiteral(" ORDER BY NDate,TIME,NName");
    s.args.push_back(int64_t(std::max(n, 0)));
    // The key named, so that a category filter is checked row by row in the
    // key's order rather than read through the category key and sorted.
    const QString key = byName ? QStringLiteral(" INDEXED BY MYN_NAMEKEY") : QStringLiteral(" INDEXED BY MYN_DATEKEY");
    // In name order the time is no part of the place (and not in the name
    // key): the walk then reads the key alone, no entry's row.
    const QString columns = byName ? QStringLiteral("SELECT rowid, NDate, 0, NName FROM ") : QStringLiteral("SELECT rowid, NDate, TIME, NName FROM ");
    SqlStatement* st = m_storage.db().prepare(columns + qualifiedTable(NotesRecord::def())
                                              + key + s.where + after + order + QStringLiteral(" LIMIT ?"));
    std::vector<int32_t> out;
    if (!st) {
        m_storage.fail(DbFailed, m_storage.db().errorText());
        return out;
    }
    st->bind(s.args);
    while (st->step() == 1) {
        out.push_back(int32_t(st->columnInt(0)));
        // A read that fills its slice goes on from its last entry: its key
        // taken once, not from every row (a flag-all reads a million).
        if (int(out.size()) == n) {
            walk.sysId = out.back();
            walk.date = st->columnValue(1);
            walk.time = st->columnValue(2);
            walk.name = st->columnValue(3);
        }
    }
    st->reset();
    if (!out.empty())
        walk.started = true;
    if (int(out.size()) < n)
        walk.ended = true;
    return out;
}

std::vector<int32_t> EntryReader::nextIdsByCategory(IdWalk& walk, int n)
{
    std::vector<int32_t> out;
    if (walk.categories->empty()) {
        walk.ended = true;
        return out;
    }
    const QString head = QStringLiteral("SELECT rowid AS id, NName AS name FROM ") + qualifiedTable(NotesRecord::def())
                         + QStringLiteral(" INDEXED BY MYN_CategoryNameIndex WHERE Category=? AND NDate=? AND Pending=0");
    QStringList arms;
    std::vector<SqlValue> args;
    for (const int64_t c : *walk.categories) {
        args.insert(args.end(), {c, int64_t(m_query.drawer)});
        if (walk.started) {
            arms << head + QStringLiteral(" AND (NName,rowid)>(?,?)");
            args.insert(args.end(), {walk.name, int64_t(walk.sysId)});
        } else {
            arms << head;
        }
    }
    args.push_back(int64_t(std::max(n, 0)));
    SqlStatement* st = m_storage.db().prepare(arms.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY name,id LIMIT ?"));
    if (!st) {
        m_storage.fail(DbFailed, m_storage.db().errorText());
        return out;
    }
    st->bind(args);
    while (st->step() == 1) {
        out.push_back(int32_t(st->columnInt(0)));
        if (int(out.size()) == n)
            walk.name = st->columnValue(1);
    }
    st->reset();
    if (int(out.size()) < n) {
        walk.ended = true;
    } else {
        walk.started = true;
        walk.sysId = out.back();
        walk.date = int64_t(m_query.drawer);
        walk.time = int64_t(0);
    }
    return out;
}

std::vector<int32_t> EntryReader::nextIdsOfSet(IdSetWalk& walk, int n)
{
    std::vector<int32_t> out;
    const bool everyCategory = !m_query.noCategory && m_query.categoryFilter == 0 && m_query.hiddenCategories.empty();
    if (everyCategory || m_query.sortOrder() != 1) {
        // The list's key holds all a list of every category needs; a date
        // range (a few days' or years' dates) is read in its key's order.
        out = nextIds(walk.inKey, n);
        walk.done = int(out.size()) < n;
        return out;
    }
    // The category key (Category, NDate, Pending, NName) holds the entries of
    // one category of a drawer in name order, ids and all: the shown
    // categories are read one after another, no entry's row.
    const QString table = qualifiedTable(NotesRecord::def()) + QStringLiteral(" INDEXED BY MYN_CategoryNameIndex");
    if (!walk.started) {
        walk.started = true;
        walk.categories = shownCategories();
        walk.at = 0;
        walk.sysId = 0;
        walk.nameRunOpen = false;
    }
    while (walk.at < walk.categories.size() && int(out.size()) < n) {
        // After an entry, first the rest of its name's entries by id, then the
        // names after it: a row value over both would be sought by the name
        // alone, and a long run of one name read again from its start.
        const int64_t category = walk.categories[walk.at];
        const int want = n - int(out.size());
        const QString head = QStringLiteral("SELECT rowid, NName FROM ") + table
                             + QStringLiteral(" WHERE Category=? AND NDate=? AND Pending=0");
        const bool sameName = walk.sysId != 0 && walk.nameRunOpen;
        SqlStatement* st = m_storage.db().prepare(
            sameName ? head + QStringLiteral(" AND NName=? AND rowid>? ORDER BY rowid LIMIT ?")
            : walk.sysId != 0 ? head + QStringLiteral(" AND NName>? ORDER BY NName,rowid LIMIT ?")
                              : head + QStringLiteral(" ORDER BY NName,rowid LIMIT ?"));
        if (!st) {
            m_storage.fail(DbFailed, m_storage.db().errorText());
            break;
        }
        if (sameName)
            st->bind({category, int64_t(m_query.drawer), walk.name, int64_t(walk.sysId), int64_t(want)});
        else if (walk.sysId != 0)
            st->bind({category, int64_t(m_query.drawer), walk.name, int64_t(want)});
        else
            st->bind({category, int64_t(m_query.drawer), int64_t(want)});
        int read = 0;
        int rc;
        while ((rc = st->step()) == 1) {
            out.push_back(int32_t(st->columnInt(0)));
            // A read that fills its slice goes on from its last entry.
            if (++read == want) {
                walk.sysId = out.back();
                if (!sameName)
                    walk.name = st->columnValue(1);
            }
        }
        st->reset();
        if (rc < 0)
            break;
        if (read == want) {
            walk.nameRunOpen = true;
        } else if (sameName) {
            walk.nameRunOpen = false;   // the names after it next
        } else {
            ++walk.at;                  // the next category from its first entry
            walk.sysId = 0;
            walk.nameRunOpen = false;
        }
    }
    walk.done = int(out.size()) < n;
    return out;
}

int32_t EntryReader::nearestOf(const std::vector<int32_t>& ids, int32_t from, bool forward)
{
    if (ids.empty())
        return 0;
    Sql s = viewSql();
    QByteArray json = "[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            json += ',';
        json += QByteArray::number(ids[i]);
    }
    json += ']';
    // NOT INDEXED: each id by its rowid, never a walk of a key in the list's order.
    QString where = s.where + QStringLiteral(" AND rowid IN (SELECT value FROM json_each(?))");
    s.args.push_back(QString::fromLatin1(json));
    if (from != 0) {
        const std::vector<NotesRecord> at = byId(from);
        if (at.empty())
            return 0;
        const NotesRecord& e = at.front();
        const QString op = forward ? QStringLiteral(">") : QStringLiteral("<");
        if (m_query.sortOrder() == 1) {
            where += QStringLiteral(" AND (NName,rowid)") + op + QStringLiteral("(?,?)");
            s.args.insert(s.args.end(), {e.nName, int64_t(e.sysId)});
        } else {
            where += QStringLiteral(" AND (NDate,TIME,NName,rowid)") + op + QStringLiteral("(?,?,?,?)");
            s.args.insert(s.args.end(), {int64_t(e.nDate), int64_t(e.time), e.nName, int64_t(e.sysId)});
        }
    }
    QString order = orderSql();
    if (!forward)
        order = order.replace(QLatin1String(","), QLatin1String(" DESC,")) + QStringLiteral(" DESC");
    SqlStatement* st = m_storage.db().prepare(QStringLiteral("SELECT rowid FROM ") + qualifiedTable(NotesRecord::def())
                                              + QStringLiteral(" NOT INDEXED") + where + order + QStringLiteral(" LIMIT 1"));
    if (!st) {
        m_storage.fail(DbFailed, m_storage.db().errorText());
        return 0;
    }
    st->bind(s.args);
    const int32_t found = st->step() == 1 ? int32_t(st->columnInt(0)) : 0;
    st->reset();
    return found;
}

std::vector<NotesRecord> EntryReader::byId(int32_t sysId)
{
    return read(QStringLiteral(" AND rowid=?"), {int64_t(sysId)}, 1, 0);
}

int EntryReader::positionOfName(const QString& name)
{
    if (m_query.sortOrder() != 1)
        return 0;
    // From the start of the name's group, only the names of that group before it are counted.
    const int g = nameGroupOf(name);
    const int base = counts().groupStart[size_t(g)];
    if (g == 0)
        return base + (name.isEmpty() ? 0 : countWhere(QStringLiteral(" AND NName<?"), {name}));
    if (name.compare(groupStart(g), Qt::CaseInsensitive) == 0)
        return base;
    return base + countWhere(QStringLiteral(" AND NName>=? AND NName<?"), {groupStart(g), name});
}

int EntryReader::positionOfDate(int date)
{
    if (m_query.sortOrder() != 2)
        return 0;
    const int position = countWhere(QStringLiteral(" AND NDate<?"), {int64_t(date)});
    ListBoundary b{ListBoundary::Date, position};
    b.date = date;
    learn(b);
    return position;
}

void EntryReader::learn(const ListBoundary& b)
{
    // A boundary pages near it are read from, so that the rows counted to
    // find it are not skipped over once more to read them.
    forgetIfChanged();
    m_learned.push_back(b);
    if (m_learned.size() > 8)
        m_learned.erase(m_learned.begin());
}

int EntryReader::positionOf(const NotesRecord& e)
{
    if (m_query.sortOrder() == 1) {
        const int g = nameGroupOf(e.nName);
        const int base = counts().groupStart[size_t(g)];
        const QString inGroup = g == 0 ? QString() : QStringLiteral(" AND NName>=?");
        std::vector<SqlValue> args;
        if (g != 0)
            args.push_back(groupStart(g));
        args.push_back(e.nName);
        args.push_back(int64_t(e.sysId));
        const int position = base + countWhere(inGroup + QStringLiteral(" AND (NName,rowid)<(?,?)"), args);
        learn(ListBoundary::before(e, position));
        return position;
    }
    const int position = countWhere(QStringLiteral(" AND (NDate,TIME,NName,rowid)<(?,?,?,?)"),
                                    {int64_t(e.nDate), int64_t(e.time), e.nName, int64_t(e.sysId)});
    learn(ListBoundary::before(e, position));
    return position;
}

// ---- EntryListModel ------------------------------------------------------------

EntryListModel::EntryListModel(Storage& storage, MemoryTables& tables, QObject* parent)
    : QAbstractTableModel(parent), m_tables(tables), m_reader(storage)
{
}

void EntryListModel::loadCategories()
{
    m_categories.clear();
    for (const CategoryRecord& c : m_tables.categories.rows())
        m_categories[c.sysId] = c;
}

void EntryListModel::setQuery(const ListQuery& q)
{
    m_reader.setQuery(q);
    refill();
}

void EntryListModel::refill()
{
    beginResetModel();
    loadCategories();
    m_pages.clear();
    m_pagesRead = 0;
    m_count = m_reader.count();
    endResetModel();
}

void EntryListModel::setColumns(const QList<ListColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int EntryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

const std::vector<NotesRecord>& EntryListModel::pageOf(int p) const
{
    auto it = m_pages.find(p);
    if (it != m_pages.end())
        return it->second;
    // The edges of the pages read so far are places to read from by key.
    std::vector<ListBoundary> near;
    for (const auto& [q, rows] : m_pages) {
        if (rows.empty())
            continue;
        near.push_back(ListBoundary::before(rows.front(), q * kPageSize));
        near.push_back(ListBoundary::after(rows.back(), q * kPageSize + int(rows.size())));
    }
    std::vector<NotesRecord> rows = m_reader.page(p * kPageSize, kPageSize, m_count, near, EntryReader::Fields::ListColumns);
    ++m_pagesRead;
    // Keep the cache bounded: drop the page farthest from the one just read.
    while (int(m_pages.size()) >= kMaxPages) {
        auto first = m_pages.begin();
        auto last = std::prev(m_pages.end());
        m_pages.erase(std::abs(first->first - p) > std::abs(last->first - p) ? first : last);
    }
    return m_pages.emplace(p, std::move(rows)).first->second;
}

const NotesRecord& EntryListModel::entryAt(int row) const
{
    static const NotesRecord empty;
    if (row < 0 || row >= m_count)
        return empty;
    const auto& page = pageOf(row / kPageSize);
    const size_t i = size_t(row % kPageSize);
    return i < page.size() ? page[i] : empty;
}

const CategoryRecord* EntryListModel::categoryOf(int32_t id) const
{
    auto it = m_categories.find(id);
    return it == m_categories.end() ? nullptr : &it->second;
}

ListRow EntryListModel::formattedRow(int row) const
{
    static const RegistrySettings noRegistry;
    static const DrawerSettings noDrawer;
    const NotesRecord& e = entryAt(row);
    const bool tagged = m_ctx.isTagged && m_ctx.isTagged(e.sysId);
    return formatListRow(e, categoryOf(e.category), tagged, m_reader.query().drawer, m_ctx.workingDate,
                         m_ctx.registry ? *m_ctx.registry : noRegistry, m_ctx.ns ? *m_ctx.ns : noDrawer);
}

namespace {

QString formatByPicture(const QString& value, const QString& picture)
{
    if (picture.isEmpty())
        return value;
    return formatValue(value, picture);
}

} // namespace

QString EntryListModel::cellText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const ListColumn& c = m_columns[column];
    const NotesRecord& e = entryAt(row);
    switch (ListField(c.field)) {
    case ListField::Tag: return (m_ctx.isTagged && m_ctx.isTagged(e.sysId)) ? QStringLiteral("*") : QString();
    case ListField::Weekday: return isRealDate(e.nDate) ? dayAbbrev(e.nDate) : QString();
    case ListField::DayNumber: return isRealDate(e.nDate) ? formatNumber(qint64(dayOf(e.nDate)), c.picture) : QString();
    case ListField::Time: return formatTime(e.time, c.picture.isEmpty() ? QStringLiteral("T7B") : c.picture);
    case ListField::Name: return formatByPicture(e.nName, c.picture);
    case ListField::City: return formatByPicture(e.city, c.picture);
    case ListField::State: return formatByPicture(e.state, c.picture);
    case ListField::Zip: return formatByPicture(e.zip, c.picture);
    }
    return {};
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_count || index.column() >= m_columns.size())
        return {};
    const ListColumn& c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        // The tag column shows its flag icon, not the mark.
        return ListField(c.field) == ListField::Tag ? QString() : cellText(index.row(), index.column());
    case SysIdRole: return entryAt(index.row()).sysId;
    case AlignRole: return QString(c.align);
    case IconNumberRole: {
        if (!c.icon)
            return 0;
        const ListRow r = formattedRow(index.row());
        return ListField(c.field) == ListField::Tag ? r.tagIcon : r.nameIcon;
    }
    case NormalFgRole:
    case NormalBgRole:
    case SelectedFgRole:
    case SelectedBgRole: {
        if (!c.colours)
            return -1;
        const ListRow r = formattedRow(index.row());
        CellColours cc;
        switch (ListField(c.field)) {
        case ListField::Tag: cc = r.tagColours; break;
        case ListField::Weekday:
        case ListField::DayNumber:
        case ListField::Time: cc = r.dateColours; break;
        case ListField::Name: cc = r.nameColours; break;
        case ListField::City:
        case ListField::State:
        case ListField::Zip: cc = r.addressColours; break;
        }
        if (role == NormalFgRole)
            return cc.normalFg;
        if (role == NormalBgRole)
            return cc.normalBg;
        if (role == SelectedFgRole)
            return cc.selectedFg;
        return cc.selectedBg;
    }
    default: break;
    }
    return {};
}

QVariant EntryListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].heading;
    if (role == AlignRole)
        return QString(m_columns[section].headingAlign);
    return {};
}

int EntryListModel::rowOfSysId(int32_t sysId)
{
    if (sysId == 0)
        return -1;
    // Look in the pages read so far first.
    for (const auto& [p, rows] : m_pages)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].sysId == sysId)
                return p * kPageSize + int(i);
    const std::vector<NotesRecord> found = m_reader.byId(sysId);
    if (found.empty())
        return -1;
    return m_reader.positionOf(found.front());
}

} // namespace kn
