// The look's vocabulary: which kind of control a widget is, the window's
// controls in order, and every look property read and set on a control, each
// change through changeControlProp(), which traces it under "/LOG".
#include "core/look/ui/lookprops.h"

#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/lookbox.h"
#include "core/look/ui/lookcolours.h"
#include "core/look/ui/lookstyles.h"
#include "core/look/ui/wallpapers.h"
#include "platform/trace.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

namespace kn {

namespace lookdetail {

// The dynamic property a look property is kept in on a control ("kn_Color").
// Fixed texts: a preparation reads thousands of them.
const char* storedName(LookProp p)
{
    switch (p) {
    case LookProp::Trn: return "kn_Trn";
    case LookProp::Flat: return "kn_Flat";
    case LookProp::Skip: return "kn_Skip";
    case LookProp::Boxed: return "kn_Boxed";
    case LookProp::Fill: return "kn_Fill";
    case LookProp::Color: return "kn_Color";
    case LookProp::SelectedColor: return "kn_SelectedColor";
    case LookProp::SelectedFillColor: return "kn_SelectedFillColor";
    case LookProp::FontColor: return "kn_FontColor";
    case LookProp::LineWidth: return "kn_LineWidth";
    case LookProp::Round: return "kn_Round";
    case LookProp::Tip: return "kn_Tip";
    case LookProp::Msg: return "kn_Msg";
    case LookProp::Key: return "kn_Key";
    case LookProp::Icon: return "kn_Icon";
    case LookProp::Hide: return "kn_Hide";
    case LookProp::Disable: return "kn_Disable";
    case LookProp::LineHeight: return "kn_LineHeight";
    case LookProp::WheelScroll: return "kn_WheelScroll";
    case LookProp::GridColor: return "kn_GridColor";
    case LookProp::SelectedFrameColor: return "kn_SelectedFrameColor";
    case LookProp::WallPaper: return "kn_WallPaper";
    case LookProp::Tiled: return "kn_Tiled";
    case LookProp::Gray: return "kn_Gray";
    case LookProp::Text: return "kn_Text";
    }
    // Reached only for a value outside the enumeration. The bare prefix still leaves
    // lookPropName() a valid string to cut: dropping its three characters gives an empty name.
    return "kn_";
}

// The fallback stands in only for a property that was never set; a stored 0 or -1 is returned as
// it is.
ColourValue intProp(const QWidget* w, LookProp p, ColourValue fallback)
{
    const QVariant v = w->property(storedName(p));
    return v.isValid() ? v.toInt() : fallback;
}

} // namespace lookdetail

using namespace lookdetail;

namespace {

// The look's own frame boxes and header labels (the only widgets that carry
// "kn_companion"), told by their class: no property is looked up by name for
// every widget of a window.
bool isCompanion(const QObject* o) { return qobject_cast<const LookBox*>(o) || qobject_cast<const HeaderLabel*>(o); }

// Tells collect() where to stop. The inner widgets of these controls, such as a list's scroll bars
// or a spin box's line edit, belong to Qt and must not be listed as controls of the window.
bool isAtomic(const QWidget* w)
{
    // Must come before the QAbstractScrollArea test: a QScrollArea derives from that class, but
    // holds ordinary controls that the walk has to reach.
    if (qobject_cast<const QScrollArea*>(w))
        return false;
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractButton*>(w)
        || qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const HeaderLabel*>(w)
        || qobject_cast<const LookBox*>(w);
}

// Walks depth first, adding a container before its contents. The order is that of children(),
// which is the order of creation until a widget is raised or lowered, since Qt then moves it
// within that list.
void collect(QWidget* parent, QList<QWidget*>& out)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // A dialog parented to this window is a window of its own, so neither it nor its controls
        // belong to this list.
        if (!w || w->isWindow() || isCompanion(w))
            continue;
        // A plain panel is of kind Other: it is not listed itself, but the walk still goes into
        // it. A combo box is Other and atomic, so it is neither listed nor entered.
        if (controlKind(w) != ControlKind::Other)
            out << w;
        if (!isAtomic(w))
            collect(w, out);
    }
}

