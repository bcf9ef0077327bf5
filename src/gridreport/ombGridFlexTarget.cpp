/*
 * Forwards each ombGridTarget call to the wrapped FlexGrid and converts Windows colour values with
 * fromWinColor. It also adds the column-width cap that the control lacks. setColWidthMax only
 * stores the limit and autoSize applies it, so the limit must be set before fitting.
 */
#include "ombGridFlexTarget.h"

#include "FlexGrid.h"
#include <ombRuntime/WinColor.h>

void ombGridFlexTarget::clear()
{
    m_grid.clear();
}

void ombGridFlexTarget::setCols(int cols)
{
    m_grid.setCols(cols);
}

void ombGridFlexTarget::setRows(int rows)
{
    m_grid.setRows(rows);
}

void ombGridFlexTarget::setCellFontBold(int row1, int col1, int row2, int col2, bool bold)
{
    // Bold is applied as one cell property over the rectangle from row1, col1 to row2, col2.
    m_grid.setCell(omb::FlexGridModel::CellFontBold, row1, col1, row2, col2, bold);
}

void ombGridFlexTarget::setBackColor(qint32 winColor)
{
    m_grid.setBackColor(omb::fromWinColor(winColor));
}

void ombGridFlexTarget::setBackColorAlt(qint32 winColor)
{
    m_grid.setBackColorAlt(omb::fromWinColor(winColor));
}

void ombGridFlexTarget::setForeColor(qint32 winColor)
{
    m_grid.setForeColor(omb::fromWinColor(winColor));
}

void ombGridFlexTarget::setBackColorFixed(qint32 winColor)
{
    m_grid.setBackColorFixed(omb::fromWinColor(winColor));
}

void ombGridFlexTarget::setForeColorFixed(qint32 winColor)
{
    m_grid.setForeColorFixed(omb::fromWinColor(winColor));
}

void ombGridFlexTarget::setGridLines(int style)
{
    m_grid.setGridLines(style);
}

void ombGridFlexTarget::setGridLinesFixed(int style)
{
    m_grid.setGridLinesFixed(style);
}

void ombGridFlexTarget::setTextMatrix(int row, int col, const QString &text)
{
    m_grid.setTextMatrix(row, col, text);
}

void ombGridFlexTarget::setCellAlignment(int row, int col, int alignment)
{
    // The alignment is set for this one cell only. Whole-column detail alignment goes through
    // setColAlignment.
    m_grid.setCell(omb::FlexGridModel::CellAlignment, row, col, alignment);
}

void ombGridFlexTarget::setColAlignment(int col, int alignment)
{
    m_grid.setColAlignment(col, alignment);
}

void ombGridFlexTarget::setColDataType(int col, int dataType)
{
    m_grid.setColDataType(col, dataType);
}

void ombGridFlexTarget::setColKey(int col, const QString &key)
{
    m_grid.setColKey(col, key);
}

void ombGridFlexTarget::autoSize(int col1, int col2, int extraTwips)
{
    // The control fits the widths first, and any column wider than the stored cap is then cut down
    // to it.
    m_grid.autoSize(col1, col2, false, extraTwips);
    // A cap of zero or less means no limit, which is also the state before setColWidthMax is ever
    // called.
    if (m_colWidthMax <= 0)
        return;
    // For example, with a cap of 9120, a column fitted to 10000 becomes 9120 and one fitted to
    // 5000 stays as it is.
    for (int c = col1; c <= col2; ++c)
        if (m_grid.colWidth(c) > m_colWidthMax)
            m_grid.setColWidth(c, m_colWidthMax);
}
