// Every window of the program, opened as the program opens it on a 1024 x 768
// screen: it fits the screen less a 24-pixel panel with every control on it,
// no two shown controls answer the same Alt letter, Tab reaches every control,
// Escape closes it as its Close or Cancel does, and a window with a place of its own reopens where it
// was left and comes back on the screen from a place left on a larger one.
// A new window joins the list in windowList(): the test fails while a place in
// the sources that sets a window up is not reached by the list.
#include "calculator/ui/calculatorwindow.h"
#include "calculator/ui/tokenwindows.h"
#include "core/look/ui/mymessage.h"
#include "core/registry/ui/registeredwidget.h"
#include "core/registry/ui/windowsetup.h"
#include "core/startup/paths.h"
#include "core/startup/ui/selectcolor.h"
#include "core/util/ui/typedfield.h"
#include "dates/appointments/ui/appointmentsbrowse.h"
#include "dates/repeatdates.h"
#include "dates/ui/calendarwindow.h"
#include "dates/ui/dayviewwindow.h"
#include "dates/ui/timepickwindow.h"
#include "drawers/buttons/ui/timeroptions.h"
#include "drawers/categories/ui/categoriesbrowse.h"
#include "drawers/drawerfixture.h"
#include "drawers/quicknote/ui/quicknote.h"
#include "drawers/tags/ui/multitag.h"
#include "drawers/tags/ui/multitagnotetype.h"
#include "drawers/tags/ui/tagactions.h"
#include "drawers/threadsview/ui/threadsview.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/viewers/ui/desktopnote.h"
#include "drawers/viewers/ui/imageview.h"
#include "drawers/viewers/viewerblock.h"
#include "exchange/csv/ui/csvwindows.h"
#include "exchange/email/ui/emailwindows.h"
#include "exchange/options/colourgroup.h"
#include "exchange/options/ui/optionswindows.h"
#include "exchange/printhelp/ui/labelpreview.h"
#include "exchange/printhelp/ui/printhelpwindows.h"
#include "notes/buttons/ui/addressblockwindow.h"
#include "notes/encryption/ui/encryptionwindow.h"
#include "notes/logs/ui/logbrowse.h"
#include "notes/logs/ui/logform.h"
#include "notes/ui/noteform.h"
#include "platform/inifile.h"
#include "platform/picture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextEdit>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <string_view>

// What a key press does before it reaches the focus widget: the window's
// shortcuts are tried (exported by QtGui; QtTest sends keys the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

using namespace kn;
using ktest::q;

#include "app/windows/windowlist.h"

using ktest::AllWindows;
using ktest::kWorkArea;
using ktest::WindowCase;

namespace {

// The control's rectangle on the screen, and whether it can be reached
// there: a control inside a scroll area's viewport is reached by scrolling.
bool scrolled(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

QString describe(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() + u' ' + u'"' + text + u'"';
}

// What does not fit: the window's size, then every shown control outside the work area.
QStringList outside(QWidget* window)
{
    QStringList out;
    const QRect frame = window->frameGeometry();
    if (frame.width() > kWorkArea.width() || frame.height() > kWorkArea.height())
        out << q("window %1 x %2").arg(frame.width()).arg(frame.height());
    if (!kWorkArea.contains(frame))
        out << q("window at %1,%2").arg(frame.x()).arg(frame.y());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || w->window() != window || w->width() <= 1 || w->height() <= 1
            || scrolled(w, window))
            continue;
        const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!kWorkArea.contains(r) || !window->rect().contains(inWindow))
            out << describe(w);
    }
    return out;
}

// Alt letters that more than one shown control answers to. A prompt whose
// buddy is the button of its key is one control with it.
QStringList sharedAltLetters(QWidget* window)
{
    std::map<QChar, QStringList> byLetter;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && qobject_cast<QAbstractButton*>(l->buddy())
            && altLetterOf(l->buddy()).isNull())
            continue;
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i) && !altLetter(bar->tabText(i)).isNull())
                    byLetter[altLetter(bar->tabText(i))] << u"tab \"" + bar->tabText(i) + u'"';
            continue;
        }
        QChar letter = altLetterOf(w);
        if (auto* g = qobject_cast<QGroupBox*>(w); g && g->isCheckable())
            letter = altLetter(g->title());
        if (!letter.isNull())
            byLetter[letter] << describe(w);
    }
    QStringList out;
    for (const auto& [letter, controls] : byLetter)
        if (controls.size() > 1)
            out << QString(letter) + u": " + controls.join(q(" / "));
    return out;
}

// Pages that scroll sideways: a page in a scroll area is laid out to the
// screen's width and scrolls only down.
QStringList scrollingSideways(QWidget* window)
{
    QStringList out;
    for (QScrollArea* area : window->findChildren<QScrollArea*>())
        if (area->isVisible() && area->window() == window && area->horizontalScrollBar()->isVisible())
            out << q("a page scrolls sideways by %1 px").arg(area->horizontalScrollBar()->maximum());
    return out;
}

// A check on every page of the window's tabs.
QStringList onEveryPage(QWidget* window, QStringList (*check)(QWidget*))
{
    QStringList out = check(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible() || tabs->window() != window)
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i) || i == was)
                continue;
            tabs->setCurrentIndex(i);
            for (const QString& found : check(window))
                out << u"page \"" + tabs->tabText(i) + u"\" " + found;
        }
        tabs->setCurrentIndex(was);
    }
    return out;
}

