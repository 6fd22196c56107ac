// The look's companions of a control: the rounded frame box behind an entry
// or text field (or a box a window places itself) and the coloured header
// label that replaces a group's caption.
#include "core/look/ui/lookbox.h"

#include "core/look/ui/lookcolours.h"
#include "platform/ui/systemcolour.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSplitter>

namespace kn {

using namespace lookdetail;

namespace {

// Names of dynamic properties. The control itself stores the pointer to its box or header label,
// so no separate table is needed to find it again. The property owns nothing: the companion
// belongs to its parent widget.
const char* const kCompanion = "kn_companion";
const char* const kBoxProp = "kn_box";
const char* const kCaptionProp = "kn_caption";

QString procBox() { return QStringLiteral("MakeBox"); }
QString procCaption() { return QStringLiteral("MakeCaption"); }

} // namespace

// Mouse events pass through to whatever lies below. Line width and rounding get their defaults
// here, so a box a window places itself, which never goes through makeBox, still paints with them.
LookBox::LookBox(QWidget* parent) : QWidget(parent)
{
    setProperty(kCompanion, true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProperty(storedName(LookProp::LineWidth), 1);
    setProperty(storedName(LookProp::Round), true);
}

ColourValue LookBox::fill() const { return intProp(this, LookProp::Fill, kTransparent); }
ColourValue LookBox::border() const { return intProp(this, LookProp::Color, kTransparent); }

// Installs event filters and removes none, so it is meant for one call per box, as makeBox does
// for a new one. The box needs its final parent before this call, because the anchor search stops
// at that parent.
void LookBox::follow(QWidget* control, bool textInset, int inset)
{
    m_control = control;
    m_text = textInset;
    m_inset = inset;
    control->installEventFilter(this);
    // The control's ancestor that stands beside the box (the control itself,
    // or the splitter it is a pane of): the box follows it as well.
    m_anchor = control;
    // With a control in a splitter and the box beside the splitter, this climbs from the control
    // to the splitter. When both share a parent the loop does not run and the anchor stays the
    // control.
    while (m_anchor->parentWidget() && m_anchor->parentWidget() != parentWidget())
        m_anchor = m_anchor->parentWidget();
    // Moving a splitter sends its pane no move event, since the pane's place inside it is
    // unchanged. Without this second filter the box would stay behind.
    if (m_anchor != control)
        m_anchor->installEventFilter(this);
    // stackUnder works only between siblings, hence the anchor and not the control.
    stackUnder(m_anchor);
    track();
}

void LookBox::track()
{
    if (!m_control)
        return;
    QRect r = m_control->geometry();
    // geometry() is relative to the control's own parent. When that is not the box's parent, the
    // corner is translated and the size kept.
    if (m_control->parentWidget() != parentWidget() && m_control->parentWidget())
        r.moveTopLeft(m_control->parentWidget()->mapTo(parentWidget(), r.topLeft()));
    // A text's frame stands 2 dialog units out at each side and 1 above and below, less the inset.
    // With an inset of 1, dy and di are equal, so the frame ends level with the text's top and
    // bottom.
    if (m_text) {
        const int dx = dialogUnitsToPixelsX(m_control, 2);
        const int dy = dialogUnitsToPixelsY(m_control, 1);
        const int di = dialogUnitsToPixelsY(m_control, m_inset);
        r.adjust(-dx, -dy + di, dx, dy - di);
    } else {
        // One pixel more on every side leaves the frame line visible around the control: 100 x 20
        // becomes 102 x 22.
        r.adjust(-1, -1, 1, 1);
    }
    setGeometry(r);
    // isHidden tells whether the control itself was hidden. isVisible would also be false before
    // the window opens, and the box would then be hidden explicitly.
    setVisible(!m_control->isHidden());
    stackUnder(m_anchor ? m_anchor.data() : m_control.data());
}

bool LookBox::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_control || (o == m_anchor && m_anchor != m_control)) {
        switch (e->type()) {
        // Show and Hide are not sent while the parent is invisible; the ToParent events also
        // report a change made then.
        case QEvent::Move: case QEvent::Resize: case QEvent::Show: case QEvent::Hide: case QEvent::HideToParent:
        case QEvent::ShowToParent:
            track();
            break;
        default:
            break;
        }
    }
    // The events are only watched, so the control still receives them.
    return false;
}

void LookBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColourValue f = fill(), b = border();
    const int width = qMax(1, property(storedName(LookProp::LineWidth)).toInt());
    const bool round = property(storedName(LookProp::Round)).toBool();
    // A pen draws half its width on either side of the path. Moving the path in by that half keeps
    // the line inside the widget.
    const qreal half = width / 2.0;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setPen(b == kTransparent ? QPen(Qt::NoPen) : QPen(resolvedColour(b), width));
    p.setBrush(f == kTransparent ? QBrush(Qt::NoBrush) : QBrush(resolvedColour(f)));
    // At most 6, and never more than half the shorter side: a path 9 pixels high gets a radius of
    // 4.5.
    const qreal radius = round ? qMin<qreal>(6, qMin(r.width(), r.height()) / 2) : 0;
    p.drawRoundedRect(r, radius, radius);
}

HeaderLabel::HeaderLabel(QWidget* parent) : QWidget(parent)
{
    setProperty(kCompanion, true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HeaderLabel::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

// Measured with the label's current font, so the font must be set before this is asked.
QSize HeaderLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + dialogUnitsToPixelsX(this, 4), fm.height() + 4};
}

void HeaderLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColourValue back = intProp(this, LookProp::Color, kSysMenu);
    const ColourValue text = intProp(this, LookProp::FontColor, kSysWindowText);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(resolvedColour(back), 1));
    p.setBrush(resolvedColour(back));
    p.drawRoundedRect(r, 5, 5);
    p.setPen(resolvedColour(text));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

LookBox* frameBoxOf(const QWidget* control)
{
    return control ? qobject_cast<LookBox*>(control->property(kBoxProp).value<QObject*>()) : nullptr;
}

HeaderLabel* headerLabelOf(const QWidget* group)
{
    return group ? qobject_cast<HeaderLabel*>(group->property(kCaptionProp).value<QObject*>()) : nullptr;
}

