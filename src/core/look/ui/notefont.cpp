/*
 * Builds a drawer's note font by laying its stored settings over a base font, which fills in
 * whatever family, size or weight they leave unset.
 */
#include "core/look/ui/notefont.h"

#include "core/look/lookrules.h"

#include <algorithm>

namespace kn {

QFont noteFont(const DrawerSettings& ns, bool fixedFont, const QFont& base)
{
    const QString family = (fixedFont ? ns.fFontName : ns.fontName).trimmed();
    const int size = fixedFont ? ns.fFontSize : ns.fontSize;
    const int32_t stored = fixedFont ? ns.fFontStyle : ns.fontStyle;
    const FontStyle style = fontStyleOf(stored);
    QFont want = base;
    if (!family.isEmpty())
        want.setFamily(family);
    if (size > 0)
        want.setPointSize(size);
    // A stored style of 0 keeps the base's weight; italic, underline and strike-out below replace
    // the base's regardless.
    if (stored != 0)
        want.setWeight(QFont::Weight(std::clamp(style.weight, 1, 1000)));
    want.setItalic(style.italic);
    want.setUnderline(style.underline);
    want.setStrikeOut(style.strikeOut);
    // A fixed-pitch typeface that is not installed is replaced by one that is.
    want.setStyleHint(fixedFont ? QFont::Monospace : QFont::AnyStyle);
    return want;
}

} // namespace kn
