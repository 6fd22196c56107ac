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

// A magnitude of any size in limbs of nine decimal digits, least significant
// first, without leading zero limbs (zero has none): the exact work behind
// remainders of far-apart numbers, powers and roots.
class CalcBig {
public:
    static constexpr uint32_t kBase = 1000000000;

    CalcBig() = default;
    static CalcBig of(UInt128 v)
    {
        CalcBig b;
        for (; v != 0; v /= kBase)
            b.m_limb.push_back(uint32_t(v % kBase));
        return b;
    }
    static CalcBig power10(int64_t n) { return of(1).shiftedUp(n); }

    bool isZero() const { return m_limb.empty(); }
    int digits() const   // 0 for zero
    {
        if (m_limb.empty())
            return 0;
        int d = int(m_limb.size() - 1) * 9;
        for (uint32_t t = m_limb.back(); t != 0; t /= 10)
            ++d;
        return d;
    }
    // The caller knows it fits.
    UInt128 toU128() const
    {
        UInt128 v = 0;
        for (size_t i = m_limb.size(); i-- > 0;)
            v = v * kBase + m_limb[i];
        return v;
    }

    static int compare(const CalcBig& a, const CalcBig& b)
    {
        if (a.m_limb.size() != b.m_limb.size())
            return a.m_limb.size() < b.m_limb.size() ? -1 : 1;
        for (size_t i = a.m_limb.size(); i-- > 0;)
            if (a.m_limb[i] != b.m_limb[i])
                return a.m_limb[i] < b.m_limb[i] ? -1 : 1;
        return 0;
    }
    static CalcBig sum(const CalcBig& a, const CalcBig& b)
    {
        CalcBig r;
        const size_t n = std::max(a.m_limb.size(), b.m_limb.size());
        r.m_limb.resize(n + 1);
        uint32_t carry = 0;
        for (size_t i = 0; i < n; ++i) {
            uint32_t t = carry + (i < a.m_limb.size() ? a.m_limb[i] : 0) + (i < b.m_limb.size() ? b.m_limb[i] : 0);
            carry = t >= kBase ? 1 : 0;
            r.m_limb[i] = t - carry * kBase;
        }
        r.m_limb[n] = carry;
        r.trim();
        return r;
    }
    // a - b for a >= b.
    static CalcBig difference(const CalcBig& a, const CalcBig& b)
    {
        CalcBig r = a;
        int64_t borrow = 0;
        for (size_t i = 0; i < r.m_limb.size(); ++i) {
            int64_t t = int64_t(r.m_limb[i]) - (i < b.m_limb.size() ? b.m_limb[i] : 0) - borrow;
            borrow = t < 0 ? 1 : 0;
            r.m_limb[i] = uint32_t(t + borrow * kBase);
        }
        r.trim();
        return r;
    }
    static CalcBig product(const CalcBig& a, const CalcBig& b)
    {
        if (a.isZero() || b.isZero())
            return {};
        std::vector<uint64_t> acc(a.m_limb.size() + b.m_limb.size() + 1, 0);
        for (size_t i = 0; i < a.m_limb.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < b.m_limb.size(); ++j) {
                const uint64_t t = acc[i + j] + uint64_t(a.m_limb[i]) * b.m_limb[j] + carry;
                acc[i + j] = t % kBase;
                carry = t / kBase;
            }
            for (size_t k = i + b.m_limb.size(); carry != 0; ++k) {
                const uint64_t t = acc[k] + carry;
                acc[k] = t % kBase;
                carry = t / kBase;
            }
        }
        CalcBig r;
        r.m_limb.assign(acc.begin(), acc.end());
        r.trim();
        return r;
    }
    CalcBig timesSmall(uint32_t m) const { return product(*this, of(m)); }
    // In place; returns the remainder.
    uint32_t divideSmall(uint32_t d)
    {
        uint64_t rest = 0;
        for (size_t i = m_limb.size(); i-- > 0;) {
            const uint64_t cur = rest * kBase + m_limb[i];
            m_limb[i] = uint32_t(cur / d);
            rest = cur % d;
        }
        trim();
        return uint32_t(rest);
    }
    // q = a / b towards zero, r = the rest (b not zero); long division in
    // base 10^9 with the quotient digit estimated from the top limbs.
    static void divide(const CalcBig& a, const CalcBig& b, CalcBig& q, CalcBig& r)
    {
        if (compare(a, b) < 0) {
            q = {};
            r = a;
            return;
        }
        if (b.m_limb.size() == 1) {
            q = a;
            r = of(q.divideSmall(b.m_limb[0]));
            return;
        }
        const uint32_t f = uint32_t(kBase / (uint64_t(b.m_limb.back()) + 1));
        std::vector<uint32_t> u = a.timesSmall(f).m_limb;
        const std::vector<uint32_t> v = b.timesSmall(f).m_limb;
        const size_t n = v.size();
        u.resize(std::max(u.size(), a.m_limb.size()) + 1, 0);
        const size_t m = u.size() - n - 1;
        std::vector<uint32_t> qd(m + 1, 0);
        for (size_t j = m + 1; j-- > 0;) {
            const uint64_t num = uint64_t(u[j + n]) * kBase + u[j + n - 1];
            uint64_t qhat = num / v[n - 1];
            uint64_t rhat = num % v[n - 1];
            while (qhat >= kBase || qhat * v[n - 2] > rhat * kBase + u[j + n - 2]) {
                --qhat;
                rhat += v[n - 1];
                if (rhat >= kBase)
                    break;
            }
            int64_t borrow = 0;
            uint64_t carry = 0;
            for (size_t i = 0; i < n; ++i) {
                const uint64_t p = qhat * v[i] + carry;
                carry = p / kBase;
                int64_t t = int64_t(u[i + j]) - int64_t(p % kBase) - borrow;
                borrow = t < 0 ? 1 : 0;
                u[i + j] = uint32_t(t + borrow * int64_t(kBase));
            }
            int64_t t = int64_t(u[j + n]) - int64_t(carry) - borrow;
            borrow = t < 0 ? 1 : 0;
            u[j + n] = uint32_t(t + borrow * int64_t(kBase));
            if (borrow) {   // qhat was one too large: add the divisor back
                --qhat;
                uint64_t c = 0;
                for (size_t i = 0; i < n; ++i) {
                    const uint64_t s = uint64_t(u[i + j]) + v[i] + c;
                    u[i + j] = uint32_t(s % kBase);
                    c = s / kBase;
                }
                u[j + n] = uint32_t((uint64_t(u[j + n]) + c) % kBase);
            }
            qd[j] = uint32_t(qhat);
        }
        q.m_limb = std::move(qd);
        q.trim();
        r.m_limb.assign(u.begin(), u.begin() + ptrdiff_t(n));
        r.trim();
        r.divideSmall(f);
    }
    // this * 10^n (n >= 0).
    CalcBig shiftedUp(int64_t n) const
    {
        if (isZero() || n <= 0)
            return *this;
        uint32_t m = 1;
        for (int i = 0; i < n % 9; ++i)
            m *= 10;
        CalcBig r = m == 1 ? *this : timesSmall(m);
        r.m_limb.insert(r.m_limb.begin(), size_t(n / 9), 0);
        return r;
    }
    // this / 10^n towards zero; *inexact tells whether digits other than 0 went.
    CalcBig shiftedDown(int64_t n, bool* inexact = nullptr) const
    {
        bool lost = false;
        CalcBig r;
        if (n > 0 && size_t(n / 9) >= m_limb.size()) {
            lost = !isZero();
        } else if (n > 0) {
            r.m_limb.assign(m_limb.begin() + ptrdiff_t(n / 9), m_limb.end());
            for (size_t i = 0; i < size_t(n / 9); ++i)
                lost = lost || m_limb[i] != 0;
            uint32_t d = 1;
            for (int i = 0; i < n % 9; ++i)
                d *= 10;
            lost = r.divideSmall(d) != 0 || lost;
        } else {
            r = *this;
        }
        if (inexact)
            *inexact = lost;
        return r;
    }

