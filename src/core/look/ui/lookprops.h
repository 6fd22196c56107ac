#pragma once
// The look's vocabulary: what the look reads for a drawer (Look), the kinds
// of controls it recognises, and the look properties it reads and sets on
// them. Every change goes through changeControlProp(), which does nothing
// when the value is already there and traces the change under "/LOG".
#include "core/look/lookrules.h"
#include "core/settings/settings.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace kn {

// What the look reads: the drawer's record and the settings group.
struct Look {
    DrawerSettings ns;              // id 0: no settings loaded
    RegistrySettings registry;
    int drawer = 0;

    // The look of a drawer from a context's settings: its current record
    // when that is the drawer's, else the drawer's stored record.
    static Look of(const Settings& s, int drawer);
};

// ---- Controls and their properties ----------------------------------------

enum class ControlKind { Other, List, Group, Option, Sheet, String, Image, Progress, Button, Entry, Spin, Text,
                         Radio, Check, Line, Box };
ControlKind controlKind(const QWidget* w);

// The window's controls in the order they were made, containers before what
// they hold; the look's own frame boxes and header labels are left out.
QList<QWidget*> windowControls(QWidget* window);

enum class LookProp {
    Trn,                // transparent background
    Flat,               // flat look, no own frame
    Skip,               // out of the tab order
    Boxed,
    Fill,               // fill colour (colour value)
    Color,              // background colour; of a frame box its border
    SelectedColor,      // selected-text colour
    SelectedFillColor,  // selected-background colour
    FontColor,
    LineWidth,
    Round,
    Tip,
    Msg,                // the status text
    Key,                // QKeySequence or its text
    Icon,               // icon name ("~..." built in, else a file)
    Hide,
    Disable,
    LineHeight,         // a list's row height in dialog units
    WheelScroll,        // a list's wheel step (120 per line)
    GridColor,          // a list's grid-line colour
    SelectedFrameColor, // the frame round a list's selected row
    WallPaper,          // a window's wallpaper name
    Tiled,
    Gray,
    Text,
};
QString lookPropName(LookProp p);

// Marks a control whose text or tip shows an entry's data (a link button's
// tip carries the link): the trace names its changes but never their values.
inline constexpr const char* kEntryDataProperty = "kn_entryData";

// The property's current value (colours as ColourValue ints, flags as bool).
QVariant controlProp(QWidget* control, LookProp p);
// Sets the property when it differs; traces the change under `procedure`.
// True when something changed.
bool changeControlProp(QWidget* control, LookProp p, const QVariant& value,
                       const QString& procedure = QStringLiteral("ChangeControlProp"));

// How a control is named in the trace: its object name, else its kind and
// place among the window's controls ("QLineEdit 3"); the window itself is "0".
QString controlTraceName(QWidget* control);

// Dialog units of a widget's font: a quarter of the average character width
// across, an eighth of the line height down.
int dialogUnitsToPixelsX(const QWidget* w, int units);
int dialogUnitsToPixelsY(const QWidget* w, int units);
int pixelsToDialogUnitsX(const QWidget* w, int pixels);

// What the look's own files share about the stored properties; windows use
// the functions above.
namespace lookdetail {

// The dynamic property a look property is kept in on a control ("kn_Color").
const char* storedName(LookProp p);
// A colour or number property of a control, or `fallback` when it has none.
ColourValue intProp(const QWidget* w, LookProp p, ColourValue fallback);

} // namespace lookdetail

} // namespace kn
