#include "ResultCellText.h"

#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/VbFormat.h>

#include <QDateTime>
#include <QLocale>
#include <QStringEncoder>

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <limits>
#include <new>
#include <string>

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
    // The date format compiled for writing directly, where it is made of days,
    // months, four-digit years and other characters only, in Latin digits:
    // kDay, kDay2, kMonth, kMonth2 and kYear stand for the fields, any other
    // byte for itself (UTF-8). Empty where the locale's own conversion is the way.
    std::string datePattern;
    enum : char { kDay = 1, kDay2, kMonth, kMonth2, kYear };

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
        f.datePattern = compileDate(l, f.date);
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

    static std::string compileDate(const QLocale &l, const QString &format)
    {
        if (l.zeroDigit() != QLatin1String("0"))
            return {};
        std::string out;
        for (qsizetype i = 0; i < format.size();) {
            const QChar c = format.at(i);
            qsizetype run = 1;
            while (i + run < format.size() && format.at(i + run) == c)
                ++run;
            if (c == QLatin1Char('d') && run <= 2)
                out += run == 1 ? kDay : kDay2;
            else if (c == QLatin1Char('M') && run <= 2)
                out += run == 1 ? kMonth : kMonth2;
            else if (c == QLatin1Char('y') && run == 4)
                out += kYear;
            else if (c.isLetter() || c == QLatin1Char('\'') || c.unicode() < 0x20)
                return {}; // names, quotes and the rest: the locale's conversion writes them
            else
                out += QString(run, c).toStdString();
            i += run;
        }
        return out;
    }
    QString timeText(const QTime &t) const { return locale.toString(t, t.msec() ? timeMs : time); }
};

// "yyyy-mm-dd" from fields already checked (years of four digits).
char *putIsoDate(char *p, int y, int m, int d)
{
    p = putNumber(p, y);
    *p++ = '-';
    p = putNumber(p, m, 2);
    *p++ = '-';
    return putNumber(p, d, 2);
}

// "hh:mm:ss", and ".zzz" when the milliseconds are not zero.
char *putIsoTime(char *p, int h, int mi, int s, int ms)
{
    p = putNumber(p, h, 2);
    *p++ = ':';
    p = putNumber(p, mi, 2);
    *p++ = ':';
    p = putNumber(p, s, 2);
    if (ms != 0) {
        *p++ = '.';
        p = putNumber(p, ms, 3);
    }
    return p;
}

// "yyyy-mm-dd" for years of four digits; one calendar conversion.
char *putIsoDate(char *p, const QDate &d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    if (!d.isValid() || year < 1000 || year > 9999)
        return nullptr;
    return putIsoDate(p, year, month, day);
}