// Controls that Tab does not reach: Tab, pressed from the control that has
// the focus as the window opens, walks once round the window; every shown
// control that takes the focus by Tab is met on the way.
QStringList notReachedByTab(QWidget* window)
{
    const auto owner = [](QWidget* w) {
        while (w && w->focusProxy())
            w = w->focusProxy();
        return w;
    };
    QList<QWidget*> wanted;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && w->window() == window && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy() && !qobject_cast<QTabBar*>(w) && !wanted.contains(w))
            wanted << w;
    window->activateWindow();
    ktest::settle();
    QSet<QWidget*> met;
    if (QWidget* f = owner(QApplication::focusWidget()); f && f->window() == window)
        met << f;
    for (int i = 0; i < 2 * wanted.size() + 4; ++i) {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != window)
            break;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(target, &tab);
        if (QWidget* f = owner(QApplication::focusWidget()); f && f->window() == window)
            met << f;
    }
    // Tab reaches a group of radio buttons at its checked one; the arrows
    // move within it.
    const auto reachedAsGroup = [&met](QWidget* w) {
        auto* radio = qobject_cast<QRadioButton*>(w);
        if (!radio || !radio->autoExclusive())
            return false;
        for (QRadioButton* other : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (met.contains(other))
                return true;
        return false;
    };
    QStringList out;
    for (QWidget* w : wanted)
        if (!met.contains(w) && !reachedAsGroup(w))
            out << describe(w);
    // KTEST_TAB_TRACE=1 adds the order Tab walks.
    if (!out.isEmpty() && qEnvironmentVariableIsSet("KTEST_TAB_TRACE")) {
        QStringList order;
        for (QWidget* w = QApplication::focusWidget(), *first = w; w;) {
            order << describe(w);
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(w, &tab);
            w = QApplication::focusWidget();
            if (w == first || order.size() > 60)
                break;
        }
        out << u"ORDER: " + order.join(u" > ");
    }
    return out;
}


// The fields of the window the user can type into, shown and enabled.
QList<QWidget*> typingFields(QWidget* window)
{
    QList<QWidget*> fields;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != window)
            continue;
        if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->isReadOnly())
            fields << w;
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly())
            fields << w;
        else if (auto* rich = qobject_cast<QTextEdit*>(w); rich && !rich->isReadOnly())
            fields << w;
    }
    return fields;
}

QString fieldText(const QWidget* field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->toPlainText();
    return qobject_cast<const QTextEdit*>(field)->toPlainText();
}

// Puts the text back, with the cursor at its end.
void setFieldText(QWidget* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(text);
        line->end(false);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->setPlainText(text);
        plain->moveCursor(QTextCursor::End);
    } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
        rich->setPlainText(text);
        rich->moveCursor(QTextCursor::End);
    }
}

void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
}

// A letter whose Alt chord no control of the window answers: no button,
// prompt, tab or key of the window has it.
QChar freeAltLetter(QWidget* window)
{
    QSet<QChar> taken;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        taken << altLetterOf(w);
        if (auto* g = qobject_cast<QGroupBox*>(w))
            taken << altLetter(g->title());
        if (auto* bar = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i)
                taken << altLetter(bar->tabText(i));
    }
    for (QShortcut* key : window->findChildren<QShortcut*>())
        if (const QString k = key->key().toString(QKeySequence::PortableText); k.startsWith(u"Alt+"))
            taken << k.back().toUpper();
    for (char c = 'Z'; c >= 'A'; --c)
        if (!taken.contains(QChar::fromLatin1(c)))
            return QChar::fromLatin1(c);
    return {};
}

// Keys that change what the window's fields hold against the user: an Alt
// letter no control answers types its letter; AltGr, or the Ctrl+Alt chord
// a keyboard layout types a character with, types nothing where the
// character typed alone is taken.
QStringList typedAgainstTheUser(QWidget* window)
{
    QStringList out;
    const QChar letter = freeAltLetter(window);
    if (letter.isNull())
        return {q("no free Alt letter")};
    window->activateWindow();
    ktest::settle();
    const QList<QWidget*> fields = typingFields(window);
    for (QWidget* field : fields) {
        field->setFocus(Qt::OtherFocusReason);
        QStringList before;
        for (QWidget* f : fields)
            before << fieldText(f);
        press(field, Qt::Key(Qt::Key_A + (letter.unicode() - u'A')), Qt::AltModifier, QString(letter.toLower()));
        for (int i = 0; i < fields.size(); ++i)
            if (fieldText(fields[i]) != before[i])
                out << u"Alt+" + letter + u" typed into " + describe(fields[i]) + u": \"" + fieldText(fields[i]) + u'"';
        // A chord that types a character, and the character alone, each
        // typed at the end of the field's text: the two leave it alike.
        const struct {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString text;
        } characters[] = {
            {"Ctrl+Alt+@", Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, q("@")},
            {"Ctrl+Alt+\u0105", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, q("\u0105")},
            {"AltGr+\u20ac", Qt::Key_E, Qt::GroupSwitchModifier, q("\u20ac")},
        };
        const QString was = fieldText(field);
        for (const auto& c : characters) {
            QString typed[2];
            for (int alone = 0; alone < 2; ++alone) {
                setFieldText(field, was);
                press(field, c.key, alone ? Qt::KeyboardModifiers() : c.modifiers, c.text);
                typed[alone] = fieldText(field);
            }
            if (typed[0] != typed[1])
                out << QString::fromUtf8(c.name) + u" did not type as " + c.text + u" alone does into " + describe(field) + u": \""
                        + typed[0] + u"\" against \"" + typed[1] + u'"';
        }
        setFieldText(field, was);
    }
    return out;
}

