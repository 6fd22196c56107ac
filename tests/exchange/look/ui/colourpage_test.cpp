// The options window's colour page as it shows: swatches in their colours
// while the colour group is greyed, check boxes that show their state from
// the opening on, and the colour window's sample in the drawer's note font.
#include "drawers/drawerfixture.h"

#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/registry/context.h"
#include "core/settings/drawerlook.h"
#include "exchange/options/ui/optionswindows.h"
#include "platform/ui/systemcolour.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kn;

namespace {

// Each test opens the window through open(), and closes it with reject(), so that no test accepts
// the options.
class ColourPage : public ktest::DrawerFixture {
protected:
    // Copies the record of the drawer, counted from 1, into ctx->settings.ns before the window is
    // built, so the tests can compare widgets with ns. The cast is unchecked: openOptionsWindow
    // must return an OptionsWindow here.
    OptionsWindow* open(int drawer)
    {
        getNSettings(ctx->settings, drawer);
        auto* w = static_cast<OptionsWindow*>(openOptionsWindow(*ctx, nullptr, 0, {}));
        w->resize(900, 700);
        ktest::settle();
        return w;
    }
};

QColor centrePixel(QWidget* w)
{
    // grab() renders the widget itself, so nothing has to be visible on a screen. The middle is
    // taken from the image's own size, which stays right when a scaled display makes the image
    // larger than the widget.
    const QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

} // namespace

TEST_F(ColourPage, SwatchesShowTheirColoursWhileTheGroupIsGreyed)
{
    // Drawer 2 uses its default colours: the colour group is greyed.
    OptionsWindow* w = open(2);
    auto* group = w->findChild<QGroupBox*>(QStringLiteral("COLORGROUP"));
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->isEnabled());
    const DrawerSettings& ns = ctx->settings.ns;
    const std::pair<const char*, ColourValue> swatches[] = {
        {"NS:BORDER", ns.border}, {"NS:GRB2", ns.grb2}, {"NS:FG", ns.fg}, {"NS:SELECTBACK", ns.selectBack}};
    for (const auto& [name, colour] : swatches) {
        auto* b = w->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        // A stored colour may be a system colour number and not plain RGB, so it is resolved
        // before it is compared with a pixel.
        EXPECT_EQ(centrePixel(b), resolvedColour(colour)) << name;
    }
    // A fixed colour, since the loop would still pass if the painting and resolvedColour went
    // wrong in the same way.
    EXPECT_EQ(centrePixel(w->findChild<QPushButton*>(QStringLiteral("NS:BORDER"))), QColor(6, 6, 255));
    w->reject();
}

TEST_F(ColourPage, CheckBoxesShowTheirStateFromTheOpeningOn)
{
    OptionsWindow* w = open(3);
    auto* box = w->findChild<QCheckBox*>(QStringLiteral("NS:NOWALLPAPER"));
    ASSERT_NE(box, nullptr);
    const bool was = box->isChecked();
    // Reads the property anew at each call, so every check sees the icon of that moment.
    auto icon = [&] { return controlProp(box, LookProp::Icon).toString(); };
    const QString off = QStringLiteral("~rnds-16.ico"), on = QStringLiteral("~rndb-16.ico");
    // Checked before any click: a box that sets its icon only when toggled fails here. Going by
    // the state found at opening keeps the test independent of the drawer's default.
    EXPECT_EQ(icon(), was ? on : off);
    box->click();
    ktest::settle();
    EXPECT_EQ(icon(), was ? off : on);
    box->click();
    ktest::settle();
    EXPECT_EQ(icon(), was ? on : off);
    w->reject();
}

TEST_F(ColourPage, TheColourWindowsSampleIsInTheNoteFont)
{
    // Drawers count from 1 and records from 0, so this is the record that open(3) loads.
    DrawerSettings& d = ctx->settings.drawers[2];
    d.fontName = QStringLiteral("DejaVu Serif");
    d.fontSize = 14;
    // Weight and style flags share one number: 700 is bold and 0x1000 adds italic, the two things
    // checked on the sample below.
    d.fontStyle = 700 + 0x1000;
    ASSERT_TRUE(saveSettings(*ctx).ok);
    OptionsWindow* w = open(3);
    const DrawerSettings& ns = ctx->settings.ns;
    w->editColours(3);
    ktest::settle();
    auto* colours = w->findChild<ColourWindow*>();
    ASSERT_NE(colours, nullptr);
    auto* sample = colours->findChild<QPlainTextEdit*>(QStringLiteral("TEXTFIELD"));
    ASSERT_NE(sample, nullptr);
    // QFontInfo tells the font really used, not the one asked for, so this also needs DejaVu Serif
    // to be installed.
    EXPECT_EQ(QFontInfo(sample->font()).family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(sample->font().pointSize(), 14);
    EXPECT_EQ(sample->font().weight(), QFont::Bold);
    EXPECT_TRUE(sample->font().italic());
    // Its swatches show their colours too.
    EXPECT_EQ(centrePixel(colours->findChild<QPushButton*>(QStringLiteral("BORDER"))), resolvedColour(ns.border));
    // The inner window is closed first because it is a child of the options window.
    colours->reject();
    w->reject();
}
