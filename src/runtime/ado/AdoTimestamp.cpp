#include "AsciiDigits.h"
#include <ombRuntime/AdoFieldBytes.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/ValueText.h>

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace {

// A QVariant holding one converts to the value and to its text, so that a
// reader that knows only those still reads it (a time of 24:00:00 has no
// QTime: that conversion gives an invalid one).
[[maybe_unused]] const bool timestampConvertersRegistered = [] {
    QMetaType::registerConverter<AdoTimestamp, QDateTime>(&AdoTimestamp::toDateTime);
    QMetaType::registerConverter<AdoTimestamp, QTime>(&AdoTimestamp::time);
    QMetaType::registerConverter<AdoTimestamp, QString>([](const AdoTimestamp &t) { return t.isoText(); });
    return true;
}();

// The first n digits of a fraction of twelve digits as a number (n from 0 to 12).
unsigned long long fractionValue(std::uint64_t fraction12, int n)
{
    unsigned long long v = fraction12;
    for (int i = n; i < AdoTimestamp::MaxDigits; ++i)
        v /= 10;
    return v;
}

// Digits of the fraction a value needs: twelve less its trailing zeros.
int neededDigits(std::uint64_t fraction12)
{
    int need = AdoTimestamp::MaxDigits;
    for (std::uint64_t v = fraction12; need > 0 && v % 10 == 0; v /= 10)
        --need;
    return need;
}

} // namespace

std::optional<AdoTimestamp> AdoTimestamp::fromBytes(const AdoFieldBytes &b)
{
    if (b.kind != AdoFieldBytes::Kind::Timestamp || std::size_t(b.size) < sizeof(TIMESTAMP_STRUCT))
        return std::nullopt;
    TIMESTAMP_STRUCT t;
    std::memcpy(&t, b.data, sizeof t);
    if (t.fraction > 999999999 || !validTime(t.hour, t.minute, t.second, t.fraction))
        return std::nullopt;
    AdoTimestamp out;
    if (!b.timeOfDay) {
        out.date = QDate(t.year, t.month, t.day);
        if (!out.date.isValid())
            return std::nullopt;
    }
    out.hour = static_cast<unsigned char>(t.hour);
    out.minute = static_cast<unsigned char>(t.minute);
    out.second = static_cast<unsigned char>(t.second);
    out.nanoseconds = t.fraction;
    out.digits = static_cast<signed char>(b.fractionDigits > MaxDigits ? MaxDigits : b.fractionDigits);
    // A moment the local clock skips is the cursor's value already (its
    // QDateTime would be invalid); the end of the day has no QTime at all.
    if (b.fractionDigits <= 0 && !needed(t.fraction) && t.hour < 24)
        return std::nullopt;
    return out;
}

std::optional<AdoTimestamp> AdoTimestamp::fromText(const char *p, std::ptrdiff_t n, bool timeOfDay)
{
    while (n > 0 && p[n - 1] == ' ')
        --n;
    AdoTimestamp out;
    std::ptrdiff_t i = 0;
    if (!timeOfDay) {
        if (n < 10 || p[4] != '-' || p[7] != '-')
            return std::nullopt;
        const int y = asciiDigits(p, 4), m = asciiDigits(p + 5, 2), d = asciiDigits(p + 8, 2);
        if (y < 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
            return std::nullopt;
        out.date = QDate(y, m, d);
        if (n == 10) {
            out.digits = 0;
            return out;
        }
        if (p[10] != ' ' && p[10] != 'T' && p[10] != '-')
            return std::nullopt;
        i = 11;
    }
    // hh:mm:ss, or DB2's own hh.mm.ss
    if (n - i < 8 || (p[i + 2] != ':' && p[i + 2] != '.') || p[i + 5] != p[i + 2])
        return std::nullopt;
    const int h = asciiDigits(p + i, 2), mi = asciiDigits(p + i + 3, 2), s = asciiDigits(p + i + 6, 2);
    if (h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    i += 8;
    std::uint64_t fraction = 0;
    int digits = 0;
    if (i < n) {
        if (p[i] != '.' && p[i] != ',')
            return std::nullopt;
        for (++i; i < n && p[i] >= '0' && p[i] <= '9'; ++i, ++digits) {
            if (digits == MaxDigits)
                return std::nullopt;
            fraction = fraction * 10 + std::uint64_t(p[i] - '0');
        }
        if (digits == 0 || i != n)
            return std::nullopt;
    }
    for (int k = digits; k < MaxDigits; ++k)
        fraction *= 10;
    if (!validTime(h, mi, s, fraction))
        return std::nullopt;
    out.hour = static_cast<unsigned char>(h);
    out.minute = static_cast<unsigned char>(mi);
    out.second = static_cast<unsigned char>(s);
    out.nanoseconds = std::uint32_t(fraction / 1000);
    out.picoseconds = std::uint16_t(fraction % 1000);
    out.digits = static_cast<signed char>(digits);
    return out;
}

QTime AdoTimestamp::time() const
{
    return QTime(hour, minute, second, milliseconds(nanoseconds));
}

QDateTime AdoTimestamp::toDateTime() const
{
    return QDateTime(date, time());
}

QVariant AdoTimestamp::value() const
{
    if (hour >= 24)
        return QVariant::fromValue(*this);
    if (isTimeOfDay())
        return time();
    // Made once: a local QDateTime costs the C library's look at its zone.
    // A moment the local clock skips has none in local time: invalid.
    const QDateTime dt = toDateTime();
    return dt.isValid() ? QVariant(dt) : QVariant::fromValue(*this);
}

int AdoTimestamp::fractionDigits() const
{
    const int need = neededDigits(fraction12());
    if (digits < 0)
        return need <= 6 ? 6 : need <= 9 ? 9 : MaxDigits;
    // The digits the value needs, where the type has fewer.
    return need > digits ? need : digits;
}

char *AdoTimestamp::putFraction(char *p) const
{
    const int n = fractionDigits();
    return ValueText::putDigits(p, fractionValue(fraction12(), n), n);
}

char *AdoTimestamp::putIsoTime(char *p) const
{
    const int n = fractionDigits();
    return ValueText::putIsoTime(p, hour, minute, second, fractionValue(fraction12(), n), n);
}

QString AdoTimestamp::isoText(char separator) const
{
    char t[IsoTimeChars];
    const QLatin1String timeText(t, putIsoTime(t) - t);
    if (isTimeOfDay())
        return timeText;
    // Years before the first (PostgreSQL's BC) or past 9999 as QDate writes them.
    if (date.year() < 1 || date.year() > 9999)
        return date.toString(Qt::ISODate) + QLatin1Char(separator) + timeText;
    char d[16];
    return QLatin1String(d, ValueText::putIsoDate(d, date.year(), date.month(), date.day()) - d)
        + QLatin1Char(separator) + timeText;
}
