// The windows on a desktop with a window manager (an Xvfb screen of
// 1024 x 768 with openbox, started by ondesktop.sh): every window with a place
// of its own, opened and closed ten times, comes back to the pixel where it
// was left, and again when the program starts anew; desktop notes (and the
// reminders that pop them up) step aside so that no title bar is covered;
// a message box is a dialog of its owner asking for a close box only.
#include "app/windows/windowlist.h"
#include "core/look/ui/mymessage.h"
#include "core/startup/paths.h"
#include "drawers/viewers/ui/desktopnote.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <map>

using namespace kn;
using ktest::q;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& p, std::ostream* os)
{
    *os << p.x() << "," << p.y();
}
QT_END_NAMESPACE

namespace {

// Lets the window system answer until `done` holds, for at most a minute.
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return true;
}

class OnTheDesktop : public ktest::AllWindows {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb" || qEnvironmentVariableIsEmpty("KTEST_DESKTOP_DIR"))
            GTEST_SKIP() << "runs under ondesktop.sh";
        // The pointer rests below every window, on the panel's strip: a
        // window opened under it would get a tooltip of the control it lands
        // on once the hover delay passes, a new top-level window that a busy
        // machine could let show while the window opened is looked for.
        QCursor::setPos(ktest::kWorkArea.right(), ktest::kWorkArea.bottom() + 12);
        AllWindows::SetUp();
        // The INI file outlives the run: the second run is the program started anew.
        appPaths().iniPath = QDir(qEnvironmentVariable("KTEST_DESKTOP_DIR")).filePath(q("Kestrelon.ini"));
    }
    static QString placesFile() { return QDir(qEnvironmentVariable("KTEST_DESKTOP_DIR")).filePath(q("places.txt")); }
    static bool firstRun() { return qEnvironmentVariable("KTEST_DESKTOP_PHASE") != u"2"; }

    // The window `open` shows, once the window manager has framed it; when
    // there is none, the test's output says why.
    QWidget* framed(const std::function<void()>& open)
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        QPointer<QWidget> w = opened(open);
        const QString what = w ? describe(w) : QString();
        const bool ok = w && waitUntil([&w] {
            return !w || (w->testAttribute(Qt::WA_Mapped) && w->frameGeometry() != w->geometry());
        });
        if (ok && w)
            return w;
        if (!w)
            std::printf("framed: %s\n", what.isEmpty() ? "no new window" : qPrintable(what + u" went before it was framed"));
        else
            std::printf("framed: %s was not framed within a minute\n", qPrintable(what));
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() || !before.contains(t))
                std::printf("  %s %s\n", before.contains(t) ? "old" : "new", qPrintable(describe(t)));
        return nullptr;
    }
    static QString describe(QWidget* w)
    {
        const auto rect = [](const QRect& r) { return q("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
        return QString::fromLatin1(w->metaObject()->className()) + u" \"" + w->objectName() + u"\" \"" + w->windowTitle()
            + q("\" type 0x%1").arg(int(w->windowType()), 0, 16) + (w->isVisible() ? u" shown" : u" hidden")
            + (w->testAttribute(Qt::WA_Mapped) ? u" mapped" : u"") + u" at " + rect(w->geometry()) + u" frame "
            + rect(w->frameGeometry()) + (QApplication::activeWindow() == w ? u" active" : u"");
    }
    // Closes every window and waits until each is gone.
    void closeAllAndWait()
    {
        closeAll();
        waitUntil([this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &host && (w->isVisible() || w->testAttribute(Qt::WA_DeleteOnClose)))
                    return false;
            return true;
        });
    }
};