// Turns the wheel by a list's own step.
class WheelStep : public QObject {
public:
    explicit WheelStep(QObject* parent) : QObject(parent) { setObjectName(name()); }
    static QString name() { return QStringLiteral("kn_wheelStep"); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        // The filter sits on the viewport, where a scroll area gets its wheel events, so the list
        // itself is the parent of the watched object.
        auto* view = qobject_cast<QAbstractItemView*>(o->parent());
        if (!view)
            return false;
        // The step is read anew at each event, so a later change of WheelScroll takes effect
        // without another filter. With no positive step the list keeps Qt's own scrolling.
        const int step = view->property(storedName(LookProp::WheelScroll)).toInt();
        if (step <= 0)
            return false;
        auto* we = static_cast<QWheelEvent*>(e);
        // One notch is 120 units. The finer movements of a touchpad or high-resolution wheel
        // divide to 0 and are left to the list's own handling.
        const int notches = we->angleDelta().y() / 120;
        if (notches == 0)
            return false;
        const int lines = step / 120;
        QScrollBar* bar = view->verticalScrollBar();
        // The scroll bar counts rows in per-item mode and pixels otherwise. An empty list has a
        // row hint of -1, which qMax raises to 1.
        const int perLine = view->verticalScrollMode() == QAbstractItemView::ScrollPerItem
            ? 1
            : qMax(1, view->sizeHintForRow(0));
        // A positive delta means the wheel was turned away from the user, so it is subtracted to
        // scroll up. With a step of 360 and a delta of -120, notches is -1 and lines is 3: the bar
        // moves down 3 rows, or 60 pixels for rows 20 pixels high. setValue() keeps the result
        // within the bar's range.
        bar->setValue(bar->value() - notches * lines * perLine);
        return true;
    }
};

// Converts the height with the font the control has at this moment, so the font has to be set
// first: changeControlProp() compares the stored units and does nothing when the same number is
// set again after a font change.
void applyLineHeight(QWidget* w, int units)
{
    const int px = qMax(1, dialogUnitsToPixelsY(w, units));
    auto* table = qobject_cast<QTableView*>(w);
    if (!table) {
        // A list of rows all of one height keeps it as its "rowHeight".
        if (qobject_cast<QAbstractItemView*>(w) && w->metaObject()->indexOfProperty("rowHeight") >= 0)
            w->setProperty("rowHeight", px);
        return;
    }
    // The minimum is lowered first because the header bounds its default section size by it; a
    // small row height would otherwise be held up to the old minimum.
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(px);
}

// Gives a value's text for the trace. Flags are written as 1 or 0, where QVariant would give
// "true" or "false", and an unset value becomes an empty text.
QString valueText(const QVariant& v)
{
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.canConvert<QKeySequence>() && v.typeId() == QMetaType::QKeySequence)
        return v.value<QKeySequence>().toString();
    return v.toString();
}

// Decides which changes are flagged as secret for the trace. What stands in an input field counts
// without any marking, but a label or button that shows an entry's data counts only once
// kEntryDataProperty is set on it, so the mark has to be there before the first change.
bool isSecretField(QWidget* w, LookProp p)
{
    if (w->property(kEntryDataProperty).toBool())
        return p == LookProp::Text || p == LookProp::Tip || p == LookProp::Msg;
    return p == LookProp::Text
        && (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w));
}

