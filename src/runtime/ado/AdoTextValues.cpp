#include "AdoPersisted.h"
#include "AdoServerCursor.h"
#include "AsciiDigits.h"

#include <ombRuntime/AdoFieldBytes.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/AdoTypes.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

// The values drivers give as text: the texts of dates, times and numbers as
// the server cursor reads them, and a text converted into the value of a
// column of its ADO type.

namespace {

bool digitsAt(const QString &s, int pos, int count, int &out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s.at(pos + i);
        if (!c.isDigit())
            return false;
        v = v * 10 + c.digitValue();
    }
    out = v;
    return true;
}

bool parseDate(const QString &s, QDate &d)
{
    int y, m, dd;
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-') || !digitsAt(s, 0, 4, y)
        || !digitsAt(s, 5, 2, m) || !digitsAt(s, 8, 2, dd))
        return false;
    d = QDate(y, m, dd);
    return d.isValid();
}

// "hh:mm:ss[.fraction]" from pos; the fraction rounds to milliseconds.
bool parseTime(const QString &s, int pos, QTime &t)
{
    int h, mi, se = 0;
    if (!digitsAt(s, pos, 2, h) || s.size() < pos + 5 || s.at(pos + 2) != QLatin1Char(':')
        || !digitsAt(s, pos + 3, 2, mi))
        return false;
    int p = pos + 5;
    if (p < s.size() && s.at(p) == QLatin1Char(':')) {
        if (!digitsAt(s, p + 1, 2, se))
            return false;
        p += 3;
    }
    int ms = 0;
    if (p < s.size() && s.at(p) == QLatin1Char('.')) {
        ++p;
        int scale = 100;
        double rest = 0;
        for (int i = 0; p < s.size() && s.at(p).isDigit(); ++p, ++i) {
            if (scale >= 1) {
                ms += s.at(p).digitValue() * scale;
                scale /= 10;
            } else if (i == 3) {
                rest = s.at(p).digitValue();
            }
        }
        if (rest >= 5 && ms < 999)
            ++ms;
    }
    // Anything left must be a time zone or blanks, which the naive VB date ignores.
    t = QTime(h, mi, se, ms);
    return t.isValid();
}

// A time of day or timestamp in the shapes AdoTimestamp::fromText reads, as
// a field's value: its QTime (QDateTime), or the exact form where they cannot
// hold it (24:00:00, a moment the local clock skips). Invalid for any other
// text, which the general parsing reads.
QVariant momentFromText(const QString &text, bool timeOfDay)
{
    const QByteArray latin = text.trimmed().toLatin1();
    const std::optional<AdoTimestamp> t = AdoTimestamp::fromText(latin.constData(), latin.size(), timeOfDay);
    if (!t)
        return QVariant();
    return t->value();
}

} // namespace

