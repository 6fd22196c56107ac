/*
 * Puts a drawer's look on the controls of a window and serves the font choice, the colour buttons
 * and the copying of a picture. The colour and state functions take values from the Look or a
 * category and store them through changeControlProp, together with the name of the calling
 * procedure; tab colours go into a style sheet instead. chooseFont relies on fontForDialog to find
 * an installed face and on storedFontStyle to compare styles. A colour button keeps its colour in
 * a child widget, which showColourSwatch creates on first use and swatchColour reads back.
 */
#include "core/look/ui/lookcontrols.h"

#include "core/look/message.h"
#include "core/look/themefiles.h"
#include "core/look/ui/notefont.h"
#include "platform/ui/nestedloop.h"
#include "platform/ui/systemcolour.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kn {

namespace {

// The hex form carries no alpha, so a fully transparent colour would come out as an opaque one. It
// is written as the CSS word instead.
QString colourCss(ColourValue v)
{
    const QColor c = resolvedColour(v);
    return c.alpha() == 0 ? QStringLiteral("transparent") : c.name(QColor::HexRgb);
}

} // namespace

// Skips boxes that are hidden themselves. A box on a tab page not in front does not count as
// hidden by this test and is handled too.
void checkBoxState(QWidget* window, const Look& look)
{
    const QString proc = QStringLiteral("Src:CheckBoxState");
    for (QWidget* w : windowControls(window)) {
        auto* box = qobject_cast<QCheckBox*>(w);
        if (!box || box->isHidden())
            continue;
        lookTrace(proc, QStringLiteral("DO SetStateIcon"));
        checkBoxStateOf(box, look);
    }
    lookTrace(proc, QStringLiteral("End of field list"));
}