char *putIsoTime(char *p, const QTime &t)
{
    return putIsoTime(p, t.hour(), t.minute(), t.second(), t.msec());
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

// As VB shows a date with a time: midnight is the day alone, and the day zero the time alone.
bool showsTime(const QTime &t)
{
    return t != QTime(0, 0);
}
bool showsDate(const QDate &d, bool hasTime)
{
    return d != QDate(1899, 12, 30) || !hasTime;
}

// The ISO text of a date and time as VB shows it; nullptr for a year the
// direct writing does not cover.
char *putIsoDateTime(char *p, const QDate &d, const QTime &t)
{
    const bool hasTime = showsTime(t);
    const bool hasDate = showsDate(d, hasTime);
    if (hasDate && !(p = putIsoDate(p, d)))
        return nullptr;
    if (hasTime) {
        if (hasDate)
            *p++ = 'T';
        p = putIsoTime(p, t);
    }
    return p;
}

QString dateTimeText(const QDate &d, const QTime &t)
{
    const bool hasTime = showsTime(t);
    const bool hasDate = showsDate(d, hasTime);
    if (!hasTime)
        return dateText(d);
    if (!hasDate)
        return timeText(t);
    return dateText(d) + QLatin1Char(DateFormats::current().iso ? 'T' : ' ') + timeText(t);
}

// A timestamp with digits beyond the milliseconds, all of them shown: as a
// QDateTime shows, with the fraction's digits where its milliseconds go.
QString exactTimestampText(const AdoTimestamp &t)
{
    char fraction[10];
    const QLatin1String digits(fraction, t.putFraction(fraction) - fraction);
    const DateFormats &f = DateFormats::current();
    const bool hasDate = t.date != QDate(1899, 12, 30);
    const QTime time(t.hour, t.minute, t.second);
    QString timeText;
    if (f.iso) {
        timeText = time.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.') + digits;
    } else {
        QString format = f.timeMs;
        const qsizetype z = format.lastIndexOf(QLatin1String("zzz"));
        if (z >= 0)
            format.replace(z, 3, QLatin1Char('\'') + digits + QLatin1Char('\''));
        timeText = f.locale.toString(time, format);
    }
    if (!hasDate)
        return timeText;
    return dateText(t.date) + QLatin1Char(f.iso ? 'T' : ' ') + timeText;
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

// Room for putDouble's text.
constexpr int kDoubleChars = 40;

// v's text where the general conversion writes it without an exponent, as it
// writes it; nullptr for the values left to it.
char *putDouble(char *buf, double v)
{
    if (v == 0.0) {
        *buf = '0';
        return buf + 1;
    }
    // Fifteen significant digits print without an exponent in this range,
    // exactly as the general conversion writes them.
    const double a = std::fabs(v);
    if (!(a >= 1e-4 && a < 1e15))
        return nullptr;
    // The shortest digits that read back as v are those fifteen significant
    // digits give whenever there are no more than fifteen of them (v lies
    // closer to them than half a unit of the fifteenth digit), and they are
    // found far faster than a rounding to fifteen digits.
    auto r = std::to_chars(buf, buf + kDoubleChars, v, std::chars_format::fixed);
    if (r.ec == std::errc() && significantDigits(buf, r.ptr) <= 15)
        return r.ptr;
    r = std::to_chars(buf, buf + kDoubleChars, v, std::chars_format::general, 15);
    if (r.ec != std::errc() || std::memchr(buf, 'e', std::size_t(r.ptr - buf)))
        return nullptr;
    return r.ptr;
}

bool fastText(const QVariant &value, QString &out)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        char buf[kDoubleChars];
        char *end = putDouble(buf, value.toDouble());
        if (!end)
            return false;
        setLatin1(out, buf, end - buf);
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
        char buf[48];
        if (char *end = DateFormats::current().iso ? putIsoDateTime(buf, d, t) : nullptr)
            setLatin1(out, buf, end - buf);
        else
            out = dateTimeText(d, t);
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
    case QMetaType::QByteArray:
        // Binary data in the one hexadecimal form the exports write too: its
        // bytes decoded as text would show as boxes and copy as NULs.
        out = omb::binaryHex(*static_cast<const QByteArray *>(value.constData()));
        return;
    default:
        break;
    }
    if (omb::isDbNull(value)) {
        out = nullText();
        return;
    }
    if (value.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        out = exactTimestampText(*static_cast<const AdoTimestamp *>(value.constData()));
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
            textInto(row.exactValue(index), out);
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

namespace {

// ---------------------------------------------------------------- UTF-8 texts

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A day of the calendar in the years the direct writing covers (1000-9999):
// its text is then the fields themselves, as QDate would give them back.
bool plainDate(int y, int m, int d)
{
    static constexpr unsigned char monthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return y >= 1000 && y <= 9999 && m >= 1 && m <= 12 && d >= 1
        && (d <= monthDays[m - 1] || (m == 2 && d == 29 && leapYear(y)));
}

char *putIsoDateTime(char *p, int y, int m, int d, int h, int mi, int s, int ms)
{
    const bool hasTime = h != 0 || mi != 0 || s != 0 || ms != 0;
    const bool hasDate = !(y == 1899 && m == 12 && d == 30) || !hasTime;
    if (hasDate)
        p = putIsoDate(p, y, m, d);
    if (hasTime) {
        if (hasDate)
            *p++ = 'T';
        p = putIsoTime(p, h, mi, s, ms);
    }
    return p;
}

// Whether n bytes hold no byte above 0x7F, eight at a time.
bool isAscii(const char *p, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF):
// such bytes decode and encode back to themselves, so they are the text as
// it stands. Anything else goes the general way, whose decoder replaces what
// it cannot read.
bool isUtf8(const char *s, std::size_t n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const unsigned char *const end = p + n;
    while (p < end) {
        if (end - p >= 8 && isAscii(reinterpret_cast<const char *>(p), 8)) {
            p += 8;
            continue;
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        const auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || !cont(p[1]))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - p < 3 || !cont(p[1]) || !cont(p[2]) || (c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (end - p < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3]) || (c == 0xF0 && p[1] < 0x90)
                || (c == 0xF4 && p[1] > 0x8F))
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

inline bool blankAscii(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A date of the plain years in the user's format: ISO 8601, or the locale's
// format compiled for direct writing; false where the locale's own conversion
// has to write it (nothing written).
bool appendDate(Utf8Row &out, int y, int m, int d)
{
    const DateFormats &f = DateFormats::current();
    if (f.iso) {
        char *p = out.room(16);
        out.wrote(putIsoDate(p, y, m, d));
        return true;
    }
    if (f.datePattern.empty())
        return false;
    char *p = out.room(f.datePattern.size() + 16);
    for (const char c : f.datePattern) {
        switch (c) {
        case DateFormats::kDay:
        case DateFormats::kDay2:
            p = putNumber(p, d, c == DateFormats::kDay2 ? 2 : 1);
            break;
        case DateFormats::kMonth:
        case DateFormats::kMonth2:
            p = putNumber(p, m, c == DateFormats::kMonth2 ? 2 : 1);
            break;
        case DateFormats::kYear:
            p = putNumber(p, y, 4);
            break;
        default:
            *p++ = c;
            break;
        }
    }
    out.wrote(p);
    return true;
}

// A date or timestamp the driver wrote as text ("YYYY-MM-DD", and for a
// timestamp "YYYY-MM-DD HH:MM:SS[.f...]"), in the shapes the cursor reads
// directly: written as the value it reads them as would be; false for any
// other text, which the general way reads.
bool dateTextUtf8(const char *p, std::ptrdiff_t n, bool dateOnly, Utf8Row &out)
{
    AdoDateTimeText f;
    if (!readDateTimeText(p, n, !dateOnly, f))
        return false;
    const int y = f.year, m = f.month, d = f.day;
    if (!plainDate(y, m, d))
        return false;
    if (!f.hasTime)
        return appendDate(out, y, m, d);
    const int h = f.hour, mi = f.minute, se = f.second, ms = f.msec;
    if (h > 23 || mi > 59 || se > 59)
        return false;
    if (h == 0 && mi == 0 && se == 0 && ms == 0)
        return appendDate(out, y, m, d); // midnight is the day alone
    if (!DateFormats::current().iso)
        return false;
    char buf[48];
    out.append(buf, std::size_t(putIsoDateTime(buf, y, m, d, h, mi, se, ms) - buf));
    return true;
}

template <typename T> T loadBytes(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Int> void appendInteger(Utf8Row &out, Int v)
{
    char *p = out.room(24);
    out.wrote(std::to_chars(p, p + 24, v).ptr);
}

// Characters the driver gave, as they stand where they are well-formed UTF-8;
// false for the rest (nothing written), which the general way decodes.
bool appendUtf8Text(Utf8Row &out, const char *p, std::size_t n)
{
    if (!isUtf8(p, n))
        return false;
    out.append(p, n);
    return true;
}

// A double's text where putDouble writes it; false for the rest (nothing written).
bool appendDouble(Utf8Row &out, double v)
{
    char *p = out.room(kDoubleChars);
    char *end = putDouble(p, v);
    if (!end)
        return false;
    out.wrote(end);
    return true;
}

// The text of a value in its bound bytes, appended as the general way would
// write it; false for what it leaves to the general way (nothing written).
bool bytesUtf8(const AdoFieldBytes &b, Utf8Row &out)
{
    using K = AdoFieldBytes::Kind;
    switch (b.kind) {
    case K::None:
        return false;
    case K::Null: {
        static const QByteArray null = ResultCellText::nullText().toUtf8();
        out.append(null.constData(), std::size_t(null.size()));
        return true;
    }
    case K::Int32:
        appendInteger(out, loadBytes<SQLINTEGER>(b.data));
        return true;
    case K::Int64:
        appendInteger(out, loadBytes<SQLBIGINT>(b.data));
        return true;
    case K::Float:
    case K::Double:
        return appendDouble(
            out, b.kind == K::Float ? double(loadBytes<SQLREAL>(b.data)) : loadBytes<SQLDOUBLE>(b.data));
    case K::Date: {
        const auto d = loadBytes<DATE_STRUCT>(b.data);
        return plainDate(d.year, d.month, d.day) && appendDate(out, d.year, d.month, d.day);
    }
    case K::Time: {
        if (!DateFormats::current().iso)
            return false;
        const auto t = loadBytes<TIME_STRUCT>(b.data);
        if (t.hour > 23 || t.minute > 59 || t.second > 59)
            return false;
        char *p = out.room(16);
        out.wrote(putIsoTime(p, t.hour, t.minute, t.second, 0));
        return true;
    }
    case K::Timestamp: {
        const auto t = loadBytes<TIMESTAMP_STRUCT>(b.data);
        if (!plainDate(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59)
            return false;
        if (AdoTimestamp::needed(t.fraction)) {
            // Every digit of the fraction the driver gave, as the exact value writes them.
            if (!DateFormats::current().iso || t.fraction > 999999999)
                return false;
            AdoTimestamp exact;
            exact.nanoseconds = t.fraction;
            char *p = out.room(48);
            if (!(t.year == 1899 && t.month == 12 && t.day == 30)) {
                p = putIsoDate(p, t.year, t.month, t.day);
                *p++ = 'T';
            }
            p = putIsoTime(p, t.hour, t.minute, t.second, 0);
            *p++ = '.';
            out.wrote(exact.putFraction(p));
            return true;
        }
        // Rounded to milliseconds as the cursor reads it.
        const int ms = AdoTimestamp::milliseconds(t.fraction);
        if (t.hour == 0 && t.minute == 0 && t.second == 0 && ms == 0)
            return appendDate(out, t.year, t.month, t.day); // midnight is the day alone
        if (!DateFormats::current().iso)
            return false;
        char *p = out.room(48);
        out.wrote(putIsoDateTime(p, t.year, t.month, t.day, t.hour, t.minute, t.second, ms));
        return true;
    }
    case K::Text:
        return appendUtf8Text(out, b.data, std::size_t(b.size));
    case K::DecimalText: {
        // The digits trimmed of blanks, as the value reads them.
        const char *p = b.data;
        std::ptrdiff_t n = b.size;
        if (!isAscii(p, std::size_t(n)))
            return false;
        while (n > 0 && blankAscii(static_cast<unsigned char>(*p))) {
            ++p;
            --n;
        }
        while (n > 0 && blankAscii(static_cast<unsigned char>(p[n - 1])))
            --n;
        out.append(p, std::size_t(n));
        return true;
    }
    case K::DateText:
        return dateTextUtf8(b.data, b.size, b.dateOnly, out);
    case K::Binary: {
        char *p = out.room(2 * std::size_t(b.size));
        out.wrote(omb::writeBinaryHex(b.data, std::size_t(b.size), p));
        return true;
    }
    case K::IntegerText:
    case K::RealText: {
        // As the value read from the same text shows: the number, or the text
        // the database keeps in a number column.
        const AdoNumberText v = readNumberText(b.data, b.size, b.kind == K::IntegerText);
        switch (v.kind) {
        case AdoNumberText::Kind::Integer:
            appendInteger(out, v.integer);
            return true;
        case AdoNumberText::Kind::Real:
            return appendDouble(out, v.real);
        case AdoNumberText::Kind::Text:
            break;
        }
        QByteArray bytes;
        if (readBlobLiteral(b.data, b.size, &bytes)) {
            char *p = out.room(2 * std::size_t(bytes.size()));
            out.wrote(omb::writeBinaryHex(bytes.constData(), std::size_t(bytes.size()), p));
            return true;
        }
        return appendUtf8Text(out, b.data, std::size_t(b.size));
    }
    }
    return false;
}

} // namespace

void Utf8Row::endCell()
{
    if (m_size > std::numeric_limits<quint32>::max())
        throw std::bad_alloc();
    m_ends.push_back(quint32(m_size));
}

char *Utf8Row::grow(std::size_t n)
{
    const std::size_t want = std::max(m_size + n, m_capacity * 2 + 1024);
    auto fresh = std::make_unique_for_overwrite<char[]>(want);
    if (m_size > 0)
        std::memcpy(fresh.get(), m_data.get(), m_size);
    m_data = std::move(fresh);
    m_capacity = want;
    return m_data.get() + m_size;
}

void Utf8Row::trim(std::size_t keep)
{
    if (m_capacity > keep && m_size == 0) {
        m_data.reset();
        m_capacity = 0;
    }
}

void ResultCellText::readUtf8(const ResultRow &row, int index, Utf8Row &out, bool *failed)
{
    AdoFieldBytes b;
    if (row.bytes(index, b) && bytesUtf8(b, out)) {
        if (failed)
            *failed = false;
        out.endCell();
        return;
    }
    // One string per thread for the values the bytes do not cover, reused.
    thread_local QString general;
    readInto(row, index, general, failed);
    textUtf8(general, out);
    if (general.capacity() > 4096)
        general = QString();
}

void ResultCellText::numberUtf8(qint64 number, Utf8Row &out)
{
    appendInteger(out, number);
    out.endCell();
}

void ResultCellText::textUtf8(QStringView text, Utf8Row &out)
{
    if (!text.isEmpty()) {
        // At most three bytes for each UTF-16 code unit. Short texts' ASCII is
        // copied here; Qt's encoder converts long ones many characters at a time.
        char *p = out.room(std::size_t(text.size()) * 3);
        const char16_t *in = text.utf16();
        const char16_t *const end = in + text.size();
        if (text.size() <= 64)
            while (in < end && *in < 0x80)
                *p++ = char(*in++);
        if (in < end) {
            QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
            p = encoder.appendToBuffer(p, QStringView(in, end));
        }
        out.wrote(p);
    }
    out.endCell();
}
