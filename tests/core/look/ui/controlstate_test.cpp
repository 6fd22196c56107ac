// How prepared controls show what they are: colour swatches in their colour,
// check boxes as ticked or empty squares from the opening on, flat buttons
// that answer the mouse and the focus, disabled texts that look disabled in
// every drawer's colours, and the note font.
#include "core/look/ui/builtinpictures.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/settings/drawerlook.h"
#include "platform/ui/systemcolour.h"
#include "sampledrawers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// grab() renders the widget without reading the screen, so nothing lying over it matters. The
// centre is taken from the image's own size, which is in device pixels and can differ from the
// widget's size.
QColor centrePixel(QWidget* w)
{
    const QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

QString iconOf(QWidget* w) { return controlProp(w, LookProp::Icon).toString(); }

// The drawers' own colour schemes, and one drawer on the system colours.
Settings schemeSettings()
{
    Settings s = looktest::sampleSettings();
    for (int n = 1; n <= kDrawerCount; ++n)
        applyDrawerColours(s.drawers[size_t(n - 1)], n);
    // Drawer numbers start at 1 and the array at 0, so index 5 is drawer 6. It sends the
    // disabled-text test down its system palette branch.
    s.drawers[5].noTheme = 1;
    resetNoTheme(s, s.drawers[5]);
    return s;
}

} // namespace

TEST(ControlState, ASwatchShowsItsColourEnabledOrNot)
{
    // The border and the second green-bar colour of the blue drawers.
    const struct {
        // The low byte is red and the high byte blue: 0xFFCCBB splits into blue 0xFF, green 0xCC
        // and red 0xBB, which is QColor(187, 204, 255).
        ColourValue colour;
        QColor shown;
    } cases[] = {{0xFF0606, QColor(6, 6, 255)}, {0xFFCCBB, QColor(187, 204, 255)}, {0x000000, QColor(0, 0, 0)}};
    QDialog window;
    auto* group = new QGroupBox(QStringLiteral("Colors"), &window);
    auto* button = new QPushButton(group);
    button->setToolTip(QStringLiteral("NOFIXBorder"));
    button->setFixedSize(36, 20);
    (new QVBoxLayout(group))->addWidget(button);
    (new QVBoxLayout(&window))->addWidget(group);
    prepareWindow(&window, looktest::sampleSettings(), 2);
    window.show();
    for (const auto& c : cases) {
        for (bool enabled : {true, false}) {
            group->setEnabled(enabled);
            showColourSwatch(button, c.colour);
            EXPECT_EQ(centrePixel(button), c.shown) << c.colour << (enabled ? " enabled" : " greyed");
            EXPECT_TRUE(button->text().isEmpty());
        }
    }
    showColourSwatch(button, kTransparent);
    EXPECT_EQ(button->text(), QStringLiteral("T"));
    EXPECT_EQ(swatchColour(button), kTransparent);
}

TEST(ControlState, CheckBoxesAreSquaresFromTheOpeningOn)
{
    // The two state pictures are squares: their corners are drawn, where a
    // round picture leaves them empty; the ticked one has its tick.
    const QImage ticked = builtinPicture(QStringLiteral("~rndb-16.ico"));
    const QImage empty = builtinPicture(QStringLiteral("~rnds-16.ico"));
    ASSERT_FALSE(ticked.isNull());
    ASSERT_FALSE(empty.isNull());
    // The sample point scales with the picture: for 64 by 64 pixels it is (10, 10). The two checks
    // after the loop use fixed coordinates instead and need a picture more than 36 pixels high.
    for (const QImage& img : {ticked, empty})
        EXPECT_GT(img.pixelColor(img.width() * 10 / 64, img.height() * 10 / 64).alpha(), 200);
    EXPECT_EQ(empty.pixelColor(32, 32), QColor(Qt::white));
    EXPECT_NE(ticked.pixelColor(32, 36), QColor(Qt::white));

    const Look look = Look::of(looktest::sampleSettings(), 3);
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* wide = new QCheckBox(QStringLiteral("Transparent browse"), &window);
    auto* narrow = new QCheckBox(QStringLiteral("r"), &window);
    layout->addWidget(wide);
    // Left alignment keeps this box at its own size; without it the layout would stretch it to the
    // window's width, out of the narrow range tested below.
    layout->addWidget(narrow, 0, Qt::AlignLeft);
    prepareWindow(&window, look);
    window.show();
    // From the opening on, before any click.
    EXPECT_EQ(iconOf(wide), QStringLiteral("~rnds-16.ico"));
    EXPECT_EQ(controlProp(wide, LookProp::FontColor).toInt(), look.ns.screenText);
    wide->click();
    EXPECT_EQ(iconOf(wide), QStringLiteral("~rndb-16.ico"));
    EXPECT_EQ(controlProp(wide, LookProp::FontColor).toInt(), 0);
    wide->click();
    EXPECT_EQ(iconOf(wide), QStringLiteral("~rnds-16.ico"));
    EXPECT_FALSE(wide->isChecked());
    // A box 13 to 30 units wide keeps its own square.
    EXPECT_LE(pixelsToDialogUnitsX(narrow, narrow->width()), 30);
    // Two clicks pass through both states and end unticked, so an icon set on the way, as happens
    // on the wide box, would show here.
    narrow->click();
    narrow->click();
    EXPECT_TRUE(iconOf(narrow).isEmpty());
}

