#pragma once
#include "QucikTableColumns.h"

#include <QString>

// One table chosen for QuickPick: its columns, read once when it was added,
// and the alias a pick may put before a column name.
class QuickTable
{
public:
    QucikTableColumns &columns() { return m_columns; }
    const QucikTableColumns &columns() const { return m_columns; }
    QString TableDescription;
    QString Alias;
    // Upper case.
    QString TableName;
    QString Library;
    // Library, "." and table: the key in QuickTables.
    QString key() const { return Library + QLatin1Char('.') + TableName; }

private:
    QucikTableColumns m_columns;
};
