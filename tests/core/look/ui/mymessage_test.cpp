/*
 * Checks the message box in two ways. Most tests build a MyMessage themselves and read its layout,
 * answer and colours directly; the others call the blocking myMessage(), so whatever is to press
 * or close the box is set up beforehand as a timer that a running event loop will fire. The look,
 * ini path, log variable and message hook are process-wide, and the fixture resets them around the
 * tests.
 */
#include "core/look/ui/mymessage.h"
#include "core/startup/paths.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>

using namespace kn;

namespace {

// Fills the members by position, so their order in MessageRequest matters. The third is left empty
// and those after the fifth keep their defaults; tests that need one, such as icon or closeButton,
// set it by name afterwards.
MessageRequest request(const QString& text, const QString& buttons = {}, int defaultButton = 0)
{
    return MessageRequest{text, QStringLiteral("Caption"), {}, buttons, defaultButton};
}

// Runs `act` on the box as soon as it is shown by showMyMessage() / myMessage().
void whenShown(std::function<void(MyMessage*)> act)
{
    // A zero timer fires only once an event loop runs, so call this before the blocking call. The
    // callback is copied into the timer because whenShown() has returned by then; what it captures
    // by reference must outlive the myMessage() call.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<MyMessage*>(w); box && box->isVisible()) {
                act(box);
                return;
            }
        }
        ADD_FAILURE() << "no message box shown";
        // Closing the modal window ends the loop it holds, so a wrong kind of window fails the
        // test instead of hanging it.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

class MyMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("KESTRELON_MESSAGE_LOG");
        appPaths().iniPath.clear();
        resetMessageLook();
        installMyMessage();
    }
    // Runs after a failed ASSERT too, so a log or ini path in one test's temporary folder does not
    // reach the next test, and the hook is emptied again.
    void TearDown() override
    {
        qunsetenv("KESTRELON_MESSAGE_LOG");
        appPaths().iniPath.clear();
        setMessageHook({});
    }
};

