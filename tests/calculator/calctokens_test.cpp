// The standard tokens written into an empty token table in one transaction
// (real SQLite files), every standard token evaluated with sample parameters
// against values worked out by hand, the parameter markers and comments of a
// token copy, and the calculator's own values and buttons.
#include "calculator/calctokens.h"
#include "calculator/calculator.h"

#include "core/dictionary/managers.h"
#include "core/registry/context.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;

// Gives each test its own temporary data directory with real database files, a clock that stands
// still and a started context. The tests write through that context, then read the rows back with
// the helpers below and compare them with what the load reported.
class TokenStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These paths are set before openData() and loadSettings() run, so that both work with
        // this test's directory.
        appPaths().dataPath = dir.path();
        appPaths().iniPath = dir.file(q("Kestrelon.ini"));
        // A failed ASSERT leaves SetUp at once, and googletest then skips the test body, so no
        // test goes on with a null ctx.
        ASSERT_TRUE(program.openData(dir.path()));
        ctx = program.contexts().start();
        loadSettings(*ctx);
    }
    void TearDown() override { program.contexts().end(ctx); }

    // Reads the token table back through a cursor of its own, independent of what the load
    // returned. Any code other than DbOk ends the loop, so a read that fails early shows up as a
    // wrong row count in the tests.
    std::vector<CalcTokenRecord> storedTokens()
    {
        Cursor<CalcTokenRecord> c(program.storage(), CalcTokenRecord::def(), q("CalcTokens"));
        c.set(0);
        std::vector<CalcTokenRecord> out;
        while (c.next() == DbOk)
            out.push_back(c.rec());
        return out;
    }
    // Looks in the program's own categories table, while diskCategories() below counts rows
    // through a cursor on the storage. The filter keeps type 9 with a positive id.
    std::vector<CategoryRecord> tokenCategories()
    {
        return program.tables().categories.rows([](const CategoryRecord& c) { return c.categoryType == 9 && c.sysId > 0; });
    }
    // Counts every row of CategoriesDisk whatever its type, so the expected 6 also means that
    // nothing else was written there.
    int diskCategories()
    {
        Cursor<CategoryRecord> c(program.storage(), categoriesDiskDef(), q("CategoriesDisk"));
        c.set(0);
        return c.count();
    }

    // The order of these members matters: log takes its file name from dir, and program holds a
    // pointer to clock. Members are destroyed in reverse order, so the program goes before the
    // clock and the directory it uses.
    ktest::TempDataDir dir;
    // The hand-worked values depend on this moment: 13 March 2024 is day 81525, and 9:00 is 9 *
    // 360,000 hundredths of a second plus 1, or 3240001.
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    Program program{&clock};
    Context* ctx = nullptr;
    ktest::MessageLogFile log{dir.file(q("messages.log"))};
};

