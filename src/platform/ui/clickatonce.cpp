#include "platform/ui/clickatonce.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QShortcutEvent>

namespace kn {

namespace {

class ClickAtOnce : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Shortcut || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QShortcutEvent*>(e);
        // A shared key moves the focus among its controls, as Qt does.
        if (key->isAmbiguous())
            return false;
        QAbstractButton* button = qobject_cast<QAbstractButton*>(watched);
        QLabel* prompt = nullptr;
        if (button) {
            if (key->key() != button->shortcut())
                return false;
        } else if ((prompt = qobject_cast<QLabel*>(watched))) {
            button = qobject_cast<QAbstractButton*>(prompt->buddy());
            if (!button || key->key() != QKeySequence::mnemonic(prompt->text()))
                return false;
        } else {
            return false;
        }
        // A disabled button (or a prompt's disabled buddy) is left to Qt,
        // which does nothing with it.
        if (!button->isEnabled())
            return false;
        if (prompt ? button->focusPolicy() != Qt::NoFocus : button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus))
            button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }
};

} // namespace

void clickButtonsAtOnce()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new ClickAtOnce(qApp);
    qApp->installEventFilter(installed);
}

} // namespace kn
