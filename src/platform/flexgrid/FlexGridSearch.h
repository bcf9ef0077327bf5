#pragma once
#include <QString>

namespace omb {

class FlexGridModel;

// Read-only scans over a grid's cells: the row that holds a text, and an
// aggregate over a block.
class FlexGridSearch
{
public:
    explicit FlexGridSearch(const FlexGridModel &model);

    // First row from startRow (default: first scrollable row) whose cell in col (default: 0)
    // matches; -1 when none.
    int findRow(
        const QString &text, int startRow = -1, int col = -1, bool caseSensitive = true, bool fullMatch = true) const;
    // An aggregate (omb::flex::Aggregate) over the numeric cells of a block; NaN when undefined.
    double aggregate(int function, int row1, int col1, int row2, int col2) const;

private:
    const FlexGridModel &m_model;
};

} // namespace omb
