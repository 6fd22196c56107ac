#include "platform/calcnumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kn {

namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// 10^0 .. 10^38, the powers a 128-bit integer holds.
constexpr int kMaxPow = 38;

Int128 pow10(int n)
{
    static const auto table = [] {
        struct T { Int128 v[kMaxPow + 1]; } t{};
        t.v[0] = 1;
        for (int i = 1; i <= kMaxPow; ++i)
            t.v[i] = t.v[i - 1] * 10;
        return t;
    }();
    return table.v[n];
}

Int128 absOf(Int128 v) { return v < 0 ? -v : v; }

int digitsOf(Int128 v)
{
    v = absOf(v);
    int d = 1;
    while (d <= kMaxPow && v >= pow10(d))
        ++d;
    return d;
}

// v / 10^n rounded half away from zero (n >= 0).
Int128 divRound(Int128 v, int n)
{
    if (n <= 0)
        return v;
    if (n > kMaxPow)
        return 0;
    const Int128 p = pow10(n);
    Int128 q = absOf(v) / p;
    const Int128 r = absOf(v) % p;
    if (r >= p - r)   // r * 2 >= p without overflowing at 10^38
        ++q;
    return v < 0 ? -q : q;
}

// v / 10^n towards zero.
Int128 divTrunc(Int128 v, int n)
{
    if (n <= 0)
        return v;
    if (n > kMaxPow)
        return 0;
    return v / pow10(n);
}

// The product of two magnitudes below 2^127 as four 64-bit limbs, least
// significant first, with truncating division by powers of ten.
class WideProduct {
public:
    WideProduct(Int128 a, Int128 b)
    {
        using U = UInt128;
        const U a0 = uint64_t(a), a1 = uint64_t(U(a) >> 64);
        const U b0 = uint64_t(b), b1 = uint64_t(U(b) >> 64);
        const U low = a0 * b0, midA = a0 * b1, midB = a1 * b0, high = a1 * b1;
        U sum = (low >> 64) + uint64_t(midA) + uint64_t(midB);
        m_limb[0] = uint64_t(low);
        m_limb[1] = uint64_t(sum);
        sum = (sum >> 64) + (midA >> 64) + (midB >> 64) + uint64_t(high);
        m_limb[2] = uint64_t(sum);
        m_limb[3] = uint64_t((sum >> 64) + (high >> 64));
    }
    // The value / 10^n towards zero; the caller keeps it below 2^127.
    Int128 dividedByPow10(int n)
    {
        while (n > 0) {
            const int step = std::min(n, 19);
            divide(uint64_t(pow10(step)));
            n -= step;
        }
        using U = UInt128;
        return Int128((U(m_limb[1]) << 64) | m_limb[0]);
    }

private:
    void divide(uint64_t d)
    {
        using U = UInt128;
        U rest = 0;
        for (int i = 3; i >= 0; --i) {
            const U cur = (rest << 64) | m_limb[i];
            m_limb[i] = uint64_t(cur / d);
            rest = cur % d;
        }
    }
    uint64_t m_limb[4] = {};
};

std::string digitText(Int128 v)
{
    v = absOf(v);
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    return s;
}

} // namespace

std::optional<CalcNumber> CalcNumber::make(Int128 coef, int exponent)
{
    if (coef == 0)
        return CalcNumber();
    // One rounding, at 32 digits or at the finest step, whichever drops more:
    // rounding twice could turn ...49|6 into ...5 and then up.
    const int drop = std::max(digitsOf(coef) - kDigits, kMinExponent - exponent);
    if (drop > 0) {
        coef = divRound(coef, drop);
        exponent += drop;
        if (coef == 0)
            return CalcNumber();
    }
    // A carry leaves a power of ten; its zeros go here.
    while (coef % 10 == 0) {
        coef /= 10;
        ++exponent;
    }
    if (digitsOf(coef) + exponent > kMaxMagnitude)
        return std::nullopt;
    return CalcNumber(coef, exponent);
}

CalcNumber CalcNumber::fromInt(int64_t value) { return *make(Int128(value), 0); }

