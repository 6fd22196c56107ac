/*
 * Does exact decimal arithmetic on 64-bit unit counts, with 128-bit integers for the steps in
 * between. Operations bring their operands to common units, compute, and let scale round to the
 * wanted places; division does its own rounding. The results then go through make, which refuses
 * those with too many digits, so a Decimal holds fewer than 10^18 units in magnitude and the
 * products here rely on that bound.
 */
#include "platform/decimal.h"

#include <algorithm>

namespace kn {

namespace {

// __int128 is a compiler extension; the __extension__ mark keeps pedantic builds from warning
// about it.
__extension__ using Int128 = __int128;

// The largest power of ten that a signed 128-bit integer holds is 10^38.
Int128 pow10(int n)
{
    Int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

Int128 abs128(Int128 v) { return v < 0 ? -v : v; }

bool validShape(int digits, int places)
{
    return digits >= 1 && digits <= Decimal::kMaxDigits && places >= 0 && places <= digits;
}

// round(n / d) half away from zero; d != 0.
Int128 roundDiv(Int128 n, Int128 d)
{
    // The sign is taken off first, so that halves round away from zero on both sides: 5/2 has q =
    // 2 and r = 1, giving 3, and -5/2 gives -3.
    const bool negative = (n < 0) != (d < 0);
    const Int128 an = abs128(n);
    const Int128 ad = abs128(d);
    Int128 q = an / ad;
    const Int128 r = an % ad;
    if (2 * r >= ad)
        ++q;
    return negative ? -q : q;
}

// Rescales a count of 10^-from units to 10^-to units, rounding half away
// from zero. nullopt when the magnitude grows beyond any 18-digit value
// (the caller's range check would refuse it anyway).
std::optional<Int128> scale(Int128 n, int from, int to)
{
    if (to >= from) {
        // Below 10^20 the product stays under 10^38 for the at most 18 places added here, which
        // still fits 128 bits.
        if (abs128(n) >= pow10(20))
            return std::nullopt;
        return n * pow10(to - from);
    }
    return roundDiv(n, pow10(from - to));
}

std::optional<Decimal> make(std::optional<Int128> n, int digits, int places)
{
    // The digit check also protects the cast: fewer than 10^18 units fit a qint64.
    if (!n || abs128(*n) >= pow10(digits))
        return std::nullopt;
    return Decimal::fromUnits(static_cast<qint64>(*n), digits, places);
}

QString unitsToText(Int128 n, int places)
{
    const bool negative = n < 0;
    Int128 a = abs128(n);
    QString digitsText;
    // A do loop, so that zero still yields the digit "0".
    do {
        digitsText.prepend(QChar(u'0' + static_cast<int>(a % 10)));
        a /= 10;
    } while (a > 0);
    // Zeros are added until one digit stands before the point: 5 units with 2 places become "005",
    // then "0.05".
    while (digitsText.size() < places + 1)
        digitsText.prepend(u'0');
    if (places > 0)
        digitsText.insert(digitsText.size() - places, u'.');
    if (negative)
        digitsText.prepend(u'-');
    return digitsText;
}

} // namespace

std::optional<Decimal> Decimal::fromUnits(qint64 units, int digits, int places)
{
    if (!validShape(digits, places) || abs128(units) >= pow10(digits))
        return std::nullopt;
    return Decimal(units, digits, places);
}

std::optional<Decimal> Decimal::fromInteger(qint64 value, int digits, int places)
{
    if (!validShape(digits, places))
        return std::nullopt;
    return make(scale(value, 0, places), digits, places);
}

std::optional<Decimal> Decimal::parse(QStringView text, int digits, int places)
{
    if (!validShape(digits, places))
        return std::nullopt;
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    Int128 n = 0;
    int fraction = -1;   // decimals read so far, -1 before the point
    int digitCount = 0;
    for (const QChar c : text) {
        // A second point falls through to the digit test and is refused.
        if (c == u'.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (n >= pow10(30))
            return std::nullopt;   // far beyond any DECIMAL
        n = n * 10 + (c.unicode() - u'0');
        ++digitCount;
        if (fraction >= 0)
            ++fraction;
    }
    // Refuses an empty text, a lone sign and a lone point.
    if (digitCount == 0)
        return std::nullopt;
    if (negative)
        n = -n;
    // "-3.456" into 2 places arrives as n = -3456 with fraction 3; scale divides by 10 and rounds
    // to -346, which is -3.46.
    return make(scale(n, fraction < 0 ? 0 : fraction, places), digits, places);
}

QString Decimal::toString() const
{
    return unitsToText(m_units, m_places);
}

QString Decimal::toString(int places) const
{
    if (places < 0)
        places = 0;
    if (places > kMaxDigits)
        places = kMaxDigits;
    // The sign is judged after rounding, so -0.004 shown to 2 places is "0.00" without a minus.
    const Int128 n = places >= m_places ? Int128(m_units) * pow10(places - m_places)
                                        : roundDiv(m_units, pow10(m_places - places));
    return unitsToText(n, places);
}

double Decimal::toDouble() const
{
    // Going through the text rounds once; dividing the units by a power of ten as doubles could
    // round twice.
    return toString().toDouble();
}

std::optional<Decimal> Decimal::rescaled(int digits, int places) const
{
    if (!validShape(digits, places))
        return std::nullopt;
    return make(scale(m_units, m_places, places), digits, places);
}

std::optional<Decimal> Decimal::add(const Decimal& a, const Decimal& b, int digits, int places)
{
    if (!validShape(digits, places))
        return std::nullopt;
    const int p = std::max(a.m_places, b.m_places);
    // Both counts are brought to the finer unit: 1.5 + 0.25 is 150 + 25 = 175 hundredths. Rounding
    // to the result's places happens once, on the exact sum.
    const Int128 sum = Int128(a.m_units) * pow10(p - a.m_places) + Int128(b.m_units) * pow10(p - b.m_places);
    return make(scale(sum, p, places), digits, places);
}

std::optional<Decimal> Decimal::subtract(const Decimal& a, const Decimal& b, int digits, int places)
{
    // Negating cannot overflow, as the units stay below 10^18 in magnitude.
    return add(a, Decimal(-b.m_units, b.m_digits, b.m_places), digits, places);
}

std::optional<Decimal> Decimal::multiply(const Decimal& a, const Decimal& b, int digits, int places)
{
    if (!validShape(digits, places))
        return std::nullopt;
    const Int128 product = Int128(a.m_units) * Int128(b.m_units);   // below 10^36
    return make(scale(product, a.m_places + b.m_places, places), digits, places);
}

std::optional<Decimal> Decimal::divide(const Decimal& a, const Decimal& b, int digits, int places)
{
    if (!validShape(digits, places) || b.m_units == 0)
        return std::nullopt;
    // a/b in units of 10^-places = A * 10^e / B with e = places + pb - pa.
    const int e = places + b.m_places - a.m_places;
    const bool negative = (a.m_units < 0) != (b.m_units < 0);
    Int128 numerator = abs128(a.m_units);
    Int128 denominator = abs128(b.m_units);
    Int128 q = 0;
    Int128 r = 0;
    if (e <= 0) {
        denominator *= pow10(-e);   // below 10^36
        q = numerator / denominator;
        r = numerator % denominator;
    } else {
        // Long division, one decimal digit at a time, so that nothing overflows.
        q = numerator / denominator;
        r = numerator % denominator;
        for (int i = 0; i < e; ++i) {
            // q can only grow from here, and it already has more digits than a Decimal may hold.
            if (q >= pow10(20))
                return std::nullopt;
            // r is below the denominator, itself below 10^18, so ten times r fits easily.
            r *= 10;
            q = q * 10 + r / denominator;
            r %= denominator;
        }
    }
    // The remainder decides the last digit: 2.00 / 3.00 into 2 places reaches q = 66 with r = 200
    // of 300, and 400 >= 300 makes it 0.67.
    if (2 * r >= denominator)
        ++q;
    return make(negative ? -q : q, digits, places);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    const int p = std::max(a.m_places, b.m_places);
    const Int128 x = Int128(a.m_units) * pow10(p - a.m_places);
    const Int128 y = Int128(b.m_units) * pow10(p - b.m_places);
    return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

bool operator==(const Decimal& a, const Decimal& b)
{
    // Built on the ordering, so equality also ignores differing digits and places.
    return (a <=> b) == std::strong_ordering::equal;
}

} // namespace kn