// Date fields that do not keep a date typed into them when the next control
// is clicked: each field showing a date is given one 40 days later, typed
// over its selected text, and the next check box in Tab order is clicked,
// else the next field or list (buttons, choices and drop-down lists are
// passed: their click is a command of its own).
QStringList datesNotKept(QWidget* window)
{
    QStringList out;
    window->activateWindow();
    ktest::settle();
    const int year = QDate::currentDate().year();
    const auto clickable = [window](QWidget* w, bool box) {
        // A check box is clicked whether or not it takes the focus: the
        // field that has it may keep it.
        if (!w->isVisible() || !w->isEnabled() || w->window() != window)
            return false;
        if (box)
            return qobject_cast<QCheckBox*>(w) != nullptr;
        return (w->focusPolicy() & Qt::ClickFocus) && (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractScrollArea*>(w))
            && !qobject_cast<QAbstractSpinBox*>(w->parentWidget());
    };
    for (QWidget* w : typingFields(window)) {
        // A date spin box keeps its date by its sections, not as typed text.
        auto* field = qobject_cast<QLineEdit*>(w);
        if (!field || qobject_cast<QAbstractSpinBox*>(field->parentWidget()) || field->property("ktest_dateTyped").toBool())
            continue;
        const std::optional<int> shown = deformatDate(field->text().trimmed(), u"D17b", year);
        if (!shown || *shown <= 0)
            continue;
        const QString typed = formatDate(*shown + 40, u"D17b");
        // The next check box after it, else the next field or list.
        QWidget* next = nullptr;
        for (const bool box : {true, false}) {
            for (QWidget* n = field->nextInFocusChain(); n && n != field && !next; n = n->nextInFocusChain())
                if (clickable(n, box))
                    next = n;
            if (next)
                break;
        }
        if (!next)
            continue;
        // Once per field: a field shown on every page is tried on the first.
        field->setProperty("ktest_dateTyped", true);
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        for (const QChar c : typed)
            press(field, Qt::Key_unknown, Qt::NoModifier, QString(c));
        const QPointF inside(next->width() / 2.0, next->height() / 2.0);
        QMouseEvent down(QEvent::MouseButtonPress, inside, next->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(next, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, inside, next->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(next, &up);
        ktest::settle();
        if (deformatDate(field->text().trimmed(), u"D17b", year) != *shown + 40)
            out << describe(field) + u": typed \"" + typed + u"\", clicked " + describe(next) + u", shows \"" + field->text() + u'"';
    }
    return out;
}


// ---- Values a field cannot take ---------------------------------------------

// How the test leaves a field it has typed into.
enum class Leave { Click, Tab, Ok };
const char* leaveName(Leave l) { return l == Leave::Click ? "a click elsewhere" : l == Leave::Tab ? "Tab" : "OK"; }

// Fields that open blank in the windows of the list, known by their names:
// their text says nothing of what they take.
const std::map<QString, TypedKind> kBlankTypedFields = {
    {q("MYN:TIME"), TypedKind::Time},          {q("MYN:TIMEUNTIL"), TypedKind::Time},
    {q("MYN:REMINDAT"), TypedKind::Time},      {q("MYN:MINUTESPRIOR"), TypedKind::Number},
    {q("MYN:CATEGORY"), TypedKind::Number},    {q("MYN:REPEATUNTIL"), TypedKind::Date},
};

// What a field of typed values is: the window kit's word for it, a spin, or
// for a plain field the text it shows as the window opens (a date, a time of
// day, a number), or its name when it opens blank.
std::optional<TypedKind> typedKind(QWidget* w)
{
    if (const auto kind = typedKindOf(w))
        return kind;
    auto* line = qobject_cast<QLineEdit*>(w);
    if (!line || line->isReadOnly() || qobject_cast<QAbstractSpinBox*>(line->parentWidget()))
        return std::nullopt;
    if (const auto it = kBlankTypedFields.find(line->objectName()); it != kBlankTypedFields.end())
        return it->second;
    const QString t = line->text().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (const auto d = deformatDate(t, u"D17b", 2024); d && *d > 0 && t.size() >= 6)
        return TypedKind::Date;
    if (t.contains(u':') && deformatTime(t, u"T7B"))
        return TypedKind::Time;
    if (QRegularExpression(q("^-?[0-9,]*\\.?[0-9]+$")).match(t).hasMatch())
        return TypedKind::Number;
    return std::nullopt;
}

// Values no field of the kind can take: a date that does not exist or is out
// of the calendar, a time of day past 23:59, letters, a number longer than
// any field's, and a number below or above the field's range where the field
// says its range.
QStringList cannotTake(QWidget* w, TypedKind kind)
{
    if (kind == TypedKind::Date)
        return {q("31.02.2027"), q("abc"), q("30 Feb 2027"), q("1 Mar 1700")};
    if (kind == TypedKind::Time)
        return {q("25:61"), q("abc")};
    QStringList out{q("abc"), q("99999999999")};
    const auto outside = [&out](double min, double max, int decimals) {
        const auto text = [decimals](double v) { return QString::number(v, 'f', decimals); };
        if (min > -1e15)
            out << text(min - 1);
        if (max < 1e15)
            out << text(max + 1);
    };
    if (auto* s = qobject_cast<QSpinBox*>(w))
        outside(s->minimum(), s->maximum(), 0);
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        outside(d->minimum(), d->maximum(), d->decimals());
    else if (w->property("kn_min").isValid())
        outside(w->property("kn_min").toDouble(), w->property("kn_max").toDouble(), 0);
    else if (auto* line = qobject_cast<QLineEdit*>(w); line && qobject_cast<const QIntValidator*>(line->validator())) {
        auto* v = static_cast<const QIntValidator*>(line->validator());
        outside(v->bottom(), v->top(), 0);
    }
    return out;
}

QLineEdit* editorOf(QWidget* field)
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        return spin->findChild<QLineEdit*>();
    return qobject_cast<QLineEdit*>(field);
}

// The fields of typed values on the window's current page, in the order of
// the window's controls.
QList<QWidget*> typedFields(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && w->window() == window && typedKind(w)
            && !(qobject_cast<QAbstractSpinBox*>(w) && static_cast<QAbstractSpinBox*>(w)->isReadOnly()))
            out << w;
    return out;
}

