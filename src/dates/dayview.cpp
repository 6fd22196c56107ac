// The day view's rules.
#include "dates/dayview.h"

#include "core/startup/program.h"
#include "platform/clockvalue.h"
#include "platform/picture.h"

#include <algorithm>

namespace kn {

std::array<bool, kDaySlots> dayViewSlots(int32_t time, int32_t timeUntil)
{
    std::array<bool, kDaySlots> marks{};
    if (time == 0) {
        marks.fill(true);
        return marks;
    }
    // 1-based marks as the list numbers them; a stored time past the day
    // (another version's, a hand edit) is in the last slot.
    const int first = int(std::clamp<qint64>((qint64(time) + 9000) / kClockHalfHour + 1, 1, kDaySlots));
    // Unlike the start, the end gets no + 1, so the slot beginning at the end time stays unmarked:
    // 9:00 until 10:00 gives first = 19 and until = 20, which marks indexes 18 and 19.
    const qint64 until = timeUntil < 1 ? kDaySlots : (qint64(timeUntil) + 9000) / kClockHalfHour;
    // An end before the start, or within the same half hour, still leaves the starting slot
    // marked.
    const int last = int(std::clamp<qint64>(std::max<qint64>(until, first), 1, kDaySlots));
    for (int n = first; n <= last; ++n)
        marks[size_t(n - 1)] = true;
    return marks;
}

QString appointmentTimeText(const NotesRecord& e, bool listEmpty)
{
    if (listEmpty || e.nDate <= 10)
        return {};
    if (e.time == 0)
        return QStringLiteral("All Day");
    QString text = QStringLiteral("At ") + formatTime(e.time, u"T7").trimmed();
    // An end that is missing or not later than the start is left out of the text.
    if (e.timeUntil > e.time)
        text += QStringLiteral("  until ") + formatTime(e.timeUntil, u"T7").trimmed();
    return text;
}

std::vector<DayViewRow> readDay(Context& ctx, int32_t date, const DayViewFilter& filter)
{
    std::vector<DayViewRow> rows;
    // The context's own notes4 cursor is given a new view here, so a caller cannot keep a walk of
    // its own on it across this call.
    auto& view = ctx.cursors().notes4;
    Cursor<NotesRecord>::View v;
    v.key = DateKey;
    v.equal = {SqlValue(int64_t(date))};
    // noCategory wins over a category number set beside it.
    if (filter.noCategory)
        v.filters.push_back({3 /* Category */, FilterOp::Equal, SqlValue(int64_t(0))});
    else if (filter.category != 0)
        v.filters.push_back({3 /* Category */, FilterOp::Equal, SqlValue(int64_t(filter.category))});
    view.setView(std::move(v));
    const MemoryTables& tables = ctx.program().tables();
    while (view.next() == DbOk) {
        DayViewRow row;
        row.entry = view.rec();
        const int32_t cat = row.entry.category;
        if (cat != 0)
            row.category = tables.categories.find([cat](const CategoryRecord& c) { return c.sysId == cat; });
        // Hidden categories are dropped only from the unfiltered list; asking for one by number
        // still shows its entries. An entry whose category record is not found stays in the list,
        // with row.category empty.
        if (!filter.noCategory && filter.category == 0 && row.category && row.category->hidden != 0)
            continue;
        row.marks = dayViewSlots(row.entry.time, row.entry.timeUntil);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace kn
