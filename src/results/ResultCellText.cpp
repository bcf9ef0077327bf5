#include "ResultCellText.h"

#include <ombRuntime/DbNull.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <exception>

namespace {

// The common shapes of dates, times and numbers, written directly: the general
// conversion is exact for every value but far too slow for a million rows. Any
// value outside these shapes goes through the general conversion.

// Writes v (0 <= v) in decimal at p; returns the end.
char *putNumber(char *p, int v, int minDigits = 1)
{
    char tmp[12];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n < minDigits)
        tmp[n++] = '0';
    while (n > 0)
        *p++ = tmp[--n];
    return p;
}

// "m/d/yyyy" for years of four digits.
char *putDate(char *p, const QDate &d)
{
    if (!d.isValid() || d.year() < 1000 || d.year() > 9999)
        return nullptr;
    p = putNumber(p, d.month());
    *p++ = '/';
    p = putNumber(p, d.day());
    *p++ = '/';
    return putNumber(p, d.year());
}

// "h:nn:ss AM/PM"
char *putTime(char *p, const QTime &t)
{
    p = putNumber(p, t.hour() % 12 == 0 ? 12 : t.hour() % 12);
    *p++ = ':';
    p = putNumber(p, t.minute(), 2);
    *p++ = ':';
    p = putNumber(p, t.second(), 2);
    *p++ = ' ';
    *p++ = t.hour() < 12 ? 'A' : 'P';
    *p++ = 'M';
    return p;
}

bool fastText(const QVariant &value, QString *out)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (v == 0.0) {
            *out = QStringLiteral("0");
            return true;
        }
        // Fifteen significant digits print without an exponent in this range,
        // exactly as the general conversion writes them.
        const double a = std::fabs(v);
        if (!(a >= 1e-4 && a < 1e15))
            return false;
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        if (r.ec != std::errc())
            return false;
        *out = QString::fromLatin1(buf, int(r.ptr - buf));
        return !out->contains(QLatin1Char('e'));
    }
    case QMetaType::QDate: {
        char buf[32];
        char *end = putDate(buf, value.toDate());
        if (!end)
            return false;
        *out = QString::fromLatin1(buf, int(end - buf));
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (!t.isValid())
            return false;
        char buf[32];
        *out = QString::fromLatin1(buf, int(putTime(buf, t) - buf));
        return true;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return false;
        const QDate d = dt.date();
        const QTime t = dt.time();
        const bool hasTime = t != QTime(0, 0);
        const bool hasDate = d != QDate(1899, 12, 30) || !hasTime;
        char buf[64];
        char *p = buf;
        if (hasDate && !(p = putDate(p, d)))
            return false;
        if (hasTime) {
            if (hasDate)
                *p++ = ' ';
            p = putTime(p, t);
        }
        *out = QString::fromLatin1(buf, int(p - buf));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

QString ResultCellText::text(const QVariant &value)
{
    // The common column types go straight to text: a million-row read calls this
    // for every cell.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        return QString::number(value.toInt());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toUInt());
    case QMetaType::LongLong:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    default:
        break;
    }
    if (omb::isDbNull(value))
        return nullText();
    QString out;
    if (fastText(value, &out))
        return out;
    return omb::vbFormat(value, QString());
}

QString ResultCellText::read(const ResultRow &row, int index, bool *failed)
{
    if (failed)
        *failed = false;
    try {
        return text(row.value(index));
    } catch (const std::exception &) {
        if (failed)
            *failed = true;
        return errorText();
    }
}
