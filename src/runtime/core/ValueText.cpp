#include "VbFormatParts.h"
#include <ombRuntime/ValueText.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The digits of a number in fixed notation from its first one that is not zero
// on: its significant digits, or more when an integer ends in zeros.
int significantDigits(const char *p, const char *end)
{
    while (p < end && (*p == '-' || *p == '0' || *p == '.'))
        ++p;
    int n = 0;
    for (; p < end; ++p)
        n += *p != '.';
    return n;
}

// The grid's text where it has no exponent and is found without the general
// conversion; nullptr for the values left to it.
char *putPlainFast(char *buf, double v)
{
    if (v == 0.0) {
        *buf = '0';
        return buf + 1;
    }
    // Fifteen significant digits print without an exponent in this range,
    // exactly as the general conversion writes them.
    const double a = std::fabs(v);
    if (!(a >= 1e-4 && a < 1e15))
        return nullptr;
    // The shortest digits that read back as v are those fifteen significant
    // digits give whenever there are no more than fifteen of them.
    constexpr int room = 32;
    auto r = std::to_chars(buf, buf + room, v, std::chars_format::fixed);
    if (r.ec == std::errc() && significantDigits(buf, r.ptr) <= 15)
        return r.ptr;
    r = std::to_chars(buf, buf + room, v, std::chars_format::general, 15);
    if (r.ec != std::errc() || std::memchr(buf, 'e', std::size_t(r.ptr - buf)))
        return nullptr;
    return r.ptr;
}

char *putLatin1(char *p, const QString &text)
{
    for (const QChar c : text)
        *p++ = char(c.unicode());
    return p;
}

} // namespace

namespace ValueText {

char *putNumber(char *p, unsigned long long v, int minDigits)
{
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int zeros = minDigits > 20 ? 20 - n : minDigits - n; zeros > 0; --zeros)
        *p++ = '0';
    while (n > 0)
        *p++ = tmp[--n];
    return p;
}

char *putDouble(char *p, double v)
{
    if (!std::isfinite(v))
        return putLatin1(p, omb::vbformat::nonFiniteText(v));
    if (char *end = putPlainFast(p, v))
        return end;
    return putLatin1(p, omb::vbformat::plainNumber(v));
}

char *putSingle(char *p, float v)
{
    if (!std::isfinite(v))
        return putLatin1(p, omb::vbformat::nonFiniteText(double(v)));
    return putLatin1(p, omb::vbformat::plainNumber(double(v), 7));
}

QString singleText(float v)
{
    char b[40];
    return QString::fromLatin1(b, putSingle(b, v) - b);
}

QString doubleText(double v)
{
    char b[40];
    return QString::fromLatin1(b, putDouble(b, v) - b);
}

char *putExportDouble(char *p, double v)
{
    constexpr double exact = 9007199254740992.0; // 2^53
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) <= exact && v != 0.0) {
        const auto r = std::to_chars(p, p + 24, v, std::chars_format::fixed);
        return r.ptr;
    }
    return putDouble(p, v);
}

QByteArray fixedText(double v, int decimals)
{
    if (!std::isfinite(v))
        return {};
    if (decimals < 0)
        decimals = 0;
    // A whole number up to 2^53 has all its digits, as an export writes it.
    if (v == std::trunc(v) && std::fabs(v) <= 9007199254740992.0) {
        char b[24];
        const auto w = std::to_chars(b, b + sizeof b, qint64(v));
        QByteArray out(b, w.ptr - b);
        if (out == "-0")
            out = "0";
        if (decimals > 0)
            out += '.' + QByteArray(decimals, '0');
        return out;
    }
    // d.dddddddddddddde+XX: the fifteen digits and the power of the first.
    char e[40];
    const auto r = std::to_chars(e, e + sizeof e, v, std::chars_format::scientific, 14);
    const bool negative = e[0] == '-';
    const char *p = e + (negative ? 1 : 0);
    std::string digits;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
    // The value is 0.DIGITS times 10^(exponent + 1): the digits of the whole
    // part come first, then those of the fraction, with zeros around them.
    const int point = exponent + 1; // digits before the point
    std::string whole, fraction;
    for (int i = 0; i < point; ++i)
        whole += i < int(digits.size()) ? digits[std::size_t(i)] : '0';
    for (int i = point; i < int(digits.size()); ++i)
        fraction += i < 0 ? '0' : digits[std::size_t(i)];
    if (whole.empty())
        whole.push_back('0');
    bool carry = false;
    if (int(fraction.size()) > decimals) {
        carry = fraction[std::size_t(decimals)] >= '5';
        fraction.resize(std::size_t(decimals));
    }
    fraction.resize(std::size_t(decimals), '0');
    std::string all = whole + fraction;
    for (int i = int(all.size()) - 1; carry && i >= 0; --i) {
        if (all[std::size_t(i)] == '9') {
            all[std::size_t(i)] = '0';
        } else {
            ++all[std::size_t(i)];
            carry = false;
        }
    }
    if (carry)
        all.insert(all.begin(), '1');
    const std::size_t wholeDigits = all.size() - std::size_t(decimals);
    QByteArray out;
    bool zero = true;
    for (const char c : all)
        zero = zero && c == '0';
    if (negative && !zero)
        out += '-';
    std::size_t first = 0;
    while (first + 1 < wholeDigits && all[first] == '0')
        ++first;
    out.append(all.data() + first, qsizetype(wholeDigits - first));
    if (decimals > 0) {
        out += '.';
        out.append(all.data() + wholeDigits, decimals);
    }
    return out;
}

QByteArray plainDigits(double v)
{
    if (!std::isfinite(v))
        return {};
    if (v == 0)
        return QByteArrayLiteral("0");
    // d.dddddddddddddde+XX: the fifteen digits and the power of the first.
    char e[40];
    const auto r = std::to_chars(e, e + sizeof e, v, std::chars_format::scientific, 14);
    const bool negative = e[0] == '-';
    std::string digits;
    const char *p = e + (negative ? 1 : 0);
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int point = exponent + 1; // digits before the point
    QByteArray out = negative ? QByteArrayLiteral("-") : QByteArray();
    if (point <= 0) {
        out += "0." + QByteArray(-point, '0') + QByteArray::fromStdString(digits);
    } else if (point >= int(digits.size())) {
        out += QByteArray::fromStdString(digits) + QByteArray(point - int(digits.size()), '0');
    } else {
        out += QByteArray::fromStdString(digits.substr(0, std::size_t(point))) + '.'
            + QByteArray::fromStdString(digits.substr(std::size_t(point)));
    }
    return out;
}

QString exportDoubleText(double v)
{
    char b[40];
    return QString::fromLatin1(b, putExportDouble(b, v) - b);
}

} // namespace ValueText