private:
    void trim()
    {
        while (!m_limb.empty() && m_limb.back() == 0)
            m_limb.pop_back();
    }
    std::vector<uint32_t> m_limb;
};

// floor(sqrt(n)) by Newton's method from above.
CalcBig floorSquareRoot(const CalcBig& n)
{
    CalcBig x = CalcBig::power10((n.digits() + 1) / 2);   // at least the root
    for (;;) {
        CalcBig q, r;
        CalcBig::divide(n, x, q, r);
        CalcBig y = CalcBig::sum(x, q);
        y.divideSmall(2);
        if (CalcBig::compare(y, x) >= 0)
            return x;
        x = std::move(y);
    }
}

// A signed fixed-point number: mag / 10^W for the working digits W of its computation.
struct CalcFixed {
    bool negative = false;
    CalcBig mag;
};

CalcFixed fixedSum(const CalcFixed& a, const CalcFixed& b)
{
    if (a.negative == b.negative)
        return {a.negative, CalcBig::sum(a.mag, b.mag)};
    const int c = CalcBig::compare(a.mag, b.mag);
    if (c == 0)
        return {};
    return c > 0 ? CalcFixed{a.negative, CalcBig::difference(a.mag, b.mag)}
                 : CalcFixed{b.negative, CalcBig::difference(b.mag, a.mag)};
}

