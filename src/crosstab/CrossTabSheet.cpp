#include "CrossTabSheet.h"

#include "CrossTabText.h"
#include "FlexGrid.h"
#include "FlexGridTypes.h"

void CrossTabSheet::fill(View view, const CellValues &V, int X, int Y)
{
    switch (view) {
    case View::RawNumber:
        return Dsum(V, X, Y);
    case View::PctTotalX:
        return PctX(V, X, Y);
    case View::PctTotalY:
        return PctY(V, X, Y);
    case View::PctGrandTotal:
        return PctGT(V, X, Y);
    }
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

void CrossTabSheet::Dsum(const CellValues &V, int X, int Y)
{
    for (int i = 1; i <= Y + 1; ++i)
        for (int j = 1; j <= X + 1; ++j)
            m_grid.setTextMatrix(i, j, CrossTabText::raw(V(j % (X + 1), i % (Y + 1))));
}

void CrossTabSheet::PctX(const CellValues &V, int X, int Y)
{
    for (int i = 1; i <= Y + 1; ++i)
        for (int j = 1; j <= X; ++j)
            m_grid.setTextMatrix(i, j, percentOrNA(V(j, i % (Y + 1)), V(0, i % (Y + 1))));
    for (int i = 1; i <= Y; ++i)
        m_grid.setTextMatrix(i, X + 1, CrossTabText::rawTotal(V(0, i)));
    m_grid.setTextMatrix(Y + 1, X + 1, CrossTabText::rawTotal(V(0, 0)));
}

void CrossTabSheet::PctY(const CellValues &V, int X, int Y)
{
    for (int i = 1; i <= Y; ++i)
        for (int j = 1; j <= X + 1; ++j)
            m_grid.setTextMatrix(i, j, percentOrNA(V(j % (X + 1), i), V(j % (X + 1), 0)));
    for (int j = 1; j <= X; ++j)
        m_grid.setTextMatrix(Y + 1, j, CrossTabText::FitToWidth(CrossTabText::rawTotal(V(j, 0)), 13));
    m_grid.setTextMatrix(Y + 1, X + 1, CrossTabText::FitToWidth(CrossTabText::rawTotal(V(0, 0)), 13));
}

void CrossTabSheet::PctGT(const CellValues &V, int X, int Y)
{
    const double grand = V(0, 0);
    for (int i = 1; i <= Y + 1; ++i)
        for (int j = 1; j <= X + 1; ++j)
            m_grid.setTextMatrix(i, j, percentOrNA(V(j % (X + 1), i % (Y + 1)), grand));
    m_grid.setTextMatrix(Y + 1, X + 1, CrossTabText::rawTotal(grand));
}

void CrossTabSheet::SortGridRows(int sortColumn, int sortMode, bool rawView)
{
    const int rows = m_grid.rows();
    if (rows < 2 || m_grid.cols() < 2)
        return;
    m_grid.setCol(sortColumn);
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
    find(m_grid.rows() - 2, m_grid.cols() - 2, true);
}

void CrossTabSheet::FindMinimum()
{
    find(m_grid.rows() - 1, m_grid.cols() - 1, false);
}
