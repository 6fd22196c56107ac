/*
 * Converts between 0xAARRGGBB and the stored layout, where red and blue trade places: 0xFF102030
 * becomes 0x00302010 and converts back to 0xFF102030.
 */
#include "platform/colour.h"

namespace kn {

ColourValue colourFromArgb(std::uint32_t argb)
{
    return colourFromRgb(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                         static_cast<int>(argb & 0xFF));
}

std::uint32_t argbOf(ColourValue v)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(redOf(v)) << 16)
        | (static_cast<std::uint32_t>(greenOf(v)) << 8) | static_cast<std::uint32_t>(blueOf(v));
}

} // namespace kn
