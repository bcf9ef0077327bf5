#pragma once
// A decimal held as a whole number of units of its scale (1.25 as 125 at
// scale 2), written as the host writes a DECIMAL of that scale: every digit of
// the scale, a zero before the point, a minus sign, none for zero.
#include <QString>

inline QString decimalText(__int128 v, int scale)
{
    const bool negative = v < 0;
    QString digits;
    for (__int128 a = negative ? -v : v; a > 0 || digits.isEmpty(); a /= 10)
        digits.prepend(QChar('0' + int(a % 10)));
    digits = digits.rightJustified(scale + 1, QLatin1Char('0'));
    if (scale > 0)
        digits.insert(digits.size() - scale, QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + digits;
}