// Every call sets the scroll bars and the icons. The first call that gets past the tip check also
// places the buttons and gives them tip, key and flags. The text may be null: the icons still
// change, but nothing is placed.
void setScrollButtons(QAbstractScrollArea* text, bool vertical, bool horizontal, QAbstractButton* upDown,
                      bool skipLeftRight, QAbstractButton* leftRight, bool skipUpDown)
{
    const QString proc = QStringLiteral("SetScrollButtons");
    if (text) {
        text->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        text->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // A text scrolls sideways only when its lines are not wrapped.
        if (auto* p = qobject_cast<QPlainTextEdit*>(text))
            p->setLineWrapMode(horizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        else if (auto* t = qobject_cast<QTextEdit*>(text))
            t->setLineWrapMode(horizontal ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    }
    // skipLeftRight holds back only this icon; the setup further down still covers the left-right
    // button.
    if (!skipLeftRight && leftRight)
        changeControlProp(leftRight, LookProp::Icon, scrollToggleIcon(false, horizontal), proc);
    // Leaves the whole function, so without an up-down button the left-right button gets no place,
    // tip or key either.
    if (skipUpDown || !upDown)
        return;
    changeControlProp(upDown, LookProp::Icon, scrollToggleIcon(true, vertical), proc);
    // The tip doubles as the mark that the setup was done, so later calls do not move the buttons.
    // Another tip on this button would make the setup run again.
    if (upDown->toolTip() == upDownToggleTip())
        return;
    if (text && upDown->parentWidget()) {
        // The buttons stand outside the frame, so a text with a frame box is measured by that box.
        QWidget* frame = frameBoxOf(text) ? static_cast<QWidget*>(frameBoxOf(text)) : static_cast<QWidget*>(text);
        const QRect g = frame->geometry();
        // The corner is taken to window coordinates because text and buttons may have different
        // parents. Both must be in the same window for mapTo to work. x plus width is used since
        // QRect::right() is one pixel less.
        const QPoint bottomRight = frame->parentWidget()
            ? frame->parentWidget()->mapTo(upDown->window(), QPoint(g.x() + g.width(), g.y() + g.height()))
            : QPoint(g.x() + g.width(), g.y() + g.height());
        const int w = dialogUnitsToPixelsX(upDown, 12), h = dialogUnitsToPixelsY(upDown, 11);
        auto place = [&](QAbstractButton* b, int dx, int dy) {
            const QPoint at = b->parentWidget()->mapFrom(b->window(), bottomRight + QPoint(dx, dy));
            b->setGeometry(at.x(), at.y(), w, h);
        };
        // Up-down goes below the corner and left-right beside it. In dialog units, rounding aside,
        // with the corner at 200,100: up-down covers x 189 to 201 and y 101 to 112, left-right x
        // 201 to 213 and y 90 to 101, so they touch only at 201,101.
        place(upDown, -dialogUnitsToPixelsX(upDown, 11), dialogUnitsToPixelsY(upDown, 1));
        if (leftRight && leftRight->parentWidget())
            place(leftRight, dialogUnitsToPixelsX(upDown, 1), -dialogUnitsToPixelsY(upDown, 10));
    }
    changeControlProp(upDown, LookProp::Tip, upDownToggleTip(), proc);
    changeControlProp(upDown, LookProp::Key, QKeySequence(Qt::ALT | Qt::Key_U), proc);
    changeControlProp(upDown, LookProp::Skip, true, proc);
    changeControlProp(upDown, LookProp::Flat, true, proc);
    if (leftRight) {
        changeControlProp(leftRight, LookProp::Tip, leftRightToggleTip(), proc);
        changeControlProp(leftRight, LookProp::Key, QKeySequence(Qt::ALT | Qt::Key_R), proc);
        changeControlProp(leftRight, LookProp::Skip, true, proc);
        changeControlProp(leftRight, LookProp::Flat, true, proc);
    }
}

// Buttons and images are disabled along with being hidden. Showing one again also clears Disable,
// so a button that should stay disabled for another reason must be disabled after this call.
void myHide(bool hidden, QWidget* control)
{
    if (!control)
        return;
    const QString proc = QStringLiteral("MyHide");
    changeControlProp(control, LookProp::Hide, hidden, proc);
    const ControlKind k = controlKind(control);
    if (k == ControlKind::Button || k == ControlKind::Image)
        changeControlProp(control, LookProp::Disable, hidden, proc);
}

void setBoxColors(LookBox* box, const Look& look)
{
    if (!box)
        return;
    changeControlProp(box, LookProp::Fill, look.ns.bg, QStringLiteral("SetBoxColors"));
    changeControlProp(box, LookProp::Color, look.ns.border, QStringLiteral("SetBoxColors"));
}

// Only the fill comes from the category; the border stays the drawer's, so the boxes of different
// categories share one frame colour.
void setCategoryBoxColors(LookBox* box, const CategoryRecord& category, const Look& look)
{
    if (!box)
        return;
    changeControlProp(box, LookProp::Fill, category.backColor, QStringLiteral("SetCategoryBoxColors"));
    changeControlProp(box, LookProp::Color, look.ns.border, QStringLiteral("SetCategoryBoxColors"));
}

void setUncatBoxColors(LookBox* box, const Look& look)
{
    if (!box)
        return;
    changeControlProp(box, LookProp::Fill, look.ns.browseUncat, QStringLiteral("SetUncatBoxColors"));
    changeControlProp(box, LookProp::Color, look.ns.border, QStringLiteral("SetUncatBoxColors"));
}

// Builds the font from family, size and style through noteFont, then looks for the installed style
// name that fits best. The style name is set last, on the finished font.
QFont fontForDialog(const QString& familyIn, int size, int32_t style, bool fixedPitch)
{
    QString family = familyIn;
    // The fixed-pitch fallback is only for a family that is not installed. An installed family is
    // kept even when it is proportional.
    if (fixedPitch && !QFontDatabase::hasFamily(family.trimmed())) {
        QFont probe = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        probe.setStyleHint(QFont::Monospace);
        probe.setFixedPitch(true);
        // QFontInfo gives the family the system really uses, which may differ from the one asked
        // for and need not be fixed pitch. In that case the first installed fixed-pitch family is
        // taken, and if there is none this one stays.
        family = QFontInfo(probe).family();
        if (!QFontDatabase::isFixedPitch(family)) {
            const QStringList installed = QFontDatabase::families();
            const auto it = std::find_if(installed.cbegin(), installed.cend(),
                                         [](const QString& f) { return QFontDatabase::isFixedPitch(f); });
            if (it != installed.cend())
                family = *it;
        }
    }
    DrawerSettings ns;
    ns.fontName = family;
    ns.fontSize = size;
    ns.fontStyle = style;
    QFont f = noteFont(ns, false, QFont(family.trimmed()));
    const FontStyle want = fontStyleOf(style);
    // The installed style with the same slant (italic or oblique), the
    // nearest weight and the normal width.
    QString best;
    int bestDistance = INT_MAX;
    const QString name = QFontInfo(f).family();
    for (const QString& st : QFontDatabase::styles(name)) {
        // The size of 10 serves only to inspect the face; the result keeps its own size.
        const QFont face = QFontDatabase::font(name, st, 10);
        if (face.italic() != want.italic)
            continue;
        // AnyStretch is 0 and would count as 100 away from normal width, so it is read as
        // unstretched.
        const int stretch = face.stretch() == QFont::AnyStretch ? QFont::Unstretched : face.stretch();
        // Some faces tell their width only by name, so the name is checked as well as the stretch.
        const bool narrowOrWide = st.contains(QLatin1String("Condensed"), Qt::CaseInsensitive)
            || st.contains(QLatin1String("Narrow"), Qt::CaseInsensitive)
            || st.contains(QLatin1String("Expanded"), Qt::CaseInsensitive);
        // Weight counts most. For a wanted 700, a 600 face of normal width scores 1000, while a
        // 700 condensed face with stretch 75 scores 25 + 500 = 525 and wins. Between faces of
        // equal weight the 500 favours the normal width.
        const int distance = std::abs(face.weight() - want.weight) * 10 + std::abs(stretch - QFont::Unstretched)
            + (narrowOrWide ? 500 : 0);
        // Strictly less, so the first of equally good styles is kept.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = st;
        }
    }
    // Empty when no installed style has the wanted slant; the font then goes out without a style
    // name.
    if (!best.isEmpty())
        f.setStyleName(best);
    return f;
}

int32_t storedFontStyle(const QFont& f)
{
    return fontStyleValue({int(f.weight()), f.italic(), f.underline(), f.strikeOut()});
}

// Returns true when the user accepts, even if nothing changed; font is written only on a real
// change. On cancel it returns false and font is untouched.
bool chooseFont(QWidget* parent, const QString& title, QFont& font)
{
    // The window waits on the choice: it closes only once it has the answer.
    // On the heap: a window that goes takes its dialog with it.
    const NestedLoopScope waiting;
    QPointer<QFontDialog> dialog = new QFontDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setCurrentFont(fontForDialog(font.family(), font.pointSize(), storedFontStyle(font)));
    // The dialog may open on a substitute for a font that is not installed. Comparing with this,
    // and not with the font passed in, keeps the caller's font when the user accepts without
    // changing anything.
    const QFont opened = dialog->currentFont();
    // The pointer is tested after exec returns: the parent may have been destroyed meanwhile, and
    // the dialog with it.
    const bool taken = dialog->exec() == QDialog::Accepted && dialog;
    const QFont chosen = taken ? dialog->selectedFont() : QFont();
    // The chosen font has been copied by now. Deleting null does nothing if the dialog is already
    // gone.
    delete dialog.data();
    if (!taken)
        return false;
    const bool changed = chosen.family() != opened.family() || chosen.pointSize() != opened.pointSize()
        || storedFontStyle(chosen) != storedFontStyle(opened);
    if (changed)
        font = chosen;
    return true;
}

// transparency 1 turns Trn on, 3 leaves it as it is, and any other value turns it off.
void setNoteFont(QWidget* text, const Look& look, bool fixedFont, int transparency)
{
    if (!text)
        return;
    const QString proc = QStringLiteral("SetNoteFont");
    const DrawerSettings& ns = look.ns;
    const QFont f = text->font();
    const QFont want = noteFont(ns, fixedFont, f);
    // With no theme, the text colour is set only together with a new font; with a theme it is set
    // on every call, by the second test below.
    if (want != f) {
        text->setFont(want);
        changeControlProp(text, LookProp::FontColor, ns.fg, proc);
    }
    if (!ns.noTheme)
        changeControlProp(text, LookProp::FontColor, ns.fg, proc);
    if (transparency != 3)
        changeControlProp(text, LookProp::Trn, transparency == 1, proc);
}

// Colours only the text; Trn keeps the control from filling its own background.
void setCategoryColor(QWidget* control, const CategoryRecord& category)
{
    if (!control)
        return;
    const QString proc = QStringLiteral("SetCategoryColor");
    changeControlProp(control, LookProp::Trn, true, proc);
    changeControlProp(control, LookProp::FontColor, category.foreColor, proc);
}

// With useDrawerColours, all four colours passed in are replaced. The window must not be null.
void setTabColors(QWidget* window, const Look& look, ColourValue back, bool useDrawerColours, ColourValue text,
                  ColourValue selectedText, ColourValue selectedBack)
{
    const DrawerSettings& ns = look.ns;
    if (useDrawerColours) {
        if (ns.noTheme) {
            back = kSysButtonFace;
            text = selectedText = ns.screenText;
        } else {
            back = ns.browseGrid;
            text = selectedText = ns.browseGridF;
        }
        selectedBack = ns.selectTabBack;
    }
    // The selected background comes before the selected text here, the reverse of the parameter
    // order.
    const QString css = QStringLiteral("QTabBar::tab { background: %1; color: %2; font-weight: 400; "
                                       "padding: 3px 8px; } "
                                       "QTabBar::tab:selected { background: %3; color: %4; font-weight: 700; }")
                            .arg(colourCss(back), colourCss(text), colourCss(selectedBack), colourCss(selectedText));
    for (QTabWidget* sheet : window->findChildren<QTabWidget*>()) {
        // A hidden tab widget keeps its old colours until a later call finds it shown.
        if (sheet->isHidden())
            continue;
        QTabBar* bar = sheet->tabBar();
        // Setting a style sheet polishes the bar again even when the text is the same, so an equal
        // one is left alone.
        if (bar->styleSheet() != css)
            bar->setStyleSheet(css);
    }
}

namespace {

// The face of a colour button: a child over the button's inside that paints
// the colour as it is, unaffected by the button's state or style.
class SwatchFace : public QWidget {
public:
    // The button owns the face. Clicks pass through to the button, and the filter on the button
    // refits the face after each resize; a move needs nothing, as the child moves along.
    explicit SwatchFace(QAbstractButton* button) : QWidget(button)
    {
        setObjectName(QStringLiteral("kn_swatch"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        button->installEventFilter(this);
        place();
    }
    ColourValue colour = kTransparent;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            place();
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        if (colour == kTransparent)
            return;
        QPainter p(this);
        p.fillRect(rect(), resolvedColour(colour));
    }

private:
    void place()
    {
        // Inside the button's frame, so the frame still shows focus and state.
        const QWidget* b = parentWidget();
        // A sixth of the shorter side, but at least 3 pixels: a 60 x 24 button gives 4, a 20 x 12
        // one gives 3.
        const int m = qMax(3, qMin(b->width(), b->height()) / 6);
        setGeometry(b->rect().adjusted(m, m, -m, -m));
    }
};

// SwatchFace has no Q_OBJECT, so findChild cannot tell it from another QWidget by type. The object
// name alone identifies it, and no other direct child widget of the button may use that name.
SwatchFace* swatchOf(const QAbstractButton* button)
{
    return button ? button->findChild<SwatchFace*>(QStringLiteral("kn_swatch"), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

// Takes over the button's text: "T" for transparent, with the face hidden, and empty for a colour,
// with the face shown.
void showColourSwatch(QAbstractButton* button, ColourValue colour)
{
    if (!button)
        return;
    SwatchFace* face = swatchOf(button);
    if (!face)
        face = new SwatchFace(button);
    // A new face starts transparent, so a first call with a colour is traced and a first call with
    // transparent is not.
    if (face->colour != colour)
        lookTrace(QStringLiteral("BGColorButton"),
                  QStringLiteral("Change color ") + controlTraceName(button) + u' ' + QString::number(colour));
    face->colour = colour;
    button->setText(colour == kTransparent ? QStringLiteral("T") : QString());
    face->setVisible(colour != kTransparent);
    face->update();
}

ColourValue swatchColour(const QAbstractButton* button)
{
    const SwatchFace* face = swatchOf(button);
    // isHidden is false for a face that was shown in a window not yet open, so the colour can be
    // read before the window appears.
    return face && !face->isHidden() ? face->colour : kTransparent;
}

// The file name serves only to decide on a refusal; the picture itself comes from the label. A
// refusal shows a message, while a missing label or an empty picture returns false silently.
bool image2ClipBoard(QLabel* image, const QString& fileName)
{
    const QString refusal = clipboardPictureRefusal(fileName);
    if (!refusal.isEmpty()) {
        myMessage(refusal, QStringLiteral("Warning"), QStringLiteral("ICON:Exclamation"));
        return false;
    }
    if (!image || image->pixmap().isNull())
        return false;
    QGuiApplication::clipboard()->setImage(image->pixmap().toImage());
    return true;
}

} // namespace kn
