// The password window on its own: its two modes, its messages, the password
// passed by the caller, cancel, and what reaches the trace.
#include "notes/encryption/ui/encryptionwindow.h"

#include "core/startup/program.h"
#include "platform/trace.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

using namespace kn;

namespace {

using ktest::q;

// Holds the trace lines the sink collects. As a function-local static it can be reached from the
// sink lambda, which captures nothing. One list serves the tests of this file that run in the same
// process, so SetUp empties it before the sink is installed.
QStringList& traced()
{
    static QStringList lines;
    return lines;
}

// Copies of what the window hands to its callback. The callback receives text and password by
// reference, so they are copied here to be checked after it has returned.
struct Outcome {
    int result = -1;
    QByteArray text;
    QByteArray password;
};

// Fixture that drives the password window directly: run() opens it for the caller widget, the test
// fills its fields and clicks its buttons, and the callback leaves its answer in outcome. The
// answer is checked right after the click, without running the event loop, so the tests rely on
// the callback being called within the click.
class EncryptionWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and keeps the test body from running, so no test goes on
        // to use the null ctx.
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        caller.show();
        traced().clear();
        setTraceEnabled(true);
        setTraceSink([](const QString& line) { traced().append(line); });
    }
    void TearDown() override
    {
        setTraceEnabled(false);
        setTraceSink(nullptr);
        ktest::settle();
    }

    // Clears outcome first, so a value found later comes from this call and not from an earlier
    // run. A null return means that no window was opened; the answer is then already in outcome
    // when run() returns.
    EncryptionWindow* run(int mode, QByteArray text, const char* password = "", bool hideRemoval = false)
    {
        outcome.reset();
        // The lambda captures this and writes to the fixture, so the fixture must still exist when
        // the window answers.
        return winEncryption(*ctx, &caller, mode, text, hideRemoval, SecretText(QByteArray(password)),
                             [this](int r, QByteArray& t, SecretText& p) { outcome = Outcome{r, t, p.bytes()}; });
    }
    // Makes a block for the decrypting tests. encryptEntryText works on the array in place, so the
    // copy t becomes the block. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    static QByteArray encrypted(const char* text, const char* password)
    {
        QByteArray t(text);
        EXPECT_EQ(encryptEntryText(t, SecretText(QByteArray(password))), TextIsEncrypted);
        return t;
    }

    // Members are destroyed in reverse order: the caller widget goes before the program, and the
    // program before the directory that holds its data.
    ktest::TempDataDir dir;
    Program program;
    Context* ctx = nullptr;
    QWidget caller;
    // Empty means the callback has not been called. That tells a refused password, where the
    // window stays open, from an answer.
    std::optional<Outcome> outcome;
};

} // namespace

TEST_F(EncryptionWindowTest, EncryptAsksTwice)
{
    EncryptionWindow* w = run(EncryptText, "Alarm code 7788");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), q("Encrypt your note"));
    EXPECT_EQ(w->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(w->verify()->isVisible());
    EXPECT_FALSE(w->removal()->isVisible());
    EXPECT_EQ(w->password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->verify()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->password()->maxLength(), 32);
    EXPECT_TRUE(w->prompt()->text().startsWith(q("Enter the encryption password twice.")));

    // Two equal fields are not enough: empty and blank pairs match and are still refused. The four
    // pairs go through the same window, so a refusal must leave it usable.
    const struct {
        const char* first;
        const char* second;
    } refused[] = {{"", ""}, {"   ", "   "}, {"one", "two"}, {"one", ""}};
    for (const auto& r : refused) {
        w->password()->setText(q(r.first));
        w->verify()->setText(q(r.second));
        w->okButton()->click();
        EXPECT_EQ(w->message()->text(), q("The password does not verify!")) << r.first << "/" << r.second;
        EXPECT_FALSE(outcome.has_value());
    }
    // Blanks around the password do not count.
    w->password()->setText(q("  open sesame"));
    w->verify()->setText(q("open sesame  "));
    // QString shares its buffer until somebody writes to it through the normal interface, which
    // detaches first. This copy would therefore keep the password if the field were merely
    // cleared; it turns into null characters only when the shared buffer itself is overwritten.
    const QString typed = w->password()->text();   // shares the field's buffer
    w->okButton()->click();
    ASSERT_TRUE(outcome.has_value());
    // The field's text was overwritten, not just released.
    EXPECT_EQ(typed, QString(typed.size(), QChar(0)));
    EXPECT_EQ(outcome->result, TextIsEncrypted);
    EXPECT_EQ(outcome->password, QByteArray("open sesame"));
    EXPECT_TRUE(w->password()->text().isEmpty());
    // decryptEntryText changes its argument in place, so it gets a copy and outcome stays as the
    // callback left it.
    QByteArray text = outcome->text;
    EXPECT_EQ(decryptEntryText(text, SecretText(QByteArray("open sesame"))), TextIsPlain);
    EXPECT_EQ(text, QByteArray("Alarm code 7788"));
}

TEST_F(EncryptionWindowTest, DecryptWrongThenRight)
{
    const QByteArray block = encrypted("Safe: 10-20-30", "tiger");
    EncryptionWindow* w = run(DecryptText, block);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), q("Decrypt your note"));
    EXPECT_FALSE(w->verify()->isVisible());
    EXPECT_TRUE(w->removal()->isVisible());
    EXPECT_EQ(w->removal()->text(), q(" &Remove encryption"));

    w->okButton()->click();
    EXPECT_EQ(w->message()->text(), q("Password may not be blank!"));
    w->password()->setText(q("lion"));
    w->okButton()->click();
    EXPECT_EQ(w->message()->text(), q("Password Was not correct!"));
    EXPECT_FALSE(outcome.has_value());
    // The right password typed next replaces the wrong one.
    for (QChar c : q(" tiger ")) {
        // Key events are sent because setText would replace the old content in any case. Had the
        // refused "lion" stayed unselected in the field, the typed keys would give "lion tiger "
        // and the next click would fail.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w->password(), &key);
    }
    w->okButton()->click();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, TextIsPlain);
    EXPECT_EQ(outcome->text, QByteArray("Safe: 10-20-30"));
    EXPECT_EQ(outcome->password, QByteArray("tiger"));
}

