#pragma once
// Src:FieldIcons on a button: shown only while its link is set, with the
// link kind's text, hot key, tooltip and an icon chosen by the link.
#include "drawers/fieldicons.h"

class QAbstractButton;

namespace kn {

void fieldIcons(QAbstractButton* button, const FieldIconRequest& request);

} // namespace kn
