#include "core/registry/ui/windowsetup.h"

#include "core/look/ui/windowlook.h"
#include "core/registry/ui/focusreturn.h"
#include "core/registry/ui/windowplace.h"
#include "core/startup/paths.h"
#include "core/util/ui/typedfield.h"
#include "platform/inifile.h"
#include "platform/ui/clickatonce.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMoveEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace kn {

namespace {

// How far a window that would cover another of its kind moves down and right.
constexpr int kOffsetStep = 24;

QString plainText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(u'&');
    t.replace(u'\x01', u'&');
    return t.trimmed();
}

QAbstractButton* shownButton(QWidget* window, bool (*wanted)(QAbstractButton*))
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window) && b->isEnabled() && b->window() == window && wanted(b))
            return b;
    return nullptr;
}

// Tab leaves a list whose rows are chosen, not edited, for the next control,
// as it leaves every other control: by default a table's Tab walks its cells,
// and the controls after it are never reached by Tab.
void tabLeavesLists(QWidget* window)
{
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        if (view->window() == window
            && (view->editTriggers() == QAbstractItemView::NoEditTriggers || view->selectionBehavior() == QAbstractItemView::SelectRows))
            view->setTabKeyNavigation(false);
}

// An Alt chord that reaches a control as a key press is one no control
// answers (a button's or a prompt's key clicks it before): it types nothing,
// where a field would otherwise take its letter. AltGr is no Alt chord, and
// layouts that type with Ctrl+Alt (@, \u20ac, \u0105) keep their characters;
// Alt with a key that types nothing (Alt+Down, Alt+F4) keeps its meaning.
class AltChordsTypeNothing : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // An open menu answers its items' letters, with Alt or without.
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType() || qobject_cast<QMenu*>(watched))
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers m = k->modifiers();
        if (!(m & Qt::AltModifier) || (m & (Qt::ControlModifier | Qt::MetaModifier | Qt::GroupSwitchModifier)))
            return false;
        return !k->text().isEmpty() && k->text().front().isPrint();
    }
};

// One filter of its kind for the whole program: further calls do nothing.
template <class Filter>
void filterOnce()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new Filter(qApp);
    qApp->installEventFilter(installed);
}

// A window learns its frame once the window manager has framed it. Qt's
// widget keeps the frame it last read as the window moved or was resized; one
// read before the window manager had set the frame (on a busy machine the
// program can handle the window manager's first resize of a new window before
// the window manager gets to its frame) would be kept until the window moves
// again: the window would take its client area's corner for its frame's,
// store that as its place and open a title bar lower each time, and would
// never be kept on the work area. As the window is shown on the screen (and
// as it is painted or activated later), a frame the native window knows and
// the widget does not is read again: a move event to the native window, where
// it stands, makes the widget read it.
void learnFrame(QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->frameGeometry() != window->geometry())
        return;
    QWindow* native = window->windowHandle();
    if (!native || !native->handle() || native->frameMargins().isNull())
        return;
    QMoveEvent here(native->position(), native->position());
    QCoreApplication::sendEvent(native, &here);
}

class FramesLearnt : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Expose:
            if (auto* native = qobject_cast<QWindow*>(watched); native && native->handle() && native->isTopLevel())
                learnFrame(QWidget::find(native->winId()));
            break;
        case QEvent::Paint:
        case QEvent::WindowActivate:
            if (watched->isWidgetType())
                learnFrame(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        return false;
    }
};

