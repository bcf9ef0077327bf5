/*
 * Copies a recordset's field names and rows into a grid of columns, then reads and writes cells by
 * field name or by 0-based column and row, without going back to the recordset. Setup must run
 * first. Before it, name lookups raise, Value by number returns an invalid QVariant, and setValue
 * by number does nothing.
 */
#include "RSAbstract.h"
#include "CatalogQuery.h"

#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>

void RSAbstract::Setup(AdoRecordset &recordset)
{
    QStringList names;
    for (const AdoField &f : recordset.Fields())
        names << f.Name();
    // The names go in first, so a second Setup fails before it changes the grid.
    CatalogCollection<int> fx = m_fx;
    for (int c = 0; c < names.size(); ++c)
        fx.Add(c, names[c]);
    recordset.MoveFirst();
    if (recordset.Eof())
        throw CatalogQuery::noCurrentRecord(QStringLiteral("RSAbstract"));
    // GetRows gives the rows column by column, which is why Nrecs reads the length of the first
    // column.
    m_grid = recordset.GetRows();
    m_names = names;
    m_fx = fx;
}

int RSAbstract::column(const QString &field) const
{
    if (!m_fx.Contains(field))
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("RSAbstract"),
            QStringLiteral("Invalid procedure call or argument"));
    return m_fx.Item(field);
}

QVariant RSAbstract::Value(const QString &field, int row) const
{
    return Value(column(field), row);
}

QVariant RSAbstract::Value(int col, int row) const
{
    // Each index is checked against that column's own length, so a read never goes past the end of
    // a column.
    if (col < 0 || col >= m_grid.size() || row < 0 || row >= m_grid[col].size())
        return QVariant();
    return m_grid[col][row];
}

void RSAbstract::setValue(const QString &field, int row, const QVariant &value)
{
    setValue(column(field), row, value);
}

void RSAbstract::setValue(int col, int row, const QVariant &value)
{
    if (col < 0 || col >= m_grid.size() || row < 0 || row >= m_grid[col].size())
        return;
    m_grid[col][row] = value;
}