TEST_F(OnTheDesktop, PlacedWindowsComeBackToThePixel)
{
    std::map<std::string, QPoint> left;
    if (!firstRun()) {
        QFile f(placesFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the first run left no places";
        while (!f.atEnd()) {
            const QList<QByteArray> parts = f.readLine().trimmed().split('\t');
            if (parts.size() == 3)
                left[parts[0].toStdString()] = QPoint(parts[1].toInt(), parts[2].toInt());
        }
    }
    QFile out(placesFile());
    if (firstRun()) {
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    std::map<QString, QPoint> leftInSection;
    int k = 0;
    for (const ktest::WindowCase& wc : windowList()) {
        if (wc.place.isEmpty())
            continue;
        SCOPED_TRACE(wc.name);
        ++k;
        if (!firstRun()) {
            // The program started anew: each window opens where it was left.
            if (!left.count(wc.name)) {
                ADD_FAILURE() << wc.name << " has no place from the first run";
                continue;
            }
            QPointer<QWidget> w = framed(wc.open);
            if (!w) {
                ADD_FAILURE() << wc.name << " did not open";
                closeAllAndWait();
                continue;
            }
            EXPECT_EQ(w->frameGeometry().topLeft(), left[wc.name]) << wc.name << " after a restart";
            closeAllAndWait();
            continue;
        }
        QPointer<QWidget> w = framed(wc.open);
        if (!w) {
            ADD_FAILURE() << wc.name << " did not open";
            closeAllAndWait();
            continue;
        }
        // A place of its own, where the whole window fits.
        const QSize size = w->frameGeometry().size();
        const QPoint place(std::clamp(20 + 13 * k, 0, std::max(0, ktest::kWorkArea.width() - size.width())),
                           std::clamp(40 + 7 * k, 0, std::max(0, ktest::kWorkArea.height() - size.height())));
        w->move(place);
        EXPECT_TRUE(waitUntil([&w, place] { return !w || w->frameGeometry().topLeft() == place; }))
            << wc.name << " could not be moved";
        closeAllAndWait();
        for (int round = 1; round <= 10; ++round) {
            w = framed(wc.open);
            if (!w) {
                ADD_FAILURE() << wc.name << " did not open again, round " << round;
                closeAllAndWait();
                break;
            }
            EXPECT_EQ(w->frameGeometry().topLeft(), place) << wc.name << ", round " << round;
            closeAllAndWait();
        }
        leftInSection[wc.place] = place;
    }
    // Windows that share a section (the entry and contact forms) open where
    // the last of them was left.
    for (const ktest::WindowCase& wc : windowList())
        if (leftInSection.count(wc.place)) {
            const QPoint p = leftInSection[wc.place];
            out.write(QByteArray(wc.name) + '\t' + QByteArray::number(p.x()) + '\t' + QByteArray::number(p.y()) + '\n');
        }
}

// The title bar of each earlier note stays uncovered by every later one,
// whatever their sizes: the third note is a contact's, wider with its name
// and contact tab.
TEST_F(OnTheDesktop, NotesStepAsideSoNoTitleBarIsCovered)
{
    NotesRecord wide;
    wide.nDate = 2;
    wide.nName = q("Montgomery-Whitfield, Constance Araminta");
    wide.phoneNumber = q("2025550143");
    wide.cellNumber = q("2025550112");
    wide.address1 = q("1200 Northfield Road West");
    wide.city = q("Brackley");
    std::vector<QPointer<QWidget>> notes;
    for (int i = 0; i < 5; ++i) {
        const int32_t id = i == 2 ? addEntry(wide) : addEntry(2, q("Note %1").arg(i + 1));
        QPointer<QWidget> w = framed([this, id, i] { startDesktopNote(program, block(id, q("Note %1").arg(i + 1))); });
        ASSERT_TRUE(w) << "note " << i + 1 << " did not open";
        notes.push_back(w);
    }
    EXPECT_NE(notes[2]->frameGeometry().size(), notes[1]->frameGeometry().size()) << "the contact's note is not of its own size";
    // KTEST_WINDOW_PICTURES=<folder> keeps a picture of the screen to look at.
    if (const QString pictures = qEnvironmentVariable("KTEST_WINDOW_PICTURES"); !pictures.isEmpty()) {
        waitUntil([] { return true; });
        QGuiApplication::primaryScreen()->grabWindow(0).save(pictures + q("/desktop_notes.png"));
    }
    for (size_t i = 0; i < notes.size(); ++i) {
        const QRect frame = notes[i]->frameGeometry();
        EXPECT_TRUE(ktest::kWorkArea.adjusted(0, 0, 0, 24).contains(frame)) << "note " << i + 1 << " off the screen";
        const QRect title(frame.topLeft(), QSize(frame.width(), notes[i]->geometry().top() - frame.top()));
        for (size_t j = i + 1; j < notes.size(); ++j)
            EXPECT_FALSE(notes[j]->frameGeometry().intersects(title))
                << "note " << j + 1 << " at " << notes[j]->frameGeometry().x() << "," << notes[j]->frameGeometry().y()
                << " covers the title bar of note " << i + 1 << " at " << frame.x() << "," << frame.y();
    }
}

// What the window system knows of a window: its type, owner, hints and the
// actions the window manager allows.
QString windowProperties(QWidget* w)
{
    QProcess xprop;
    xprop.start(q("xprop"), {q("-id"), QString::number(w->winId()), q("_NET_WM_ALLOWED_ACTIONS"), q("_NET_WM_WINDOW_TYPE"),
                             q("WM_TRANSIENT_FOR"), q("_MOTIF_WM_HINTS")});
    xprop.waitForFinished(60000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

// A message box is a dialog of a window of the program, and asks the window
// manager for moving, resizing and closing only. (openbox offers minimise on
// every dialog whatever it asks, and maximise on every window that can be
// resized, as the box can.)
TEST_F(OnTheDesktop, AMessageBoxIsADialogOfItsOwnerAskingForACloseBoxOnly)
{
    host.activateWindow();
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "owner given" : "owner found");
        QWidget* owner = given ? &host : messageOwner();
        ASSERT_EQ(owner, &host);
        QPointer<QWidget> box = framed([owner] {
            auto* m = new MyMessage({q("A line of text"), q("Note"), {}, {}, 0, 0}, owner);
            m->setAttribute(Qt::WA_DeleteOnClose);
            m->open();
        });
        ASSERT_TRUE(box);
        const QString props = windowProperties(box);
        EXPECT_TRUE(props.contains(u"_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG")) << props.toStdString();
        EXPECT_TRUE(props.contains(q("WM_TRANSIENT_FOR(WINDOW): window id # 0x%1").arg(host.winId(), 0, 16)))
            << props.toStdString();
        // Motif functions: resize 2, move 4, close 32; no minimise (8) or maximise (16).
        EXPECT_TRUE(props.contains(u"_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x26,")) << props.toStdString();
        EXPECT_TRUE(props.contains(u"_NET_WM_ACTION_CLOSE")) << props.toStdString();
        closeAllAndWait();
    }
}

} // namespace
