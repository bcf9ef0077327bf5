/*
 * Adapter that lets the report model drive the program's FlexGrid through the ombGridTarget
 * interface. It holds the grid by reference, together with one column-width cap shared by every
 * column.
 */
#pragma once
#include <ombGridReport/ombGridTarget.h>

namespace omb {
class FlexGrid;
}

// Lays a grid report onto the program's grid control.
class ombGridFlexTarget : public ombGridTarget
{
public:
    // Only a reference is kept, so the grid must outlive this target.
    explicit ombGridFlexTarget(omb::FlexGrid &grid)
        : m_grid(grid)
    {
    }

    void clear() override;
    void setCols(int cols) override;
    void setRows(int rows) override;
    void setCellFontBold(int row1, int col1, int row2, int col2, bool bold) override;
    void setBackColor(qint32 winColor) override;
    void setBackColorAlt(qint32 winColor) override;
    void setForeColor(qint32 winColor) override;
    void setBackColorFixed(qint32 winColor) override;
    void setForeColorFixed(qint32 winColor) override;
    void setGridLines(int style) override;
    void setGridLinesFixed(int style) override;
    void setTextMatrix(int row, int col, const QString &text) override;
    void setCellAlignment(int row, int col, int alignment) override;
    void setColAlignment(int col, int alignment) override;
    void setColDataType(int col, int dataType) override;
    void setColKey(int col, const QString &key) override;
    // Storing the cap changes nothing on screen until the next autoSize.
    void setColWidthMax(int twips) override { m_colWidthMax = twips; }
    // The control has no width limit of its own: fitted widths are capped here.
    void autoSize(int col1, int col2, int extraTwips) override;

private:
    omb::FlexGrid &m_grid;
    // Zero means no cap.
    int m_colWidthMax = 0;
};
