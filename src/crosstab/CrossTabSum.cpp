/*
 * Keeps an exact running sum as a whole count of 10^-m_scale units. While every addition fits,
 * that count is a signed 128-bit m_small; after toBig the sum is held for good as a sign plus
 * base-10^9 limbs. Each add tries the 128-bit path first, with built-in overflow checks, and falls
 * back to addBig, which brings both operands to the larger scale and adds or subtracts magnitudes
 * after comparing them. NaN and infinities are tracked apart in m_special and take precedence over
 * the digits in text and grouped, which render the count by padding it and placing the point, or
 * by rounding it to a whole number.
 */
#include "CrossTabSum.h"

#include <algorithm>

namespace {

// Each limb holds nine decimal digits, 0 to 999,999,999. A limb times a factor of at most 10^9,
// plus a carry, therefore fits in 64 bits.
constexpr std::uint32_t LimbBase = 1000000000;

// v times 10^digits in 128 bits; false where that does not fit.
bool scaleUp(__int128 &v, int digits)
{
    // Multiplies by ten one step at a time so that each overflow is caught; on false, v holds the
    // wrapped product.
    for (; digits > 0; --digits)
        if (__builtin_mul_overflow(v, 10, &v))
            return false;
    return true;
}

unsigned __int128 magnitudeOf(__int128 v)
{
    // Negating the most negative __int128 would overflow, so it negates v+1 and adds the 1 back in
    // unsigned form: -5 becomes 4, then 5.
    return v < 0 ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
}

} // namespace

// Zero gives no limbs, and the empty vector is the only form of zero that compare and isZero
// expect. Example: 1,234,567,890,123 gives {567890123, 1234}.
CrossTabSum::Limbs CrossTabSum::limbsOf(unsigned __int128 v)
{
    Limbs out;
    while (v != 0) {
        out.push_back(std::uint32_t(v % LimbBase));
        v /= LimbBase;
    }
    return out;
}

// Scales by at most 10^9 per pass, the largest factor whose products stay within 64 bits; 13
// digits run as a pass of 9 and then a pass of 4. An empty magnitude stays zero, and a new top
// limb is pushed only for a nonzero carry, so no leading zero limbs appear.
void CrossTabSum::multiplyPow10(Limbs &m, int digits)
{
    while (digits > 0) {
        const int step = std::min(digits, 9);
        std::uint32_t factor = 1;
        for (int i = 0; i < step; ++i)
            factor *= 10;
        std::uint64_t carry = 0;
        for (std::uint32_t &limb : m) {
            const std::uint64_t p = std::uint64_t(limb) * factor + carry;
            limb = std::uint32_t(p % LimbBase);
            carry = p / LimbBase;
        }
        if (carry != 0)
            m.push_back(std::uint32_t(carry));
        digits -= step;
    }
}

// Orders magnitudes by limb count first, which holds only because no magnitude has a zero top
// limb, then compares from the most significant limb down.
int CrossTabSum::compare(const Limbs &a, const Limbs &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

void CrossTabSum::addTo(Limbs &a, const Limbs &b)
{
    if (a.size() < b.size())
        a.resize(b.size(), 0);
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A limb sum is at most 2*999,999,999+1, which is below 2^32, so the carry is always 0 or
        // 1; a shorter a was first widened with zeros.
        std::uint32_t s = a[i] + carry + (i < b.size() ? b[i] : 0);
        carry = s >= LimbBase ? 1 : 0;
        a[i] = s - carry * LimbBase;
    }
    if (carry != 0)
        a.push_back(carry);
}

// Needs a >= b, which addBig ensures through compare. Zero limbs left at the top are then dropped
// to keep the no-leading-zero form.
void CrossTabSum::subtractFrom(Limbs &a, const Limbs &b)
{
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t d = std::int64_t(a[i]) - borrow - (i < b.size() ? std::int64_t(b[i]) : 0);
        borrow = d < 0 ? 1 : 0;
        a[i] = std::uint32_t(d + borrow * LimbBase);
    }
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

// Only the top limb is unpadded. Example: limbs {5, 12} give "12" then "000000005", so
// "12000000005".
QString CrossTabSum::digitsOf(const Limbs &m)
{
    if (m.empty())
        return QStringLiteral("0");
    QString out = QString::number(m.back());
    for (std::size_t i = m.size() - 1; i-- > 0;)
        out += QString::number(m[i]).rightJustified(9, u'0');
    return out;
}

