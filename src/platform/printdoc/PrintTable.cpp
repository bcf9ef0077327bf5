/*
 * Keeps a table in memory as rows of cells, column widths, column alignments and merge blocks, and
 * answers PrintTableSource's queries from them, giving default values for rows or cells outside
 * what was stored.
 */
#include "PrintTable.h"

PrintTable::PrintTable(const QList<double> &colWidths, int fixedRows, int fixedCols)
    : m_widths(colWidths)
    , m_fixedRows(fixedRows)
    , m_fixedCols(fixedCols)
{
}

void PrintTable::setColumnAlignment(int col, int alignment)
{
    if (col < 0)
        return;
    // Missing columns are filled with General, so setting column 5 first leaves columns 0 to 4
    // General.
    while (m_colAlign.size() <= col)
        m_colAlign.append(General);
    m_colAlign[col] = alignment;
}

void PrintTable::setRowHeight(int row, double twips)
{
    // Only rows already added through addRow() take a height or visibility; other indexes are
    // ignored.
    if (row >= 0 && row < m_rows.size())
        m_rows[row].height = twips;
}

void PrintTable::setRowVisible(int row, bool visible)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].visible = visible;
}

void PrintTable::merge(int row1, int col1, int row2, int col2)
{
    // Corners are sorted, so a block may be given by any two opposite corners.
    m_merges.append({ qMin(row1, row2), qMin(col1, col2), qMax(row1, row2), qMax(col1, col2) });
}

int PrintTable::addRow(const QStringList &texts)
{
    Row row;
    for (const QString &t : texts) {
        Cell c;
        c.text = t;
        row.cells.append(c);
    }
    m_rows.append(row);
    return int(m_rows.size()) - 1;
}

PrintTable::Cell &PrintTable::cellRef(int row, int col)
{
    // The row must already exist; its cells are padded with default cells up to col.
    Row &r = m_rows[row];
    while (r.cells.size() <= col)
        r.cells.append(Cell());
    return r.cells[col];
}

bool PrintTable::rowVisible(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).visible;
}

double PrintTable::rowHeight(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).height : 0;
}

PrintTableSource::Cell PrintTable::cell(int row, int col) const
{
    Cell c;
    if (row >= 0 && row < m_rows.size())
        c = m_rows.at(row).cells.value(col);
    // A General cell takes its column's alignment when one was set.
    if (c.alignment == General && col < m_colAlign.size())
        c.alignment = m_colAlign.at(col);
    return c;
}

PrintTableSource::Range PrintTable::mergedRange(int row, int col) const
{
    // The first stored block holding the cell wins.
    for (const Range &r : m_merges) {
        if (row >= r.row1 && row <= r.row2 && col >= r.col1 && col <= r.col2)
            return r;
    }
    return { row, col, row, col };
}
