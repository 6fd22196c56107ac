// The formula evaluator: a table of formulas and the results worked out by
// hand (operators, precedence, every function, text, dates through a fixed
// clock, the base suffixes, comparisons and CHOOSE), bound names, and the
// errors with their codes, including the length and depth limits.
#include "platform/clock.h"
#include "support/testsupport.h"
#include "platform/evaluator.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;

// Sets up an evaluator with a fixed clock and with names bound to members of this class, so a test
// can change a member and see it in the next formula. Each test gets a fresh set of both.
class EvaluatorTest : public ::testing::Test {
protected:
    EvaluatorTest()
    {
        // The last argument is the most characters read from the text. Binding passes the member's
        // address, and it is done in the constructor's body, when all members exist.
        ev.bindText(q("Memory2"), &memory2, 30);
        ev.bindText(q("Result"), &result, 254);
        ev.bindReal(q("Pi"), &pi);
        ev.bindLong(q("CAL:Category"), &category);
        // The 1 is the number of arguments. A call with another number ends as EvalArguments, so
        // a[0] can be read without a check.
        ev.bindFunction(q("DayName"), 1, EvalResultType::Text, [](const QStringList& a) {
            static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
            // The remainder of a negative number is negative in C++, so 7 is added and the
            // remainder taken again: -1 becomes 6, Saturday. Day 81525 leaves 3, Wednesday. Text
            // that is no number counts as 0, Sunday.
            return q(names[((a[0].toInt() % 7) + 7) % 7]);
        });
    }

    // The evaluator is built from the clock, so the clock has to be declared first.
    ManualClock clock{QDateTime(QDate(2024, 3, 13), QTime(9, 0))};   // day 81525, a Wednesday
    Evaluator ev{clock};
    QString memory2 = q("21");
    QString result;
    // Kept to 14 digits, this lies slightly above the true value, which is why SIN(Pi) below is a
    // tiny negative number and not 0.
    double pi = 3.1415926535898;
    int32_t category = 0;
};