// The window's own keys and the writing back of its place.
class WindowKeeper : public QObject {
public:
    WindowKeeper(QWidget* window, const WindowSetup& setup)
        : QObject(window), m_window(window), m_place(setup.readOnlyPlace ? QString() : setup.place),
          m_reopenWidth(setup.reopenWidth), m_keepsSize(setup.keepsSize), m_ownKeys(setup.ownKeys), m_close(setup.closeButton), m_escape(setup.escape)
    {
        setObjectName(QStringLiteral("kn_windowKeeper"));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != m_window)
            return false;
        // Once the window system has framed the window, the frame is known:
        // the window is moved onto the work area when it sticks out. (A frame
        // learnt late, with no move, shows at the next paint or activation.)
        if ((e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Paint
             || e->type() == QEvent::WindowActivate)
            && !m_framed && m_window->isVisible()
            && m_window->testAttribute(Qt::WA_Mapped) && m_window->frameGeometry() != m_window->geometry()) {
            m_framed = true;
            if (e->type() == QEvent::Paint)
                QMetaObject::invokeMethod(this, [this] { keepWindowOnDesktop(m_window); }, Qt::QueuedConnection);
            else
                keepWindowOnDesktop(m_window);
        }
        if (e->type() == QEvent::Hide)
            m_framed = m_selected = false;
        // The field that has the focus as the window opens has it as Tab
        // gives it: its text selected, so what is typed at once replaces it.
        if (e->type() == QEvent::Show && !e->spontaneous()) {
            tabLeavesLists(m_window);
            selectFocusedText();
            QMetaObject::invokeMethod(this, [this] { selectFocusedText(); }, Qt::QueuedConnection);
        }
        if (e->type() == QEvent::WindowActivate)
            selectFocusedText();
        // A close that goes through hides the window too: its place is
        // written once, and not for a close the window refused. A window the
        // window system hides (minimised) keeps the place it had.
        if (e->type() == QEvent::Hide && !e->spontaneous() && !m_place.isEmpty() && m_window->isWindow()
            && m_window->testAttribute(Qt::WA_WState_Created))
            store();
        if (e->type() != QEvent::KeyPress || m_ownKeys)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (k->key() == Qt::Key_Escape && m_escape == WindowSetup::Escape::CloseBox) {
            m_window->close();
            return true;
        }
        if (k->key() == Qt::Key_Escape && m_escape == WindowSetup::Escape::CloseButton) {
            QAbstractButton* close = m_close ? m_close.data() : shownButton(m_window, [](QAbstractButton* b) {
                const QString t = plainText(b->text());
                const QString name = b->objectName();
                return t == QStringLiteral("Close") || t == QStringLiteral("Cancel") || name == QStringLiteral("CLOSE")
                    || name == QStringLiteral("CANCELBUTTON");
            });
            if (close && close->isEnabled()) {
                close->click();
                return true;
            }
            return false;   // a dialog is rejected as always
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !qobject_cast<QDialog*>(m_window)) {
            if (QAbstractButton* b = shownButton(m_window, [](QAbstractButton* b) {
                    auto* p = qobject_cast<QPushButton*>(b);
                    return p && p->isDefault();
                })) {
                b->click();
                return true;
            }
        }
        return false;
    }

private:
    void selectFocusedText()
    {
        if (m_selected)
            return;
        QWidget* first = m_window->focusWidget();
        if (!first) {
            // The field the window's focus chain starts with.
            for (QWidget* w = m_window->nextInFocusChain(); w && w != m_window; w = w->nextInFocusChain())
                if (w->isVisibleTo(m_window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                    first = w;
                    break;
                }
        }
        if (auto* line = qobject_cast<QLineEdit*>(first); line && !line->isReadOnly()) {
            focusAsTab(line);
            m_selected = true;
        }
    }

    void store()
    {
        saveWindowPlace(m_window, m_place, m_keepsSize);
        if (m_reopenWidth > 0 && !appPaths().iniPath.isEmpty()) {
            IniFile ini(appPaths().iniPath);
            ini.putInteger(m_place, QStringLiteral("Width"), dialogUnitsToPixelsX(m_window, m_reopenWidth));
            ini.sync();
        }
    }

    QWidget* m_window;
    QString m_place;
    int m_reopenWidth;
    bool m_keepsSize;
    bool m_ownKeys;
    bool m_framed = false;
    bool m_selected = false;   // once per opening of the window
    QPointer<QAbstractButton> m_close;
    WindowSetup::Escape m_escape;
};

// Where a window of the kind stands: its frame once the window system has
// framed it, else the frame at the corner the kit gave it.
QRect frameOf(QWidget* w)
{
    if (w->testAttribute(Qt::WA_Mapped) && w->frameGeometry() != w->geometry())
        return w->frameGeometry();
    const QVariant given = w->property("kn_givenCorner");
    return QRect(given.isValid() ? given.toPoint() : w->frameGeometry().topLeft(), expectedFrameSize(w));
}

// The strip of a window's title bar: where the window system has framed
// it, from the frame's top to the client area's; else a step high.
QRect titleBarOf(QWidget* w)
{
    const QRect frame = frameOf(w);
    const int framed = w->geometry().top() - w->frameGeometry().top();
    return QRect(frame.topLeft(), QSize(frame.width(), framed > 0 ? framed : kOffsetStep));
}