TEST(ControlState, AFlatButtonRaisesAFrameUnderTheMouseAndShowsItsFocus)
{
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* dial = new QPushButton(QStringLiteral("Dial"), &window);
    auto* other = new QPushButton(QStringLiteral("Other"), &window);
    layout->addWidget(dial);
    layout->addWidget(other);
    prepareWindow(&window, looktest::sampleSettings(), 3);
    window.show();
    window.activateWindow();
    // Focus only takes effect in the active window, so activation has to be settled before
    // setFocus; otherwise the check of dial->hasFocus() below would fail.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    other->setFocus();
    ASSERT_TRUE(dial->isFlat());
    const QImage plain = dial->grab().toImage();
    // Qt's underMouse() reads this attribute, so setting it by hand stands in for a real mouse
    // over the button. It is cleared again so that the focus picture differs from the plain one by
    // focus alone.
    dial->setAttribute(Qt::WA_UnderMouse, true);
    const QImage hovered = dial->grab().toImage();
    dial->setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_NE(plain, hovered);
    dial->setFocus();
    ASSERT_TRUE(dial->hasFocus());
    const QImage focused = dial->grab().toImage();
    EXPECT_NE(plain, focused);
    EXPECT_NE(hovered, focused);
}

TEST(ControlState, DisabledTextsLookDisabledInEveryScheme)
{
    const Settings s = schemeSettings();
    for (int drawer = 1; drawer <= kDrawerCount; ++drawer) {
        const Look look = Look::of(s, drawer);
        QDialog window;
        auto* layout = new QVBoxLayout(&window);
        auto* group = new QGroupBox(QStringLiteral("Days"), &window);
        auto* box = new QCheckBox(QStringLiteral("Monday"), group);
        auto* label = new QLabel(QStringLiteral("Until:"), group);
        auto* gl = new QVBoxLayout(group);
        gl->addWidget(box);
        gl->addWidget(label);
        layout->addWidget(group);
        prepareWindow(&window, look);
        group->setEnabled(false);
        // The reference is the background the text really stands on: a drawer without theme uses
        // the system palette, not its stored bg.
        const QColor back = look.ns.noTheme ? QApplication::palette().color(QPalette::Window) : resolvedColour(look.ns.bg);
        // Sums the differences of the three channels, from 0 to 765. For black text on white the
        // enabled distance is 765, so the disabled one must lie above 40 and below 573.
        auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(label)}) {
            const QPalette p = w->palette();
            // Both palette groups are read by name, because the widget is disabled and its current
            // group would give the dimmed colour twice.
            const QColor on = p.color(QPalette::Active, QPalette::WindowText);
            const QColor off = p.color(QPalette::Disabled, QPalette::WindowText);
            // Dimmed towards the background: plainly lighter (or darker) than
            // the enabled text, and still readable.
            EXPECT_LT(distance(off, back), distance(on, back) * 3 / 4) << "drawer " << drawer;
            EXPECT_GT(distance(off, back), 40) << "drawer " << drawer;
        }
    }
}

