// The options window and the colour window offscreen: OK writes the file,
// Cancel forgets, minimising is refused, mode 1 opens the e-mail page, and
// the colour window's transparent boxes, sample and result.
#include "drawers/drawerfixture.h"

#include "core/registry/context.h"
#include "core/look/ui/lookcontrols.h"
#include "core/settings/drawerlook.h"
#include "core/settings/settingsfile.h"
#include "drawers/ui/mainwindow.h"
#include "notes/logs/ui/logbrowse.h"
#include "exchange/options/ui/optionswindows.h"
#include "platform/ui/systemcolour.h"
#include "exchange/options/themefile.h"
#include "platform/durablefile.h"
#include "core/startup/paths.h"
#include "support/testsupport.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <string_view>

namespace {

// Reads the raw bytes without text conversion, so two results can be compared byte for byte. A
// file that can't be opened gives an empty array, not an error.
QByteArray settingsFile()
{
    QFile f(kn::appPaths().dataPath + u'/' + kn::settingsFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Adds nothing of its own: ctx and program come from the base fixture. The tests drive a window
// through its widgets' object names and call ktest::settle() before they look at the result,
// because closing and repainting go through the event loop. An edit passes from the field into
// ctx->settings when the drawer is switched, and into the file on OK.
class OptionsWindows : public ktest::DrawerFixture {};

TEST_F(OptionsWindows, OkSavesTheEditedDrawersAndCancelForgetsThem)
{
    // The drawer chosen here is the one that a window opened in mode 0 starts on, as the check of
    // editedDrawer() shows.
    kn::getNSettings(ctx->settings, 3);
    bool closed = false;
    // The callback writes to a local by reference, so the window has to be closed before the test
    // ends.
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, [&] { closed = true; }));
    EXPECT_EQ(w->editedDrawer(), 3);
    EXPECT_FALSE(w->onEmailPage());
    // One name field serves each drawer in turn. What is typed has to be stored before
    // showDrawer(8) fills the field with the next drawer's name, or "Renamed" would be lost.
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

    // The comparison starts from the file as OK left it, so whatever the second window changes in
    // it shows up as a difference.
    const QByteArray before = settingsFile();
    closed = false;
    // Mode 1 starts on the e-mail page whatever drawer was used last; the edited drawer is then 9,
    // not the 3 chosen above.
    w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 1, [&] { closed = true; }));
    EXPECT_TRUE(w->onEmailPage());
    EXPECT_EQ(w->editedDrawer(), 9);
    w->findChild<QLineEdit*>(QStringLiteral("MYSERVER"))->setText(QStringLiteral("mail.example.org"));
    // The switch carries the server name out of its field, while the drawer name typed next is
    // still in its field when Cancel comes. Both stages of an edit have to be forgotten.
    w->showDrawer(1);
    w->findChild<QLineEdit*>(QStringLiteral("NS:NNAME"))->setText(QStringLiteral("Forgotten"));
    w->findChild<QPushButton*>(QStringLiteral("CANCELBUTTON"))->click();
    ktest::settle();
    EXPECT_TRUE(closed);
    EXPECT_EQ(settingsFile(), before);
    // The context read the file again.
    ASSERT_TRUE(ctx->settings.loaded());
    // Drawers count from 1 in the window but from 0 in the vector, so drawer 3 is drawers[2]. The
    // saved name survives while the two cancelled edits are gone from memory as well.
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
    // A low caller at the very top forces the case: a window 600 high centred over these 200
    // pixels would begin at 100 - 300 = -200, above the screen.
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
    // At least about 100 pixels have to stay on the screen. With an area from 0 to 799, the left
    // edge must be below 699.
    EXPECT_LT(w->frameGeometry().left(), area.right() - 100);
    // The colour window opens over the options window and is found as its child, so the same
    // placing rule is tested with a second caller.
    w->editColours(1);
    ktest::settle();
    auto* colours = w->findChild<kn::ColourWindow*>();
    ASSERT_TRUE(colours);
    EXPECT_GE(colours->frameGeometry().top(), area.top());
    EXPECT_GE(colours->geometry().top(), area.top() + 20);
    EXPECT_GE(colours->frameGeometry().left(), area.left());
    EXPECT_LT(colours->frameGeometry().left(), area.right() - 100);
    // A colour button opens the program's colour dialog over the colour
    // window without waiting; OK takes its colour.
    colours->colourButton("FG")->click();
    // The pointer clears itself when the dialog is destroyed. The check after accept() relies on
    // that; a plain pointer would dangle there.
    QPointer<QColorDialog> dialog = colours->findChild<QColorDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
    dialog->accept();
    ktest::settle();
    EXPECT_FALSE(dialog);
    // Stored colours hold red in the lowest byte: 0x12 + 0x34 * 256 + 0x56 * 65536 gives 0x563412,
    // the reverse of the usual RGB order.
    EXPECT_EQ(kn::swatchColour(colours->colourButton("FG")), 0x563412);
    // The inner window is ended before its owner, so the options window has no modal child left
    // when its Cancel button is clicked.
    colours->reject();
    w->findChild<QPushButton*>(QStringLiteral("CANCELBUTTON"))->click();
    ktest::settle();
}

