/*
 * Builds a Settings value in memory for the look tests. Three colours and two picture names are
 * spread over the many fields of a drawer record; every drawer first gets the same blue record,
 * then drawers 3 and 5 are replaced by an orange and a green one.
 */
#pragma once
// Drawer settings for the look tests: an orange note drawer (3), a blue
// contact drawer (2), a blue appointments drawer (8), the defaults (9).
#include "core/settings/settings.h"

namespace looktest {

inline kn::DrawerSettings drawerRecord(int id, int32_t back, int32_t text, int32_t border, const QString& wallpaper,
                                       const QString& icon)
{
    kn::DrawerSettings d;
    d.id = id;
    d.bg = back;
    d.fg = text;
    d.browseGrid = back;
    d.browseGridF = text;
    d.browseUncat = back;
    d.browseUncatF = text;
    d.border = border;
    d.screenText = text;
    // A selection shows the drawer's two colours swapped.
    d.selectText = back;
    d.selectBack = text;
    d.selectTabBack = 0xFFFFFF;
    d.wallpaper = wallpaper;
    d.icon = icon;
    d.fontName = QStringLiteral("DejaVu Sans");
    d.fontSize = 10;
    d.fontStyle = 400;
    return d;
}

inline kn::Settings sampleSettings()
{
    kn::Settings s;
    s.registry.lNoteFontName = QStringLiteral("DejaVu Sans");
    s.registry.lNoteFontSize = 10;
    s.registry.lNoteFontStyle = 400;
    s.registry.extraLineHeight = 2;
    s.registry.mouseWheel = 3;
    for (int n = 1; n <= kn::kDrawerCount; ++n)
        s.drawers.push_back(drawerRecord(n, 0xFFEEE8, 0x400000, 0xFF0606, QStringLiteral("~Blue.bmp"),
                                         QStringLiteral("~Box2B-16-256.ico")));
    // The list counts from 0 while drawer ids count from 1, so index 2 is drawer 3. The entry must
    // exist before it is replaced, which the loop sees to.
    s.drawers[2] = drawerRecord(3, 0xDDE9FF, 0x001337, 0x0080FF, QStringLiteral("~Orange.bmp"),
                                QStringLiteral("~Box2O-16-256.ico"));
    s.drawers[4] = drawerRecord(5, 0xEEFFEA, 0x0C3001, 0x00CC00, QStringLiteral("~Green.bmp"),
                                QStringLiteral("~Box2G-16-256.ico"));
    s.drawers[4].tileWallpaper = 1;
    return s;
}

} // namespace looktest
