// The limited text box: typing past the limit is refused and the counter says
// so, a paste that does not fit is refused whole with a message, and a text
// that is too long already may shrink but never grow.
#include "core/util/ui/storedtextedit.h"

#include "core/look/message.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

using namespace kn;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class StoredTextEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QLatin1Char('/') + r.text;
            return 1;
        });
        counter = makeStoredTextCounter(&edit, &edit);
    }
    void TearDown() override { setMessageHook({}); }

    void type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c == u'\n' ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier,
                            c == u'\n' ? QStringLiteral("\r") : QString(c));
            QApplication::sendEvent(&edit, &press);
        }
    }
    void paste(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        edit.paste();
    }

    StoredTextEdit edit;
    QLabel* counter = nullptr;
    QStringList messages;
};

TEST_F(StoredTextEditTest, TypingStopsAtTheLimitAndTheCounterSaysSo)
{
    edit.setLimits(10);
    type(u("abcdefgh"));
    EXPECT_EQ(counter->text(), u("8 / 10 bytes"));
    type(u("é"));          // two bytes: exactly full
    type(u("xyz\n"));      // refused, key by key
    EXPECT_EQ(edit.toPlainText(), u("abcdefghé"));
    EXPECT_EQ(counter->text(), u("Full: 10 / 10 bytes"));
    EXPECT_TRUE(messages.isEmpty()) << "typing beeps, it does not open a box per key";
}

TEST_F(StoredTextEditTest, APasteThatDoesNotFitIsRefusedWholeWithAMessage)
{
    edit.setLimits(6144);
    type(u("Note: "));
    paste(QString(7000, u'é'));
    EXPECT_EQ(edit.toPlainText(), u("Note: ")) << "nothing of it is pasted, nothing is cut";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u("Text too long/The pasted text does not fit.||"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(u("takes 14000 bytes and there is room for 6138 more")));

    // What fits goes in; a selection it replaces counts as room.
    paste(QString(6138, u'a'));
    EXPECT_EQ(storedTextBytes(edit.toPlainText()), 6144);
    edit.selectAll();
    paste(u("Ελληνικά 👍🏽"));
    EXPECT_EQ(edit.toPlainText(), u("Ελληνικά 👍🏽"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(StoredTextEditTest, TheCharacterLimitBindsToo)
{
    edit.setLimits(6144, 5);
    type(u("abcdefg"));
    EXPECT_EQ(edit.toPlainText(), u("abcde"));
    EXPECT_EQ(counter->text(), u("Full: 5 / 5 characters"));
}

TEST_F(StoredTextEditTest, AnOlderTextTooLongAlreadyMayOnlyShrink)
{
    edit.setLimits(4);
    edit.setPlainText(u("abcdef"));   // loaded as stored: never cut
    EXPECT_EQ(counter->text(), u("Too long by 2 bytes: shorten the text to save it"));
    edit.moveCursor(QTextCursor::End);
    type(u("g"));
    EXPECT_EQ(edit.toPlainText(), u("abcdef"));
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&edit, &backspace);
    EXPECT_EQ(edit.toPlainText(), u("abcde"));
    edit.selectAll();
    type(u("z"));   // replacing the whole text with a shorter one is fine
    EXPECT_EQ(edit.toPlainText(), u("z"));
    EXPECT_EQ(counter->text(), u("1 / 4 bytes"));
}

} // namespace