TEST_F(EncryptionWindowTest, RemoveEncryptionBlanksThePassword)
{
    EncryptionWindow* w = run(DecryptText, encrypted("plain again", "pw"));
    ASSERT_NE(w, nullptr);
    // With the box ticked the caller still gets the plain text, but an empty password, so it has
    // nothing to encrypt the text with again.
    w->removal()->setChecked(true);
    w->password()->setText(q("pw"));
    w->okButton()->click();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, TextIsPlain);
    EXPECT_EQ(outcome->text, QByteArray("plain again"));
    EXPECT_TRUE(outcome->password.isEmpty());
    // The desktop note's run offers no removal.
    EncryptionWindow* hidden = run(DecryptText, encrypted("x", "pw"), "", true);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->removal()->isVisible());
    hidden->cancelButton()->click();
}

// Runs the same block through the Cancel button and through close(). Both must call the callback,
// return the block byte for byte and hand over no password.
TEST_F(EncryptionWindowTest, CancelAndClosingBlankThePassword)
{
    const QByteArray block = encrypted("text", "pw");
    for (bool viaCloseBox : {false, true}) {
        EncryptionWindow* w = run(DecryptText, block);
        ASSERT_NE(w, nullptr);
        // Something has to be in the field, or the empty password in the outcome would prove
        // nothing.
        w->password()->setText(q("half typed"));
        if (viaCloseBox)
            w->close();
        else
            w->cancelButton()->click();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->result, EncryptionCancelled);
        EXPECT_EQ(outcome->text, block);
        EXPECT_TRUE(outcome->password.isEmpty());
        ktest::settle();
    }
}

TEST_F(EncryptionWindowTest, NoWindowWithAPasswordOrWithoutText)
{
    const QByteArray block = encrypted("passed on", "given");
    // A password passed by the caller is tried once without asking. If it is wrong, the caller
    // gets the unchanged block and TextIsEncrypted instead of a window.
    EXPECT_EQ(run(DecryptText, block, "wrong"), nullptr);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, TextIsEncrypted);
    EXPECT_EQ(outcome->text, block);
    EXPECT_EQ(run(DecryptText, block, "given"), nullptr);
    EXPECT_EQ(outcome->result, TextIsPlain);
    EXPECT_EQ(outcome->text, QByteArray("passed on"));
    EXPECT_EQ(run(EncryptText, "again", "given"), nullptr);
    EXPECT_EQ(outcome->result, TextIsEncrypted);
    // No password is given here, yet no window opens: a text of blanks has nothing to encrypt and
    // is reported as plain.
    EXPECT_EQ(run(EncryptText, "     "), nullptr);
    EXPECT_EQ(outcome->result, TextIsPlain);
    // A mode that is neither encrypting nor decrypting still calls the callback, with result 0, so
    // a caller that waits for an answer gets one.
    EXPECT_EQ(run(7, "text", "given"), nullptr);
    EXPECT_EQ(outcome->result, 0);
    EXPECT_TRUE(caller.findChildren<EncryptionWindow*>().isEmpty());
}

TEST_F(EncryptionWindowTest, PasswordsNeverReachTheTrace)
{
    EncryptionWindow* w = run(EncryptText, "traced?");
    ASSERT_NE(w, nullptr);
    w->password()->setText(q("Zebra-Crossing-9"));
    w->verify()->setText(q("Zebra-Crossing-9"));
    w->okButton()->click();
    ASSERT_EQ(outcome->result, TextIsEncrypted);
    // run() resets outcome, the very object this text comes from. That works because the parameter
    // is taken by value and is copied before the body of run() starts.
    EncryptionWindow* d = run(DecryptText, outcome->text);
    ASSERT_NE(d, nullptr);
    d->password()->setText(q("Zebra-Crossing-9"));
    d->okButton()->click();
    ASSERT_EQ(outcome->result, TextIsPlain);
    ASSERT_FALSE(traced().isEmpty());   // the trace was on
    // Looks for the first word of the password, so a line that holds just a part of it fails too.
    for (const QString& line : traced())
        EXPECT_FALSE(line.contains(q("Zebra"))) << line.toStdString();
}

TEST_F(EncryptionWindowTest, ViewerDecryptWorksOnACopy)
{
    NotesRecord entry;
    entry.nName = q("Locker");
    entry.encrypt = 1;
    entry.nNote = encrypted("locker 31", "key");
    std::optional<std::pair<int, NotesRecord>> got;
    decryptEntryForViewer(*ctx, &caller, entry, [&](int r, const NotesRecord& copy) { got = {r, copy}; });
    // decryptEntryForViewer does not return the window, so it is looked up among the caller's
    // children. Exactly one must be there.
    auto windows = caller.findChildren<EncryptionWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EncryptionWindow* w = windows.first();
    EXPECT_FALSE(w->removal()->isVisible());
    w->password()->setText(q("key"));
    w->okButton()->click();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->first, TextIsPlain);
    EXPECT_EQ(got->second.nNote, QByteArray("locker 31"));
    // The flag has to change together with the text; plain text still marked as encrypted would be
    // taken for a block.
    EXPECT_EQ(got->second.encrypt, 0);
    EXPECT_EQ(got->second.nName, q("Locker"));
}
