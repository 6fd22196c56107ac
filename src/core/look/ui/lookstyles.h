#pragma once
// The drawn styles of the look, used by the look's own files only: the style
// of a dressed push button, of a check box whose picture shows its state, and
// the style sheet of a table's or row list's grid colour.
#include <QPalette>

class QStyle;
class QWidget;

namespace kn::lookdetail {

// One shared style each for the whole program, freed with the application.
QStyle* stateIconStyle();
QStyle* flatButtonStyle();

// The style sheet of a table or a list of rows of one height, from the
// colours of its palette; other controls are left as they are.
void applyGridStyleSheet(QWidget* w, const QPalette& pal);

} // namespace kn::lookdetail
