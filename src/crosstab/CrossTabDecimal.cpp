/*
 * Parses a driver's decimal text into a canonical form and orders two values exactly by comparing
 * digit strings, never through a double. A text that does not parse stays invalid and keeps its
 * trimmed text as its canonical form.
 */
#include "CrossTabDecimal.h"

CrossTabDecimal::CrossTabDecimal(const QString &digits)
    : m_text(digits)
{
    const QString t = digits.trimmed();
    int i = 0;
    bool negative = false;
    // The sign is optional; "+" and "-" are both taken, but only "-" makes the value negative.
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    QString whole, fraction;
    bool point = false, any = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (c.isDigit() && c.unicode() < 128) {
            (point ? fraction : whole) += c;
            any = true;
        } else {
            // A second point, a non-ASCII digit or any other character makes the value invalid, as
            // in "1.2.3" or "1e5".
            m_canonical = t;
            return;
        }
    }
    // A text with no digit at all, such as "-" or ".", is invalid too.
    if (!any) {
        m_canonical = t;
        return;
    }
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // "-0.000" reduces to whole "0" with no fraction, so zero never carries a sign and equals "0".
    const bool zero = whole == QLatin1String("0") && fraction.isEmpty();
    m_canonical = (negative && !zero ? QStringLiteral("-") : QString()) + whole
        + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    m_valid = true;
}

double CrossTabDecimal::toDouble() const
{
    return m_valid ? m_canonical.toDouble() : 0.0;
}

int CrossTabDecimal::compare(const CrossTabDecimal &a, const CrossTabDecimal &b)
{
    // Invalid values sort after every valid one; two invalid ones order by their text.
    if (!a.m_valid || !b.m_valid) {
        if (a.m_valid != b.m_valid)
            return a.m_valid ? -1 : 1;
        const int c = QString::compare(a.m_canonical, b.m_canonical);
        return (c > 0) - (c < 0);
    }
    const bool na = a.m_canonical.startsWith(QLatin1Char('-'));
    const bool nb = b.m_canonical.startsWith(QLatin1Char('-'));
    if (na != nb)
        return na ? -1 : 1;
    const QStringView ma = QStringView(a.m_canonical).mid(na ? 1 : 0);
    const QStringView mb = QStringView(b.m_canonical).mid(nb ? 1 : 0);
    const qsizetype pa = ma.indexOf(QLatin1Char('.'));
    const qsizetype pb = mb.indexOf(QLatin1Char('.'));
    const QStringView wa = pa < 0 ? ma : ma.left(pa), wb = pb < 0 ? mb : mb.left(pb);
    const QStringView fa = pa < 0 ? QStringView() : ma.mid(pa + 1), fb = pb < 0 ? QStringView() : mb.mid(pb + 1);
    int magnitude = 0;
    // With no leading zeros, a longer whole part means a larger magnitude: "12" is larger than "9"
    // by length alone.
    if (wa.size() != wb.size()) {
        magnitude = wa.size() < wb.size() ? -1 : 1;
    } else if (const int c = wa.compare(wb); c != 0) {
        magnitude = c < 0 ? -1 : 1;
    } else if (const int f = fa.compare(fb); f != 0) {
        // Without trailing zeros a plain comparison of the fractions orders them.
        magnitude = f < 0 ? -1 : 1;
    }
    // Between two negatives the larger magnitude is the smaller value, so the result flips.
    return na ? -magnitude : magnitude;
}
