#include "core/util/ui/typedfield.h"

#include "core/look/message.h"
#include "core/util/typedvalues.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QShortcutEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

namespace kn {

namespace {

const char* const kRuleName = "kn_typedField";
const char* const kNotPositive = "kn_notPositiveShows";

// The rule of a field whose text is read through a picture.
class TypedRule final : public QObject {
public:
    TypedRule(QLineEdit* field, TypedKind kind, TypedRefusal refusal)
        : QObject(field), kind(kind), refusal(std::move(refusal))
    {
        setObjectName(QLatin1String(kRuleName));
    }
    TypedKind kind;
    TypedRefusal refusal;
};

const TypedRule* ruleOf(const QWidget* field)
{
    return field->findChild<const TypedRule*>(QLatin1String(kRuleName), Qt::FindDirectChildrenOnly);
}

QString shown(const QString& text)
{
    QString s = text.simplified();
    return s.size() > 40 ? s.left(40) + QStringLiteral("...") : s;
}

QString spinText(const QAbstractSpinBox* spin)
{
    if (auto* s = qobject_cast<const QSpinBox*>(spin))
        return s->cleanText();
    if (auto* d = qobject_cast<const QDoubleSpinBox*>(spin))
        return d->cleanText();
    return spin->text().trimmed();
}

QString fieldText(const QWidget* field)
{
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(field))
        return spin->text();
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    return {};
}

// A spin whose blank or not positive value stands for another: blank or not positive now.
bool standsForShown(const QAbstractSpinBox* spin)
{
    if (!spin->property(kNotPositive).isValid())
        return false;
    const QString t = spinText(spin);
    if (t.isEmpty())
        return true;
    bool ok = false;
    const double v = spin->locale().toDouble(t, &ok);
    return ok && v <= 0;
}

void showInstead(QAbstractSpinBox* spin)
{
    if (!standsForShown(spin))
        return;
    if (auto* s = qobject_cast<QSpinBox*>(spin))
        s->setValue(spin->property(kNotPositive).toInt());
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(spin))
        d->setValue(spin->property(kNotPositive).toDouble());
}

// The typed field a control is or belongs to: a spin's own line edit is its spin.
QWidget* fieldOf(QObject* o)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return nullptr;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w->parentWidget()); spin && qobject_cast<QLineEdit*>(w))
        return spin;
    return typedKindOf(w) ? w : nullptr;
}

// A control that leaves the window without taking its fields: a click on it
// leaves a field without a word.
bool leavesWithoutTaking(const QWidget* w)
{
    auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b)
        return false;
    const QString t = b->text().remove(u'&').trimmed();
    const QString name = b->objectName();
    return t == QLatin1String("Close") || t == QLatin1String("Cancel") || name == QLatin1String("CLOSE")
        || name == QLatin1String("CANCEL") || name == QLatin1String("CANCELBUTTON");
}

// A field the user can reach: shown, or on a tab of its window that is not the current one.
bool reachable(const QWidget* field, const QWidget* window)
{
    if (!field->isEnabled() || field->window() != window)
        return false;
    for (const QWidget* p = field; p && p != window; p = p->parentWidget()) {
        if (!p->isHidden())
            continue;
        auto* stack = qobject_cast<const QStackedWidget*>(p->parentWidget());
        auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr;
        const int index = tabs ? tabs->indexOf(const_cast<QWidget*>(p)) : -1;
        if (index < 0 || !tabs->isTabVisible(index) || !tabs->isTabEnabled(index))
            return false;
    }
    return window->isVisible();
}

void showItsTab(QWidget* field)
{
    for (QWidget* p = field; p && !p->isWindow(); p = p->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
        if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
            tabs->setCurrentWidget(p);
    }
}

// The field whose message was shown as it was left, with the text it was
// shown for, until the next key press or the release of the mouse button:
// the button whose press left the field is not clicked by the release.
QPointer<QWidget> g_refused;
QString g_refusedText;
bool g_showing = false;

