// A file, folder or font choice, or a message box, open over a window while
// the program ends (its "Shutdown main window", the tray's exit), the desktop
// session ends or "Close all windows" closes the window: nothing crashes, no
// window is used after it went, nothing is asked while the program ends, and
// what the window holds ends as it would had the user closed the choice first.
#include "app/programend.h"
#include "app/programwiring.h"
#include "core/look/message.h"
#include "core/look/ui/mymessage.h"
#include "core/registry/registry.h"
#include "core/startup/paths.h"
#include "drawers/drawerfixture.h"
#include "drawers/reminders/ui/reminderssound.h"
#include "drawers/ui/mainwindow.h"
#include "platform/ui/sessionend.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <ostream>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace kn;
using ktest::q;

namespace {

// The end of a window's life that comes while its choice is open.
enum class Ending {
    Session,    // the session manager's request: the close-down runs inside it
    Program,    // "Shutdown main window": the event loop ends, then the close-down
    CloseAll,   // "Close all windows" in the threads view
};

// A choice left open and the end that comes: printed by its words, so that
// the cases are named alike in every build (a pointer's value is not).
struct EndCase {
    const char* choice;
    Ending how;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    static const char* const ends[] = {"the session's end", "the program's end", "close all windows"};
    *out << c.choice << " at " << ends[int(c.how)];
}

QWidget* openChoice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QFileDialog*>(w) || qobject_cast<QFontDialog*>(w) || qobject_cast<MyMessage*>(w)))
            return w;
    return nullptr;
}

// A shown control of the window the user works in: the newest modal window
// first, then every shown window, the newest first.
template <class T>
T* shownChild(const char* name)
{
    QWidgetList windows = QApplication::topLevelWidgets();
    std::reverse(windows.begin(), windows.end());
    if (QWidget* modal = QApplication::activeModalWidget())
        windows.prepend(modal);
    for (QWidget* w : windows)
        if (T* c = w->isVisible() ? w->findChild<T*>(QLatin1String(name)) : nullptr; c && c->isVisible())
            return c;
    return nullptr;
}