std::optional<CalcNumber> CalcNumber::parse(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1).trimmed();
    }
    Int128 coef = 0;
    int kept = 0;        // significant digits taken into coef
    int exponent = 0;
    bool seenDigit = false, seenPoint = false, roundUp = false, dropped = false;
    for (QChar c : text) {
        if (c == u'.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        seenDigit = true;
        const int digit = c.unicode() - u'0';
        if (kept < 36) {
            if (coef != 0 || digit != 0)
                ++kept;
            coef = coef * 10 + digit;
            if (seenPoint)
                --exponent;
        } else {
            if (!dropped)
                roundUp = digit >= 5;
            dropped = true;
            if (!seenPoint)
                ++exponent;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    if (roundUp)
        ++coef;
    return make(negative ? -coef : coef, exponent);
}

std::optional<CalcNumber> CalcNumber::parseBase(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    const Int128 limit = pow10(kDigits);
    Int128 v = 0;
    for (QChar c : digits) {
        int d = -1;
        const char16_t u = c.toUpper().unicode();
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'A' && u <= u'F')
            d = 10 + (u - u'A');
        if (d < 0 || d >= base)
            return std::nullopt;
        v = v * base + d;
        if (v >= limit)
            return std::nullopt;
    }
    return make(v, 0);
}

std::optional<CalcNumber> CalcNumber::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return CalcNumber();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", kShownDigits - 1, value);
    // d.dddddddddddddde[+-]XX
    Int128 coef = 0;
    const char* p = buf;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            coef = coef * 10 + (*p - '0');
    if (*p != 'e')
        return std::nullopt;
    const int exponent = std::atoi(p + 1) - (kShownDigits - 1);
    return make(negative ? -coef : coef, exponent);
}

QString CalcNumber::toString() const
{
    if (m_coef == 0)
        return QStringLiteral("0");
    Int128 c = m_coef;
    int e = m_exp;
    const int d = digitsOf(c);
    if (!(e >= 0 && d + e <= kDigits) && d > kShownDigits) {
        c = divRound(c, d - kShownDigits);
        e += d - kShownDigits;
        while (c % 10 == 0) {
            c /= 10;
            ++e;
        }
    }
    std::string s = digitText(c);
    if (e >= 0) {
        s.append(size_t(e), '0');
    } else {
        const int point = int(s.size()) + e;
        if (point > 0)
            s.insert(size_t(point), 1, '.');
        else
            s = "0." + std::string(size_t(-point), '0') + s;
    }
    if (c < 0)
        s.insert(s.begin(), '-');
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

double CalcNumber::toDouble() const
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of a
    // literal put before a temporary string.
    std::string s = m_coef < 0 ? "-" : "";
    s += digitText(m_coef);
    s += 'e';
    s += std::to_string(m_exp);
    return std::strtod(s.c_str(), nullptr);
}

std::optional<int64_t> CalcNumber::toInt64() const
{
    const CalcNumber t = truncated();
    if (t.m_coef == 0)
        return 0;
    if (digitsOf(t.m_coef) + t.m_exp > 19)
        return std::nullopt;
    const Int128 v = t.m_coef * pow10(t.m_exp);
    if (v > Int128(INT64_MAX) || v < Int128(INT64_MIN))
        return std::nullopt;
    return int64_t(v);
}

bool CalcNumber::isInteger() const { return m_exp >= 0; }

CalcNumber CalcNumber::negated() const { return CalcNumber(-m_coef, m_exp); }

CalcNumber CalcNumber::truncated() const
{
    if (m_exp >= 0)
        return *this;
    return *make(divTrunc(m_coef, -m_exp), 0);
}

CalcNumber CalcNumber::rounded() const
{
    if (m_exp >= 0)
        return *this;
    return make(divRound(m_coef, -m_exp), 0).value_or(CalcNumber());
}

std::optional<CalcNumber> CalcNumber::add(const CalcNumber& a, const CalcNumber& b)
{
    if (a.m_coef == 0)
        return b;
    if (b.m_coef == 0)
        return a;
    const CalcNumber& hi = a.m_exp >= b.m_exp ? a : b;
    const CalcNumber& lo = a.m_exp >= b.m_exp ? b : a;
    const int diff = hi.m_exp - lo.m_exp;
    const int hiDigits = digitsOf(hi.m_coef);
    constexpr int room = 37;
    if (hiDigits + diff <= room)
        return make(hi.m_coef * pow10(diff) + lo.m_coef, lo.m_exp);
    // The smaller one only reaches below the last digits kept: cut it off
    // towards zero of the sum (whose sign is the larger one's), which keeps
    // the first digit dropped by the rounding exact.
    const int shift = hiDigits + diff - room;
    Int128 low = divTrunc(lo.m_coef, shift);
    const bool cutExactly = shift <= kMaxPow && low * pow10(shift) == lo.m_coef;
    if (!cutExactly && (lo.m_coef < 0) != (hi.m_coef < 0))
        low += hi.m_coef < 0 ? 1 : -1;
    return make(hi.m_coef * pow10(diff - shift) + low, lo.m_exp + shift);
}