// The first call creates the box, ties it to the control and settles shape and flags. Later calls
// recolour an entry's box only, and return any other box untouched, as they do when keepColours is
// set.
LookBox* makeBox(QWidget* control, const Look& look, const BoxOptions& o)
{
    if (!control || !control->parentWidget())
        return nullptr;
    const QString proc = procBox();
    const DrawerSettings& ns = look.ns;
    const ControlKind kind = controlKind(control);
    LookBox* box = frameBoxOf(control);
    const bool made = !box;
    // A window prepared again for another drawer (or a new theme) gives its
    // boxed entries that drawer's colours at once; the box itself stays.
    if (!made && (o.keepColours || kind != ControlKind::Entry))
        return box;
    if (made) {
        // A splitter takes every widget made in it as a pane of its own: the
        // box of a control in a splitter stands beside the splitter instead.
        QWidget* host = control->parentWidget();
        while (qobject_cast<QSplitter*>(host) && host->parentWidget())
            host = host->parentWidget();
        box = new LookBox(host);
        // Stored before the colours are set, because setControlColors looks the box up through
        // frameBoxOf and colours it for a text.
        control->setProperty(kBoxProp, QVariant::fromValue<QObject*>(box));
    }
    // Runs before the fill is read below, since setControlColors stores a Fill on some kinds, such
    // as a spin. The second call replaces the drawer's fg, which a text has just been given, with
    // the window text colour.
    if (!o.keepColours) {
        setControlColors(look, control);
        setFontColor(control, kTransparent, look);
    }
    ColourValue fill = kind == ControlKind::Entry ? ns.bg : intProp(control, LookProp::Fill, kTransparent);
    ColourValue border = ns.border;
    // When fill and border are the same colour, both become transparent and the box paints
    // nothing.
    if (fill == border)
        fill = border = kTransparent;
    if (made)
        changeControlProp(box, LookProp::LineWidth, 1, proc);
    changeControlProp(box, LookProp::Fill, fill, proc);
    changeControlProp(box, LookProp::Color, border, proc);
    if (made) {
        changeControlProp(box, LookProp::Round, true, proc);
        box->follow(control, kind == ControlKind::Text, o.inset);
        // A text in a frame keeps clear of the frame's rounded ends.
        if (auto* label = qobject_cast<QLabel*>(control); label && label->indent() < 0 && !label->wordWrap())
            label->setIndent(dialogUnitsToPixelsX(label, 2));
        // Whether the control shows through is settled before its fill
        // (the colours above may have set it for the control's kind).
        changeControlProp(control, LookProp::Trn, o.transparent, proc);
        changeControlProp(box, LookProp::Trn, o.transparent, proc);
    }
    // For entry-like kinds a stored Fill wins over Color in the palette, so this decides the
    // background whatever setControlColors put in Color.
    if (!o.transparent)
        changeControlProp(control, LookProp::Fill, fill, proc);
    changeControlProp(control, LookProp::SelectedColor, ns.selectText, proc);
    changeControlProp(control, LookProp::SelectedFillColor, ns.selectBack, proc);
    if (made) {
        changeControlProp(control, LookProp::Flat, o.flat, proc);
        changeControlProp(control, LookProp::Boxed, o.boxed, proc);
    }
    return box;
}

// The first call moves the title into a label and clears it. Later calls therefore find an empty
// title but an existing label, and go straight to the colours. A group with neither gives null.
HeaderLabel* makeCaption(QGroupBox* group, const Look& look)
{
    if (!group)
        return nullptr;
    const QString proc = procCaption();
    const DrawerSettings& ns = look.ns;
    HeaderLabel* label = headerLabelOf(group);
    const QString title = group->title().trimmed();
    if (!label && !title.isEmpty()) {
        label = new HeaderLabel(group);
        group->setProperty(kCaptionProp, QVariant::fromValue<QObject*>(label));
        // Keeps the caption as it was, untrimmed, before setTitle below empties it.
        group->setProperty("kn_captionText", group->title());
        label->setText(u' ' + title + QStringLiteral("  "));
        group->setTitle(QString());
        if (controlKind(group) == ControlKind::Option)
            changeControlProp(group, LookProp::Color, kTransparent, proc);
        QFont f = group->font();
        f.setWeight(QFont::Normal);
        label->setFont(f);
        // Font and text are both set by now; the hint depends on them.
        const QSize hint = label->sizeHint();
        label->setGeometry(dialogUnitsToPixelsX(group, 7), 0, hint.width(), hint.height());
        QMargins m = group->contentsMargins();
        // Makes room below the label: a hint 20 pixels high adds 12. This adds to the margin
        // already there, so it must run once per group and stays in the creating branch.
        m.setTop(m.top() + hint.height() / 2 + 2);
        group->setContentsMargins(m);
        // A child made after its parent is shown stays hidden until shown explicitly.
        label->show();
        label->raise();
    }
    if (!label)
        return nullptr;
    changeControlProp(label, LookProp::Color, ns.browseGrid, proc);
    changeControlProp(label, LookProp::SelectedColor, ns.browseGrid, proc);
    changeControlProp(label, LookProp::SelectedFillColor, ns.browseGridF, proc);
    changeControlProp(label, LookProp::FontColor, ns.browseGridF, proc);
    QFont f = group->font();
    f.setWeight(QFont::Normal);
    if (label->font() != f)
        label->setFont(f);
    label->update();
    return label;
}

} // namespace kn