// The first load fills the table and reports what it added; the second must find the rows there
// and write nothing, or every start would double the list.
TEST_F(TokenStore, AnEmptyTableGetsSixCategoriesAnd55TokensOnce)
{
    const TokenLoadResult r = loadCalcTokens(*ctx);
    EXPECT_TRUE(r.wrote);
    EXPECT_EQ(r.categoriesAdded, 6);
    EXPECT_EQ(r.tokensAdded, 55);
    EXPECT_TRUE(log.messages().isEmpty());
    const auto tokens = storedTokens();
    ASSERT_EQ(tokens.size(), 55u);
    // Ids run from 1 without gaps in reading order, so the checks that follow can pick a token by
    // index: tokens[8] is the one with id 9.
    for (int i = 0; i < 55; ++i)
        EXPECT_EQ(tokens[size_t(i)].sysId, i + 1);
    const auto cats = tokenCategories();
    ASSERT_EQ(cats.size(), 6u);
    // The same six must also be found in the stored table.
    EXPECT_EQ(diskCategories(), 6);
    QStringList names;
    for (const auto& c : cats)
        names << c.decription;
    // The stored name is 25 characters long and ends before the final l of "hexadecimal", so
    // comparing with the full word would fail.
    EXPECT_TRUE(names.contains(q("Binary, octal, hexadecima")));
    // Each token sits in its group's category; the geometry ones are free.
    const auto categoryOf = [&](int32_t id) {
        // An id that no category has gives an empty name, which fails the comparison below and
        // shows the broken link.
        for (const auto& c : cats)
            if (c.sysId == id)
                return c.decription;
        return QString();
    };
    EXPECT_EQ(categoryOf(tokens[0].category), q("Base functions"));
    EXPECT_EQ(categoryOf(tokens[25].category), q("Trigonometry"));
    EXPECT_EQ(categoryOf(tokens[54].category), q("Geometry"));
    EXPECT_EQ(tokens[8].name, q("Int()"));
    // A protected token is stored with a notice and a blank line in front of its formula.
    // prepareTokenFill() takes both off, and with false as its second argument it leaves the
    // marker in the text until it is answered.
    EXPECT_TRUE(tokens[8].token.startsWith(protectedTokenText() + q("\r\n\r\n")));
    EXPECT_EQ(prepareTokenFill(tokens[8], false).text, q("INT([NDecimal expression])"));
    EXPECT_EQ(tokens[8].protectedToken, 1);
    EXPECT_EQ(tokens[47].protectedToken, 0);
    // A name is therefore no key to a token; the table of worked values further down goes by index
    // instead.
    EXPECT_EQ(tokens[10].name, tokens[11].name);   // the two ROUND() rows
    EXPECT_NE(tokens[10].leftArrow, tokens[11].leftArrow);
    EXPECT_EQ(tokens[25].description, q("Sine of an angle using degrees"));
    EXPECT_EQ(tokens[28].description, q("Arcsine of SIN() returns the angle in degrees"));

    // Neither the result nor the row counts may change on this second call.
    const TokenLoadResult again = loadCalcTokens(*ctx);
    EXPECT_FALSE(again.wrote);
    EXPECT_EQ(storedTokens().size(), 55u);
    EXPECT_EQ(tokenCategories().size(), 6u);
}

// Category names are matched without regard to case: the row added here in capitals takes the
// place of "Trigonometry", so five categories are added and the total is still six.
TEST_F(TokenStore, AnExistingCategoryOfTheSameNameIsUsedAgain)
{
    CategoryRecord trig;
    // This id lets the last check tell the existing row from a newly added one.
    trig.sysId = 40;
    trig.categoryType = 9;
    trig.decription = q("TRIGONOMETRY");
    program.tables().categories.add(trig);
    const TokenLoadResult r = writeStandardTokens(*ctx);
    EXPECT_EQ(r.categoriesAdded, 5);
    EXPECT_EQ(tokenCategories().size(), 6u);
    EXPECT_EQ(storedTokens()[22].category, 40);   // "Pi"
}