TEST_F(MyMessageTest, YesNoShowsBothInOneCentredRowAndAnswersTheirBits)
{
    const QString yesNo = messageButtons(MessageButton::Yes | MessageButton::No);
    // Yes stands at position 2 and No at position 5, but the answer is the flag of the button, not
    // its position.
    for (int pick : {2, 5}) {
        QStringList labels;
        int rowY = -1;
        whenShown([&](MyMessage* box) {
            for (QPushButton* b : box->shownButtons()) {
                labels << b->text();
                if (rowY < 0)
                    rowY = b->y();
                EXPECT_EQ(b->y(), rowY);
            }
            const QList<QPushButton*> shown = box->shownButtons();
            const int left = shown.first()->x();
            // The right margin runs from the last button's right edge to the box edge. In a box
            // 300 wide with buttons from 60 to 238 the margins are 60 and 62, within the 6 pixels
            // allowed.
            const int right = box->width() - (shown.last()->x() + shown.last()->width());
            EXPECT_LE(std::abs(left - right), 6) << "row not centred";
            box->button(pick)->click();
        });
        const int answer = myMessage(QStringLiteral("Delete the entry?"), QStringLiteral("Warning"), {}, yesNo);
        EXPECT_EQ(labels, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
        EXPECT_EQ(answer, pick == 2 ? MessageButton::Yes : MessageButton::No);
    }
}

TEST_F(MyMessageTest, LabelListAnswersItsIndexAndHidesTheOtherPositions)
{
    MyMessage box(request(QStringLiteral("Keep changes?"), QStringLiteral("&Save|&Discard|Cancel")));
    // A hidden window's children count as not visible, so the checks on positions 4 to 8 mean
    // something only once the box is shown.
    box.show();
    ASSERT_EQ(box.shownButtons().size(), 3);
    EXPECT_EQ(box.button(2)->text(), QStringLiteral("&Discard"));
    EXPECT_TRUE(box.button(2)->icon().isNull());
    for (int p = 4; p <= 8; ++p)
        EXPECT_FALSE(box.button(p)->isVisible());
    box.button(3)->click();
    EXPECT_EQ(box.answer(), 3);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(MyMessageTest, OneLineIsCentredWithoutToggles)
{
    MyMessage box(request(QStringLiteral("Saved")));
    box.show();
    EXPECT_TRUE(box.laidOut().oneLine);
    EXPECT_FALSE(box.upDownToggle()->isVisible());
    EXPECT_FALSE(box.leftRightToggle()->isVisible());
    EXPECT_EQ(box.textControl()->document()->defaultTextOption().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    ASSERT_EQ(box.shownButtons().size(), 1);
    EXPECT_EQ(box.shownButtons().first()->text(), QStringLiteral("&OK"));
}

TEST_F(MyMessageTest, ThirtyLinesScrollAndTheToggleSwitchesIt)
{
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    MyMessage box(request(lines.join(u'|')));
    box.show();
    EXPECT_EQ(box.laidOut().lineCount, 30);
    EXPECT_EQ(box.laidOut().shownLines, 18);
    EXPECT_TRUE(box.verticalScroll());
    QPlainTextEdit* text = box.textControl();
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
    ASSERT_TRUE(box.upDownToggle()->isVisible());
    // The text area holds the 18 shown lines.
    const int lineHeight = text->fontMetrics().lineSpacing();
    // With a line spacing of 17 the view must be 306 to 339 pixels high: 18 whole lines, with less
    // than two lines to spare.
    EXPECT_GE(text->viewport()->height(), 18 * lineHeight);
    EXPECT_LT(text->viewport()->height(), 20 * lineHeight);

    box.upDownToggle()->click();
    EXPECT_FALSE(box.verticalScroll());
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    box.upDownToggle()->click();
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The horizontal toggle stops wrapping and shows the bar.
    box.leftRightToggle()->click();
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(MyMessageTest, LongLinesWidenTheBoxAndItsLinesWrap)
{
    MyMessage narrow(request(QStringLiteral("short|text")));
    MyMessage wide(request(QString(400, u'w') + QStringLiteral("|second")));
    // The two boxes differ only in their text, and the short one is the measure: the whole
    // difference in width must be the extra width the wide one reports.
    EXPECT_EQ(wide.width() - narrow.width(), wide.laidOut().extraWidth);
    EXPECT_GT(wide.laidOut().extraWidth, 0);
    EXPECT_GT(wide.laidOut().lineCount, 2) << "the 400-character line should wrap";
}

TEST_F(MyMessageTest, SixButtonsMakeASecondRow)
{
    MyMessage box(request(QStringLiteral("a|b"), QStringLiteral("1|2|3|4|5|6")));
    box.show();
    const QList<QPushButton*> shown = box.shownButtons();
    ASSERT_EQ(shown.size(), 6);
    EXPECT_GT(shown[5]->y(), shown[4]->y());
    EXPECT_LE(shown[5]->geometry().bottom(), box.height());
}

TEST_F(MyMessageTest, ClosingWithoutAButtonAnswersTheDefault)
{
    for (int defaultButton : {0, 4}) {
        whenShown([](MyMessage* box) { box->close(); });
        EXPECT_EQ(myMessage(QStringLiteral("Quit?"), QStringLiteral("Halt"), {},
                            MessageButton::Yes | MessageButton::No, defaultButton),
                  defaultButton);
    }
    // Escape too; the default button holds the focus.
    MyMessage box(request(QStringLiteral("Quit?"), QStringLiteral("6"), 4));
    box.show();
    // The default is given as an answer, not as a position: "6" asks for Yes (2) and No (4), and a
    // default of 4 marks the No button at position 5.
    EXPECT_TRUE(box.button(5)->isDefault());
    box.reject();
    EXPECT_EQ(box.answer(), 4);
    // A delete question: Enter says Yes, Escape says No.
    MessageRequest q = request(QStringLiteral("Delete?"), QStringLiteral("6"), 2);
    q.closeButton = 4;
    MyMessage ask(q);
    ask.show();
    EXPECT_TRUE(ask.button(2)->isDefault());
    ask.reject();
    EXPECT_EQ(ask.answer(), 4);
}

TEST_F(MyMessageTest, WorkerThreadGetsTheBoxOnTheGuiThread)
{
    QThread* boxThread = nullptr;
    int answer = -1;
    QEventLoop loop;
    QThread* worker = QThread::create([&answer] {
        answer = myMessage(QStringLiteral("Sent"), QStringLiteral("Mail"), {}, QStringLiteral("Fine|Retry"));
    });
    // The worker finishes only after its myMessage() call has returned, so this loop keeps the GUI
    // thread serving events until the box has been answered. Connected before start() so the
    // signal cannot be missed.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    // The box appears at no known moment, so a repeating timer looks for it; whenShown() fires
    // once and could come too early. The timer runs on this thread, where widgets may be touched.
    QObject::connect(&poll, &QTimer::timeout, [&boxThread] {
        if (auto* box = qobject_cast<MyMessage*>(QApplication::activeModalWidget())) {
            boxThread = box->thread();
            box->button(2)->click();
        }
    });
    poll.start(5);
    worker->start();
    loop.exec();
    delete worker;
    EXPECT_EQ(boxThread, QApplication::instance()->thread());
    EXPECT_EQ(answer, 2);
}

TEST_F(MyMessageTest, ResizingKeepsButtonsCentredAndGrowsTheText)
{
    MyMessage box(request(QStringLiteral("a|b")));
    box.show();
    const QSize start = box.size();
    const QRect text = box.textControl()->geometry();
    const QRect ok = box.shownButtons().first()->geometry();
    // 100 wider and 60 taller: the text's right and bottom edges move by the full amounts, while
    // the button moves down 60 and right by half of 100, which keeps it centred.
    box.resize(start + QSize(100, 60));
    EXPECT_EQ(box.textControl()->geometry(), text.adjusted(0, 0, 100, 60));
    EXPECT_EQ(box.shownButtons().first()->geometry(), ok.translated(50, 60));
    EXPECT_EQ(box.minimumSize(), start);
}

TEST_F(MyMessageTest, KeepsItsPlaceInTheIniFile)
{
    ktest::TempDataDir dir;
    appPaths().iniPath = dir.file(QStringLiteral("Kestrelon.ini"));
    {
        MyMessage box(request(QStringLiteral("first")));
        box.show();
        box.move(40, 30);
        box.button(1)->click();
    }
    {
        QSettings ini(appPaths().iniPath, QSettings::IniFormat);
        EXPECT_EQ(ini.value(QStringLiteral("MyMessage/XPos")).toInt(), 40);
        EXPECT_EQ(ini.value(QStringLiteral("MyMessage/YPos")).toInt(), 30);
    }
    MyMessage again(request(QStringLiteral("second")));
    again.show();
    EXPECT_EQ(again.pos(), QPoint(40, 30));
}

TEST_F(MyMessageTest, LookSetsTextFontAndColours)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"), 13);
    // Set before the box is built: the box is not shown in this test, so the look has to be taken
    // up during construction.
    setMessageLook({font, QColor(Qt::darkRed), QColor(Qt::yellow)});
    MyMessage box(request(QStringLiteral("coloured")));
    EXPECT_EQ(box.textControl()->font().pointSize(), 13);
    EXPECT_EQ(box.textControl()->palette().color(QPalette::Text), QColor(Qt::darkRed));
    EXPECT_EQ(box.textControl()->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(Qt::yellow));
}

TEST_F(MyMessageTest, MessageLogAnswersWithoutShowing)
{
    ktest::TempDataDir dir;
    const QString log = dir.file(QStringLiteral("messages.log"));
    qputenv("KESTRELON_MESSAGE_LOG", log.toLocal8Bit());
    bool shown = false;
    QTimer watch;
    // Were a box shown, its loop would run this and close it.
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<MyMessage*>(w) && w->isVisible()) {
                shown = true;
                w->close();
            }
        }
    });
    watch.start(0);
    EXPECT_EQ(myMessage(QStringLiteral("Replace it?"), QStringLiteral("Question"), {},
                        MessageButton::Yes | MessageButton::No | MessageButton::Cancel, MessageButton::Cancel),
              MessageButton::Cancel);
    EXPECT_EQ(myMessage(QStringLiteral("Done"), QStringLiteral("Info"), {}, QStringLiteral("Fine|Later")), 1);
    // myMessage() should have returned without running a loop, so the watch timer gets its turn
    // here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per message: caption, text and buttons, parted by tabs. Buttons asked for as flags
    // are written as their labels.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("Question\tReplace it?\t&Yes|&No|&Cancel\nInfo\tDone\tFine|Later\n"));
}

