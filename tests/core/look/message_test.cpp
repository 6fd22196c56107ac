/*
 * Checks message boxes without showing a window: how the given text and button string become lines
 * and buttons, what a close or an unattended run answers, and where the layout puts things. Layout
 * tests feed hand-made measures to layoutMessage, so the expected positions are plain sums that
 * depend on no font. The last group calls myMessage itself, whose result depends on a hook and an
 * environment variable shared by the whole process; its fixture resets them so that one test does
 * not disturb the next.
 */
#include "core/look/message.h"
#include "support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// The text as a caller passes it, and the text the box is expected to show.
struct TextCase {
    const char16_t* given;
    QString shown;
};

// A bar becomes a line break and "<9>" a tab. Blanks are trimmed before that replacement: in "  |
// inner spaces stay |  " the outer blanks go, but the breaks and the blanks inside them remain,
// and tabs written as "<9>" survive at the start. An unfinished "<9" is left as it stands.
TEST(MessageText, LineBreaksTabsAndTrimming)
{
    const TextCase cases[] = {
        {u"One line", QStringLiteral("One line")},
        {u"First|Second", QStringLiteral("First\nSecond")},
        {u"Can not create x||Proper security level is required!",
         QStringLiteral("Can not create x\n\nProper security level is required!")},
        {u"Name<9>Value", QStringLiteral("Name\tValue")},
        {u"<9><9>x<9", QStringLiteral("\t\tx<9")},
        {u"   padded text  ", QStringLiteral("padded text")},
        {u"  | inner spaces stay |  ", QStringLiteral("\n inner spaces stay \n")},
        {u"", QString()},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(messageText(QString::fromUtf16(c.given)), c.shown) << QString::fromUtf16(c.given).toStdString();
}

// Tries one text over the limit and one exactly at it.
TEST(MessageText, CutAtFiveThousandCharacters)
{
    EXPECT_EQ(messageText(QString(6000, u'x')).size(), 5000);
    EXPECT_EQ(messageText(QString(5000, u'x')).size(), 5000);
    // The cut counts shown characters: "<9>" is one.
    const QString tabs = QStringLiteral("<9>").repeated(2000);
    // 2000 marks are 6000 characters as given but 2000 as shown, so nothing is lost. A cut made
    // before the replacement would keep 1666 whole marks and a broken "<9".
    EXPECT_EQ(messageText(tabs), QString(2000, u'\t'));
    // The empty line between two bars is kept, so four lines come back.
    EXPECT_EQ(messageLines(messageText(QStringLiteral("a|b||c"))),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}));
}

// What a button string is expected to give, as three parallel lists with one element per button.
struct ButtonCase {
    const char16_t* buttons;
    QStringList labels;
    // The number returned when the button is chosen: its bit for a numbered button, its place in
    // the list for a label.
    QList<int> results;
    // Counted from 1. For numbered buttons it is the place among the eight standard ones, whether
    // or not the others are shown: No is at 5 even when it stands beside Yes alone.
    QList<int> positions;
};

