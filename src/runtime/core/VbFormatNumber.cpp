// The number side of VB's Format: the sections and tokens of a user-defined
// format, and numbers written through a section or as VB prints them.
#include "VbFormatParts.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace omb::vbformat {

namespace {

// A non-negative decimal number as its significant digits and the position of the
// decimal point: value = 0.DIGITS * 10^pointPos. VB works with 15 significant
// digits, which also keeps binary noise (1.005 stored as 1.00499..) out of rounding.
struct Decimal
{
    QString digits; // no leading zeros; empty for zero
    int pointPos = 0;
};

Decimal toDecimal(double v, int significant = 15)
{
    Decimal d;
    v = std::fabs(v);
    if (v == 0.0 || !std::isfinite(v))
        return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, v); // d.ddd...e±x: the significant digits
    const QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    d.digits = s.left(1) + s.mid(2, e - 2);
    d.pointPos = s.mid(e + 1).toInt() + 1;
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    return d;
}

// Rounds half away from zero to `decimals` places (VB Format rounds this way).
Decimal roundDecimal(Decimal d, int decimals)
{
    const int keep = d.pointPos + decimals; // digits that survive
    if (keep >= d.digits.size())
        return d;
    if (keep < 0) {
        return {};
    }
    const bool up = d.digits.at(keep) >= QLatin1Char('5');
    QString kept = d.digits.left(keep);
    if (up) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            d.pointPos += 1;
        }
    }
    while (kept.endsWith(QLatin1Char('0')))
        kept.chop(1);
    d.digits = kept;
    if (d.digits.isEmpty())
        d.pointPos = 0;
    return d;
}

QString intDigits(const Decimal &d)
{
    if (d.pointPos <= 0)
        return {};
    QString s = d.digits.left(d.pointPos);
    while (s.size() < d.pointPos)
        s += QLatin1Char('0');
    return s;
}

QString fracDigits(const Decimal &d, int count)
{
    QString s;
    for (int i = 0; i < count; ++i) {
        const int idx = d.pointPos + i;
        s += (idx >= 0 && idx < d.digits.size()) ? d.digits.at(idx) : QLatin1Char('0');
    }
    return s;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace

QStringList splitSections(const QString &format)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('\\') && i + 1 < format.size()) {
            cur += c;
            cur += format.at(++i);
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

QList<Tok> tokenize(const QString &section)
{
    QList<Tok> toks;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"')) {
            const int end = section.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? section.size() : end;
            toks.append({ true, section.mid(i + 1, stop - i - 1) });
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < section.size())
                toks.append({ true, QString(section.at(++i)) });
        } else {
            toks.append({ false, QString(c) });
        }
    }
    return toks;
}

bool isDigitPlaceholder(const Tok &t)
{
    return !t.literal && (t.text == QLatin1String("0") || t.text == QLatin1String("#"));
}

