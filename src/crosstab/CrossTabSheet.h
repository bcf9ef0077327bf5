#pragma once
#include <QString>

#include <functional>
#include <vector>

class Progress;

namespace omb {
class FlexGrid;
}

// What the cross-tab window does with its sheet once it is laid out: the four
// calculation views that fill the data cells, the row sort and the minimum and
// maximum search. The sheet has Y + 2 rows and X + 2 columns: row 0 and column
// 0 hold the headings, row Y + 1 and column X + 1 the totals.
class CrossTabSheet
{
public:
    enum class View { RawNumber, PctTotalX, PctTotalY, PctGrandTotal };
    // V(x, y): the sum for X rank x and Y rank y; 0 stands for the total over that axis.
    using CellValues = std::function<double(int x, int y)>;
    // The raw view's text of the same sum where it is exact (CrossTabSum),
    // every digit of it: what a double would round past fifteen digits.
    using CellTexts = std::function<QString(int x, int y)>;

    explicit CrossTabSheet(omb::FlexGrid &grid);

    // Writes every data cell (rows 1 .. Y + 1, columns 1 .. X + 1) in the view,
    // a row at a time, stepping `progress` (rows done of Y + 1) after each row.
    // Stops where progress is cancelled; returns whether every row was written.
    // exactRaw: the raw view's texts where the sums are exact.
    bool fill(
        View view, const CellValues &V, int X, int Y, Progress *progress = nullptr, const CellTexts &exactRaw = {});
    bool Dsum(const CellValues &V, int X, int Y, Progress *progress = nullptr, const CellTexts &exactRaw = {});
    bool PctX(const CellValues &V, int X, int Y, Progress *progress = nullptr);
    bool PctY(const CellValues &V, int X, int Y, Progress *progress = nullptr);
    bool PctGT(const CellValues &V, int X, int Y, Progress *progress = nullptr);

    // Sorts the data rows (1 .. Y) on the column with the grid's order code (1
    // generic ascending, 3 numeric ascending, 4 numeric descending); whole rows
    // move with their headings, the Total row stays last.
    void SortGridRows(int sortColumn, int sortMode, bool rawView);

    // The largest number among the body cells (the Totals left out), or the
    // smallest among all data cells, becomes the current, visible cell; the
    // heading corner when no cell holds a number. Ties: the leftmost column,
    // then the topmost row.
    void FindMaximum();
    void FindMinimum();

private:
    // Calls cell(j) for columns 1 .. X + 1 of each row i in 1 .. Y + 1 and writes
    // the row at once: setting a sheet cell by cell rewrites the row's texts for
    // every cell, which a sheet of millions of cells cannot afford.
    bool fillRows(int X, int Y, Progress *progress, const std::function<QString(int i, int j)> &cell);
    void goTo(int row, int col);
    // The scan of both searches: columns 1 .. lastCol, rows 1 .. lastRow in each.
    void find(int lastRow, int lastCol, bool maximum);

    omb::FlexGrid &m_grid;
    std::vector<QString> m_rowTexts;
};
