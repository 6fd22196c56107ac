// The calculator window offscreen over real SQLite files: typing a formula and
// "=", the memories and the date view, the token browse with a prompt answered
// and one cancelled, "No token prompts", and the token form that only views a
// protected token and refuses to delete it.
#include "calculator/ui/calculatorwindow.h"

#include "core/dictionary/managers.h"
#include "core/look/message.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/picture.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;

// Types text as key presses, as the user would.
void keyClicks(QWidget* w, const QString& text)
{
    // Each event goes straight to the widget with sendEvent, so no shortcut is looked up on the
    // way; the test that needs shortcuts uses QTest::keyClick instead. Keys other than "=" carry
    // code 0, and the editor takes them from their text.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch == u'=' ? Qt::Key_Equal : 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, ch == u'=' ? Qt::Key_Equal : 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Gives each test its own data folder, a program opened on it and a main context. The calculators
// that a test starts run beside that context, with contexts of their own. Messages are caught in a
// list, so a test can check what the user would have been told without a box waiting for an
// answer.
class CalculatorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The paths are set before the data is opened and the settings are loaded, so that both
        // use the temporary folder and not the user's own files.
        appPaths().dataPath = dir.path();
        appPaths().iniPath = dir.file(q("Kestrelon.ini"));
        ASSERT_TRUE(program.openData(dir.path()));
        mainCtx = program.contexts().start();
        loadSettings(*mainCtx);
        // Caption and text are joined with "|", which is the form the tests compare against. The
        // hook holds this fixture's address, so TearDown has to take it out before the fixture is
        // gone.
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + u'|' + r.text;
            return 1;
        });
    }
    void TearDown() override
    {
        // Calculators close first, and settle() lets the closing finish, while the program and the
        // message hook still exist. The main context ends last.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CalculatorWindow*>(w))
                w->close();
        ktest::settle();
        setMessageHook({});
        program.contexts().end(mainCtx);
    }

    // The cast is unchecked: the name has to be that of a line edit in this window.
    QString text(CalculatorWindow* c, const char* name) { return static_cast<QLineEdit*>(c->control(q(name)))->text(); }
    void click(QWidget* w, const char* name)
    {
        // findChild searches the whole tree below w, so a button name has to lead to the right one
        // from there. A failed assert leaves this helper but not the test that called it.
        // QAbstractButton::click() does nothing on a disabled button.
        auto* b = w->findChild<QAbstractButton*>(q(name));
        ASSERT_TRUE(b) << name;
        b->click();
        ktest::settle();
    }
    void setFormula(CalculatorWindow* c, const QString& f)
    {
        // setPlainText leaves the caret at the start. It is moved to the end so that a token
        // inserted next lands after the text: "2+" becomes "2+INT(123.55)".
        c->formula()->setPlainText(f);
        c->formula()->moveCursor(QTextCursor::End);
    }
    int tokenCount()
    {
        // A fresh cursor on the stored table, so the count shows what was saved, whatever the
        // browse list displays.
        Cursor<CalcTokenRecord> t(program.storage(), CalcTokenRecord::def(), q("CalcTokens"));
        t.set(0);
        return t.count();
    }
    // Opens the token browse and makes the token of that name its current row.
    TokenBrowse* browseOn(CalculatorWindow* c, const char* name)
    {
        click(c, "INSERTTOKEN");
        auto* b = c->findChild<TokenBrowse*>();
        if (!b)
            return nullptr;
        // The match is on the whole name in column 0. When no row has it, the current row stays as
        // it was and the browse is still returned, so a misspelt name shows up only in the checks
        // that follow.
        const auto items = b->list()->findItems(q(name), Qt::MatchExactly, 0);
        if (!items.isEmpty())
            b->list()->setCurrentItem(items.first());
        return b;
    }
    TokenPrompt* prompt(QWidget* browse)
    {
        // Pending events run first, so that a prompt just answered is gone and the next one is
        // there to be found. A null return means that no prompt is open.
        ktest::settle();
        return browse->findChild<TokenPrompt*>();
    }

    // The order of these members matters: the program keeps the address of the clock, and C++
    // destroys members in reverse, so the program goes before the clock and the folder goes last.
    ktest::TempDataDir dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    Program program{&clock};
    Context* mainCtx = nullptr;
    QStringList messages;
};