// One refused row must not cost the other 54, and the user must hear of it only once the
// transaction is over.
TEST_F(TokenStore, ATokenThatCannotBeAddedIsReportedAfterTheRestIsWritten)
{
    // A TEMP trigger may watch a table in another attached database and vanishes with the
    // connection, so the files keep no trace of it. RAISE(ABORT) undoes just the failing insert
    // and leaves the transaction open, which is what lets the remaining tokens be written.
    ASSERT_TRUE(program.storage().db().exec(
        q("CREATE TEMP TRIGGER refuse_five BEFORE INSERT ON formulas.CalcTokens WHEN NEW.SYSID = 5 "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    std::vector<bool> inTransactionWhenShown;
    // Notes, at the moment a message is shown, whether a transaction is still open. A message
    // waiting for its answer inside one would keep the database locked for that long.
    setMessageHook([&](const MessageRequest&) {
        inTransactionWhenShown.push_back(program.storage().db().inTransaction());
        return 1;
    });
    const TokenLoadResult r = loadCalcTokens(*ctx);
    // The hook refers to a local variable, so it is taken out before the assertions, any of which
    // may leave the test early.
    setMessageHook({});
    EXPECT_EQ(r.tokensAdded, 54);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].caption, q("Warning"));
    EXPECT_TRUE(r.messages[0].text.startsWith(q("Unexpected error ")));
    // Id 5 is the power token, index 4 in the table of worked values, where it turns 2 and 3 into
    // 8.
    EXPECT_TRUE(r.messages[0].text.endsWith(q("||Attempting to add a standard calculator token = Power - raise to the power of - (9 ^ .5) = 3")));
    // One entry means one message, and false means that it came after the transaction had ended.
    EXPECT_EQ(inTransactionWhenShown, std::vector<bool>{false});
    EXPECT_EQ(storedTokens().size(), 54u);
}

// Fills a token's markers with the given answers, in the order asked.
QString filled(const CalcTokenRecord& token, const QStringList& answers)
{
    TokenFill f = prepareTokenFill(token, false);
    // An ASSERT cannot be used in a function that returns a value, so a wrong count is only noted
    // here and the loop stops at the shorter of the two lists.
    EXPECT_EQ(f.markers.size(), answers.size()) << token.name.toStdString();
    for (qsizetype i = 0; i < f.markers.size() && i < answers.size(); ++i)
        applyTokenAnswer(f, f.markers[i], answers[i]);
    return f.text;
}

// Row i of the table belongs to tokens[i], so a token inserted into or moved within the standard
// list shifts the rows after it.
TEST_F(TokenStore, EveryStandardTokenEvaluatesToItsHandWorkedValue)
{
    loadCalcTokens(*ctx);
    const auto tokens = storedTokens();
    CalculatorSession calc(clock);
    // The tokens at index 6 and 7 have no answers and no text around them; they read these two
    // values and must give 42 and 7.
    calc.setResult(q("42"));
    calc.setMemory1(q("7"));
    // Answers in the order the markers are asked (ascending marker text).
    // Operator, suffix and name tokens are tried inside a formula: before + token + after.
    const struct {
        // Text before the token completes an operator or suffix: the base tokens follow "10" and
        // give 2, 16 and 8.
        const char* before;
        // Sorting puts the false result ahead of the true one, so the CHOOSE row answers '1>0',
        // 'no', 'yes' and expects yes.
        QStringList answers;
        const char* after;
        // Compared as text, so each shown digit counts. The sine of 30 degrees ends in ...998875
        // rather than being 0.5 because the conversion factor is itself rounded.
        const char* value;
    } cases[55] = {
        {"2", {}, "3", "5"}, {"2", {}, "3", "-1"}, {"2", {}, "3", "6"}, {"2", {}, "3", "0.66666666666666666666666666666667"},
        {"2", {}, "3", "8"}, {"2", {}, "3", "2"}, {"", {}, "", "42"}, {"", {}, "", "7"},
        {"", {q("123.55")}, "", "123"}, {"", {q("-5")}, "", "5"}, {"", {q(".026")}, "", "0.03"},
        {"", {q("2.5")}, "", "3"}, {"", {q("9")}, "", "3"}, {"", {q("10")}, "", "1"}, {"", {q("1")}, "", "0"},
        {"", {q("1>0"), q("'no'"), q("'yes'")}, "", "yes"},
        {"10", {}, "", "2"}, {"10", {}, "", "16"}, {"10", {}, "", "8"},
        {"", {q("10"), q("12")}, "", "8"}, {"", {q("10"), q("12")}, "", "14"}, {"", {q("10"), q("12")}, "", "6"},
        {"", {}, "", "3.1415926535898"}, {"", {}, "", "57.295779513082"}, {"", {}, "", "0.0174532925199"},
        // Deg2Rad is 0.0174532925199, so 30 degrees is 0.523598775597 radians.
        {"", {q("30")}, "", "0.499999999998875"}, {"", {q("60")}, "", "0.50000000000225"},
        {"", {q("45")}, "", "0.999999999996103"}, {"", {q(".5")}, "", "29.9999999999998"},
        {"", {q(".5")}, "", "59.9999999999998"}, {"", {q("1")}, "", "44.9999999999997"},
        {"", {q("'abc'")}, "", "ABC"}, {"", {q("'ABC'")}, "", "abc"}, {"", {q("3"), q("2"), q("'ABCDE'")}, "", "BCD"}, {"", {q("'  ab'")}, "", "ab  "}, {"", {q("'ab  '")}, "", "  ab"},
        {"", {q("'AB  '")}, "", "AB"}, {"", {q("'ABC'")}, "", "3"}, {"", {q("1234.5"), q("N$-13.2")}, "", "$1,234.50"},
        {"", {q("'Kestrelon'"), q("'lo'")}, "", "7"},
        {"", {}, "", "81525"}, {"", {}, "", "3240001"}, {"", {q("13"), q("3"), q("2024")}, "", "81525"},
        {"", {q("81525")}, "", "13"}, {"", {q("81525")}, "", "3"}, {"", {q("81525")}, "", "2024"},
        {"", {q("4")}, "", "Thursday"},
        {"", {q("3"), q("4"), q("5")}, "", "6"}, {"", {q("2")}, "", "12.5663706143592"}, {"", {q("3"), q("4")}, "", "12"},
        {"", {q("5")}, "", "25"}, {"", {q("2"), q("3"), q("5")}, "", "8"}, {"", {q("4"), q("2")}, "", "4"},
        {"", {q("6"), q("1")}, "", "2.59807621135332"}, {"", {q("6"), q("1")}, "", "0.999999999999998"},
    };
    // SUB, for one, asks [ILength], [IStart position], then [SText].
    for (size_t i = 0; i < 55; ++i) {
        const auto& c = cases[i];
        const QString formula = q(c.before) + filled(tokens[i], c.answers) + q(c.after);
        // The session's own evaluator is used because it knows the names that tokens refer to,
        // such as the result and the memories.
        const EvalResult r = calc.evaluator().evaluate(formula);
        EXPECT_TRUE(r.ok()) << tokens[i].name.toStdString() << " " << formula.toStdString() << ": "
                            << r.errorText.toStdString();
        EXPECT_EQ(r.text, q(c.value)) << tokens[i].name.toStdString() << " " << formula.toStdString();
    }
}

// Covers what is asked, in which order, and what each answer does to the text, for protected and
// free tokens, with prompts and without.
TEST(TokenFill, MarkersAreAskedOnceInTheOrderOfTheirText)
{
    CalcTokenRecord choose;
    choose.protectedToken = 1;
    choose.token = protectedTokenText() + q("\r\n\r\nCHOOSE([SBoolean Expression],[STrue result],[SFalse result])");
    TokenFill f = prepareTokenFill(choose, false);
    // The formula has the true result before the false one, but "[SF" sorts before "[ST".
    EXPECT_EQ(f.markers, (QStringList{q("[SBoolean Expression]"), q("[SFalse result]"), q("[STrue result]")}));

    const auto& geometry = standardTokens();
    CalcTokenRecord triangle;
    // Index 47 is the first free token, the triangle's area from its three sides. protectedToken
    // is left unset here, which makes the record a free one.
    triangle.token = geometry[47].formula;
    f = prepareTokenFill(triangle, true);   // a free token is asked even without prompts
    EXPECT_EQ(f.markers, (QStringList{q("[NSide a]"), q("[NSide b]"), q("[NSide c]")}));
    applyTokenAnswer(f, f.markers[0], q("3"));
    // Each side occurs four times in the formula, and a single answer replaces all four.
    EXPECT_EQ(f.text.count(q("3")), 4);
    EXPECT_FALSE(f.text.contains(q("[NSide a]")));
    // An empty answer leaves the marker for the formula.
    EXPECT_TRUE(applyTokenAnswer(f, f.markers[1], QString()));
    EXPECT_EQ(f.text.count(q("[NSide b]")), 4);
    // Cancel empties the token and ends the asking.
    EXPECT_FALSE(applyTokenAnswer(f, f.markers[2], q("UserCancel")));
    EXPECT_TRUE(f.text.isEmpty());

    CalcTokenRecord trapezoid;
    // With the answers 2, 3 and 5 this token gives 8, which is 2 * (3 + 5) / 2. Matching markers
    // without regard to case would merge the two bases and ask for only two values.
    trapezoid.token = geometry[51].formula;
    EXPECT_EQ(prepareTokenFill(trapezoid, false).markers.size(), 3);   // the two base markers differ in case

    CalcTokenRecord round;
    round.protectedToken = 1;
    round.token = protectedTokenText() + q("\r\n\r\nROUND([NDecimal expression],.01)");
    // Without prompts a protected token loses its marker, leaving an empty place in the formula to
    // be filled in by hand.
    f = prepareTokenFill(round, true);
    EXPECT_EQ(f.text, q("ROUND(,.01)"));
    EXPECT_TRUE(f.markers.isEmpty());
}

// A square bracket left open empties the text, while a curly one left open is reported and the
// text is kept.
TEST(TokenFill, BracketErrorsNameTheirPosition)
{
    CalcTokenRecord t;
    // Positions count from 1: after A, B, S and the parenthesis the bracket is the fifth
    // character.
    t.token = q("ABS([NValue) + 1");
    TokenFill f = prepareTokenFill(t, false);
    EXPECT_TRUE(f.text.isEmpty());
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text,
              q("Your formula has a token that is missing an ending bracket that corresponds to the starting bracket at 5"));
    // The line break inside the token is dropped as well, so "note" and "[NA]" end up side by
    // side.
    t.token = q("1+{note\r\n[NA]");
    f = prepareTokenFill(t, false);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].text.endsWith(q("starting curly bracket at position 3")));
    EXPECT_EQ(f.text, q("1+{note[NA]"));
}

