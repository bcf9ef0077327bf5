#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/MomentText.h>
#include <ombRuntime/ResultTextFormat.h>
#include <ombRuntime/ValueText.h>

#include <QDateTime>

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

QString dateTextOf(const QDate &d)
{
    const ResultTextFormat &f = ResultTextFormat::current();
    if (!f.iso)
        return f.dateText(d);
    char buf[16];
    if (char *end = putIsoDate(buf, d))
        return QString::fromLatin1(buf, int(end - buf));
    return d.toString(Qt::ISODate);
}

QString timeTextOf(const QTime &t)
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

QString dateTimeTextOf(const QDate &d, const QTime &t)
{
    const bool hasTime = showsTime(t);
    const bool hasDate = showsDate(d, hasTime);
    if (!hasTime)
        return dateTextOf(d);
    if (!hasDate)
        return timeTextOf(t);
    return dateTextOf(d) + QLatin1Char(ResultTextFormat::current().iso ? 'T' : ' ') + timeTextOf(t);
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
QString exactTextOf(const AdoTimestamp &t)
{
    const ResultTextFormat &f = ResultTextFormat::current();
    const bool hasDate = !t.isTimeOfDay() && t.date != QDate(1899, 12, 30);
    QString time;
    if (f.iso) {
        char buf[AdoTimestamp::IsoTimeChars];
        time = QString::fromLatin1(buf, t.putIsoTime(buf) - buf);
    } else {
        char fraction[AdoTimestamp::MaxDigits + 1];
        const QLatin1String digits(fraction, t.putFraction(fraction) - fraction);
        QString format = digits.isEmpty() ? f.time : f.timeMs;
        const qsizetype z = format.lastIndexOf(QLatin1String("zzz"));
        if (z >= 0)
            format.replace(z, 3, QLatin1Char('\'') + digits + QLatin1Char('\''));
        if (t.hour == 24)
            time = f.locale.toString(QTime(0, t.minute, t.second), endOfDayFormat(format));
        else
            time = f.locale.toString(QTime(t.hour, t.minute, t.second), format);
    }
    if (!hasDate)
        return time;
    return dateTextOf(t.date) + QLatin1Char(f.iso ? 'T' : ' ') + time;
}

} // namespace

bool MomentText::textInto(const QVariant &value, QString &out)
{
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return false;
        char buf[16];
        if (char *end = ResultTextFormat::current().iso ? putIsoDate(buf, d) : nullptr)
            ValueText::setLatin1(out, buf, end - buf);
        else
            out = MomentText::dateText(d);
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (!t.isValid())
            return false;
        out = MomentText::timeText(t);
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
            ValueText::setLatin1(out, buf, end - buf);
        else
            out = MomentText::dateTimeText(d, t);
        return true;
    }
    default:
        break;
    }
    if (value.metaType() != QMetaType::fromType<AdoTimestamp>())
        return false;
    out = exactTextOf(*static_cast<const AdoTimestamp *>(value.constData()));
    return true;
}

QString MomentText::dateText(const QDate &d)
{
    return dateTextOf(d);
}

QString MomentText::timeText(const QTime &t)
{
    return timeTextOf(t);
}

QString MomentText::dateTimeText(const QDate &d, const QTime &t)
{
    return dateTimeTextOf(d, t);
}

QString MomentText::exactText(const AdoTimestamp &t)
{
    return exactTextOf(t);
}
