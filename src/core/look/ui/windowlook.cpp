// A window's drawer look as one call: prepareWindow() gives it the drawer's
// font, background, icon and dressed controls (from the rooms beside it:
// properties, boxes, colours, wallpapers, styles) and chooses its buttons'
// drawer-coloured icons.
#include "core/look/ui/windowlook.h"

#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/helpbutton.h"
#include "core/look/ui/mymessage.h"
#include "core/look/ui/notefont.h"
#include "core/look/ui/textfit.h"
#include "core/registry/context.h"
#include "platform/ui/clickatonce.h"
#include "platform/ui/systemcolour.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>

namespace kn {

using namespace lookdetail;

// ---- Look --------------------------------------------------------------------

Look Look::of(const Settings& s, int drawer)
{
    Look l;
    l.drawer = drawer;
    l.registry = s.registry;
    // The current settings win over the list when they belong to this drawer. Otherwise the list
    // is read from one: drawer 3 takes s.drawers[2]. Drawer 0, or a number past the end of the
    // list, leaves l.ns as constructed, and the functions below test its id against 0 before using
    // drawer colours.
    if (s.ns.id == drawer && drawer != 0)
        l.ns = s.ns;
    else if (drawer >= 1 && drawer <= int(s.drawers.size()))
        l.ns = s.drawers[size_t(drawer - 1)];
    return l;
}

// ---- Window preparation --------------------------------------------------------

void setWindowFont(QWidget* window, const Look& look, int size)
{
    // A blank screen font in the registry falls back to the application's family. prepareWindow()
    // does not call this function but passes window->font() to noteFont(), so a font meant to
    // count there has to be set first.
    QString family = look.registry.screenFont.trimmed();
    if (family.isEmpty())
        family = QApplication::font().family();
    QFont f = window->font();
    // Setting a font reaches the child widgets too, so it is done only when the family or the size
    // differs.
    if (f.family() != family || f.pointSize() != size) {
        f.setFamily(family);
        f.setPointSize(size);
        window->setFont(f);
    }
    if (look.ns.id != 0) {
        window->setProperty("kn_lookBack", lookBackColour(look));
        QPalette pal = window->palette();
        const QColor text = resolvedColour(look.ns.screenText);
        // Each colour group is set by itself because the disabled one gets its own shade; a single
        // colour for all three would make disabled text look enabled.
        pal.setColor(QPalette::Active, QPalette::WindowText, text);
        pal.setColor(QPalette::Inactive, QPalette::WindowText, text);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, disabledTextColour(window, text));
        window->setPalette(pal);
    }
}

// Going through changeControlProp() means that an icon already in place is not set again and that
// a change can be traced.
void setThemedIcon(QWidget* control, const QString& stem, int drawer)
{
    changeControlProp(control, LookProp::Icon, themedIconName(stem, drawer), QStringLiteral("ThemedIconName"));
}

namespace {

QString procFix() { return QStringLiteral("FixAllControls"); }

// Chooses each button's icon from the drawer, its tip, its status text and the icon name it
// carries. Controls of other kinds are passed over, so the whole control list of a window can be
// given.
void setButtonIconsOf(const QList<QWidget*>& controls, const Look& look)
{
    const QString proc = QStringLiteral("SetButtonIcons");
    for (QWidget* w : controls) {
        if (controlKind(w) != ControlKind::Button)
            continue;
        // The icon it was named with, read once.
        const QString named = controlProp(w, LookProp::Icon).toString();
        const ButtonIconChoice c = buttonIcon(look.drawer, w->toolTip(), w->statusTip(), named);
        // Trace lines that begin with " = =" lack the control's name, so it is put in front; the
        // others are written as they come.
        for (const QString& t : c.traces)
            lookTrace(proc, t.startsWith(QLatin1String(" = =")) ? controlTraceName(w) + t : t);
        // A chosen icon replaces whatever the button has. Without one, the named icon is loaded
        // only if the button shows no picture yet, so an icon set in code survives.
        if (c.icon)
            changeControlProp(w, LookProp::Icon, *c.icon, proc);
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->icon().isNull()) {
            // A button keeps the picture it was named with ("OK.ICO").
            if (!named.trimmed().isEmpty())
                b->setIcon(iconFor(named));
        }
        if (c.altA)
            changeControlProp(w, LookProp::Key, QKeySequence(Qt::ALT | Qt::Key_A), proc);
    }
}