QString trimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// Decides whether changeControlProp() has anything to do, with a comparison that suits the
// property. Texts differing only in trailing white space count as equal, so "Name" is not replaced
// by "Name  "; leading spaces do count.
bool sameValue(LookProp p, const QVariant& a, const QVariant& b)
{
    switch (p) {
    case LookProp::Tip: case LookProp::Msg: case LookProp::Icon: case LookProp::WallPaper: case LookProp::Text:
        return trimRight(a.toString()) == trimRight(b.toString());
    case LookProp::Key:
        // Either side may be a key sequence or its text, so both are brought to QKeySequence
        // first; an unset key equals an empty one.
        return QKeySequence(a.typeId() == QMetaType::QKeySequence ? a.value<QKeySequence>()
                                                                   : QKeySequence(a.toString()))
            == QKeySequence(b.typeId() == QMetaType::QKeySequence ? b.value<QKeySequence>()
                                                                   : QKeySequence(b.toString()));
    case LookProp::Trn: case LookProp::Flat: case LookProp::Skip: case LookProp::Boxed: case LookProp::Round:
    case LookProp::Hide: case LookProp::Disable: case LookProp::Tiled: case LookProp::Gray:
        // A flag that was never set reads as false, so setting it to false is no change.
        return a.toBool() == b.toBool();
    default:
        // Validity is compared as well, so an unset number differs from 0 and a first value of 0
        // is really stored.
        return a.isValid() == b.isValid() && a.toLongLong() == b.toLongLong();
    }
}

// Sets the value without comparing or tracing; changeControlProp() does both beforehand. Where Qt
// keeps the state itself, as with tips, hiding or a button's key, Qt's setter is used and
// controlProp() reads it back from there. The rest goes into the dynamic property named by
// storedName().
void setProp(QWidget* w, LookProp p, const QVariant& v)
{
    const char* const name = storedName(p);
    switch (p) {
    case LookProp::Trn: case LookProp::Fill: case LookProp::Color: case LookProp::SelectedColor:
    case LookProp::SelectedFillColor: case LookProp::FontColor: case LookProp::GridColor:
        w->setProperty(name, p == LookProp::Trn ? QVariant(v.toBool()) : QVariant(v.toInt()));
        if (auto* box = qobject_cast<LookBox*>(w))
            box->update();
        else if (w->isWindow() && p == LookProp::Color)
            applyWindowBackground(w);
        else
            noteColoursChanged(w);
        return;
    case LookProp::Flat: {
        const bool flat = v.toBool();
        w->setProperty(name, flat);
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->setFlat(flat);
            // A flat button raises a frame under the mouse and shows its focus.
            if (flat && !b->style()->inherits("QStyleSheetStyle"))
                b->setStyle(flatButtonStyle());
            else if (!flat && b->style() == flatButtonStyle())
                b->setStyle(nullptr);
            b->setAttribute(Qt::WA_Hover, true);
        } else if (auto* t = qobject_cast<QToolButton*>(w))
            t->setAutoRaise(flat);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setFrame(!flat);
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            s->setFrame(!flat);
        else if (auto* f = qobject_cast<QFrame*>(w); f && controlKind(w) != ControlKind::Line)
            f->setFrameShape(flat ? QFrame::NoFrame : QFrame::StyledPanel);
        return;
    }
    case LookProp::Skip:
        if (v.toBool()) {
            // The old policy must be saved before it is overwritten. Because changeControlProp()
            // passes true only for a control that still takes focus, NoFocus is never saved over
            // it on that path.
            w->setProperty("kn_focusPolicy", int(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
        } else {
            const QVariant old = w->property("kn_focusPolicy");
            // Nothing is saved for a control that had NoFocus from the start; it gets StrongFocus,
            // which takes focus by both Tab and click.
            w->setFocusPolicy(old.isValid() ? Qt::FocusPolicy(old.toInt()) : Qt::StrongFocus);
        }
        return;
    case LookProp::Tip:
        w->setToolTip(v.toString());
        return;
    case LookProp::Msg:
        w->setStatusTip(v.toString());
        return;
    case LookProp::Key: {
        const QKeySequence key = v.typeId() == QMetaType::QKeySequence ? v.value<QKeySequence>()
                                                                       : QKeySequence(v.toString());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setShortcut(key);
        else
            w->setProperty(name, key);
        return;
    }
    case LookProp::Icon: {
        const QString icon = v.toString();
        w->setProperty(name, icon);
        if (w->isWindow())
            w->setWindowIcon(iconFor(icon));
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setIcon(iconFor(icon));
        // A check box whose picture shows its state has no square beside it.
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setStyle(icon.trimmed().isEmpty() ? nullptr : stateIconStyle());
        return;
    }
    case LookProp::Hide:
        w->setHidden(v.toBool());
        return;
    case LookProp::Disable:
        w->setDisabled(v.toBool());
        return;
    case LookProp::LineHeight:
        w->setProperty(name, v.toInt());
        applyLineHeight(w, v.toInt());
        return;
    case LookProp::WheelScroll:
        w->setProperty(name, v.toInt());
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // The filter is a child of the viewport and is found again by its object name, so each
            // list gets one filter however often the step changes, and it is deleted with the
            // viewport.
            if (!view->viewport()->findChild<QObject*>(WheelStep::name(), Qt::FindDirectChildrenOnly))
                view->viewport()->installEventFilter(new WheelStep(view->viewport()));
        }
        return;
    case LookProp::WallPaper:
        w->setProperty(name, v.toString());
        applyWindowBackground(w);
        return;
    case LookProp::Tiled:
        w->setProperty(name, v.toBool());
        applyWindowBackground(w);
        return;
    case LookProp::Text:
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(v.toString());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(v.toString());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(v.toString());
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(v.toString());
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            t->setPlainText(v.toString());
        else if (auto* te = qobject_cast<QTextEdit*>(w))
            te->setPlainText(v.toString());
        else if (auto* h = qobject_cast<HeaderLabel*>(w))
            h->setText(v.toString());
        return;
    default:
        w->setProperty(name, v);
        // These two alter what is painted, so a repaint is asked for here; the other properties
        // that end up in this branch are only stored.
        if (p == LookProp::LineWidth || p == LookProp::Round)
            w->update();
        return;
    }
}

} // namespace

