#pragma once
// The numbers of the formula evaluator: decimal floating point with 32
// significant digits (a 128-bit integer coefficient times a power of ten), so
// that .1 + .2 is exactly .3 and ROUND(.026, .01) is .03, as on a desk
// calculator. Addition, subtraction, multiplication, division, remainder,
// powers (whole and fractional exponents), square roots, logarithms and e^x
// are decimal and correctly rounded: the exact result rounded once to 32
// digits, halves away from zero, so 2^0.5 * 2^0.5 and SQRT(2) * SQRT(2) give
// what 32-digit decimal arithmetic gives. Trigonometry goes through double
// and comes back rounded to 15 significant digits (fromDouble).
// Magnitudes from 10^-60 to below 10^60: a result rounds to the finest step
// 10^-60 like every other (smaller ones become 0); larger ones are refused
// (nullopt), never wrapped.
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace kn {

class CalcNumber {
public:
    static constexpr int kDigits = 32;        // significant digits kept
    static constexpr int kDoubleDigits = 15;  // significant digits taken from a double
    static constexpr int kMaxMagnitude = 60;  // |value| < 10^60
    static constexpr int kMinExponent = -60;  // finest step 10^-60

    CalcNumber() = default;   // zero
    static CalcNumber fromInt(int64_t value);
    // Plain decimal text: blanks, an optional sign, digits with an optional
    // "." ("12", "-3.5", ".5", "7."), rounded once to 32 digits. nullopt for
    // anything else or a value too large; *tooLarge tells the two apart.
    static std::optional<CalcNumber> parse(QStringView text, bool* tooLarge = nullptr);
    // A double rounded to 15 significant digits; nullopt when it is not finite or too large.
    static std::optional<CalcNumber> fromDouble(double value);
    // An integer given in base 2, 8 or 16 (digits only); nullopt when a digit
    // does not belong to the base or the value is too large (*tooLarge).
    static std::optional<CalcNumber> parseBase(QStringView digits, int base, bool* tooLarge = nullptr);

    // The value's own digits in plain decimal, which parse() reads back to
    // the same value: no exponent, no trailing zeros after the point, "0."
    // before a fraction: "3", "-0.03", "0.33333333333333333333333333333333".
    QString toString() const;
    // The value rounded to as many significant digits as fit `width`
    // characters, written as toString() writes; nullopt when not even one
    // digit does (a whole number too long, a fraction too small).
    std::optional<QString> toStringWithin(int width) const;
    double toDouble() const;
    // The whole part as a 64-bit integer; nullopt when it does not fit.
    std::optional<int64_t> toInt64() const;

    bool isZero() const { return m_coef == 0; }
    bool isNegative() const { return m_coef < 0; }
    bool isInteger() const;

    CalcNumber negated() const;
    CalcNumber abs() const { return isNegative() ? negated() : *this; }
    // Towards zero (INT), and to the nearest whole number, halves away from zero.
    CalcNumber truncated() const;
    CalcNumber rounded() const;
    // To at most `digits` significant digits, halves away from zero; the
    // value itself when the rounding would take it beyond the range.
    CalcNumber roundedToDigits(int digits) const;

    // nullopt when the result is too large or the divisor is 0.
    static std::optional<CalcNumber> add(const CalcNumber& a, const CalcNumber& b);
    static std::optional<CalcNumber> subtract(const CalcNumber& a, const CalcNumber& b);
    static std::optional<CalcNumber> multiply(const CalcNumber& a, const CalcNumber& b);
    static std::optional<CalcNumber> divide(const CalcNumber& a, const CalcNumber& b);
    // The remainder of the division towards zero; its sign is the dividend's (7 % 3 = 1, -7 % 3 = -1).
    static std::optional<CalcNumber> remainder(const CalcNumber& a, const CalcNumber& b);
    // a^b for any exponent, correctly rounded. nullopt also for a negative
    // base with a fractional exponent and 0 to a negative power.
    static std::optional<CalcNumber> power(const CalcNumber& a, const CalcNumber& b);
    // nullopt for a negative number.
    static std::optional<CalcNumber> squareRoot(const CalcNumber& a);
    // ln a and log10 a; nullopt for a number not above 0.
    static std::optional<CalcNumber> naturalLog(const CalcNumber& a);
    static std::optional<CalcNumber> commonLog(const CalcNumber& a);
    // e^a; nullopt when too large.
    static std::optional<CalcNumber> exponential(const CalcNumber& a);
    // SIN, COS and TAN of radians and their inverses to 15 significant
    // digits through double: SIN, COS and TAN bring the argument within pi/4
    // of 0 exactly first, so results near 0 (SIN of a number near pi) keep
    // their digits; ASIN and ACOS near 1 and -1 work on the half angle,
    // whose sine sqrt((1 - |x|) / 2) is worked out in decimal. nullopt when
    // too large or, for ASIN and ACOS, outside -1 to 1.
    enum class Trigonometric { Sine, Cosine, Tangent, ArcSine, ArcCosine, ArcTangent };
    static std::optional<CalcNumber> trigonometric(Trigonometric f, const CalcNumber& x);

    friend std::strong_ordering operator<=>(const CalcNumber& a, const CalcNumber& b);
    friend bool operator==(const CalcNumber& a, const CalcNumber& b) { return (a <=> b) == 0; }

private:
    friend class CalcWork;
    __extension__ typedef __int128 Int128;
    CalcNumber(Int128 coef, int exponent) : m_coef(coef), m_exp(exponent) {}
    // Rounds to kDigits and strips trailing zeros; nullopt when too large.
    static std::optional<CalcNumber> make(Int128 coef, int exponent);

    Int128 m_coef = 0;   // value = m_coef * 10^m_exp
    int m_exp = 0;
};

} // namespace kn
