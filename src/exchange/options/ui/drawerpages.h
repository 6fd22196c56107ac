#pragma once
// The drawer settings pages of the options window: the head of the drawer
// page (name, icon, default icon, no theme) and the tabs "Notes" (colours,
// data to store, document folder, fonts, wallpaper) and "Log" of the edited
// drawer.
#include "exchange/options/ui/optionswindows.h"

#include <QFont>

namespace kn {

std::unique_ptr<OptionsPage> makeDrawerPages(OptionsWindow& window);

// The dialogs the pages run; tests put their own answers in place.
struct DrawerPageDialogs {
    // A file name (empty: cancelled).
    std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& filters)>
        file;
    // A folder (empty: cancelled).
    std::function<QString(QWidget* parent, const QString& title, const QString& folder)> folder;
    // A font; false when cancelled.
    std::function<bool(QWidget* parent, const QString& title, QFont& font)> font;
};
DrawerPageDialogs& drawerPageDialogs();

} // namespace kn
