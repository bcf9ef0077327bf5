#include <ombRuntime/ResultTextFormat.h>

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