CalcFixed fixedTimes(const CalcFixed& a, int64_t k)
{
    const uint64_t m = uint64_t(k < 0 ? -k : k);
    return {a.negative != (k < 0), CalcBig::product(a.mag, CalcBig::of(m))};
}

// atanh(z) = z + z^3/3 + z^5/5 + ... for |z| <= 0.2.
CalcFixed fixedAtanh(const CalcFixed& z, int w)
{
    CalcFixed sum = z;
    CalcBig term = z.mag;
    const CalcBig z2 = CalcBig::product(z.mag, z.mag).shiftedDown(w);
    for (uint32_t k = 3;; k += 2) {
        term = CalcBig::product(term, z2).shiftedDown(w);
        if (term.isZero())
            return sum;
        CalcBig t = term;
        t.divideSmall(k);
        sum = fixedSum(sum, {z.negative, t});
    }
}

CalcFixed fixedLn2(int w)
{
    CalcBig third = CalcBig::power10(w);
    third.divideSmall(3);
    const CalcFixed a = fixedAtanh({false, third}, w);
    return fixedSum(a, a);
}

// ln 10 = 3 ln 2 + ln 1.25, and ln 1.25 = 2 atanh(1/9).
CalcFixed fixedLn10(int w)
{
    CalcBig ninth = CalcBig::power10(w);
    ninth.divideSmall(9);
    const CalcFixed a = fixedAtanh({false, ninth}, w);
    return fixedSum(fixedTimes(fixedLn2(w), 3), fixedSum(a, a));
}

// ln(c * 10^e) for c > 0: c * 10^e = m * 2^j * 10^k with m near 1, and ln m = 2 atanh((m-1)/(m+1)).
CalcFixed fixedLn(Int128 c, int e, int w)
{
    const int d = digitsOf(c);
    const int64_t k = int64_t(e) + d - 1;
    const CalcBig one = CalcBig::power10(w);
    CalcBig m = CalcBig::of(UInt128(c)).shiftedUp(w - (d - 1));   // 1 <= m < 10
    const CalcBig limit = CalcBig::sum(one, CalcBig(one).shiftedDown(1).timesSmall(5));
    int j = 0;
    while (CalcBig::compare(m, limit) > 0) {
        m.divideSmall(2);
        ++j;
    }
    const bool below = CalcBig::compare(m, one) < 0;
    CalcBig q, r;
    CalcBig::divide((below ? CalcBig::difference(one, m) : CalcBig::difference(m, one)).shiftedUp(w), CalcBig::sum(m, one), q, r);
    const CalcFixed a = fixedAtanh({below, q}, w);
    CalcFixed result = fixedSum(a, a);
    if (j > 0)
        result = fixedSum(result, fixedTimes(fixedLn2(w), j));
    if (k != 0)
        result = fixedSum(result, fixedTimes(fixedLn10(w), k));
    return result;
}