TEST_F(MyMessageTest, TheSignStandsLeftOfTheTextAndTogglesLookLikeButtons)
{
    MessageRequest asked = request(QStringLiteral("Clear existing tags?|A second line|and a third"), QStringLiteral("6"));
    // Built before the icon is set, so both boxes come from the same request but for the sign, and
    // any gain in width is the sign's.
    MyMessage plain(asked);
    asked.icon = QStringLiteral("Question");
    MyMessage box(asked);
    box.show();
    auto* sign = box.findChild<QLabel*>(QStringLiteral("ICON"));
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->pixmap().isNull());
    EXPECT_LE(sign->geometry().right(), box.textControl()->geometry().left());
    EXPECT_GT(box.width(), plain.width());
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("ICON")), nullptr);
    // The toggles are raised buttons with a picture, not bare glyphs.
    for (QToolButton* t : {box.upDownToggle(), box.leftRightToggle()}) {
        EXPECT_FALSE(t->autoRaise());
        EXPECT_TRUE(t->text().isEmpty());
        EXPECT_FALSE(t->icon().isNull());
    }
    // "Yes" and "No" carry their icons.
    EXPECT_FALSE(box.shownButtons().front()->icon().isNull());
    if (const QString dir = qEnvironmentVariable("KESTRELON_SHOTS"); !dir.isEmpty())
        box.grab().save(dir + QStringLiteral("/message-question.png"));
}

TEST_F(MyMessageTest, AWindowThatClosedWithTheKeysLeavesTheBoxToItsCaller)
{
    QWidget main;
    main.show();
    QWidget beside;   // opened later, beside the main window (the help topics at start)
    beside.show();
    QDialog run(&main);
    run.show();
    run.activateWindow();
    QElapsedTimer waited;
    waited.start();
    // The window system activates a window in its own time, so events are served until it has, for
    // at most 60 seconds.
    while (QApplication::activeWindow() != &run && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(QApplication::activeWindow(), &run);
    // The run's window closes before its end box; the window system has not
    // yet given the keys to any window.
    run.hide();
    QApplication::setActiveWindow(nullptr);
    // No window is active now; the answer is the parent of the closed dialog, although the window
    // opened later is shown too.
    EXPECT_EQ(messageOwner(), &main);
    main.hide();
    EXPECT_EQ(messageOwner(), &beside) << "with no caller shown, a shown window";
}

} // namespace
