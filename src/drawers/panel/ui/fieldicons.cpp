/*
 * Carries a field icon plan over to one button: contextFieldIcons fills a request from a context,
 * and fieldIcons has fieldIconPlan work out the plan and applies it through changeControlProp.
 */
#include "drawers/panel/ui/fieldicons.h"

#include "core/look/ui/lookcontrols.h"
#include "core/registry/context.h"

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
    // An empty key or icon leaves the button with what it had. Both are applied before the hidden
    // test, whereas text and tip are left alone on a hidden button.
    if (!plan.key.isEmpty())
        changeControlProp(button, LookProp::Key, QKeySequence(plan.key, QKeySequence::PortableText), proc);
    if (!plan.icon.isEmpty())
        changeControlProp(button, LookProp::Icon, plan.icon, proc);
    if (plan.hidden) {
        myHide(true, button);
        return;
    }
    changeControlProp(button, LookProp::Text, plan.text, proc);
    changeControlProp(button, LookProp::Tip, plan.tip, proc);
    myHide(false, button);
}

void contextFieldIcons(Context& ctx, QAbstractButton* button, int kind, const QString& link, const QString& text,
                       const QString& keyText)
{
    FieldIconRequest r;
    r.kind = kind;
    r.link = link;
    // With the standard text and key switched off, the caller's own text and key text go into the
    // plan.
    r.standardText = false;
    r.text = text;
    r.standardKey = false;
    r.keyText = keyText;
    r.noSkype = ctx.settings.registry.noSkype != 0;
    r.drawer = ctx.currentDrawer;
    fieldIcons(button, r);
}

} // namespace kn
