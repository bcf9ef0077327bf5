#pragma once
#include <QString>

// The explorer's columns window of one table, a new one per use
// (Windows::registerFactory<ITableColumns>). It shows itself.
class ITableColumns
{
public:
    virtual ~ITableColumns() = default;
    virtual void InvokeColumnsDisplay(const QString &library, const QString &table) = 0;
};