TEST_F(OptionsWindows, ColourWindowTransparentBoxesAndResult)
{
    kn::ColourGroup group;
    // A background of -1 means transparent, not a colour. 0x0000FF is pure red, as red is the
    // lowest byte, and 0 is black.
    group.bg = -1, group.fg = 0x0000FF, group.border = 0;
    // The window works on the caller's group itself, not on a copy, so group must outlive it. The
    // title's two blanks after "for" are part of the expected text.
    kn::ColourWindow w(ctx->settings, QStringLiteral("Notes 1"), group, 3, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Notes 1 - Color settings for  Note box, border, and text"));
    auto* noteBox = w.findChild<QCheckBox*>(QStringLiteral("TRANSNOTE"));
    // The -1 background shows in four places: the box is checked, the colour button is disabled,
    // its text is "T", and the sample field's style says transparent.
    EXPECT_TRUE(noteBox->isChecked());
    EXPECT_FALSE(w.colourButton("BG")->isEnabled());
    EXPECT_EQ(w.colourButton("BG")->text(), QStringLiteral("T"));
    EXPECT_TRUE(w.findChild<QPlainTextEdit*>(QStringLiteral("TEXTFIELD"))->styleSheet().contains(QStringLiteral("transparent")));
    // Taking the check off replaces -1 with white in the group at once, before OK, and makes the
    // button usable again. The text colour is not touched.
    noteBox->setChecked(false);
    EXPECT_EQ(group.bg, kn::kWhite);
    EXPECT_TRUE(w.colourButton("BG")->isEnabled());
    EXPECT_EQ(kn::swatchColour(w.colourButton("FG")), 0x0000FF);
    // Starts at a value the window doesn't end with, so a missing finished signal fails the check
    // instead of passing by chance.
    int result = -1;
    QObject::connect(&w, &QDialog::finished, [&](int r) { result = r; });
    w.findChild<QPushButton*>(QStringLiteral("CANCEL"))->click();
    // These results are the window's own and run against QDialog's codes, where Accepted is 1 and
    // Rejected is 0. Code that reads the result must not compare it with those names.
    EXPECT_EQ(result, 1);
}

// OK takes the colours (result 0); Cancel, Escape and the close box leave
// them (result 1).
TEST_F(OptionsWindows, TheColourWindowEndsAsCancelByEscapeAndItsCloseBox)
{
    // Each way out is paired with its result. The text also names the case in a failure message.
    const std::pair<const char*, int> ways[] = {{"OK", 0}, {"Cancel", 1}, {"Escape", 1}, {"close box", 1}};
    for (const auto& [way, expected] : ways) {
        SCOPED_TRACE(way);
        kn::ColourGroup group;
        // The window is made with new because WA_DeleteOnClose lets it delete itself, which must
        // not happen to a local object. The guarded pointer tells afterwards whether it is gone.
        QPointer<kn::ColourWindow> w = new kn::ColourWindow(ctx->settings, QStringLiteral("Notes 1"), group, 0, nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        int result = -1;
        QObject::connect(w, &QDialog::finished, [&result](int r) { result = r; });
        // open() shows the dialog and returns, so the loop can go on to press a key or button;
        // exec() would wait here for a user.
        w->open();
        ktest::settle();
        // The comparison goes through string_view because two const char* values would be compared
        // by address, not by their letters.
        if (way == std::string_view("OK") || way == std::string_view("Cancel")) {
            w->findChild<QPushButton*>(way == std::string_view("OK") ? QStringLiteral("OK") : QStringLiteral("CANCEL"))->click();
        } else if (way == std::string_view("Escape")) {
            w->activateWindow();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // The key goes to the widget with the focus, as a real one would, and climbs to the
            // dialog if that widget ignores it. Without a focus widget the window gets it
            // directly. sendEvent() delivers before it returns, so the event may live on the
            // stack.
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w.data(), &press);
        } else {
            w->close();
        }
        ktest::settle();
        EXPECT_EQ(result, expected);
        // After closing, the window may already be deleted or only hidden; both count as ended.
        // The null test comes first so that a deleted window is not asked anything.
        EXPECT_TRUE(!w || !w->isVisible());
    }
}

TEST_F(OptionsWindows, TheChartShowsThirtyThreeColours)
{
    QWidget* chart = kn::openColourChart();
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Standard Windows Colors"));
    // Two labels for each colour: 33 * 2 = 66. A colour added to the chart changes this number by
    // two.
    EXPECT_EQ(chart->findChildren<QLabel*>().size(), 66);
    chart->close();
    ktest::settle();
}

TEST_F(OptionsWindows, HelpFollowsItsEntryPointAndTheChartKeepsItsPlace)
{
    // The services are shared by the windows and outlive them, so the test sets the help entry
    // itself instead of relying on what an earlier test left. With no function there, the help
    // button is disabled.
    kn::optionsServices().helpDoc = {};
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("HELP:2"))->isEnabled());
    w->pressCancel();
    ktest::settle();
    QStringList opened;
    // The function is in place before the second window opens, and that window shows its help
    // button enabled. It only notes the document name, so no help window appears.
    kn::optionsServices().helpDoc = [&](kn::Context&, const QString& doc) { opened << doc; };
    w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    auto* help = w->findChild<QPushButton*>(QStringLiteral("HELP:2"));
    EXPECT_TRUE(help->isEnabled());
    help->click();
    EXPECT_EQ(opened, QStringList(QStringLiteral("Options")));
    w->pressCancel();
    ktest::settle();
    // The function refers to the local list opened, so it must be taken out before the test ends;
    // a later help click would write to a list that no longer exists.
    kn::optionsServices().helpDoc = {};

    QWidget* chart = kn::openColourChart();
    chart->setGeometry(120, 90, 700, 300);
    ktest::settle();
    // The geometry is read back after the events have run, because the window system may adjust
    // what was asked for. The second chart is compared with the place really taken.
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

