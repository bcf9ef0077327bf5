#pragma once
#include "CatalogCollection.h"
#include "QuickTableColumn.h"

#include <memory>

// The columns of one quick table in insertion order, keyed by column name.
class QucikTableColumns
{
public:
    using ColumnPtr = std::shared_ptr<QuickTableColumn>;

    // Adds under the key when it is not empty; a key already present raises the
    // duplicate-key error.
    ColumnPtr Add(const QString &columnName, const QString &systemColumnName, const QString &dataType,
        const QString &description, qint32 length, qint32 offset, const QString &key);
    ColumnPtr Item(int position) const { return m_columns.Item(position); }
    ColumnPtr Item(const QString &key) const { return m_columns.Item(key); }
    int Count() const { return m_columns.Count(); }
    void Remove(int position) { m_columns.Remove(position); }
    void Remove(const QString &key) { m_columns.Remove(key); }
    CatalogCollection<ColumnPtr>::const_iterator begin() const { return m_columns.begin(); }
    CatalogCollection<ColumnPtr>::const_iterator end() const { return m_columns.end(); }

private:
    CatalogCollection<ColumnPtr> m_columns;
};
