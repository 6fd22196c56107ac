// The drawer's colours on controls: entry, text, radio, check-box and list
// colours, put into each control's palette from the look properties it keeps,
// held while several change so that each control is recoloured once.
#include "core/look/ui/lookcolours.h"

#include "core/look/ui/listheader.h"
#include "core/look/ui/lookbox.h"
#include "core/look/ui/lookstyles.h"
#include "platform/ui/systemcolour.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QTreeView>

#include <optional>
#include <utility>

namespace kn {

using namespace lookdetail;

namespace {

bool isEntryLike(ControlKind k)
{
    return k == ControlKind::Entry || k == ControlKind::Spin || k == ControlKind::Text || k == ControlKind::List;
}

// Puts the stored colour properties of a control into its palette. Each
// property is read once (a read by name searches the control's classes).
void applyColours(QWidget* w)
{
    const ControlKind kind = controlKind(w);
    QPalette pal = w->palette();
    const bool trn = w->property(storedName(LookProp::Trn)).toBool();
    const QVariant color = w->property(storedName(LookProp::Color));
    if (kind == ControlKind::Line) {
        if (color.isValid())
            pal.setColor(QPalette::WindowText, resolvedColour(color.toInt()));
    } else if (isEntryLike(kind)) {
        ColourValue back = kTransparent;
        bool set = false;
        if (const QVariant fill = w->property(storedName(LookProp::Fill)); fill.isValid()) {
            back = fill.toInt();
            set = true;
        } else if (color.isValid()) {
            back = color.toInt();
            set = true;
        }
        if (trn)
            pal.setColor(QPalette::Base, Qt::transparent);
        else if (set)
            pal.setColor(QPalette::Base, resolvedColour(back));
        if (kind == ControlKind::List) {
            if (auto* view = qobject_cast<QAbstractItemView*>(w))
                view->viewport()->setAutoFillBackground(!trn && !(set && back == kTransparent));
        }
    } else if (kind != ControlKind::Box) {
        const ColourValue back = color.isValid() ? color.toInt() : kTransparent;
        const bool fills = !trn && color.isValid() && back != kTransparent;
        if (fills) {
            pal.setColor(QPalette::Window, resolvedColour(back));
            pal.setColor(QPalette::Button, resolvedColour(back));
        }
        if (!w->isWindow())
            w->setAutoFillBackground(fills);
    }
    if (const QVariant font = w->property(storedName(LookProp::FontColor)); font.isValid()) {
        // A disabled control's text is dimmed towards the background, so it
        // still looks disabled in the drawer's colours.
        const QColor c = resolvedColour(font.toInt());
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::WindowText, c);
            pal.setColor(g, QPalette::Text, c);
            pal.setColor(g, QPalette::ButtonText, c);
        }
        const QColor dim = disabledTextColour(w, c);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, dim);
        pal.setColor(QPalette::Disabled, QPalette::Text, dim);
        pal.setColor(QPalette::Disabled, QPalette::ButtonText, dim);
    }
    if (const QVariant selected = w->property(storedName(LookProp::SelectedColor)); selected.isValid())
        pal.setColor(QPalette::HighlightedText, resolvedColour(selected.toInt()));
    if (const QVariant selectedFill = w->property(storedName(LookProp::SelectedFillColor)); selectedFill.isValid())
        pal.setColor(QPalette::Highlight, resolvedColour(selectedFill.toInt()));
    const QVariant grid = w->property(storedName(LookProp::GridColor));
    if (grid.isValid()) {
        pal.setColor(QPalette::Mid, resolvedColour(grid.toInt()));
        // A table takes its grid colour only from a style sheet (lookstyles.cpp).
        applyGridStyleSheet(w, pal);
    }
    w->setPalette(pal);
    w->update();
}

// While above 0, a colour property is only stored, and its control noted:
// the colours of every noted control are applied once, when the last hold
// ends, whatever number of them changed (a table's colours land in a style
// sheet, and each new sheet polishes the table and its parts again; every
// palette reaches the control's children).
int g_coloursHeld = 0;

QList<QPointer<QWidget>>& coloursPending()
{
    static QList<QPointer<QWidget>> pending;
    return pending;
}

