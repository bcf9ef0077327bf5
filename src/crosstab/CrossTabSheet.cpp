/*
 * Fills and searches the cross-tab sheet. fill picks one of four views, each a per-cell formula
 * that fillRows writes a row at a time; sorting and the min/max searches work on the texts the
 * grid already holds.
 */
#include "CrossTabSheet.h"

#include "CrossTabText.h"
#include "FlexGrid.h"
#include "FlexGridTypes.h"
#include <ombRuntime/Progress.h>

#include <algorithm>

bool CrossTabSheet::fill(View view, const CellValues &V, int X, int Y, Progress *progress, const CellTexts &exactRaw)
{
    switch (view) {
    case View::RawNumber:
        return Dsum(V, X, Y, progress, exactRaw);
    case View::PctTotalX:
        return PctX(V, X, Y, progress);
    case View::PctTotalY:
        return PctY(V, X, Y, progress);
    case View::PctGrandTotal:
        return PctGT(V, X, Y, progress);
    }
    return false;
}

CrossTabSheet::CrossTabSheet(omb::FlexGrid &grid)
    : m_grid(grid)
{
}

namespace {

QString percentOrNA(double a, double b)
{
    const std::optional<double> p = CrossTabText::PctOf(a, b);
    return p ? CrossTabText::percent(*p) : CrossTabText::notAvailableText();
}

} // namespace

bool CrossTabSheet::fillRows(int X, int Y, Progress *progress, const std::function<QString(int i, int j)> &cell)
{
    // The buffer is reused for every row; the max keeps a negative X from giving a huge size.
    m_rowTexts.resize(std::size_t(std::max(X + 1, 0)));
    for (int i = 1; i <= Y + 1; ++i) {
        if (progress && progress->cancelled())
            return false;
        for (int j = 1; j <= X + 1; ++j)
            m_rowTexts[std::size_t(j - 1)] = cell(i, j);
        m_grid.setRowTexts(i, m_rowTexts, 1);
        if (progress)
            progress->step(i, Y + 1);
    }
    return true;
}

bool CrossTabSheet::Dsum(const CellValues &V, int X, int Y, Progress *progress, const CellTexts &exactRaw)
{
    if (exactRaw)
        return fillRows(X, Y, progress, [&](int i, int j) { return exactRaw(j % (X + 1), i % (Y + 1)); });
    return fillRows(X, Y, progress, [&](int i, int j) { return CrossTabText::raw(V(j % (X + 1), i % (Y + 1))); });
}

bool CrossTabSheet::PctX(const CellValues &V, int X, int Y, Progress *progress)
{
    return fillRows(X, Y, progress, [&](int i, int j) {
        const int y = i % (Y + 1);
        // Each cell is a share of its row's total V(0, y), and the Total column shows that total
        // itself.
        return j <= X ? percentOrNA(V(j, y), V(0, y)) : CrossTabText::rawTotal(V(0, y));
    });
}

bool CrossTabSheet::PctY(const CellValues &V, int X, int Y, Progress *progress)
{
    return fillRows(X, Y, progress, [&](int i, int j) {
        const int x = j % (X + 1);
        // Each cell is a share of its column's total V(x, 0), and the Total row shows that total,
        // fitted to 13 characters.
        return i <= Y ? percentOrNA(V(x, i), V(x, 0)) : CrossTabText::FitToWidth(CrossTabText::rawTotal(V(x, 0)), 13);
    });
}

bool CrossTabSheet::PctGT(const CellValues &V, int X, int Y, Progress *progress)
{
    const double grand = V(0, 0);
    return fillRows(X, Y, progress, [&](int i, int j) {
        // Only the corner cell shows the grand total itself; every other cell, row and column
        // totals included, is a share of it.
        return i == Y + 1 && j == X + 1 ? CrossTabText::rawTotal(grand)
                                        : percentOrNA(V(j % (X + 1), i % (Y + 1)), grand);
    });
}

void CrossTabSheet::SortGridRows(int sortColumn, int sortMode, bool rawView)
{
    const int rows = m_grid.rows();
    if (rows < 2 || m_grid.cols() < 2)
        return;
    m_grid.setCol(sortColumn);
    // In the raw view, the column's data cells are rewritten as sort keys before sorting and
    // turned back into raw texts afterwards; rows - 2 is the last data row, above the totals.
    const bool rewrite = rawView && sortColumn >= 1;
    if (rewrite)
        for (int r = 1; r <= rows - 2; ++r)
            m_grid.setTextMatrix(r, sortColumn, CrossTabText::sortKey(m_grid.textMatrix(r, sortColumn)));
    m_grid.setRow(1);
    m_grid.setRowSel(rows - 2);
    m_grid.setColSel(sortColumn);
    m_grid.sortRange(1, sortColumn, rows - 2, sortColumn, sortMode);
    if (rewrite)
        for (int r = 1; r <= rows - 2; ++r) {
            const std::optional<double> n = CrossTabText::number(m_grid.textMatrix(r, sortColumn));
            if (n)
                m_grid.setTextMatrix(r, sortColumn, CrossTabText::raw(*n));
        }
    m_grid.setRowSel(m_grid.row());
}

void CrossTabSheet::goTo(int row, int col)
{
    m_grid.setRow(row);
    m_grid.setCol(col);
    m_grid.setRowSel(row);
    m_grid.setColSel(col);
    m_grid.setTopRow(std::max(row, m_grid.fixedRows()));
    m_grid.setLeftCol(std::max(col, m_grid.fixedCols()));
    m_grid.showCell(row, col);
}

void CrossTabSheet::find(int lastRow, int lastCol, bool maximum)
{
    bool any = false;
    double best = 0.0;
    int foundRow = 0, foundCol = 0;
    for (int c = 1; c <= lastCol; ++c)
        for (int r = 1; r <= lastRow; ++r) {
            const std::optional<double> n = CrossTabText::number(m_grid.textMatrix(r, c));
            if (!n)
                continue;
            // Strict comparison keeps the first cell found in a tie. The scan runs column by
            // column, so that cell is in the leftmost column, then the topmost row. With no number
            // anywhere, (0, 0) is chosen.
            if (!any || (maximum ? *n > best : *n < best)) {
                any = true;
                best = *n;
                foundRow = r;
                foundCol = c;
            }
        }
    goTo(foundRow, foundCol);
    m_grid.setFocus();
    m_grid.refresh();
}

void CrossTabSheet::FindMaximum()
{
    // Subtracting 2 stops the search before the Total row and column, while the minimum's search
    // runs through them.
    find(m_grid.rows() - 2, m_grid.cols() - 2, true);
}

void CrossTabSheet::FindMinimum()
{
    find(m_grid.rows() - 1, m_grid.cols() - 1, false);
}
