/*
 * Reads dated entries from the notes table one page at a time and gives each row its weekday,
 * category name and colours. Counting and paging build their filter in one shared place, so the
 * total and the pages follow the same range. The SQL text and its list of bound values grow side
 * by side, and values must be added in the order their question marks appear. Categories are
 * copied when a query is constructed and serve both the sorting and the colouring.
 */
#include "dates/appointments/appointmentslist.h"

#include "core/startup/program.h"
#include "core/util/datehelpers.h"
#include "platform/daynumber.h"

#include <algorithm>

namespace kn {

AppointmentsRange currentYearRange(int today)
{
    const int y = yearOf(today);
    return {dateFromParts(1, 1, y), dateFromParts(12, 31, y), false};
}

void beginDateChanged(AppointmentsRange& r)
{
    // Call this only when begin was the date edited: with begin 500 and end 450 both become 500,
    // while the end date's counterpart would make both 450 and lose the new entry.
    if (r.begin > r.end)
        r.end = r.begin;
}

void endDateChanged(AppointmentsRange& r)
{
    if (r.end < r.begin)
        r.begin = r.end;
}

bool isBaseEntry(const NotesRecord& r) { return isBaseEntry(r.sysId, r.parentSysId, r.repeatThisDate); }

void rowColours(const DrawerSettings& drawer8, const CategoryRecord* cat, int32_t& fore, int32_t& back)
{
    // Equal text and back colours would make the row unreadable, so such a category is treated
    // like a missing one.
    if (!cat || cat->foreColor == cat->backColor) {
        fore = drawer8.browseUncatF;
        back = drawer8.browseUncat;
        return;
    }
    fore = cat->foreColor;
    back = cat->backColor;
}

AppointmentsQuery::AppointmentsQuery(Context& ctx, const AppointmentsRange& range, AppointmentsOrder order)
    : m_ctx(ctx), m_range(range), m_order(order)
{
    m_categories = ctx.program().tables().categories.rows();
}

// Undated drawers (1 to 10) never show, whatever the range.
QString AppointmentsQuery::where(std::vector<SqlValue>& args) const
{
    // Both bounds are included. A begin of 1 still starts at day 11, because the fixed condition
    // applies as well.
    QString w = QStringLiteral(" WHERE Pending=0 AND NDate>10 AND NDate>=? AND NDate<=?");
    args.push_back(int64_t(m_range.begin));
    args.push_back(int64_t(m_range.end));
    if (m_range.baseOnly)
        w += QStringLiteral(" AND SysID=ParentSysID AND RepeatThisDate<>0");
    return w;
}

int AppointmentsQuery::count()
{
    std::vector<SqlValue> args;
    SqlDatabase& db = m_ctx.program().storage().db();
    SqlStatement* st = db.prepare(QStringLiteral("SELECT count(*) FROM ") + qualifiedTable(NotesRecord::def()) + where(args));
    // A statement that cannot be prepared counts as 0, the same result as an empty range.
    if (!st)
        return 0;
    st->bind(args);
    const int n = st->step() == 1 ? int(st->columnInt(0)) : 0;
    st->reset();
    return n;
}

std::vector<AppointmentRow> AppointmentsQuery::page(int offset, int n)
{
    std::vector<AppointmentRow> out;
    std::vector<SqlValue> args;
    QString sql = QStringLiteral("SELECT SysID,ParentSysID,RepeatThisDate,NDate,TIME,NName,Category FROM ")
        + qualifiedTable(NotesRecord::def()) + where(args);
    // Each order ends in rowid so that ties always fall the same way; otherwise a row could repeat
    // or go missing between two pages.
    switch (m_order) {
    case AppointmentsOrder::Date:
        sql += QStringLiteral(" ORDER BY NDate,NName,rowid");
        break;
    case AppointmentsOrder::Time:
        sql += QStringLiteral(" ORDER BY TIME,NDate,NName,rowid");
        break;
    case AppointmentsOrder::Name:
        sql += QStringLiteral(" ORDER BY NName,NDate,rowid");
        break;
    case AppointmentsOrder::Category: {
        // The category's name decides; its rank among the names is bound.
        std::vector<CategoryRecord> byName = m_categories;
        // Case is ignored, so "Birthday" gets rank 1 and "work" rank 2. Categories with equal
        // names keep their table order and still get separate ranks.
        std::stable_sort(byName.begin(), byName.end(), [](const CategoryRecord& a, const CategoryRecord& b) {
            return QString::compare(a.decription, b.decription, Qt::CaseInsensitive) < 0;
        });
        QString rank = QStringLiteral("CASE Category");
        for (size_t i = 0; i < byName.size(); ++i) {
            rank += QStringLiteral(" WHEN ? THEN ?");
            args.push_back(int64_t(byName[i].sysId));
            args.push_back(int64_t(i + 1));
        }
        // An entry whose category is not in the list ranks 0 and comes before all named ones.
        rank += QStringLiteral(" ELSE 0 END");
        sql += QStringLiteral(" ORDER BY ") + (byName.empty() ? QStringLiteral("0") : rank) + QStringLiteral(",NDate,NName,rowid");
        break;
    }
    }
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    // These come last, after the range and any rank values: n 20 with offset 40 reads rows 41 to
    // 60.
    args.push_back(int64_t(n));
    args.push_back(int64_t(offset));
    SqlStatement* st = m_ctx.program().storage().db().prepare(sql);
    if (!st)
        return out;
    st->bind(args);
    const DrawerSettings drawer8 = m_ctx.settings.drawers.size() >= 8 ? m_ctx.settings.drawers[7] : DrawerSettings{};
    while (st->step() == 1) {
        AppointmentRow r;
        r.sysId = int32_t(st->columnInt(0));
        r.parentSysId = int32_t(st->columnInt(1));
        r.repeatThisDate = uint8_t(st->columnInt(2));
        r.nDate = int32_t(st->columnInt(3));
        r.time = int32_t(st->columnInt(4));
        r.nName = st->columnText(5);
        r.category = int32_t(st->columnInt(6));
        r.weekday = dayAbbrev(r.nDate);
        const auto cat = std::find_if(m_categories.begin(), m_categories.end(),
                                      [&r](const CategoryRecord& c) { return c.sysId == r.category; });
        // Points into the query's own category list, which stays unchanged while the rows are
        // read.
        const CategoryRecord* found = cat == m_categories.end() ? nullptr : &*cat;
        if (found)
            r.categoryText = found->decription;
        rowColours(drawer8, found, r.fore, r.back);
        out.push_back(std::move(r));
    }
    st->reset();
    return out;
}

} // namespace kn
