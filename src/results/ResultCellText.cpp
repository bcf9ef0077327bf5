#include "ResultCellText.h"

#include <ombRuntime/DbNull.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>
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

// How dates and times read: the user's locale's short formats, with all four
// digits of a year and the seconds; ISO 8601 under the C locale, written
// directly since a result may hold millions of them.
struct DateFormats
{
    QLocale locale;
    bool iso = true;
    QString date, time, timeMs;

    // The formats as last refreshed: a value's text reads them without
    // looking at the locale, which costs more than a date's text.
    static DateFormats &current()
    {
        static DateFormats f = make(QLocale());
        return f;
    }
    static void refresh()
    {
        DateFormats &f = current();
        const QLocale now;
        if (now != f.locale)
            f = make(now);
    }

    static DateFormats make(const QLocale &l)
    {
        DateFormats f;
        f.locale = l;
        f.iso = l.language() == QLocale::C;
        if (f.iso)
            return f;
        f.date = l.dateFormat(QLocale::ShortFormat);
        if (!f.date.contains(QLatin1String("yyyy")))
            f.date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        f.time = l.timeFormat(QLocale::ShortFormat);
        if (!f.time.contains(QLatin1Char('s'))) {
            const qsizetype mm = f.time.lastIndexOf(QLatin1String("mm"));
            if (mm >= 0)
                f.time.insert(mm + 2, QLatin1String(":ss"));
        }
        f.timeMs = f.time;
        const qsizetype ss = f.timeMs.lastIndexOf(QLatin1String("ss"));
        if (ss >= 0)
            f.timeMs.insert(ss + 2, QString(l.decimalPoint()) + QLatin1String("zzz"));
        return f;
    }

    QString dateText(const QDate &d) const { return locale.toString(d, date); }
    QString timeText(const QTime &t) const { return locale.toString(t, t.msec() ? timeMs : time); }
};

// "yyyy-mm-dd" for years of four digits; one calendar conversion.
char *putIsoDate(char *p, const QDate &d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    if (!d.isValid() || year < 1000 || year > 9999)
        return nullptr;
    p = putNumber(p, year);
    *p++ = '-';
    p = putNumber(p, month, 2);
    *p++ = '-';
    return putNumber(p, day, 2);
}

// "hh:mm:ss", and ".zzz" when the milliseconds are not zero
char *putIsoTime(char *p, const QTime &t)
{
    p = putNumber(p, t.hour(), 2);
    *p++ = ':';
    p = putNumber(p, t.minute(), 2);
    *p++ = ':';
    p = putNumber(p, t.second(), 2);
    if (t.msec() != 0) {
        *p++ = '.';
        p = putNumber(p, t.msec(), 3);
    }
    return p;
}

// out = the Latin-1 text, in out's own buffer when it has room: a grid sink
// keeps one string per column, so most cells then cost no allocation.
void setLatin1(QString &out, const char *p, qsizetype n)
{
    if (!out.isDetached() || out.capacity() < n) {
        out = QString::fromLatin1(p, n);
        return;
    }
    out.resize(n);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        d[i] = char16_t(static_cast<unsigned char>(p[i]));
}

template <typename Int> void setInteger(QString &out, Int v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    setLatin1(out, buf, r.ptr - buf);
}

QString dateText(const QDate &d)
{
    const DateFormats &f = DateFormats::current();
    if (!f.iso)
        return f.dateText(d);
    char buf[16];
    if (char *end = putIsoDate(buf, d))
        return QString::fromLatin1(buf, int(end - buf));
    return d.toString(Qt::ISODate);
}

QString timeText(const QTime &t)
{
    const DateFormats &f = DateFormats::current();
    if (!f.iso)
        return f.timeText(t);
    char buf[16];
    return QString::fromLatin1(buf, int(putIsoTime(buf, t) - buf));
}

// The digits of a number in fixed notation from its first one that is not zero
// on: its significant digits, or more when an integer ends in zeros.
int significantDigits(const char *p, const char *end)
{
    while (p < end && (*p == '-' || *p == '0' || *p == '.'))
        ++p;
    int n = 0;
    for (; p < end; ++p)
        n += *p != '.';
    return n;
}

bool fastText(const QVariant &value, QString &out)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (v == 0.0) {
            setLatin1(out, "0", 1);
            return true;
        }
        // Fifteen significant digits print without an exponent in this range,
        // exactly as the general conversion writes them.
        const double a = std::fabs(v);
        if (!(a >= 1e-4 && a < 1e15))
            return false;
        char buf[40];
        // The shortest digits that read back as v are those fifteen significant
        // digits give whenever there are no more than fifteen of them (v lies
        // closer to them than half a unit of the fifteenth digit), and they are
        // found far faster than a rounding to fifteen digits.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        if (r.ec == std::errc() && significantDigits(buf, r.ptr) <= 15) {
            setLatin1(out, buf, r.ptr - buf);
            return true;
        }
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        if (r.ec != std::errc() || std::memchr(buf, 'e', std::size_t(r.ptr - buf)))
            return false;
        setLatin1(out, buf, r.ptr - buf);
        return true;
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return false;
        char buf[16];
        if (char *end = DateFormats::current().iso ? putIsoDate(buf, d) : nullptr)
            setLatin1(out, buf, end - buf);
        else
            out = dateText(d);
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (!t.isValid())
            return false;
        out = timeText(t);
        return true;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return false;
        const QDate d = dt.date();
        const QTime t = dt.time();
        // As VB shows them: midnight is the day alone, and the day zero the time alone.
        const bool hasTime = t != QTime(0, 0);
        const bool hasDate = d != QDate(1899, 12, 30) || !hasTime;
        char buf[48];
        char *p = buf;
        if (DateFormats::current().iso && (!hasDate || (p = putIsoDate(p, d)))) {
            if (hasTime) {
                if (hasDate)
                    *p++ = 'T';
                p = putIsoTime(p, t);
            }
            setLatin1(out, buf, p - buf);
        } else if (!hasTime)
            out = dateText(d);
        else if (!hasDate)
            out = timeText(t);
        else
            out = dateText(d) + QLatin1Char(DateFormats::current().iso ? 'T' : ' ') + timeText(t);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void ResultCellText::refreshLocale()
{
    DateFormats::refresh();
}

QString ResultCellText::text(const QVariant &value)
{
    refreshLocale();
    QString out;
    textInto(value, out);
    return out;
}

void ResultCellText::textInto(const QVariant &value, QString &out)
{
    // The common column types go straight to text: a million-row read calls this
    // for every cell.
    switch (value.typeId()) {
    case QMetaType::QString:
        out = value.toString();
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        setInteger(out, value.toInt());
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        setInteger(out, value.toUInt());
        return;
    case QMetaType::LongLong:
    case QMetaType::Long:
        setInteger(out, value.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        setInteger(out, value.toULongLong());
        return;
    default:
        break;
    }
    if (omb::isDbNull(value)) {
        out = nullText();
        return;
    }
    if (!fastText(value, out))
        out = omb::vbFormat(value, QString());
}

QString ResultCellText::read(const ResultRow &row, int index, bool *failed)
{
    refreshLocale();
    QString out;
    readInto(row, index, out, failed);
    return out;
}

void ResultCellText::readInto(const ResultRow &row, int index, QString &out, bool *failed)
{
    if (failed)
        *failed = false;
    try {
        if (!row.text(index, out))
            textInto(row.value(index), out);
    } catch (const std::exception &) {
        if (failed)
            *failed = true;
        out = errorText();
    }
}

void ResultCellText::numberInto(qint64 number, QString &out)
{
    setInteger(out, number);
}