// The window's OK button, shown and enabled.
QAbstractButton* okButton(QWidget* window)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && b->window() == window
            && (b->text().remove(u'&') == u"OK" || b->objectName() == u"OK" || b->objectName() == u"OKBUTTON"))
            return b;
    return nullptr;
}

// A control to click away to: the next field, list or text after the field
// that a click gives the focus (buttons and boxes are passed: their click is
// a command of its own).
QWidget* clickTarget(QWidget* field)
{
    QWidget* window = field->window();
    for (QWidget* n = field->nextInFocusChain(); n && n != field; n = n->nextInFocusChain()) {
        if (!n->isVisible() || !n->isEnabled() || n->window() != window || !(n->focusPolicy() & Qt::ClickFocus)
            || n == editorOf(field) || qobject_cast<QAbstractButton*>(n) || qobject_cast<QTabBar*>(n))
            continue;
        if (qobject_cast<QLineEdit*>(n) || qobject_cast<QAbstractScrollArea*>(n) || qobject_cast<QAbstractSpinBox*>(n))
            return n;
    }
    return nullptr;
}

void click(QWidget* target)
{
    // A press gives the focus as the window system's click does.
    if (target->focusPolicy() & Qt::ClickFocus)
        target->setFocus(Qt::MouseFocusReason);
    const QPointF inside(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, inside, target->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, inside, target->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

// The key a control answers with Alt, pressed as the user presses it: the
// window's shortcuts are tried before the focus widget gets the key.
void pressAlt(QWidget* window, QChar letter)
{
    const int key = letter.isDigit() ? Qt::Key_0 + (letter.unicode() - u'0') : Qt::Key_A + (letter.toUpper().unicode() - u'A');
    QWidget* target = QApplication::focusWidget();
    qt_sendShortcutOverrideEvent(target && target->window() == window ? target : window, 0, key, Qt::AltModifier,
                                 QString(letter.toLower()));
}

void clickTab(QTabBar* bar, int index)
{
    const QPointF at = bar->tabRect(index).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &up);
}

// The tab widget whose page holds the field, that page, and another page
// of it the user can choose (-1 when none).
struct FieldPage {
    QPointer<QTabWidget> tabs;
    int page = -1;
    int other = -1;
};
FieldPage pageOf(QWidget* field)
{
    for (QWidget* p = field; p && !p->isWindow(); p = p->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (!tabs)
            continue;
        FieldPage found{tabs, tabs->indexOf(p), -1};
        for (int i = 0; i < tabs->count() && found.other < 0; ++i)
            if (i != found.page && tabs->isTabVisible(i) && tabs->isTabEnabled(i))
                found.other = i;
        return found;
    }
    return {};
}

void pressEscape(QWidget* window)
{
    window->activateWindow();
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    ktest::settle();
}

// Every place in the sources that sets a window up ("file:line"), and the
// ones the kit has not seen set a window up.
QStringList sitesNotReached()
{
    const QString src = QDir(QStringLiteral(KESTRELON_TESTS_DIR "/../src")).canonicalPath();
    QStringList missing;
    int found = 0;
    QDirIterator it(src, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(src.size() - 3);   // "src/..."
        if (rel.startsWith(u"src/core/registry/ui/windowsetup"))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            if (!f.readLine().contains("setUpWindow("))
                continue;
            ++found;
            const bool seen = std::any_of(windowSetUpSites().cbegin(), windowSetUpSites().cend(), [&](const WindowSetUpSite& s) {
                return s.line == line && QDir::cleanPath(s.file).endsWith(rel);
            });
            if (!seen)
                missing << rel + u':' + QString::number(line);
        }
    }
    if (found == 0)
        missing << u"no window set up in " + src;
    return missing;
}

std::string listed(const QStringList& items)
{
    return items.join(QStringLiteral("; ")).toStdString();
}

