#pragma once
#include <QList>

namespace omb {
class FlexGrid;
}

// Which rows of a result window's grid hold the statement's rows. The heading
// rows and the subtotal and grand-total rows a grid report lays among them are
// no data: commands that work on the result's values (the chart of the
// selection) read only data rows, while the copies of the
// grid's text (Copy, HTML copy) take what the grid shows, totals included.
class ResultGridRows
{
public:
    static bool isDataRow(const omb::FlexGrid &grid, int row);
    // The data rows from row1 to row2, both included, in order.
    static QList<int> dataRows(const omb::FlexGrid &grid, int row1, int row2);
};
