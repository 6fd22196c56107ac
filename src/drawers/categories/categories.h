#pragma once
// The categories of a drawer as the category lookup and the category form see
// them: the rows of one drawer in name order, the colours of a row, the
// heading and captions, the transparent rule, and the writes (through the
// Categories file manager and relation manager, so the stored copy follows and
// a category in use cannot be deleted).
#include "core/dictionary/memorytables.h"
#include "core/settings/settings.h"

#include <QString>

#include <vector>

namespace kn {

class Context;

inline constexpr int32_t kWhite = 16777215;

// The categories of a drawer (its "-- no category --" row included), by name
// without regard to case, ties in id order.
std::vector<CategoryRecord> categoriesOfDrawer(const MemoryTables& tables, int drawer);

// Whether the row is a drawer's "-- no category --" row (or bears that name):
// it opens view only and is never changed or deleted from the form.
bool isNoCategoryRow(const CategoryRecord& c);

// The colours of one row of the lookup (-1 = the list's own / transparent).
struct CategoryRowColours {
    int32_t nameFg = 0, nameBg = 0, nameSelectedFg = 0, nameSelectedBg = 0;
    int32_t aloneFg = 0, aloneBg = 0, aloneSelectedFg = 0, aloneSelectedBg = 0;
    int aloneIcon = 0;   // 1 = check mark
};
CategoryRowColours categoryRowColours(const CategoryRecord& c, const DrawerSettings& ns);

// The colours a category gives its entries' text and box: its own unless both
// are 0, then the drawer's uncategorised colours; "no category" (id <= 0) too.
struct CategoryColours {
    int32_t fg = 0;
    int32_t bg = 0;
};
CategoryColours categoryColours(const CategoryRecord* c, const DrawerSettings& ns);

// "Calculator Tokens" for drawer 9, else the drawer's name.
QString categoryHeading(int settingsDrawer, const DrawerSettings& ns);

// The category form's caption by request: 6 view only, 1 add, 2 change.
QString categoryFormCaption(int request);

// The response of the lookup's Close: 2 in select mode, else 1.
int categoryBrowseCloseResponse(int request);

// The transparent check: set makes the back colour -1; clear turns a -1 back white.
void applyTransparent(CategoryRecord& c, bool transparent);

// ---- Writes (on the context's Categories buffer, ctx.cat) ----------------------

// Primes a new category of the drawer (numbered at once, mirrored to the stored
// copy), black on white.
int primeCategory(Context& ctx, int drawer);
// Completes a primed category or rewrites a changed one from ctx.cat.
int saveCategory(Context& ctx, bool inserting);
// Abandons a primed category (gone from memory and disk again).
int cancelCategory(Context& ctx);
// Deletes ctx.cat unless a token or an entry uses it (the relation's message);
// confirm asks first.
int deleteCategory(Context& ctx, bool confirm);

} // namespace kn
