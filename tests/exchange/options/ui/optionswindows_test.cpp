// The options window and the colour window offscreen: OK writes the file,
// Cancel forgets, minimising is refused, mode 1 opens the e-mail page, and
// the colour window's transparent boxes, sample and result.
#include "drawers/drawerfixture.h"

#include "core/registry/context.h"
#include "core/look/ui/lookcontrols.h"
#include "exchange/options/ui/optionswindows.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace {

QByteArray settingsFile()
{
    QFile f(kn::appPaths().dataPath + u'/' + kn::settingsFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class OptionsWindows : public ktest::DrawerFixture {};

TEST_F(OptionsWindows, OkSavesTheEditedDrawersAndCancelForgetsThem)
{
    kn::getNSettings(ctx->settings, 3);
    bool closed = false;
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, [&] { closed = true; }));
    EXPECT_EQ(w->editedDrawer(), 3);
    EXPECT_FALSE(w->onEmailPage());
    w->findChild<QLineEdit*>(QStringLiteral("NS:NNAME"))->setText(QStringLiteral("Renamed"));
    w->showDrawer(8);   // the new name stays in drawer 3's record
    EXPECT_TRUE(w->drawerTabs()->isTabVisible(2));   // appointment options
    EXPECT_FALSE(w->drawerTabs()->isTabVisible(4));
    w->setWindowState(Qt::WindowMinimized);
    ktest::settle();
    EXPECT_TRUE(w->isVisible());
    w->findChild<QPushButton*>(QStringLiteral("OKBUTTON"))->click();
    ktest::settle();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(settingsFile().contains("Renamed"));

    const QByteArray before = settingsFile();
    closed = false;
    w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 1, [&] { closed = true; }));
    EXPECT_TRUE(w->onEmailPage());
    EXPECT_EQ(w->editedDrawer(), 9);
    w->findChild<QLineEdit*>(QStringLiteral("MYSERVER"))->setText(QStringLiteral("mail.example.org"));
    w->showDrawer(1);
    w->findChild<QLineEdit*>(QStringLiteral("NS:NNAME"))->setText(QStringLiteral("Forgotten"));
    w->findChild<QPushButton*>(QStringLiteral("CANCELBUTTON"))->click();
    ktest::settle();
    EXPECT_TRUE(closed);
    EXPECT_EQ(settingsFile(), before);
    // The context read the file again.
    ASSERT_TRUE(ctx->settings.loaded());
    EXPECT_EQ(ctx->settings.drawers[2].nName, QStringLiteral("Renamed"));
    EXPECT_NE(ctx->settings.drawers[0].nName, QStringLiteral("Forgotten"));
    EXPECT_NE(ctx->settings.registry.myServer, QStringLiteral("mail.example.org"));
}

TEST_F(OptionsWindows, TheOptionsAndColourWindowsOpenWithTheirTitleBarOnTheScreen)
{
    // Centred over a caller at the top of the screen, the windows would rise
    // above it; they are placed so that the title bar can be taken hold of.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget caller;
    caller.resize(area.width() / 2, 200);
    caller.move(area.topLeft());
    caller.show();
    ktest::settle();
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, &caller, 0, {}));
    ktest::settle();
    EXPECT_GE(w->frameGeometry().top(), area.top());
    // Room for a title bar, also where the window system hangs it above the place given.
    EXPECT_GE(w->geometry().top(), area.top() + 20);
    EXPECT_GE(w->frameGeometry().left(), area.left());
    EXPECT_LT(w->frameGeometry().left(), area.right() - 100);
    w->editColours(1);
    ktest::settle();
    auto* colours = w->findChild<kn::ColourWindow*>();
    ASSERT_TRUE(colours);
    EXPECT_GE(colours->frameGeometry().top(), area.top());
    EXPECT_GE(colours->geometry().top(), area.top() + 20);
    EXPECT_GE(colours->frameGeometry().left(), area.left());
    EXPECT_LT(colours->frameGeometry().left(), area.right() - 100);
    colours->reject();
    w->findChild<QPushButton*>(QStringLiteral("CANCELBUTTON"))->click();
    ktest::settle();
}

TEST_F(OptionsWindows, ColourWindowTransparentBoxesAndResult)
{
    kn::ColourGroup group;
    group.bg = -1, group.fg = 0x0000FF, group.border = 0;
    kn::ColourWindow w(ctx->settings, QStringLiteral("Notes 1"), group, 3, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Notes 1 - Color settings for  Note box, border, and text"));
    auto* noteBox = w.findChild<QCheckBox*>(QStringLiteral("TRANSNOTE"));
    EXPECT_TRUE(noteBox->isChecked());
    EXPECT_FALSE(w.colourButton("BG")->isEnabled());
    EXPECT_EQ(w.colourButton("BG")->text(), QStringLiteral("T"));
    EXPECT_TRUE(w.findChild<QPlainTextEdit*>(QStringLiteral("TEXTFIELD"))->styleSheet().contains(QStringLiteral("transparent")));
    noteBox->setChecked(false);
    EXPECT_EQ(group.bg, kn::kWhite);
    EXPECT_TRUE(w.colourButton("BG")->isEnabled());
    EXPECT_EQ(kn::swatchColour(w.colourButton("FG")), 0x0000FF);
    int result = -1;
    QObject::connect(&w, &QDialog::finished, [&](int r) { result = r; });
    w.findChild<QPushButton*>(QStringLiteral("CANCEL"))->click();
    EXPECT_EQ(result, 1);
}

TEST_F(OptionsWindows, TheChartShowsThirtyThreeColours)
{
    QWidget* chart = kn::openColourChart();
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Standard Windows Colors"));
    EXPECT_EQ(chart->findChildren<QLabel*>().size(), 66);
    chart->close();
    ktest::settle();
}

TEST_F(OptionsWindows, HelpFollowsItsEntryPointAndTheChartKeepsItsPlace)
{
    kn::optionsServices().helpDoc = {};
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("HELP:2"))->isEnabled());
    w->pressCancel();
    ktest::settle();
    QStringList opened;
    kn::optionsServices().helpDoc = [&](kn::Context&, const QString& doc) { opened << doc; };
    w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    auto* help = w->findChild<QPushButton*>(QStringLiteral("HELP:2"));
    EXPECT_TRUE(help->isEnabled());
    help->click();
    EXPECT_EQ(opened, QStringList(QStringLiteral("Options")));
    w->pressCancel();
    ktest::settle();
    kn::optionsServices().helpDoc = {};

    QWidget* chart = kn::openColourChart();
    chart->setGeometry(120, 90, 700, 300);
    ktest::settle();
    const QRect place = chart->geometry();
    chart->close();
    ktest::settle();
    chart = kn::openColourChart();
    ktest::settle();
    EXPECT_EQ(chart->geometry().topLeft(), place.topLeft());
    EXPECT_EQ(chart->geometry().size(), place.size());
    chart->close();
    ktest::settle();
}
