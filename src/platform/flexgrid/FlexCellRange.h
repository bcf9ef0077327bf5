#pragma once

namespace omb {

// A block of grid cells, corners included, in grid coordinates (row 0 is the
// first fixed row).
struct FlexCellRange
{
    int row1 = -1;
    int col1 = -1;
    int row2 = -1;
    int col2 = -1;

    bool isValid() const { return row1 >= 0 && col1 >= 0 && row2 >= row1 && col2 >= col1; }
    bool isSingleCell() const { return row1 == row2 && col1 == col2; }
    bool contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
    bool operator==(const FlexCellRange &o) const
    {
        return row1 == o.row1 && col1 == o.col1 && row2 == o.row2 && col2 == o.col2;
    }
};

} // namespace omb