// The order of the tests matters, because several classes derive from others tested here. The kind
// is worked out anew at each call and can change with the widget's state.
ControlKind controlKind(const QWidget* w)
{
    if (!w)
        return ControlKind::Other;
    if (qobject_cast<const LookBox*>(w))
        return ControlKind::Box;
    // A header view is itself a QAbstractItemView and would otherwise pass for a list.
    if (qobject_cast<const QHeaderView*>(w))
        return ControlKind::Other;
    if (qobject_cast<const QAbstractItemView*>(w))
        return ControlKind::List;
    // Only radio buttons directly inside the box make it an Option, so a box asked before its
    // buttons are added is still a Group.
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->findChild<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly) ? ControlKind::Option
                                                                                  : ControlKind::Group;
    if (qobject_cast<const QTabWidget*>(w))
        return ControlKind::Sheet;
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->pixmap().isNull() ? ControlKind::String : ControlKind::Image;
    if (qobject_cast<const QProgressBar*>(w))
        return ControlKind::Progress;
    // Radio buttons and check boxes are QAbstractButtons too, so they have to be told apart before
    // the general button test.
    if (qobject_cast<const QRadioButton*>(w))
        return ControlKind::Radio;
    if (qobject_cast<const QCheckBox*>(w))
        return ControlKind::Check;
    if (qobject_cast<const QAbstractButton*>(w))
        return ControlKind::Button;
    if (qobject_cast<const QLineEdit*>(w))
        return ControlKind::Entry;
    if (qobject_cast<const QAbstractSpinBox*>(w))
        return ControlKind::Spin;
    if (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return ControlKind::Text;
    if (auto* f = qobject_cast<const QFrame*>(w)) {
        if (f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine)
            return ControlKind::Line;
    }
    return ControlKind::Other;
}

QList<QWidget*> windowControls(QWidget* window)
{
    QList<QWidget*> out;
    if (window)
        collect(window, out);
    return out;
}

// Cuts the three characters of "kn_" from the stored name: "kn_Color" becomes "Color". Each name
// in storedName() has to keep that prefix.
QString lookPropName(LookProp p) { return QString::fromLatin1(storedName(p) + 3); }

