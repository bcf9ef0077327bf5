#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// An exact sum of whole numbers and decimals: every digit of every value
// added, none rounded, where a double keeps fifteen or so. The cross-tab
// shows its raw sums of integer and decimal fields from these (BIGINT's
// limits, DB2's DECIMAL(63,s)); sums of doubles stay doubles.
//
// Held as an integer count of 10^-scale: in 128 bits while it fits, past
// them in limbs of nine decimal digits.
class CrossTabSum
{
public:
    void add(std::int64_t v);
    // A decimal's text: an optional sign, digits, and a point with more
    // digits ("-12.50", "3", ".5"), or a decimal's NaN or infinity as
    // PostgreSQL and DB2's DECFLOAT write them ("NaN", "Infinity",
    // "-Infinity"), which the sum then is (an infinity and its opposite make
    // NaN). False, nothing added, for any other text.
    bool addDecimal(QStringView text);
    void add(const CrossTabSum &other);

    bool isZero() const;
    // The exact value: "-12.5", "0", "NaN", "Infinity".
    QString text() const;
    // Rounded half away from zero to a whole number, its digits grouped by
    // "," in threes ("###,###,###,##0"); a zero is "0", or "" where
    // `zeroDigit` is false ("###,###,###,###").
    QString grouped(bool zeroDigit = true) const;
    double toDouble() const;

private:
    // Unsigned magnitude in base 10^9, least significant limb first.
    using Limbs = std::vector<std::uint32_t>;
    static Limbs limbsOf(unsigned __int128 v);
    static void multiplyPow10(Limbs &m, int digits);
    static int compare(const Limbs &a, const Limbs &b);
    static void addTo(Limbs &a, const Limbs &b);
    static void subtractFrom(Limbs &a, const Limbs &b); // a >= b
    // The magnitude's decimal digits, most significant first ("0" for zero).
    static QString digitsOf(const Limbs &m);
    void toBig();
    // Both at the larger scale.
    void alignTo(int scale);
    void addBig(bool negative, Limbs magnitude, int scale);

    enum class Special : unsigned char { None, NaN, Infinity, MinusInfinity };
    void addSpecial(Special s);

    Special m_special = Special::None;
    bool m_big = false;
    __int128 m_small = 0; // the value times 10^m_scale, while !m_big
    bool m_negative = false; // m_big: the sign
    Limbs m_magnitude; // m_big: the value times 10^m_scale
    int m_scale = 0;
};
