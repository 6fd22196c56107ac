// The calculator's numbers against Python's decimal module at 32 digits,
// halves rounded away from zero: products, quotients, sums, remainders,
// powers (whole, negative, fractional and huge exponents), square roots,
// logarithms and e^a of random values over the whole range, ties, results
// past 10^60 and below the finest step, and typed numbers of 30 to 40 digits. The table comes from
// calcnumber_cases.py, run once.
#include "platform/calcnumber.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kn;

namespace kn {
void PrintTo(const CalcNumber& n, std::ostream* os) { *os << n.toString().toStdString(); }
} // namespace kn

namespace {

// "coefficient exponent" as plain decimal text.
QString plainText(const QString& coef, int exponent)
{
    const bool negative = coef.startsWith(u'-');
    QString digits = negative ? coef.mid(1) : coef;
    if (exponent >= 0) {
        digits += QString(exponent, u'0');
    } else {
        if (digits.size() <= -exponent)
            digits = QString(-exponent - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() + exponent, u'.');
    }
    return negative ? u'-' + digits : digits;
}

TEST(CalcNumberArithmetic, AgreesWithDecimalArithmeticAt32Digits)
{
    QFile file(QStringLiteral(KESTRELON_TESTS_DIR "/calculator/calcnumber_cases.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int cases = 0;
    QStringList wrong;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        const QStringList f = line.split(u' ');
        std::optional<CalcNumber> r;
        QStringList expected;
        if (f[0] == u"parse") {
            ASSERT_TRUE(f.size() == 3 || f.size() == 4) << line.toStdString();
            bool tooLarge = false;
            r = CalcNumber::parse(f[1], &tooLarge);
            if (!r && !tooLarge)
                wrong << line + QStringLiteral(": not read as a number");
            expected = f.mid(2);
        } else {
            ASSERT_TRUE(f.size() == 6 || f.size() == 7) << line.toStdString();
            const auto a = CalcNumber::parse(plainText(f[1], f[2].toInt()));
            const auto b = CalcNumber::parse(plainText(f[3], f[4].toInt()));
            ASSERT_TRUE(a && b) << line.toStdString();
            if (f[0] == u"*")
                r = CalcNumber::multiply(*a, *b);
            else if (f[0] == u"/")
                r = CalcNumber::divide(*a, *b);
            else if (f[0] == u"%")
                r = CalcNumber::remainder(*a, *b);
            else if (f[0] == u"^")
                r = CalcNumber::power(*a, *b);
            else if (f[0] == u"sqrt")
                r = CalcNumber::squareRoot(*a);
            else if (f[0] == u"ln")
                r = CalcNumber::naturalLog(*a);
            else if (f[0] == u"log10")
                r = CalcNumber::commonLog(*a);
            else if (f[0] == u"exp")
                r = CalcNumber::exponential(*a);
            else
                r = CalcNumber::add(*a, *b);
            expected = f.mid(5);
        }
        ++cases;
        if (expected[0] == u"overflow" || expected[0] == u"refused") {
            if (r)
                wrong << line + QStringLiteral(": gave ") + r->toString();
            continue;
        }
        const auto want = CalcNumber::parse(plainText(expected[0], expected[1].toInt()));
        ASSERT_TRUE(want) << line.toStdString();
        if (!r)
            wrong << line + QStringLiteral(": refused");
        else if (!(*r == *want))
            wrong << line + QStringLiteral(": gave ") + r->toString();
    }
    EXPECT_GT(cases, 4000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong, the first:\n"
                                 << wrong.mid(0, 10).join(u'\n').toStdString();
}

// SIN, COS, TAN and their inverses against mpmath to 13 digits
// (trigonometry_cases.py, run once), over the whole range, near multiples of
// pi/2 and, for ASIN and ACOS, near 1 and -1, where a double taking the
// argument as it stands loses the result's digits.
TEST(CalcNumberArithmetic, TrigonometryAgreesWithMpmathTo13Digits)
{
    QFile file(QStringLiteral(KESTRELON_TESTS_DIR "/calculator/trigonometry_cases.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    using F = CalcNumber::Trigonometric;
    int cases = 0;
    QStringList wrong;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        const QStringList f = line.split(u' ');
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        const auto x = CalcNumber::parse(f[1]), want = CalcNumber::parse(f[2]);
        ASSERT_TRUE(x && want) << line.toStdString();
        const F function = f[0] == u"SIN"    ? F::Sine
                           : f[0] == u"COS"  ? F::Cosine
                           : f[0] == u"TAN"  ? F::Tangent
                           : f[0] == u"ASIN" ? F::ArcSine
                           : f[0] == u"ACOS" ? F::ArcCosine
                                             : F::ArcTangent;
        const auto r = CalcNumber::trigonometric(function, *x);
        ++cases;
        if (!r)
            wrong << line + QStringLiteral(": refused");
        else if (!(r->roundedToDigits(13) == *want))
            wrong << line + QStringLiteral(": gave ") + r->toString();
    }
    EXPECT_GT(cases, 1000);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong, the first:\n"
                                 << wrong.mid(0, 10).join(u'\n').toStdString();
}

TEST(CalcNumberArithmetic, AThirdSquaredIsANinth)
{
    const CalcNumber third = *CalcNumber::divide(CalcNumber::fromInt(1), CalcNumber::fromInt(3));
    const CalcNumber ninth = *CalcNumber::divide(CalcNumber::fromInt(1), CalcNumber::fromInt(9));
    EXPECT_EQ(*CalcNumber::multiply(third, third), ninth);
    EXPECT_TRUE(CalcNumber::subtract(*CalcNumber::multiply(third, third), ninth)->isZero());
}

} // namespace
