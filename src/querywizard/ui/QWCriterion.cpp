#include "QWCriterion.h"

#include <ombODBC400/odbcstmt.h>
#include <ombRuntime/SqlText.h>

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

QDateTime readTemporal(const QString &value)
{
    const QString v = value.trimmed();
    for (const char *f : { "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd-HH.mm.ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
             "MM/dd/yyyy HH:mm:ss", "MM/dd/yyyy", "M/d/yyyy", "yyyy-MM-ddTHH:mm:ss" }) {
        const QDateTime dt = QDateTime::fromString(v, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    for (const char *f : { "HH:mm:ss", "HH:mm", "HH.mm.ss" }) {
        const QTime t = QTime::fromString(v, QLatin1String(f));
        if (t.isValid())
            return QDateTime(QDate(1900, 1, 1), t);
    }
    return {};
}

} // namespace

bool QWCriterion::isLiteral(const QString &value)
{
    if (value.size() < 2 || !value.startsWith(QLatin1Char('\'')) || !value.endsWith(QLatin1Char('\'')))
        return false;
    const QString inner = value.mid(1, value.size() - 2);
    for (int i = 0; i < inner.size(); ++i) {
        if (inner.at(i) != QLatin1Char('\''))
            continue;
        if (i + 1 >= inner.size() || inner.at(i + 1) != QLatin1Char('\''))
            return false;
        ++i;
    }
    return true;
}

QString QWCriterion::accept(const QString &typed, int adoType, bool expression, QString *error)
{
    const QString text = typed.trimmed();
    if (text.isEmpty() || expression)
        return text;
    QString op;
    QString value;
    const QString two = text.left(2);
    if (two == QLatin1String(">=") || two == QLatin1String("<=") || two == QLatin1String("<>")) {
        op = two;
        value = text.mid(2).trimmed();
    } else if (text.startsWith(QLatin1Char('<')) || text.startsWith(QLatin1Char('>'))
        || text.startsWith(QLatin1Char('='))) {
        op = text.left(1);
        value = text.mid(1).trimmed();
    } else {
        op = QStringLiteral("=");
        value = text;
    }
    if (odbcstmt::isNumericType(adoType)) {
        // Only what SQL reads as a number goes into the statement: "nan",
        // "inf" or "1e999" would be written as names or overflow there.
        static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d{1,3})?$"));
        bool ok = number.match(value).hasMatch();
        if (ok) {
            const double d = QLocale::c().toDouble(value, &ok);
            ok = ok && std::isfinite(d);
        }
        if (!ok) {
            *error = QStringLiteral("Column is a numeric type but your comparison data: %1 is not numeric").arg(value);
            return {};
        }
    } else if (odbcstmt::IsTemporalType(adoType)) {
        QString bare = value;
        if (bare.startsWith(QLatin1Char('\'')))
            bare.remove(0, 1);
        if (bare.endsWith(QLatin1Char('\'')))
            bare.chop(1);
        const QDateTime dt = readTemporal(bare);
        if (!dt.isValid()) {
            *error = QStringLiteral("Column is a date or time data type but your comparison data: %1 is not temporal")
                         .arg(value);
            return {};
        }
        // DB2 for i reads a date in USA form but a timestamp only in ISO form.
        // A generic source's date (ADO type 7) is written in ISO form, which
        // every source reads and which sorts as text where dates are text.
        if (adoType == 135)
            value = QLatin1Char('\'') + dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
        else if (adoType == 133)
            value = QLatin1Char('\'') + dt.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('\'');
        else if (adoType == 7)
            value = QLatin1Char('\'') + dt.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
        else
            value = QLatin1Char('\'') + dt.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
    } else if (!isLiteral(value)) {
        value = omb::sqlLiteral(value);
    }
    return op + QLatin1Char(' ') + value;
}