// A one-way switch: afterwards m_small stays 0 and every later add goes through addBig.
void CrossTabSum::toBig()
{
    if (m_big)
        return;
    m_negative = m_small < 0;
    m_magnitude = limbsOf(magnitudeOf(m_small));
    m_small = 0;
    m_big = true;
}

// Only ever raises the scale. A sum already at a finer scale is left as it is, and the caller
// scales the other operand instead.
void CrossTabSum::alignTo(int scale)
{
    if (scale <= m_scale)
        return;
    if (!m_big && !scaleUp(m_small, scale - m_scale))
        toBig();
    if (m_big)
        multiplyPow10(m_magnitude, scale - m_scale);
    m_scale = scale;
}

// Both operands end at the larger scale: alignTo raises this sum and multiplyPow10 raises the
// addend. With unlike signs, the smaller magnitude is subtracted from the larger and the larger's
// sign is kept, so +3 plus -5 subtracts 3 from 5 and gives -2.
void CrossTabSum::addBig(bool negative, Limbs magnitude, int scale)
{
    toBig();
    alignTo(scale);
    multiplyPow10(magnitude, m_scale - scale);
    if (negative == m_negative) {
        addTo(m_magnitude, magnitude);
    } else if (compare(m_magnitude, magnitude) >= 0) {
        subtractFrom(m_magnitude, magnitude);
    } else {
        subtractFrom(magnitude, m_magnitude);
        m_magnitude = std::move(magnitude);
        m_negative = negative;
    }
    // Zero is always stored as positive, so it has a single form.
    if (m_magnitude.empty())
        m_negative = false;
}

// m_scale can be above 0 from earlier decimals, so the integer is scaled to it before adding: 7 at
// scale 2 is added as 700.
void CrossTabSum::add(std::int64_t v)
{
    if (!m_big) {
        __int128 scaled = v;
        __int128 sum = 0;
        if (scaleUp(scaled, m_scale) && !__builtin_add_overflow(m_small, scaled, &sum)) {
            m_small = sum;
            return;
        }
    }
    addBig(v < 0, limbsOf(magnitudeOf(v)), 0);
}

// A special value only sits beside the digits: the numeric part keeps summing, while text and
// grouped show the special.
void CrossTabSum::addSpecial(Special s)
{
    if (m_special == Special::None || m_special == s)
        m_special = s;
    else
        m_special = Special::NaN; // NaN stays; an infinity and its opposite make it
}

bool CrossTabSum::addDecimal(QStringView text)
{
    text = text.trimmed();
    // Specials are matched without regard to case after trimming, so "nan" and " -infinity " both
    // count.
    if (text.compare(u"NaN", Qt::CaseInsensitive) == 0) {
        addSpecial(Special::NaN);
        return true;
    }
    if (text.compare(u"Infinity", Qt::CaseInsensitive) == 0 || text.compare(u"+Infinity", Qt::CaseInsensitive) == 0) {
        addSpecial(Special::Infinity);
        return true;
    }
    if (text.compare(u"-Infinity", Qt::CaseInsensitive) == 0) {
        addSpecial(Special::MinusInfinity);
        return true;
    }
    qsizetype i = 0;
    bool negative = false;
    // A lone sign or a lone point leaves no digits and is refused below, as is a second point or
    // any other character.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    QString digits;
    int scale = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            digits += c;
            // scale counts the digits after the point: "-12.50" gives the digits 1250 at scale 2.
            scale += point ? 1 : 0;
        } else {
            return false;
        }
    }
    if (digits.isEmpty())
        return false;
    // Within 128 bits at once where both fit.
    if (!m_big && digits.size() <= 36) {
        __int128 v = 0;
        for (const QChar c : std::as_const(digits))
            v = v * 10 + (c.unicode() - u'0');
        if (negative)
            v = -v;
        __int128 mine = m_small;
        // At most 36 digits stay below 10^36, well inside 2^127, so the parse above cannot
        // overflow. The lower-scaled side is then raised: 1.5 (15 at scale 1) plus 2 becomes 15 +
        // 20 at scale 1.
        const int common = std::max(scale, m_scale);
        if (scaleUp(v, common - scale) && scaleUp(mine, common - m_scale) && !__builtin_add_overflow(mine, v, &mine)) {
            m_small = mine;
            m_scale = common;
            return true;
        }
    }
    Limbs magnitude;
    // Cuts the digit string into nine-digit groups from the right, least significant first:
    // "1234567890123" gives "567890123", then "1234".
    for (qsizetype end = digits.size(); end > 0; end -= 9) {
        const qsizetype start = std::max<qsizetype>(0, end - 9);
        magnitude.push_back(digits.mid(start, end - start).toUInt());
    }
    while (!magnitude.empty() && magnitude.back() == 0)
        magnitude.pop_back();
    // A negative zero such as "-0.00" is added as positive.
    const bool signedValue = negative && !magnitude.empty();
    addBig(signedValue, std::move(magnitude), scale);
    return true;
}