// exp(t) = 10^k * exp(r) with |r| <= ln 10 / 2, and exp(r) = exp(r/1024)^1024;
// returns mag with exp(t) = mag * 10^(k - w), and k.
std::pair<CalcBig, int64_t> fixedExp(const CalcFixed& t, int w)
{
    const CalcFixed ln10 = fixedLn10(w);
    CalcBig q, rest;
    CalcBig::divide(t.mag, ln10.mag, q, rest);
    if (CalcBig::compare(CalcBig::sum(rest, rest), ln10.mag) >= 0)
        q = CalcBig::sum(q, CalcBig::of(1));
    const int64_t k = (t.negative ? -1 : 1) * int64_t(q.toU128());
    CalcFixed r = fixedSum(t, fixedTimes(ln10, -k));
    r.mag.divideSmall(1024);
    const CalcBig one = CalcBig::power10(w);
    CalcFixed sum{false, one}, term{false, one};
    for (uint32_t i = 1;; ++i) {
        term.mag = CalcBig::product(term.mag, r.mag).shiftedDown(w);
        term.mag.divideSmall(i);
        term.negative = term.negative != r.negative;
        if (term.mag.isZero())
            break;
        sum = fixedSum(sum, term);
    }
    CalcBig e = sum.mag;
    for (int i = 0; i < 10; ++i)
        e = CalcBig::product(e, e).shiftedDown(w);
    return {e, k};
}

// A positive value held as mag * 10^exp to a given number of digits.
struct CalcBound {
    CalcBig mag;
    int64_t exp = 0;
    int64_t order() const { return mag.digits() + exp; }   // the value is below 10^order
};

// a * b cut to `digits` digits, towards zero or away from it.
CalcBound boundProduct(const CalcBound& a, const CalcBound& b, int digits, bool up)
{
    CalcBound r{CalcBig::product(a.mag, b.mag), a.exp + b.exp};
    const int cut = r.mag.digits() - digits;
    if (cut > 0) {
        bool inexact = false;
        r.mag = r.mag.shiftedDown(cut, &inexact);
        if (up && inexact)
            r.mag = CalcBig::sum(r.mag, CalcBig::of(1));
        r.exp += cut;
    }
    return r;
}

} // namespace

// The exact and high-precision work behind remainders, powers and roots:
// a result is worked out to more digits than are kept, then rounded once.
class CalcWork {
public:
    using Int128 = CalcNumber::Int128;

    // mag * 10^exp with its sign, rounded as make() rounds.
    static std::optional<CalcNumber> fromBig(const CalcBig& mag, int64_t exp, bool negative)
    {
        if (mag.isZero())
            return CalcNumber();
        CalcBig m = mag;
        // Cut to 36 digits: make() rounds on the first digit it drops, which stays exact.
        const int cut = m.digits() - 36;
        if (cut > 0) {
            m = m.shiftedDown(cut);
            exp += cut;
        }
        const int64_t order = m.digits() + exp;
        if (order > CalcNumber::kMaxMagnitude)
            return std::nullopt;
        if (order < CalcNumber::kMinExponent - 1)   // below 10^-61: rounds to 0
            return CalcNumber();
        const Int128 c = Int128(m.toU128());
        return CalcNumber::make(negative ? -c : c, int(exp));
    }

    // A value known to lie between lo and hi, rounded: decided when both round
    // alike (too large counts as a result), else nullopt.
    static std::optional<std::optional<CalcNumber>> roundedBetween(const CalcBound& lo, const CalcBound& hi, bool negative)
    {
        const auto a = fromBig(lo.mag, lo.exp, negative), b = fromBig(hi.mag, hi.exp, negative);
        if (a.has_value() != b.has_value())
            return std::nullopt;
        if (!a || (a->m_coef == b->m_coef && a->m_exp == b->m_exp))
            return std::optional<std::optional<CalcNumber>>(a);
        return std::nullopt;
    }

