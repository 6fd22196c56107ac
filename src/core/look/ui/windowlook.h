#pragma once
// The drawer look of a window. Every window prepares itself once after it
// has built its controls:
//
//     kn::prepareWindow(this, context.settings, context.currentDrawer);
//
// which gives it the drawer's screen font and colours, its wallpaper (or plain
// window colour) and icon, a rounded frame box behind every entry and text
// field, a coloured header label in place of every group's caption, flat and
// transparent buttons, labels, radios and check boxes, the list look of every
// list, help buttons that answer F1 and F10, and drawer-coloured icons chosen
// by the buttons' tips and status texts. Preparing a window again (after a
// drawer change) recolours it and makes no second frame or label.
//
// How controls are recognised: QAbstractItemView lists, QGroupBox groups (an
// option box when radio buttons are its direct children), QTabWidget sheets,
// QLabel strings, QProgressBar, push and tool buttons, QLineEdit entries,
// QAbstractSpinBox spins, QTextEdit and QPlainTextEdit texts, radio buttons,
// check boxes, and QFrame lines. A button's designed "message" is its
// statusTip (for example "IPREFIX", "~ok.ico", "Action") and its designed
// icon name the dynamic property "kn_Icon" ("CLOSE.ICO").
//
// Every property the look changes goes through changeControlProp(), which
// does nothing when the value is already there and, under "/LOG", traces the
// change: "Change control <name> Prop <property> From <old> to <new>". The
// value of a text or password field is never traced.
//
// The look's rooms: lookprops.h (control kinds and look properties),
// lookbox.h (frame boxes and header labels), lookcolours.h (the drawer's
// colours on controls), wallpapers.h (window backgrounds) and lookstyles.h
// (drawn styles, the look's own).
#include "core/look/ui/lookbox.h"
#include "core/look/ui/lookcolours.h"
#include "core/look/ui/lookprops.h"
#include "core/look/ui/wallpapers.h"

namespace kn {

class Context;

// ---- Window preparation -----------------------------------------------------

// Screen font at `size` points in the drawer's window text colour.
void setWindowFont(QWidget* window, const Look& look, int size);

struct PrepareOptions {
    bool fix = true;   // dress every control (FixAllControls)
};
// The whole look: background, icon, controls, button icons; also hands the
// drawer's font and colours to the message box. The window's visibility is
// not changed (updates are held while a shown window is prepared).
void prepareWindow(QWidget* window, const Look& look, const PrepareOptions& options = {});
void prepareWindow(QWidget* window, const Settings& settings, int drawer, const PrepareOptions& options = {});
void prepareWindow(QWidget* window, const Context& context, const PrepareOptions& options = {});

void fixAllControls(QWidget* window, const Look& look);
void setButtonIcons(QWidget* window, const Look& look);
// Sets the control's icon to the drawer-coloured stem.
void setThemedIcon(QWidget* control, const QString& stem, int drawer);

} // namespace kn