// A comment runs from an opening bracket to the first closing one, so comments do not nest.
TEST(TokenComments, AreRemovedEverywhereAndUnbalancedOnesReported)
{
    const struct {
        const char* formula;
        const char* text;
        // Positions count from 1, and 0 means that nothing is missing. They refer to the text that
        // is left: "{a{b}c}" loses "{a{b}" and keeps "c}", where the stray bracket is character 2,
        // not 7.
        int missingEnd, missingStart;
    } cases[] = {
        {"1+1 {add}", "1+1 ", 0, 0}, {"{a}1{a}+1", "1+1", 0, 0}, {"2*{x", "2*{x", 3, 0},
        {"2*x}", "2*x}", 0, 4},      {"{a{b}c}", "c}", 0, 2},   {"{x}{y}7", "7", 0, 0},
    };
    for (const auto& c : cases) {
        const CommentRemoval r = removeTokenComments(q(c.formula));
        EXPECT_EQ(r.text, q(c.text)) << c.formula;
        EXPECT_EQ(r.missingEnd, c.missingEnd) << c.formula;
        EXPECT_EQ(r.missingStart, c.missingStart) << c.formula;
    }
    // The braces fill the text, missingEnd and missingStart in that order.
    EXPECT_EQ(calculatorCommentMessage({{}, 3, 0}),
              q("Your formula has a token comment that is missing an ending curly bracket that corresponds to the "
                "starting curly bracket at 3"));
    EXPECT_EQ(calculatorCommentMessage({{}, 0, 4}),
              q("Your formula has a token comment that is missing an starting curly bracket that corresponds to the "
                "ending curly bracket at 4"));
}

