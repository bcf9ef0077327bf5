/*
 * Checks rows against the grid's fixed rows, row count and subtotal flag, and gathers a range's
 * passing rows in order.
 */
#include "ResultGridRows.h"

#include "FlexGrid.h"

bool ResultGridRows::isDataRow(const omb::FlexGrid &grid, int row)
{
    return row >= grid.fixedRows() && row < grid.rows() && !grid.isSubtotal(row);
}

QList<int> ResultGridRows::dataRows(const omb::FlexGrid &grid, int row1, int row2)
{
    QList<int> rows;
    for (int r = row1; r <= row2; ++r)
        if (isDataRow(grid, r))
            rows << r;
    return rows;
}