// Some rows fix rules that are easy to break. Powers group from the left, so 2^3^2 is 8^2 = 64,
// and a leading minus binds tighter than a power, so -2^2 is 4. Dates carry over: month 13 of 2023
// is 1 January 2024, and 29 February 2023 is 1 March. Text that is no number counts as 0, so
// 'abc'+1 is 1.
TEST_F(EvaluatorTest, FormulasGiveTheResultsOfADeskCalculator)
{
    const struct {
        // In CHOOSE rows with several results, a number outside the list, 0 included, takes the
        // last one, so a false condition picks the second of two. The results passed over may hold
        // a division by zero, an unknown name or a number that is too large without stopping the
        // formula.
        const char* formula;
        // The exact text expected, so digits and trailing zeros count: 1.50*2 must show as 3. Each
        // operation is rounded to 32 digits, which is why 1/3*3 shows 32 nines and not 1.
        const char* result;
    } cases[] = {
        // operators and precedence
        {"1+2*3", "7"}, {"(1+2)*3", "9"}, {"10-4-3", "3"}, {"2*3^2", "18"}, {"2^3", "8"}, {"9^.5", "3"},
        {"2^-1", "0.5"}, {"-2^2", "4"}, {"2^3^2", "64"}, {"7%3", "1"}, {"-7%3", "-1"}, {"7.5%2", "1.5"},
        {"10/4", "2.5"}, {"1/3", "0.33333333333333333333333333333333"}, {"2/3", "0.66666666666666666666666666666667"},
        {"1/3*3", "0.99999999999999999999999999999999"},
        {"(1/3)*(1/3)-1/9", "0"}, {"(1/3)*(1/3)=1/9", "1"}, {"(2/3)*(2/3)*9", "4.0000000000000000000000000000001"},
        {".1+.2", "0.3"}, {"0.1+0.2=0.3", "1"}, {"5.", "5"}, {"-(3)", "-3"}, {"+4", "4"}, {"1.50*2", "3"},
        {"123456789012345678*10", "1234567890123456780"}, {"2^100", "1267650600228229401496703205376"},
        // rounding and whole parts
        {"ROUND(.026,.01)", "0.03"}, {"ROUND(1.005,.01)", "1.01"}, {"ROUND(2.5,1)", "3"}, {"ROUND(-2.5,1)", "-3"},
        {"ROUND(1234,100)", "1200"}, {"INT(123.55)", "123"}, {"INT(-123.55)", "-123"}, {"ABS(-4.25)", "4.25"},
        // roots, logarithms, trigonometry
        {"SQRT(16)", "4"}, {"SQRT(2)", "1.4142135623730950488016887242097"}, {"LOG10(1000)", "3"}, {"LOG10(10)", "1"}, {"LOGE(1)", "0"},
        {"SIN(0)", "0"}, {"COS(0)", "1"}, {"TAN(0)", "0"}, {"ATAN(1)*4", "3.14159265358979"},
        {"ASIN(1)", "1.5707963267949"}, {"ACOS(1)", "0"},
        // logarithms and EXP to 32 digits, as exact as the rest (a double took 1 + 10^-31 for 1)
        {"LOGE(1.0000000000000000000000000000001)", "0.0000000000000000000000000000001"},
        {"LOG10(1.000000000000001)", "0.00000000000000043429448190325161050388796729084"},
        {"EXP(1)", "2.7182818284590452353602874713527"}, {"EXP(LOGE(2))", "2"}, {"LOG10(0.001)", "-3"},
        // SIN, COS and TAN near multiples of pi/2 keep their digits (a double took SIN(Pi) as -6.98E-15)
        {"SIN(Pi)", "-0.00000000000000676153735661672"}, {"TAN(Pi/2)", "-295790719553274"}, {"COS(-Pi)", "-1"},
        {"SIN(3.1415926535897932384626433832795)", "0.00000000000000000000000000000000288419716939938"},
        {"SIN(1000000*Pi)", "0.00000000676153735661672"}, {"TAN(-Pi/4)", "-1"},
        {"ACOS(0.9999999999999999)", "0.000000014142135623731"}, {"ACOS(-1)", "3.14159265358979"},
        // what follows trigonometry shows the 15 digits a double carries
        {"ASIN(.5)*180/Pi", "29.9999999999999"}, {"-ATAN(1)*4", "-3.14159265358979"},
        {"SIN(1)*SIN(1)+COS(1)*COS(1)", "1"}, {"SQRT(SIN(1))", "0.917317275978108"}, {"'x'&ATAN(1)*4", "x3.14159265358979"},
        {"CHOOSE(1,ATAN(1)*4,2)", "3.14159265358979"}, {"ATAN(1)*4000000000000000000000", "3141592653589790000000"},
        {"ATAN(1)*4=3.14159265358979", "1"}, {"SIN(1)^2+COS(1)^2=1", "1"}, {"ROUND(ASIN(.5)*180/Pi,.01)", "30"},
        // base suffixes and bits
        {"10B", "2"}, {"10H", "16"}, {"10O", "8"}, {"0FFH", "255"}, {"1010b+1", "11"}, {"BAND(12,10)", "8"},
        {"BOR(12,10)", "14"}, {"BXOR(12,10)", "6"}, {"BAND(1111B,0CH)", "12"}, {"BSHIFT(1,4)", "16"},
        // text
        {"'It''s'", "It's"}, {"UPPER('abc')", "ABC"}, {"LOWER('AbC')", "abc"}, {"SUB('Kestrelon',3,4)", "stre"},
        {"SUB('Kestrelon',-3,3)", "lon"}, {"LEFT('  ab')", "ab  "}, {"RIGHT('ab  ')", "  ab"}, {"LEFT('ab',4)", "ab  "},
        {"RIGHT('ab',4)", "  ab"}, {"CLIP('ab  ')", "ab"}, {"LEN('abc ')", "4"}, {"INSTRING('lo','Kestrelon')", "7"},
        {"INSTRING('x','abc')", "0"}, {"'a' & 1+1", "a2"}, {"'12'+1", "13"}, {"'abc'+1", "1"},
        {"FORMAT(1234.567,@N$-13.2B)", "$1,234.57"}, {"FORMAT(-5,@N$-13.2)", "-$5.00"}, {"FORMAT(4,@D2)", "1/01/1801"},
        {"FORMAT(0,@D2B)", ""}, {"FORMAT(2/3,@N-13.4)", "0.6667"}, {"FORMAT(-1/3,@N-13.2)", "-0.33"},
        {"FORMAT(10^-40,@N-13.2)", "0.00"}, {"FORMAT(1000000/3,@N-20.2)", "333,333.33"}, {"FORMAT('5551234567',@P(###) ###-####P)", "(555) 123-4567"},
        {"FORMAT(3240001,@T4)", "9:00:00"}, {"FORMAT('abcdef','@S3')", "abc"},
        // dates and times
        {"DATE(1,1,1801)", "4"}, {"DATE(3,13,2024)", "81525"}, {"TODAY()", "81525"}, {"today", "81525"},
        {"DAY(TODAY())", "13"}, {"MONTH(TODAY())", "3"}, {"YEAR(TODAY())", "2024"}, {"DATE(13,1,2023)", "81453"},
        {"DATE(2,29,2023)", "81147"}, {"CLOCK()", "3240001"}, {"DAYNAME(4)", "Thursday"},
        {"DayName(TODAY())", "Wednesday"}, {"TODAY()-DATE(1,1,2024)", "72"},
        // comparisons and logic
        {"3>2", "1"}, {"3<2", "0"}, {"2=<2", "1"}, {"2<=2", "1"}, {"3>=4", "0"}, {"3=>3", "1"}, {"2<>3", "1"},
        {"2~=2", "0"}, {"'abc'='abc  '", "1"}, {"'abc'<'abd'", "1"}, {"'ABC'='abc'", "0"}, {"'10'=10", "1"},
        {"1=1 AND 2=3", "0"}, {"1=1 OR 2=3", "1"}, {"NOT 1=2", "1"}, {"~(1=1)", "0"}, {"1 XOR 1", "0"},
        {"1+1=2 and 3>2", "1"},
        // CHOOSE
        {"CHOOSE(1>0,'yes','no')", "yes"}, {"CHOOSE(1<0,'yes','no')", "no"}, {"CHOOSE(2,'a','b','c')", "b"},
        {"CHOOSE(9,'a','b','c')", "c"}, {"CHOOSE(1=1,5,1/0)", "5"}, {"CHOOSE(3>2)", "1"},
        {"CHOOSE(0,1/0,Nothing,7)", "7"}, {"CHOOSE(1=1,5,1000000000000000000000000000000000000000000000000000000000000)", "5"},
        // bound names
        {"Memory2*2", "42"}, {"memory2 * 2", "42"}, {"MEMORY2&'!'", "21!"}, {"Pi", "3.1415926535898"},
        {"Result+1", "1"}, {"CAL:Category = 0", "1"}, {"Result=''", "1"},
    };
    for (const auto& c : cases) {
        const EvalResult r = ev.evaluate(q(c.formula));
        // Checked apart from the text so that a formula that fails also prints its error.
        EXPECT_TRUE(r.ok()) << c.formula << ": " << r.errorText.toStdString();
        EXPECT_EQ(r.text, q(c.result)) << c.formula;
    }
}