TEST_F(AllWindows, FitTheScreenAnswerTheirKeysAndKeepTheirPlaces)
{
    for (const WindowCase& wc : windowList()) {
        SCOPED_TRACE(wc.name);
        QPointer<QWidget> w = opened(wc.open);
        if (!w) {
            ADD_FAILURE() << wc.name << " did not open";
            continue;
        }
        // KTEST_WINDOW_PICTURES=<folder> keeps a picture of each window to look at.
        if (const QString pictures = qEnvironmentVariable("KTEST_WINDOW_PICTURES"); !pictures.isEmpty())
            w->grab().save(pictures + u'/' + QString::fromLatin1(wc.name).replace(u' ', u'_').remove(u'/') + u".png");
        // A maximised window is laid over the work area by the window system.
        if (w->isMaximized()) {
            const QRect f = w->frameGeometry(), g = w->geometry();
            w->setGeometry(kWorkArea.marginsRemoved(QMargins(g.x() - f.x(), g.y() - f.y(), f.right() - g.right(), f.bottom() - g.bottom())));
            ktest::settle();
        }
        // Its place, keys and first focus come from the window kit.
        EXPECT_NE(w->findChild<QObject*>(q("kn_windowKeeper"), Qt::FindDirectChildrenOnly), nullptr)
            << wc.name << " is not set up by the window kit";
        EXPECT_EQ(listed(outside(w)), "") << wc.name << " does not fit the screen";
        // A Help button shows the help icon.
        for (QAbstractButton* help : w->findChildren<QAbstractButton*>(q("HELP")))
            if (help->isVisible() && help->window() == w) {
                EXPECT_FALSE(help->icon().isNull()) << wc.name << " has a Help button without its icon";
            }
        // A window of its own context has its row in the registry (the
        // threads view lists it) while it is open, and none once it closed.
        const QString title = w->windowTitle().left(99);
        const auto rowsTitled = [this, &title] {
            return program.tables().threadQ.rows([&title](const ThreadQRecord& r) { return r.winTitle == title; }).size();
        };
        const bool registered = dynamic_cast<RegisteredWidget*>(w.data()) != nullptr;
        if (registered) {
            EXPECT_EQ(rowsTitled(), 1u) << wc.name << " is not listed in the registry";
        }
        // A field that has the focus as the window opens has its text
        // selected, as Tab gives it: what is typed at once replaces it.
        if (auto* field = qobject_cast<QLineEdit*>(w->focusWidget()); field && !field->isReadOnly()) {
            EXPECT_EQ(field->selectedText(), field->text()) << wc.name << ": " << field->objectName().toStdString();
        }
        EXPECT_EQ(listed(onEveryPage(w, sharedAltLetters)), "") << wc.name << " shares Alt letters";
        EXPECT_EQ(listed(onEveryPage(w, scrollingSideways)), "") << wc.name << " does not fit across";
        EXPECT_EQ(listed(notReachedByTab(w)), "") << wc.name << ": Tab does not reach every control";
        if (wc.escapeCloses) {
            pressEscape(w);
            EXPECT_TRUE(!w || !w->isVisible()) << wc.name << " stays open on Escape";
        }
        closeAll();
        if (registered) {
            EXPECT_EQ(rowsTitled(), 0u) << wc.name << " is still listed in the registry once closed";
        }
        if (wc.place.isEmpty())
            continue;
        // Reopens where it was left.
        w = opened(wc.open);
        if (!w) {
            ADD_FAILURE() << wc.name << " did not open again";
            continue;
        }
        // A place where the whole window fits.
        w->move(std::clamp(kWorkArea.width() - w->frameGeometry().width() - 12, 0, 37), 41);
        ktest::settle();
        const QPoint left = w->frameGeometry().topLeft();
        closeAll();
        w = opened(wc.open);
        if (!w) {
            ADD_FAILURE() << wc.name << " did not open a third time";
            continue;
        }
        EXPECT_EQ(w->frameGeometry().topLeft(), left) << wc.name << " did not reopen where it was left";
        closeAll();
        // A place left on a larger screen comes back on this one.
        IniFile ini(appPaths().iniPath);
        const std::optional<WindowPlace> kept = ini.windowPlace(wc.place);
        if (!kept) {
            ADD_FAILURE() << wc.name << " stored no place under " << wc.place.toStdString();
            continue;
        }
        ini.putWindowPlace(wc.place, {1700, 1000, kept->width, kept->height, false});
        ini.sync();
        w = opened(wc.open);
        if (!w) {
            ADD_FAILURE() << wc.name << " did not open from a place left on a larger screen";
            continue;
        }
        EXPECT_TRUE(kWorkArea.adjusted(0, 0, 0, 24).contains(w->frameGeometry()))
            << wc.name << " opened off the screen at " << w->x() << "," << w->y();
        closeAll();
    }
    EXPECT_EQ(listed(sitesNotReached()), "") << "windows set up that the list does not open";
}

// What the user types is what is kept, in every window: an Alt letter that no
// control answers changes no field, AltGr and the Ctrl+Alt chords of keyboard
// layouts type their characters, and a date typed into a date field stays
// when the next control is clicked (a repeating appointment's form shows its
// until date too).
TEST_F(AllWindows, WhatIsTypedIsWhatIsKept)
{
    std::vector<WindowCase> windows = windowList();
    windows.push_back(repeatingAppointmentForm());
    for (const WindowCase& wc : windows) {
        SCOPED_TRACE(wc.name);
        QPointer<QWidget> w = opened(wc.open);
        if (!w) {
            ADD_FAILURE() << wc.name << " did not open";
            continue;
        }
        EXPECT_EQ(listed(onEveryPage(w, typedAgainstTheUser)), "") << wc.name;
        if (w) {
            EXPECT_EQ(listed(onEveryPage(w, datesNotKept)), "") << wc.name << " does not keep a typed date";
        }
        closeAll();
    }
}