// Dresses each control by its kind. The static casts below rely on controlKind() to have told the
// widget's class, so a kind must keep matching the class it is cast to here. A kind without a case
// is left as it is.
void fixControls(const QList<QWidget*>& controls, const Look& look)
{
    const QString proc = procFix();
    const DrawerSettings& ns = look.ns;
    for (QWidget* w : controls) {
        // The colours a control (and its frame or caption) takes are applied
        // once, after all of them are set.
        const ColoursHeld held;
        switch (controlKind(w)) {
        case ControlKind::List:
            changeControlProp(w, LookProp::Flat, true, proc);
            changeControlProp(w, LookProp::SelectedFrameColor, ns.border, proc);
            setListLook(static_cast<QAbstractItemView*>(w), look);
            break;
        case ControlKind::Group:
            changeControlProp(w, LookProp::Trn, true, proc);
            makeCaption(static_cast<QGroupBox*>(w), look);
            break;
        // An option box is dressed as a group is, and its radio buttons then get their colours as
        // well.
        case ControlKind::Option:
            changeControlProp(w, LookProp::Trn, true, proc);
            makeCaption(static_cast<QGroupBox*>(w), look);
            setRadioColors(static_cast<QGroupBox*>(w), look);
            break;
        case ControlKind::Sheet:
            changeControlProp(w, LookProp::Color, ns.browseGrid, proc);
            break;
        case ControlKind::String: case ControlKind::Progress:
            changeControlProp(w, LookProp::Trn, true, proc);
            setFontColor(w, kTransparent, look);
            break;
        case ControlKind::Button: {
            const ButtonFix f = fixButton(w->toolTip());
            // This writes back the tip that fixButton() returned, and setButtonIconsOf() reads the
            // tip later, so in a full preparation the icon is chosen from the new tip.
            changeControlProp(w, LookProp::Tip, f.tip, proc);
            // The marker is gone from the tip after the first preparation;
            // a later one must still leave the button's designed look.
            if (!f.dress)
                w->setProperty("kn_nofix", true);
            if (f.dress && !w->property("kn_nofix").toBool()) {
                changeControlProp(w, LookProp::Trn, true, proc);
                changeControlProp(w, LookProp::Flat, true, proc);
            }
            if (f.copyImage) {
                changeControlProp(w, LookProp::Key, QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_C), proc);
                changeControlProp(w, LookProp::Skip, true, proc);
                // The size is given in dialog units, 11 by 9, and turned into pixels for this
                // widget, so it follows the widget's measure instead of being a fixed pixel count.
                w->setFixedSize(dialogUnitsToPixelsX(w, 11), dialogUnitsToPixelsY(w, 9));
            }
            if (f.help) {
                changeControlProp(w, LookProp::Key, QKeySequence(Qt::Key_F10), proc);
                // The help button answers F1 as well as F10.
                dressHelpButton(static_cast<QAbstractButton*>(w));
            }
            break;
        }
        // Entries, spins and texts have their tips emptied here, so a tip set on one of them
        // before the preparation is lost; set it afterwards if it is to show.
        case ControlKind::Entry:
            makeBox(w, look, {true, true, true, 0, false});
            changeControlProp(w, LookProp::Tip, QString(), proc);
            break;
        case ControlKind::Spin:
            setControlColors(look, w);
            changeControlProp(w, LookProp::Tip, QString(), proc);
            break;
        case ControlKind::Text:
            changeControlProp(w, LookProp::Flat, true, proc);
            changeControlProp(w, LookProp::Tip, QString(), proc);
            makeBox(w, look, {false, true, false, 0, false});
            setControlColors(look, w);
            break;
        case ControlKind::Radio:
            changeControlProp(w, LookProp::Trn, true, proc);
            changeControlProp(w, LookProp::Flat, true, proc);
            break;
        case ControlKind::Check:
            changeControlProp(w, LookProp::Skip, true, proc);
            changeControlProp(w, LookProp::Trn, true, proc);
            changeControlProp(w, LookProp::Flat, true, proc);
            followCheckState(static_cast<QCheckBox*>(w), look);
            break;
        case ControlKind::Line:
            changeControlProp(w, LookProp::Color, ns.border, proc);
            break;
        default:
            break;
        }
    }
}

} // namespace

