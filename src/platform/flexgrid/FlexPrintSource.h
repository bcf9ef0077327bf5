#pragma once
#include "FlexCellRange.h"

#include <QColor>
#include <QString>

namespace omb {

// What a paginator needs to put a whole grid on paper: every row and column,
// not only what the window shows. The grid widget implements it; the print
// document reads it without knowing the widget.
class FlexPrintSource
{
public:
    struct Cell
    {
        QString text; // as displayed: column format and combo-list texts applied
        QColor backColor; // resolved: cell, row, alternate and grid colours
        QColor foreColor;
        bool bold = false;
        int alignment = 9; // omb::flex::Alignment, never General: resolved by content
        int checked = 0; // omb::flex::CheckState
    };

    virtual ~FlexPrintSource() = default;

    virtual int printRowCount() const = 0;
    virtual int printColCount() const = 0;
    virtual int printFixedRows() const = 0;
    virtual int printFixedCols() const = 0;
    // Hidden rows and columns (width 0, collapsed outline, hidden by the program) are skipped.
    virtual bool printRowVisible(int row) const = 0;
    virtual bool printColVisible(int col) const = 0;
    virtual int printColWidthTwips(int col) const = 0;
    virtual int printRowHeightTwips(int row) const = 0;
    virtual Cell printCell(int row, int col) const = 0;
    // The merged block that holds the cell; a single-cell range when not merged.
    virtual FlexCellRange printMergedRange(int row, int col) const = 0;
    // Line styles (omb::flex::GridLineStyle) and the line colour.
    virtual int printGridLines(bool fixedCells) const = 0;
    virtual QColor printGridColor() const = 0;
};

} // namespace omb
