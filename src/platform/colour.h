#pragma once
// Colours as the program stores them: a signed 32-bit value 0x00BBGGRR with
// red in the low byte; a value with the top bit set is a system colour,
// 0x80000000 plus the index of the Windows system colour table (COLOR_*);
// -1 means transparent (no fill, no border). The widget side
// (platform/ui/systemcolour.h) turns system colours into palette colours.
#include <cstdint>

namespace kn {

using ColourValue = std::int32_t;

inline constexpr ColourValue kTransparent = -1;
inline constexpr std::uint32_t kSystemColourFlag = 0x80000000u;

// The system colour indexes (the Windows COLOR_* numbers).
enum class SystemColour : int {
    ScrollBar = 0,
    Background = 1,        // desktop
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    AppWorkspace = 12,
    Highlight = 13,
    HighlightText = 14,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    InactiveCaptionText = 19,
    ButtonHighlight = 20,
    DarkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBackground = 24,
    HotLight = 26,
    GradientActiveCaption = 27,
    GradientInactiveCaption = 28,
    MenuHighlight = 29,
    MenuBar = 30,
};

// The stored value of a system colour (0x80000000 | index).
constexpr ColourValue systemColourValue(SystemColour c)
{
    return static_cast<ColourValue>(kSystemColourFlag | static_cast<std::uint32_t>(c));
}

constexpr bool isTransparent(ColourValue v) { return v == kTransparent; }
constexpr bool isSystemColour(ColourValue v)
{
    return v != kTransparent && (static_cast<std::uint32_t>(v) & kSystemColourFlag) != 0;
}
// A plain RGB colour (neither transparent nor a system colour).
constexpr bool isPlainColour(ColourValue v) { return !isTransparent(v) && !isSystemColour(v); }

// The system colour index of a system colour value (its low bits).
constexpr int systemColourIndex(ColourValue v)
{
    return static_cast<int>(static_cast<std::uint32_t>(v) & ~kSystemColourFlag);
}

constexpr ColourValue colourFromRgb(int red, int green, int blue)
{
    return static_cast<ColourValue>((static_cast<std::uint32_t>(blue & 0xFF) << 16)
                                    | (static_cast<std::uint32_t>(green & 0xFF) << 8)
                                    | static_cast<std::uint32_t>(red & 0xFF));
}
constexpr int redOf(ColourValue v) { return static_cast<int>(static_cast<std::uint32_t>(v) & 0xFF); }
constexpr int greenOf(ColourValue v) { return static_cast<int>((static_cast<std::uint32_t>(v) >> 8) & 0xFF); }
constexpr int blueOf(ColourValue v) { return static_cast<int>((static_cast<std::uint32_t>(v) >> 16) & 0xFF); }

// Conversions to and from 0xAARRGGBB, the layout of QRgb (the logic
// libraries do without Qt GUI). The alpha channel of `argb` is ignored and
// argbOf() gives an opaque colour. For a system colour or transparent,
// argbOf() is meaningless: resolve those with kn::resolvedColour() of
// platform/ui/systemcolour.h.
ColourValue colourFromArgb(std::uint32_t argb);
std::uint32_t argbOf(ColourValue v);

} // namespace kn