// A value a date, time or number field cannot take is never changed or
// dropped in silence, in any window: typed into every such field of every
// page and left by a click elsewhere, by Tab and by OK, it stays on screen
// with the field's message (the window stays open: nothing is stored), or
// its keystrokes were refused as they were typed. On a page of tabs it stays
// too, on its page, when another tab is chosen, or shown, and OK pressed.
TEST_F(AllWindows, AValueAFieldCannotTakeStaysWithItsMessage)
{
    setMessageHook({});   // the boxes are read back from the real message log
    ktest::MessageLogFile log{dir.file(q("messages.log"))};
    std::vector<WindowCase> windows = windowList();
    windows.push_back(repeatingAppointmentForm());
    const auto options = [this](int drawer) {
        return [this, drawer] {
            auto* w = static_cast<OptionsWindow*>(openOptionsWindow(*ctx, &host, drawer == 0 ? 1 : 0, {}));
            if (drawer != 0)
                w->showDrawer(drawer);
        };
    };
    windows.push_back({"options, appointments", options(8)});
    windows.push_back({"options, system defaults", options(9)});
    windows.push_back({"options, e-mail page", options(0)});
    QStringList found;
    int fieldsTried = 0, switchesTried = 0;
    QSet<QString> okAskedIn;   // windows whose OK was asked with a field without the focus
    for (const WindowCase& wc : windows) {
        SCOPED_TRACE(wc.name);
        QPointer<QWidget> w = opened(wc.open);
        if (!w) {
            ADD_FAILURE() << wc.name << " did not open";
            continue;
        }
        QSet<QString> tried;
        // Every page of the window's tabs: the tab widget's place among the
        // window's, and the tab (-1, -1: the window as it opens).
        QList<std::pair<qsizetype, int>> pages{{-1, -1}};
        const QList<QTabWidget*> sheets = w->findChildren<QTabWidget*>();
        for (qsizetype t = 0; t < sheets.size(); ++t)
            if (sheets[t]->isVisible() && sheets[t]->window() == w)
                for (int i = 0; i < sheets[t]->count(); ++i)
                    if (sheets[t]->isTabVisible(i) && sheets[t]->isTabEnabled(i))
                        pages.append({t, i});
        for (qsizetype page = 0; page < pages.size(); ++page) {
            if (!w)
                w = opened(wc.open);
            if (!w)
                break;
            QString pageName;
            const auto showPage = [&] {
                if (pages[page].first >= 0)
                    if (QTabWidget* tabs = w->findChildren<QTabWidget*>().value(pages[page].first)) {
                        tabs->setCurrentIndex(pages[page].second);
                        pageName = tabs->tabText(pages[page].second);
                    }
                ktest::settle();
            };
            showPage();
            // The window open on the page, opened again when OK closed it.
            const auto reopened = [&] {
                if (!w && (w = opened(wc.open)))
                    showPage();
                return bool(w);
            };
            const qsizetype count = typedFields(w).size();
            for (qsizetype i = 0; i < count && reopened(); ++i) {
                QWidget* first = typedFields(w).value(i);
                if (!first || tried.contains(describe(first)))
                    continue;   // a field shown on every page is tried once
                tried << describe(first);
                ++fieldsTried;
                // KTEST_TYPED_TRACE=1 lists the fields tried.
                if (qEnvironmentVariableIsSet("KTEST_TYPED_TRACE"))
                    std::fprintf(stderr, "typed field: %s / %s / %s\n", wc.name, qPrintable(pageName), qPrintable(describe(first)));
                const QStringList values = cannotTake(first, *typedKind(first));
                for (const Leave leave : {Leave::Click, Leave::Tab, Leave::Ok}) {
                    for (const QString& value : values) {
                        QWidget* field = reopened() ? typedFields(w).value(i) : nullptr;
                        if (!field)
                            break;
                        QLineEdit* editor = editorOf(field);
                        if (!editor)
                            break;
                        QWidget* target = leave == Leave::Click ? clickTarget(field) : leave == Leave::Ok ? okButton(w) : field;
                        if (!target)
                            continue;
                        const QString was = editor->text();
                        const QString where = u"\"" + w->windowTitle() + u"\" " + (pageName.isEmpty() ? QString() : u"page \"" + pageName + u"\" ")
                            + describe(field);
                        w->activateWindow();
                        focusAsTab(field);
                        editor->selectAll();
                        for (const QChar c : value)
                            press(QApplication::focusWidget(), Qt::Key_unknown, Qt::NoModifier, QString(c));
                        const QString typed = editor->text();
                        const qsizetype before = log.messages().size();
                        if (leave == Leave::Tab) {
                            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                            QApplication::sendEvent(QApplication::focusWidget(), &tab);
                        } else {
                            click(target);
                        }
                        ktest::settle();
                        const bool refused = typed != value;   // keystrokes refused as typed
                        const QString said = log.messages().mid(before).join(q(" / "));
                        if (!w || !w->isVisible() || !editor) {
                            if (!refused)
                                found << where + u": typed \"" + value + u"\", OK closed the window";
                            closeAll();
                            w = nullptr;
                            continue;
                        }
                        if (editor->text() != typed)
                            found << where + u": typed \"" + value + u"\" (shown \"" + typed + u"\"), left by " + QString::fromLatin1(leaveName(leave))
                                    + u", shows \"" + editor->text() + u"\"" + (said.isEmpty() ? q(" without a word") : u" (" + said + u")");
                        else if (!refused && said.isEmpty())
                            found << where + u": typed \"" + value + u"\", left by " + QString::fromLatin1(leaveName(leave)) + u", kept without a word";
                        editor->setText(was);
                    }
                }
                // On a page of tabs, the field's value stays through a switch
                // of tab: another tab chosen by the user (a click on it, or
                // its Alt key, by turns), then another tab shown by the window
                // and OK pressed by a click and by its Alt key. Elsewhere, once
                // a window, OK clicked while the field has lost the focus
                // without being judged (as a hidden tab leaves it) asks the kit.
                QWidget* field = reopened() ? typedFields(w).value(i) : nullptr;
                const FieldPage at = field ? pageOf(field) : FieldPage{};
                QPointer<QLineEdit> editor = field ? editorOf(field) : nullptr;
                const bool okAsked = at.other < 0 && !okAskedIn.contains(QString::fromLatin1(wc.name)) && okButton(w);
                if ((at.other < 0 && !okAsked) || !editor)
                    continue;
                const QString was = editor->text();
                const QString where = u"\"" + w->windowTitle() + u"\" " + (at.tabs ? QString(u"page \"" + at.tabs->tabText(at.page) + u"\" ") : QString())
                    + describe(field);
                QString typed;   // a value the field keeps as typed (a sign alone, when no other)
                for (const QString& value : values + QStringList{q("-")}) {
                    w->activateWindow();
                    focusAsTab(field);
                    editor->selectAll();
                    for (const QChar c : value)
                        press(QApplication::focusWidget(), Qt::Key_unknown, Qt::NoModifier, QString(c));
                    if (editor->text() == value) {
                        typed = value;
                        break;
                    }
                }
                if (typed.isEmpty()) {
                    editor->setText(was);
                    continue;
                }
                if (okAsked) {
                    okAskedIn << QString::fromLatin1(wc.name);
                    if (qEnvironmentVariableIsSet("KTEST_TYPED_TRACE"))
                        std::fprintf(stderr, "OK asked without the focus: %s / %s\n", wc.name, qPrintable(describe(field)));
                    log.clear();
                    field->clearFocus();
                    click(okButton(w));
                    ktest::settle();
                    const QString said = log.messages().join(q(" / "));
                    const QString after = u": typed \"" + typed + u"\", the focus taken away, a click on OK";
                    if (!w || !w->isVisible() || !editor) {
                        found << where + after + u" closed the window";
                        closeAll();
                        w = nullptr;
                    } else if (editor->text() != typed || said.isEmpty()) {
                        found << where + after + u" left \"" + editor->text() + u'"' + (said.isEmpty() ? q(" without a word") : u" (" + said + u')');
                    }
                    if (editor)
                        editor->setText(was);
                    continue;
                }
                const bool byKey = (++switchesTried % 2 == 0) && !altLetter(at.tabs->tabText(at.other)).isNull();
                const std::pair<QString, std::function<void()>> ways[] = {
                    {byKey ? q("another tab's Alt key") : q("a click on another tab"),
                     [&] { byKey ? pressAlt(w, altLetter(at.tabs->tabText(at.other))) : clickTab(at.tabs->tabBar(), at.other); }},
                    {q("another tab shown, then a click on OK"),
                     [&] {
                         at.tabs->setCurrentIndex(at.other);
                         if (QAbstractButton* ok = w ? okButton(w) : nullptr)
                             click(ok);
                     }},
                    {q("another tab shown, then OK's Alt key"),
                     [&] {
                         at.tabs->setCurrentIndex(at.other);
                         if (QAbstractButton* ok = w ? okButton(w) : nullptr; ok && !altLetterOf(ok).isNull())
                             pressAlt(w, altLetterOf(ok));
                     }},
                };
                for (const auto& [how, act] : ways) {
                    log.clear();
                    w->activateWindow();
                    act();
                    ktest::settle();
                    const QString said = log.messages().join(q(" / "));
                    const QString after = u": typed \"" + typed + u"\", " + how;
                    if (!w || !w->isVisible() || !editor || !at.tabs) {
                        found << where + after + u" closed the window";
                        closeAll();
                        w = nullptr;
                        break;
                    }
                    const QString words = said.isEmpty() ? q(" without a word") : u" (" + said + u')';
                    if (at.tabs->currentIndex() != at.page)
                        found << where + after + u" showed \"" + at.tabs->tabText(at.tabs->currentIndex()) + u'"' + words;
                    else if (editor->text() != typed)
                        found << where + after + u" left \"" + editor->text() + u'"' + words;
                    else if (said.isEmpty())
                        found << where + after + q(" kept it without a word");
                    if (at.tabs->currentIndex() != at.page) {
                        at.tabs->setCurrentIndex(at.page);
                        ktest::settle();
                    }
                }
                if (editor)
                    editor->setText(was);
            }
        }
        closeAll();
    }
    EXPECT_EQ(listed(found), "");
    EXPECT_GE(fieldsTried, 20) << "too few fields of typed values were found";
    EXPECT_GE(switchesTried, 20) << "too few fields of typed values on pages of tabs were found";
    EXPECT_GE(okAskedIn.size(), 3) << "too few windows with an OK beside their fields of typed values were found";
}

