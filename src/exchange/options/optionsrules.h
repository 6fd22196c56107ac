#pragma once
// The options window's rules that need no window: which drawer it starts on,
// storing the edited drawer into the context's queue, the log-layout check,
// and what OK and Cancel do to the context's settings.
#include "core/settings/settings.h"

namespace kn {

// The edited drawer's log layout when its page was loaded.
struct LogLayoutSnapshot {
    uint8_t timeIsTenths = 0;
    QString unitsAs;
    uint8_t hideLog = 0;
};
LogLayoutSnapshot rememberLogLayout(const DrawerSettings& ns);
// Clears the drawer's saved list layouts when its log layout changed since
// the snapshot, so its log lists build their default columns again.
void checkLogLayout(DrawerSettings& ns, const LogLayoutSnapshot& snapshot);

// The drawer the window starts on: mode 1 the e-mail page on drawer 9's
// look, else the buffer's drawer (9 when it holds none).
int optionsStartDrawer(const Settings& s, int mode);

// Stores the buffer into its queue record after the log-layout check; a
// drawer without wallpaper neither tiles nor takes the default one.
void storeEditedDrawer(Settings& s, const LogLayoutSnapshot& snapshot);

// Stores the edited drawer and fetches `drawer` into the buffer; returns the
// new snapshot.
LogLayoutSnapshot switchEditedDrawer(Settings& s, const LogLayoutSnapshot& snapshot, int drawer);

// OK: stores the edited drawer, gives every drawer its default look where it
// asks for it and writes the settings file (only what this context changed).
SaveResult acceptOptions(Settings& s, const LogLayoutSnapshot& snapshot, const SettingsEnvironment& env);

// Cancel: forgets every change; the next load reads the settings file again.
void discardOptions(Settings& s);

} // namespace kn
