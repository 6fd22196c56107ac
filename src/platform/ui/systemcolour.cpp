/*
 * Translates between stored colour values and QColor. A stored value is either transparent, a
 * system colour index or a plain colour; system colours go through paletteRoleOf to a group and
 * role, which are then looked up in a palette. Nothing is cached, so a changed palette shows at
 * the next call.
 */
#include "platform/ui/systemcolour.h"

#include <QGuiApplication>

namespace kn {

// Several indexes share a role (ActiveCaption, Highlight and MenuHighlight all give the active
// Highlight), so a role cannot be turned back into its index.
PaletteRole paletteRoleOf(int systemIndex)
{
    using P = QPalette;
    // No default label, so that a compiler can warn of an enumerator left out; an index without a
    // case leaves the switch for the return at the end.
    switch (static_cast<SystemColour>(systemIndex)) {
    case SystemColour::ScrollBar: return {P::Active, P::Button};
    case SystemColour::Background: return {P::Active, P::Dark};
    case SystemColour::ActiveCaption: return {P::Active, P::Highlight};
    case SystemColour::InactiveCaption: return {P::Inactive, P::Mid};
    case SystemColour::Menu: return {P::Active, P::Window};
    case SystemColour::Window: return {P::Active, P::Base};
    case SystemColour::WindowFrame: return {P::Active, P::Shadow};
    case SystemColour::MenuText: return {P::Active, P::WindowText};
    case SystemColour::WindowText: return {P::Active, P::Text};
    case SystemColour::CaptionText: return {P::Active, P::HighlightedText};
    case SystemColour::ActiveBorder: return {P::Active, P::Window};
    case SystemColour::InactiveBorder: return {P::Inactive, P::Window};
    case SystemColour::AppWorkspace: return {P::Active, P::Dark};
    case SystemColour::Highlight: return {P::Active, P::Highlight};
    case SystemColour::HighlightText: return {P::Active, P::HighlightedText};
    case SystemColour::ButtonFace: return {P::Active, P::Button};
    case SystemColour::ButtonShadow: return {P::Active, P::Dark};
    // Differs from WindowText by its group alone, so the group must be passed on with the role.
    case SystemColour::GrayText: return {P::Disabled, P::Text};
    case SystemColour::ButtonText: return {P::Active, P::ButtonText};
    case SystemColour::InactiveCaptionText: return {P::Inactive, P::WindowText};
    case SystemColour::ButtonHighlight: return {P::Active, P::Light};
    case SystemColour::DarkShadow3D: return {P::Active, P::Shadow};
    case SystemColour::Light3D: return {P::Active, P::Midlight};
    case SystemColour::InfoText: return {P::Active, P::ToolTipText};
    case SystemColour::InfoBackground: return {P::Active, P::ToolTipBase};
    case SystemColour::HotLight: return {P::Active, P::Link};
    case SystemColour::GradientActiveCaption: return {P::Active, P::Highlight};
    case SystemColour::GradientInactiveCaption: return {P::Inactive, P::Mid};
    case SystemColour::MenuHighlight: return {P::Active, P::Highlight};
    case SystemColour::MenuBar: return {P::Active, P::Window};
    }
    return {P::Active, P::Window};
}

QColor resolvedColour(ColourValue v)
{
    return resolvedColour(v, QGuiApplication::palette());
}

QColor resolvedColour(ColourValue v, const QPalette& palette)
{
    // Tested first, so a transparent value reaches neither the palette nor argbOf().
    if (isTransparent(v))
        return QColor(Qt::transparent);
    if (isSystemColour(v)) {
        const PaletteRole r = paletteRoleOf(systemColourIndex(v));
        return palette.color(r.group, r.role);
    }
    // This form of fromRgb ignores the alpha bits: a plain colour always comes out opaque.
    return QColor::fromRgb(argbOf(v));
}

// Not a full inverse of resolvedColour(): a system colour resolved and stored again becomes a
// plain colour, which no longer follows the palette.
ColourValue colourValueOf(const QColor& c)
{
    if (!c.isValid() || c.alpha() == 0)
        return kTransparent;
    // rgb() gives an opaque value, so partial transparency is lost: red with alpha 128 is stored
    // as plain red.
    return colourFromArgb(c.rgb());
}

} // namespace kn
