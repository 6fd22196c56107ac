#pragma once
// The start-up data the main window prepares for every window: the in-memory
// categories (the stored ones, a reserved hidden row and one "-- no category
// --" row per drawer) and the five weekend rules of repeated dates.
#include "core/dictionary/memorytables.h"
#include "core/dictionary/storage.h"
#include "core/settings/settings.h"

#include <functional>

namespace kn {

// The reserved category row: id 1, drawer 10, hidden, white.
CategoryRecord reservedCategoryRow();

// The five weekend rules in code order.
std::vector<WeekendRecord> weekendRules();

using MessageFn = std::function<void(const QString& caption, const QString& text)>;

// Copies every stored category with a description and an id into the
// in-memory table (a copy that cannot be added is reported with "Add
// Categories||" and the copying goes on), adds the reserved row when no row
// has id 1, the drawer rows of the settings, and the weekend rules that are
// missing. Running it again adds nothing twice.
void setupData(Storage& storage, MemoryTables& tables, Settings& settings, const MessageFn& message);

} // namespace kn
