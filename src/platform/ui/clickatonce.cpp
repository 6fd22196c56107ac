#include "platform/ui/clickatonce.h"

#include <QAbstractButton>
#include <QEvent>
#include <QRadioButton>
#include <QShortcutEvent>

namespace kn {

namespace {

class ClickAtOnce : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(e)->isAmbiguous())
            return false;
        auto* b = static_cast<QAbstractButton*>(watched);
        if (!b->isEnabled())
            return false;
        // A choice takes the focus as its mnemonic gives it; a click of a
        // checked choice changes nothing.
        if (qobject_cast<QRadioButton*>(b))
            b->setFocus(Qt::ShortcutFocusReason);
        b->click();
        return true;
    }
};

} // namespace

void clickAtOnce(QAbstractButton* button)
{
    button->installEventFilter(new ClickAtOnce(button));
}

} // namespace kn