void refuse(QWidget* field, const QString& message, bool once)
{
    const QScopedValueRollback<bool> showing(g_showing, true);
    const QString text = fieldText(field);
    if (!once || g_refused != field || g_refusedText != text) {
        showItsTab(field);
        myMessage(message, typedFieldCaption(), QStringLiteral("Exclamation"));
    }
    g_refused = field;
    g_refusedText = text;
    if (!field)
        return;
    showItsTab(field);
    field->setFocus(Qt::OtherFocusReason);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    else if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
}

// The tab widget whose bar asks to show another of its pages for this
// event, as the user asks it (a click on a tab, its key, the arrows on the
// bar, Ctrl+Tab or Ctrl+PgDn on the pages, the wheel over the bar); none for
// any other event. A switch the program makes itself is not asked.
QTabWidget* tabSwitchAsked(QObject* o, QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::Shortcut && type != QEvent::KeyPress && type != QEvent::Wheel)
        return nullptr;
    auto* bar = qobject_cast<QTabBar*>(o);
    auto* tabs = bar ? qobject_cast<QTabWidget*>(bar->parentWidget()) : qobject_cast<QTabWidget*>(o);
    if (!tabs || !tabs->tabBar() || (bar && tabs->tabBar() != bar) || tabs->count() < 2)
        return nullptr;
    const auto other = [tabs](int index) {
        return index >= 0 && index != tabs->currentIndex() && tabs->isTabEnabled(index) && tabs->isTabVisible(index);
    };
    switch (type) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        return bar && m->button() == Qt::LeftButton && other(bar->tabAt(m->position().toPoint())) ? tabs : nullptr;
    }
    case QEvent::Shortcut: {
        if (!bar)
            return nullptr;
        const QKeySequence key = static_cast<QShortcutEvent*>(e)->key();
        for (int i = 0; i < bar->count(); ++i)
            if (other(i) && QKeySequence::mnemonic(bar->tabText(i)) == key)
                return tabs;
        return nullptr;
    }
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (bar)
            switch (k->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End: return tabs;
            default: return nullptr;
            }
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        const int key = k->key();
        return ctrl && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp || key == Qt::Key_PageDown) ? tabs
                                                                                                                         : nullptr;
    }
    case QEvent::Wheel: return bar ? tabs : nullptr;
    default: return nullptr;
    }
}

