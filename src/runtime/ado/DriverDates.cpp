#include <ombRuntime/DriverDates.h>
#include <ombRuntime/OdbcCatalogCalls.h>

#include "AsciiDigits.h"

#include <QDate>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace omb {

bool datesReadAsText(SQLHDBC connection)
{
    return isPsqlOdbc(connection);
}

bool structFromDriverText(const char *p, std::ptrdiff_t n, TIMESTAMP_STRUCT &out)
{
    out = TIMESTAMP_STRUCT {};
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return false;
    const int y = asciiDigits(p, 4), m = asciiDigits(p + 5, 2), d = asciiDigits(p + 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return false;
    std::ptrdiff_t i = 10;
    int h = 0, mi = 0, s = 0;
    std::uint32_t fraction = 0;
    if (n - i >= 9 && p[i] == ' ' && p[i + 3] == ':' && p[i + 6] == ':') {
        h = asciiDigits(p + i + 1, 2);
        mi = asciiDigits(p + i + 4, 2);
        s = asciiDigits(p + i + 7, 2);
        if (h < 0 || mi < 0 || s < 0 || h > 23 || mi > 59 || s > 59)
            return false;
        i += 9;
        if (i < n && p[i] == '.') {
            int digits = 0;
            for (++i; i < n && p[i] >= '0' && p[i] <= '9'; ++i, ++digits) {
                if (digits == 9)
                    return false;
                fraction = fraction * 10 + std::uint32_t(p[i] - '0');
            }
            if (digits == 0)
                return false;
            for (; digits < 9; ++digits)
                fraction *= 10;
        }
        if (i < n && (p[i] == '+' || p[i] == '-')) {
            if (n - i < 3 || asciiDigits(p + i + 1, 2) < 0)
                return false;
            i += 3;
            if (n - i >= 3 && p[i] == ':' && asciiDigits(p + i + 1, 2) >= 0)
                i += 3;
        }
    }
    const bool bc = n - i == 3 && std::memcmp(p + i, " BC", 3) == 0;
    if (bc)
        i += 3;
    if (i != n || (bc && y > 4713))
        return false;
    const int year = bc ? -y : y;
    if (!QDate::isValid(year, m, d))
        return false;
    out.year = SQLSMALLINT(year);
    out.month = SQLUSMALLINT(m);
    out.day = SQLUSMALLINT(d);
    out.hour = SQLUSMALLINT(h);
    out.minute = SQLUSMALLINT(mi);
    out.second = SQLUSMALLINT(s);
    out.fraction = fraction;
    return true;
}

DriverDateText readDriverDateText(const char *p, std::ptrdiff_t n, bool dateColumn)
{
    DriverDateText out;
    if (!structFromDriverText(p, n, out.t))
        return out; // zeros where the driver read no field, a year cut to four digits
    const TIMESTAMP_STRUCT &t = out.t;
    if (t.year < 1) {
        // The driver writes -infinity as a year before PostgreSQL's first (4713 BC).
        if (t.year < -4713)
            return out;
        out.kind = DriverDateText::Kind::ServerText;
        out.text = QByteArray(p, qsizetype(n));
        return out;
    }
    if (!dateColumn && t.year == 9999 && t.month == 12 && t.day == 31 && t.hour == 23 && t.minute == 59
        && t.second == 59 && t.fraction == 0)
        return out;
    out.kind = DriverDateText::Kind::Struct;
    return out;
}

void answerDriverDate(DriverDateText &reading, std::optional<double> number)
{
    if (reading.kind != DriverDateText::Kind::Ask)
        return;
    if (number && std::isinf(*number)) {
        reading.kind = DriverDateText::Kind::ServerText;
        reading.text = *number > 0 ? QByteArrayLiteral("infinity") : QByteArrayLiteral("-infinity");
        reading.t = TIMESTAMP_STRUCT {};
        return;
    }
    if (number && *number == 9999 && reading.t.year == 9999) {
        reading.kind = DriverDateText::Kind::Struct;
        return;
    }
    reading.kind = DriverDateText::Kind::Unreadable;
    reading.t = TIMESTAMP_STRUCT {};
}

} // namespace omb