// What a key press does before it reaches the focus widget: the window's
// shortcuts are tried (exported by QtGui; QtTest sends keys the same way).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

// Holds each drawer number from 1 to 9 once. Loops over it end on drawer 9, so a caller that needs
// another drawer afterwards has to select it again.
constexpr int kButtonOrder[] = {8, 2, 7, 3, 1, 5, 4, 6, 9};

} // namespace

TEST_F(OptionsWindows, TabKeysAndDrawerSwitchesLeaveEveryDrawerItsOwnValues)
{
    // The main window gives the drawers their names before the options open.
    kn::addDrawerNames(ctx->settings, program.tables(), {});
    // A full copy, taken after the names were added. Together with the file's bytes it lets
    // restart() put both memory and disk back, as OK changes both.
    const kn::Settings start = ctx->settings;
    const QByteArray startFile = settingsFile();
    // Both parts are needed: restoring only one would let the second window start from other
    // values than the first. The ASSERT inside leaves just this lambda, not the test.
    auto restart = [&] {
        ctx->settings = start;
        QFile f(kn::appPaths().dataPath + u'/' + kn::settingsFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(startFile);
    };
    auto ok = [](kn::OptionsWindow* w) {
        w->findChild<QPushButton*>(QStringLiteral("OKBUTTON"))->click();
        ktest::settle();
    };

    // OK with no keys and no switches.
    ok(static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {})));
    // The yardstick is what a plain OK writes, not the file at the start, since OK may write names
    // that were only in memory. The last check of this test compares against it.
    const QByteArray untouched = settingsFile();
    restart();

    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    w->show();
    w->activateWindow();
    // Qt matches a window's shortcuts only while that window is active. Without this step the Alt
    // keys would do nothing and the test would prove nothing.
    QApplication::setActiveWindow(w);
    ktest::settle();
    ASSERT_EQ(QApplication::activeWindow(), w);
    QTabWidget* tabs = w->drawerTabs();
    for (const int drawer : kButtonOrder) {
        w->findChild<QPushButton*>(QStringLiteral("DRAWER%1").arg(drawer))->click();
        ASSERT_EQ(w->editedDrawer(), drawer);
        for (int page = 0; page < tabs->count(); ++page) {
            if (!tabs->isTabVisible(page))
                continue;
            tabs->setCurrentIndex(page);
            // The digit key codes follow each other, so subtracting Key_0 gives the digit for the
            // message: Key_4 - Key_0 is 4, shown as "Alt+4". Digits without a tab in this drawer
            // are sent as well.
            for (int key = Qt::Key_1; key <= Qt::Key_9; ++key) {
                qt_sendShortcutOverrideEvent(w, 0, key, Qt::AltModifier);
                // Only a shown page can be chosen.
                EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex())) << drawer << " Alt+" << key - Qt::Key_0;
            }
            // After all switches, each drawer still shows its own name.
            for (const int other : kButtonOrder) {
                // Each click stores the fields of the drawer being left and loads those of the
                // next. If a key had mixed up the edited drawer, a name would turn up in the wrong
                // record here.
                w->findChild<QPushButton*>(QStringLiteral("DRAWER%1").arg(other))->click();
                if (other != kn::kDrawerCount) {
                    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("NS:NNAME"))->text().toStdString(),
                              start.drawers[size_t(other - 1)].nName.toStdString())
                        << "after drawer " << drawer << " page " << page;
                }
            }
            // The inner loop ended on drawer 9, so the outer drawer is selected again before its
            // next page is tried.
            w->findChild<QPushButton*>(QStringLiteral("DRAWER%1").arg(drawer))->click();
        }
    }
    // Within a drawer the shown tabs' keys are all different.
    for (const int drawer : kButtonOrder) {
        w->showDrawer(drawer);
        QStringList keys;
        for (int page = 0; page < tabs->count(); ++page) {
            // mnemonic() reads the key from the ampersand in a text: "E&xit" gives Alt+X, and a
            // text without one gives an empty sequence. Two shown tabs with the same key would
            // make that key ambiguous.
            const QString key = QKeySequence::mnemonic(tabs->tabText(page)).toString();
            if (tabs->isTabVisible(page)) {
                EXPECT_FALSE(key.isEmpty()) << drawer << ' ' << page;
                EXPECT_FALSE(keys.contains(key)) << drawer << ' ' << page;
                keys << key;
            } else {
                EXPECT_TRUE(key.isEmpty()) << drawer << ' ' << page;   // a hidden tab has no key
            }
        }
    }
    ok(w);
    EXPECT_EQ(settingsFile(), untouched);
}

