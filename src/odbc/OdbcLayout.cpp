#include "OdbcLayout.h"

#include "VbErrorValue.h"
#include "odbcmodules.h"

#include "DbNull.h"

#include <QLocale>
#include <QRegularExpression>

namespace OdbcLayout {

namespace {

bool isDecimalText(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re.match(s).hasMatch();
}

int significantDigits(const QString &s)
{
    QString digits;
    for (const QChar c : s) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (c.isDigit())
            digits += c;
    }
    int mantissaEnd = int(s.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive));
    const QString mantissa = mantissaEnd < 0 ? s : s.left(mantissaEnd);
    // Trailing zeros after the point carry no value.
    if (mantissa.contains(QLatin1Char('.'))) {
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
    }
    int lead = 0;
    while (lead < digits.size() && digits.at(lead) == QLatin1Char('0'))
        ++lead;
    return int(digits.size()) - lead;
}

} // namespace

QVariant decimalValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    if (isDecimalText(t) && significantDigits(t) <= 15) {
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return d;
    }
    return t;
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

} // namespace OdbcLayout