// Follows one calculator from opening to closing. The steps build on each other: the memories hold
// results worked out earlier, so moving a step changes the numbers expected after it.
TEST_F(CalculatorWindowTest, TypedFormulaEqualsMemoriesAndDateView)
{
    CalculatorWindow* c = startCalculator(program, QString());
    ktest::settle();
    EXPECT_EQ(c->openingDrawer(), 9);
    EXPECT_EQ(c->context().currentDrawer, 9);
    EXPECT_EQ(tokenCount(), 55);   // written on first use
    // An open calculator has a row in the thread table under its context's thread number. The end
    // of this test checks that closing removes it again.
    const auto row = program.tables().threadQ.find([&](const ThreadQRecord& r) { return r.threadId == c->context().threadNumber(); });
    ASSERT_TRUE(row);
    EXPECT_EQ(row->wType, WinCalculator);

    c->formula()->setFocus();
    // Text in curly brackets is a remark and does not count, so this works out 1+1.
    keyClicks(c->formula(), q("1+1 {add}"));
    click(c, "OK");
    EXPECT_EQ(text(c, "RESULT"), q("2"));
    // "=" typed at the end of the formula evaluates it.
    keyClicks(c->formula(), q("*3="));
    EXPECT_EQ(c->formula()->toPlainText(), q("1+1 {add}*3"));
    // The remark drops out and multiplication goes first: 1+1*3 is 4, where working on from the
    // earlier result would give 6.
    EXPECT_EQ(text(c, "RESULT"), q("4"));

    click(c, "R2S");
    EXPECT_EQ(text(c, "STORE"), q("4"));
    click(c, "R2S:2");
    EXPECT_EQ(text(c, "STORE2"), q("4"));
    // Both memories hold 4 by now, so this is 4*10+4 = 44. Two different weights show that each
    // name reads its own memory.
    setFormula(c, q("Memory2*10+Memory1"));
    click(c, "OK");
    EXPECT_EQ(text(c, "RESULT"), q("44"));
    // Adds the result to the first memory: 4+44 = 48.
    click(c, "RPLUSS");
    EXPECT_EQ(text(c, "STORE"), q("48"));
    click(c, "SCLEAR");
    EXPECT_EQ(text(c, "STORE"), QString());
    // The second memory still holds its 4, which shows that SCLEAR emptied the first one alone.
    click(c, "S2R:2");
    EXPECT_EQ(text(c, "RESULT"), q("4"));

    setFormula(c, q("DATE(3,13,2024)"));
    click(c, "OK");
    click(c, "DATEFORMAT");
    // 81525 is the day number of 13 March 2024, so the button has to show the date just as
    // formatDate does.
    EXPECT_EQ(text(c, "RESULT"), formatDate(81525, u"@D17").trimmed());
    setFormula(c, q("1234.567"));
    click(c, "OK");
    click(c, "DOLLARFORMAT");
    EXPECT_EQ(text(c, "RESULT"), q("$1,234.57"));
    // Shift+Delete in the formula is left to the Clear button's shortcut.
    QKeyEvent shiftDelete(QEvent::ShortcutOverride, Qt::Key_Delete, Qt::ShiftModifier);
    // If the editor accepted this event, it would keep the key for itself and the shortcut of the
    // Clear button would not fire.
    QApplication::sendEvent(c->formula(), &shiftDelete);
    EXPECT_FALSE(shiftDelete.isAccepted());
    EXPECT_EQ(c->findChild<QPushButton*>(q("CLEAR"))->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    click(c, "CLEAR");
    EXPECT_TRUE(c->formula()->toPlainText().isEmpty());
    EXPECT_EQ(text(c, "RESULT"), QString());
    click(c, "DATEFORMAT");
    EXPECT_EQ(text(c, "RESULT"), q("No Date"));

    setFormula(c, q("2*{x"));
    click(c, "OK");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(q("Formula error|"))) << messages[0].toStdString();
    // Positions count from 1: in "2*{x" the open bracket is the third character.
    EXPECT_TRUE(messages[0].endsWith(q("starting curly bracket at 3")));
    EXPECT_TRUE(text(c, "RESULT").startsWith(q("! ")));

    // A pasted formula beyond 5999 characters is cut and the user told.
    messages.clear();
    c->formula()->setPlainText(QString(6005, u'1'));
    EXPECT_EQ(c->formula()->toPlainText().size(), 5999);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(q("the last 6 characters were left out")));

    // The number is taken before close(), because the window and its context may be gone once
    // events have run.
    const int thread = c->context().threadNumber();
    c->close();
    ktest::settle();
    EXPECT_FALSE(program.contexts().find(thread));
    EXPECT_FALSE(program.tables().threadQ.find([&](const ThreadQRecord& r) { return r.threadId == thread; }));
}

