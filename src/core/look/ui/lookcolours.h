#pragma once
// The drawer's colours on controls: entries, texts, spins, radios, check
// boxes and lists. A colour is kept as a look property on the control and put
// into its palette (a table's also into its style sheet).
#include "core/look/ui/lookprops.h"

class QAbstractItemView;
class QCheckBox;
class QGroupBox;

namespace kn {

void setRadioColors(QGroupBox* option, const Look& look);
void setListLook(QAbstractItemView* list, const Look& look);
// The entry colours of the look's drawer on a control.
void setControlColors(const Look& look, QWidget* control);
// colour -1: the drawer's window text colour; with no theme always window text.
void setFontColor(QWidget* control, ColourValue colour, const Look& look);
// The state look of one check box: "~rndb-16.ico" ticked, "~rnds-16.ico" not
// (a box 13 to 30 dialog units wide keeps its own picture), black text when
// ticked, the window text colour when not, on the entry background. The
// boxes of a prepared window keep this look after every change of state.
void checkBoxStateOf(QCheckBox* box, const Look& look);

// What the look's own files share about colours; windows use the functions
// above.
namespace lookdetail {

// A control's text colour while it is disabled: halfway to the window's
// background.
QColor disabledTextColour(const QWidget* w, const QColor& text);
// The background the window's texts stand on.
QColor lookBackColour(const Look& look);
// Puts a control's colour properties into its palette, now or, while held,
// when the last hold ends.
void noteColoursChanged(QWidget* w);
// Applies a control's colours now, held or not.
void applyColoursNow(QWidget* w);
// While one lives, changed colours are only noted; each noted control is
// recoloured once when the last one ends.
struct ColoursHeld {
    ColoursHeld();
    ~ColoursHeld();
    ColoursHeld(const ColoursHeld&) = delete;
    ColoursHeld& operator=(const ColoursHeld&) = delete;
};
// A prepared window's check box keeps its state look after every change.
void followCheckState(QCheckBox* box, const Look& look);

} // namespace lookdetail

} // namespace kn
