#pragma once
#include <QString>

// One column of a quick table, as the host's file cross-reference gives it.
struct QuickTableColumn
{
    qint32 Length = 0;
    QString Description;
    QString DataType;
    QString SystemColumnName;
    QString ColumnName;
    qint32 Offset = 0;
};