// Windows of one kind open at one place (centred, or the place the kind was
// left at): each one opened while others are shown steps aside, so that no
// title bar is covered.
TEST_F(AllWindows, WindowsOfOneKindOpenedTogetherCoverNoTitleBar)
{
    // The i-th window of each kind (a kind that keeps one window per drawer
    // or day opens the next one's).
    // Desktop notes come in two sizes: an appointment's, a contact's (taller,
    // with its contact tab), and another appointment's.
    const int32_t haircut = addEntry(day(2024, 3, 14), q("Haircut"), 0, 1000 * 360 + 1);
    NotesRecord full;
    full.nDate = 2;
    full.nName = q("Montgomery-Whitfield, Constance Araminta");
    full.lastName = q("Montgomery-Whitfield");
    full.firstName = q("Constance Araminta");
    full.phoneNumber = q("2025550143");
    full.phoneNumber2 = q("2025550178");
    full.faxNumber = q("2025550199");
    full.cellNumber = q("2025550112");
    full.address1 = q("1200 Northfield Road West");
    full.address2 = q("Apartment 14");
    full.city = q("Brackley");
    full.state = q("NN");
    const int32_t fullContact = addEntry(full);
    const std::pair<int32_t, int> notes[] = {{appointment, 8}, {fullContact, 2}, {haircut, 8}};
    const std::pair<const char*, std::function<void(int)>> kinds[] = {
        {"quick note", [this](int) { startQuickNote(program, q("2")); }},
        {"calculator", [this](int i) { startCalculator(program, QString::number(2 + i)); }},
        {"day view", [this](int i) { startDayView(program, day(2024, 3, 13 + i), ctx->threadNumber()); }},
        {"desktop note", [this, &notes](int i) { startDesktopNote(program, block(notes[i].first, q("Note"), notes[i].second)); }},
    };
    // A title bar as the window systems tried draw it.
    constexpr int kTitleBar = 24;
    for (const auto& [name, openKind] : kinds) {
        SCOPED_TRACE(name);
        QList<QRect> frames;
        for (int i = 0; i < 3; ++i) {
            const auto& open = openKind;
            QPointer<QWidget> w = opened([&open, i] { open(i); });
            ASSERT_TRUE(w) << "window " << i + 1 << " did not open";
            const QRect frame = w->frameGeometry();
            for (int j = 0; j < frames.size(); ++j) {
                const QRect titleBar(frames[j].topLeft(), QSize(frames[j].width(), kTitleBar));
                EXPECT_FALSE(frame.intersects(titleBar)) << "window " << i + 1 << " (" << frame.width() << " x " << frame.height()
                                                         << " at " << frame.x() << "," << frame.y() << ") covers the title bar of window "
                                                         << j + 1 << " (" << frames[j].width() << " x " << frames[j].height() << " at "
                                                         << frames[j].x() << "," << frames[j].y() << ")";
            }
            EXPECT_TRUE(kWorkArea.adjusted(0, 0, 0, 24).contains(frame));
            frames << frame;
        }
        closeAll();
    }
}

