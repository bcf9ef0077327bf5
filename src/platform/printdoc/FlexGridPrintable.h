#pragma once
// Header-only so that the print document needs nothing of the grid: whoever
// prints a grid links both the grid and the print document.
#include "FlexPrintSource.h"
#include "PrintDoc.h"
#include "PrintTableSource.h"
#include "Printable.h"

// A grid printed whole: every row and column it holds, over as many pages and
// column bands as they need, with its fixed rows and columns repeated.
class FlexGridPrintable : public PrintTableSource, public Printable
{
public:
    explicit FlexGridPrintable(const omb::FlexPrintSource &grid)
        : m_grid(grid)
    {
    }

    void renderInto(PrintDoc &doc) override { doc.drawTable(*this); }

    int rowCount() const override { return m_grid.printRowCount(); }
    int colCount() const override { return m_grid.printColCount(); }
    int fixedRows() const override { return m_grid.printFixedRows(); }
    int fixedCols() const override { return m_grid.printFixedCols(); }
    bool rowVisible(int row) const override { return m_grid.printRowVisible(row); }
    bool colVisible(int col) const override { return m_grid.printColVisible(col); }
    double colWidth(int col) const override { return m_grid.printColWidthTwips(col); }
    double rowHeight(int row) const override { return m_grid.printRowHeightTwips(row); }
    Cell cell(int row, int col) const override
    {
        const omb::FlexPrintSource::Cell g = m_grid.printCell(row, col);
        Cell c;
        c.text = g.text;
        c.backColor = g.backColor;
        c.foreColor = g.foreColor;
        c.bold = g.bold;
        c.alignment = g.alignment; // the grid's codes 0-9 are the table's
        c.checked = g.checked;
        return c;
    }
    Range mergedRange(int row, int col) const override
    {
        const omb::FlexCellRange r = m_grid.printMergedRange(row, col);
        if (!r.isValid())
            return { row, col, row, col };
        return { r.row1, r.col1, r.row2, r.col2 };
    }
    int gridLines(bool fixedCells) const override { return linesOf(m_grid.printGridLines(fixedCells)); }
    QColor gridColor() const override { return m_grid.printGridColor(); }

    // The grid's line styles by family: flat, inset, raised and the like draw
    // both directions; the "horizontal" styles only rows, "vertical" only columns.
    static int linesOf(int style)
    {
        switch (style) {
        case 0:
            return LinesNone; // none
        case 4:
        case 5:
        case 6:
        case 11:
            return LinesHorizontal; // ...Horz, skip vertical
        case 7:
        case 8:
        case 9:
        case 10:
            return LinesVertical; // skip horizontal, ...Vert
        default:
            return LinesBoth;
        }
    }

private:
    const omb::FlexPrintSource &m_grid;
};
