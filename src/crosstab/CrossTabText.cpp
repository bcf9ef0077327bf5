#include "CrossTabText.h"

#include "CrossTabDecimal.h"
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/MomentText.h>
#include <ombRuntime/ResultTextFormat.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace CrossTabText {

namespace {

// The sheet's number formats ("###,###,###,##0", "###,###,###,###", "###.00")
// written straight, as `vbFormat` writes them: the value's 15 significant
// digits, rounded half away from zero to `decimals` places, the integer digits
// grouped by "," when `grouped`, at least one integer digit when `zeroDigit`,
// no sign on a value that rounds to zero. A sheet holds millions of these, and
// the general formatter reads its format anew for each. Empty optional where
// the value is beyond what the fast form covers; the caller falls back then.
std::optional<QString> quickNumber(double value, int decimals, bool grouped, bool zeroDigit)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e12)
        return std::nullopt;
    char digits[40];
    int count = 0;
    int pointPos = 0; // digits before the decimal point
    if (value != 0.0) {
        char sci[40];
        const auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14);
        if (res.ec != std::errc())
            return std::nullopt;
        // d.dddddddddddddde±x
        digits[count++] = sci[0];
        const char *p = sci + 2;
        while (p < res.ptr && *p != 'e')
            digits[count++] = *p++;
        int exponent = 0;
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
        pointPos = exponent + 1;
        while (count > 0 && digits[count - 1] == '0')
            --count;
    }
    // Round half away from zero at `decimals` places.
    int keep = pointPos + decimals;
    if (keep < 0) {
        count = 0;
    } else if (keep < count) {
        const bool up = digits[keep] >= '5';
        count = keep;
        if (up) {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                std::memmove(digits + 1, digits, std::size_t(count));
                digits[0] = '1';
                ++count;
                ++pointPos;
            }
        }
        while (count > 0 && digits[count - 1] == '0')
            --count;
    }
    if (count == 0)
        pointPos = 0;
    auto digitAt = [&](int i) { return i >= 0 && i < count ? digits[i] : '0'; };

    char out[64];
    int n = 0;
    if (value < 0 && count > 0)
        out[n++] = '-';
    const int intDigits = std::max(pointPos, 0);
    if (intDigits == 0) {
        if (zeroDigit)
            out[n++] = '0';
    } else {
        for (int i = 0; i < intDigits; ++i) {
            if (grouped && i > 0 && (intDigits - i) % 3 == 0)
                out[n++] = ',';
            out[n++] = digitAt(i);
        }
    }
    if (decimals > 0) {
        out[n++] = '.';
        for (int k = 0; k < decimals; ++k)
            out[n++] = digitAt(pointPos + k);
    }
    return QString::fromLatin1(out, n);
}

} // namespace

QString raw(double value)
{
    if (std::optional<QString> quick = quickNumber(value, 0, true, true))
        return *std::move(quick);
    return omb::vbFormat(value, QStringLiteral("###,###,###,##0"));
}

QString rawTotal(double value)
{
    if (std::optional<QString> quick = quickNumber(value, 0, true, false))
        return *std::move(quick);
    return omb::vbFormat(value, QStringLiteral("###,###,###,###"));
}

QString percent(double value)
{
    if (std::optional<QString> quick = quickNumber(value, 2, false, false))
        return *std::move(quick);
    return omb::vbFormat(value, QStringLiteral("###.00"));
}

QString sortKey(const QString &text)
{
    const std::optional<double> n = number(text);
    return n ? omb::vbFormat(*n, QStringLiteral("############0")) : text;
}

QString seconds(double value)
{
    return omb::vbFormat(value, QStringLiteral("#,###.00##"));
}

QString FitToWidth(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), QLatin1Char(' ')) + text;
}

QString heading(const QVariant &value)
{
    return valueText(value).trimmed();
}

QString valueText(const QVariant &value)
{
    if (omb::isDbNull(value) || omb::isEmptyValue(value))
        return nullText();
    if (value.typeId() == qMetaTypeId<CrossTabDecimal>())
        return value.value<CrossTabDecimal>().text();
    switch (value.typeId()) {
    // Every digit of an integer (VB's fifteen would make BIGINT's limits
    // read alike), binary data as the grid shows it, in hexadecimal.
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::QByteArray:
        return omb::binaryHex(*static_cast<const QByteArray *>(value.constData()));
    default:
        break;
    }
    // A date, time or moment as the grid shows it (every digit of a second
    // its type has, the end of the day as 24:00:00): one form of a time in
    // every view of it.
    const int type = value.typeId();
    if (type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime
        || value.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        ResultTextFormat::refresh();
        QString moment;
        if (MomentText::textInto(value, moment))
            return moment;
    }
    return omb::vbFormat(value, QString());
}

namespace {

bool isNull(const QVariant &v)
{
    return omb::isDbNull(v) || omb::isEmptyValue(v);
}

} // namespace

std::optional<double> PctOf(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b) || b.toDouble() == 0.0)
        return std::nullopt;
    return a.toDouble() * 100.0 / b.toDouble();
}

std::optional<double> PctChg(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b) || a.toDouble() == 0.0)
        return std::nullopt;
    return (b.toDouble() - a.toDouble()) * 100.0 / a.toDouble();
}

std::optional<double> number(const QString &text)
{
    const QString t = text.trimmed();
    QString plain;
    plain.reserve(t.size());
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        plain += t[i++];
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            plain += c;
            digits = true;
        } else if (c == QLatin1Char(',') && !point && digits) {
            continue;
        } else if (c == QLatin1Char('.') && !point) {
            plain += c;
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double d = plain.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::int32_t chartValue(const QString &text)
{
    const std::optional<double> n = number(text);
    if (!n)
        return 0;
    const double r = std::round(*n);
    if (r >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(r);
}

double chartReal(const QString &text)
{
    return number(text).value_or(0.0);
}

} // namespace CrossTabText
