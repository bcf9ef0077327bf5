#include <ombQueryWizard/ombQWColumn.h>

#include <ombODBC400/odbcstmt.h>

QString ombQWColumn::ColumnTypeText() const
{
    return odbcstmt::AdoTypeText(ColumnType);
}

QString ombQWColumn::Key() const
{
    QString key = TableAlias + QLatin1Char('.') + ColumnName;
    key.remove(QLatin1Char(' '));
    return key;
}