// Typed on the keyboard, shortcuts and all: "=" after "<" or ">" completes
// the comparison and stays in the formula; "=" at the end of any other
// formula works it out and is not typed.
TEST_F(CalculatorWindowTest, AnEqualsTypedAfterALessOrGreaterSignCompletesTheComparison)
{
    CalculatorWindow* c = startCalculator(program, QString());
    // Shortcuts and focus depend on the active window, so the window is made active before keys
    // are sent. The formula has to get the focus by itself; the test does not set it.
    QApplication::setActiveWindow(c);
    ktest::settle();
    ASSERT_EQ(QApplication::focusWidget(), c->formula());
    // True is 1 and false is 0. In the third row 4 >= 5 gives 0 and 1 <= 2 gives 1, so OR gives 1.
    // The last two rows hold no "=" of their own and show that the closing one still works.
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {
        {"5 >= 5", "1"},
        {"2 <= 1", "0"},
        {"4 >= 5 OR 1 <= 2", "1"},
        {"3 > 2 AND NOT (1 <> 1)", "1"},
        {"12.5 * 8 + 20", "120"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        // Goes through the shortcut of the Clear button, which empties the result too. Without
        // that, the result of the row before would fail the check for an empty field below.
        QTest::keyClick(c->formula(), Qt::Key_Delete, Qt::ShiftModifier);   // Clear
        ASSERT_TRUE(c->formula()->toPlainText().isEmpty());
        QTest::keyClicks(c->formula(), q(k.typed));
        EXPECT_EQ(c->formula()->toPlainText(), q(k.typed));
        EXPECT_EQ(text(c, "RESULT"), QString());   // nothing worked out while typing
        QTest::keyClicks(c->formula(), q("="));
        EXPECT_EQ(c->formula()->toPlainText(), q(k.typed));
        EXPECT_EQ(text(c, "RESULT"), q(k.result));
    }
}

TEST_F(CalculatorWindowTest, AStoredPlacePartlyOffTheScreenComesBackOntoIt)
{
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // The block ends the IniFile's life before the calculator starts, so the place is on disk
        // when the window looks for it.
        IniFile ini(appPaths().iniPath);
        // On a screen whose last column is 799 the window would start at 739 and, being 300 wide,
        // reach 1039.
        ini.putWindowPlace(q("Win:Calculator"), {a.right() - 60, a.bottom() - 40, 300, 200, false});
        ASSERT_TRUE(ini.sync());
    }
    CalculatorWindow* c = startCalculator(program, QString());
    ASSERT_NE(c, nullptr);
    // QRect::right() is the last column inside the rectangle, one less than left plus width, hence
    // the + 1; bottom() works the same way.
    EXPECT_LE(c->x() + c->width(), a.right() + 1);
    EXPECT_LE(c->y() + c->height(), a.bottom() + 1);
    EXPECT_GE(c->x(), a.left());
    EXPECT_GE(c->y(), a.top());
}

// The first calculator stores 42 and the second then reads its own memory, which counts as 0 while
// empty. Shared memories would make the second result 43 instead of 1.
TEST_F(CalculatorWindowTest, EachCalculatorHasItsOwnValues)
{
    CalculatorWindow* a = startCalculator(program, q("3"));
    CalculatorWindow* b = startCalculator(program, q("9"));
    ktest::settle();
    EXPECT_EQ(a->openingDrawer(), 3);
    EXPECT_NE(&a->context(), &b->context());
    setFormula(a, q("6*7"));
    click(a, "OK");
    click(a, "R2S");
    setFormula(b, q("Memory+1"));
    click(b, "OK");
    EXPECT_EQ(text(a, "STORE"), q("42"));
    EXPECT_EQ(text(b, "RESULT"), q("1"));
    EXPECT_EQ(tokenCount(), 55);   // the second opening added nothing
}