// This and fixAllControls() gather the controls anew on each call, while prepareWindow() gathers
// them once and hands the same list to both steps.
void setButtonIcons(QWidget* window, const Look& look) { setButtonIconsOf(windowControls(window), look); }

void fixAllControls(QWidget* window, const Look& look) { fixControls(windowControls(window), look); }

// Runs the steps in a fixed order: title width, background, window icon, controls, button icons,
// message look. It can be run again on the same window after a drawer change. A null window does
// nothing.
void prepareWindow(QWidget* window, const Look& look, const PrepareOptions& options)
{
    if (!window)
        return;
    installBuiltinPictures();
    // A button's key clicks it as it is pressed, in every window.
    clickButtonsAtOnce();
    keepTitleWhole(window);
    // Updates are held only when the window is visible and its updates are on. If the caller has
    // already turned them off, they stay off at the end, and turning them on again is left to the
    // caller.
    const bool held = window->isVisible() && window->updatesEnabled();
    if (held)
        window->setUpdatesEnabled(false);
    if (look.ns.id != 0)
        window->setProperty("kn_lookBack", lookBackColour(look));
    setWindowBackground(window, look);
    // Settings with id 9 leave the window's icon alone, as do those without an id or with a blank
    // icon name.
    if (look.ns.id != 0 && look.ns.id != 9 && !look.ns.icon.trimmed().isEmpty())
        changeControlProp(window, LookProp::Icon, look.ns.icon, QStringLiteral("PrepareWindow"));
    // Dressing the controls makes no control (its frames and captions are
    // left out): the buttons are found in the same list.
    const QList<QWidget*> controls = windowControls(window);
    // The controls come before the button icons because fixControls() may rewrite the tips that
    // the icon choice reads. With options.fix off, the icons are chosen from the tips as they
    // stand.
    if (options.fix)
        fixControls(controls, look);
    setButtonIconsOf(controls, look);

    // Later message boxes show in this drawer's note font and entry colours.
    if (look.ns.id != 0) {
        MessageLook m;
        m.font = noteFont(look.ns, false, window->font());
        // With noTheme set, only the font is handed on and the message look keeps its default
        // colours. A transparent entry background likewise leaves the back colour unset, as there
        // is no real colour to give.
        if (!look.ns.noTheme) {
            m.text = resolvedColour(look.ns.fg);
            if (look.ns.bg != kTransparent)
                m.back = resolvedColour(look.ns.bg);
        }
        setMessageLook(m);
    }
    if (held)
        window->setUpdatesEnabled(true);
}

void prepareWindow(QWidget* window, const Settings& settings, int drawer, const PrepareOptions& options)
{
    prepareWindow(window, Look::of(settings, drawer), options);
}

void prepareWindow(QWidget* window, const Context& context, const PrepareOptions& options)
{
    // The context's current drawer is read at the time of the call, so a window has to be prepared
    // again to follow a later drawer change.
    prepareWindow(window, Look::of(context.settings, context.currentDrawer), options);
}

} // namespace kn