std::optional<CalcNumber> CalcNumber::subtract(const CalcNumber& a, const CalcNumber& b) { return add(a, b.negated()); }

std::optional<CalcNumber> CalcNumber::multiply(const CalcNumber& a, const CalcNumber& b)
{
    if (a.m_coef == 0 || b.m_coef == 0)
        return CalcNumber();
    // The full product of two coefficients of up to 32 digits has up to 64;
    // cut it to 33 or 34 (the first digit dropped by the rounding stays
    // exact) and round once.
    const int da = digitsOf(a.m_coef), db = digitsOf(b.m_coef);
    const int cut = std::max(0, da + db - 1 - (kDigits + 1));
    const Int128 magnitude = WideProduct(absOf(a.m_coef), absOf(b.m_coef)).dividedByPow10(cut);
    const bool negative = (a.m_coef < 0) != (b.m_coef < 0);
    return make(negative ? -magnitude : magnitude, a.m_exp + b.m_exp + cut);
}

std::optional<CalcNumber> CalcNumber::divide(const CalcNumber& a, const CalcNumber& b)
{
    if (b.m_coef == 0)
        return std::nullopt;
    if (a.m_coef == 0)
        return CalcNumber();
    const Int128 divisor = absOf(b.m_coef);
    Int128 q = absOf(a.m_coef) / divisor;
    Int128 r = absOf(a.m_coef) % divisor;
    int e = a.m_exp - b.m_exp;
    while (r != 0 && (q == 0 || digitsOf(q) < kDigits + 2)) {
        r *= 10;
        q = q * 10 + r / divisor;
        r %= divisor;
        --e;
        if (e < kMinExponent - 2)
            break;
    }
    // q holds two digits more than are kept, cut off, not rounded: make()
    // rounds once on the first of them.
    const bool negative = (a.m_coef < 0) != (b.m_coef < 0);
    return make(negative ? -q : q, e);
}

std::optional<CalcNumber> CalcNumber::remainder(const CalcNumber& a, const CalcNumber& b)
{
    if (b.m_coef == 0)
        return std::nullopt;
    if (a.m_coef == 0)
        return CalcNumber();
    const int e = std::min(a.m_exp, b.m_exp);
    const int da = digitsOf(a.m_coef) + (a.m_exp - e);
    const int db = digitsOf(b.m_coef) + (b.m_exp - e);
    if (da <= 37 && db <= 37) {
        const Int128 ca = a.m_coef * pow10(a.m_exp - e);
        const Int128 cb = b.m_coef * pow10(b.m_exp - e);
        return make(ca % cb, e);
    }
    if (a.abs() < b.abs())
        return a;
    return fromDouble(std::fmod(a.toDouble(), b.toDouble()));
}

std::optional<CalcNumber> CalcNumber::power(const CalcNumber& a, const CalcNumber& b)
{
    if (b.isInteger() && b.abs() <= fromInt(9999)) {
        int64_t n = *b.toInt64();
        const bool invert = n < 0;
        if (invert && a.isZero())
            return std::nullopt;
        n = n < 0 ? -n : n;
        CalcNumber result = fromInt(1), base = a;
        while (n > 0) {
            if (n & 1) {
                const auto r = multiply(result, base);
                if (!r)
                    return std::nullopt;
                result = *r;
            }
            n >>= 1;
            if (n > 0) {
                const auto s = multiply(base, base);
                if (!s)
                    return std::nullopt;
                base = *s;
            }
        }
        return invert ? divide(fromInt(1), result) : std::optional<CalcNumber>(result);
    }
    if (a.isNegative())
        return std::nullopt;
    if (a.isZero())
        return b.isNegative() ? std::nullopt : std::optional<CalcNumber>(CalcNumber());
    return fromDouble(std::pow(a.toDouble(), b.toDouble()));
}

std::strong_ordering operator<=>(const CalcNumber& a, const CalcNumber& b)
{
    const int sa = a.m_coef < 0 ? -1 : (a.m_coef > 0 ? 1 : 0);
    const int sb = b.m_coef < 0 ? -1 : (b.m_coef > 0 ? 1 : 0);
    if (sa != sb)
        return sa <=> sb;
    const auto d = CalcNumber::subtract(a, b);
    if (!d || d->isZero())
        return std::strong_ordering::equal;
    return d->isNegative() ? std::strong_ordering::less : std::strong_ordering::greater;
}

} // namespace kn