// State that Qt holds is read from the widget, so a change made directly through Qt's own setters
// is seen as well. Properties read from the dynamic property, such as Icon, show only what was
// last stored there.
QVariant controlProp(QWidget* w, LookProp p)
{
    switch (p) {
    case LookProp::Tip: return w->toolTip();
    case LookProp::Msg: return w->statusTip();
    case LookProp::Key:
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->shortcut();
        return w->property(storedName(p));
    // isHidden() and WA_ForceDisabled tell what was set on this control itself. isVisible() and
    // isEnabled() would also reflect its parents, and a control in a hidden or disabled panel
    // would seem to be changed already.
    case LookProp::Hide: return w->isHidden();
    case LookProp::Disable: return w->testAttribute(Qt::WA_ForceDisabled);
    case LookProp::Skip: return w->focusPolicy() == Qt::NoFocus;
    case LookProp::Flat:
        if (auto* b = qobject_cast<QPushButton*>(w))
            return b->isFlat();
        if (auto* t = qobject_cast<QToolButton*>(w))
            return t->autoRaise();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return !e->hasFrame();
        return w->property(storedName(p)).toBool();
    case LookProp::Text:
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return g->title();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            return t->toPlainText();
        if (auto* te = qobject_cast<QTextEdit*>(w))
            return te->toPlainText();
        if (auto* h = qobject_cast<HeaderLabel*>(w))
            return h->text();
        return {};
    case LookProp::Trn: case LookProp::Boxed: case LookProp::Round: case LookProp::Tiled: case LookProp::Gray:
        return w->property(storedName(p)).toBool();
    default:
        return w->property(storedName(p));
    }
}

QString controlTraceName(QWidget* control)
{
    if (!control)
        return QStringLiteral("?");
    if (control->isWindow())
        return QStringLiteral("0");
    if (!control->objectName().isEmpty())
        return control->objectName();
    // The number is the place among all controls of the window, not among those of the same class,
    // and it shifts when controls are added before this one. A control that windowControls()
    // leaves out, such as a combo box, gets its class name alone.
    const QList<QWidget*> all = windowControls(control->window());
    const qsizetype at = all.indexOf(control);
    const QString cls = QString::fromLatin1(control->metaObject()->className());
    if (at < 0)
        return cls;
    return cls + u' ' + QString::number(at + 1);
}

bool changeControlProp(QWidget* control, LookProp p, const QVariant& value, const QString& procedure)
{
    if (!control)
        return false;
    // The old value is read before the change, both to skip a needless update and to have it for
    // the trace.
    const QVariant old = controlProp(control, p);
    if (sameValue(p, old, value))
        return false;
    // The names and texts are built only while tracing, since naming a control without an object
    // name walks the whole window.
    if (traceEnabled()) {
        lookTrace(procedure, propertyChangeText(controlTraceName(control), lookPropName(p), valueText(old),
                                                valueText(value), isSecretField(control, p)));
    }
    setProp(control, p, value);
    return true;
}

// With an average character width of 6 pixels, 10 units give 10 * 6 / 4 = 15 pixels. The result
// depends on the widget's current font and is rounded to the nearest pixel.
int dialogUnitsToPixelsX(const QWidget* w, int units)
{
    const QFontMetrics fm(w->font());
    return qRound(units * fm.averageCharWidth() / 4.0);
}

// With a line height of 16 pixels, 10 units give 10 * 16 / 8 = 20 pixels.
int dialogUnitsToPixelsY(const QWidget* w, int units)
{
    const QFontMetrics fm(w->font());
    return qRound(units * fm.height() / 8.0);
}

int pixelsToDialogUnitsX(const QWidget* w, int pixels)
{
    const QFontMetrics fm(w->font());
    // The reverse of dialogUnitsToPixelsX(): 15 pixels at a character width of 6 give 10 units
    // again. A font that reports no width would mean a division by zero, so the pixels are then
    // returned unchanged.
    return fm.averageCharWidth() > 0 ? qRound(pixels * 4.0 / fm.averageCharWidth()) : pixels;
}

} // namespace kn
