#pragma once
// System colours on the widget side: each Windows system colour index has a
// palette role of its own, and any stored colour value resolves to a QColor.
#include "platform/colour.h"

#include <QColor>
#include <QPalette>

namespace kn {

struct PaletteRole {
    QPalette::ColorGroup group = QPalette::Active;
    QPalette::ColorRole role = QPalette::Window;
};

// The palette role that stands for a system colour index. The window
// background of entries and lists (5) is Base, window text (8) is Text, the
// button face (15) is Button, gray text (17) is the disabled Text, the tool
// tip colours (23, 24) are ToolTipText and ToolTipBase. Unknown indexes give
// Window.
PaletteRole paletteRoleOf(int systemIndex);

// The colour a stored value shows as: a plain colour as it is, a system
// colour from the palette (the application's palette by default), -1 as a
// fully transparent colour.
QColor resolvedColour(ColourValue v);
QColor resolvedColour(ColourValue v, const QPalette& palette);

// The stored value of a QColor: its red, green and blue; a fully
// transparent or invalid colour gives -1.
ColourValue colourValueOf(const QColor& c);

} // namespace kn
