/*
 * Puts the plan that fieldIconPlan works out for a link onto a button. Hot key and icon are set
 * when the plan has them, text and tip come last, and myHide shows or hides the button.
 */
#include "drawers/ui/fieldicons.h"

#include "core/look/ui/lookcontrols.h"

#include <QAbstractButton>
#include <QKeySequence>

namespace kn {

void fieldIcons(QAbstractButton* button, const FieldIconRequest& request)
{
    if (!button)
        return;
    const FieldIconPlan plan = fieldIconPlan(request);
    const QString proc = QStringLiteral("Src:FieldIcons");
    // The tip carries the entry's link: the trace leaves it out.
    button->setProperty(kEntryDataProperty, true);
    if (!plan.key.isEmpty())
        changeControlProp(button, LookProp::Key, QKeySequence(plan.key, QKeySequence::PortableText), proc);
    if (!plan.icon.isEmpty())
        changeControlProp(button, LookProp::Icon, plan.icon, proc);
    // A hidden button keeps its former text and tip.
    if (plan.hidden) {
        myHide(true, button);
        return;
    }
    changeControlProp(button, LookProp::Text, plan.text, proc);
    changeControlProp(button, LookProp::Tip, plan.tip, proc);
    myHide(false, button);
}

} // namespace kn
