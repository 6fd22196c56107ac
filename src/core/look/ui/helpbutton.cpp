/*
 * Wires help buttons to one shared entry point held in a function-local static.
 * connectHelpButton() reads it once for the enabled state and again on each click, so it has to be
 * filled before the buttons are connected.
 */
#include "core/look/ui/helpbutton.h"

#include "core/look/lookrules.h"
#include "core/look/ui/windowlook.h"

#include <QAbstractButton>
#include <QShortcut>

namespace kn {

HelpDocEntry& helpDocEntry()
{
    static HelpDocEntry entry;
    return entry;
}

void dressHelpButton(QAbstractButton* button)
{
    changeControlProp(button, LookProp::Icon, helpIconName(), QStringLiteral("HelpButton"));
    if (button->property("kn_f1").toBool())
        return;
    // Marks the button as having its F1 key: a second shortcut on the same key would be ambiguous,
    // and neither would emit activated.
    button->setProperty("kn_f1", true);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), button);
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, button, [button] {
        if (button->isEnabled() && button->isVisible())
            button->animateClick();
    });
}

void connectHelpButton(QAbstractButton* button, Context& ctx, const QString& document, std::function<void()> before)
{
    button->setEnabled(bool(helpDocEntry()));
    dressHelpButton(button);
    // ctx is captured by reference and must outlive the button's clicks.
    QObject::connect(button, &QAbstractButton::clicked, button, [&ctx, document, before = std::move(before)] {
        if (before)
            before();
        if (const HelpDocEntry& open = helpDocEntry())
            open(ctx, document);
    });
}

} // namespace kn
