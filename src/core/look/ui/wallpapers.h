#pragma once
// A window's wallpaper, tiled or stretched, or its plain window colour. Each
// drawer's picture is read once and stretched once for each window size; the
// windows that show it at one size share the one stretched copy.
#include "core/look/ui/lookprops.h"

namespace kn {

// Wallpaper (tiled or stretched) or the plain window colour; nothing without
// drawer settings.
void setWindowBackground(QWidget* window, const Look& look);
// How many times a wallpaper was stretched to a window's size since the
// program started: every window that shows a picture at one size shares one
// stretched copy (for tests and the benchmarks).
int wallpaperStretches();

namespace lookdetail {

// Makes the window's background from its wallpaper, tiling and colour
// properties (once, when setWindowBackground() sets them together).
void applyWindowBackground(QWidget* window);

} // namespace lookdetail

} // namespace kn