QString formatNumberSection(double value, const QString &section, bool withSign)
{
    QList<Tok> toks = tokenize(section);

    // Locate the decimal point, the exponent and the digit placeholders.
    int decimalAt = -1, expAt = -1;
    for (int i = 0; i < toks.size(); ++i) {
        if (toks[i].literal)
            continue;
        const QString &t = toks[i].text;
        if (t == QLatin1String(".") && decimalAt < 0 && expAt < 0)
            decimalAt = i;
        if ((t == QLatin1String("E") || t == QLatin1String("e")) && i + 1 < toks.size() && !toks[i + 1].literal
            && (toks[i + 1].text == QLatin1String("+") || toks[i + 1].text == QLatin1String("-"))) {
            expAt = i;
            break;
        }
    }
    const int mantEnd = expAt >= 0 ? expAt : int(toks.size());
    const int intEnd = decimalAt >= 0 ? decimalAt : mantEnd;

    int firstPh = -1, lastIntPh = -1;
    for (int i = 0; i < intEnd; ++i)
        if (isDigitPlaceholder(toks[i])) {
            if (firstPh < 0)
                firstPh = i;
            lastIntPh = i;
        }
    // Commas between integer placeholders group; commas right after the last one scale.
    bool grouping = false;
    int scaleCommas = 0;
    for (int i = 0; i < intEnd; ++i) {
        if (toks[i].literal || toks[i].text != QLatin1String(","))
            continue;
        if (firstPh >= 0 && i > firstPh && i < lastIntPh)
            grouping = true;
        else if (lastIntPh >= 0 && i > lastIntPh)
            ++scaleCommas;
    }
    bool percent = false;
    for (const Tok &t : toks)
        if (!t.literal && t.text == QLatin1String("%"))
            percent = true;

    QList<int> fracPh;
    if (decimalAt >= 0)
        for (int i = decimalAt + 1; i < mantEnd; ++i)
            if (isDigitPlaceholder(toks[i]))
                fracPh << i;

    double v = std::fabs(value);
    if (percent)
        v *= 100.0;
    for (int i = 0; i < scaleCommas; ++i)
        v /= 1000.0;
    // A percentage of the largest doubles passes the largest double: it shows as
    // infinity itself does in every format, not as the "0.00%" of no digits.
    if (!std::isfinite(v))
        return nonFiniteText(value < 0 ? -v : v);

    int exponent = 0;
    Decimal num;
    if (expAt >= 0 && v != 0.0) {
        int intPlaces = 0;
        for (int i = 0; i < intEnd; ++i)
            if (isDigitPlaceholder(toks[i]))
                ++intPlaces;
        intPlaces = std::max(intPlaces, 1);
        // The exponent comes from the decimal digits themselves: dividing by a power
        // of ten would underflow for the smallest doubles (4.9E-324).
        num = toDecimal(v);
        exponent = num.pointPos - intPlaces;
        num.pointPos = intPlaces;
        num = roundDecimal(num, int(fracPh.size()));
        if (num.pointPos > intPlaces) { // rounding carried into a new digit
            ++exponent;
            num.pointPos = intPlaces;
        }
    } else {
        num = roundDecimal(toDecimal(v), int(fracPh.size()));
    }
    QString ints = intDigits(num);
    const QString frac = fracDigits(num, int(fracPh.size()));

    QString out;
    // A value that rounds to zero shows no sign ("-0.00" reads as a different number).
    if (withSign && value < 0 && !num.digits.isEmpty())
        out += QLatin1Char('-');

    // Integer part: fill placeholders from the right; surplus digits go to the first.
    QList<int> intPh;
    for (int i = 0; i < intEnd; ++i)
        if (isDigitPlaceholder(toks[i]))
            intPh << i;
    QHash<int, QString> fill;
    if (!intPh.isEmpty()) {
        int zerosNeeded = 0;
        for (int k = 0; k < intPh.size(); ++k)
            if (toks[intPh[k]].text == QLatin1String("0")) {
                zerosNeeded = int(intPh.size()) - k;
                break;
            }
        while (ints.size() < zerosNeeded)
            ints.prepend(QLatin1Char('0'));
        if (grouping) {
            fill.insert(intPh.last(), groupThousands(ints));
        } else {
            int d = int(ints.size()) - 1;
            for (int k = int(intPh.size()) - 1; k >= 0; --k) {
                if (k == 0)
                    fill.insert(intPh[k], d >= 0 ? ints.left(d + 1) : QString());
                else
                    fill.insert(intPh[k], d >= 0 ? QString(ints.at(d)) : QString());
                --d;
            }
        }
    }

    // Fraction: '#' drops trailing zeros, '0' keeps them.
    QString fracOut = frac;
    for (int k = int(fracPh.size()) - 1; k >= 0; --k) {
        if (toks[fracPh[k]].text == QLatin1String("#") && fracOut.endsWith(QLatin1Char('0')))
            fracOut.chop(1);
        else
            break;
    }

    int fracIdx = 0;
    for (int i = 0; i < toks.size(); ++i) {
        const Tok &t = toks[i];
        if (t.literal) {
            out += t.text;
            continue;
        }
        if (i == expAt) {
            out += t.text;
            const QString sign = toks[i + 1].text;
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (sign == QLatin1String("+"))
                out += QLatin1Char('+');
            int minDigits = 0;
            int j = i + 2;
            for (; j < toks.size() && isDigitPlaceholder(toks[j]); ++j)
                if (toks[j].text == QLatin1String("0"))
                    ++minDigits;
            out += QString::number(std::abs(exponent)).rightJustified(minDigits, QLatin1Char('0'));
            i = j - 1;
            continue;
        }
        if (i < intEnd) {
            if (isDigitPlaceholder(t)) {
                if (grouping && i != intPh.last())
                    continue;
                out += fill.value(i);
            } else if (t.text != QLatin1String(",")) {
                out += t.text;
            }
        } else if (i == decimalAt) {
            out += QLatin1Char('.');
        } else if (isDigitPlaceholder(t)) {
            if (fracIdx < fracOut.size())
                out += fracOut.at(fracIdx);
            ++fracIdx;
        } else if (t.text != QLatin1String(",")) {
            out += t.text;
        }
    }
    return out;
}

QString nonFiniteText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// Plain text of a number as VB prints it: up to `significant` digits (15 of
// a Double, 7 of a Single), no trailing zeros, exponent form only for very
// large or small magnitudes.
QString plainNumber(double v, int significant)
{
    if (v == 0.0)
        return QStringLiteral("0");
    const Decimal d = toDecimal(v, significant);
    QString out = v < 0 ? QStringLiteral("-") : QString();
    if (d.pointPos > significant || d.pointPos < 1 - significant) {
        out += d.digits.left(1);
        if (d.digits.size() > 1)
            out += QLatin1Char('.') + d.digits.mid(1);
        const int e = d.pointPos - 1;
        out += QStringLiteral("E%1%2")
                   .arg(e < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(std::abs(e), 2, 10, QLatin1Char('0'));
        return out;
    }
    QString ints = intDigits(d);
    out += ints.isEmpty() ? QStringLiteral("0") : ints;
    if (d.digits.size() > std::max(d.pointPos, 0))
        out += QLatin1Char('.') + fracDigits(d, int(d.digits.size()) - d.pointPos);
    return out;
}

} // namespace omb::vbformat
