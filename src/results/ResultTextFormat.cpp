#include "ResultTextFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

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

} // namespace

ResultTextFormat &ResultTextFormat::current()
{
    static ResultTextFormat f = make(QLocale());
    return f;
}

void ResultTextFormat::refresh()
{
    ResultTextFormat &f = current();
    const QLocale now;
    if (now != f.locale)
        f = make(now);
}

ResultTextFormat ResultTextFormat::make(const QLocale &l)
{
    ResultTextFormat f;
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

std::string ResultTextFormat::compileDate(const QLocale &l, const QString &format)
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

char *ResultTextFormat::putDouble(char *buf, double v)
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
