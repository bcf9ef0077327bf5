/*
 * Builds each quick table column from its parts and files it in the collection under the given
 * key, returning the shared column.
 */
#include "QucikTableColumns.h"

QucikTableColumns::ColumnPtr QucikTableColumns::Add(const QString &columnName, const QString &systemColumnName,
    const QString &dataType, const QString &description, qint32 length, qint32 offset, const QString &key)
{
    auto c = std::make_shared<QuickTableColumn>();
    c->ColumnName = columnName;
    c->SystemColumnName = systemColumnName;
    c->DataType = dataType;
    c->Description = description;
    c->Length = length;
    c->Offset = offset;
    // The collection keeps the same shared object that is returned, so later changes through
    // either pointer are seen by both.
    m_columns.Add(c, key);
    return c;
}