void stepAsideFromOthers(QWidget* window, const QString& kind)
{
    QList<QRect> titleBars;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w->property("kn_stepAside").toString() == kind)
            titleBars << titleBarOf(w);
    window->setProperty("kn_stepAside", kind);
    const QRect frame(window->frameGeometry().topLeft(), expectedFrameSize(window));
    const QPoint place = offsetFromOpen(frame, titleBars, [window](QPoint p) {
        placeFrameAt(window, p);
        keepPlaceOnDesktop(window);
        return window->frameGeometry().topLeft();
    });
    if (place != window->frameGeometry().topLeft())
        placeFrameAt(window, place);
    window->setProperty("kn_givenCorner", window->frameGeometry().topLeft());
}

QList<WindowSetUpSite>& setUpSites()
{
    static QList<WindowSetUpSite> sites;
    return sites;
}

} // namespace

const QList<WindowSetUpSite>& windowSetUpSites()
{
    return setUpSites();
}

void setUpWindow(QWidget* window, const WindowSetup& setup, const char* file, int line)
{
    const WindowSetUpSite here{QString::fromUtf8(file), line};
    if (std::none_of(setUpSites().cbegin(), setUpSites().cend(),
                     [&here](const WindowSetUpSite& s) { return s.line == here.line && s.file == here.file; }))
        setUpSites().append(here);
    clickButtonsAtOnce();
    filterOnce<AltChordsTypeNothing>();
    returnFocusAfterChains();
    filterOnce<FramesLearnt>();
    keepTypedValues();   // what a date, time or number field cannot take stays for correction
    if (!setup.place.isEmpty())
        restoreWindowPlace(window, setup.place, setup.near, setup.keepsSize, setup.centreWhenNone);   // kept on the work area
    else if (setup.near)
        centrePlaceOnDesktop(window, setup.near);   // title bar on the screen
    if (setup.stepAside && !setup.place.isEmpty())
        stepAsideFromOthers(window, setup.place);
    // A window set up again (a form opened anew) keeps one keeper.
    delete window->findChild<QObject*>(QStringLiteral("kn_windowKeeper"), Qt::FindDirectChildrenOnly);
    new WindowKeeper(window, setup);
}

void focusAsTab(QWidget* field)
{
    field->setFocus(Qt::TabFocusReason);
    // A window not active yet gives the field the focus later, for another
    // reason: the text is selected now.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
}

QChar altLetter(const QString& text)
{
    for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'&', i + 2)) {
        if (text[i + 1] != u'&')
            return text[i + 1].toUpper();
    }
    return {};
}

QChar altLetterOf(const QWidget* control)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(control)) {
        const QChar own = altLetter(b->text());
        if (!own.isNull())
            return own;
        const QString keys = b->shortcut().toString(QKeySequence::PortableText);
        if (keys.size() == 5 && keys.startsWith(QStringLiteral("Alt+")))
            return keys[4].toUpper();
        return {};
    }
    if (const auto* l = qobject_cast<const QLabel*>(control); l && l->buddy())
        return altLetter(l->text());
    return {};
}

void shareAltKey(QLabel* prompt, QAbstractButton* button)
{
    // A prompt whose buddy is a button presses it on its key; the button's
    // own key would make the two one ambiguous key.
    if (altLetterOf(button) == altLetter(prompt->text()) && altLetter(button->text()).isNull())
        button->setShortcut({});
    prompt->setBuddy(button);
}

QPoint offsetFromOpen(QRect frame, const QList<QRect>& titleBars, const std::function<QPoint(QPoint)>& keep)
{
    const auto covers = [&titleBars](const QRect& f) {
        return std::any_of(titleBars.cbegin(), titleBars.cend(), [&f](const QRect& bar) { return f.intersects(bar); });
    };
    const auto kept = [&keep](QPoint p) { return keep ? keep(p) : p; };
    for (int i = 0; i < 64 && covers(frame); ++i) {
        // A window at the work area's right or bottom edge is held there on
        // that side and steps on along the other.
        const QPoint next = kept(frame.topLeft() + QPoint(kOffsetStep, kOffsetStep));
        if (next == frame.topLeft())
            break;   // held in the work area's corner
        frame.moveTopLeft(next);
    }
    return frame.topLeft();
}

QVBoxLayout* smallWindowColumn(QWidget* window)
{
    QFont f = window->font();
    f.setPointSize(10);
    window->setFont(f);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    return column;
}

} // namespace kn
