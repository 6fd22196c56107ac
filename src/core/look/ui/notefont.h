#pragma once
// The note font of a drawer: the typeface, size and style its settings name
// for the note text (or for its fixed-pitch text), as a font. The window look
// and the look controls both build on it.
#include "core/settings/settings.h"

#include <QFont>

namespace kn {

// The note font (or the fixed-pitch font) of a drawer record over `base`:
// typeface, size, weight, italic, underline and strike-out.
QFont noteFont(const DrawerSettings& ns, bool fixedFont, const QFont& base = QFont());

} // namespace kn