class NestedDialogs : public ktest::DrawerFixture, public ::testing::WithParamInterface<EndCase> {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        appPaths().themePath = dir.file(q("Themes"));
        program.mainThread = ctx->threadNumber();
        // Once the program runs, every box shows as the program shows it;
        // those asked once the end has begun are counted.
        setMessageHook([this](const MessageRequest& r) {
            if (!running)
                return r.defaultButton;
            asked << r.caption + u'/' + r.text;
            askedWhileEnding += ending ? 1 : 0;
            return showMyMessage(r, messageOwner());
        });
        main = new MainWindow(*ctx, wireProgram(program, sound));
        main->start();
        main->show();
        end = std::make_unique<ProgramEnd>(*main, *ctx);
        installSessionEndHandler(&handlerOwner, [this] { end->closeDown(q("session ends")); });
    }
    void TearDown() override
    {
        end.reset();
        delete main.data();
        ktest::settle();
        setMessageHook({});
        setProgramEnding(false);
        DrawerFixture::TearDown();
    }

    // Runs the program's event loop: `open` opens a window and its choice;
    // once the choice shows, `whileOpen` runs inside the choice's own loop.
    // Returns when the event loop has ended and the program's last steps ran.
    void runProgram(const std::function<void()>& open, const std::function<void(QWidget* choice)>& whileOpen)
    {
        bool openReturned = false;
        running = true;
        QTimer::singleShot(0, qApp, [&] {
            open();
            openReturned = true;
        });
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
            if (QWidget* choice = openChoice()) {
                poll.stop();
                whileOpen(choice);
            }
        });
        poll.start();
        bool timedOut = false;
        QTimer::singleShot(60000, qApp, [&] {
            timedOut = true;
            QApplication::exit(1);
        });
        QApplication::exec();
        ASSERT_FALSE(timedOut);
        EXPECT_TRUE(openReturned);
        end->saveSettingsOnce();
    }

    // Ends the program or the windows; the program's end follows close-all
    // once the windows have had their turn.
    void bringEnd(Ending how)
    {
        ending = true;
        switch (how) {
        case Ending::Session: end->closeDown(q("session ends")); break;
        case Ending::Program: main->findChild<QAction*>(q("CloseSelected"))->trigger(); break;
        case Ending::CloseAll:
            // The program ends once every window but the main one has gone
            // (the test's cap ends it otherwise).
            closeAllThreads(*ctx);
            waitForOthersToClose();
            break;
        }
    }

    void waitForOthersToClose()
    {
        QTimer::singleShot(10, qApp, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != main)
                    return waitForOthersToClose();
            bringEnd(Ending::Program);
        });
    }

    QString settingsFile() const
    {
        QFile f(dir.file(q("Kestrelon.xml")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    int entryCount()
    {
        Cursor<NotesRecord> c(program.storage(), NotesRecord::def(), q("Notes"));
        return int(c.count());
    }

    ReminderSoundPlayer sound;
    QPointer<MainWindow> main;
    std::unique_ptr<ProgramEnd> end;
    QObject handlerOwner;
    QStringList asked;
    int askedWhileEnding = 0;
    bool ending = false;
    bool running = false;
};

void click(const char* name)
{
    QAbstractButton* b = shownChild<QAbstractButton>(name);
    ASSERT_TRUE(b) << name;
    b->click();
}

void type(const char* field, const QString& text)
{
    QLineEdit* e = shownChild<QLineEdit>(field);
    ASSERT_TRUE(e) << field;
    e->setText(text);
}

// How each window opens its choice, from the main window's buttons, with a
// text typed and not yet taken; and whether the drawer name typed in the
// options window reaches the settings file when the user closes the choice
// and then the program ends (the theme window takes the fields as it opens).
struct ChoiceCase {
    std::function<void()> open;
    bool nameKept = false;
};

const std::map<std::string, ChoiceCase>& choiceCases()
{
    static const auto options = [] {
        click("CONFIG");
        type("NS:NNAME", q("Garden"));
    };
    static const std::map<std::string, ChoiceCase> cases{
        {"note font", {[] { options(); click("REDFONT:B"); }}},
        {"document folder", {[] { options(); click("LK:NS:DOCDIR"); }}},
        {"theme file",
         {[] {
              options();
              click("IMPORTEXPORT");
              shownChild<QTabWidget>("SHEET1")->setCurrentIndex(1);
              type("LOC:FILENAME", q("Autumn"));
              click("LOOKUPIMPORT");
          },
          true}},
        {"contacts to import",
         {[] {
             click("PHONE");
             click("IMPORTEXPORT");
             click("IMPORT");
         }}},
        // A box over a window of a context of its own: the quick note saved
        // without a title.
        {"quick note box",
         {[] {
             click("BLANKNOTE");
             QPlainTextEdit* text = shownChild<QPlainTextEdit>("NNOTE");
             QApplication::setActiveWindow(text->window());   // as the user's click on it makes it
             text->setPlainText(q("Buy seeds"));
             click("SAVENOTE");
         }}},
    };
    return cases;
}

TEST_P(NestedDialogs, TheEndClosesTheChoiceAsTheUserWould)
{
    const auto& [name, how] = GetParam();
    const ChoiceCase& c = choiceCases().at(name);
    const int entries = entryCount();
    const auto end = how;
    runProgram(c.open, [&](QWidget*) { bringEnd(end); });
    EXPECT_EQ(askedWhileEnding, 0) << asked.join(u'\n').toStdString();
    EXPECT_EQ(settingsFile().contains(q("Garden")), c.nameKept);
    EXPECT_FALSE(settingsFile().contains(q("Autumn")));
    EXPECT_EQ(entryCount(), entries) << "the quick note is closed unsaved, as by its close box";
}

INSTANTIATE_TEST_SUITE_P(Ends, NestedDialogs,
                         ::testing::Values(EndCase{"note font", Ending::Session}, EndCase{"note font", Ending::Program},
                                           EndCase{"document folder", Ending::Session},
                                           EndCase{"document folder", Ending::Program},
                                           EndCase{"theme file", Ending::Session}, EndCase{"theme file", Ending::Program},
                                           EndCase{"contacts to import", Ending::Session},
                                           EndCase{"contacts to import", Ending::Program},
                                           EndCase{"quick note box", Ending::Session},
                                           EndCase{"quick note box", Ending::Program},
                                           EndCase{"quick note box", Ending::CloseAll}));

} // namespace