    static CalcBig magnitudeOf(const CalcNumber& n) { return CalcBig::of(UInt128(absOf(n.m_coef))); }

    // a^n for a whole n >= 1 and |a| other than 0 and 1 (1/a^n when invert):
    // bounds below and above are carried through the powering, cut to more
    // digits each time until the rounded result is certain.
    static std::optional<CalcNumber> powerWhole(const CalcNumber& a, UInt128 n, bool invert)
    {
        const bool negative = a.isNegative() && (n & 1) != 0;
        const bool above = a.abs() > CalcNumber::fromInt(1);
        const CalcBound x{magnitudeOf(a), a.m_exp};
        int top = 127;
        while (((n >> top) & 1) == 0)
            --top;
        const int nDigits = CalcBig::of(n).digits();
        for (int digits = 40 + nDigits;; digits *= 2) {
            CalcBound lo{CalcBig::of(1), 0}, hi = lo;
            int beyond = 0;   // 1: certainly above 10^72, -1: certainly below 10^-72
            for (int bit = top; bit >= 0 && beyond == 0; --bit) {
                lo = boundProduct(lo, lo, digits, false);
                hi = boundProduct(hi, hi, digits, true);
                if ((n >> bit) & 1) {
                    lo = boundProduct(lo, x, digits, false);
                    hi = boundProduct(hi, x, digits, true);
                }
                // The partial powers only grow (|a| > 1) or only shrink.
                if (above && lo.order() > 73)
                    beyond = 1;
                else if (!above && hi.order() < -72)
                    beyond = -1;
            }
            if (beyond != 0)
                return (beyond > 0) == invert ? std::optional<CalcNumber>(CalcNumber()) : std::nullopt;
            if (invert) {
                const int k = digits + 2 + hi.mag.digits();
                const CalcBig scale = CalcBig::power10(k);
                CalcBig qLo, qHi, rest;
                CalcBig::divide(scale, hi.mag, qLo, rest);
                CalcBig::divide(scale, lo.mag, qHi, rest);
                if (!rest.isZero())
                    qHi = CalcBig::sum(qHi, CalcBig::of(1));
                const CalcBound newLo{qLo, -k - hi.exp}, newHi{qHi, -k - lo.exp};
                lo = newLo;
                hi = newHi;
            }
            if (const auto r = roundedBetween(lo, hi, negative))
                return *r;
            if (digits > 1500)   // only an exact half is this close: it rounds away from zero
                return fromBig(hi.mag, hi.exp, negative);
        }
    }

    // a^b = exp(b ln a) for a > 0 and a b that is not whole, worked out to w
    // digits with a generous bound on the error, w growing until the rounded
    // result is certain.
    static std::optional<CalcNumber> powerFraction(const CalcNumber& a, const CalcNumber& b)
    {
        const int bOrder = digitsOf(b.m_coef) + b.m_exp;   // |b| < 10^bOrder
        for (int w = 60;; w *= 2) {
            const int lnW = w + std::max(0, bOrder) + 5;
            const CalcFixed ln = fixedLn(a.m_coef, a.m_exp, lnW);
            CalcBig t = CalcBig::product(ln.mag, magnitudeOf(b));
            t = b.m_exp >= 0 ? t.shiftedUp(b.m_exp) : t.shiftedDown(-b.m_exp);
            const CalcFixed tw{ln.negative != b.isNegative(), t.shiftedDown(lnW - w)};
            if (const auto r = exponentialAt(tw, w))
                return *r;
        }
    }