TEST_F(CalculatorWindowTest, TokenBrowseAsksTheParametersAndTypesTheToken)
{
    CalculatorWindow* c = startCalculator(program, q("9"));
    ktest::settle();
    setFormula(c, q("2+"));
    TokenBrowse* b = browseOn(c, "Int()");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->windowTitle(), q("Select a token to add to the clipboard"));
    EXPECT_EQ(b->list()->topLevelItemCount(), 55);
    // The browse puts the notice for protected tokens and a blank line before the token's own
    // text.
    EXPECT_EQ(static_cast<QPlainTextEdit*>(b->control(q("CAL:TOKEN")))->toPlainText(),
              protectedTokenText() + q("\n\nINT([NDecimal expression])"));
    click(b, "SELECT");
    TokenPrompt* p = prompt(b);
    ASSERT_TRUE(p);
    // The prompt is built from the bracketed part of the token: "[NDecimal expression]" gives a
    // decimal prompt with the label "Decimal expression:", without the leading N.
    EXPECT_EQ(p->windowTitle(), q("Enter decimal value"));
    EXPECT_EQ(static_cast<QLabel*>(p->findChild<QWidget*>(q("PROMPT1")))->text(), q("Decimal expression:"));
    p->answerEdit()->setText(q("  123.55 "));
    click(p, "OK");
    EXPECT_FALSE(c->findChild<TokenBrowse*>());
    // The answer is trimmed and takes the place of the whole bracketed part.
    EXPECT_EQ(c->formula()->toPlainText(), q("2+INT(123.55)"));
    click(c, "OK");
    // INT drops the fraction: 2+123 = 125.
    EXPECT_EQ(text(c, "RESULT"), q("125"));

    // A cancelled prompt inserts nothing and asks no further parameter.
    b = browseOn(c, "CHOOSE()");
    ASSERT_TRUE(b);
    click(b, "SELECT");
    p = prompt(b);
    ASSERT_TRUE(p);
    EXPECT_TRUE(static_cast<QLabel*>(p->findChild<QWidget*>(q("PROMPT1")))->text().startsWith(q("Boolean Expression")));
    p->answerEdit()->setText(q("1>0"));
    click(p, "OK");
    // The parameters are asked one at a time, so p has to be fetched again after each answer.
    p = prompt(b);
    ASSERT_TRUE(p);
    EXPECT_EQ(static_cast<QLabel*>(p->findChild<QWidget*>(q("PROMPT1")))->text(), q("False result:"));
    click(p, "CANCEL");
    EXPECT_FALSE(c->findChild<TokenPrompt*>());
    EXPECT_FALSE(c->findChild<TokenBrowse*>());
    // The answer "1>0" given before the cancel is dropped too: a token goes in whole or not at
    // all.
    EXPECT_EQ(c->formula()->toPlainText(), q("2+INT(123.55)"));

    // Closing the browse leaves the formula as it was.
    b = browseOn(c, "Pi");
    ASSERT_TRUE(b);
    click(b, "CLOSE");
    EXPECT_EQ(c->formula()->toPlainText(), q("2+INT(123.55)"));
    EXPECT_EQ(c->context().currentDrawer, 9);
}

TEST_F(CalculatorWindowTest, WithoutPromptsAProtectedTokenIsTypedWithTheCaretInside)
{
    CalculatorWindow* c = startCalculator(program, q("9"));
    ktest::settle();
    static_cast<QCheckBox*>(c->control(q("GLO:NOCALCPROMPTS")))->setChecked(true);
    TokenBrowse* b = browseOn(c, "Int()");
    ASSERT_TRUE(b);
    click(b, "SELECT");
    EXPECT_FALSE(c->findChild<TokenPrompt*>());
    EXPECT_EQ(c->formula()->toPlainText(), q("INT()"));
    // Position 4 is just after "INT(", ready for the argument.
    EXPECT_EQ(c->formula()->textCursor().position(), 4);
    // A free token is still asked.
    b = browseOn(c, "Area of a circle");
    ASSERT_TRUE(b);
    click(b, "SELECT");
    ASSERT_TRUE(prompt(b));
}

