/*
 * Carries the drawer being edited between the single buffer s.ns and its queue record. A snapshot
 * is taken when a drawer is loaded and handed back when it is stored, so a changed log layout can
 * be noticed. Switching drawers and accepting both store the buffer first, while discarding
 * empties buffer and queue.
 */
#include "exchange/options/optionsrules.h"

#include "core/settings/drawerlook.h"
#include "exchange/options/drawerpagerules.h"

namespace kn {

LogLayoutSnapshot rememberLogLayout(const DrawerSettings& ns)
{
    return {ns.timeIsTenths, ns.unitsAs, ns.hideLog};
}

void checkLogLayout(DrawerSettings& ns, const LogLayoutSnapshot& snapshot)
{
    if (ns.timeIsTenths == snapshot.timeIsTenths && ns.unitsAs == snapshot.unitsAs && ns.hideLog == snapshot.hideLog)
        return;
    clearLogLayouts(ns);
}

int optionsStartDrawer(const Settings& s, int mode)
{
    if (mode == 1)
        return kDrawerCount;
    return s.ns.id >= 1 && s.ns.id <= kDrawerCount ? s.ns.id : kDrawerCount;
}

void storeEditedDrawer(Settings& s, const LogLayoutSnapshot& snapshot)
{
    // Settled before the put below, so the queue record does not keep these flags beside "no
    // wallpaper".
    if (s.ns.noWallpaper == 1) {
        s.ns.tileWallpaper = 0;
        s.ns.defaultWallpaper = 0;
    }
    checkLogLayout(s.ns, snapshot);
    putNSettings(s);
}

LogLayoutSnapshot switchEditedDrawer(Settings& s, const LogLayoutSnapshot& snapshot, int drawer)
{
    // Must come first: the fetch below replaces the buffer, and edits not yet stored would be
    // lost.
    storeEditedDrawer(s, snapshot);
    setDefaultDrawerLook(s, drawer, false);
    getNSettings(s, drawer);
    return rememberLogLayout(s.ns);
}

SaveResult acceptOptions(Settings& s, const LogLayoutSnapshot& snapshot, const SettingsEnvironment& env)
{
    storeEditedDrawer(s, snapshot);
    const int edited = s.ns.id;
    setDefaultDrawerLook(s, 0, true, env.resetNoTheme);
    // Fetched again so the buffer holds the record as it stands after the default looks.
    getNSettings(s, edited);
    SaveResult saved = regValuesSave(s, env);
    // A failed save skips this and keeps the passwords.
    if (saved.ok) {
        // Saved options: the SMTP password is asked for again.
        s.registry.authPassword.clear();
        s.base.authPassword.clear();
        setSessionSmtpPassword(QString());
    }
    return saved;
}

void discardOptions(Settings& s)
{
    s.drawers.clear();
    s.ns = DrawerSettings{};
    s.settingsDrawer = 0;
}

} // namespace kn