    // e^t for t held to w digits, with a generous bound on the error: the
    // rounded result when the bounds round alike (or w is as far as it goes),
    // else nullopt (try more digits).
    static std::optional<std::optional<CalcNumber>> exponentialAt(const CalcFixed& t, int w)
    {
        using Decided = std::optional<std::optional<CalcNumber>>;
        // e^140 is above 10^60, e^-142 below half of 10^-60.
        const CalcBig whole = t.mag.shiftedDown(w);
        if (CalcBig::compare(whole, CalcBig::of(t.negative ? 142 : 140)) >= 0)
            return t.negative ? Decided(CalcNumber()) : Decided(std::optional<CalcNumber>());
        const auto [e, k] = fixedExp(t, w);
        const CalcBig err = CalcBig::power10(11);
        const CalcBound lo{CalcBig::difference(e, err), k - w}, hi{CalcBig::sum(e, err), k - w};
        if (const auto r = roundedBetween(lo, hi, false))
            return r;
        if (w >= 480)   // only an exact half is this close: it rounds away from zero
            return Decided(fromBig(hi.mag, hi.exp, false));
        return std::nullopt;
    }

    // e^a for a other than 0, to more digits until the rounded result is certain.
    static std::optional<CalcNumber> exponential(const CalcNumber& a)
    {
        for (int w = 60;; w *= 2) {
            // a has no digit below 10^-60, so a * 10^w is whole.
            const CalcFixed t{a.isNegative(), magnitudeOf(a).shiftedUp(a.m_exp + w)};
            if (const auto r = exponentialAt(t, w))
                return *r;
        }
    }

    // ln a or log10 a for a > 0 other than 1, worked out to w digits with a
    // generous bound on the error, w growing until the rounded result is
    // certain. Neither is ever a half (log10 is whole or irrational).
    static CalcNumber logarithm(const CalcNumber& a, bool common)
    {
        for (int w = 60;; w *= 2) {
            CalcFixed ln = fixedLn(a.m_coef, a.m_exp, w);
            if (common) {
                CalcBig q, rest;
                CalcBig::divide(ln.mag.shiftedUp(w), fixedLn10(w).mag, q, rest);
                ln.mag = std::move(q);
            }
            const CalcBig err = CalcBig::power10(11);
            if (CalcBig::compare(ln.mag, err) > 0) {
                const CalcBound lo{CalcBig::difference(ln.mag, err), -w}, hi{CalcBig::sum(ln.mag, err), -w};
                if (const auto r = roundedBetween(lo, hi, ln.negative))
                    return r->value_or(CalcNumber());   // |ln a| < 140: never too large
            }
            if (w >= 1920)
                return fromBig(ln.mag, -w, ln.negative).value_or(CalcNumber());
        }
    }

    // |x| = k pi/2 + r with |r| <= pi/4, worked out to 150 decimals (pi/2
    // held to as many), so that r keeps the digits a double takes even where
    // |x| is near a multiple of pi/2: r as a double, and k mod 4.
    static std::pair<double, int> reducedByHalfPi(const CalcNumber& x)
    {
        constexpr int w = 150;
        static const CalcBig halfPi = [] {
            // pi/2 * 10^150, cut
            static const char* const digits = "1570796326794896619231321691639751442098584699687552910487472296153908203143104499314017412671058533991074043256641153323546922304775291115862679704064";
            CalcBig b;
            for (const char* p = digits; *p; ++p)
                b = CalcBig::sum(b.timesSmall(10), CalcBig::of(uint32_t(*p - '0')));
            return b;
        }();
        const CalcBig scaled = magnitudeOf(x).shiftedUp(x.m_exp + w);   // x has no digit below 10^-60
        CalcBig k, rest;
        CalcBig::divide(scaled, halfPi, k, rest);
        const bool up = CalcBig::compare(CalcBig::sum(rest, rest), halfPi) > 0;
        if (up) {
            k = CalcBig::sum(k, CalcBig::of(1));
            rest = CalcBig::difference(halfPi, rest);
        }
        const int quarter = int(k.divideSmall(4));
        // The first 36 digits of r, and where they stand.
        const int cut = std::max(0, rest.digits() - 36);
        const std::string text = (up ? "-" : "") + digitText(Int128(rest.shiftedDown(cut).toU128())) + 'e'
                                 + std::to_string(cut - w);
        return {std::strtod(text.c_str(), nullptr), quarter};
    }

