#include <ombRuntime/AdoFieldBytes.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/ValueText.h>

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace {

// A QVariant holding one converts to the value and to its text, so that a
// reader that knows only those still reads it.
[[maybe_unused]] const bool timestampConvertersRegistered = [] {
    QMetaType::registerConverter<AdoTimestamp, QDateTime>(&AdoTimestamp::toDateTime);
    QMetaType::registerConverter<AdoTimestamp, QTime>(&AdoTimestamp::time);
    QMetaType::registerConverter<AdoTimestamp, QString>([](const AdoTimestamp &t) { return t.isoText(); });
    return true;
}();

// The first n digits of a fraction of nanoseconds as a number (n from 0 to 9).
unsigned fractionValue(std::uint32_t nanoseconds, int n)
{
    unsigned v = nanoseconds;
    for (int i = n; i < 9; ++i)
        v /= 10;
    return v;
}

} // namespace

std::optional<AdoTimestamp> AdoTimestamp::fromBytes(const AdoFieldBytes &b)
{
    if (b.kind != AdoFieldBytes::Kind::Timestamp || std::size_t(b.size) < sizeof(TIMESTAMP_STRUCT))
        return std::nullopt;
    TIMESTAMP_STRUCT t;
    std::memcpy(&t, b.data, sizeof t);
    if ((b.fractionDigits <= 0 && !needed(t.fraction)) || t.fraction > 999999999)
        return std::nullopt;
    if (!QTime::isValid(t.hour, t.minute, t.second, 0))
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
    out.digits = static_cast<signed char>(b.fractionDigits > 9 ? 9 : b.fractionDigits);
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
    return isTimeOfDay() ? QVariant(time()) : QVariant(toDateTime());
}

int AdoTimestamp::fractionDigits() const
{
    if (digits < 0)
        return nanoseconds % 1000 == 0 ? 6 : 9;
    // The digits the value needs, where the type has fewer.
    int need = 9;
    for (std::uint32_t v = nanoseconds; need > 0 && v % 10 == 0; v /= 10)
        --need;
    return need > digits ? need : digits;
}

char *AdoTimestamp::putFraction(char *p) const
{
    const int n = fractionDigits();
    return ValueText::putDigits(p, fractionValue(nanoseconds, n), n);
}

char *AdoTimestamp::putIsoTime(char *p) const
{
    const int n = fractionDigits();
    return ValueText::putIsoTime(p, hour, minute, second, fractionValue(nanoseconds, n), n);
}

QString AdoTimestamp::isoText(char separator) const
{
    char t[20];
    const QLatin1String timeText(t, putIsoTime(t) - t);
    if (isTimeOfDay())
        return timeText;
    return date.toString(Qt::ISODate) + QLatin1Char(separator) + timeText;
}
