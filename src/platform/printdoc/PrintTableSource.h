#pragma once
#include <QColor>
#include <QString>

// A table as the print document lays it out: every row and column, their sizes
// in twips and each cell as it is to look on paper. Row and column 0 are the
// first fixed (heading) ones; fixed rows repeat at the top of every page and
// fixed columns at the left of every band of columns.
class PrintTableSource
{
public:
    // Cell alignment codes; General leaves text left and numbers right.
    enum Alignment {
        LeftTop = 0,
        LeftCenter = 1,
        LeftBottom = 2,
        CenterTop = 3,
        CenterCenter = 4,
        CenterBottom = 5,
        RightTop = 6,
        RightCenter = 7,
        RightBottom = 8,
        General = 9,
    };
    // Grid line families: none, both directions, horizontal lines only, vertical lines only.
    enum GridLines { LinesNone = 0, LinesBoth = 1, LinesHorizontal = 2, LinesVertical = 3 };
    enum Check { CheckNone = 0, CheckChecked = 1, CheckUnchecked = 2, CheckGrayed = 3 };

    struct Cell
    {
        QString text;
        QColor backColor; // invalid: not filled
        QColor foreColor; // invalid: the document's text colour
        bool bold = false;
        int alignment = General;
        int checked = CheckNone;
    };
    struct Range
    {
        int row1 = -1, col1 = -1, row2 = -1, col2 = -1;
    };

    virtual ~PrintTableSource() = default;

    virtual int rowCount() const = 0;
    virtual int colCount() const = 0;
    virtual int fixedRows() const { return 0; }
    virtual int fixedCols() const { return 0; }
    virtual bool rowVisible(int row) const { return true; }
    virtual bool colVisible(int col) const { return true; }
    virtual double colWidth(int col) const = 0;
    // 0 or less: one line of the document's font with padding.
    virtual double rowHeight(int row) const { return 0; }
    virtual Cell cell(int row, int col) const = 0;
    // The merged block that holds the cell; the cell alone when it is not merged.
    virtual Range mergedRange(int row, int col) const { return { row, col, row, col }; }
    virtual int gridLines(bool fixedCells) const { return LinesBoth; }
    virtual QColor gridColor() const { return QColor(128, 128, 128); }
};
