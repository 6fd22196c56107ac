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
#include "core/look/lookrules.h"
#include "core/settings/settings.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QAbstractItemView;
class QCheckBox;
class QGroupBox;

namespace kn {

class Context;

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

// ---- Companions -------------------------------------------------------------

// A rounded frame box: the frame behind an entry or text field, or a box a
// window places itself. Follows its control's place, size and visibility.
class LookBox : public QWidget {
    Q_OBJECT
public:
    explicit LookBox(QWidget* parent);
    // The control it frames (null for a free box).
    QWidget* control() const { return m_control; }
    void follow(QWidget* control, bool textInset, int inset);
    ColourValue fill() const;
    ColourValue border() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void track();
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_anchor;
    bool m_text = false;
    int m_inset = 0;
};

// The header label that replaces a group's caption, in the list-header
// colours with a rounded frame of the same colour.
class HeaderLabel : public QWidget {
    Q_OBJECT
public:
    explicit HeaderLabel(QWidget* parent);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

// The frame box of a control and the header label of a group (null when none).
LookBox* frameBoxOf(const QWidget* control);
HeaderLabel* headerLabelOf(const QWidget* group);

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

// Wallpaper (tiled or stretched) or the plain window colour; nothing without
// drawer settings.
void setWindowBackground(QWidget* window, const Look& look);
// How many times a wallpaper was stretched to a window's size since the
// program started: every window that shows a picture at one size shares one
// stretched copy (for tests and the benchmarks).
int wallpaperStretches();
void fixAllControls(QWidget* window, const Look& look);

struct BoxOptions {
    bool transparent = false;
    bool flat = false;
    bool boxed = false;
    int inset = 0;             // 0 or 1
    bool keepColours = false;
};
// The frame box behind a control; a control that has one keeps it (and it is
// returned unchanged).
LookBox* makeBox(QWidget* control, const Look& look, const BoxOptions& options);
// The header label of a titled group; a later call only recolours it. Null
// for a group without caption.
HeaderLabel* makeCaption(QGroupBox* group, const Look& look);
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
void setButtonIcons(QWidget* window, const Look& look);
// Sets the control's icon to the drawer-coloured stem.
void setThemedIcon(QWidget* control, const QString& stem, int drawer);

} // namespace kn
