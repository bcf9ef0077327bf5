#include "OdbcLayout.h"

#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbcmodules.h>

#include <ombRuntime/DbNull.h>

#include <QLocale>
#include <QRegularExpression>

namespace ombodbc::detail::OdbcLayout {

namespace {

bool isDecimalText(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re.match(s).hasMatch();
}

} // namespace

QVariant decimalValue(const QString &text)
{
    return text.trimmed();
}

QString decimalText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (isDecimalText(t))
            return t;
    }
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return QString::number(v.toLongLong());
    const QVariant d = odbcmodules::SafeCDbl(v);
    if (VbErrorValue::is(d))
        return QString();
    return QString::number(d.toDouble(), 'g', QLocale::FloatingPointShortest);
}

const QDate &dayZero()
{
    static const QDate d(1899, 12, 30);
    return d;
}

QVariant dateValue(int y, int m, int d)
{
    const QDate direct(y, m, d);
    if (direct.isValid())
        return direct;
    return dateFromParts(y, m, d).date();
}

QVariant timeValue(int h, int m, int s)
{
    const QTime direct(h, m, s);
    if (direct.isValid())
        return direct;
    return QTime::fromMSecsSinceStartOfDay(int((((qint64(h) * 60 + m) * 60 + s) * 1000) % 86400000));
}

QDateTime dateFromParts(int y, int m, int d, int hh, int mi, int ss, int ms)
{
    QDate date(y, 1, 1);
    if (!date.isValid())
        return QDateTime();
    date = date.addMonths(m - 1).addDays(d - 1);
    const qint64 msecs = ((qint64(hh) * 60 + mi) * 60 + ss) * 1000 + ms;
    qint64 days = msecs / 86400000;
    qint64 rest = msecs % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    return QDateTime(date.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

} // namespace ombodbc::detail::OdbcLayout
