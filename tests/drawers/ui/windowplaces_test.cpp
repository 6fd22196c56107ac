// Remembered window places over restarts: the main window and its splitter
// bar, and the entry form, each put back where it was left, through the INI
// file, offscreen (whose windows have a frame round their client area).
#include "drawers/categories/ui/categorieswiring.h"
#include "drawers/ui/mainwindow.h"
#include "notes/ui/noteform.h"

#include "../drawerfixture.h"

#include "core/registry/ui/windowplace.h"
#include "core/startup/paths.h"
#include "platform/inifile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

#include <algorithm>

using namespace kn;
using ktest::q;

namespace {

class WindowPlacesTest : public ktest::DrawerFixture {
protected:
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
};

TEST_F(WindowPlacesTest, FiveRestartsLeaveTheMainWindowAndItsSplitterWhereTheyWere)
{
    QRect first;
    int firstSplit = 0;
    for (int start = 0; start < 6; ++start) {
        MainWindow window(*ctx);
        window.start();
        ktest::settle();
        auto* splitter = qobject_cast<QSplitter*>(window.control(q("SPLITREGION")));
        ASSERT_NE(splitter, nullptr);
        if (start == 0) {
            // A place and size on the screen, whole: one sticking out would be
            // moved onto the work area once framed, as a user's is.
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            window.resize(std::min(940, area.width() - 80), std::min(620, area.height() - 80));
            window.move(area.left() + 40, area.top() + 30);
            ktest::settle();
            splitter->setSizes({170, splitter->height() - splitter->handleWidth() - 170});
            ktest::settle();
            first = window.frameGeometry();
            firstSplit = splitter->sizes().front();
            ASSERT_EQ(firstSplit, 170);
        } else {
            EXPECT_EQ(window.frameGeometry(), first) << "start " << start;
            EXPECT_EQ(splitter->sizes().front(), firstSplit) << "start " << start;
        }
        window.shutdown();
        ktest::settle();
    }
}

TEST_F(WindowPlacesTest, AHiddenWindowLeftPartlyOffTheScreenIsPlacedOnIt)
{
    // The main window starts hidden in the tray, at the place it was left
    // (here the bottom-right corner of a larger screen): it comes back whole
    // when it fits, and a window larger than the screen keeps its place.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget fits;
    fits.resize(area.width() / 2, area.height() / 2);
    fits.move(area.right() - 100, area.bottom() - 80);
    keepPlaceOnDesktop(&fits);
    EXPECT_TRUE(area.contains(fits.geometry())) << fits.x() << "," << fits.y();
    // Room is left for the title bar and borders it will get.
    EXPECT_LT(fits.y() + fits.height(), area.bottom() - 4);
    EXPECT_LT(fits.x() + fits.width(), area.right());
    QWidget larger;
    larger.resize(area.width() + 200, area.height());
    larger.move(40, 30);
    keepPlaceOnDesktop(&larger);
    EXPECT_EQ(larger.pos(), QPoint(40, 30));
}

TEST_F(WindowPlacesTest, AStoredPlaceAboveTheScreenComesBackWithItsTitleBarOnIt)
{
    // Places left on a larger screen, or above this one: each window comes
    // back with its title bar inside the work area, also when the window
    // system takes the place given for the client area's corner; one that
    // fits comes back whole, one that lies on the screen stays where it is.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        WindowPlace place;
        bool fits, kept;
    } cases[] = {
        {{120, -300, 400, 300, false}, true, false},
        {{-500, -40, 400, 300, false}, true, false},
        {{area.right() + 200, area.bottom() + 200, 400, 300, false}, true, false},
        {{area.right() - 300, area.top() + 90, 400, 300, false}, true, false},
        {{60, -300, area.width() + 300, area.height() + 100, false}, true, false},
        {{-900, -900, area.width() + 300, 200, false}, true, false},
        {{area.left() + 30, area.top() + 40, 400, 300, false}, true, true},
    };
    for (const Case& c : cases) {
        IniFile ini(appPaths().iniPath);
        ini.putWindowPlace(QStringLiteral("Test:Place"), c.place);
        ini.sync();
        QWidget w;
        restoreWindowPlace(&w, QStringLiteral("Test:Place"));
        const QString where = QString::number(c.place.x) + u',' + QString::number(c.place.y);
        EXPECT_GE(w.x(), area.left()) << where.toStdString();
        EXPECT_GE(w.y(), area.top() + 20) << "room for a title bar hung above it " << where.toStdString();
        EXPECT_LE(w.x(), area.right() - 100) << where.toStdString();
        EXPECT_LE(w.y(), area.bottom() - 100) << where.toStdString();
        if (c.fits) {
            EXPECT_TRUE(area.contains(w.geometry())) << where.toStdString();
        }
        if (c.kept) {
            EXPECT_EQ(w.pos(), QPoint(c.place.x, c.place.y)) << where.toStdString();
        }
        w.show();
        ktest::settle();
        EXPECT_GE(w.frameGeometry().top(), area.top()) << where.toStdString();
    }
}

// A size left on a larger desktop, or written into the file by hand (the main
// window at 100,000 pixels square came back as large as the window system
// allows, 32,767, could not be drawn, and was stored so again at its close):
// the window comes back no larger than the work area, frame and all, and
// what its close stores is a size the screen can show.
TEST_F(WindowPlacesTest, AStoredSizeLargerThanTheDesktopComesBackWithinIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    for (const WindowPlace& place : {WindowPlace{0, 0, 100000, 100000, false}, WindowPlace{-50000, 40, 40000, 300, false}}) {
        const QString where = QString::number(place.width) + u'x' + QString::number(place.height);
        {
            IniFile ini(appPaths().iniPath);
            ini.putWindowPlace(QStringLiteral("Test:Size"), place);
            ini.sync();
        }
        QWidget w;
        restoreWindowPlace(&w, QStringLiteral("Test:Size"));
        w.show();
        ktest::settle();
        EXPECT_TRUE(area.contains(w.frameGeometry())) << where.toStdString() << ": " << w.frameGeometry().width() << "x"
                                                      << w.frameGeometry().height();
        if (place.height == 300) {
            EXPECT_EQ(w.height(), 300) << "a side that fits keeps its length";
        }
        saveWindowPlace(&w, QStringLiteral("Test:Size"));
        const std::optional<WindowPlace> stored = IniFile(appPaths().iniPath).windowPlace(QStringLiteral("Test:Size"));
        ASSERT_TRUE(stored);
        EXPECT_LE(stored->width, area.width()) << where.toStdString();
        EXPECT_LE(stored->height, area.height()) << where.toStdString();
    }
}

TEST_F(WindowPlacesTest, TheEntryFormOpensWhereItWasLeftEveryTime)
{
    MainWindowServices services;
    wireEntryForms(services);
    MainWindow main(*ctx, std::move(services));
    main.start();
    ktest::settle();
    QRect first;
    for (int opening = 0; opening < 6; ++opening) {
        ctx->request = InsertRecord;
        NoteForm* form = openNoteForm(*ctx, &main, {}, 3, 0);
        ASSERT_NE(form, nullptr);
        ktest::settle();
        if (opening == 0) {
            // On the screen, as whole as it fits: a form sticking out would be
            // moved onto the work area once framed, as a user's is.
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            form->move(area.left() + std::max(0, (area.width() - form->frameGeometry().width()) / 2), area.top() + 10);
            ktest::settle();
            first = form->frameGeometry();
        } else {
            EXPECT_EQ(form->frameGeometry(), first) << "opening " << opening;
        }
        form->pressClose();
        ktest::settle();
    }
    main.shutdown();
    ktest::settle();
}

} // namespace
