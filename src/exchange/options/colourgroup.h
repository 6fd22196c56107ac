#pragma once
// The colour window's rules that need no window: the colour group it edits,
// its five pages, the transparent boxes (transparent <-> white) and the chart
// of 33 standard system colours.
#include "core/settings/settings.h"

#include <array>

namespace kn {

struct ColourGroup {
    int32_t browseGrid = 0, browseGridF = 0, browseUncat = 0, browseUncatF = 0, grb1 = 0, grb2 = 0, bg = 0, fg = 0,
            border = 0;
    uint8_t transNote = 0;
    int32_t screenText = 0, selectText = 0, selectBack = 0, selectTabBack = 0;

    static ColourGroup of(const DrawerSettings& ns);
    void applyTo(DrawerSettings& ns) const;
};

constexpr int32_t kWhite = 16777215;

// The caption of the colour window on a page (1..5); other pages add no part.
QString colourWindowCaption(const QString& drawerName, int tab);

// The three "Transparent" boxes as the window opens.
struct TransparentBoxes {
    bool border = false, noteBack = false, uncatBack = false;
};
// At open: a transparent note background also sets transNote.
TransparentBoxes openTransparentBoxes(ColourGroup& g);
// After a change: a checked box makes its colour transparent; an unchecked
// box turns a transparent colour white.
void applyTransparentBoxes(ColourGroup& g, const TransparentBoxes& boxes);

// One box of the chart of standard colours, in column order.
struct ChartColour {
    int column;
    const char* name;
    int32_t colour;   // a system colour value or a plain colour
};
const std::array<ChartColour, 33>& standardColourChart();

} // namespace kn