TEST(ControlState, NoteFontsTakeEveryPartOfTheStoredFont)
{
    Settings s = looktest::sampleSettings();
    DrawerSettings& ns = s.drawers[2];
    ns.fontName = QStringLiteral("DejaVu Serif");
    ns.fontSize = 14;
    // The stored style is the weight plus 0x1000 for italic, so bold italic is 700 + 4096 = 4796,
    // and a plain 400 is upright QFont::Normal.
    ns.fontStyle = 700 + 0x1000;   // bold italic
    ns.fFontName = QStringLiteral("DejaVu Sans Mono");
    ns.fFontSize = 12;
    ns.fFontStyle = 400;
    const Look look = Look::of(s, 3);
    QPlainTextEdit text;
    setNoteFont(&text, look, false, 3);
    // QFontInfo reports the face actually found, so the DejaVu families must be installed;
    // text.font() would only repeat the request.
    EXPECT_EQ(QFontInfo(text.font()).family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(text.font().pointSize(), 14);
    EXPECT_EQ(text.font().weight(), QFont::Bold);
    EXPECT_TRUE(text.font().italic());
    // The third argument switches to the fFont fields. The same edit is used again, so bold and
    // italic from the first call must be cleared.
    setNoteFont(&text, look, true, 3);
    EXPECT_EQ(QFontInfo(text.font()).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(text.font().pointSize(), 12);
    EXPECT_EQ(text.font().weight(), QFont::Normal);
    EXPECT_FALSE(text.font().italic());
}

TEST(ControlState, TheFontDialogOpensOnTheStoredFontAndOkKeepsIt)
{
    const struct {
        const char* family;
        int size;
        int32_t style;
    } cases[] = {{"DejaVu Sans", 10, 400}, {"DejaVu Sans", 14, 700}, {"DejaVu Serif", 9, 400 + 0x1000},
                 {"DejaVu Sans Mono", 12, 700 + 0x1000}};
    for (const auto& c : cases) {
        QFontDialog dialog;
        dialog.setCurrentFont(fontForDialog(QLatin1String(c.family), c.size, c.style));
        const QFont shown = dialog.currentFont();
        EXPECT_EQ(shown.family(), QLatin1String(c.family));
        // storedFontStyle must undo fontForDialog: 4796 goes in as bold italic and has to come out
        // as 4796 again.
        EXPECT_EQ(storedFontStyle(shown), c.style) << c.family << ' ' << c.style;
        dialog.accept();
        // selectedFont() is filled by accept(), so it has to be read after it; currentFont() above
        // covers the state before OK.
        const QFont chosen = dialog.selectedFont();
        EXPECT_EQ(storedFontStyle(chosen), c.style) << c.family << ' ' << c.style;
        EXPECT_EQ(chosen.pointSize(), c.size);
    }
}

// A stored fixed-pitch font that is not installed opens the dialog on the
// system's fixed-pitch font, not on a proportional face put in its place.
TEST(ControlState, AMissingFixedPitchFontOpensOnAnInstalledFixedPitchFont)
{
    const QFont f = fontForDialog(QStringLiteral("Courier New Missing"), 10, 400, true);
    EXPECT_TRUE(QFontDatabase::hasFamily(f.family())) << f.family().toStdString();
    EXPECT_TRUE(QFontInfo(f).fixedPitch()) << f.family().toStdString();
    EXPECT_FALSE(f.italic());
}

TEST(ControlState, AFrameBoxInASplitterStaysOutOfItsPanes)
{
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* split = new QSplitter(Qt::Vertical, &window);
    split->addWidget(new QLabel(QStringLiteral("list")));
    auto* token = new QPlainTextEdit;
    split->addWidget(token);
    layout->addWidget(split);
    prepareWindow(&window, looktest::sampleSettings(), 3);
    window.resize(300, 300);
    window.show();
    QApplication::processEvents();
    // QSplitter makes a pane of a child widget, so a frame box parented to it would raise the
    // count to 3.
    EXPECT_EQ(split->count(), 2);
    LookBox* box = frameBoxOf(token);
    ASSERT_NE(box, nullptr);
    // Box and text may have different parents, so both rectangles are mapped to window coordinates
    // before they are compared.
    auto frameFollows = [&] {
        const QRect text(token->mapTo(&window, QPoint(0, 0)), token->size());
        const QRect frame(box->mapTo(&window, QPoint(0, 0)), box->size());
        return frame.contains(text);
    };
    EXPECT_TRUE(frameFollows());
    // Moving the divider shifts the text without resizing the window; the frame has to follow once
    // the events are processed.
    split->setSizes({200, 100});
    QApplication::processEvents();
    EXPECT_TRUE(frameFollows());
}