    static std::optional<CalcNumber> remainder(const CalcNumber& a, const CalcNumber& b)
    {
        const int e = std::min(a.m_exp, b.m_exp);
        CalcBig q, r;
        CalcBig::divide(magnitudeOf(a).shiftedUp(a.m_exp - e), magnitudeOf(b).shiftedUp(b.m_exp - e), q, r);
        return fromBig(r, e, a.isNegative());
    }

    // sqrt(c * 10^e) = sqrt(c * 10^s) * 10^((e - s) / 2), with c * 10^s of at
    // least 70 digits so that its whole root has 35: cut, then rounded once.
    static std::optional<CalcNumber> squareRoot(const CalcNumber& a)
    {
        int s = 70 - digitsOf(a.m_coef);
        if (((a.m_exp - s) & 1) != 0)
            ++s;
        const CalcBig root = floorSquareRoot(magnitudeOf(a).shiftedUp(s));
        return fromBig(root, (a.m_exp - s) / 2, false);
    }
};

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

std::optional<CalcNumber> CalcNumber::parse(QStringView text, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1).trimmed();
    }
    Int128 coef = 0;
    int kept = 0;        // significant digits taken into coef
    int exponent = 0;
    bool seenDigit = false, seenPoint = false;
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
        // Digits past the 36th are cut off, not rounded: make() rounds once,
        // on the first digit it drops, which is among those kept.
        if (kept < 36) {
            if (coef != 0 || digit != 0)
                ++kept;
            coef = coef * 10 + digit;
            if (seenPoint)
                --exponent;
        } else if (!seenPoint) {
            ++exponent;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    const auto n = make(negative ? -coef : coef, exponent);
    if (!n && tooLarge)
        *tooLarge = true;
    return n;
}

std::optional<CalcNumber> CalcNumber::parseBase(QStringView digits, int base, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (digits.isEmpty())
        return std::nullopt;
    const Int128 limit = pow10(kDigits);
    Int128 v = 0;
    bool large = false;
    for (QChar c : digits) {
        int d = -1;
        const char16_t u = c.toUpper().unicode();
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'A' && u <= u'F')
            d = 10 + (u - u'A');
        if (d < 0 || d >= base)
            return std::nullopt;
        if (!large)
            v = v * base + d;
        large = large || v >= limit;
    }
    if (large && tooLarge)
        *tooLarge = true;
    return large ? std::nullopt : make(v, 0);
}

std::optional<CalcNumber> CalcNumber::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return CalcNumber();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", kDoubleDigits - 1, value);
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
    const int exponent = std::atoi(p + 1) - (kDoubleDigits - 1);
    return make(negative ? -coef : coef, exponent);
}

