#include "CrossTabText.h"

#include "CrossTabDecimal.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>

#include <cmath>
#include <limits>

namespace CrossTabText {

QString raw(double value)
{
    return omb::vbFormat(value, QStringLiteral("###,###,###,##0"));
}

QString rawTotal(double value)
{
    return omb::vbFormat(value, QStringLiteral("###,###,###,###"));
}

QString percent(double value)
{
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
    // Values apart by less than a second must not read alike.
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().time().msec() != 0)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    if (value.typeId() == QMetaType::QTime && value.toTime().msec() != 0)
        return value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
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
