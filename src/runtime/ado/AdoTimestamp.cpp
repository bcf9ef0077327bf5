#include <ombRuntime/AdoFieldBytes.h>
#include <ombRuntime/AdoTimestamp.h>

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace {

// A QVariant holding one converts to a QDateTime and to its text, so that a
// reader that knows only those still reads it.
[[maybe_unused]] const bool timestampConvertersRegistered = [] {
    QMetaType::registerConverter<AdoTimestamp, QDateTime>(&AdoTimestamp::toDateTime);
    QMetaType::registerConverter<AdoTimestamp, QString>([](const AdoTimestamp &t) { return t.isoText(); });
    return true;
}();

} // namespace

std::optional<AdoTimestamp> AdoTimestamp::fromBytes(const AdoFieldBytes &b)
{
    if (b.kind != AdoFieldBytes::Kind::Timestamp || std::size_t(b.size) < sizeof(TIMESTAMP_STRUCT))
        return std::nullopt;
    TIMESTAMP_STRUCT t;
    std::memcpy(&t, b.data, sizeof t);
    if (!needed(t.fraction) || t.fraction > 999999999)
        return std::nullopt;
    AdoTimestamp out;
    out.date = QDate(t.year, t.month, t.day);
    if (!out.date.isValid() || !QTime::isValid(t.hour, t.minute, t.second, 0))
        return std::nullopt;
    out.hour = t.hour;
    out.minute = t.minute;
    out.second = t.second;
    out.nanoseconds = t.fraction;
    return out;
}

QDateTime AdoTimestamp::toDateTime() const
{
    return QDateTime(date, QTime(hour, minute, second, milliseconds(nanoseconds)));
}

char *AdoTimestamp::putFraction(char *p) const
{
    const int digits = nanoseconds % 1000 == 0 ? 6 : 9;
    std::uint32_t v = digits == 6 ? nanoseconds / 1000 : nanoseconds;
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
    return p + digits;
}

QString AdoTimestamp::isoText(char separator) const
{
    char f[10];
    const char *end = putFraction(f);
    return date.toString(Qt::ISODate) + QLatin1Char(separator)
        + QTime(hour, minute, second).toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.')
        + QLatin1String(f, end - f);
}