class TypedValuesKept final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Another tab asked for: the window's fields are asked first, as
        // its OK asks them; the tab stays while one cannot take its text.
        if (QTabWidget* tabs = tabSwitchAsked(o, e)) {
            if (e->type() == QEvent::KeyPress)
                g_refused = nullptr;
            return !g_showing && !typedFieldsTaken(tabs->window());
        }
        switch (e->type()) {
        case QEvent::KeyPress: {
            g_refused = nullptr;
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            QWidget* field = fieldOf(o);
            if (!field || g_showing)
                return false;
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
                showInstead(spin);
            if (const auto message = typedFieldRefusal(field)) {
                refuse(field, *message, true);
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            // The press moved the focus off a field that refused its text
            // and took it back: the button is not clicked.
            auto* button = qobject_cast<QAbstractButton*>(o);
            const bool refused = button && g_refused && g_refused->window() == button->window() && button->isDown();
            g_refused = nullptr;
            if (refused)
                button->setDown(false);
            return refused;
        }
        case QEvent::Shortcut: {
            // A button's key (or its prompt's) while the field that has the
            // focus holds a text it cannot take: the field says so first,
            // as a click on the button would have it.
            auto* button = qobject_cast<QAbstractButton*>(o);
            if (auto* prompt = qobject_cast<QLabel*>(o); prompt && !button)
                button = qobject_cast<QAbstractButton*>(prompt->buddy());
            QWidget* field = fieldOf(QApplication::focusWidget());
            if (!button || !field || g_showing || field->window() != button->window() || leavesWithoutTaking(button))
                return false;
            if (const auto message = typedFieldRefusal(field)) {
                refuse(field, *message, false);
                g_refused = nullptr;   // no press of the mouse to hold back
                return true;
            }
            return false;
        }
        case QEvent::Hide:
        case QEvent::Show: {
            // A spin hidden (another tab shown) works its text into its last
            // value, and one shown again writes its value into its text: a
            // text it cannot take is put back, for OK to show with its message.
            auto* spin = qobject_cast<QAbstractSpinBox*>(o);
            if (!spin || !typedFieldRefusal(spin))
                return false;
            QLineEdit* edit = spin->findChild<QLineEdit*>();
            const QString kept = edit ? edit->text() : QString();
            static_cast<QObject*>(spin)->event(e);
            if (edit && edit->text() != kept)
                edit->setText(kept);
            return true;
        }
        case QEvent::FocusOut: {
            QWidget* field = fieldOf(o);
            if (!field)
                return false;
            if (g_showing)   // the field's own message box takes the keys
                return typedFieldRefusal(field).has_value();
            QWidget* next = QApplication::focusWidget();
            bool left = false;   // the user left the field for another control of its window
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            switch (reason) {
            case Qt::MouseFocusReason:
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
            case Qt::OtherFocusReason:
                left = next && next != field && fieldOf(next) != field && next->window() == field->window()
                    && field->isVisible() && !(reason == Qt::MouseFocusReason && leavesWithoutTaking(next));
                break;
            default:
                break;   // another window, a menu or a message box takes the keys
            }
            if (left)
                if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
                    showInstead(spin);
            const auto message = typedFieldRefusal(field);
            if (!message)
                return false;
            // A text it cannot take is never worked into a value as the
            // focus goes (a spin would put its last value back, or the
            // nearest bound): it stays, and when the user left the field,
            // the field says so and takes the focus back.
            if (left)
                refuse(field, *message, true);
            return true;
        }
        default:
            return false;
        }
    }
};

QString numberText(double v, int decimals)
{
    return decimals > 0 ? QString::number(v, 'f', decimals) : QString::number(qint64(v));
}

std::optional<QString> spinRefusal(const QAbstractSpinBox* spin)
{
    if (spin->isReadOnly() || standsForShown(spin))
        return std::nullopt;
    QString text = spin->text();
    int pos = 0;
    if (spin->validate(text, pos) == QValidator::Acceptable)
        return std::nullopt;
    const QString typed = shown(spinText(spin));
    if (auto* dt = qobject_cast<const QDateTimeEdit*>(spin)) {
        const bool date = dt->displayedSections() & QDateTimeEdit::DateSections_Mask;
        const QString what = date ? QStringLiteral("a date") : QStringLiteral("a time of day");
        return typed.isEmpty() ? QStringLiteral("%1 is needed here.").arg(what.left(1).toUpper() + what.mid(1))
                               : QStringLiteral("\"%1\" is not %2.").arg(typed, what);
    }
    double min = 0, max = 0;
    int decimals = 0;
    if (auto* s = qobject_cast<const QSpinBox*>(spin)) {
        min = s->minimum();
        max = s->maximum();
    } else if (auto* d = qobject_cast<const QDoubleSpinBox*>(spin)) {
        min = d->minimum();
        max = d->maximum();
        decimals = d->decimals();
    }
    const QString range = QStringLiteral("from %1 to %2").arg(numberText(min, decimals), numberText(max, decimals));
    return typed.isEmpty() ? QStringLiteral("A number %1 is needed here.").arg(range)
                           : QStringLiteral("\"%1\" is not a number %2.").arg(typed, range);
}