void CrossTabSum::add(const CrossTabSum &other)
{
    if (other.m_special != Special::None)
        addSpecial(other.m_special);
    // The 128-bit path runs only while neither side has gone big, and it works on copies, so a
    // failed attempt leaves this sum untouched.
    if (!m_big && !other.m_big) {
        __int128 mine = m_small, theirs = other.m_small;
        const int common = std::max(m_scale, other.m_scale);
        if (scaleUp(mine, common - m_scale) && scaleUp(theirs, common - other.m_scale)
            && !__builtin_add_overflow(mine, theirs, &mine)) {
            m_small = mine;
            m_scale = common;
            return;
        }
    }
    if (other.m_big)
        addBig(other.m_negative, other.m_magnitude, other.m_scale);
    else
        addBig(other.m_small < 0, limbsOf(magnitudeOf(other.m_small)), other.m_scale);
}

bool CrossTabSum::isZero() const
{
    // A NaN or an infinity is never zero, whatever digits it has summed.
    return m_special == Special::None && (m_big ? m_magnitude.empty() : m_small == 0);
}

QString CrossTabSum::text() const
{
    switch (m_special) {
    case Special::NaN:
        return QStringLiteral("NaN");
    case Special::Infinity:
        return QStringLiteral("Infinity");
    case Special::MinusInfinity:
        return QStringLiteral("-Infinity");
    case Special::None:
        break;
    }
    // Example: m_small -1250 at scale 3 gives "1250" and then "1.250"; trailing zeros and a bare
    // point are dropped, giving "-1.25". 5 at scale 2 is padded to "005" and reads "0.05".
    const bool negative = m_big ? m_negative : m_small < 0;
    QString digits = m_big ? digitsOf(m_magnitude) : digitsOf(limbsOf(magnitudeOf(m_small)));
    if (m_scale > 0) {
        if (digits.size() <= m_scale)
            digits = QString(m_scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - m_scale, u'.');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        if (digits.endsWith(u'.'))
            digits.chop(1);
    }
    return negative && digits != u"0" ? u'-' + digits : digits;
}

QString CrossTabSum::grouped(bool zeroDigit) const
{
    if (m_special != Special::None)
        return text();
    const bool negative = m_big ? m_negative : m_small < 0;
    Limbs magnitude = m_big ? m_magnitude : limbsOf(magnitudeOf(m_small));
    QString digits = digitsOf(magnitude);
    // Half away from zero: the first digit past the point decides.
    bool up = false;
    if (m_scale > 0) {
        if (digits.size() <= m_scale)
            digits = QString(m_scale - digits.size() + 1, u'0') + digits;
        // Only the digit right after the point is looked at, and it is taken from the magnitude,
        // so -2.5 rounds to -3.
        up = digits.at(digits.size() - m_scale) >= u'5';
        digits.chop(m_scale);
    }
    if (up) {
        // The carry ripples through nines: "999" plus one becomes "000", and then a leading 1 is
        // added.
        qsizetype k = digits.size() - 1;
        while (k >= 0 && digits[k] == u'9')
            digits[k--] = u'0';
        if (k >= 0)
            digits[k] = QChar(digits[k].unicode() + 1);
        else
            digits.prepend(u'1');
    }
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // A value that rounds to zero returns here, before any sign is added, so -0.4 shows "0", or ""
    // when zeroDigit is false.
    if (digits == u"0")
        return zeroDigit ? QStringLiteral("0") : QString();
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: "1234567"
        // gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return negative ? u'-' + out : out;
}

double CrossTabSum::toDouble() const
{
    // Parses the exact text, so the double is the one nearest the full decimal rather than a sum
    // of rounded doubles.
    return text().toDouble();
}
