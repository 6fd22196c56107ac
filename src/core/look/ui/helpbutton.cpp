#include "core/look/ui/helpbutton.h"

#include <QAbstractButton>

namespace kn {

HelpDocEntry& helpDocEntry()
{
    static HelpDocEntry entry;
    return entry;
}

void connectHelpButton(QAbstractButton* button, Context& ctx, const QString& document, std::function<void()> before)
{
    button->setEnabled(bool(helpDocEntry()));
    QObject::connect(button, &QAbstractButton::clicked, button, [&ctx, document, before = std::move(before)] {
        if (before)
            before();
        if (const HelpDocEntry& open = helpDocEntry())
            open(ctx, document);
    });
}

} // namespace kn
