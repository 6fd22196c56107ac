/*
 * Checks colours held as one integer in three kinds: plain RGB, system colours marked by the top
 * bit with an index below it, and -1 for transparent. A table runs the kind tests over samples of
 * each; a second test takes a plain colour apart and through ARGB.
 */
#include "platform/colour.h"

#include <gtest/gtest.h>

using namespace kn;

TEST(Colour, KindsOfValues)
{
    struct Case {
        ColourValue value;
        bool transparent, system, plain;
        int index;
    };
    // -1 has its top bit set too, so that bit alone does not make a system colour.
    const Case cases[] = {
        {0x000000FF, false, false, true, 0},        // red
        {0x00FFFFFF, false, false, true, 0},
        {0, false, false, true, 0},                 // black
        {-1, true, false, false, 0},
        {static_cast<ColourValue>(0x80000005u), false, true, false, 5},
        {static_cast<ColourValue>(0x8000000Fu), false, true, false, 15},
        {systemColourValue(SystemColour::InfoBackground), false, true, false, 24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTransparent(c.value), c.transparent) << std::hex << c.value;
        EXPECT_EQ(isSystemColour(c.value), c.system) << std::hex << c.value;
        EXPECT_EQ(isPlainColour(c.value), c.plain) << std::hex << c.value;
        if (c.system) {
            EXPECT_EQ(systemColourIndex(c.value), c.index);
        }
    }
    EXPECT_EQ(systemColourValue(SystemColour::WindowText), static_cast<ColourValue>(0x80000008u));
}

TEST(Colour, RedLivesInTheLowByte)
{
    const ColourValue v = colourFromRgb(0x12, 0x34, 0x56);
    EXPECT_EQ(v, 0x00563412);
    EXPECT_EQ(redOf(v), 0x12);
    EXPECT_EQ(greenOf(v), 0x34);
    EXPECT_EQ(blueOf(v), 0x56);
    EXPECT_EQ(argbOf(v), 0xFF123456u);
    EXPECT_EQ(colourFromArgb(0x80123456u), v);   // alpha dropped
    // Here red is 0, green 0xFF and blue 0x80, so the ARGB form between is 0xFF00FF80.
    EXPECT_EQ(colourFromArgb(argbOf(0x0080FF00)), 0x0080FF00);
}