QVariant adoValueFromText(int adoType, const QString &text)
{
    switch (adoType) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt: {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (ok)
            return v;
        const double d = text.trimmed().toDouble(&ok);
        return ok ? QVariant(int(qRound(d))) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adBigInt:
    case adUnsignedInt: {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(v) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adUnsignedBigInt: {
        bool ok = false;
        const qulonglong v = text.trimmed().toULongLong(&ok);
        return ok ? QVariant(v) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adSingle: {
        bool ok = false;
        const float v = text.trimmed().toFloat(&ok);
        return ok ? QVariant(v) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adCurrency:
        // Past fifteen digits no double shows a currency: its exact text then.
        if (QVariant exact = currencyFromText(text.trimmed()); exact.isValid())
            return exact;
        [[fallthrough]];
    case adDouble: {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        return ok ? QVariant(v) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adBoolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("t") || t == QLatin1String("true") || t == QLatin1String("y")
            || t == QLatin1String("yes") || t == QLatin1String("-1"))
            return true;
        if (t == QLatin1String("0") || t == QLatin1String("f") || t == QLatin1String("false") || t == QLatin1String("n")
            || t == QLatin1String("no"))
            return false;
        return QVariant::fromValue(AdoUndeliverable {});
    }
    case adDBDate: {
        QDate d;
        return parseDate(text.trimmed(), d) ? QVariant(d) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adDBTime: {
        if (QVariant exact = momentFromText(text, true); exact.isValid())
            return exact;
        QTime t;
        return parseTime(text.trimmed(), 0, t) ? QVariant(t) : QVariant::fromValue(AdoUndeliverable {});
    }
    case adDBTimeStamp:
    case adDate: {
        if (QVariant exact = momentFromText(text, false); exact.isValid())
            return exact;
        const QString s = text.trimmed();
        QDate d;
        if (!parseDate(s, d))
            return QVariant::fromValue(AdoUndeliverable {});
        QTime t(0, 0);
        if (s.size() > 10 && !parseTime(s, 11, t))
            return QVariant::fromValue(AdoUndeliverable {});
        return QDateTime(d, t);
    }
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        // the driver's digits, all of them
        return text.trimmed();
    default:
        return text;
    }
}

namespace {

// Whether the text is exactly a moment of the column's type (see adoMomentOrText).
bool exactMomentText(int adoType, const char *p, std::ptrdiff_t n)
{
    while (n > 0 && p[n - 1] == ' ')
        --n;
    const bool timeOfDay = adoType == adDBTime;
    if (adoType == adDBDate)
        return n == 10 && AdoTimestamp::fromText(p, n, false);
    if (AdoTimestamp::fromText(p, n, timeOfDay))
        return true;
    // A time of hours and minutes, which SQLite's functions read as that minute.
    const std::ptrdiff_t at = timeOfDay ? 0 : 11;
    if (n != at + 5 || (!timeOfDay && p[10] != ' ' && p[10] != 'T'))
        return false;
    char full[24];
    std::memcpy(full, p, std::size_t(n));
    std::memcpy(full + n, ":00", 3);
    return bool(AdoTimestamp::fromText(full, n + 3, timeOfDay));
}

} // namespace

QVariant adoMomentOrText(int adoType, const char *p, std::ptrdiff_t n)
{
    const QString text = QString::fromUtf8(p, qsizetype(n));
    if (exactMomentText(adoType, p, n)) {
        QVariant v = adoValueFromText(adoType, text);
        if (!isUndeliverable(v))
            return v;
    }
    return text;
}

namespace {

// "HH:MM:SS[.f...]" at p (n bytes, 8 or more) into out's time fields.
bool readTimePart(const char *p, std::ptrdiff_t n, AdoDateTimeText &out)
{
    if (n < 8 || p[2] != ':' || p[5] != ':')
        return false;
    const int h = asciiDigits(p, 2), mi = asciiDigits(p + 3, 2), se = asciiDigits(p + 6, 2);
    if (h < 0 || mi < 0 || se < 0)
        return false;
    int ms = 0;
    if (n > 8) {
        if (p[8] != '.')
            return false;
        int scale = 100;
        for (std::ptrdiff_t i = 9; i < n; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return false;
            ++out.fractionDigits;
            if (scale) {
                ms += (p[i] - '0') * scale;
                scale /= 10;
            } else if (i == 12 && p[i] >= '5' && ms < 999) {
                ++ms; // rounded to milliseconds, as the other readers do
            }
        }
        out.fraction = p + 9;
    }
    out.hasTime = true;
    out.hour = h;
    out.minute = mi;
    out.second = se;
    out.msec = ms;
    return true;
}

} // namespace

bool readDateTimeText(const char *p, std::ptrdiff_t n, bool withTime, AdoDateTimeText &out)
{
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return false;
    const int y = asciiDigits(p, 4), m = asciiDigits(p + 5, 2), d = asciiDigits(p + 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return false;
    out = AdoDateTimeText();
    out.year = y;
    out.month = m;
    out.day = d;
    if (n == 10)
        return true;
    if (!withTime || n < 19 || (p[10] != ' ' && p[10] != 'T'))
        return false;
    return readTimePart(p + 11, n - 11, out);
}

bool readTimeOfDayText(const char *p, std::ptrdiff_t n, AdoDateTimeText &out)
{
    out = AdoDateTimeText();
    return readTimePart(p, n, out);
}

AdoNumberText readNumberText(const char *p, std::ptrdiff_t n, bool integerColumn)
{
    AdoNumberText out;
    const char *const end = p + n;
    // The texts SQLite writes for its numbers: an optional minus, then a digit
    // or a point, or "Inf". Blanks, a plus, "inf" or "nan" make a text that
    // stays one.
    const bool negative = p < end && *p == '-';
    const char *q = negative ? p + 1 : p;
    if (end - q == 3 && std::memcmp(q, "Inf", 3) == 0) {
        out.kind = AdoNumberText::Kind::Real;
        out.real = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return out;
    }
    if (q == end || !((*q >= '0' && *q <= '9') || *q == '.'))
        return out;
    // An integer is written as digits alone, a floating-point value never is
    // (SQLite writes 1.0, not 1): a floating-point column holds the integer
    // the database keeps in it, which a double may not.
    if (std::all_of(q, end, [](char c) { return c >= '0' && c <= '9'; })) {
        const auto r = std::from_chars(p, end, out.integer);
        if (r.ec == std::errc() && r.ptr == end) {
            if (integerColumn || !integerReadsAsDouble(out.integer)) {
                out.kind = AdoNumberText::Kind::Integer;
                return out;
            }
        } else if (r.ec == std::errc::result_out_of_range) {
            return out; // digits beyond 64 bits, kept as they are
        }
    }
    const auto r = std::from_chars(p, end, out.real);
    if (r.ptr != end)
        return out;
    if (r.ec == std::errc()) {
        out.kind = AdoNumberText::Kind::Real;
    } else if (r.ec == std::errc::result_out_of_range) {
        // The driver writes fifteen significant digits, which round the
        // largest doubles up past the range (1.79769313486232e+308) and the
        // smallest down below it: the value is the nearest double.
        long double wide = 0;
        const auto w = std::from_chars(p, end, wide);
        if (w.ec != std::errc() || w.ptr != end)
            return out;
        constexpr long double driverMax = 1.79769313486232e308L;
        const long double a = wide < 0 ? -wide : wide;
        if (a > driverMax)
            return out;
        out.real = a > std::numeric_limits<double>::max() ? (negative ? -1 : 1) * std::numeric_limits<double>::max()
                                                          : double(wide);
        out.kind = AdoNumberText::Kind::Real;
    }
    return out;
}

bool readBlobLiteral(const char *p, std::ptrdiff_t n, QByteArray *bytes)
{
    if (n < 3 || n % 2 == 0 || p[0] != 'X' || p[1] != '\'' || p[n - 1] != '\'')
        return false;
    const auto nibble = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (std::ptrdiff_t i = 2; i < n - 1; ++i)
        if (nibble(p[i]) < 0)
            return false;
    if (bytes) {
        bytes->resize(qsizetype((n - 3) / 2));
        char *d = bytes->data();
        for (std::ptrdiff_t i = 0; i < (n - 3) / 2; ++i)
            d[i] = char(nibble(p[2 + 2 * i]) << 4 | nibble(p[3 + 2 * i]));
    }
    return true;
}