// Whole formulas against Python's decimal module, every typed number and
// operation rounded once to 32 digits (evaluator_cases.py, run once): the
// cases users met, then random formulas of + - * / % ^ and SQRT.
TEST_F(EvaluatorTest, FormulasAgreeWithDecimalArithmeticAt32Digits)
{
    // The directory macro is a string literal that the compiler joins with the path after it, so
    // the test can be run from any working directory.
    QFile file(QStringLiteral(KESTRELON_TESTS_DIR "/calculator/evaluator_cases.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int cases = 0;
    QStringList wrong;
    while (!file.atEnd()) {
        // Only the line end is cut off, since blanks at the end of a result would count. The last
        // line of the table therefore needs its line end too. A tab parts the two fields because
        // formulas may hold spaces.
        const QStringList f = QString::fromLatin1(file.readLine()).chopped(1).split(u'\t');
        ASSERT_EQ(f.size(), 2);
        const EvalResult r = ev.evaluate(f[0]);
        // An error is shown as "!" and its code, so the table can also hold formulas that are
        // expected to fail.
        const QString shown = r.ok() ? r.text : QStringLiteral("!") + QString::number(r.errorCode);
        // Differences are collected and not asserted one by one, so a single run tells how many
        // there are and shows the first ten.
        if (shown != f[1])
            wrong << f[0] + QStringLiteral(" gave ") + shown + QStringLiteral(", not ") + f[1]
                         + (r.ok() ? QString() : QStringLiteral(" (") + r.errorText + u')');
        ++cases;
    }
    // An empty or shortened table would otherwise pass without testing much.
    EXPECT_GT(cases, 2000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong, the first:\n" << wrong.mid(0, 10).join(u'\n').toStdString();
}

// A formula sees the value its variable has at that moment, not the one it had when it was bound.
TEST_F(EvaluatorTest, BoundNamesAreReadWhenTheFormulaRuns)
{
    EXPECT_EQ(ev.evaluate(q("Memory2+1")).text, q("22"));
    memory2 = q("1.5");
    EXPECT_EQ(ev.evaluate(q("Memory2+1")).text, q("2.5"));
    result = q("abcdefghij");
    // Binding a name again replaces the earlier binding, here with a smaller size, so only the
    // first 4 of the 10 characters are read.
    ev.bindText(q("Result"), &result, 4);   // read up to its size
    EXPECT_EQ(ev.evaluate(q("Result")).text, q("abcd"));
    // Names are released without regard to case. The second call returns false because nothing is
    // bound any more, and the name is then unknown to formulas.
    EXPECT_TRUE(ev.release(q("RESULT")));
    EXPECT_FALSE(ev.release(q("Result")));
    EXPECT_EQ(ev.evaluate(q("Result")).errorCode, EvalUnknownName);
}

// Each row gives the code and a part of the message. Where two problems meet, the row settles
// which is reported: the division by zero in 1/0+10^60 comes before the number that is too large,
// because that number is only judged when its turn comes.
TEST_F(EvaluatorTest, ErrorsNameTheProblemAndNeverCrash)
{
    const struct {
        // A QString and not a plain literal, as in the table above, because the long formulas are
        // put together from repeated parts.
        QString formula;
        int code;
        // Only a part of the message, so a row may leave out the position. Positions count from 1
        // and, for a division, point at the operator: 1/0 fails at 2.
        const char* text;
    } cases[] = {
        {q("Foo+1"), EvalUnknownName, "Unknown name Foo at position 1"},
        {q("1/0"), EvalDivisionByZero, "Division by zero at position 2"},
        {q("7%0"), EvalDivisionByZero, "Division by zero"},
        {q("0^-1"), EvalDivisionByZero, "Division by zero"},
        {q("(1+2"), EvalSyntax, "A parenthesis opened at position 1 is not closed"},
        {q("1+2)"), EvalSyntax, "A closing parenthesis has no opening one at position 4"},
        {q("1 +"), EvalSyntax, "The formula ends too early"},
        {q(""), EvalSyntax, "The formula is empty"},
        {q("'abc"), EvalSyntax, "no closing quote"},
        {q("12B"), EvalSyntax, "Invalid number 12B"},
        {q("1..2"), EvalSyntax, "Invalid number"},
        {q("3 4"), EvalSyntax, "Unexpected 4 at position 3"},
        {q("1 # 2"), EvalSyntax, "Unexpected character #"},
        {q("NOSUCH(1)"), EvalUnknownFunction, "Unknown function NOSUCH"},
        {q("Memory2(1)"), EvalUnknownFunction, "Memory2 is no function"},
        {q("INT(1,2)"), EvalArguments, "INT takes 1 argument"},
        {q("DayName()"), EvalArguments, "DayName takes 1 argument"},
        {q("CHOOSE(1,2)"), EvalArguments, "CHOOSE needs 1, 3 or more arguments"},
        {q("SQRT(-1)"), EvalBadArgument, "SQRT of a negative number"},
        {q("LOG10(0)"), EvalBadArgument, "LOG10"},
        {q("ASIN(2)"), EvalBadArgument, "ASIN"},
        {q("(-8)^.5"), EvalBadArgument, "fractional power"},
        {q("ROUND(5,0)"), EvalBadArgument, "ROUND needs a step"},
        {q("FORMAT(1,@Q9)"), EvalBadArgument, "Unknown picture @Q9"},
        {q("FORMAT(1,@N99999)"), EvalTooLarge, "too large"},
        {q("LEFT('a',999999999)"), EvalTooLarge, "at most 65535"},
        {q("10^100"), EvalTooLarge, "too large"},
        {q("EXP(200)"), EvalTooLarge, "EXP: the number is too large"},
        {q("EXP(1000)"), EvalTooLarge, "EXP: the number is too large"},
        {q("BAND(10^30,1)"), EvalTooLarge, "too large"},
        // A typed number of 10^60 or more is an error of the evaluation, in its turn.
        {q("1") + QString(60, u'0'), EvalTooLarge, "The number 1000000000000000000000000000000000000000... is too large at position 1"},
        {q("2+") + QString(61, u'9') + q(".5"), EvalTooLarge, "is too large at position 3"},
        {q("1/0+1") + QString(60, u'0'), EvalDivisionByZero, "Division by zero at position 2"},
        {q("0FFFFFFFFFFFFFFFFFFFFFFFFFFFFH"), EvalTooLarge, "The number 0FFFFFFFFFFFFFFFFFFFFFFFFFFFFH is too large"},
        {q("CHOOSE(1=0,5,1") + QString(60, u'0') + q(")"), EvalTooLarge, "is too large at position 14"},
        {QString(6000, u'1'), EvalTooLong, "The formula has 6000 characters; at most 5999 are allowed"},
        {QString(10000, u'(') + q("1") + QString(10000, u')'), EvalTooLong, "The formula has 20001 characters"},
        {QString(2900, u'(') + q("1") + QString(2900, u')'), EvalTooDeep, "nested more than 200 levels deep at position 201"},
        {QString(5000, u'-') + q("1"), EvalTooDeep, "nested more than"},
        {q("INT(").repeated(1000) + q("1") + q(")").repeated(1000), EvalTooDeep, "nested more than"},
        {q("CHOOSE(1,").repeated(500) + q("1"), EvalTooDeep, "nested more than"},
    };
    // The length is checked before the nesting: 10,000 parentheses on each side make 20,001
    // characters and give EvalTooLong. With 2,900 on each side the formula has 5,801, within the
    // limit of 5,999, and fails as too deep at the 201st parenthesis.
    for (const auto& c : cases) {
        const EvalResult r = ev.evaluate(c.formula);
        EXPECT_EQ(r.errorCode, c.code) << c.formula.left(40).toStdString() << ": " << r.errorText.toStdString();
        EXPECT_TRUE(r.errorText.contains(q(c.text))) << r.errorText.toStdString();
        // errorCode() keeps the code of the latest evaluation and must agree with the result just
        // returned.
        EXPECT_EQ(ev.errorCode(), c.code);
    }
    // The limits are exactly at their numbers.
    EXPECT_TRUE(ev.evaluate(q("1") + QString(5998, u' ')).ok());
    // The number inside the 199 parentheses still fits within the 200 levels allowed.
    EXPECT_TRUE(ev.evaluate(QString(199, u'(') + q("1") + QString(199, u')')).ok());
    // A long flat formula is no nesting.
    EXPECT_EQ(ev.evaluate(q("1+").repeated(2999) + q("1")).text, q("3000"));
    EXPECT_TRUE(ev.evaluate(q("2")).ok());
    // A formula that succeeds clears the code that an earlier failure left behind.
    EXPECT_EQ(ev.errorCode(), EvalOk);
}

// Tests the number type by itself, without the evaluator: exact decimals, comparison, plain
// notation, and an empty optional where there is no result.
TEST(CalcNumber, KeepsDecimalsExactAndWritesThemAsShown)
{
    // Takes the value out of the optional without a check, so it is only for text that is known to
    // be a number; the refused texts below call parse() directly.
    const auto n = [](const char* s) { return *CalcNumber::parse(QString::fromUtf8(s)); };
    EXPECT_EQ(CalcNumber::add(n("0.1"), n("0.2"))->toString(), QStringLiteral("0.3"));
    // There is no negative zero: this compares equal to a default number.
    EXPECT_EQ(n("-0.000"), CalcNumber());
    EXPECT_EQ(n("1.50"), n("1.5"));
    EXPECT_LT(n("-2"), n("1"));
    // The two differ only in their 31st digit, which a double could not tell apart.
    EXPECT_GT(n("100000000000000000000000000000.1"), n("100000000000000000000000000000"));
    EXPECT_EQ(n("12345678901234567890123456789012").toString(), QStringLiteral("12345678901234567890123456789012"));
    // Small numbers are written out in full and never with an exponent, a form parse() refuses as
    // well.
    EXPECT_EQ(n("0.000001").toString(), QStringLiteral("0.000001"));
    EXPECT_FALSE(CalcNumber::parse(QStringLiteral("1e5")));
    EXPECT_FALSE(CalcNumber::parse(QStringLiteral("")));
    // The product is 10^60, the first size that is too large, so no number comes back.
    EXPECT_FALSE(CalcNumber::multiply(n("1000000000000000000000000000000"), n("1000000000000000000000000000000")));
    EXPECT_FALSE(CalcNumber::divide(n("1"), CalcNumber()));
    // The double sum is 0.30000000000000004; fromDouble() drops the digits that a double cannot be
    // relied on to carry.
    EXPECT_EQ(CalcNumber::fromDouble(0.1 + 0.2)->toString(), QStringLiteral("0.3"));
    // The fraction is cut off toward zero; rounding down would give -8.
    EXPECT_EQ(*n("-7.9").toInt64(), -7);
    // A half goes away from zero, where rounding to the even neighbour would give 2.
    EXPECT_EQ(n("2.5").rounded().toString(), QStringLiteral("3"));
}

} // namespace