// A check box's width for the state-picture rule, taken once: its placed
// width, or the width it asks for before a layout has placed it. So a box
// keeps one look whatever room a layout gives it later.
int checkWidthUnits(QCheckBox* box)
{
    const QVariant kept = box->property("kn_checkWidth");
    if (kept.isValid())
        return kept.toInt();
    const int px = box->testAttribute(Qt::WA_Resized) ? box->width() : box->sizeHint().width();
    const int units = pixelsToDialogUnitsX(box, px);
    box->setProperty("kn_checkWidth", units);
    return units;
}

// The state look from the colours kept on the box (see checkBoxStateOf).
void applyCheckState(QCheckBox* box)
{
    const QString proc = QStringLiteral("Src:CheckBoxState");
    const bool checked = box->isChecked();
    // The narrow boxes that keep their own look are the small toggles with a
    // letter or two; a box with a word (a weekday, a month) takes the state
    // picture like its neighbours, however close to the limit its width is.
    QString text = box->text();
    text.remove(u'&');
    const int width = text.trimmed().size() > 2 ? qMax(checkWidthUnits(box), 31) : checkWidthUnits(box);
    if (const auto icon = checkBoxStateIcon(checked, width))
        changeControlProp(box, LookProp::Icon, *icon, proc);
    changeControlProp(box, LookProp::FontColor,
                      box->property(checked ? "kn_checkOn" : "kn_checkOff").toInt(), proc);
    changeControlProp(box, LookProp::Color, box->property("kn_checkBack").toInt(), proc);
}

} // namespace

namespace lookdetail {

// The colour a control's text has while it is disabled: halfway between its
// text colour and the window's background, so disabled reads as disabled in
// every drawer colour scheme (dark text on light, light on dark, system).
QColor disabledTextColour(const QWidget* w, const QColor& text)
{
    const QWidget* window = w->window();
    QColor back = window ? window->property("kn_lookBack").value<QColor>() : QColor();
    if (!back.isValid())
        back = QApplication::palette().color(QPalette::Active, QPalette::Window);
    return QColor((text.red() + back.red()) / 2, (text.green() + back.green()) / 2, (text.blue() + back.blue()) / 2);
}

void noteColoursChanged(QWidget* w)
{
    if (g_coloursHeld == 0) {
        applyColours(w);
        return;
    }
    QList<QPointer<QWidget>>& pending = coloursPending();
    if (!pending.contains(w))
        pending.append(w);
}

// Applies a control's colours now, held or not.
void applyColoursNow(QWidget* w)
{
    coloursPending().removeAll(w);
    applyColours(w);
}

ColoursHeld::ColoursHeld() { ++g_coloursHeld; }

ColoursHeld::~ColoursHeld()
{
    if (--g_coloursHeld > 0)
        return;
    // In the order they first changed; a control gone since is passed over.
    const QList<QPointer<QWidget>> pending = std::exchange(coloursPending(), {});
    for (const QPointer<QWidget>& w : pending)
        if (w)
            applyColours(w);
}

// A prepared window's check box shows its state from the opening on and
// after every change, whoever changes it.
void followCheckState(QCheckBox* box, const Look& look)
{
    if (!box->property("kn_checkFollows").toBool()) {
        box->setProperty("kn_checkFollows", true);
        QObject::connect(box, &QCheckBox::toggled, box, [box] {
            if (!box->isHidden())
                applyCheckState(box);
        });
    }
    if (!box->isHidden())
        checkBoxStateOf(box, look);
    else {
        box->setProperty("kn_checkOn", fontColourFor(look.ns, 0));
        box->setProperty("kn_checkOff", fontColourFor(look.ns, kTransparent));
        box->setProperty("kn_checkBack", look.ns.bg);
    }
}

// The background the window's texts stand on: the drawer's entry background
// (its wallpapers are drawn in the same light colour), else the window colour.
QColor lookBackColour(const Look& look)
{
    if (look.ns.id == 0 || look.ns.noTheme || look.ns.bg == kTransparent)
        return QApplication::palette().color(QPalette::Active, QPalette::Window);
    return resolvedColour(look.ns.bg);
}

} // namespace lookdetail

void setFontColor(QWidget* control, ColourValue colour, const Look& look)
{
    changeControlProp(control, LookProp::FontColor, fontColourFor(look.ns, colour), QStringLiteral("SetFontColor"));
}

void checkBoxStateOf(QCheckBox* box, const Look& look)
{
    if (!box)
        return;
    box->setProperty("kn_checkOn", fontColourFor(look.ns, 0));
    box->setProperty("kn_checkOff", fontColourFor(look.ns, kTransparent));
    box->setProperty("kn_checkBack", look.ns.bg);
    applyCheckState(box);
}