TEST_F(OptionsWindows, TheKeyInEachDrawerButtonsTipChoosesItsDrawer)
{
    // Drawer 3 is not where the backward walk begins: it goes 9, 6, 4, 5, 1, 3, 7, 2, 8, so the
    // first key has to switch as well.
    kn::getNSettings(ctx->settings, 3);
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ktest::settle();
    ASSERT_EQ(QApplication::activeWindow(), w);
    // Walk the buttons backwards so every key changes the page.
    for (auto it = std::rbegin(kButtonOrder); it != std::rend(kButtonOrder); ++it) {
        const int drawer = *it;
        const QString tip = w->findChild<QPushButton*>(QStringLiteral("DRAWER%1").arg(drawer))->toolTip();
        // The last bracket is taken because a drawer's name stands in the tip too and could hold
        // one itself.
        const qsizetype open = tip.lastIndexOf(u'(');
        ASSERT_GE(open, 0) << tip.toStdString();
        QString text = tip.mid(open + 1).chopped(1);   // "F3 key" or "Ctrl-1"
        // Turns the tip's wording into Qt's key text: "F3 key" becomes "F3", and "Ctrl-1" becomes
        // "Ctrl+1".
        text.remove(QStringLiteral(" key")).replace(u'-', u'+');
        const QKeySequence key = QKeySequence::fromString(text);
        ASSERT_EQ(key.count(), 1) << tip.toStdString();
        const QKeyCombination combo = key[0];
        // A true result means that some shortcut took the key; the check of editedDrawer() then
        // shows that it was the right one.
        EXPECT_TRUE(qt_sendShortcutOverrideEvent(w, 0, combo.key(), combo.keyboardModifiers())) << tip.toStdString();
        EXPECT_EQ(w->editedDrawer(), drawer) << tip.toStdString();
    }
    w->findChild<QPushButton*>(QStringLiteral("CANCELBUTTON"))->click();
    ktest::settle();
}

