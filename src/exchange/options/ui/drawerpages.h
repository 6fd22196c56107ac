#pragma once
// The drawer settings pages of the options window: the tabs "Notes" (colours,
// data to store, document folder, fonts, wallpaper) and "Log" of the edited
// drawer.
#include "exchange/options/ui/optionswindows.h"

namespace kn {

std::unique_ptr<OptionsPage> makeDrawerPages(OptionsWindow& window);

} // namespace kn