// A string holding a number is read as a sum of bits, so "6" is 2 + 4, Yes and No. Other strings
// are lists of labels separated by bars.
TEST(MessageButtons, NumbersAndLabelLists)
{
    using S = QStringList;
    // Standard buttons are shown in a fixed order that is not the order of their bits: Retry (16)
    // and Ignore (32) come before No (4). An empty string gives OK, but "0" gives no button. In a
    // label list an empty label in the middle keeps its number, one at the end is dropped, and
    // labels after the eighth are left out. Digits separated by bars are labels too.
    const ButtonCase cases[] = {
        {u"", S{QStringLiteral("&OK")}, {1}, {1}},
        {u"  ", S{QStringLiteral("&OK")}, {1}, {1}},
        {u"6", S{QStringLiteral("&Yes"), QStringLiteral("&No")}, {2, 4}, {2, 5}},
        {u"255",
         S{QStringLiteral("&OK"), QStringLiteral("&Yes"), QStringLiteral("&Retry"), QStringLiteral("&Ignore"),
           QStringLiteral("&No"), QStringLiteral("&Abort"), QStringLiteral("&Cancel"), QStringLiteral("&Help")},
         {1, 2, 16, 32, 4, 8, 64, 128},
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"256", S{}, {}, {}},                 // no bit of the eight: no button
        {u"0", S{}, {}, {}},
        {u"-1", S{QStringLiteral("&OK"), QStringLiteral("&Yes"), QStringLiteral("&Retry"), QStringLiteral("&Ignore"),
                  QStringLiteral("&No"), QStringLiteral("&Abort"), QStringLiteral("&Cancel"), QStringLiteral("&Help")},
         {1, 2, 16, 32, 4, 8, 64, 128}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"4294967302", S{QStringLiteral("&Yes"), QStringLiteral("&No")}, {2, 4}, {2, 5}}, // 2^32 + 6: the low bits count
        {u"Save|Discard|Cancel", S{QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")},
         {1, 2, 3}, {1, 2, 3}},
        {u"&Save|&Discard", S{QStringLiteral("&Save"), QStringLiteral("&Discard")}, {1, 2}, {1, 2}},
        {u"A||B", S{QStringLiteral("A"), QString(), QStringLiteral("B")}, {1, 2, 3}, {1, 2, 3}},
        {u"A|", S{QStringLiteral("A")}, {1}, {1}},
        {u"Close", S{QStringLiteral("Close")}, {1}, {1}},
        {u"1|2|3|4|5|6|7|8|9|10", S{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                    QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")},
         {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const ButtonCase& c : cases) {
        const QString given = QString::fromUtf16(c.buttons);
        const QList<MessageButtonSpec> buttonList = messageButtonSpecs(given);
        // Collected into plain lists so that one comparison covers both the number of buttons and
        // their content.
        QStringList labels;
        QList<int> results;
        QList<int> positions;
        for (const MessageButtonSpec& s : buttonList) {
            labels << s.label;
            results << s.result;
            positions << s.position;
        }
        EXPECT_EQ(labels, c.labels) << given.toStdString();
        EXPECT_EQ(results, c.results) << given.toStdString();
        EXPECT_EQ(positions, c.positions) << given.toStdString();
    }
}

// The labels "Yes" and "No" match standard buttons in wording, yet get no icon, because the icon
// follows the number and not the text.
TEST(MessageButtons, IconsOnlyOnNumberedButtons)
{
    const auto numbered = messageButtonSpecs(messageButtons(MessageButton::Ok | MessageButton::Cancel | MessageButton::Help));
    // Guards the indexing below.
    ASSERT_EQ(numbered.size(), 3);
    EXPECT_EQ(numbered[0].icon, MessageButtonIcon::Ok);
    // Cancel shares the icon of closing.
    EXPECT_EQ(numbered[1].icon, MessageButtonIcon::Close);
    EXPECT_EQ(numbered[2].icon, MessageButtonIcon::Help);
    for (const MessageButtonSpec& s : messageButtonSpecs(QStringLiteral("Yes|No")))
        EXPECT_EQ(s.icon, MessageButtonIcon::None);
}

TEST(MessageButtons, Answers)
{
    // Closing gives the default button, else 0; an unattended answer falls
    // back to the first shown button.
    MessageRequest r{QStringLiteral("t"), QStringLiteral("c"), {}, messageButtons(MessageButton::Yes | MessageButton::No)};
    // No default and no close button are set, so a close answers 0, which is no button's number.
    EXPECT_EQ(messageCloseAnswer(r), 0);
    EXPECT_EQ(messageUnattendedAnswer(r), 2);
    r.defaultButton = 4;
    EXPECT_EQ(messageCloseAnswer(r), 4);
    EXPECT_EQ(messageUnattendedAnswer(r), 4);
    // A close button of its own answers a close; unattended, the default holds.
    r.defaultButton = 2;
    // The close button outranks the default for a close, 4 against 2, while the unattended answer
    // does not look at it.
    r.closeButton = 4;
    EXPECT_EQ(messageCloseAnswer(r), 4);
    EXPECT_EQ(messageUnattendedAnswer(r), 2);
    // A whole new request, so the default and close buttons set above are gone. "0" shows no
    // button, which leaves no first one to fall back to.
    r = MessageRequest{QStringLiteral("t"), QStringLiteral("c"), {}, QStringLiteral("0")};
    EXPECT_EQ(messageUnattendedAnswer(r), 0);
}

// Layout in design units with simple measures: each label 21 wide (so every
// button keeps its design width 48), one-line height 10, line height 8.
MessageMeasures measures(int buttons, int lines, int widest = 100)
{
    // The number of label widths is also the number of buttons to lay out.
    MessageMeasures m;
    for (int i = 0; i < buttons; ++i)
        m.labelWidths << 21;
    // The usual 100 is well below the text width of 249, so it widens nothing unless a test asks
    // for more.
    m.widestLine = widest;
    m.textHeight = 10;
    m.lineHeight = 8;
    // Gives the same count at any width. The number is captured by value because the function is
    // called after this one has returned.
    m.lineCount = [lines](int) { return lines; };
    return m;
}

TEST(MessageLayout, OneLineWithOk)
{
    const MessageDesign d;
    const MessageLayout l = layoutMessage(d, measures(1, 1));
    EXPECT_TRUE(l.oneLine);
    EXPECT_FALSE(l.verticalScroll);
    // A one-line box is 9 units narrower than the design width of 268.
    EXPECT_EQ(l.windowWidth, 268 - 9);
    EXPECT_EQ(l.text, QRect(6, 6, 249, 10));
    ASSERT_EQ(l.buttons.size(), 1);
    // One button of 48 plus its gap, centred in the narrowed window.
    EXPECT_EQ(l.buttons[0], QRect((259 - 50) / 2 + 2, 6 + 10 + 14, 48, 14));
    // Margin 6, text 10, gap 14, button 14 and margin 6 make 50.
    EXPECT_EQ(l.windowHeight, 6 + 10 + 14 + 14 + 6);
}

TEST(MessageLayout, LinesGrowTheBoxUpToEighteen)
{
    const MessageDesign d;
    // The reference height, 50, against which the growth is measured.
    const int oneLineHeight = layoutMessage(d, measures(1, 1)).windowHeight;
    const MessageLayout five = layoutMessage(d, measures(1, 5));
    EXPECT_FALSE(five.oneLine);
    EXPECT_FALSE(five.verticalScroll);
    EXPECT_EQ(five.windowWidth, 268);
    // The first line is covered by the text height, so five lines add four line heights of 8, plus
    // 5 once for a text of several lines: 37.
    EXPECT_EQ(five.addedHeight, 8 * 4 + 5);
    EXPECT_EQ(five.windowHeight, oneLineHeight + 37);
    // The button moves down by the added height, from 30 to 67, so its distance to the text stays
    // the same.
    EXPECT_EQ(five.buttons[0].y(), 6 + 10 + 37 + 14);

    const MessageLayout thirty = layoutMessage(d, measures(1, 30));
    EXPECT_TRUE(thirty.verticalScroll);
    // Thirty lines are held to 18, which add 17 * 8 + 5 = 141; the rest is reached by scrolling.
    EXPECT_EQ(thirty.shownLines, 18);
    EXPECT_EQ(thirty.addedHeight, 8 * 17 + 5);
    // The toggles stand inside the text's frame, in its bottom-right corner,
    // below the text and above the buttons.
    for (const QRect& toggle : {thirty.upDownToggle, thirty.leftRightToggle}) {
        EXPECT_EQ(toggle.size(), QSize(12, 11));
        EXPECT_TRUE(thirty.frame.contains(toggle));
        EXPECT_FALSE(thirty.text.intersects(toggle));
        EXPECT_LT(toggle.bottom(), thirty.buttons[0].top());
    }
    // Both rectangles count their edge the same way, so equal values mean the toggle ends exactly
    // where the frame does.
    EXPECT_EQ(thirty.leftRightToggle.right(), thirty.frame.right());
    EXPECT_EQ(thirty.leftRightToggle.bottom(), thirty.frame.bottom());
    EXPECT_FALSE(thirty.upDownToggle.intersects(thirty.leftRightToggle));
}

TEST(MessageLayout, WideLinesWidenByAtMost200)
{
    const MessageDesign d;
    // 249 is exactly the text width, the widest line that still fits.
    EXPECT_EQ(layoutMessage(d, measures(1, 2, 249)).windowWidth, 268);
    const MessageLayout some = layoutMessage(d, measures(1, 2, 300));
    // 300 - 249 = 51, added to the text and the window alike.
    EXPECT_EQ(some.extraWidth, 51);
    EXPECT_EQ(some.text.width(), 300);
    EXPECT_EQ(some.windowWidth, 268 + 51);
    const MessageLayout very = layoutMessage(d, measures(1, 2, 5000));
    // A line of 5000 lacks far more than 200 units, but the widening stops there and the line has
    // to wrap.
    EXPECT_EQ(very.extraWidth, 200);
    EXPECT_EQ(very.windowWidth, 268 + 200);
    // The lines are counted at the widened width.
    MessageMeasures m = measures(1, 2, 5000);
    int countedAt = 0;
    // Records the width it is asked about; the returned 3 is of no interest here.
    m.lineCount = [&countedAt](int width) { countedAt = width; return 3; };
    layoutMessage(d, m);
    // 249 + 200. Counting at the narrow width would find more lines than the box shows and make it
    // too high.
    EXPECT_EQ(countedAt, 449);
}

TEST(MessageLayout, RowsWidenAndWrapToSecondRow)
{
    const MessageDesign d;
    // Five design-width buttons fill "begin" exactly: no widening.
    const MessageLayout five = layoutMessage(d, measures(5, 2));
    EXPECT_EQ(five.windowWidth, 268);
    EXPECT_FALSE(five.secondRow);
    // A long label widens the window by what the row lacks.
    MessageMeasures longLabel = measures(5, 2);
    // A label of 21 just fits the design width of 48. Thirty more make the button 78 wide, and
    // since the row was already full the window grows by the same 30.
    longLabel.labelWidths[0] = 21 + 30;
    EXPECT_EQ(layoutMessage(d, longLabel).windowWidth, 268 + 30);

    const MessageLayout six = layoutMessage(d, measures(6, 2));
    // The sixth button wraps instead of widening the window.
    EXPECT_TRUE(six.secondRow);
    // A second row adds the button height of 14 and a gap of 2.
    EXPECT_EQ(six.windowHeight, five.windowHeight + 16);
    ASSERT_EQ(six.buttons.size(), 6);
    EXPECT_EQ(six.buttons[5].y(), six.buttons[0].y() + 16);
    // Alone in its row, the sixth button is centred by itself: (268 - 50) / 2 + 2 = 111.
    EXPECT_EQ(six.buttons[5].x(), (268 - 50) / 2 + 2);
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(six.buttons[k].x(), six.buttons[k - 1].x() + 50);

    // A second row also fits below a one-line text.
    const MessageLayout oneLine = layoutMessage(d, measures(6, 1));
    EXPECT_EQ(oneLine.windowHeight, layoutMessage(d, measures(5, 1)).windowHeight + 16);
    // QRect's bottom() is the last row inside the rectangle, so one is added to get the edge.
    EXPECT_LE(oneLine.buttons[5].bottom() + 1, oneLine.windowHeight);
}

// The first factor applies to widths and the second to heights. 249 * 1.5 = 373.5 is rounded to
// 374, not cut off.
TEST(MessageLayout, ScaledDesign)
{
    const MessageDesign px = MessageDesign().scaled(1.5, 2.0);
    EXPECT_EQ(px.windowWidth, 402);
    EXPECT_EQ(px.textWidth, 374);
    EXPECT_EQ(px.secondRowOffset, 32);
    EXPECT_EQ(px.buttonHeight, 28);
}

// ---- Showing without a window ----------------------------------------

class StandardBox : public ::testing::Test {
protected:
    // An empty hook means none, so myMessage has to find the answer by itself.
    void SetUp() override { setMessageHook({}); }
    // Runs also after a failed ASSERT, so neither the log path nor a hook reaches a later test.
    void TearDown() override
    {
        qunsetenv("KESTRELON_MESSAGE_LOG");
        setMessageHook({});
    }
};

TEST_F(StandardBox, AnswersDefaultOrFirstButton)
{
    // SetUp clears just the hook, so a log path set in the environment the tests were started from
    // would still apply here.
    qunsetenv("KESTRELON_MESSAGE_LOG");
    // Without a button argument there is one OK button, whose number is 1.
    EXPECT_EQ(myMessage(QStringLiteral("Text"), QStringLiteral("Caption")), 1);
    EXPECT_EQ(myMessage(QStringLiteral("Text"), QStringLiteral("Caption"), {}, MessageButton::Yes | MessageButton::No), 2);
    // For a label list the default is a place in the list: 2 is "B".
    EXPECT_EQ(myMessage(QStringLiteral("Text"), QStringLiteral("Caption"), {}, QStringLiteral("A|B"), 2), 2);
}

TEST_F(StandardBox, WritesTheMessageLog)
{
    ktest::TempDataDir dir;
    const QString log = dir.file(QStringLiteral("messages.log"));
    qputenv("KESTRELON_MESSAGE_LOG", log.toLocal8Bit());
    // No is the default and the second button shown, so this answer cannot come from falling back
    // to the first.
    EXPECT_EQ(myMessage(QStringLiteral("  Delete it?|Name<9>x "), QStringLiteral("Warning"), {},
                        MessageButton::Yes | MessageButton::No, MessageButton::No),
              MessageButton::No);
    EXPECT_EQ(myMessage(QStringLiteral("Saved"), QStringLiteral("Note")), 1);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per message: caption, text and button labels, separated by tabs. The text is
    // trimmed, but its bars and "<9>" stay as given, so a break or tab in a message cannot split
    // its log line. Both messages are present, so the second call appends to the log.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("Warning\tDelete it?|Name<9>x\t&Yes|&No\nNote\tSaved\t&OK\n"));
}

TEST_F(StandardBox, HookTakesEveryMessage)
{
    // The hook refers to this local, so it must not be called after the test body ends; TearDown
    // removes it.
    MessageRequest seen;
    setMessageHook([&seen](const MessageRequest& r) {
        seen = r;
        return 64;
    });
    // The default is 1 and the hook returns 64, so the result can only be the hook's.
    EXPECT_EQ(myMessage(QStringLiteral("Quit?"), QStringLiteral("Halt"), QStringLiteral("icon"), 64 | 1, 1, 3), 64);
    EXPECT_EQ(seen.text, QStringLiteral("Quit?"));
    EXPECT_EQ(seen.caption, QStringLiteral("Halt"));
    EXPECT_EQ(seen.icon, QStringLiteral("icon"));
    // The button numbers are passed on as text: 64 + 1 arrives as "65".
    EXPECT_EQ(seen.buttons, QStringLiteral("65"));
    EXPECT_EQ(seen.defaultButton, 1);
    EXPECT_EQ(seen.style, 3);
}

// The name is matched without regard to case, with or without "ICON:" before it. Exclamation and
// Warning show the same sign. A file name with "~" is a built-in icon even after a leading blank,
// and the bare word "icon" names nothing.
TEST(MessageIcon, EachIconArgumentShowsItsSign)
{
    const std::pair<const char*, MessageIconKind> cases[] = {
        {"Question", MessageIconKind::Question},       {"ICON:Question", MessageIconKind::Question},
        {"Exclamation", MessageIconKind::Warning},     {"ICON:Exclamation", MessageIconKind::Warning},
        {"Warning", MessageIconKind::Warning},         {"icon:asterisk", MessageIconKind::Information},
        {"ICON:Hand", MessageIconKind::Error},         {" ~CheckG-16-64.ico", MessageIconKind::Builtin},
        {"", MessageIconKind::None},                   {"icon", MessageIconKind::None},
    };
    for (const auto& [icon, kind] : cases)
        EXPECT_EQ(messageIconKind(QString::fromLatin1(icon)), kind) << icon;
}

} // namespace