TEST_F(OptionsWindows, TheSystemDefaultsFitAWindowOnA1024By768Screen)
{
    kn::getNSettings(ctx->settings, 9);
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    // The width the window takes on a 1024 x 768 screen.
    w->resize(1024 - 16, 768 - 40);
    w->show();
    ASSERT_EQ(w->editedDrawer(), 9);
    QWidget* system = w->page(QStringLiteral("GLOBAL"));
    ASSERT_TRUE(system);
    // A scroll area keeps its content inside a viewport, so the page's parent is the viewport and
    // the area is one step further up. The tab holds the area, which is why setCurrentWidget()
    // gets that and not the page.
    auto* area = qobject_cast<QScrollArea*>(system->parentWidget()->parentWidget());
    ASSERT_TRUE(area);
    w->drawerTabs()->setCurrentWidget(area);
    ktest::settle();
    ASSERT_TRUE(area->isVisible());
    // The page must be able to shrink to the viewport's width. A scroll bar maximum of 0 then
    // confirms that nothing is left to scroll sideways.
    EXPECT_LE(system->minimumSizeHint().width(), area->viewport()->width());
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    w->findChild<QPushButton*>(QStringLiteral("CANCELBUTTON"))->click();
    ktest::settle();
}

TEST_F(OptionsWindows, EveryDrawersFieldsShowThatDrawersColours)
{
    // Drawer 3's text is navy, the system drawer's green.
    ctx->settings.drawers[2].screenText = 0x800000;
    ctx->settings.drawers[8].screenText = 0x008000;
    // The list holds indexes, so 2 and 8 are drawers 3 and 9. Both flags are cleared so that the
    // drawers' own colours, not defaults, are expected in the fields.
    for (int i : {2, 8}) {
        ctx->settings.drawers[size_t(i)].useDefaultColors = 0;
        ctx->settings.drawers[size_t(i)].noTheme = 0;
    }
    kn::getNSettings(ctx->settings, 3);
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    w->show();
    ktest::settle();
    auto textOf = [w](const char* name) {
        return w->findChild<QLineEdit*>(QLatin1String(name))->palette().color(QPalette::Text);
    };
    // The spin boxes of the page shown, whose fill is the drawer's too.
    auto spinsNotIn = [w](QColor text) {
        // Gathers the names of the visible spin boxes with another text colour, so a failure says
        // which ones are wrong and an empty string means none. Boxes on hidden pages are skipped.
        QStringList wrong;
        for (QAbstractSpinBox* spin : w->findChildren<QAbstractSpinBox*>())
            if (spin->isVisible() && spin->palette().color(QPalette::Text) != text)
                wrong << spin->objectName();
        return wrong.join(u' ').toStdString();
    };
    EXPECT_EQ(textOf("NS:NNAME"), kn::resolvedColour(0x800000));
    EXPECT_EQ(spinsNotIn(kn::resolvedColour(0x800000)), "");
    w->showDrawer(9);
    for (const char* field : {"NS:NNAME", "DEFAULTAPPDIR", "FOLDERAPP", "DEFAULTIMAGEDIR"})
        EXPECT_EQ(textOf(field), kn::resolvedColour(0x008000)) << field;
    EXPECT_EQ(spinsNotIn(kn::resolvedColour(0x008000)), "");
    // Going back has to bring navy again; colours applied once and then left would still be green.
    w->showDrawer(3);
    EXPECT_EQ(textOf("NS:NNAME"), kn::resolvedColour(0x800000));
    EXPECT_EQ(spinsNotIn(kn::resolvedColour(0x800000)), "");
    w->findChild<QPushButton*>(QStringLiteral("CANCELBUTTON"))->click();
    ktest::settle();
}

