#pragma once
// The default look of the nine drawers (name, icon, wallpaper, colours), the
// month-grid day colours, and the in-memory rows kept in step with the drawer
// settings: one CategoryType row and one "-- no category --" Categories row per
// drawer.
#include "platform/colour.h"
#include "core/dictionary/memorytables.h"
#include "core/settings/settings.h"

#include <functional>

namespace kn {

struct DrawerDefaults {
    const char16_t* name;
    const char16_t* icon;        // "~" = built-in picture
    const char16_t* wallpaper;
};
// Drawers 1..9 at positions 0..8.
const DrawerDefaults& drawerDefaults(int drawer);

// The colours a drawer takes while it uses default colours.
struct DrawerColours {
    int32_t bg, fg, browseGrid, browseGridF, browseUncat, browseUncatF, grb1, grb2, border,
        screenText, selectText, selectBack, selectTabBack;
};
const DrawerColours& drawerColours(int drawer);

// Puts the drawer's default colours into the record.
void applyDrawerColours(DrawerSettings& d, int drawer);

// The month-grid day colours, set while useDefaultDays is 1.
void applyDefaultDayColours(RegistrySettings& r);

constexpr int32_t kAltRowLight = 0xD6D6D6;   // alternating rows when both colours were equal
constexpr int32_t kAltRowLighter = 0xF6F6F6;

inline QString noCategoryText() { return QStringLiteral("-- no category --"); }

// The icon a note drawer's button shows: the drawer's own icon when it
// differs from the drawer's small default box or when the drawer is current,
// else the big box icon of its colour. Other drawers show their own icon.
QString drawerBoxButtonIcon(int drawer, const QString& drawerIcon, bool current);

// Gives drawer `drawer` (1..9), or all nine (0), its default icon, wallpaper and
// colours where the record asks for them, repairs unreadable colour pairs,
// then checks the day colours and the wheel step. With markDefaults, an icon or
// wallpaper equal to the drawer's default marks it as the default. For a single
// drawer its record is left in s.ns. Nothing happens before the settings are
// loaded. resetNoTheme (may be empty) puts a no-theme drawer on system colours.
void setDefaultDrawerLook(Settings& s, int drawer, bool markDefaults,
                          const std::function<void(Settings&, DrawerSettings&)>& resetNoTheme = {});

// Writes a "-- no category --" row; isNew says whether it is added or changed.
// Returns false when the write failed. Empty: written straight into the table.
using CategoryRowWriter = std::function<bool(MemoryTables&, const CategoryRecord& row, bool isNew)>;

// Gives every blank drawer name its default name, and drawer 9 its fixed
// name (the buffer's record too).
void defaultDrawerNames(Settings& s);

// Fills in blank drawer names (and drawer 9's fixed name), and adds or
// refreshes each drawer's CategoryType row and its "-- no category --" row
// (sysId = minus the drawer). A row that cannot be written is reported and the
// other drawers are still done. Returns false when anything was reported.
bool addDrawerNames(Settings& s, MemoryTables& tables,
                    const std::function<void(const QString& caption, const QString& text)>& message = {},
                    const CategoryRowWriter& writeRow = {});

} // namespace kn