// Goes through the form's modes on one browse: view, delete and insert. The count runs 55, 54, 55,
// so the order of the steps matters.
TEST_F(CalculatorWindowTest, TokenFormViewsAProtectedTokenAndRefusesItsDelete)
{
    CalculatorWindow* c = startCalculator(program, q("9"));
    ktest::settle();
    TokenBrowse* b = browseOn(c, "SIN()");
    ASSERT_TRUE(b);
    click(b, "CHANGE:4");
    auto* form = b->findChild<TokenForm*>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), q("Calculator token View only"));
    EXPECT_TRUE(form->isViewOnly());
    EXPECT_TRUE(static_cast<QLineEdit*>(form->control(q("CAL:NAME")))->isReadOnly());
    EXPECT_TRUE(static_cast<QPlainTextEdit*>(form->control(q("CAL:TOKEN")))->isReadOnly());
    // isHidden() tells whether the control itself was hidden, whether or not its window is
    // showing.
    EXPECT_TRUE(form->control(q("OK"))->isHidden());
    auto* protectedBox = static_cast<QCheckBox*>(form->control(q("CAL:PROTECTED")));
    EXPECT_TRUE(protectedBox->isChecked());
    // The box can still be clicked, but its tick has to stay.
    protectedBox->click();
    EXPECT_TRUE(protectedBox->isChecked());
    click(form, "CANCEL");

    click(b, "DELETE:4");
    EXPECT_FALSE(b->findChild<TokenForm*>());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], q("This token is protected|Base level calculator tokens may not be deleted."));
    EXPECT_EQ(tokenCount(), 55);

    // A free token goes through the form's delete.
    const auto items = b->list()->findItems(q("Area of a circle"), Qt::MatchExactly, 0);
    ASSERT_FALSE(items.isEmpty());
    b->list()->setCurrentItem(items.first());
    click(b, "DELETE:4");
    form = b->findChild<TokenForm*>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), q("  (Area of a circle from its radius)"));
    click(form, "OK");
    EXPECT_EQ(tokenCount(), 54);
    // The list has to follow the table without the browse being opened again.
    EXPECT_EQ(b->list()->topLevelItemCount(), 54);

    // Insert a token of one's own.
    click(b, "INSERT:4");
    form = b->findChild<TokenForm*>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), q("Calculator token will be added  (New)"));
    EXPECT_TRUE(form->control(q("CAL:PROTECTED"))->isHidden());
    static_cast<QLineEdit*>(form->control(q("CAL:NAME")))->setText(q("Double"));
    static_cast<QPlainTextEdit*>(form->control(q("CAL:TOKEN")))->setPlainText(q("([NValue]*2)"));
    click(form, "OK");
    EXPECT_EQ(tokenCount(), 55);
    EXPECT_FALSE(b->list()->findItems(q("Double"), Qt::MatchExactly, 0).isEmpty());
}

// A category number that names no category is never stored: OK opens the
// category lookup as leaving the field does, and stores the token only with
// a category that exists (the one chosen).
TEST_F(CalculatorWindowTest, TokenFormStoresNoCategoryThatDoesNotExist)
{
    CalculatorWindow* c = startCalculator(program, q("9"));
    ktest::settle();
    const auto geometry = program.tables().categories.find([](const CategoryRecord& r) { return r.decription == u"Geometry"; });
    ASSERT_TRUE(geometry);
    // The lookup below holds both variables by reference, so changing answer between the clicks
    // changes how the next lookup ends.
    int lookups = 0;
    int answer = RequestCancelled;
    calculatorServices().categoryLookup = [&](Context& ctx, QWidget*, std::function<void(int)> done) {
        ++lookups;
        // The category is filled in even when the answer is a cancel, so the form has to go by the
        // answer and not by what the context holds.
        ctx.cat = *geometry;
        done(answer);
    };
    TokenBrowse* b = browseOn(c, "Pi");
    ASSERT_TRUE(b);
    click(b, "INSERT:4");
    auto* form = b->findChild<TokenForm*>();
    ASSERT_TRUE(form);
    static_cast<QLineEdit*>(form->control(q("CAL:NAME")))->setText(q("Double"));
    static_cast<QPlainTextEdit*>(form->control(q("CAL:TOKEN")))->setPlainText(q("([NValue]*2)"));
    auto* category = static_cast<QLineEdit*>(form->control(q("CAL:CATEGORY")));
    category->setFocus();
    category->setText(q("777"));
    click(form, "OK");
    // The field had the focus when OK was clicked, yet leaving it and pressing OK may open one
    // lookup between them, not two.
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(tokenCount(), 55) << "a token of category 777 was stored";
    ASSERT_TRUE(b->findChild<TokenForm*>());
    EXPECT_EQ(category->text(), q("777"));
    answer = RequestCompleted;
    click(form, "OK");
    EXPECT_EQ(lookups, 2);
    // This OK puts the chosen category in the field but does not store yet; it takes the next one
    // to add the token, 55 to 56.
    EXPECT_EQ(category->text(), QString::number(geometry->sysId));
    EXPECT_EQ(tokenCount(), 55);
    click(form, "OK");
    EXPECT_EQ(tokenCount(), 56);
    Cursor<CalcTokenRecord> t(program.storage(), CalcTokenRecord::def(), q("CalcTokens"));
    t.set(0);
    // Stays -1 if no token named "Double" is found, so a missing record fails the check as well.
    int32_t stored = -1;
    while (t.next() == DbOk)
        if (t.rec().name == u"Double")
            stored = t.rec().category;
    EXPECT_EQ(stored, geometry->sysId);
    // The services outlive this test, and the lookup refers to its local variables, so it has to
    // be taken out before they go.
    calculatorServices() = CalculatorServices{};
    click(b, "CLOSE");
}