TEST_F(OptionsWindows, AnImportedThemesColoursShowAtOnce)
{
    // A theme with green text, from drawer 1; drawer 3's text is navy.
    ctx->settings.drawers[0].screenText = 0x008000;
    ctx->settings.drawers[2].screenText = 0x800000;
    for (int i : {0, 2}) {
        ctx->settings.drawers[size_t(i)].useDefaultColors = 0;
        ctx->settings.drawers[size_t(i)].noTheme = 0;
    }
    // Points the theme folder into the test's data and puts the old path back when the test
    // leaves, also when an ASSERT ends it early.
    const QScopedValueRollback<QString> themes(kn::appPaths().themePath, kn::appPaths().dataPath + QStringLiteral("/Themes"));
    kn::makePathDurably(kn::appPaths().themePath);
    const ktest::MessageLogFile log(kn::appPaths().dataPath + QStringLiteral("/messages.log"));
    ASSERT_EQ(kn::exportTheme(ctx->settings, 1, QStringLiteral("Greentext"), kn::appPaths().themePath),
              kn::ThemeOutcome::Done) << log.messages().join(u'|').toStdString();
    kn::getNSettings(ctx->settings, 3);
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    w->show();
    ktest::settle();
    QList<QLineEdit*> fields;
    // Keeps the line edits on pages now shown. Qt's own inner editors, such as those of spin
    // boxes, have names that begin with "qt_" and are left out. The list is made before the import
    // so that the same widgets are checked after it.
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        if (e->isVisibleTo(w) && !e->objectName().startsWith(QLatin1String("qt_")))
            fields << e;
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_EQ(fields.front()->palette().color(QPalette::Text), kn::resolvedColour(0x800000));
    w->findChild<QPushButton*>(QStringLiteral("IMPORTEXPORT"))->click();
    ktest::settle();
    QLineEdit* file = w->findChild<QLineEdit*>(QStringLiteral("LOC:FILENAME"));
    ASSERT_TRUE(file);
    // The theme window is reached through its file name field: window() climbs from the field to
    // the dialog that holds it.
    QDialog* theme = qobject_cast<QDialog*>(file->window());
    theme->findChild<QTabWidget*>(QStringLiteral("SHEET1"))->setCurrentIndex(1);
    file->setText(QStringLiteral("Greentext.xml"));
    theme->findChild<QPushButton*>(QStringLiteral("OKBUTTON"))->click();
    ktest::settle();
    for (QLineEdit* e : fields)
        EXPECT_EQ(e->palette().color(QPalette::Text), kn::resolvedColour(0x008000)) << e->objectName().toStdString();
    w->findChild<QPushButton*>(QStringLiteral("CANCELBUTTON"))->click();
    ktest::settle();
}