std::optional<QString> validatorRefusal(const QLineEdit* line)
{
    const QValidator* v = line->validator();
    if (!v || line->isReadOnly() || line->text().trimmed().isEmpty() || line->hasAcceptableInput())
        return std::nullopt;
    const QString typed = shown(line->text());
    if (auto* i = qobject_cast<const QIntValidator*>(v))
        return QStringLiteral("\"%1\" is not a whole number from %2 to %3.").arg(typed).arg(i->bottom()).arg(i->top());
    if (auto* d = qobject_cast<const QDoubleValidator*>(v))
        return QStringLiteral("\"%1\" is not a number from %2 to %3.")
            .arg(typed, numberText(d->bottom(), d->decimals()), numberText(d->top(), d->decimals()));
    return QStringLiteral("\"%1\" cannot be taken here.").arg(typed);
}

} // namespace

void checkTypedField(QLineEdit* field, TypedKind kind, TypedRefusal refusal)
{
    delete const_cast<TypedRule*>(ruleOf(field));
    new TypedRule(field, kind, std::move(refusal));
    keepTypedValues();
}

void checkNumberField(QLineEdit* field, qint64 min, qint64 max, bool blankAllowed)
{
    // Letters never make a number: they are refused as they are typed. A
    // sign is kept as typed, so "-5" never becomes 5.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*[-+]?[0-9,]*\\s*")), field));
    field->setProperty("kn_min", min);
    field->setProperty("kn_max", max);
    checkTypedField(field, TypedKind::Number,
                    [min, max, blankAllowed](const QString& t) { return wholeNumberRefusal(t, min, max, blankAllowed); });
}

void checkDateField(QLineEdit* field, const QString& picture, std::function<QDate()> today, bool blankAllowed)
{
    checkTypedField(field, TypedKind::Date, [picture, today = std::move(today), blankAllowed](const QString& t) {
        return dateRefusal(t, picture, today(), blankAllowed);
    });
}

void checkTimeField(QLineEdit* field)
{
    checkTypedField(field, TypedKind::Time, [](const QString& t) { return timeRefusal(t); });
}

void showWhenNotPositive(QAbstractSpinBox* spin, int shownValue)
{
    spin->setProperty(kNotPositive, shownValue);
    keepTypedValues();
}

std::optional<TypedKind> typedKindOf(const QWidget* field)
{
    if (!field)
        return std::nullopt;
    if (auto* dt = qobject_cast<const QDateTimeEdit*>(field))
        return dt->displayedSections() & QDateTimeEdit::DateSections_Mask ? TypedKind::Date : TypedKind::Time;
    if (qobject_cast<const QAbstractSpinBox*>(field))
        return TypedKind::Number;
    auto* line = qobject_cast<const QLineEdit*>(field);
    if (!line || qobject_cast<const QAbstractSpinBox*>(line->parentWidget()))
        return std::nullopt;
    if (const TypedRule* rule = ruleOf(line))
        return rule->kind;
    if (line->validator())
        return TypedKind::Number;
    return std::nullopt;
}

std::optional<QString> typedFieldRefusal(const QWidget* field)
{
    if (!field || !field->isEnabled())
        return std::nullopt;
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(field))
        return spinRefusal(spin);
    auto* line = qobject_cast<const QLineEdit*>(field);
    if (!line || line->isReadOnly())
        return std::nullopt;
    if (const TypedRule* rule = ruleOf(line))
        return rule->refusal ? rule->refusal(line->text()) : std::nullopt;
    if (typedKindOf(line))
        return validatorRefusal(line);
    return std::nullopt;
}

QString typedFieldCaption() { return QStringLiteral("Invalid data"); }

bool typedFieldsTaken(QWidget* window)
{
    if (!window)
        return true;
    // Asked again while a field says what it cannot take (its tab shown
    // again switches the page): nothing is taken meanwhile.
    if (g_showing)
        return false;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!typedKindOf(w) || !reachable(w, window))
            continue;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            showInstead(spin);
        if (const auto message = typedFieldRefusal(w)) {
            refuse(w, *message, false);
            // Asked by a key, a click that is over or the program: a next
            // click on a button says it again and is not held back.
            g_refused = nullptr;
            return false;
        }
    }
    return true;
}

void keepTypedValues()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new TypedValuesKept(qApp);
    qApp->installEventFilter(installed);
}

} // namespace kn
