// The picture scaling of the viewers and the registry type of an image view.
#include "drawers/viewers/imageview.h"

#include "core/registry/registry.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

TEST(ImageViewScaling, KeepsProportionsAndNeverDividesByZero)
{
    struct Case {
        QSize natural;
        int maxW, maxH;
        QSize shown;
    };
    const Case cases[] = {
        {{400, 200}, 200, 150, {200, 100}},   // wider than the area: the width limits
        {{100, 200}, 200, 150, {75, 150}},    // taller: the height limits
        {{20, 10}, 200, 150, {200, 100}},     // small pictures are enlarged
        {{200, 150}, 200, 150, {200, 150}},
        {{4000, 1}, 200, 150, {200, 1}},      // never shrinks to nothing
        {{0, 10}, 200, 150, {}},              // a picture without width or height
        {{10, 0}, 200, 150, {}},
        {{400, 200}, 0, 150, {}},             // a window too small to hold one
        {{400, 200}, 200, -5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaledPictureSize(c.natural, c.maxW, c.maxH), c.shown) << c.natural.width() << "x" << c.natural.height();
}

TEST(ImageViewScaling, LogPicturesRegisterAsLogImages)
{
    ViewerBlock b;
    b.imagePrefix = QStringLiteral("LOG");
    EXPECT_EQ(imageViewType(b), int(WinLogImage));
    for (const char* p : {"MYM", "MYN", ""}) {
        b.imagePrefix = QString::fromLatin1(p);
        EXPECT_EQ(imageViewType(b), int(WinNoteImage));
    }
}

} // namespace