TEST_F(OptionsWindows, AfterCancelTheWindowsKeepTheDrawerNames)
{
    // A fresh settings file holds blank names: the defaults come from the
    // main window, also after Cancel read the file again.
    ASSERT_TRUE(kn::readSettingsFile(kn::appPaths().dataPath + u'/' + kn::settingsFileName()).drawers[0].nName.isEmpty());
    kn::MainWindowServices services;
    // Adapts one callback to the other: the options window reports its end without a value, while
    // the main window's takes a number and is given 1. An empty callback is skipped.
    services.options = [](kn::Context& c, QWidget* parent, kn::Done done) {
        kn::openOptionsWindow(c, parent, 0, [done] { if (done) done(1); });
    };
    auto window = std::make_unique<kn::MainWindow>(*ctx, services);
    window->start();
    ktest::settle();
    const QString title = window->windowTitle();
    ASSERT_TRUE(title.endsWith(QStringLiteral("Appointments / Dates"))) << title.toStdString();
    const QString tip = window->control(QStringLiteral("RED"))->toolTip();
    ASSERT_TRUE(tip.startsWith(QStringLiteral("Notes 1"))) << tip.toStdString();

    // Cancel comes first because it reads the blank names back from the file; OK then saves a name
    // cleared by hand. Both must end with the default names in memory.
    for (const char* button : {"CANCELBUTTON", "OKBUTTON"}) {
        static_cast<QPushButton*>(window->control(QStringLiteral("CONFIG")))->click();
        auto* w = window->findChild<kn::OptionsWindow*>();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("NS:NNAME"))->text(), QStringLiteral("Appointments / Dates"));
        if (QLatin1String(button) == QLatin1String("OKBUTTON"))
            w->findChild<QLineEdit*>(QStringLiteral("NS:NNAME"))->clear();   // a name left blank
        w->findChild<QPushButton*>(QLatin1String(button))->click();
        ktest::settle();
        EXPECT_EQ(window->windowTitle().toStdString(), title.toStdString()) << button;
        EXPECT_EQ(window->control(QStringLiteral("RED"))->toolTip().toStdString(), tip.toStdString()) << button;
        for (const kn::DrawerSettings& d : ctx->settings.drawers)
            EXPECT_FALSE(d.nName.trimmed().isEmpty()) << button;
        // Drawer 7 is looked at and drawer 8 selected again, so the next round starts with the
        // same title as the first.
        window->selectDrawer(7);
        EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("Notes 1"))) << button;
        window->selectDrawer(8);
        // A window on a context of its own reads the file, blank names and all.
        kn::LogBrowse* logs = kn::startLogBrowse(program, QStringLiteral("7"), QStringLiteral("0"));
        ASSERT_TRUE(logs);
        EXPECT_TRUE(logs->windowTitle().endsWith(QStringLiteral("-   Notes 1"))) << logs->windowTitle().toStdString();
        logs->close();
        ktest::settle();
    }
    // The main window was given *ctx, so it is destroyed here, before the fixture takes the
    // context down.
    window.reset();
}

TEST_F(OptionsWindows, ALogRangeChangesOnlyItsOwnDrawer)
{
    const QString file = kn::appPaths().dataPath + u'/' + kn::settingsFileName();
    ASSERT_TRUE(kn::readSettingsFile(file).drawers[2].logRange.isEmpty());
    // Drawer 3 keeps a month range of its own.
    ctx->settings.drawers[3].logRange = QStringLiteral("M");
    kn::getNSettings(ctx->settings, 1);
    auto* w = static_cast<kn::OptionsWindow*>(kn::openOptionsWindow(*ctx, nullptr, 0, {}));
    auto radio = [w](const char* letter) {
        return w->findChild<QRadioButton*>(QStringLiteral("LOGRANGE:") + QLatin1String(letter));
    };
    // A blank range opens the month: it shows so.
    EXPECT_TRUE(radio("M")->isChecked());
    w->drawerTabs()->setCurrentIndex(1);
    radio("Y")->click();
    for (const int drawer : kButtonOrder) {
        w->findChild<QPushButton*>(QStringLiteral("DRAWER%1").arg(drawer))->click();
        // Drawer 1 was just set to the year, and a drawer that hides this tab has nothing to show.
        // The others must still show the month, whether it is stored or stands for a blank.
        if (drawer != 1 && w->drawerTabs()->isTabVisible(1)) {
            EXPECT_TRUE(radio("M")->isChecked()) << drawer;
        }
    }
    w->showDrawer(1);
    EXPECT_TRUE(radio("Y")->isChecked());
    w->findChild<QPushButton*>(QStringLiteral("OKBUTTON"))->click();
    ktest::settle();
    const kn::SettingsFileContent saved = kn::readSettingsFile(file);
    ASSERT_EQ(saved.drawers.size(), size_t(kn::kDrawerCount));
    // Drawer 1 has the year, and drawer 4, which is drawers[3], has its own month. The rest stay
    // blank in the file: showing a blank as the month must not store "M".
    for (int drawer = 1; drawer <= kn::kDrawerCount; ++drawer)
        EXPECT_EQ(saved.drawers[size_t(drawer - 1)].logRange.toStdString(),
                  drawer == 1 ? "Y" : drawer == 4 ? "M" : "")
            << drawer;
}