TEST_F(CalculatorWindowTest, CategoryFilterListsTheTokensWithoutACategory)
{
    CalculatorWindow* c = startCalculator(program, q("9"));
    ktest::settle();
    // The record is added straight to the table with no category set, before the browse opens, so
    // that the browse lists 55+1 tokens.
    Cursor<CalcTokenRecord> t(program.storage(), CalcTokenRecord::def(), q("CalcTokens"));
    t.rec().name = q("Loose");
    t.rec().token = q("1");
    ASSERT_EQ(t.add(), DbOk);
    // Stands for the lookup's "no category" row. It is no stored category; choosing it has to
    // leave just the token added above.
    CategoryRecord pick;
    pick.sysId = -9;
    pick.categoryType = 9;
    pick.decription = q("-- no category --");
    calculatorServices().categoryLookup = [&](Context& ctx, QWidget*, std::function<void(int)> done) {
        ctx.cat = pick;
        done(RequestCompleted);
    };
    TokenBrowse* b = browseOn(c, "Pi");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->list()->topLevelItemCount(), 56);
    EXPECT_FALSE(b->control(q("FILTEROFF"))->isEnabled());
    click(b, "CALLLOOKUP");
    ASSERT_EQ(b->list()->topLevelItemCount(), 1);
    EXPECT_EQ(b->list()->topLevelItem(0)->text(0), q("Loose"));
    EXPECT_TRUE(b->control(q("FILTEROFF"))->isEnabled());
    // A category chosen by its id.
    const auto geometry = program.tables().categories.find([](const CategoryRecord& r) { return r.decription == u"Geometry"; });
    ASSERT_TRUE(geometry);
    auto* id = static_cast<QLineEdit*>(b->control(q("FILTERCAT")));
    id->setText(QString::number(geometry->sysId));
    // setText() does not emit editingFinished, so the signal is sent by hand as if the user had
    // left the field.
    emit id->editingFinished();
    EXPECT_EQ(b->list()->topLevelItemCount(), 8);
    click(b, "FILTEROFF");
    EXPECT_EQ(b->list()->topLevelItemCount(), 56);
    calculatorServices() = CalculatorServices{};
    click(b, "CLOSE");
}

} // namespace
// A description that wraps is shown whole: the prompt is as high as all its
// lines need at its width (ROUND()'s is two lines).
TEST_F(CalculatorWindowTest, TheTokenPromptShowsItsWholeDescription)
{
    CalculatorWindow* c = startCalculator(program, q("9"));
    ktest::settle();
    TokenBrowse* b = browseOn(c, "ROUND()");
    ASSERT_TRUE(b);
    click(b, "SELECT");
    TokenPrompt* p = prompt(b);
    ASSERT_TRUE(p);
    // The prompt is shown and events are run so that the layout has given the label its real width
    // and height before they are measured.
    p->show();
    ktest::settle();
    auto* docs = p->findChild<QLabel*>(q("PROMPTDOCS"));
    ASSERT_TRUE(docs);
    EXPECT_TRUE(docs->text().startsWith(q("Round an expression"))) << docs->text().toStdString();
    // heightForWidth() gives the height the wrapped text needs at the present width; a lower label
    // would cut off its last line.
    EXPECT_GE(docs->height(), docs->heightForWidth(docs->width()));
    click(p, "CANCEL");
}
