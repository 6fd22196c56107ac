/*
 * Checks a fixed-point decimal that carries its digits and places, as a DECIMAL(digits, places)
 * does. Text is parsed into a shape, arithmetic is rounded half away from zero into the result's
 * shape, and what does not fit comes back as no value. The tests compare the printed text, so the
 * number of places is checked along with the value.
 */
#include "platform/decimal.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

// Parses an operand for the tests. A bad literal is reported as a failure and zero-argument
// Decimal() stands in, since gtest's ASSERT macros cannot be used in a function that returns a
// value.
Decimal dec(const char* text, int digits = 9, int places = 2)
{
    const auto d = Decimal::parse(QString::fromLatin1(text), digits, places);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

// Takes an optional so that a refused result can be compared as text like any other, without
// reading an empty one.
std::string text(const std::optional<Decimal>& d)
{
    return d ? d->toString().toStdString() : std::string("(none)");
}

} // namespace

TEST(Decimal, ParseRoundsHalfAwayFromZeroAndChecksRange)
{
    struct Case {
        const char* input;
        int digits, places;
        const char* expected;   // "(none)" when refused
    };
    // Rounding is done once, from the full text: 12.344999 gives 12.34, where rounding digit by
    // digit would climb to 12.345 and then 12.35. The range is checked after rounding, and a
    // negative that rounds to zero loses its sign.
    const Case cases[] = {
        {"12.345", 9, 2, "12.35"},
        {"-12.345", 9, 2, "-12.35"},
        {"12.344999", 9, 2, "12.34"},
        {"0.005", 9, 2, "0.01"},
        {"-0.005", 9, 2, "-0.01"},
        {"-0.004", 9, 2, "0.00"},
        {" +7. ", 9, 2, "7.00"},
        {".5", 9, 1, "0.5"},
        {"1234567.89", 9, 2, "1234567.89"},
        {"9999999.995", 9, 2, "(none)"},   // rounds up to 10 digits
        {"10000000", 9, 2, "(none)"},
        {"999999999999999999", 18, 0, "999999999999999999"},
        {"1000000000000000000", 18, 0, "(none)"},
        {"", 9, 2, "(none)"},
        {"-", 9, 2, "(none)"},
        {"1.2.3", 9, 2, "(none)"},
        {"12a", 9, 2, "(none)"},
        {"1,000", 9, 2, "(none)"},
        {"5", 19, 2, "(none)"},   // no DECIMAL(19, 2)
        {"5", 2, 3, "(none)"},    // places beyond digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(Decimal::parse(QString::fromLatin1(c.input), c.digits, c.places)), c.expected)
            << c.input << " as DECIMAL(" << c.digits << "," << c.places << ")";
}

TEST(Decimal, ArithmeticRoundsAndRefusesOverflow)
{
    // Amount times rate, as a log entry's expense.
    EXPECT_EQ(text(dec("2.50").times(dec("1.15"))), "2.88");
    // The exact product is -2.875; the half goes away from zero, not up towards -2.87.
    EXPECT_EQ(text(dec("-2.50").times(dec("1.15"))), "-2.88");
    EXPECT_EQ(text(dec("0.10").plus(dec("0.20"))), "0.30");
    EXPECT_EQ(text(dec("0.10").minus(dec("0.20"))), "-0.10");
    EXPECT_EQ(text(dec("10").dividedBy(dec("3"))), "3.33");
    EXPECT_EQ(text(dec("2").dividedBy(dec("3"))), "0.67");
    EXPECT_EQ(text(dec("-2").dividedBy(dec("3"))), "-0.67");
    EXPECT_EQ(text(dec("1").dividedBy(dec("8"))), "0.13");   // 0.125 rounds away
    EXPECT_EQ(text(dec("5").dividedBy(dec("0"))), "(none)");

    // Results outside DECIMAL(9, 2) are refused, never wrapped.
    EXPECT_EQ(text(dec("9999999.99").plus(dec("0.01"))), "(none)");
    EXPECT_EQ(text(dec("-9999999.99").minus(dec("0.01"))), "(none)");
    // 10000000.00 has ten digits with its two places, one more than the shape holds.
    EXPECT_EQ(text(dec("100000").times(dec("100"))), "(none)");
    EXPECT_EQ(text(dec("1000000").dividedBy(dec("0.01"))), "(none)");

    // Mixed places and an explicit result shape.
    const Decimal hours = dec("7.5", 5, 1);
    const Decimal rate = dec("12.125", 9, 3);
    EXPECT_EQ(text(Decimal::multiply(hours, rate, 9, 2)), "90.94");   // 90.9375
    EXPECT_EQ(text(Decimal::divide(dec("1"), dec("0.0001", 18, 4), 18, 2)), "10000.00");
    // Intermediate values far beyond 64 bits stay exact.
    const Decimal big = dec("999999999.999999999", 18, 9);
    // The square of 10^9 - 10^-9 is 10^18 - 2 + 10^-18, which rounds to the 18 digits expected.
    // One place more, in the next check, would need 19 digits.
    EXPECT_EQ(text(Decimal::multiply(big, big, 18, 0)), "999999999999999998");
    EXPECT_EQ(text(Decimal::multiply(big, big, 18, 1)), "(none)");
    EXPECT_EQ(text(Decimal::divide(big, big, 18, 9)), "1.000000000");
}

TEST(Decimal, CompareByValueAndRescale)
{
    // Equality and order go by value, so operands of different places must be brought to one scale
    // before they are compared.
    EXPECT_EQ(dec("1.5", 9, 1), dec("1.50"));
    EXPECT_LT(dec("-1"), dec("0.5", 9, 1));
    EXPECT_GT(dec("0.01"), dec("0.001", 9, 3));
    EXPECT_EQ(text(dec("2.675", 9, 3).rescaled(9, 2)), "2.68");
    EXPECT_EQ(text(dec("-2.675", 9, 3).rescaled(9, 2)), "-2.68");
    // 123.45 needs five digits, so a shape of four refuses it rather than dropping one.
    EXPECT_EQ(text(dec("123.45").rescaled(4, 2)), "(none)");
    EXPECT_EQ(dec("2.675", 9, 3).toString(0).toStdString(), "3");
    // Printing with fewer places rounds as well, and -0.4 must not come out as "-0".
    EXPECT_EQ(dec("-0.4", 9, 1).toString(0).toStdString(), "0");
    EXPECT_EQ(dec("3", 9, 0).toString(2).toStdString(), "3.00");
    // Units are counted in the last place, so 12345 with two places is 123.45, while fromInteger
    // takes whole numbers: -7 is -7.00, stored as -700 hundredths.
    EXPECT_EQ(text(Decimal::fromUnits(12345, 9, 2)), "123.45");
    EXPECT_EQ(text(Decimal::fromInteger(-7, 9, 2)), "-7.00");
    EXPECT_EQ(text(Decimal::fromInteger(10000000, 9, 2)), "(none)");
}