TEST_F(AllWindows, DesktopNotesOpenCentredAndEachFurtherOneBesideTheLast)
{
    QPointer<QWidget> first = opened([this] { startDesktopNote(program, block(contact, q("Hale, Vera"))); });
    ASSERT_TRUE(first);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((first->frameGeometry().center() - centre).manhattanLength(), 24);
    const int32_t other = addEntry(2, q("Lee, Ben"));
    QPointer<QWidget> second = opened([this, other] { startDesktopNote(program, block(other, q("Lee, Ben"))); });
    ASSERT_TRUE(second);
    EXPECT_NE(second->frameGeometry().topLeft(), first->frameGeometry().topLeft()) << "the second note covers the first";
    EXPECT_TRUE(kWorkArea.adjusted(0, 0, 0, 24).contains(second->frameGeometry()));
}

// The first field takes the focus with its text selected: a date typed at
// once into a new appointment replaces the one shown; the theme window's file
// name takes what is typed, not the options window behind it.
TEST_F(AllWindows, TheFirstFieldTakesTheFocusWithItsTextSelected)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"MYN:NDATE",
         [this] {
             ctx->request = InsertRecord;
             openNoteForm(*ctx, &host, QString(), 8, day(2024, 3, 13));
         }},
        {"LOC:FILENAME", [this] { openThemeWindow(ctx->settings, 2, dir.path(), &host, {}); }},
    };
    for (const auto& [name, open] : cases) {
        SCOPED_TRACE(name);
        QPointer<QWidget> w = opened(open);
        ASSERT_TRUE(w);
        auto* field = qobject_cast<QLineEdit*>(w->focusWidget());
        ASSERT_NE(field, nullptr) << "no field has the focus";
        EXPECT_EQ(field->objectName().toStdString(), name);
        EXPECT_EQ(field->selectedText(), field->text());
        closeAll();
    }
}

TEST_F(AllWindows, TheCalendarOpensOnItsDateAndEscapeChoosesNoDate)
{
    int chosen = -1;
    QPointer<QWidget> w = opened([this, &chosen] { openCalendar(*ctx, &host, day(2024, 3, 13), [&chosen](int d) { chosen = d; }); });
    ASSERT_TRUE(w);
    auto* cal = qobject_cast<CalendarWindow*>(w);
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->month().workingDate(), day(2024, 3, 13));
    pressEscape(w);
    EXPECT_EQ(chosen, 0);
}

TEST_F(AllWindows, AMessageBoxShowsItsTextAsTextWithoutMinimiseOrMaximise)
{
    MyMessage box({q("One line|and another"), q("Note"), {}, {}, 0, 0}, &host);
    EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(box.textControl()->frameShape(), QFrame::NoFrame);
    // Two lines: the scroll toggles show, inside the text's frame and off the text.
    box.show();
    ktest::settle();
    for (QToolButton* toggle : {box.upDownToggle(), box.leftRightToggle()}) {
        EXPECT_TRUE(toggle->isVisible());
        EXPECT_TRUE(box.textFrame()->geometry().contains(toggle->geometry()));
        EXPECT_FALSE(box.textControl()->geometry().intersects(toggle->geometry()));
    }
}

TEST_F(AllWindows, EnterPressesTheDefaultButtonAndEscapeTheCloseButtonOfAPlainWindow)
{
    // A window that is not a dialog gets both from its set-up.
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* ok = new QPushButton(q("&OK"), &window);
    auto* close = new QPushButton(q("&Close"), &window);
    ok->setDefault(true);
    ok->move(0, 30);
    close->move(80, 30);
    int pressed = 0, closed = 0;
    QObject::connect(ok, &QPushButton::clicked, [&pressed] { ++pressed; });
    QObject::connect(close, &QPushButton::clicked, [&closed] { ++closed; });
    setUpWindow(&window, {});
    window.show();
    field->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(closed, 1);
}

TEST_F(AllWindows, ThePrintMenuOpensBesideItsButtonUntilItHasAPlace)
{
    host.move(10, 100);   // room beside the button for the menu
    auto* print = new QPushButton(q("Print"), &host);
    print->move(20, 20);
    print->show();
    ktest::settle();
    QPointer<QWidget> menu = opened([this, print] { startPrintReports(program, q("2"), print); });
    ASSERT_TRUE(menu);
    EXPECT_GE(menu->frameGeometry().left(), print->mapToGlobal(QPoint(print->width(), 0)).x());
    EXPECT_TRUE(kWorkArea.adjusted(0, 0, 0, 24).contains(menu->frameGeometry()));
    menu->move(30, 40);
    ktest::settle();
    const QPoint left = menu->frameGeometry().topLeft();
    closeAll();
    menu = opened([this, print] { startPrintReports(program, q("2"), print); });
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->frameGeometry().topLeft(), left);
}

} // namespace