QString CalcNumber::toString() const
{
    if (m_coef == 0)
        return QStringLiteral("0");
    const Int128 c = m_coef;
    const int e = m_exp;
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

std::optional<QString> CalcNumber::toStringWithin(int width) const
{
    for (int digits = digitsOf(m_coef); digits >= 1; --digits) {
        const int drop = digitsOf(m_coef) - digits;
        const auto n = make(divRound(m_coef, drop), m_exp + drop);
        if (!n || n->isZero())
            return std::nullopt;
        const QString text = n->toString();
        if (text.size() <= width)
            return text;
    }
    return std::nullopt;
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

CalcNumber CalcNumber::roundedToDigits(int digits) const
{
    const int drop = digitsOf(m_coef) - std::max(digits, 1);
    if (drop <= 0)
        return *this;
    return make(divRound(m_coef, drop), m_exp + drop).value_or(*this);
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
    return CalcWork::remainder(a, b);
}

std::optional<CalcNumber> CalcNumber::squareRoot(const CalcNumber& a)
{
    if (a.isNegative())
        return std::nullopt;
    if (a.isZero())
        return CalcNumber();
    return CalcWork::squareRoot(a);
}

std::optional<CalcNumber> CalcNumber::trigonometric(Trigonometric f, const CalcNumber& x)
{
    const CalcNumber one = fromInt(1);
    if (f == Trigonometric::ArcTangent)
        return fromDouble(std::atan(x.toDouble()));
    if (f == Trigonometric::ArcSine || f == Trigonometric::ArcCosine) {
        if (x.abs() > one)
            return std::nullopt;
        const double halfPi = 1.5707963267948966;
        if (x.abs() <= *parse(u"0.5"))
            return fromDouble(f == Trigonometric::ArcSine ? std::asin(x.toDouble()) : std::acos(x.toDouble()));
        // ACOS |x| = 2 ASIN(sqrt((1 - |x|) / 2)): 1 - |x| keeps every digit.
        const auto h = squareRoot(*divide(*subtract(one, x.abs()), fromInt(2)));
        const double acosAbs = 2 * std::asin(h->toDouble());
        if (f == Trigonometric::ArcCosine)
            return fromDouble(x.isNegative() ? 2 * halfPi - acosAbs : acosAbs);
        return fromDouble(x.isNegative() ? acosAbs - halfPi : halfPi - acosAbs);
    }
    if (x.isZero())
        return f == Trigonometric::Cosine ? one : CalcNumber();
    const auto [r, quarter] = CalcWork::reducedByHalfPi(x);
    // sin(-x) = -sin x, cos(-x) = cos x, tan(-x) = -tan x; then the quarter turns.
    const double sign = x.isNegative() && f != Trigonometric::Cosine ? -1 : 1;
    double v = 0;
    switch (f) {
    case Trigonometric::Sine:
        v = quarter == 0 ? std::sin(r) : quarter == 1 ? std::cos(r) : quarter == 2 ? -std::sin(r) : -std::cos(r);
        break;
    case Trigonometric::Cosine:
        v = quarter == 0 ? std::cos(r) : quarter == 1 ? -std::sin(r) : quarter == 2 ? -std::cos(r) : std::sin(r);
        break;
    case Trigonometric::Tangent:
        if (quarter % 2 == 1 && r == 0)
            return std::nullopt;
        v = quarter % 2 == 0 ? std::tan(r) : -1 / std::tan(r);
        break;
    default:
        break;
    }
    return fromDouble(sign * v);
}

std::optional<CalcNumber> CalcNumber::naturalLog(const CalcNumber& a)
{
    if (a.isNegative() || a.isZero())
        return std::nullopt;
    return a == fromInt(1) ? CalcNumber() : CalcWork::logarithm(a, false);
}

std::optional<CalcNumber> CalcNumber::commonLog(const CalcNumber& a)
{
    if (a.isNegative() || a.isZero())
        return std::nullopt;
    return a == fromInt(1) ? CalcNumber() : CalcWork::logarithm(a, true);
}

std::optional<CalcNumber> CalcNumber::exponential(const CalcNumber& a)
{
    return a.isZero() ? fromInt(1) : CalcWork::exponential(a);
}

std::optional<CalcNumber> CalcNumber::power(const CalcNumber& a, const CalcNumber& b)
{
    const CalcNumber one = fromInt(1);
    if (b.isZero())
        return one;
    if (a.isZero())
        return b.isNegative() ? std::nullopt : std::optional<CalcNumber>(CalcNumber());
    if (!b.isInteger()) {
        if (a.isNegative())
            return std::nullopt;
        if (b == *parse(u"0.5"))
            return squareRoot(a);
        return CalcWork::powerFraction(a, b);
    }
    const bool odd = b.m_exp == 0 && (b.m_coef & 1) != 0;
    if (a.abs() == one)
        return a.isNegative() && odd ? one.negated() : one;
    if (digitsOf(b.m_coef) + b.m_exp <= kMaxPow)
        return CalcWork::powerWhole(a, UInt128(absOf(b.m_coef)) * UInt128(pow10(b.m_exp)), b.isNegative());
    // An exponent of 10^38 or more takes any other base beyond the range:
    // (1 + 10^-31)^(10^38) is above e^(10^7), (1 - 10^-32)^(10^38) below e^(-10^6).
    const bool huge = (a.abs() > one) != b.isNegative();
    return huge ? std::nullopt : std::optional<CalcNumber>(CalcNumber());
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
