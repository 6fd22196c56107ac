#pragma once
// Exact decimal numbers for DECIMAL(digits, places) fields: amounts, rates,
// expenses and totals. A value is a 64-bit integer count of units of
// 10^-places; no floating point is used inside. Results of arithmetic are
// rounded half away from zero to the places of the result, and a result that
// does not fit its digits is refused (std::nullopt), never wrapped.
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace kn {

class Decimal {
public:
    static constexpr int kMaxDigits = 18;

    // Zero as DECIMAL(18, 2).
    Decimal() = default;

    // A value of `units` hundredths (places 2), thousandths (places 3) ...;
    // nullopt when digits or places are out of bounds (1 <= digits <= 18,
    // 0 <= places <= digits) or |units| needs more than `digits` digits.
    static std::optional<Decimal> fromUnits(qint64 units, int digits, int places);
    static std::optional<Decimal> fromInteger(qint64 value, int digits, int places);
    // Text such as "12", "-3.5", "+0.125", " 7. ": an optional sign, digits
    // and an optional decimal point with more digits, blanks around allowed.
    // Decimals beyond `places` are rounded half away from zero. nullopt for
    // any other text or a value that does not fit.
    static std::optional<Decimal> parse(QStringView text, int digits, int places);

    qint64 units() const { return m_units; }
    int digits() const { return m_digits; }
    int places() const { return m_places; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // The value as text with all its places and "." as decimal point:
    // "-12.50", "0.00", "7" (places 0).
    QString toString() const;
    // The value rounded half away from zero to `places` decimals (0..18),
    // as text like toString(); never fails.
    QString toString(int places) const;
    // For display code that needs a floating value (charts, the calculator).
    double toDouble() const;

    // The same value as DECIMAL(digits, places), rounded half away from zero.
    std::optional<Decimal> rescaled(int digits, int places) const;

    // Arithmetic into DECIMAL(digits, places); nullopt when the result does
    // not fit, or for a division by zero.
    static std::optional<Decimal> add(const Decimal& a, const Decimal& b, int digits, int places);
    static std::optional<Decimal> subtract(const Decimal& a, const Decimal& b, int digits, int places);
    static std::optional<Decimal> multiply(const Decimal& a, const Decimal& b, int digits, int places);
    static std::optional<Decimal> divide(const Decimal& a, const Decimal& b, int digits, int places);

    // The same, with the result in this value's own DECIMAL(digits, places).
    std::optional<Decimal> plus(const Decimal& b) const { return add(*this, b, m_digits, m_places); }
    std::optional<Decimal> minus(const Decimal& b) const { return subtract(*this, b, m_digits, m_places); }
    std::optional<Decimal> times(const Decimal& b) const { return multiply(*this, b, m_digits, m_places); }
    std::optional<Decimal> dividedBy(const Decimal& b) const { return divide(*this, b, m_digits, m_places); }

    // Comparison by value, whatever the places (1.5 == 1.50).
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b);

private:
    Decimal(qint64 units, int digits, int places)
        : m_units(units), m_digits(digits), m_places(places) {}

    qint64 m_units = 0;
    int m_digits = kMaxDigits;
    int m_places = 2;
};

} // namespace kn
