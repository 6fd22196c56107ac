#pragma once
// The appointments browse without its window: the dated entries between a
// begin and an end date (optionally the base entries of repeating dates alone),
// read a page at a time in the order the user chose, each row with its weekday
// and its category's colours; the date range rules; and which entry counts as
// a base entry.
#include "core/dictionary/records.h"
#include "core/registry/context.h"
#include "core/settings/settings.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kn {

struct AppointmentsRange {
    int begin = 0;          // day numbers, both included
    int end = 0;
    bool baseOnly = false;  // the base entries of repeating dates alone
    bool operator==(const AppointmentsRange&) const = default;
};

// 1 January to 31 December of today's year, all entries.
AppointmentsRange currentYearRange(int today);
// A begin date after the end date pulls the end date to it; an end date
// before the begin date pulls the begin date to it.
void beginDateChanged(AppointmentsRange& r);
void endDateChanged(AppointmentsRange& r);

// A repeating entry whose parent is itself.
bool isBaseEntry(const NotesRecord& r);
inline bool isBaseEntry(int32_t sysId, int32_t parentSysId, uint8_t repeatThisDate)
{
    return sysId != 0 && sysId == parentSysId && repeatThisDate == 1;
}

// The list's orders: by date (then name), the default, or by the clicked column.
enum class AppointmentsOrder { Date, Time, Name, Category };

struct AppointmentRow {
    int32_t sysId = 0;
    int32_t parentSysId = 0;
    uint8_t repeatThisDate = 0;
    int32_t nDate = 0;
    int32_t time = 0;
    QString nName;
    int32_t category = 0;
    QString weekday;        // "Su".."Sa"
    QString categoryText;   // empty when the category is not found
    int32_t fore = 0;       // text and back colour of the row
    int32_t back = 0;
    bool isBase() const { return isBaseEntry(sysId, parentSysId, repeatThisDate); }
};

// The rows of one range, read page by page with bound values only.
class AppointmentsQuery {
public:
    AppointmentsQuery(Context& ctx, const AppointmentsRange& range, AppointmentsOrder order = AppointmentsOrder::Date);
    // Up to n rows from row `offset` on, in the list's order.
    std::vector<AppointmentRow> page(int offset, int n);
    int count();

private:
    QString where(std::vector<SqlValue>& args) const;
    Context& m_ctx;
    AppointmentsRange m_range;
    AppointmentsOrder m_order;
    std::vector<CategoryRecord> m_categories;   // for the colours and the category order
};

// Colours of a row as the appointments drawer shows it: the category's text
// and back colour, or the drawer's uncategorised colours when the category is
// missing or its two colours are equal.
void rowColours(const DrawerSettings& drawer8, const CategoryRecord* cat, int32_t& fore, int32_t& back);

} // namespace kn
