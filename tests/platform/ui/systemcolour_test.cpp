/*
 * Checks the conversion between stored colour values and QColor: a system index is looked up in a
 * palette, a plain value carries its colour in its bytes, and kTransparent stands for no colour.
 */
#include "platform/ui/systemcolour.h"

#include <gtest/gtest.h>

using namespace kn;

TEST(SystemColour, ResolvesEveryKindOfValue)
{
    // Each role gets a different colour, so a lookup of the wrong role or group shows. Grey text
    // is the one taken from the Disabled group.
    QPalette pal;
    pal.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    pal.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
    pal.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 11, 12));
    pal.setColor(QPalette::Active, QPalette::HighlightedText, QColor(13, 14, 15));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(16, 17, 18));
    pal.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(19, 20, 21));

    struct Case {
        SystemColour index;
        QColor expected;
    };
    const Case cases[] = {
        {SystemColour::Window, QColor(1, 2, 3)},
        {SystemColour::WindowText, QColor(4, 5, 6)},
        {SystemColour::ButtonFace, QColor(7, 8, 9)},
        {SystemColour::Highlight, QColor(10, 11, 12)},
        {SystemColour::HighlightText, QColor(13, 14, 15)},
        {SystemColour::GrayText, QColor(16, 17, 18)},
        {SystemColour::InfoBackground, QColor(19, 20, 21)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolvedColour(systemColourValue(c.index), pal), c.expected) << static_cast<int>(c.index);

    // Red is in the lowest byte and blue in the third, the reverse of the usual RRGGBB order.
    EXPECT_EQ(resolvedColour(0x000000FF, pal), QColor(255, 0, 0));
    EXPECT_EQ(resolvedColour(0x00FF0000, pal), QColor(0, 0, 255));
    EXPECT_EQ(resolvedColour(kTransparent, pal).alpha(), 0);
    // An index outside the table still gives a colour (the window's).
    EXPECT_TRUE(resolvedColour(static_cast<ColourValue>(0x80000063u), pal).isValid());
    // The application palette is used by default.
    EXPECT_EQ(resolvedColour(systemColourValue(SystemColour::Window)), QPalette().color(QPalette::Base));
}

TEST(SystemColour, StoredValueOfQColor)
{
    EXPECT_EQ(colourValueOf(QColor(255, 0, 0)), 0x000000FF);
    // 0x12, 0x34, 0x56 is stored as 0x563412, and the partial alpha of 128 is dropped.
    EXPECT_EQ(colourValueOf(QColor(0x12, 0x34, 0x56, 128)), 0x00563412);
    EXPECT_EQ(colourValueOf(QColor(Qt::transparent)), kTransparent);
    // An invalid QColor is stored like a fully transparent one.
    EXPECT_EQ(colourValueOf(QColor()), kTransparent);
}
