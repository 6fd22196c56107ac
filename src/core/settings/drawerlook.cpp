/*
 * Supplies the built-in names, icons, wallpapers and colours of the drawers and writes them into
 * the settings. Constant tables indexed by drawer number minus one feed setDefaultDrawerLook,
 * which fills or repairs a drawer's stored look in place. addDrawerNames then copies the drawers'
 * names and colours into the category type and category tables, so the look has to be settled
 * before it runs. It calls defaultDrawerNames itself, so names need no separate step.
 */
#include "core/settings/drawerlook.h"

#include "platform/trace.h"

#include <array>

namespace kn {

namespace {

// The position is the drawer number less one, so drawer 1 is "Notes 3" and drawer 7 is "Notes 1".
// Reordering rows would give stored drawers another drawer's defaults.
const std::array<DrawerDefaults, kDrawerCount> kDefaults{{
    {u"Notes 3", u"~Box2Bk-16-256.ico", u"~Yellow.bmp"},
    {u"Contacts", u"~AddBkR-16-256.ico", u"~Blue.bmp"},
    {u"Notes 2", u"~Box2O-16-256.ico", u"~Orange.bmp"},
    {u"Notes 5", u"~Box2B-16-256.ico", u"~Blue.bmp"},
    {u"Notes 4", u"~Box2G-16-256.ico", u"~Green.bmp"},
    {u"Notes 6", u"~Box2P-16-256.ico", u"~Purple.bmp"},
    {u"Notes 1", u"~Box2R-16-256.ico", u"~Red.bmp"},
    {u"Appointments / Dates", u"~CalendarB-16-256.ico", u"~Blue.bmp"},
    {u"Default colors and note fonts", u"~Options-16-64.ico", u"~Gray.bmp"},
}};

//                                 bg        fg        grid      gridF     uncat     uncatF    grb1      grb2      border    scrText   selText   selBack   selTabBack
constexpr DrawerColours kYellow{0xD7FFFF, 0x001F31, 0xD2FFFF, 0x001F31, 0xD7FFFF, 0x001F31, 0xBBFFFF, 0xD7FFFF, 0x00C6E1, 0x002337, 0xD7FFFF, 0x001F31, 0xFFFFFF};
constexpr DrawerColours kBlue{0xFFEEE8, 0x400000, 0xFFEEE8, 0x400000, 0xFFEEE8, 0x9B0000, 0xFFEEE8, 0xFFCCBB, 0xFF0606, 0x400000, 0xFFEEE8, 0x9B0000, 0xFFFFFF};
constexpr DrawerColours kOrange{0xDDE9FF, 0x001337, 0xDDE9FF, 0x001337, 0xDDE9FF, 0x001224, 0xC0DBFE, 0xD8E8FE, 0x0080FF, 0x001224, 0xDDE9FF, 0x001224, 0xFFFFFF};
constexpr DrawerColours kGreen{0xEEFFEA, 0x0C3001, 0xE1FFD9, 0x0C3001, 0xEEFFEA, 0x0C3001, 0xE1FFD9, 0xEEFFEA, 0x00CC00, 0x002400, 0xE1FFD9, 0x002400, 0xFFFFFF};
constexpr DrawerColours kPurple{0xFFE6F4, 0x5B0037, 0xFFE6F4, 0x5B0037, 0xFFE6F4, 0x5B0037, 0xFFD0EB, 0xFFF2FA, 0xF4007A, 0x48002C, 0xFFE6F4, 0x5B0037, 0xFFFFFF};
constexpr DrawerColours kRed{0xF0F0FF, 0x000040, 0xF0F0FF, 0x000026, 0xDBDBFF, 0x00004A, 0xEAEAFF, 0xD0D0FF, 0x00009F, 0x000040, 0xE1E1FF, 0x000040, 0xFFFFFF};

// Drawers 2, 4, 8 and 9 share the blue row.
const std::array<const DrawerColours*, kDrawerCount> kColours{
    &kYellow, &kBlue, &kOrange, &kBlue, &kGreen, &kPurple, &kRed, &kBlue, &kBlue};

// Keeps the table index in range: with nine drawers, 0 becomes 1 (index 0) and 12 becomes 9 (index
// 8).
int clampDrawer(int drawer) { return drawer < 1 ? 1 : (drawer > kDrawerCount ? kDrawerCount : drawer); }

QString text(const char16_t* s) { return QString::fromUtf16(s); }

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

} // namespace

const DrawerDefaults& drawerDefaults(int drawer) { return kDefaults[size_t(clampDrawer(drawer) - 1)]; }

// Drawers that share a row get a reference to the same constant.
const DrawerColours& drawerColours(int drawer) { return *kColours[size_t(clampDrawer(drawer) - 1)]; }

// The row is chosen by `drawer`, not by d.id, and replaces whatever colours were there. The
// transparency flags are left to the caller.
void applyDrawerColours(DrawerSettings& d, int drawer)
{
    const DrawerColours& c = drawerColours(drawer);
    d.bg = c.bg;
    d.fg = c.fg;
    d.browseGrid = c.browseGrid;
    d.browseGridF = c.browseGridF;
    d.browseUncat = c.browseUncat;
    d.browseUncatF = c.browseUncatF;
    d.grb1 = c.grb1;
    d.grb2 = c.grb2;
    d.border = c.border;
    d.screenText = c.screenText;
    d.selectText = c.selectText;
    d.selectBack = c.selectBack;
    d.selectTabBack = c.selectTabBack;
}

// Overwrites without asking; setDefaultDrawerLook checks useDefaultDays first.
void applyDefaultDayColours(RegistrySettings& r)
{
    r.sunColor = r.satColor = 0xD1877C;
    r.monColor = r.tueColor = r.wedColor = r.thrColor = r.friColor = 0x5E1700;
    r.todayColor = 0x0000FF;
    r.currentDayColor = 0xFFDDDD;
    r.notColor = 0xA89473;
}

// A drawer that is not current and still has its own stock icon shows the 32 variant: drawer 7
// with "~box2r-16-256.ico" gives "~Box1R-32.ico". The current drawer, an icon of the user's
// choice, and drawers without a pair (2, 8 and 9) get drawerIcon back unchanged.
QString drawerBoxButtonIcon(int drawer, const QString& drawerIcon, bool current)
{
    struct BoxIcons {
        int drawer;
        const char16_t* small;
        const char16_t* big;
    };
    static constexpr BoxIcons kBoxIcons[] = {
        {7, u"~Box2R-16-256.ico", u"~Box1R-32.ico"},  {3, u"~Box2O-16-256.ico", u"~Box1O-32.ico"},
        {1, u"~Box2Bk-16-256.ico", u"~Box1Bk-32.ico"}, {5, u"~Box2G-16-256.ico", u"~Box1G-32.ico"},
        {4, u"~Box2B-16-256.ico", u"~Box1B-32.ico"},  {6, u"~Box2P-16-256.ico", u"~Box1P-32.ico"},
    };
    for (const BoxIcons& b : kBoxIcons) {
        if (b.drawer != drawer)
            continue;
        if (current || drawerIcon.trimmed().compare(QString::fromUtf16(b.small), Qt::CaseInsensitive) != 0)
            return drawerIcon;
        return QString::fromUtf16(b.big);
    }
    return drawerIcon;
}

// Drawer 0 means the whole set. The steps for a drawer build on each other, so their order
// matters.
void setDefaultDrawerLook(Settings& s, int drawer, bool markDefaults,
                          const std::function<void(Settings&, DrawerSettings&)>& resetNoTheme)
{
    // This also skips the day colours, the mouse wheel check and getNSettings.
    if (s.drawers.empty())
        return;
    const int first = drawer == 0 ? 1 : drawer;
    const int last = drawer == 0 ? kDrawerCount : drawer;
    for (int n = first; n <= last; ++n) {
        // drawerDefaults would clamp a wrong number to a real drawer, so it is skipped here
        // instead. The registry steps after the loop still run.
        if (n < 1 || n > int(s.drawers.size()))
            continue;
        DrawerSettings& d = s.drawers[size_t(n - 1)];
        const DrawerDefaults& def = drawerDefaults(n);
        d.id = n;
        // Marking comes before the blanks are filled: a blank icon filled in below would otherwise
        // match the default and be flagged as one. The match is exact, case included.
        if (markDefaults) {
            if (d.icon == text(def.icon))
                d.defaultIcon = 1;
            if (d.wallpaper == text(def.wallpaper))
                d.defaultWallpaper = 1;
        }
        if (d.defaultIcon == 1 || blank(d.icon))
            d.icon = text(def.icon);
        // Called before the wallpaper and colour steps, so what it changes in them still goes
        // through the rules below.
        if (d.noTheme && resetNoTheme)
            resetNoTheme(s, d);
        // The emptied name counts as blank in the next test, so the default name returns while
        // defaultWallpaper stays 0.
        if (d.noWallpaper == 1) {
            d.defaultWallpaper = 0;
            d.wallpaper.clear();
        }
        if (d.defaultWallpaper == 1 || blank(d.wallpaper)) {
            // A drawer without wallpaper keeps the default name; the look shows none.
            d.wallpaper = text(def.wallpaper);
            d.tileWallpaper = 0;
        }
        // Comes before the two equality checks so that they judge the final colours. No built-in
        // row has equal pairs, so those checks change only colours from elsewhere.
        if (d.useDefaultColors == 1) {
            d.browseTransparent = 0;
            d.transNote = 0;
            applyDrawerColours(d, n);
        }
        // Text in its own background colour could not be read.
        if (d.browseUncat == d.browseUncatF) {
            d.browseUncat = kTransparent;
            d.browseUncatF = 0;
        }
        // Two equal colours, such as both 0, would show no alternation.
        if (d.grb1 == d.grb2) {
            d.grb1 = kAltRowLight;
            d.grb2 = kAltRowLighter;
        }
        // The last drawer's icon is fixed, whatever the steps above left.
        if (n == kDrawerCount)
            d.icon = text(def.icon);
    }
    if (s.registry.useDefaultDays == 1)
        applyDefaultDayColours(s.registry);
    // Out of range falls back to 1, not to the nearest limit: 25 becomes 1, not 20.
    if (s.registry.mouseWheel < 1 || s.registry.mouseWheel > 20)
        s.registry.mouseWheel = 1;
    // Comes last, when the drawer has its final values.
    if (drawer != 0)
        getNSettings(s, drawer);
}

// Fills blank names; the last drawer's name is always put back to the default.
void defaultDrawerNames(Settings& s)
{
    for (int n = 1; n <= kDrawerCount && n <= int(s.drawers.size()); ++n) {
        DrawerSettings& d = s.drawers[size_t(n - 1)];
        const QString defaultName = text(drawerDefaults(n).name);
        if (blank(d.nName) || (n == kDrawerCount && d.nName != defaultName))
            d.nName = defaultName;
    }
    // Follows the loop so that it copies a name already filled in. An id outside the stored
    // drawers is left alone, as it would index past the list.
    if (s.ns.id >= 1 && s.ns.id <= int(s.drawers.size()) && (blank(s.ns.nName) || s.ns.id == kDrawerCount))
        s.ns.nName = s.drawers[size_t(s.ns.id - 1)].nName;
}

// Returns false once anything was reported, but carries on with the remaining drawers. Running it
// again with nothing changed writes no rows.
bool addDrawerNames(Settings& s, MemoryTables& tables,
                    const std::function<void(const QString&, const QString&)>& message,
                    const CategoryRowWriter& writeRow)
{
    const QString proc = QStringLiteral("AddDrawerNames");
    bool allWell = true;
    // The trace is written even when no message callback is given.
    auto say = [&](const QString& caption, const QString& body) {
        allWell = false;
        writeTrace(proc, body);
        if (message)
            message(caption, body);
    };
    // A wrong count is only reported; the loop below is bounded by the drawers present.
    if (int(s.drawers.size()) != kDrawerCount)
        say(QString(), QStringLiteral("NSettings Error"));

    defaultDrawerNames(s);
    for (int n = 1; n <= kDrawerCount && n <= int(s.drawers.size()); ++n) {
        DrawerSettings& d = s.drawers[size_t(n - 1)];
        CategoryTypeRecord type;
        type.categoryType = n;
        type.typeDesc = d.nName.trimmed();
        type.fgColor = d.fg;
        type.bgColor = d.bg;
        tables.categoryType.transact([&](std::vector<CategoryTypeRecord>& rows) {
            auto it = std::find_if(rows.begin(), rows.end(), [&](const CategoryTypeRecord& r) { return r.categoryType == n; });
            if (it == rows.end()) {
                // Inserting at the upper bound keeps the rows in primary order.
                rows.insert(std::upper_bound(rows.begin(), rows.end(), type, tables.categoryType.primaryOrder()), type);
            } else if (it->typeDesc != type.typeDesc || it->fgColor != type.fgColor || it->bgColor != type.bgColor) {
                *it = type;   // same key, so the order holds
            }
        });

        CategoryRecord row;
        // The drawer's uncategorised row is found by the negated drawer number: drawer 3 has sysId
        // -3.
        row.sysId = -n;
        row.categoryType = n;
        row.decription = noCategoryText();
        row.foreColor = d.browseUncatF;
        row.backColor = d.browseUncat;
        row.hidden = 0;
        const auto existing = tables.categories.find([&](const CategoryRecord& r) { return r.sysId == -n; });
        if (!existing) {
            // Without a writer the result of add is dropped and the insert counts as done.
            const bool ok = writeRow ? writeRow(tables, row, true) : (tables.categories.add(row), true);
            if (!ok)
                say(QStringLiteral("Programmer error"),
                    QStringLiteral("Program Error ") + d.nName + QStringLiteral(" - Insert Uncategorized Category"));
        } else if (existing->foreColor != row.foreColor || existing->backColor != row.backColor) {
            // Starting from the stored row keeps its other fields; only the two colours are
            // brought up to date.
            CategoryRecord changed = *existing;
            changed.foreColor = row.foreColor;
            changed.backColor = row.backColor;
            const bool ok = writeRow ? writeRow(tables, changed, false)
                                     : tables.categories.put([&](const CategoryRecord& r) { return r.sysId == -n; }, changed);
            if (!ok)
                say(QStringLiteral("Programmer error"),
                    QStringLiteral("Program Error ") + d.nName + QStringLiteral(" - Update  Uncategorized Category"));
        }
    }
    return allWell;
}

} // namespace kn
