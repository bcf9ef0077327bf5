/*
 * Names a column's type through the ODBC statement helper, and builds column keys with every blank
 * dropped, so alias T 1 and column My Col give T1.MyCol.
 */
#include <ombQueryWizard/ombQWColumn.h>

#include <ombODBC400/odbcstmt.h>

QString ombQWColumn::ColumnTypeText() const
{
    return odbcstmt::AdoTypeText(ColumnType);
}

QString ombQWColumn::MakeKey(const QString &tableAlias, const QString &columnName)
{
    QString key = tableAlias + QLatin1Char('.') + columnName;
    key.remove(QLatin1Char(' '));
    return key;
}
