#include "ResultCellText.h"
#include "ResultTextFormat.h"

#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/ValueText.h>
#include <ombRuntime/VbFormat.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <exception>

// The grid's text of a value, as a QString.

namespace {

// "yyyy-mm-dd" for years of four digits; one calendar conversion.
char *putIsoDate(char *p, const QDate &d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    if (!d.isValid() || year < 1000 || year > 9999)
        return nullptr;
    return ResultTextFormat::putIsoDate(p, year, month, day);
}

char *putIsoTime(char *p, const QTime &t)
{
    return ResultTextFormat::putIsoTime(p, t.hour(), t.minute(), t.second(), t.msec());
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
    const ResultTextFormat &f = ResultTextFormat::current();
    if (!f.iso)
        return f.dateText(d);
    char buf[16];
    if (char *end = putIsoDate(buf, d))
        return QString::fromLatin1(buf, int(end - buf));
    return d.toString(Qt::ISODate);
}

QString timeText(const QTime &t)
{
    const ResultTextFormat &f = ResultTextFormat::current();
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
    return dateText(d) + QLatin1Char(ResultTextFormat::current().iso ? 'T' : ' ') + timeText(t);
}

// The locale's time format with its hour written as the literal "24" and no
// AM/PM: the host's end of the day, 24:00:00, which a clock of twelve hours
// would show as the midnight that starts the day.
QString endOfDayFormat(const QString &format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        if (c == u'h' || c == u'H') {
            while (i + 1 < format.size() && format.at(i + 1) == c)
                ++i;
            out += QStringLiteral("'24'");
        } else if (c == u'A' || c == u'a') {
            if (i + 1 < format.size() && (format.at(i + 1) == u'P' || format.at(i + 1) == u'p'))
                ++i;
            while (out.endsWith(u' ') || out.endsWith(QChar(0x202F)) || out.endsWith(QChar(0xA0)))
                out.chop(1);
        } else {
            out += c;
        }
    }
    return out.trimmed();
}

// A timestamp or time with the digits of a second its column's type has, all
// of them shown: as a QDateTime (QTime) shows, with the fraction's digits
// where its milliseconds go, and the time at midnight too, as every value of
// its column shows it. The host's 24:00:00 shows as such.
QString exactTimestampText(const AdoTimestamp &t)
{
    const ResultTextFormat &f = ResultTextFormat::current();
    const bool hasDate = !t.isTimeOfDay() && t.date != QDate(1899, 12, 30);
    QString timeText;
    if (f.iso) {
        char buf[AdoTimestamp::IsoTimeChars];
        timeText = QString::fromLatin1(buf, t.putIsoTime(buf) - buf);
    } else {
        char fraction[AdoTimestamp::MaxDigits + 1];
        const QLatin1String digits(fraction, t.putFraction(fraction) - fraction);
        QString format = digits.isEmpty() ? f.time : f.timeMs;
        const qsizetype z = format.lastIndexOf(QLatin1String("zzz"));
        if (z >= 0)
            format.replace(z, 3, QLatin1Char('\'') + digits + QLatin1Char('\''));
        if (t.hour == 24)
            timeText = f.locale.toString(QTime(0, t.minute, t.second), endOfDayFormat(format));
        else
            timeText = f.locale.toString(QTime(t.hour, t.minute, t.second), format);
    }
    if (!hasDate)
        return timeText;
    return dateText(t.date) + QLatin1Char(f.iso ? 'T' : ' ') + timeText;
}

bool fastText(const QVariant &value, QString &out)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        char buf[ResultTextFormat::kDoubleChars];
        char *end = ResultTextFormat::putDouble(buf, value.toDouble());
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
        if (char *end = ResultTextFormat::current().iso ? putIsoDate(buf, d) : nullptr)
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
        if (char *end = ResultTextFormat::current().iso ? putIsoDateTime(buf, d, t) : nullptr)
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
    ResultTextFormat::refresh();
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
        // A fixed-width column's padding is no part of the value's text.
        if (out.endsWith(u' ')) {
            const qsizetype n = ValueText::unpaddedSize(row.type(index), out.utf16(), out.size());
            if (n < out.size())
                out.truncate(n);
        }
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
