#pragma once
// The day view's rules without widgets: the appointments of one date with
// their categories, the 48 half-hour marks each one covers, the time text of
// the selected entry, and the follower block the day view sends.
#include "core/dictionary/memorytables.h"
#include "core/dictionary/records.h"
#include "core/registry/context.h"

#include <array>
#include <optional>
#include <vector>

namespace kn {

inline constexpr int kDaySlots = 48;

// Slot n (0..47) stands for the half hour that begins n x 30 minutes after
// midnight. An entry without a time covers the whole day; one without an end
// time runs to the last slot; a time within 90 seconds before a half-hour
// boundary counts as that boundary. An entry starting at 23:58:30 or later
// sits in the last slot.
std::array<bool, kDaySlots> dayViewSlots(int32_t time, int32_t timeUntil);

// "At 9:00 AM  until 10:00 AM", "All Day", or empty (empty list, or no date).
QString appointmentTimeText(const NotesRecord& entry, bool listEmpty);

struct DayViewRow {
    NotesRecord entry;
    std::optional<CategoryRecord> category;
    std::array<bool, kDaySlots> marks{};
};

// Which rows the list shows: entries of a category, of none, or every entry
// whose category is not hidden.
struct DayViewFilter {
    int32_t category = 0;
    bool noCategory = false;
};

// The appointments of a date in time and name order, each with its category.
std::vector<DayViewRow> readDay(Context& ctx, int32_t date, const DayViewFilter& filter);

} // namespace kn