// The first letter inside the bracket chooses the caption, in either case as "[nValue]" shows, and
// an unknown letter gives none.
TEST(TokenPrompt, CaptionAndPromptComeFromTheMarker)
{
    EXPECT_EQ(promptCaption(q("[SText]")), q("Enter text string"));
    EXPECT_EQ(promptCaption(q("[nValue]")), q("Enter decimal value"));
    EXPECT_EQ(promptCaption(q("[IWhole]")), q("Enter whole integer value"));
    EXPECT_EQ(promptCaption(q("[AThe angle]")), q("Enter angle in degrees"));
    EXPECT_EQ(promptCaption(q("[XOther]")), QString());
    // The bracket and its type letter are dropped and a colon is added; a marker with nothing
    // inside still gives the colon.
    EXPECT_EQ(promptText(q("[NDecimal expression]")), q("Decimal expression:"));
    EXPECT_EQ(promptText(q("[]")), q(":"));
}

// All steps share one session, so their order matters: the 21 put into Memory 2 at the start is
// still there when 0.1 is added to it much later.
TEST(CalculatorSessionTest, ButtonsAndViews)
{
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};
    CalculatorSession calc(clock);
    ASSERT_TRUE(calc.setMemory2(q("21")));
    EXPECT_TRUE(calc.evaluateFormula(q("Memory2*2")).messages.isEmpty());
    EXPECT_EQ(calc.result(), q("42"));
    calc.evaluateFormula(q("DayName(4)"));
    EXPECT_EQ(calc.result(), q("Thursday"));
    // An unclosed comment is reported twice, as a message and as an error in the result, which
    // then starts with "! ".
    const auto e = calc.evaluateFormula(q("2*{x"));
    ASSERT_EQ(e.messages.size(), 1);
    EXPECT_TRUE(e.messages[0].text.endsWith(q("at 3")));
    EXPECT_TRUE(calc.result().startsWith(q("! ")));
    // An error names its place in the formula as typed, comments and all.
    calc.evaluateFormula(q("{half of it} 1/0 {and more}"));
    // The first comment takes 12 characters and a space follows, so the division sign is character
    // 15. In the text without comments it would come much earlier.
    EXPECT_EQ(calc.result(), q("! Division by zero at position 15"));
    calc.evaluateFormula(q("{a}1{a}+Foo"));
    // Here the name is character 9 as typed, but only character 3 once both comments are gone.
    EXPECT_EQ(calc.result(), q("! Unknown name Foo at position 9"));
    calc.evaluateFormula(q("1+ {x}"));
    EXPECT_EQ(calc.result(), q("! The formula ends too early at position 4"));
    calc.evaluateFormula(q("{a}2*{x"));
    EXPECT_EQ(calc.result(), q("! Unexpected character { at position 6"));

    calc.setResult(QString());
    calc.dateView();
    EXPECT_EQ(calc.result(), q("No Date"));
    calc.setResult(QString());
    calc.moneyView();
    EXPECT_EQ(calc.result(), q("No value"));
    calc.setResult(q("1234.567"));
    calc.moneyView();
    EXPECT_EQ(calc.result(), q("$1,234.57"));
    // The buttons read a viewed result back as its number: a view pressed
    // twice keeps it, and R+M adds it.
    calc.moneyView();
    EXPECT_EQ(calc.result(), q("$1,234.57"));
    // The sum is 1,234.57 - 1,000.00, so it is the rounded amount on view that is added, not the
    // 1234.567 it came from.
    calc.setMemory1(q("-$1,000.00"));
    calc.addResultToMemory1();
    EXPECT_EQ(calc.memory1(), q("234.57"));
    calc.setResult(q("81525"));
    calc.dateView();
    const QString day = calc.result();   // in the locale's order
    EXPECT_EQ(day, formatDate(81525, u"@D17").trimmed());
    calc.dateView();
    EXPECT_EQ(calc.result(), day);
    calc.moneyView();
    // The date text is read back as day 81525 before it is shown as money.
    EXPECT_EQ(calc.result(), q("$81,525.00"));
    // Other text is still 0: an error is no date.
    calc.evaluateFormula(q("1/0"));
    calc.dateView();
    EXPECT_EQ(calc.result(), q("No Date"));

    calc.setResult(q("0.1"));
    calc.setMemory1(q("0.2"));
    calc.addResultToMemory1();
    // Decimal arithmetic gives exactly 0.3, where binary doubles would give 0.30000000000000004.
    EXPECT_EQ(calc.memory1(), q("0.3"));
    EXPECT_TRUE(calc.addResultToMemory2().isEmpty());
    EXPECT_EQ(calc.memory2(), q("21.1"));

    // Memory 2 holds 30 characters: a longer number goes in rounded to fit,
    // any other longer value is refused and said so.
    calc.evaluateFormula(q("2/3"));
    EXPECT_EQ(calc.result(), q("0.66666666666666666666666666666667"));
    EXPECT_TRUE(calc.resultToMemory2().isEmpty());
    // The 30 characters hold "0." and 28 digits, the last one rounded up.
    EXPECT_EQ(calc.memory2(), q("0.6666666666666666666666666667"));
    calc.evaluateFormula(q("-99999.999999999999999999999999999"));
    EXPECT_TRUE(calc.resultToMemory2().isEmpty());
    // Rounding carries through all the nines, so the value that goes in is much shorter than the
    // limit.
    EXPECT_EQ(calc.memory2(), q("-100000"));
    // A known value goes in first, so that the refusal below can be seen to leave it alone.
    calc.setMemory2(q("21.1"));
    // At 31 digits this whole number is one too long and has no decimals to give up.
    calc.setResult(QString(31, u'7'));
    const QString msg = calc.resultToMemory2();
    EXPECT_TRUE(msg.contains(q("does not fit Memory 2"))) << msg.toStdString();
    EXPECT_EQ(calc.memory2(), q("21.1"));

    // A result too long to show is an error, not a cut text.
    calc.evaluateFormula(q("LEFT('x',300)&'y'"));
    // LEFT pads the x with blanks to 300 characters, and the y makes 301.
    EXPECT_TRUE(calc.result().startsWith(q("! The result has 301 characters")));

    // Empty text, 0 and text that is no number all fall back to drawer 9.
    EXPECT_EQ(calculatorDrawer(QString()), 9);
    EXPECT_EQ(calculatorDrawer(q("0")), 9);
    EXPECT_EQ(calculatorDrawer(q("x")), 9);
    EXPECT_EQ(calculatorDrawer(q("3")), 3);
    const FormulaLimit cut = limitFormula(QString(6001, u'1'));
    // One of the 6001 characters past the limit of 5999 is never dropped silently: the message
    // gives the count of 2.
    EXPECT_EQ(cut.formula.size(), 5999);
    EXPECT_TRUE(cut.message.contains(q("the last 2 characters were left out")));
    EXPECT_TRUE(limitFormula(q("1+1")).message.isEmpty());
}

} // namespace