void setControlColors(const Look& look, QWidget* control)
{
    const DrawerSettings& ns = look.ns;
    const QString proc = QStringLiteral("SetControlColors");
    changeControlProp(control, LookProp::Color, ns.bg, proc);
    changeControlProp(control, LookProp::SelectedColor, ns.selectText, proc);
    changeControlProp(control, LookProp::SelectedFillColor, ns.selectBack, proc);
    const ControlKind kind = controlKind(control);
    if (kind == ControlKind::Text) {
        changeControlProp(control, LookProp::Trn, bool(ns.transNote), proc);
        setFontColor(control, ns.fg, look);
        if (LookBox* box = frameBoxOf(control)) {
            changeControlProp(box, LookProp::Fill, ns.transNote ? kTransparent : ns.bg, proc);
            changeControlProp(box, LookProp::Color, ns.border, proc);
        }
    } else if (kind == ControlKind::Spin) {
        if (ns.bg == kTransparent) {
            changeControlProp(control, LookProp::Trn, true, proc);
        } else {
            changeControlProp(control, LookProp::Trn, false, proc);
            changeControlProp(control, LookProp::Fill, ns.bg, proc);
        }
        // On the drawer's fill, in the drawer's text colour as an entry is:
        // the system's text colour may not show on a dark fill.
        setFontColor(control, kTransparent, look);
    }
}

void setRadioColors(QGroupBox* option, const Look& look)
{
    if (!option)
        return;
    const QList<QRadioButton*> radios = option->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (QRadioButton* r : radios) {
        if (r->isChecked()) {
            changeControlProp(r, LookProp::FontColor, 0, QStringLiteral("SetRadioColors"));
            QFont f = r->font();
            if (f.weight() != QFont::Normal) {
                f.setWeight(QFont::Normal);
                r->setFont(f);
            }
        } else {
            setFontColor(r, kTransparent, look);
        }
    }
}

void setListLook(QAbstractItemView* list, const Look& look)
{
    if (!list)
        return;
    const QString proc = QStringLiteral("SetListLook");
    const DrawerSettings& ns = look.ns;
    const RegistrySettings& r = look.registry;
    const ListColours c = listColours(ns);
    // The colours are stored one by one and applied once, below.
    std::optional<ColoursHeld> held(std::in_place);
    if (!r.lNoteFontName.trimmed().isEmpty() && r.lNoteFontSize > 0) {
        const FontStyle st = fontStyleOf(r.lNoteFontStyle);
        QFont f = list->font();
        QFont want = f;
        want.setFamily(r.lNoteFontName.trimmed());
        want.setPointSize(r.lNoteFontSize);
        want.setWeight(QFont::Weight(st.weight));
        want.setItalic(st.italic);
        want.setUnderline(st.underline);
        want.setStrikeOut(st.strikeOut);
        if (want != f)
            list->setFont(want);
    }
    // The text colour follows the drawer shown, as the background does, also
    // when the font stays: the first drawer's text on another's rows can be
    // unreadable.
    changeControlProp(list, LookProp::FontColor, c.font, proc);
    if (const auto h = listLineHeight(r.lNoteFontSize, r.extraLineHeight))
        changeControlProp(list, LookProp::LineHeight, *h, proc);
    changeControlProp(list, LookProp::WheelScroll, r.mouseWheel * 120, proc);
    changeControlProp(list, LookProp::GridColor, c.grid, proc);
    if (!ns.noTheme)
        changeControlProp(list, LookProp::Trn, c.transparent, proc);
    changeControlProp(list, LookProp::Color, c.back, proc);
    list->setProperty(storedName(LookProp::SelectedColor), c.selectedText);
    list->setProperty(storedName(LookProp::SelectedFillColor), c.selectedBack);
    applyColoursNow(list);
    held.reset();
    if (auto* table = qobject_cast<QTableView*>(list)) {
        if (auto* h = qobject_cast<ListHeaderView*>(table->horizontalHeader()))
            h->setDrawerLook(ns);
    } else if (auto* tree = qobject_cast<QTreeView*>(list)) {
        if (auto* h = qobject_cast<ListHeaderView*>(tree->header()))
            h->setDrawerLook(ns);
    }
}

} // namespace kn
