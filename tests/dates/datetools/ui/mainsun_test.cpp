// The main window's sun button offscreen: hidden while no place is set, at
// every refresh, and shown with the working date's times once there is one.
#include "dates/suntimes.h"
#include "drawers/drawerfixture.h"
#include "drawers/ui/mainwindow.h"
#include "support/testsupport.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace kn;

namespace {

class MainSunButton : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        MainWindowServices services;
        services.sunTimes = [](Context& c, int date) {
            SunTimesGroup g = sunTimesGroupFor(c.settings.registry, date);
            return sunTimes(g);
        };
        window = std::make_unique<MainWindow>(*ctx, services);
        window->start();
        window->show();
        ktest::settle();
    }
    void TearDown() override
    {
        window.reset();
        DrawerFixture::TearDown();
    }
    QWidget* sun() const { return window->control(QStringLiteral("SUNRISE")); }
    void place(const char* lat, double lon)
    {
        ctx->settings.registry.sunLat = QString::fromLatin1(lat);
        ctx->settings.registry.sunLong = lon;
        window->selectDrawer(8);   // a refresh
    }
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainSunButton, HiddenWithoutAPlaceAtEveryRefresh)
{
    ktest::MessageLogFile boxes(dir.file(QStringLiteral("messages.log")));
    ASSERT_TRUE(sun());
    EXPECT_FALSE(sun()->isVisible());
    window->selectDrawer(3);
    window->selectDrawer(8);
    EXPECT_FALSE(sun()->isVisible());

    const struct {
        const char* lat;
        double lon;
        bool shown;
    } places[] = {{"51.5", -0.12, true}, {"0", 0, false}, {"0", 36.8, true},   // the equator is a place
                  {"", 0, false}, {"-33.8688", 0, true}};
    for (const auto& p : places) {
        place(p.lat, p.lon);
        EXPECT_EQ(sun()->isVisible(), p.shown) << p.lat << ' ' << p.lon;
        if (p.shown) {
            SunTimesGroup g = sunTimesGroupFor(ctx->settings.registry, window->logic().workingDate);
            EXPECT_EQ(sun()->toolTip(), sunTimes(g));
        }
    }
    // A click that finds no place shows no empty box and hides the button.
    place("51.5", -0.12);
    ctx->settings.registry.sunLat.clear();
    ctx->settings.registry.sunLong = 0;
    static_cast<QPushButton*>(sun())->click();
    EXPECT_FALSE(sun()->isVisible());
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxes.messages().join(u'\n').toStdString();
}

} // namespace
