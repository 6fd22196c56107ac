#pragma once
// Src:FieldIcons on a button: shown only while its link is set, with the
// link kind's text, hot key, tooltip and an icon chosen by the link.
#include "drawers/panel/fieldicons.h"

class QAbstractButton;
class QString;

namespace kn {

class Context;

void fieldIcons(QAbstractButton* button, const FieldIconRequest& request);

// Src:FieldIcons with the context's calling setting and drawer colour, the
// given button text and key text (the entry form's link buttons).
void contextFieldIcons(Context& ctx, QAbstractButton* button, int kind, const QString& link, const QString& text,
                       const QString& keyText);

} // namespace kn
